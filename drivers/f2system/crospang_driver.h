// F2 System's Cross Pang sound board: a Z80 at 3.579545 MHz with a YM3812
// and an MSM6295 over a 256 KB sample ROM, all on I/O ports. The program
// polls a command port that clears itself when read (Play only stores the
// code); the YM3812's timers drive the IRQ.
#pragma once
#include <cstdint>

#include "drivers/f2system/port_oki_board.h"

class ssDriverRegistry;
class ssYM3812;

class CrospangDriver : public PortOkiBoardOf<CrospangDriver> {
 public:
  static constexpr uint16_t kRamStart = 0xC000;
  static constexpr double kCpuClock = 3579545.0;
  static constexpr int kCommandPort = 6;
  static constexpr int kStopCode = 1;

  SS_BOARD_FACTORY_DECL;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  // State, for the tests.
  ssYM3812* GetOpl() const { return opl_; }

 private:
  friend class PortOkiBoardOf<CrospangDriver>;
  CrospangDriver();
  uint8_t ReadPort(int port);
  void WritePort(int port, uint8_t value);

  ssYM3812* opl_ = nullptr;
};
