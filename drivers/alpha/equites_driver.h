// Alpha Equites sound board: an 8085A at 3.072 MHz with an 8155-type
// RAM-I/O-timer, an MSM5232, an AY-3-8910 and two 8-bit DACs. The 8155's
// timer counts processor cycles and raises TRAP when it runs out, so Update
// ends the 8085A's slices where it can run out; the MSM5232's clock is swept 60
// times a second through a nine-step table, and its tone writes of channels
// 0-7 key on whenever the value is not zero.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssDAC;
class ssMSM5232;
class ssTimer;

// The 8155's registers as the sound program sees them.
struct Equites8155 {
  uint8_t command = 0;
  uint8_t port_a = 0;
  uint8_t port_b = 0;
  uint8_t port_c = 0;    // 6 bits
  uint16_t count = 0;    // 14 bits
  int32_t counter = 0;   // processor cycles left
  bool running = false;
};

class EquitesDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 1536000;
  static constexpr uint32_t kMsmClock = 1755428;
  // `msm5232_clk` beyond this would have the MSM5232's noise generator step
  // thousands of times per output frame; the sweep stays near the default.
  static constexpr uint32_t kMaxMsmClock = 8 * kMsmClock;
  static constexpr int kSweepSteps = 9;
  static constexpr int kStopCode = 0x10;

  SS_BOARD_FACTORY_DECL;
  static EquitesDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static void PortWrite(uint16_t port, uint8_t value);
  static int IrqAck(int line);

  uint8_t GetLatch() const { return latch_; }
  const Equites8155& Get8155() const { return timer8155_; }
  int GetSweepStep() const { return sweep_step_; }
  ssMSM5232* GetMsm() const { return msm_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssDAC* GetDac(int n) const { return dac_[n & 1]; }

 private:
  EquitesDriver() : ssBoardDriver(kCpuClock) {}
  void MapMemory();
  void WriteDac(uint8_t data);
  void WriteTimerCommand(uint8_t value);
  void SweepClock();

  static inline EquitesDriver* instance_ = nullptr;

  ssMSM5232* msm_ = nullptr;
  ssAY8910* psg_ = nullptr;
  ssDAC* dac_[2] = {};
  ssTimer* sweep_timer_ = nullptr;
  ssTimer* pace_timer_ = nullptr;
  Equites8155 timer8155_;
  // The slice Update is running: where it started and how long it may run,
  // and up to where its cycles have been taken from the timer.
  struct Slice {
    bool open = false;
    uint64_t start = 0, synced = 0;
    int64_t budget = 0;
  } slice_;
  uint8_t latch_ = 0;
  int sweep_step_ = 0;
  const int sweep_depth_ = 30;
  const int sweep_centre_ = 25;
  uint8_t image_[kImageSize] = {};
};
