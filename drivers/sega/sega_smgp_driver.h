// Sega Super Monaco GP X-Board sound board: the X-Board's Z80, YM2151 and
// 315-5218, with the program paced by an NMI 670 times a second and the
// sound code left in its work RAM (0xF810, with 0x80 at 0xF81E).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"
#include "drivers/sega/sega_pcm_output.h"

class ssDriverRegistry;
class ssYM2151;
class ssTimer;

class SuperMonacoGPDriver : public ssSoundDriver {
 public:
  static constexpr double kZ80Clock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kPcmClock = 16000000;
  static constexpr size_t kPcmAreaSize = 0x80000;
  static constexpr double kNmiPeriod = 1.0 / 670.0;
  static constexpr int kNmiTimerId = 3;
  static constexpr uint16_t kCodeAddress = 0xF810;
  static constexpr uint16_t kFlagAddress = 0xF81E;
  static constexpr int kStopCode = 0x7F;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static SuperMonacoGPDriver* Instance() { return instance_; }

  ~SuperMonacoGPDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  const uint8_t* GetMemory() const { return memory_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssBoardCpu& GetCpu() { return cpu_; }
  ssYM2151* GetOpm() const { return opm_.get(); }
  const SegaPcmOutput& GetPcm() const { return pcm_; }
  ssTimer* GetNmiTimer() const { return nmi_timer_.get(); }

 private:
  SuperMonacoGPDriver();

  static SuperMonacoGPDriver* instance_;

  ssBoardCpu cpu_;
  std::unique_ptr<ssYM2151> opm_;
  SegaPcmOutput pcm_;
  std::unique_ptr<ssTimer> nmi_timer_;
  std::vector<uint8_t> pcm_area_;
  bool opened_ = false;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};
};
