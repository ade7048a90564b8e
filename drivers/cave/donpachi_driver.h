// DonPachi: no sound processor; the main 68000 (16 MHz) drives two MSM6295
// whose 256 KB sample windows a bank switcher fills from two 4 MB sample
// ROMs. The driver runs the game program with three routines of its own
// written over it: an idle loop (each turn ends the execute call), the
// frame interrupt calling the game's sound update, and a level-5 routine
// that hands the code, which Play writes into its first instruction, to the
// game's own request routines.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;

class DonPachiDriver : public ssBoardDriver {
 public:
  static constexpr uint32_t kMainSize = 0x100000;  // program at 0x000000-0x07FFFF
  static constexpr uint32_t kWorkSize = 0x100000;  // first 64 KB at 0x100000
  static constexpr uint32_t kWorkBase = 0x100000;
  static constexpr uint32_t kRomSize = 0x400000;
  static constexpr uint32_t kWindowSize = 0x40000;
  static constexpr uint32_t kPageSize = 0x10000;  // one bank slot
  static constexpr uint32_t kPhraseTable = 0x400;
  static constexpr double kCpuClock = 16000000.0;
  static constexpr uint32_t kOkiRate0 = 8007;
  static constexpr uint32_t kOkiRate1 = 16015;
  static constexpr double kFramePeriod = 0.017376;
  static constexpr uint32_t kCodeOperand = 0x7FF27;  // low byte of the level-5 routine's MOVE.W #imm
  static constexpr int kStopCode = 0xFF;

  SS_BOARD_FACTORY_DECL;
  static DonPachiDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus over 0xB00000-0xB1FFFF (also reached by the tests).
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);
  void WriteWord(uint32_t address, uint16_t value);

  const uint8_t* GetMain() const { return main_; }
  // A big-endian word of the mapped work RAM at 0x100000 + n.
  uint16_t GetWorkWord(uint32_t address) const;
  const uint8_t* GetRom(int n) const { return rom_[n & 1]; }
  const uint8_t* GetWindow(int n) const { return window_[n & 1]; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }

 private:
  explicit DonPachiDriver(int subtype);
  void InstallRoutines();
  void SelectBank(int chip, int slot, uint16_t value);

  static inline DonPachiDriver* instance_ = nullptr;

  int subtype_;
  ssMSM6295* oki_[2] = {};
  ssTimer* frame_timer_ = nullptr;
  ssTimer* slice_timer_ = nullptr;
  uint8_t main_[kMainSize] = {};
  uint8_t work_[kWorkSize] = {};
  uint8_t rom_[2][kRomSize] = {};
  uint8_t window_[2][kWindowSize] = {};
};
