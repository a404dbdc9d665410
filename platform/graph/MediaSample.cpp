/*
 * Pooled media samples whose buffer is either their own memory, kept and grown across uses, or a
 * view into another sample held by reference. SamplePool hands out a free sample, or creates one
 * up to its limit, with one reference and a shared hold on the pool; the last Release clears the
 * sample's fill and view and puts it back on the free list. A sample may carry deferred rows:
 * Defer stores a fill that GetPointer runs once into the buffer, while RowsInto hands the rows to
 * a caller at the caller's own stride.
 */
#include "platform/graph/MediaSample.h"

#include <cstring>
#include <limits>
#include <utility>

namespace korvane::graph {

MediaSample::MediaSample() {
  com::detail::CountObjectCreated();
}
MediaSample::~MediaSample() {
  com::detail::CountObjectDestroyed();
}

HRESULT MediaSample::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IDeferredRows) {
    *object = static_cast<IDeferredRows*>(this);
    AddRef();
    return S_OK;
  }
  if (iid != IID_IUnknown && iid != IID_IMediaSample) return E_NOINTERFACE;
  *object = static_cast<IMediaSample*>(this);
  AddRef();
  return S_OK;
}

ULONG MediaSample::AddRef() {
  return ++references_;
}

ULONG MediaSample::Release() {
  const ULONG left = --references_;
  if (left == 0) {
    // Dropping the view and the fill here releases the viewed source and whatever the fill holds
    // as soon as the last user lets go, not when the slot is next reused.
    viewed_ = nullptr;
    fill_ = nullptr;
    // The pool may end with this call (the last sample of a stopped producer); nothing of this
    // object is touched after it.
    std::shared_ptr<SamplePool> home = std::move(home_);
    home->Return(this);
  }
  return left;
}

void MediaSample::Defer(Fill fill, std::size_t rowBytes) {
  std::lock_guard lock(fillMutex_);
  fill_ = std::move(fill);
  rowBytes_ = rowBytes;
}

HRESULT MediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  {
    std::lock_guard lock(fillMutex_);
    if (fill_) {
      // A picture whose data breaks off further in is made as far as it goes; one that cannot
      // be made at all leaves the buffer as it was, an earlier picture of the pool.
      fill_(data_, static_cast<std::ptrdiff_t>(rowBytes_));
      // Cleared under the mutex, so the fill runs at most once even with callers on several
      // threads.
      fill_ = nullptr;
    }
  }
  return SampleBase::GetPointer(buffer);
}

bool MediaSample::Pending() {
  std::lock_guard lock(fillMutex_);
  return static_cast<bool>(fill_);
}

HRESULT MediaSample::RowsInto(BYTE* rows, std::ptrdiff_t stride) {
  if (!rows) return E_POINTER;
  std::lock_guard lock(fillMutex_);
  if (rowBytes_ == 0 || stride < static_cast<std::ptrdiff_t>(rowBytes_)) return E_INVALIDARG;
  // The fill stays pending here, so a later GetPointer still fills the sample's own buffer.
  if (fill_) return fill_(rows, stride) ? S_OK : E_FAIL;
  // For example, length_ 1228800 and rowBytes_ 2560 copy 480 rows; a tail shorter than a row is
  // not copied.
  const std::size_t count = static_cast<std::size_t>(length_) / rowBytes_;
  for (std::size_t row = 0; row < count; ++row) {
    std::memcpy(rows + stride * static_cast<std::ptrdiff_t>(row), data_ + row * rowBytes_,
                rowBytes_);
  }
  return S_OK;
}

void MediaSample::PrepareOwn(std::size_t bytes) {
  rowBytes_ = 0;
  // The buffer only grows, so a reused sample settles at the largest size asked of it.
  if (own_.size() < bytes) own_.resize(bytes);
  Use(own_.data(), own_.size(), bytes);
}

void MediaSample::PrepareView(IMediaSample* source, BYTE* data, std::size_t length) {
  rowBytes_ = 0;
  viewed_ = ComPtr<IMediaSample>(source);
  Use(data, length, length);
}

std::shared_ptr<SamplePool> SamplePool::Create(std::size_t maxSamples) {
  // Built as a shared_ptr because Acquire gives each sample shared_from_this, which needs one.
  return std::shared_ptr<SamplePool>(new SamplePool(maxSamples));
}

SamplePool::SamplePool(std::size_t maxSamples) : maxSamples_(maxSamples) {}

SamplePool::~SamplePool() = default;

MediaSample* SamplePool::Take() {
  std::lock_guard lock(mutex_);
  MediaSample* sample = nullptr;
  if (!free_.empty()) {
    sample = free_.back();
    free_.pop_back();
  } else if (all_.size() < maxSamples_) {
    all_.push_back(std::make_unique<MediaSample>());
    sample = all_.back().get();
  } else {
    // With maxSamples_ all handed out, callers get nullptr until one is returned.
    return nullptr;
  }
  // Acquire's Attach takes over this one reference without adding another.
  sample->references_ = 1;
  return sample;
}

ComPtr<MediaSample> SamplePool::Acquire(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(std::numeric_limits<LONG>::max())) return nullptr;
  MediaSample* sample = Take();
  if (!sample) return nullptr;
  // Each outstanding sample keeps the pool alive until it is returned.
  sample->home_ = shared_from_this();
  sample->PrepareOwn(bytes);
  return ComPtr<MediaSample>::Attach(sample);
}

ComPtr<MediaSample> SamplePool::AcquireView(IMediaSample* source, BYTE* data, std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<LONG>::max())) return nullptr;
  MediaSample* sample = Take();
  if (!sample) return nullptr;
  sample->home_ = shared_from_this();
  sample->PrepareView(source, data, length);
  return ComPtr<MediaSample>::Attach(sample);
}

void SamplePool::Return(MediaSample* sample) {
  std::lock_guard lock(mutex_);
  free_.push_back(sample);
}

std::size_t SamplePool::Outstanding() const {
  std::lock_guard lock(mutex_);
  return all_.size() - free_.size();
}

}  // namespace korvane::graph
