/*
 * Passes each incoming sample through the derived converter into a sample taken from a pool of
 * four that the filter holds only while paused or running with both pins connected. A pause from
 * stopped asks Prepare for the output size and makes the pool; OnStop drops it again. OnReceive,
 * under the same mutex, takes a pooled sample, either gives it a deferred fill or converts at
 * once, copies the input's times and delivers it.
 */
#include "platform/graph/TransformFilter.h"

namespace korvane::graph {
namespace {

// Converted samples in flight at once: the one being delivered and those kept downstream.
constexpr std::size_t kPoolSamples = 4;

}  // namespace

TransformFilter::TransformFilter(const CLSID& classId, std::u16string ownName)
    : GraphFilter(classId, std::move(ownName)),
      input_(*this, u"XForm In"),
      output_(*this, u"XForm Out") {}

// The output's type follows from the input's, so it goes with it.
void TransformFilter::OnInputDisconnected(InputPin&) {
  DisconnectBothSides(&output_);
}

HRESULT TransformFilter::OnReceive(InputPin&, IMediaSample* sample) {
  std::lock_guard lock(streamMutex_);
  if (!pool_) return S_OK;  // nothing is connected downstream
  // Null when all four samples are still held downstream; returning S_OK drops this frame but
  // keeps the upstream filter sending.
  const ComPtr<MediaSample> converted = pool_->Acquire(outputBytes_);
  if (!converted) return S_OK;
  if (DeferredOutput deferred = Deferred(sample); deferred.fill) {
    converted->Defer(std::move(deferred.fill), deferred.rowBytes);
    // A deferred sample reports the full picture length before its bytes exist, so a reader sees
    // outputBytes_ bytes and the fill makes them when first read.
    converted->SetActualDataLength(static_cast<LONG>(outputBytes_));
  } else {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const std::size_t length =
        Transform(data, static_cast<std::size_t>(sample->GetActualDataLength()), converted->Data(),
                  converted->Capacity());
    if (length == 0) return S_OK;
    converted->SetActualDataLength(static_cast<LONG>(length));
  }
  REFERENCE_TIME start = 0, end = 0;
  // The converted sample is given times only when the input has them.
  if (SUCCEEDED(sample->GetTime(&start, &end))) converted->SetTime(&start, &end);
  return output_.Deliver(converted.Get());
}

void TransformFilter::OnEndOfStream(InputPin&) {
  output_.DeliverEndOfStream();
}

HRESULT TransformFilter::OnPause(FILTER_STATE from) {
  // A pause from running keeps the pool and the prepared sizes; only a start from stopped prepares
  // again.
  if (from != State_Stopped) return S_OK;
  const std::optional<MediaType> input = input_.ConnectionType();
  const std::optional<MediaType> output = output_.ConnectionType();
  std::lock_guard lock(streamMutex_);
  pool_.reset();
  // With no pool, OnReceive returns S_OK for every sample and delivers nothing.
  if (!input || !output) return S_OK;  // samples that come are taken and dropped
  const std::optional<std::size_t> bytes = Prepare(*input, *output);
  if (!bytes) return VFW_E_INVALIDMEDIATYPE;
  outputBytes_ = *bytes;
  pool_ = SamplePool::Create(kPoolSamples);
  return S_OK;
}

HRESULT TransformFilter::OnStop() {
  std::lock_guard lock(streamMutex_);
  pool_.reset();
  return S_OK;
}

}  // namespace korvane::graph
