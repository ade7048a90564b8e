// The Taito boards whose music comes from an MSM5232 beside one or two
// YM2149s, some with an 8-bit DAC: a Z80 at 4 MHz (half the 8 MHz board
// clock) and the chips at 2 MHz. Four layouts, named by the subtype, place
// the code, the RAM and every register; the code goes into a latch with an
// NMI, and a 1,200 Hz board tick raises line 0 every 10 ticks (every 20 on
// "msm5232_ym2"). One register sets the MSM5232's two output levels through
// the board's volume and balance stage.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssMSM5232;
class ssTimer;

class Taito5232Driver : public ssBoardDriver {
 public:
  // In the order of the factory's subtypes.
  enum Layout : int { kYm1Dac = 0, kYm2B = 1, kYm2 = 2, kYm2Dac = 3 };
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kWorkSize = 0x4000;
  static constexpr uint32_t kBoardClock = 8000000;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 1.0 / 1200.0;
  static constexpr int kBootCycles = 4000000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(static_cast<int>(stop_code_)); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  // Interrupts come every this many board ticks.
  int TicksPerIrq() const;
  // The two MSM5232 output levels a volume register byte sets.
  void VolumeLevels(uint8_t value, int levels[2]) const;

  Layout GetLayout() const { return layout_; }
  uint8_t GetLatch() const { return latch_; }
  uint32_t GetStopCode() const { return stop_code_; }
  int GetTickCount() const { return ticks_; }
  double GetMsmMix() const { return msm_mix_; }
  const uint8_t* GetCode() const { return code_; }
  ssMSM5232* GetMsm() const { return msm_.get(); }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1].get(); }
  ssDAC* GetDac() const { return dac_.get(); }

 private:
  explicit Taito5232Driver(int layout);
  static inline Taito5232Driver* instance_ = nullptr;
  void MapMemory();
  void WriteVolume(uint8_t value);

  Layout layout_;
  uint8_t latch_ = 0;
  uint32_t stop_code_ = 0;
  double msm_mix_ = 256.0;
  int ticks_ = 0;
  std::unique_ptr<ssMSM5232> msm_;
  std::unique_ptr<ssAY8910> psg_[2];
  std::unique_ptr<ssDAC> dac_;
  std::unique_ptr<ssTimer> tick_;
  uint8_t code_[kCodeSize] = {};
  uint8_t work_[kWorkSize] = {};
};
