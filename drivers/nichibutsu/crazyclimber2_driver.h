// Nichibutsu's Crazy Climber 2 and Terra Force sound boards: a Z80 at
// 3.072 MHz with a YM3812 and the two DACs, the latch and the 7680 Hz
// interrupt of the FM and DAC boards. Ports other than the latch and port 4
// read 0xFF.
#pragma once
#include <cstdint>

#include "drivers/nichibutsu/nichibutsu_fmdac_board.h"

class ssDriverRegistry;
class ssYM3812;

class CrazyClimber2Driver : public NichibutsuFmDacBoard {
 public:
  static constexpr double kCpuClock = 3072000.0;
  static constexpr int kBootCycles = 3072000;
  static constexpr int kStopCode = 62;
  static constexpr int kIrqTimerId = 3;
  static constexpr int kS98TickId = 4;
  enum Variant { kCrazyClimber2 = 0, kTerraForce = 1 };

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  int GetVariant() const { return variant_; }
  ssYM3812* GetOpl() const { return opl_; }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int Acknowledge(int line);

 private:
  explicit CrazyClimber2Driver(int variant);

  static inline CrazyClimber2Driver* instance_ = nullptr;

  int variant_;
  ssYM3812* opl_ = nullptr;
};
