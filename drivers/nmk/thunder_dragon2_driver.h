// NMK's Thunder Dragon 2 board: a Z80 at 4 MHz with a 128 KB program ROM
// banked in 16 KB pages, one YM2203 whose timers interrupt the Z80 and two
// MSM6295s whose 2 MB sample ROMs are banked in 64 KB blocks. The program
// polls the sound code at 0xF000.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM6295;

class ThunderDragon2Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kOkiRate = 24242;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kRamSize = 0x4000;
  static constexpr size_t kPcmSize = 0x200000;
  static constexpr size_t kPageSize = 0x4000;
  static constexpr uint32_t kBlockSize = 0x10000;

  SS_BOARD_FACTORY_DECL;
  static ThunderDragon2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetPage() const { return page_; }
  // The sample block (0-31) of MSM6295 #n.
  int GetBlock(int n) const { return block_[n & 1]; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  const uint8_t* GetRam() const { return ram_; }

 private:
  ThunderDragon2Driver();
  void MapBoard();
  void MapPage(int page);
  void SelectBlock(int n, int data);

  static inline ThunderDragon2Driver* instance_ = nullptr;

  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki_[2] = {};
  int code_word_ = 0;
  int vector_ = 0xFF;
  int page_ = 2;
  int block_[2] = {};
  uint8_t ports_[256] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[2][kPcmSize] = {};
};
