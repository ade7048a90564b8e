// Dooyong boards with a Z80 sound processor at 4 MHz that polls its latch:
// two YM2203 (The Last Day, Gulf Storm, Pollux) or a YM2151 with an MSM6295
// (Blue Hawk, Super-X). The FM chips' timers interrupt the Z80 through two
// flags, one per FM source; a 125 us timer keeps the YM2203 boards' slices
// short.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssYM2151;
class ssMSM6295;
class ssTimer;

class DooyongDriver : public Z80VectorBoard<DooyongDriver> {
 public:
  // Open turns kGulfStorm into kLastDay: the two boards are one design.
  enum Variant : int { kLastDay = 1, kGulfStorm = 2, kPollux = 3, kBlueHawk = 4, kSuperX = 5 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr size_t kCodeSize = 0x10000;
  static constexpr size_t kRamSize = 0x10000;  // an image of the whole address space
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr int kBootCycles = 2000000;
  // Timer ids: the step timer, YM2203 #1 (or the YM2151) and its release,
  // YM2203 #2 and its release.
  static constexpr int kStepTimerId = 0;
  static constexpr int kFmATimerA = 1;
  static constexpr int kFmATimerB = 2;
  static constexpr int kFmARelease = 3;
  static constexpr int kFmBTimerA = 4;
  static constexpr int kFmBTimerB = 5;
  static constexpr int kFmBRelease = 6;

  SS_BOARD_FACTORY_DECL;
  static DooyongDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  uint32_t GetOpnClock() const { return opn_clock_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit DooyongDriver(int variant);
  void MapBoard();
  void StartOpnChips(ssIfDriverConfig* config);
  void StartOpmChips(ssIfDriverConfig* config);
  void UpdateIrq();

  int variant_;
  int flag_a_ = 0;
  int flag_b_ = 0;
  ssYM2203* opn_[2] = {};
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* step_timer_ = nullptr;
  uint32_t opn_clock_ = 0;
  uint8_t latch_ = 0xFF;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
