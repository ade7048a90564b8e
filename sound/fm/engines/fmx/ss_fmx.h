// ssFMX: the host of one fmx chip class inside a player chip adaptor. It
// implements fmx_interface, owns the chip, serves the chip's memory reads
// and writes from regions that the adaptor fills, and gives register writes
// a duration: each data write renders the frames its busy time spans into a
// ring, which the adaptor's Render consumes before it makes new frames.
//
// The chip class provides: a constructor (fmx_interface&, extra args...),
// Reset, Generate(output_data*, count), RenderPeriod() (input clocks per
// output frame) and the frame type output_data; a chip whose frames repeat
// (an FM sample over several SSG-rate frames) may also provide
// GenerateRuns(fm_run<output_data>*, max_runs, frames), which makes up to
// `frames` frames as at most max_runs runs and returns the runs it wrote.
//
// When the ring is full, writes stop rendering ahead: no unread frame is
// overwritten, and the frames the later writes would have spanned are made
// by Render directly, as without the ring.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/message_box.h"
#include "sound/fm/engines/fmx/fmx_engine.h"

template <class Chip, int N>
class ssFMX : public fmx::fmx_interface {
 public:
  using frame = typename Chip::output_data;
  static constexpr uint32_t kRingFrames = 4096;
  static constexpr uint32_t kRingMask = kRingFrames - 1;
  static constexpr int32_t kUnityGain = 4096;

  // One memory region per access class; the adaptor owns the memory.
  struct Region {
    uint64_t size = 0;
    const uint8_t* data = nullptr;
    uint8_t* writable = nullptr;  // null: writes are dropped
    uint32_t mask = 0xFFFFFFFF;
  };

  template <class... Args>
  explicit ssFMX(Args&&... args) : chip_(*this, std::forward<Args>(args)...) {
    chip_.Reset();
  }
  ~ssFMX() override = default;
  ssFMX(const ssFMX&) = delete;
  ssFMX& operator=(const ssFMX&) = delete;

  // ---- fmx_interface (mode writes and interrupt checks go straight to the
  // engine, as in the base) ----
  // The adaptor's ssFMTimer keeps the chip timers.
  void SetTimer(uint32_t, int32_t) override {}
  void OnWriteBusy(uint32_t clocks) override {
    if (!render_on_write_) return;
    const uint32_t period = chip_.RenderPeriod();
    uint32_t n = period ? clocks / period : 0;
    while (n--) {
      if (RingCount() == kRingFrames) {
        // Full: the remaining frames are left to Render.
        if (!overrun_reported_) {
          plat::debug_output("ssFMX (Buffer Over Run)\n");
          overrun_reported_ = true;
          ++overruns_;
        }
        return;
      }
      chip_.Generate(&ring_[write_ & kRingMask], 1);
      ++write_;
    }
  }
  bool IsBusy() override { return false; }
  void UpdateIrq(bool) override {}
  uint8_t ExternalRead(uint32_t type, uint32_t address) override {
    if (type >= fmx::ACCESS_CLASSES) return 0;
    const Region& r = regions_[type];
    const uint64_t pos = address & r.mask;
    return pos < r.size && r.data ? r.data[pos] : 0;
  }
  void ExternalWrite(uint32_t type, uint32_t address, uint8_t data) override {
    if (type >= fmx::ACCESS_CLASSES) return;
    Region& r = regions_[type];
    const uint64_t pos = address & r.mask;
    if (pos < r.size && r.writable) r.writable[pos] = data;
  }

  // ---- for the adaptor ----
  Chip& FmxChip() { return chip_; }
  // Read-only or read-write memory of an access class.
  void SetRegion(uint32_t type, const uint8_t* data, uint64_t size, uint32_t mask = 0xFFFFFFFF) {
    if (type < fmx::ACCESS_CLASSES) regions_[type] = Region{size, data, nullptr, mask};
  }
  void SetWritableRegion(uint32_t type, uint8_t* data, uint64_t size, uint32_t mask = 0xFFFFFFFF) {
    if (type < fmx::ACCESS_CLASSES) regions_[type] = Region{size, data, data, mask};
  }
  const Region& GetRegion(uint32_t type) const { return regions_[type & 3]; }
  void SetRenderOnWrite(bool on) { render_on_write_ = on; }
  bool RenderOnWrite() const { return render_on_write_; }
  void SetFmGain(int32_t gain) { fm_gain_ = gain; }
  void SetSsgGain(int32_t gain) { ssg_gain_ = gain; }
  int32_t FmGain() const { return fm_gain_; }
  int32_t SsgGain() const { return ssg_gain_; }

  // Frames rendered by writes and not yet consumed (0..kRingFrames).
  uint32_t RingCount() const { return write_ - read_; }
  uint32_t RingReadIndex() const { return read_ & kRingMask; }
  uint32_t RingWriteIndex() const { return write_ & kRingMask; }
  // Times the ring filled up and writes stopped rendering ahead.
  uint32_t Overruns() const { return overruns_; }
  // The next frame: the oldest in the ring, else a new one from the chip.
  void NextFrame(frame& f) {
    if (write_ != read_) {
      f = ring_[read_ & kRingMask];
      ++read_;
      overrun_reported_ = false;
    } else {
      chip_.Generate(&f, 1);
    }
  }
  // Drops the ring's frames (reset of the adaptor).
  void ClearRing() { read_ = write_ = 0; overrun_reported_ = false; }

  // The frames a render takes, as NextFrame would give them one by one: the
  // ring's first, then the chip's, made in batches of runs of equal frames.
  // Made for a count of frames: the chip makes no frame past it.
  class Frames {
   public:
    Frames(ssFMX& host, uint32_t count) : host_(host), left_(count) {}
    // Up to max (at least 1) frames, all equal to *value; returns how many.
    uint32_t Take(uint32_t max, const int32_t*& value) {
      if (at_ == runs_) Refill();
      fmx::fm_run<frame>& r = run_[at_];
      value = r.value.data;
      const uint32_t n = std::min(max, r.count);
      r.count -= n;
      if (r.count == 0) ++at_;
      return n;
    }

   private:
    static constexpr uint32_t kRuns = 256;
    void Refill() {
      at_ = runs_ = 0;
      while (host_.write_ != host_.read_ && runs_ < kRuns && left_ > 0) {
        host_.NextFrame(run_[runs_].value);
        run_[runs_++].count = 1;
        --left_;
      }
      if (runs_ > 0) return;
      // Past the frames counted (the caller's miscount): one frame at a time.
      const uint32_t want = std::max(left_, 1u);
      uint32_t made = 0;
      if constexpr (requires { host_.chip_.GenerateRuns(run_, kRuns, want); }) {
        runs_ = host_.chip_.GenerateRuns(run_, kRuns, want);
        for (uint32_t i = 0; i < runs_; ++i) made += run_[i].count;
      } else {
        frame frames[kRuns];
        made = std::min(want, kRuns);
        host_.chip_.Generate(frames, made);
        for (uint32_t i = 0; i < made; ++i) run_[i] = {frames[i], 1};
        runs_ = made;
      }
      left_ -= std::min(left_, made);
    }

    ssFMX& host_;
    uint32_t left_;
    uint32_t at_ = 0, runs_ = 0;
    fmx::fm_run<frame> run_[kRuns];
  };

 protected:
  Chip chip_;
  bool render_on_write_ = true;
  Region regions_[fmx::ACCESS_CLASSES];
  int32_t fm_gain_ = kUnityGain;
  int32_t ssg_gain_ = kUnityGain;
  frame ring_[kRingFrames];
  // Counts of frames written and read; the ring slot is the count AND the
  // mask, and write - read is the fill (0..kRingFrames).
  uint32_t read_ = 0;
  uint32_t write_ = 0;
  bool overrun_reported_ = false;
  uint32_t overruns_ = 0;
};
