// Kaneko 16-bit board (Blood Warrior): no sound processor; the main 68000
// (16 MHz) drives two MSM6295s over banked sample ROMs. The driver runs the
// game's program with two routines of its own written over it: a boot
// routine that calls the game's sound start-up and idles (each idle turn
// ends the execute call), and a level-5 routine that calls the game's sound
// tick and releases the interrupt through a control address of the
// driver's own. Codes are handed over through the game's work RAM.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;

class Kaneko16Driver : public ssBoardDriver {
 public:
  static constexpr uint32_t kCodeSize = 0x100000;
  static constexpr uint32_t kRamBase = 0x100000;
  static constexpr uint32_t kRamEnd = 0x20FFFF;
  static constexpr uint32_t kRamSize = 0x200000;
  static constexpr uint32_t kPcmSize = 0x400000;
  static constexpr uint32_t kPcmBank = 0x40000;  // 256 KB
  static constexpr uint32_t kCodeAddress = 0x10688E;  // the code word in work RAM
  static constexpr double kCpuClock = 16000000.0;
  static constexpr uint32_t kOkiRate = 12300;
  static constexpr int kTickLevel = 5;
  static constexpr int kStopCode = 255;

  SS_BOARD_FACTORY_DECL;
  static Kaneko16Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus over 0x400000-0xE8FFFF (also reached by the tests).
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  // State, for the tests.
  const uint8_t* GetCode() const { return code_; }
  uint8_t GetRam(uint32_t address) const { return ram_[(address - kRamBase) % kRamSize]; }
  const uint8_t* GetPcm(int n) const { return n == 0 ? pcm1_ : pcm2_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }
  // The sample ROM offset each MSM6295's phrases were last banked to.
  uint32_t GetBankOffset(int n) const { return bank_offset_[n & 1]; }

 private:
  Kaneko16Driver();
  void Write(uint32_t address, uint32_t value);
  void SetOkiBank(int n, uint32_t value);
  void ArrangeBanks();

  static inline Kaneko16Driver* instance_ = nullptr;

  ssMSM6295* oki_[2] = {};
  ssTimer* tick_timer_ = nullptr;   // id 1: the game's 60 Hz interrupt
  ssTimer* slice_timer_ = nullptr;  // id 2: four output samples
  uint32_t bank_offset_[2] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm1_[kPcmSize] = {};
  uint8_t pcm2_[kPcmSize] = {};
};
