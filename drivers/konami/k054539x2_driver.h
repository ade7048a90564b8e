// Konami boards with two 054539 under a Z80 at 8 MHz (Violent Storm, Mystic
// Warriors, Dadandan, Gaiapolis): chip A's timer on the NMI, a 16-step bank
// window, and a latch pair whose layout depends on the game.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ss054539;

class K054539x2Driver : public ssKonamiBoard<K054539x2Driver> {
 public:
  enum Variant { k054539x2 = 0, kDadandan, kGaiapolis, kMystwarr };
  static constexpr double kCpuClock = 8000000.0;
  static constexpr uint32_t kChipRate = 48000;
  static constexpr int kBootCycles = 8000000;
  static constexpr size_t kCodeSize = 0x80000;
  static constexpr int kChipTimer = 1;

  SS_BOARD_FACTORY_DECL;
  static K054539x2Driver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  int GetVariant() const { return variant_; }
  size_t GetPcmSize() const { return pcm_size_; }
  // 0: chip A (with the timer), 1: chip B.
  ss054539* GetChip(int n) const { return chip_[n & 1]; }

 private:
  friend class ssKonamiBoard<K054539x2Driver>;
  explicit K054539x2Driver(int variant);
  void Post(uint8_t first, uint8_t second);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline K054539x2Driver* instance_ = nullptr;

  int variant_;
  ss054539* chip_[2] = {};
  ssLowPassFilter filter_[2];
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
  size_t pcm_size_ = 0;
};
