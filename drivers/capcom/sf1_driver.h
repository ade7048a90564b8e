// Capcom Street Fighter sound board: a Z80 at 3.579545 MHz paced by its
// YM2151's timer interrupt, and an MSM5205 for the voices. The board's
// second Z80, which plays the voices from the "code2" ROM, is not run: the
// driver recognises which of three known "code2" ROMs was loaded and plays
// the samples itself from that ROM's table of sample boundaries.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM5205;
class ssMemoryDump;
class S98Writer;

class Sf1Driver : public Z80VectorBoard<Sf1Driver> {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kCode2Size = 0x40000;
  static constexpr int kRamSize = 0x1000;  // 0xC000-0xCFFF
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t kAdpcmRate = 4000;
  static constexpr uint16_t kLatch = 0xC800;
  static constexpr int kFirstSampleCode = 0x80;

  // One voice of the "code2" ROM: bytes start up to end.
  struct Sample {
    uint32_t start, end;
  };
  // Which table the "code2" ROM selected: none, A, B or C.
  enum SampleTable : int { kNoTable = -1, kTableA = 0, kTableB = 1, kTableC = 2 };

  SS_BOARD_FACTORY_DECL;
  static Sf1Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  int GetSampleTable() const { return table_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  Sf1Driver();
  void PlaySample(int index);

  ssYM2151* opm_ = nullptr;
  ssMSM5205* adpcm_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  S98Writer* s98_ = nullptr;
  int table_ = kNoTable;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t code2_[kCode2Size] = {};
};
