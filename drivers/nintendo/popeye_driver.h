// Popeye: one Z80 at 4 MHz runs the game and its sound, one AY-3-8910 at
// 2 MHz on ports 0 (register select), 1 (data) and 3 (read, data). The game's
// sound routines take their requests as bits in work RAM (0x88C0-0x88C5) and
// run from its interrupt routine at 0x0066. The driver replaces the game's
// main program with its own at 0x9000: it sets up the AY through the game's
// routine at 0x4AE6, then polls the request flag on port 0xF2 (each read ends
// the execute call) and turns each code from port 0xF3 into a bit in the
// request bytes. A 60 Hz timer raises the interrupt, whose routine at 0x0038
// calls 0x0066.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class PopEyeDriver : public Z80VectorBoard<PopEyeDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr uint16_t kRomEnd = 0x7FFF;
  static constexpr uint16_t kRamStart = 0x8000;
  static constexpr uint16_t kRamEnd = 0x8FFF;
  static constexpr uint16_t kProgramStart = 0x9000;
  static constexpr uint16_t kProgramEnd = 0x9FFF;
  static constexpr uint16_t kInterruptAddress = 0x0038;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kTimerId = 0;
  static constexpr double kTimerPeriod = 1.0 / 60;
  // The request flag and the code, in the port shadow.
  static constexpr int kFlagPort = 0xF2;
  static constexpr int kCodePort = 0xF3;
  static constexpr uint8_t kFlagNone = 0;
  static constexpr uint8_t kFlagPlay = 1;
  static constexpr uint8_t kFlagStop = 2;
  // Codes the program turns into requests: 0 to kRequestCount - 1.
  static constexpr int kRequestCount = 39;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  // State, for the tests.
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  PopEyeDriver();

  ssAY8910* psg_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
