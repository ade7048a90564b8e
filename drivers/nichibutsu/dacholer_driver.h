// Nichibutsu's Dacholer (Kick Boy) and Itazura Tenshi sound boards: a Z80
// at 2.496 MHz with three AY-3-8910s whose register and data ports are the
// other way round (the odd port selects). The code is latched on port 0 and
// announced with an NMI; the program clears the latch by writing port 0.
// Dacholer's program also takes a 60 Hz interrupt once it writes 1 to port
// 4; its MSM5205 has nothing driving it.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssMSM5205;
class ssTimer;

class DachokerDriver : public Z80VectorBoard<DachokerDriver> {
 public:
  static constexpr double kCpuClock = 2496000.0;
  static constexpr int kPsgClock = 1248000;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kPsgCount = 3;
  static constexpr uint8_t kFrameVector = 0x30;
  static constexpr int kLatchPort = 0x00;
  static constexpr int kEnablePort = 0x04;
  enum Variant { kDacholer = 0, kItazuraTenshi = 1 };
  // Timer ids by variant: Dacholer's 60 Hz interrupt, Itazura Tenshi's step
  // bound.
  static constexpr int kFrameTimerId = 0;
  static constexpr int kStepTimerId = 1;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return ports_[kLatchPort]; }
  uint8_t GetVector() const { return static_cast<uint8_t>(vector_); }
  int GetInterruptEnable() const { return irq_enable_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int n) const { return psg_[n]; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }
  ssTimer* GetTimer() const { return timer_; }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

 private:
  explicit DachokerDriver(int variant);

  int variant_;
  int irq_enable_ = 0;
  ssAY8910* psg_[kPsgCount] = {};
  ssMSM5205* adpcm_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t image_[0x10000] = {};
  uint8_t ports_[256];  // the last byte written to each port
};
