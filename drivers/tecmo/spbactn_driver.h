// Super Pinball Action: a Z80 at 3 MHz with a YM3812 and an MSM6295 on
// memory-mapped registers, the code in a latch read at 0xFC20 and a byte
// register at 0xFC00 that reads back what was written.
#pragma once
#include <cstdint>

#include "drivers/tecmo/tecmo_opl_board.h"

class ssMSM6295;

class SpbactnDriver : public TecmoBoardOf<SpbactnDriver, TecmoOplBoard> {
 public:
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPcmRate = 7575;

  SS_BOARD_FACTORY_DECL;

  // The Z80's register window (also reached by the tests).
  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);

  // State, for tests.
  ssYM3812* GetOpl() const { return opl_[0]; }
  ssMSM6295* GetPcm() const { return pcm_; }

 private:
  friend class TecmoBoardOf<SpbactnDriver, TecmoOplBoard>;
  SpbactnDriver();
  void AddPcm(ssSoundTask& task, int mix) override;

  ssMSM6295* pcm_ = nullptr;
  uint8_t readback_ = 0;
};
