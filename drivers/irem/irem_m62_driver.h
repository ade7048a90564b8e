// Irem M62 sound board: a Motorola 6803 at 894.88625 kHz driving two
// AY-3-8910s through its two 8-bit ports. Port 1 carries the byte, port 2
// the strobe (bit 0, written on its falling edge), the register/data choice
// (bit 2) and the chip selects (bit 3 PSG A, bit 4 PSG B). The sound code
// waits behind PSG A's port A with the 6803's IRQ raised; a 2 ms timer and
// every sixth of each Update slice pulse its NMI.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class IremM62Driver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 894886.25;
  static constexpr uint32_t kPsgClock = 894886;
  static constexpr double kNmiPeriod = 0.002;
  static constexpr int kNmiTimerId = 0;
  // Positions of the handlers: the port registers, then the code acknowledge.
  enum : uint32_t { kPort1Ddr = 0, kPort2Ddr = 1, kPort1 = 2, kPort2 = 3, kAcknowledge = 0x0800 };

  // How an Update of `cycles` cycles is cut: `count` parts of `part` cycles,
  // an NMI pulse after each. A slice too short for six parts runs whole as
  // one part.
  struct SliceParts {
    int part;
    int count;
  };
  static constexpr SliceParts SplitSlice(int cycles) {
    if (cycles <= 0) return {0, 0};
    const int part = cycles / 6;
    if (part == 0) return {cycles, 1};
    return {part, (cycles + part - 1) / part};
  }

  SS_BOARD_FACTORY_DECL;
  static IremM62Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // 0x0000-0x1FFF and the processor's ports (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  // State, for tests.
  const uint8_t* GetMemory() const { return memory_; }
  uint8_t GetPort2() const { return port2_latch_; }
  ssAY8910* GetPsg(int i) const { return i == 0 ? psg_a_ : psg_b_; }
  ssTimer* GetNmiTimer() const { return nmi_timer_; }
  int GetNmiPulses() const { return nmi_pulses_; }

 private:
  IremM62Driver();
  void PulseNmi();
  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t value);
  void StrobePort2(uint8_t value);
  uint8_t TakeCode();

  static inline IremM62Driver* instance_ = nullptr;
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint8_t PsgPortA();

  ssAY8910* psg_a_ = nullptr;
  ssAY8910* psg_b_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  int nmi_pulses_ = 0;
  uint8_t port1_ddr_ = 0, port2_ddr_ = 0;
  uint8_t port1_latch_ = 0, port2_latch_ = 0;
  uint8_t code_ = 0;
  uint8_t memory_[kMemorySize] = {};
};
