// Tehkan Star Force: a Z80 at 2 MHz with three SN76489s and a custom tone
// that loops a 32-byte waveform ("dac") at a pitch the sound program sets
// through a counter channel on port 0x0A. Play latches the code on port
// 0x00 and raises the IRQ with vector 0; an 88.778 Hz timer raises it with
// vector 10.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMemoryDump;
class ssSN76496;
class ssSingleTone;
class ssTimer;

class StarforceDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr uint32_t kToneClock = 125000;
  static constexpr double kTimerPeriod = 1.0 / 88.778;
  static constexpr int kTimerId = 1;
  static constexpr int kTimerVector = 10;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kWaveformSize = 32;
  static constexpr uint32_t kViewSize = 512;
  // Port 0x0A: the control word that announces a time constant, and the two
  // that stop the channel.
  static constexpr uint8_t kTimeConstantFollows = 0x17;
  static constexpr uint8_t kStopChannel[2] = {0x13, 0x37};

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int Acknowledge(int line);

  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetWaveform() const { return waveform_; }
  uint8_t GetLatch() const { return latch_; }
  int GetTimeConstant() const { return time_constant_; }
  int GetToneOutputLevel() const { return tone_output_; }
  int GetVector() const { return vector_; }
  ssSN76496* GetPsg(int n) const { return psg_[n]; }
  ssSingleTone* GetTone() const { return tone_; }

 private:
  StarforceDriver();
  void Write(uint16_t a, uint8_t v);
  void WriteCounter(uint8_t d);
  void SetToneOutput(int level);

  static inline StarforceDriver* instance_ = nullptr;

  ssSN76496* psg_[3] = {};
  ssSingleTone* tone_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t previous_counter_ = 0;
  int time_constant_ = 0;
  int vector_ = 0;
  int tone_level_ = 96;
  int tone_output_ = 0;
  uint8_t ports_[256] = {};
  uint8_t waveform_[kWaveformSize] = {};
  uint8_t image_[kImageSize] = {};
};
