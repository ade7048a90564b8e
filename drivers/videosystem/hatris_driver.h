// Hatris: a Z80 at 3.58 MHz with a YM2608. The program polls a pending
// flag at port 0x05 and takes the code from port 0x04; nothing interrupts
// it for a command. With S98 logging on, the board writes the chip's
// register log from Open to Stop.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/videosystem/videosystem_opna.h"

class ssDriverRegistry;
class S98Writer;

class HatrisDriver : public VsOpnaBoard {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr int kS98TickId = 4;

  SS_BOARD_FACTORY_DECL;
  static HatrisDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  S98Writer* GetLog() const { return log_.get(); }

 private:
  HatrisDriver();
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
  static int Acknowledge(int line);

  static inline HatrisDriver* instance_ = nullptr;
  std::unique_ptr<S98Writer> log_;
};
