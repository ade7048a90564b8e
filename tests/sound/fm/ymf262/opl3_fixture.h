// Shared pieces of the YMF262 and YMF278B chip class tests: register writes
// through the ports, a sine voice, stereo rendering, and a driver that owns
// a chip, puts it in the sound task's mixer and forwards its timers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "sound/fm/ymf262.h"
#include "tests/sound/fm/opl/opl_fixture.h"

namespace opl3test {

constexpr uint32_t kClock = 14318180;
constexpr uint32_t kOpl4Clock = 33868800;
constexpr int kRate = 44100;
constexpr int kTimerA = opltest::kTimerA, kTimerB = opltest::kTimerB, kRelease = opltest::kRelease;

inline void UseOutputRate(int rate = kRate) { ssSoundTask::GetInstance().GetSettings().sampling_rate = rate; }

// A register write through the ports: 0x100 and up through ports 2 and 3
// (`base` 4 reaches the ports of an OPL4's FM part the same way: 0-3).
template <typename Chip>
void Reg(Chip& chip, int reg, int v) {
  chip.Write((reg & 0x100) ? 2 : 0, reg & 0xFF);
  chip.Write((reg & 0x100) ? 3 : 1, v);
}

// Register offset of channel c's first operator within its bank.
constexpr int SlotOffset(int c) { return (c / 3) * 8 + c % 3; }

// Channel c (0-17) as one sine: a silent first operator, the second at full
// level with an instant attack, held; c0 the 0xC0 value (outputs in bits 4-7).
template <typename Chip>
void Sine(Chip& chip, int c, int block, int fnum, int c0 = 0x30) {
  const int bank = c >= 9 ? 0x100 : 0;
  const int m = bank + SlotOffset(c % 9);
  for (auto [r, v] : {std::pair{0x20 + m, 0x21}, {0x40 + m, 0x3F}, {0x60 + m, 0x00}, {0x80 + m, 0x0F},
                      {0x23 + m, 0x21}, {0x43 + m, 0x00}, {0x63 + m, 0xF0}, {0x83 + m, 0x0F}})
    Reg(chip, r, v);
  Reg(chip, bank + 0xC0 + c % 9, c0);
  Reg(chip, bank + 0xA0 + c % 9, fnum & 0xFF);
  Reg(chip, bank + 0xB0 + c % 9, 0x20 | (block << 2) | (fnum >> 8));
}

struct Stereo {
  std::vector<double> left, right;
};

// The YMF262's interleaved 32-bit pair output.
inline Stereo Render(ssYMF262& chip, unsigned frames) {
  std::vector<int32_t> buf(2 * size_t(frames), 0x12345678);
  void* out[1] = {buf.data()};
  chip.Render(out, frames, 1);
  Stereo s;
  for (unsigned i = 0; i < frames; ++i) {
    s.left.push_back(buf[2 * i]);
    s.right.push_back(buf[2 * i + 1]);
  }
  return s;
}

inline double Max(const std::vector<double>& x) { return x.empty() ? 0 : *std::max_element(x.begin(), x.end()); }
inline double Min(const std::vector<double>& x) { return x.empty() ? 0 : *std::min_element(x.begin(), x.end()); }

// A driver that owns one chip, made by `make` in Open and put in the mixer;
// timer ids go to the chip, and every OnTimer call is recorded with the
// scheduler's time.
template <typename Chip>
class ChipDriver : public opltest::ChipTimerDriver<Chip> {
 public:
  std::function<Chip*()> make;

  bool Open(ssIfDriverConfig*) override {
    this->chip.reset(make());
    if (!this->chip) return false;
    this->chip->SetIrqTarget(this, kRelease);
    return ssSoundTask::GetInstance().AddChip(this->chip.get());
  }
};

// Makes a driver current whose chip `make` builds (the way a board's Open
// does); null when the start failed.
template <typename Chip>
ChipDriver<Chip>* StartDriver(std::function<Chip*()> make) {
  ChipDriver<Chip>* d = nullptr;
  const bool ok = ssSoundTask::GetInstance().ChangeDriver(
      [&]() -> ssSoundDriver* {
        d = new ChipDriver<Chip>;
        d->make = std::move(make);
        return d;
      },
      nullptr);
  return ok ? d : nullptr;
}

// Runs the scheduler and the mixer for `frames` output frames; the mixed
// left and right channels.
inline Stereo Mix(unsigned frames) {
  auto& task = ssSoundTask::GetInstance();
  Stereo s;
  for (unsigned done = 0; done < frames;) {
    const unsigned n = std::min(1024u, frames - done);
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(n);
    const int32_t* mix = task.GetMixBuffer();
    for (unsigned i = 0; i < n; ++i) {
      s.left.push_back(mix[2 * i]);
      s.right.push_back(mix[2 * i + 1]);
    }
    done += n;
  }
  return s;
}

}  // namespace opl3test
