// Shared pieces of the OPL-family chip class tests: register writes, voice
// recipes, rendering, a driver that forwards the timers, and real-hardware
// fakes that also record what the OPL classes ask of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "hwout/recording_stream.h"
#include "sound/fm/opl_chip.h"
#include "tests/sound/chips/signal.h"

namespace opltest {

constexpr uint32_t kClock = 3579545;
constexpr int kRate = 44100;
constexpr int kTimerA = 1, kTimerB = 2, kRelease = 3;

inline void UseOutputRate(int rate = kRate) { ssSoundTask::GetInstance().GetSettings().sampling_rate = rate; }

inline void Reg(ssOPLChip& chip, int r, int v) {
  chip.Write(0, r);
  chip.Write(1, v);
}

// Register offset of channel c's modulator; its carrier is 3 above.
constexpr int ModOffset(int c) { return (c / 3) * 8 + c % 3; }

// Channel c as one sine: a silent modulator (AR 0), the carrier at full
// level with an instant attack, held.
inline void Sine(ssOPLChip& chip, int c, int block, int fnum) {
  const int m = ModOffset(c);
  for (auto [r, v] : {std::pair{0x20 + m, 0x21}, {0x40 + m, 0x3F}, {0x60 + m, 0x00}, {0x80 + m, 0x0F},
                      {0x23 + m, 0x21}, {0x43 + m, 0x00}, {0x63 + m, 0xF0}, {0x83 + m, 0x0F}, {0xC0 + c, 0x00}})
    Reg(chip, r, v);
  Reg(chip, 0xA0 + c, fnum & 0xFF);
  Reg(chip, 0xB0 + c, 0x20 | (block << 2) | (fnum >> 8));
}

inline std::vector<double> Render(ssOPLChip& chip, unsigned frames) {
  std::vector<int32_t> buf(frames, 0x12345678);
  void* out[1] = {buf.data()};
  chip.Render(out, frames, 1);
  return std::vector<double>(buf.begin(), buf.end());
}

// A driver that forwards its timer ids to the chip (any OPL-family front
// end) and records every OnTimer call with the scheduler's time.
template <typename Chip>
class ChipTimerDriver : public ssSoundDriver {
 public:
  struct Call {
    int id;
    double at;
  };
  std::unique_ptr<Chip> chip;
  std::vector<Call> calls;

  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {}
  void OnTimer(int id) override {
    calls.push_back({id, ssSoundTask::GetInstance().GetNow()});
    if (id == kTimerA) chip->OnTimerA();
    else if (id == kTimerB) chip->OnTimerB();
  }
  bool Play(int) override { return true; }
  bool Stop() override { return true; }
  std::vector<double> Times(int id) const {
    std::vector<double> t;
    for (const Call& c : calls)
      if (c.id == id) t.push_back(c.at);
    return t;
  }
};
using TimerDriver = ChipTimerDriver<ssOPLChip>;

// Runs the scheduler for `frames` output frames.
inline void Generate(unsigned frames) {
  auto& task = ssSoundTask::GetInstance();
  std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
  for (unsigned done = 0; done < frames; done += 1024) task.Generate(std::min(1024u, frames - done));
}

// The recording stream, also recording the OPL clock selection.
class OplRecordingStream : public ssRecordingRomeoStream {
 public:
  void SelectOplClock(uint32_t clock, int module) override {
    calls.push_back({"select-opl-clock", int(clock), module, 0});
  }
  // The writes as (register, value) pairs of one module's address and data codes.
  std::vector<std::pair<int, int>> RegisterWrites(int module = 0) const {
    std::vector<std::pair<int, int>> out;
    const int address = ssRealPortCode(SS_PORT_OPL_ADDRESS0, module);
    const int data = ssRealPortCode(SS_PORT_OPL_DATA0, module);
    for (size_t i = 0; i + 1 < writes.size(); ++i) {
      if (writes[i].first != address || writes[i + 1].first != data) continue;
      out.emplace_back(writes[i].second, writes[i + 1].second);
      ++i;
    }
    return out;
  }
};

// The fake manager, also recording the (kind, clock) pairs asked for.
class AskingDeviceManager : public ssFakeDirectDeviceManager {
 public:
  std::vector<std::pair<int, uint32_t>> asked;
  bool HasDevice(int kind, uint32_t clock) override {
    asked.emplace_back(kind, clock);
    return ssFakeDirectDeviceManager::HasDevice(kind, clock);
  }
};

// Installs the fakes for one test and takes them out again.
class RealHardware : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOutputRate();
    ssRomeoStream::SetInstance(&stream);
    ssSetDirectDeviceManager(&devices);
  }
  void TearDown() override {
    ssRomeoStream::SetInstance(nullptr);
    ssSetDirectDeviceManager(nullptr);
  }
  OplRecordingStream stream;
  AskingDeviceManager devices;
};

}  // namespace opltest
