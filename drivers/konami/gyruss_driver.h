// Konami Gyruss: a Z80 at 3.579545 MHz with five AY-3-8910s passes commands
// to an 8039 that plays samples through a DAC; the two processors sit in the
// two CPU slots, and the Z80 runs the 8039 briefly inside its own slice when
// it interrupts it.
#pragma once
#include <cstdint>

#include "drivers/konami/konami_slots.h"

class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class GyrussDriver : public ssKonamiSlotBoard {
 public:
  static constexpr double kZ80Clock = 3579545.0;
  static constexpr double kSubClock = 533333.0;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr int kPsgCount = 5;
  static constexpr int kSubPortSize = 0x400;
  static constexpr int kSubInterruptCycles = 50;
  static constexpr int kPaceId = 1;
  static constexpr uint16_t kLatch = 0x8000;

  SS_BOARD_FACTORY_DECL;

  // AY #3's port A after `cycles` Z80 cycles.
  static uint8_t TimerValue(uint64_t cycles);

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetSubPorts() const { return sub_ports_; }
  ssAY8910* GetPsg(int index) const { return index >= 0 && index < kPsgCount ? psg_[index] : nullptr; }
  ssDAC* GetDac() const { return dac_; }

 private:
  GyrussDriver();
  static inline GyrussDriver* instance_ = nullptr;

  static uint8_t Z80PortRead(uint16_t port);
  static void Z80PortWrite(uint16_t port, uint8_t value);
  static uint8_t SubPortRead(uint16_t port);
  static void SubPortWrite(uint16_t port, uint8_t value);
  static uint8_t TimerRead();
  static int Z80Acknowledge(int line);
  void MapZ80();
  void InterruptSub();

  int vector_ = 0xFF;
  ssAY8910* psg_[kPsgCount] = {};
  ssDAC* dac_ = nullptr;
  ssTimer* pace_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t sub_ports_[kSubPortSize] = {};  // byte 0: the Z80's command latch
};
