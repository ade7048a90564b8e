// Konami Over Drive sound board: a 6809 at 1.7897725 MHz with a YM2151 and
// two 053260 on one sample ROM. The code goes through the first 053260's
// host register 0; the 6809 reads it at 0x0400, which releases its
// interrupt.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ss053260;
class ssYM2151;

class OverDriveDriver : public ssKonamiBoard<OverDriveDriver, 0xFF, ssKonamiAck::kRemembered> {
 public:
  static constexpr double kCpuClock = 1789772.5;
  static constexpr uint32_t kChipClock = 3579545;
  static constexpr size_t kPcmSize = 0x200000;

  SS_BOARD_FACTORY_DECL;
  static OverDriveDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetPcm() const { return pcm_.get(); }
  ss053260* GetPcmChip(int n) const { return pcm_chip_[n & 1]; }
  ssYM2151* GetOpm() const { return opm_; }
  int GetLine(int line) const { return cpu_.GetRememberedLine(line); }

 private:
  friend class ssKonamiBoard<OverDriveDriver, 0xFF, ssKonamiAck::kRemembered>;
  OverDriveDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline OverDriveDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ss053260* pcm_chip_[2] = {};
  uint8_t ram_low_[0x200] = {};
  uint8_t ram_[0x800] = {};
  std::unique_ptr<uint8_t[]> pcm_;
};
