// Seta's Hana Awase sound board: a Z80 at 3.072 MHz with one AY-3-8910 on
// ports 0x10/0x11. The driver plants its own command loop and interrupt
// routine in the program: the loop waits on a flag port (0xF0) and takes the
// code from port 0xF1; a 60 Hz interrupt runs the game's sound routine.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssTimer;

class HanaAwaseDriver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x10000;
  static constexpr uint16_t kRamStart = 0x8000;
  static constexpr uint16_t kRamEnd = 0x8FFF;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr double kIrqPeriod = 1.0 / 60.0;
  static constexpr int kIrqTimerId = 0;
  static constexpr int kFlagPort = 0xF0;
  static constexpr int kCodePort = 0xF1;
  static constexpr uint8_t kPlayFlag = 1;
  static constexpr uint8_t kStopFlag = 2;

  SS_BOARD_FACTORY_DECL;
  static HanaAwaseDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for the tests.
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssTimer* GetIrqTimer() const { return irq_timer_; }

 private:
  HanaAwaseDriver();

  void PlantPatches();

  static inline HanaAwaseDriver* instance_ = nullptr;

  ssAY8910* psg_;
  ssTimer* irq_timer_;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};  // 0xF0 is the flag byte, 0xF1 the code byte
};
