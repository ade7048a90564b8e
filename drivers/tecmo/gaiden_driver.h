// Ninja Gaiden / Raiga: a Z80 at 4 MHz with two YM2203s and an MSM6295 on
// memory-mapped registers. The code lands in RAM at 0xFC20, which the
// program may overwrite; the first YM2203's timers drive line 0.
#pragma once
#include <cstdint>

#include "drivers/tecmo/tecmo_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM6295;

class NinjaGaidenDriver : public TecmoBoardOf<NinjaGaidenDriver> {
 public:
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kPcmSize = 0x40000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr uint32_t kPcmRate = 7575;
  static constexpr uint16_t kLatch = 0xFC20;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;

  // The Z80's register window 0xF800-0xFCFF (also reached by the tests).
  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);

  // State, for tests.
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn(int i) const { return opn_[i & 1]; }
  ssMSM6295* GetPcm() const { return pcm_; }

 private:
  friend class TecmoBoardOf<NinjaGaidenDriver>;
  NinjaGaidenDriver();
  void StoreCode(uint8_t code) override { ram_[kLatch] = code; }

  ssYM2203* opn_[2];
  ssMSM6295* pcm_;
  uint8_t program_[kSize] = {};
  uint8_t ram_[kSize] = {};
  uint8_t pcm_rom_[kPcmSize] = {};
};
