// Atlus Oh My God! and Naname de Magic!: no sound processor; the main 68000
// (12 MHz) drives an MSM6295 itself. The driver runs the game program with
// two routines of its own written over it: a main loop that calls the
// game's sound initialisation and idles (each idle turn ends the execute
// call), and a 60 Hz level-1 interrupt routine that calls the game's sound
// routines. Codes are handed over through the game's request variables.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;

class OhMyGodDriver : public ssBoardDriver {
 public:
  enum Variant : int { kOhMyGod = 0, kNaname = 1 };
  static constexpr uint32_t kProgramSize = 0x100000;  // 0x000000-0x0FFFFF
  static constexpr uint32_t kMainSize = 0x200000;     // program area + RAM area
  static constexpr uint32_t kRamBase = 0x700000;      // first 64 KB of the RAM area
  static constexpr uint32_t kWindowSize = 0x40000;
  static constexpr uint32_t kBankSize = 0x20000;  // the window's upper half
  static constexpr uint32_t kBankAreaSize = 0x200000;
  static constexpr double kCpuClock = 12000000.0;
  static constexpr uint32_t kOkiRate = 13257;
  static constexpr double kTickPeriod = 1.0 / 60;

  SS_BOARD_FACTORY_DECL;
  static OhMyGodDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus over 0x900000-0xE0FFFF (also reached by the tests).
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  int GetBank() const { return bank_; }
  // A byte of the mapped RAM at 0x700000 + n.
  uint8_t GetRam(uint32_t address) const { return main_[kProgramSize + ((address - kRamBase) & 0xFFFF)]; }
  const uint8_t* GetMain() const { return main_; }
  const uint8_t* GetWindow() const { return window_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  explicit OhMyGodDriver(int variant);
  void SelectBank(int bank);
  uint8_t* Ram(uint32_t address) { return main_ + kProgramSize + ((address - kRamBase) & 0xFFFF); }
  void ClearRequests();

  static inline OhMyGodDriver* instance_ = nullptr;

  int variant_;
  ssMSM6295* oki_ = nullptr;
  ssTimer* tick_timer_ = nullptr;   // id 1: the game's 60 Hz interrupt
  ssTimer* slice_timer_ = nullptr;  // id 2: four output samples
  int bank_ = 0;                    // 4 bits
  int bank_shift_ = 0;
  uint8_t main_[kMainSize] = {};
  uint8_t window_[kWindowSize] = {};
  uint8_t bank_area_[kBankAreaSize] = {};
};
