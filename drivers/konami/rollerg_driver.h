// Konami Rollergames sound board: a Z80 at 3.579545 MHz with a YM3812 and a
// 053260. The code reaches the Z80 through the 053260's host register 0,
// and a driver timer pulses the NMI 960 times a second.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ss053260;
class ssTimer;
class ssYM3812;

class RollerGamesDriver : public ssKonamiBoard<RollerGamesDriver> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kChipClock = 3579545;
  static constexpr int kBootCycles = 40000000;
  static constexpr size_t kRamSize = 0x800;
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr int kNmiTimerId = 3;
  static constexpr double kNmiPeriod = 1.0 / 960.0;

  SS_BOARD_FACTORY_DECL;
  static RollerGamesDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetRam() const { return ram_; }
  ss053260* GetPcmChip() const { return pcm_chip_; }
  ssYM3812* GetOpl() const { return opl_; }
  // The longest Update slice so far, in seconds.
  double GetLongestSlice() const { return longest_slice_; }

 private:
  friend class ssKonamiBoard<RollerGamesDriver>;
  RollerGamesDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline RollerGamesDriver* instance_ = nullptr;

  ssYM3812* opl_ = nullptr;
  ss053260* pcm_chip_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  double longest_slice_ = 0;
  uint8_t ram_[kRamSize] = {};
  std::unique_ptr<uint8_t[]> pcm_;
};
