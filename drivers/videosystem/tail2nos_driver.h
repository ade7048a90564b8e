// Super Formula (Tail to Nose): a Z80 at 4 MHz with a YM2608. The code
// arrives at port 0x07 with an NMI pulse, and the YM2608's SSG port B moves
// a 32 KB window of the upper code over 0x8000-0xFFFF.
#pragma once
#include <cstdint>

#include "drivers/videosystem/videosystem_opna.h"

class ssDriverRegistry;

class Tail2nosDriver : public VsOpnaBoard {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kWindowSize = 0x8000;
  static constexpr int kFinishCycles = 1000;
  static constexpr uint8_t kLatchPort = 0x07;

  SS_BOARD_FACTORY_DECL;
  static Tail2nosDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  // The Z80's ports and the SSG's port B (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static void BankWrite(uint8_t value);

  // State, for tests.
  uint32_t GetWindow() const { return window_; }

 private:
  Tail2nosDriver();
  void MoveWindow(uint32_t offset);
  static int Acknowledge(int line);

  static inline Tail2nosDriver* instance_ = nullptr;
  uint32_t window_ = kUpperCode;
};
