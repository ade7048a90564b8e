// SNK's Main Event board (also Canvas Croquis): a Z80 at 4 MHz with two
// AY-3-8910. The sound code is a byte of memory at 0xA000 that the program
// reads on an NMI; a 244 Hz board timer pulses the maskable interrupt.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssTimer;

class SNKMainEvent : public Z80VectorBoard<SNKMainEvent> {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr double kTimerPeriod = 0.004098360655737705;  // 1/244 s
  static constexpr int kBootCycles = 8000000;
  static constexpr int kCodeGapCycles = 10000;
  static constexpr uint16_t kCodeAddress = 0xA000;
  static constexpr uint8_t kStopCode = 0;

  SS_BOARD_FACTORY_DECL;
  static SNKMainEvent* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  uint8_t* GetMemory() { return memory_; }
  const uint8_t* GetPorts() const { return ports_; }

 private:
  SNKMainEvent();
  // The code byte, then an NMI.
  void SendCode(uint8_t code);

  ssAY8910* psg_[2];
  ssTimer* timer_;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};
};
