// Hot-B Super Shanghai sound board: a Z80 at 4 MHz with a YM2203 (whose
// timers drive line 0) and an MSM6295 at C000h-C201h. The code is written
// into the program's RAM (a flag at F800h, the code at F801h) and nothing
// interrupts the program for it.
#pragma once
#include <cstdint>

#include "drivers/fuuki/sample_rom_z80_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM6295;

class SshanghaiDriver : public SampleRomZ80Board<SshanghaiDriver, 0x10000, 0x40000> {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr uint32_t kOkiRate = 7757;
  static constexpr uint16_t kCodeFlag = 0xF800;
  static constexpr uint16_t kCodeByte = 0xF801;
  static constexpr int kStopCode = 0x802F;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  SshanghaiDriver();

  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki_ = nullptr;
};
