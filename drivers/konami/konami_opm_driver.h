// Konami Z80 boards with a YM2151 and one or two 007232: A-JAX (two 007232
// banked through 0x9000), Flak Attack (a multiplier at 0x9000), Gradius III
// (its chips high in the map) and Super Contra. Play puts the code into the
// board's latch cell; the program's read gives it once, then 0xFF.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ssYM2151;
class ss007232;
class ssTimer;

class KonamiOPMDriver : public ssKonamiBoard<KonamiOPMDriver> {
 public:
  enum Variant : int { kAjax = 1, kFlakAttack = 2, kGradius3 = 3, kSuperContra = 4 };
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr int kPaceTimerId = 3;
  static constexpr double kPacePeriod = 1.0 / 3000.0;

  SS_BOARD_FACTORY_DECL;
  static KonamiOPMDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).

  int GetVariant() const { return variant_; }
  uint16_t GetLatchAddress() const;
  const uint8_t* GetPcm(int n) const { return n ? pcm2_.get() : pcm_.get(); }
  ssYM2151* GetOpm() const { return opm_; }
  ss007232* Get007232(int n) const { return k7232_[n & 1]; }
  const ssLowPassFilter& GetFilter(int n) const { return filter_[n & 1]; }
  uint32_t GetProduct() const { return product_; }

 private:
  friend class ssKonamiBoard<KonamiOPMDriver>;
  explicit KonamiOPMDriver(int variant);
  void MapBoard();
  void WriteBank(uint8_t d);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline KonamiOPMDriver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ss007232* k7232_[2] = {};
  ssLowPassFilter filter_[2];
  ssTimer* pace_timer_ = nullptr;
  uint8_t factor_a_ = 0, factor_b_ = 0;
  uint32_t product_ = 0;
  // Sample regions, zeroed when allocated.
  std::unique_ptr<uint8_t[]> pcm_, pcm2_;
  size_t pcm_size_ = 0, pcm2_size_ = 0;
};
