// The sound board of "119": a Z80 at 4 MHz with one AY-3-8910 (data on port
// 0, register select on port 1) and an 8-bit DAC on port 3. A 0.256 ms timer
// drives the NMI while bit 6 of the last byte written to port 2 or 4 is set.
// Play leaves the code in port 4 under a held interrupt and runs the program
// briefly.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class Sega119Driver : public ssBoardDriver {
 public:
  static constexpr int kAreaSize = 0x10000;
  static constexpr uint16_t kCodeEnd = 0x3FFF;
  static constexpr uint16_t kRamStart = 0x8000;
  static constexpr uint16_t kRamEnd = 0x83FF;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kRunCycles = 3000;  // the boot run and the run after each code
  static constexpr int kCodePort = 0x04;
  static constexpr uint8_t kNmiEnableBit = 0x40;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kNmiPeriod = 0.000256;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for the tests.
  bool IsNmiEnabled() const { return nmi_enabled_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssDAC* GetDac() const { return dac_; }
  ssTimer* GetNmiTimer() const { return nmi_timer_; }

 private:
  Sega119Driver() : ssBoardDriver(kCpuClock) {}
  static int AcknowledgeIrq(int line);

  static inline Sega119Driver* instance_ = nullptr;

  bool nmi_enabled_ = false;
  ssAY8910* psg_ = nullptr;
  ssDAC* dac_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  uint8_t program_[kAreaSize] = {};
  uint8_t ram_[kAreaSize] = {};
  uint8_t ports_[256] = {};
};
