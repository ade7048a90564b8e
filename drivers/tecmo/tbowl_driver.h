// Tecmo Bowl: a Z80 at 4 MHz with two YM3812s and two MSM5205s on
// memory-mapped registers, the code in a latch read at 0xE010. Each MSM5205
// plays 256-byte blocks from its start to its end.
#pragma once
#include <cstdint>

#include "drivers/tecmo/tecmo_opl_board.h"

class ssMSM5205;

class TbowlDriver : public TecmoBoardOf<TbowlDriver, TecmoOplBoard> {
 public:
  static constexpr uint32_t kSecondVoice = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPcmRate = 8000;

  SS_BOARD_FACTORY_DECL;

  // The Z80's register window 0xD000-0xE010 (also reached by the tests).
  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);

  // State, for tests.
  uint16_t GetPcmStart(int n) const { return start_[n & 1]; }
  uint16_t GetPcmEnd(int n) const { return end_[n & 1]; }
  ssYM3812* GetOpl(int n) const { return opl_[n & 1]; }
  ssMSM5205* GetPcm(int n) const { return pcm_[n & 1]; }

 private:
  friend class TecmoBoardOf<TbowlDriver, TecmoOplBoard>;
  TbowlDriver();
  void AddPcm(ssSoundTask& task, int mix) override;
  void StartVoice(int n, uint8_t block);

  ssMSM5205* pcm_[2] = {};
  uint16_t start_[2] = {};
  uint16_t end_[2] = {};
};
