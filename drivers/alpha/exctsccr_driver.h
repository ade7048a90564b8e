// Alpha Exciting Soccer sound board: a Z80 at 3.579545 MHz with four
// AY-3-8910 and two 8-bit DACs. A 65 Hz interrupt runs the program, a 4 kHz
// NMI paces the DAC playback, and the fourth AY's clock is swept slowly
// through a thirteen-step table (a vibrato of the whole chip).
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssDAC;
class ssTimer;

class ExctSccrDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3579545.25;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr double kIrqPeriod = 1.0 / 65;
  static constexpr double kNmiPeriod = 0.00025;
  static constexpr int kSweepSteps = 13;
  static constexpr int kStopCode = 0xF0;
  static constexpr uint16_t kLatchRead = 0xC00D;
  static constexpr uint16_t kLatchClear = 0xC00C;

  SS_BOARD_FACTORY_DECL;
  static ExctSccrDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static void PortWrite(uint16_t port, uint8_t value);
  // The DAC value for a program byte: data x 4, held at full scale.
  static int DacValue(uint8_t data);

  uint8_t GetLatch() const { return latch_; }
  int GetSweepStep() const { return sweep_step_; }
  int GetSweepClock() const { return sweep_clock_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 3]; }  // 0 = AY 1
  ssDAC* GetDac(int n) const { return dac_[n & 1]; }

 private:
  ExctSccrDriver();
  void SweepClock();

  static inline ExctSccrDriver* instance_ = nullptr;

  ssAY8910* psg_[4] = {};  // AY 1-4, AY 4 clock-swept
  ssDAC* dac_[2] = {};
  ssTimer* irq_timer_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  uint8_t latch_ = 0;
  // Clock sweep of AY 4.
  int sweep_step_ = 0;
  int sweep_clock_ = kPsgClock;  // AY 4's clock in Hz
  const int sweep_depth_ = 30;
  const int sweep_base_ = 30;
  uint8_t image_[kImageSize] = {};
};
