// Konami Hot Chase: a 6809 at 2 MHz with three 007232, each with its own
// sample memory and an optional low-pass filter as a filter group of its
// own; a 500 Hz fast interrupt held until the 6809 takes it. Play puts the
// code at 0x6000 and holds the IRQ for 20000 cycles.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ss007232;
class ssTimer;

class HotChaseDriver : public ssKonamiBoard<HotChaseDriver, 0, ssKonamiAck::kRemembered> {
 public:
  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr int kBootCycles = 400000;
  static constexpr int kPlayCycles = 20000;
  static constexpr int kChipLevel = 150;
  static constexpr size_t kPcmSizes[3] = {0x40000, 0x40000, 0x100000};
  static constexpr uint16_t kCodeCell = 0x6000;
  static constexpr int kFirqTimerId = 1;
  static constexpr double kFirqPeriod = 0.002;
  static constexpr int kChips = 3;

  SS_BOARD_FACTORY_DECL;
  static HotChaseDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  const uint8_t* GetPcm(int n) const { return pcm_[n].get(); }
  ss007232* Get007232(int n) const { return k7232_[n]; }
  const ssLowPassFilter& GetFilter(int n) const { return filter_[n]; }
  int GetRememberedLine(int line) const { return cpu_.GetRememberedLine(line); }

 private:
  friend class ssKonamiBoard<HotChaseDriver, 0, ssKonamiAck::kRemembered>;
  HotChaseDriver();
  // The chip (0-2) of a register address, -1 for none.
  static int ChipAt(uint16_t a);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);

  static inline HotChaseDriver* instance_ = nullptr;

  ss007232* k7232_[kChips] = {};
  ssLowPassFilter filter_[kChips];
  ssTimer* firq_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> pcm_[kChips];
};
