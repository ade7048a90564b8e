// Orca's Zodiack, Espial (Net Wars) and Dog Fight sound board: a Z80 with one
// AY-3-8910 on ports 0-1. The code waits in a latch at 0x6000 with a held
// interrupt; a timer gives NMIs (enabled at 0x4000) at a rate the program
// picks through the AY's port A, as a fraction of the video frame.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class ZodiackDriver : public Z80VectorBoard<ZodiackDriver> {
 public:
  enum Variant { kZodiack = 0, kEspial = 1, kDogFight = 2 };

  static constexpr int kImageSize = 0x10000;
  static constexpr uint16_t kCodeEnd = 0x1FFF;
  static constexpr uint16_t kRamStart = 0x2000;
  static constexpr uint16_t kRamEnd = 0x23FF;
  static constexpr uint16_t kIoStart = 0x4000;
  static constexpr uint16_t kIoEnd = 0x6000;
  static constexpr uint16_t kNmiEnableAddress = 0x4000;
  static constexpr uint16_t kLatchAddress = 0x6000;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kFirstNmiFactor = 0.125;
  static constexpr int kBootCycles = 3072000;
  static constexpr int kStopCode = 242;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  // The AY's port A: the program's choice of NMI rate.
  static void RateWrite(uint8_t data);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  int GetNmiEnable() const { return nmi_enable_; }
  int GetLatch() const { return latch_; }
  double GetCpuClock() const { return cpu_clock_; }
  double GetFrameRate() const { return frame_rate_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssTimer* GetNmiTimer() const { return nmi_timer_; }

 private:
  explicit ZodiackDriver(int variant) : Z80VectorBoard(0.0), variant_(variant) {}

  int variant_ = kZodiack;
  int nmi_enable_ = 0;
  int latch_ = 0;
  double cpu_clock_ = 3072000.0;
  double frame_rate_ = 59.0;
  uint8_t last_port_a_ = 0;
  ssAY8910* psg_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
