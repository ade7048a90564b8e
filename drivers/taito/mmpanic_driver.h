// Monkey Mole Panic and The First Funky Fighter: a Z80 at 3.579545 MHz with
// a YM2413 and an AY-3-8910 on its I/O ports. The code is latched (read on
// ports 0x00 and 0x02) with an NMI; a 60 Hz timer pulses line 0.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2413;

class MmPanicDriver : public Z80VectorBoard<MmPanicDriver> {
 public:
  enum Game : int { kMmPanic = 0, kFunkyFighter = 1 };
  static constexpr int kProgramSize = 0x20000;
  static constexpr int kRamSize = 0x10000;
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpllClock = 3579545;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr int kTickId = 0;
  static constexpr double kTickPeriod = 1.0 / 60.0;
  static constexpr int kBootCycles = 3000000;
  static constexpr int kStopCode = 0x40;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  Game GetGame() const { return game_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetProgram() const { return program_.get(); }
  ssYM2413* GetOpll() const { return opll_; }
  ssAY8910* GetPsg() const { return psg_; }

 private:
  explicit MmPanicDriver(int game);

  Game game_;
  uint8_t latch_ = 0;
  ssYM2413* opll_ = nullptr;
  ssAY8910* psg_ = nullptr;
  ssTimer* tick_ = nullptr;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
};
