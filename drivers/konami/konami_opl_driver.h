// Konami YM3812 boards under a Z80 run at 10 MHz: Haunted Castle (YM3812,
// 007232 and the 051649 wavetable chip) and Battlantis (two YM3812). Play
// puts the code in the latch cell and raises the interrupt; the YM3812s can
// be logged to S98.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ss007232;
class ss051649;
class ssYM3812;

class KonamiOPLDriver : public ssKonamiBoard<KonamiOPLDriver> {
 public:
  enum Variant { kHauntedCastle = 1, kBattlantis };
  static constexpr double kCpuClock = 10000000.0;
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr int kS98TickId = 3;

  SS_BOARD_FACTORY_DECL;
  static KonamiOPLDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  int GetVariant() const { return variant_; }
  uint16_t GetLatchAddress() const { return variant_ == kBattlantis ? 0xE000 : 0xD000; }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  ssYM3812* GetOpl(int n) const { return opl_[n & 1]; }
  ss007232* Get007232() const { return k7232_; }
  ss051649* GetScc() const { return scc_; }

 private:
  friend class ssKonamiBoard<KonamiOPLDriver>;
  explicit KonamiOPLDriver(int variant);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);
  void WriteOpl(int n, uint16_t a, uint8_t d);

  static inline KonamiOPLDriver* instance_ = nullptr;

  int variant_;
  ssYM3812* opl_[2] = {};
  ss007232* k7232_ = nullptr;
  ss051649* scc_ = nullptr;
  std::unique_ptr<uint8_t[]> pcm_;
};
