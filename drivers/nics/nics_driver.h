// Nics' Dragon Bowl sound board: a Z80 at 6 MHz with a YM2151 and an
// MSM6295 over a 256 KB sample ROM, all on I/O ports. The code waits in the
// latch at port 0xC0 and is announced on input line 0, which stays asserted
// until the program reads the latch. The YM2151's interrupt is not wired.
#pragma once
#include <cstdint>

#include "drivers/f2system/port_oki_board.h"

class ssDriverRegistry;
class ssYM2151;

class NicsDriver : public PortOkiBoardOf<NicsDriver> {
 public:
  static constexpr uint16_t kRamStart = 0xF800;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr int kOpmClock = 4000000;
  static constexpr int kLatchPort = 0xC0;
  static constexpr int kOkiPort = 0x80;
  static constexpr int kStopCode = 7;

  SS_BOARD_FACTORY_DECL;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  // State, for the tests.
  uint8_t GetLatch() const { return ports_[kLatchPort]; }
  ssYM2151* GetOpm() const { return opm_; }

 private:
  friend class PortOkiBoardOf<NicsDriver>;
  NicsDriver();
  uint8_t ReadPort(int port);
  void WritePort(int port, uint8_t value);

  ssYM2151* opm_ = nullptr;
};
