// Konami X-Men and Xexex sound board: a Z80 at 8 MHz with a YM2151 at 4 MHz
// and one 054539, whose external pan registers set the YM2151's levels. Play
// puts the code at 0xF002 and raises the interrupt.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ss054539;
class ssMono2151;

class XmenDriver : public ssKonamiBoard<XmenDriver> {
 public:
  static constexpr double kCpuClock = 8000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kChipRate = 48000;
  static constexpr size_t kCodeSize = 0x40000;
  static constexpr uint16_t kLatch = 0xF002;

  SS_BOARD_FACTORY_DECL;
  static XmenDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // The 054539's external pan stage: the YM2151's level of output `index`.
  static void SetOpmPan(int index, double left, double right, void* driver);

  ss054539* GetChip() const { return chip_; }
  ssMono2151* GetOpm() const { return opm_; }
  size_t GetPcmSize() const { return pcm_size_; }

 private:
  friend class ssKonamiBoard<XmenDriver>;
  XmenDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline XmenDriver* instance_ = nullptr;

  ssMono2151* opm_ = nullptr;
  ss054539* chip_ = nullptr;
  ssLowPassFilter filter_;
  int opm_mix_ = 256;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
  size_t pcm_size_ = 0;
};
