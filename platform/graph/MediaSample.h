#pragma once
// Media samples and the pools they come from. A producer takes a sample from its pool, fills
// it and delivers it; whoever keeps it (a grabber's buffered sample, a renderer's current
// picture) holds a reference, and the sample goes back to its pool when the last one is
// released. Buffers are reused, so a running stream allocates nothing per frame.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DirectShow9.h"
#include "platform/graph/SampleBase.h"

KORVANE_INTERFACE_ID(IDeferredRows, "5C0E6A51-93D2-4F1B-A7C4-2E8D10B6F3A9");

// A sample whose bytes, rows of a picture, are made only when first read: a decoded picture that
// a window takes straight into its own pixels is then decoded there, with no copy between.
struct IDeferredRows : IUnknown {
  using ComBase = IUnknown;
  // Whether the sample's own bytes are still to be made.
  virtual bool Pending() = 0;
  // The picture's rows, top row first, into rows `stride` bytes apart: made straight there while
  // pending (the sample's own bytes stay to be made), copied from them otherwise. E_FAIL for a
  // picture that could not be made.
  virtual HRESULT RowsInto(BYTE* rows, std::ptrdiff_t stride) = 0;
};

namespace korvane::graph {

class SamplePool;

class MediaSample final : public SampleBase, public IDeferredRows {
 public:
  MediaSample();
  ~MediaSample();
  MediaSample(const MediaSample&) = delete;
  MediaSample& operator=(const MediaSample&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  BYTE* Data() { return data_; }
  std::size_t Capacity() const { return capacity_; }

  // Makes the sample's bytes wait until they are first read (GetPointer, RowsInto): `fill`
  // writes the picture, rows of rowBytes top row first, into rows `stride` bytes apart; false
  // when it could not. Whatever the fill holds (the compressed source) is let go once the bytes
  // are made or the sample goes back to its pool.
  using Fill = std::function<bool(BYTE* rows, std::ptrdiff_t stride)>;
  void Defer(Fill fill, std::size_t rowBytes);

  HRESULT GetPointer(BYTE** buffer) override;
  bool Pending() override;
  HRESULT RowsInto(BYTE* rows, std::ptrdiff_t stride) override;

 private:
  friend class SamplePool;
  // Readies the sample for a new use: an own buffer of at least bytes, or a view of another
  // sample's bytes that keeps that sample alive.
  void PrepareOwn(std::size_t bytes);
  void PrepareView(IMediaSample* source, BYTE* data, std::size_t length);

  std::atomic<ULONG> references_{0};
  std::shared_ptr<SamplePool> home_;  // set while handed out
  std::vector<BYTE> own_;
  ComPtr<IMediaSample> viewed_;
  // Held while the bytes are made, so that two readers do not make them at once.
  std::mutex fillMutex_;
  Fill fill_;
  std::size_t rowBytes_ = 0;
};

class SamplePool : public std::enable_shared_from_this<SamplePool> {
 public:
  // At most maxSamples samples are out at once; a producer that finds none free drops its data,
  // as a camera drops a frame when no buffer is queued.
  static std::shared_ptr<SamplePool> Create(std::size_t maxSamples);
  ~SamplePool();
  SamplePool(const SamplePool&) = delete;
  SamplePool& operator=(const SamplePool&) = delete;

  // A sample with a buffer of at least bytes (grown only when a reused buffer is smaller), its
  // length set to bytes; nullptr when every sample is out.
  ComPtr<MediaSample> Acquire(std::size_t bytes);
  // A sample whose bytes are length bytes at data inside source, which it keeps alive.
  ComPtr<MediaSample> AcquireView(IMediaSample* source, BYTE* data, std::size_t length);

  // Samples currently handed out.
  std::size_t Outstanding() const;

 private:
  friend class MediaSample;
  explicit SamplePool(std::size_t maxSamples);
  MediaSample* Take();
  void Return(MediaSample* sample);

  const std::size_t maxSamples_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<MediaSample>> all_;
  std::vector<MediaSample*> free_;
};

}  // namespace korvane::graph
