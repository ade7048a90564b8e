// Tatsumi Big Fight, Cycle Warriors and Round Up 5 sound boards: a Z80 at
// 4 MHz with a YM2151 (its interrupt on the Z80's line 0) and an MSM6295.
// The code is written straight into the sound program's RAM; the loaded
// program gets a small patch at its start-up.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class TatsumiOpmDriver : public ssBoardDriver {
 public:
  enum Variant : int { kBigFight = 1, kCycleWarriors = 2, kRoundUp5 = 3 };
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x10000;  // 0xE000-0xFFEF mapped
  static constexpr int kPcmSize = 0x40000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr int kBootCycles = 40000;
  static constexpr uint16_t kCodeCell = 0xF2B6;         // Big Fight, Cycle Warriors
  static constexpr uint16_t kRoundUp5CodeCell = 0xF58C;
  static constexpr int kStopCode = 1;

  SS_BOARD_FACTORY_DECL;
  static TatsumiOpmDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The chip area 0xFFF0-0xFFF4 (also reached by the tests).
  static uint32_t ReadChips(uint32_t address);
  static void WriteChips(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }
  const ssBoardCpu& GetCpu() const { return cpu_; }

 private:
  explicit TatsumiOpmDriver(int variant);
  void PatchProgram();

  static inline TatsumiOpmDriver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
