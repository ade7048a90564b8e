// Konami boards with one 054539 alone under a Z80 at 8 MHz (Polygonet
// Commanders, Lethal Enforcers, Premier Soccer, G.I. Joe, Martial Champion):
// five memory maps chosen by the subtype, an idle loop that ends the slice,
// the chip's own timer on the NMI and the code in latch cells of the image.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ss054539;

class K054539Driver : public ssKonamiBoard<K054539Driver> {
 public:
  enum Variant { kPolycomm = 1, kLethal, kPrmrsocr, kGijoe, kMtlchamp };
  static constexpr double kCpuClock = 8000000.0;
  static constexpr uint32_t kChipRate = 48000;
  static constexpr size_t kCodeSize = 0x20000;
  // The chip's timer, the NMI's source.
  static constexpr int kChipTimer = 1;

  SS_BOARD_FACTORY_DECL;
  static K054539Driver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  int GetVariant() const { return variant_; }
  const uint8_t* GetCode() const { return code_.get(); }
  size_t GetPcmSize() const { return pcm_size_; }
  ss054539* GetChip() const { return chip_; }
  uint16_t GetIdleAddress() const { return idle_address_; }

 private:
  friend class ssKonamiBoard<K054539Driver>;
  explicit K054539Driver(int variant);
  void MapVariant();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);
  uint8_t ReadIdle(uint16_t a);

  static inline K054539Driver* instance_ = nullptr;

  int variant_;
  ss054539* chip_ = nullptr;
  ssLowPassFilter filter_;
  uint16_t idle_address_ = 0;
  uint8_t idle_mask_ = 1;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
  size_t pcm_size_ = 0;
};
