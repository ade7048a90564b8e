// The screen thread's work: a snapshot of the channels, the spectrum and the
// register page after every rendered slice, and the per-tick animation of
// the level meters, the title line and the register highlights.
//
// The ring holds one snapshot per rendered slice; the frame shows the one
// that lies `buffer` slices behind the newest, which is the one being heard.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/fft.h"
#include "core/settings.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/sound_driver.h"
#include "platform/window.h"
#include "ui/screen.h"

void ssScreen::Sample() {
  // The frame copies what this writes under the draw lock; the view lock
  // keeps the chips from being replaced while their records are read.
  std::lock_guard<plat::CriticalSection> frame(draw_lock_);
  std::lock_guard<std::mutex> pass(view_mutex_);
  if (!active_ || !task_) return;

  write_slot_ = (write_slot_ + 1) % kRingSlots;
  const int previous = (write_slot_ + kRingSlots - 1) % kRingSlots;

  // Register page: the newest dump only, zero past what the chip gave.
  const int page_number = reg_page_ & (kPages - 1);
  uint8_t* page = pages_[page_number];
  if (ssSoundChip* chip = task_->GetChip(page_number)) {
    // The driver's processors write the chip under the driver's lock.
    ssSoundDriver* driver = task_->GetDriver();
    std::unique_lock<plat::CriticalSection> still;
    if (driver) still = driver->LockGuard();
    const int n = std::clamp(chip->DumpRegisters(page, kPageBytes, 0), 0, kPageBytes);
    std::memset(page + n, 0, static_cast<size_t>(kPageBytes - n));
  } else {
    std::memset(page, 0, kShownBytes);
  }

  if (fft_ && band_count_ > 0) {
    for (int side = 0; side < 2; ++side) fft_->CopyBands(side, SpectrumSlot(side, write_slot_));
  }

  const ssSettings& settings = task_->GetSettings();
  const int channels = std::min(task_->GetChannelCount(), kShownChannels);
  for (int i = 0; i < channels; ++i) {
    ssChannelInfo* info = task_->GetChannelInfo(i);
    if (!info) continue;
    LevelState& s = ring_[write_slot_][i];
    const bool muted = task_->IsChannelMuted(i);
    s.muted = muted;
    if (muted) {
      // The rest of the state stays as the slot held it, so unmuting goes on
      // from there.
      s.left = s.right = 0;
      s.pan = 20;
      continue;
    }
    const LevelState& p = ring_[previous][i];
    s.kof_count = p.kof_count;
    s.kon_count = p.kon_count;
    s.hold = p.hold;
    s.left = p.left;
    s.left_floor = p.left_floor;
    s.right = p.right;
    s.right_floor = p.right_floor;
    const uint8_t status = info->status;
    s.pan = info->pan;
    s.key = status;
    s.note = info->note;
    s.decay = info->decay;
    if (status & ssChannelInfo::kKeyOnEvent) {
      // A new key-on: the bars jump to the record's levels.
      info->status &= static_cast<uint8_t>(~ssChannelInfo::kKeyOnEvent);
      s.hold = static_cast<int32_t>(info->hold_time);
      s.kon_count = settings.level_interval_kon;
      s.kof_count = settings.level_interval_kof;
      s.left = info->levels[0] >> 1;
      s.right = info->levels[1] >> 1;
      s.left_floor = s.decay == 0 ? s.left : 0;
      s.right_floor = s.decay == 0 ? s.right : 0;
    }
  }
}

ssScreen::LevelState ssScreen::Level(int slot, int channel) const {
  std::lock_guard<plat::CriticalSection> guard(draw_lock_);
  return ring_[slot & (kRingSlots - 1)][channel];
}

void ssScreen::DecayLevels(int slot) {
  const ssSettings& settings = task_->GetSettings();
  const int channels = std::min(task_->GetChannelCount(), kShownChannels);
  for (int i = 0; i < channels; ++i) {
    LevelState& s = ring_[slot & (kRingSlots - 1)][i];
    if (s.muted) continue;
    if (s.hold != 0 && --s.hold == 0) {
      // The hold ran out: the screen keys the channel off itself.
      if (ssChannelInfo* info = task_->GetChannelInfo(i)) info->status = 0;
      s.key = 0;
    }
    const bool kon_step = --s.kon_count == 0;
    if (kon_step) s.kon_count = settings.level_interval_kon;
    const bool kof_step = --s.kof_count == 0;
    if (kof_step) s.kof_count = settings.level_interval_kof;
    if (s.key != 0) {
      // A channel panned hard to one side sinks its far bar at the key-off
      // rate, its own bar at the key-on rate.
      if (s.pan == 1) {
        s.left -= kon_step;
        s.right -= kof_step;
      } else if (s.pan == 19) {
        s.left -= kof_step;
        s.right -= kon_step;
      } else if (kon_step) {
        --s.left;
        --s.right;
      }
      s.left = std::max(s.left, s.left_floor);
      s.right = std::max(s.right, s.right_floor);
    } else if (s.decay != 0) {
      if (kof_step) {
        s.left = std::max(s.left - 1, 0);
        s.right = std::max(s.right - 1, 0);
      }
    } else {
      s.left = s.right = 0;
    }
  }
  redraw_ |= kRedrawLevels;
}

void ssScreen::ScrollTitle() {
  if (!scrolling_) return;
  if (--countdown_ != 0) return;
  countdown_ = interval_;
  x_offset_ -= step_;
  // Once the text and its separator have gone by, the second copy stands
  // where the first began.
  if (period_ + x_offset_ <= 0) x_offset_ += period_;
  AskTitle();
}

void ssScreen::FadeRegisters() {
  const int speed = back_end_ ? back_end_->highlight_speed() : 1;
  const int p = reg_page_ & (kPages - 1);
  const uint8_t* page = pages_[p];
  const int offset = std::clamp(page_offset_[p].load(), 0, kPageBytes - kShownBytes);
  for (int i = 0; i < kShownBytes; ++i) {
    const uint8_t byte = page[offset + i];
    if (byte == previous_[i]) {
      const int h = highlight_[i] - speed;
      highlight_[i] = static_cast<uint8_t>(h < 1 ? 0 : h);
    } else {
      highlight_[i] = 255;
    }
    previous_[i] = byte;
  }
  redraw_ |= kRedrawRegisters;
}

bool ssScreen::ShownSliceChanged() const {
  // What the frame last copied against what it would copy now.
  const int slot = ShownSlot();
  const int channels = task_ ? std::min(task_->GetChannelCount(), kShownChannels) : 0;
  for (int i = 0; i < channels; ++i) {
    const LevelState& a = ring_[slot][i];
    const LevelState& b = shown_[i];
    if (a.left != b.left || a.right != b.right || a.pan != b.pan || a.key != b.key || a.note != b.note ||
        a.muted != b.muted)
      return true;
  }
  if (spectrum_ && band_count_ > 0)
    for (int side = 0; side < 2; ++side)
      if (std::memcmp(bands_copy_[side], SpectrumSlot(side, slot),
                      static_cast<size_t>(band_count_)) != 0)
        return true;
  return false;
}

void ssScreen::Tick() {
  bool changed = false;
  {
    // Everything a tick changes is drawn by the frame: under the draw lock.
    std::lock_guard<plat::CriticalSection> frame(draw_lock_);
    // Redraws asked for by others than the tick itself (messages, a new
    // title, the selector) always reach the window.
    changed = (redraw_ & ~(kRedrawCpu | kRedrawLevels | kRedrawRegisters)) != 0;
    {
      std::lock_guard<std::mutex> pass(view_mutex_);
      if (!active_ || !task_) return;
      // The processor values the sound thread captured after its last slice.
      {
        std::lock_guard<std::mutex> capture(capture_mutex_);
        changed |= std::memcmp(cpu_current_, cpu_captured_, sizeof cpu_current_) != 0 ||
                   std::memcmp(cpu_defs_, cpu_captured_defs_, sizeof cpu_defs_) != 0 ||
                   cpu_count_ != cpu_captured_count_;
        std::memcpy(cpu_current_, cpu_captured_, sizeof cpu_current_);
        std::memcpy(cpu_defs_, cpu_captured_defs_, sizeof cpu_defs_);
        cpu_count_ = cpu_captured_count_;
      }
      redraw_ |= kRedrawCpu;
      DecayLevels(write_slot_);
      changed |= ShownSliceChanged();
    }
    const int x_offset = x_offset_;
    uint8_t highlight[kShownBytes], bytes[kShownBytes];
    std::memcpy(highlight, highlight_, sizeof highlight);
    std::memcpy(bytes, previous_, sizeof bytes);
    ScrollTitle();
    FadeRegisters();
    // Fading highlights are seen only where the back end draws them.
    const bool lit = back_end_ && back_end_->highlight();
    changed |= x_offset != x_offset_ || (lit && std::memcmp(highlight, highlight_, sizeof highlight) != 0) ||
               std::memcmp(bytes, previous_, sizeof bytes) != 0;
  }
  ++ticks_;
  if (forced_redraws_ > 0) {
    redraw_ = kRedrawAll;
    --forced_redraws_;
    changed = true;
  }
  // A window with nothing new to show is not drawn again: an idle player
  // presents no frames.
  if (window_ && changed) window_->invalidate();
}
