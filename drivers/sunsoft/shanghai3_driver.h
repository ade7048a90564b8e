// Shanghai III: no sound processor. The game's own 68000 program runs at
// 16 MHz with an AY-3-8910 and an MSM6295, under two stubs written over it:
// a start-up stub that calls the game's sound set-up and idles writing
// 0x210000 (which ends the execute call), and a level-4 routine that calls
// the game's sound ticks. A code is the request bytes the game's logic would
// leave in its RAM.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssMSM6295;
class ssTimer;

class Shanghai3Driver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x100000;
  static constexpr uint32_t kProgramWindow = 0x80000;  // what the 68000 sees of it
  static constexpr uint32_t kRamBase = 0x300000;
  static constexpr int kRamSize = 0x10000;
  static constexpr int kPcmSize = 0x80000;
  static constexpr double kCpuClock = 16000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr uint32_t kOkiRate = 8000;
  static constexpr int kBootCycles = 16000000;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 60;
  static constexpr int kSliceTimerId = 2;
  static constexpr int kSliceSamples = 4;
  static constexpr int kTickLevel = 4;
  // Codes below this are tunes; the rest, up to kLastCode, effects.
  static constexpr int kFirstEffect = 24;
  static constexpr int kLastCode = 0x33;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  const uint8_t* GetProgram() const { return program_; }
  // A RAM byte by its 68000 address.
  uint8_t GetRam(uint32_t address) const { return ram_[(address - kRamBase) & (kRamSize - 1)]; }
  ssAY8910* GetPsg() const { return psg_; }
  ssMSM6295* GetOki() const { return oki_; }
  const ssTimer* GetSliceTimer() const { return slice_timer_; }

 private:
  Shanghai3Driver();
  void WriteStubs();
  uint8_t& Ram(uint32_t address) { return ram_[(address - kRamBase) & (kRamSize - 1)]; }

  static inline Shanghai3Driver* instance_ = nullptr;

  ssAY8910* psg_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* tick_ = nullptr;
  ssTimer* slice_timer_ = nullptr;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
