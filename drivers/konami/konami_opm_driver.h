// Konami Z80 boards with a YM2151 and one or two 007232: A-JAX (two 007232
// banked through 0x9000), Flak Attack (a multiplier at 0x9000), Gradius III
// (its chips high in the map) and Super Contra. Play puts the code into the
// board's latch cell; the program's read gives it once, then 0xFF.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ssYM2151;
class ss007232;
class ssTimer;

class KonamiOPMDriver : public ssBoardDriver {
 public:
  enum Variant : int { kAjax = 1, kFlakAttack = 2, kGradius3 = 3, kSuperContra = 4 };
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr int kPaceTimerId = 3;
  static constexpr double kPacePeriod = 1.0 / 3000.0;

  SS_BOARD_FACTORY_DECL;
  static KonamiOPMDriver* Instance() { return instance_; }

  ~KonamiOPMDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  uint16_t GetLatchAddress() const;
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPcm(int n) const { return n ? pcm2_.get() : pcm_.get(); }
  ssYM2151* GetOpm() const { return opm_; }
  ss007232* Get007232(int n) const { return k7232_[n & 1]; }
  const ssLowPassFilter& GetFilter(int n) const { return filter_[n & 1]; }
  uint32_t GetProduct() const { return product_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }

 private:
  explicit KonamiOPMDriver(int variant);
  void MapBoard();
  void WriteBank(uint8_t d);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static KonamiOPMDriver* instance_;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ss007232* k7232_[2] = {};
  ssLowPassFilter filter_[2];
  ssTimer* pace_timer_ = nullptr;
  int vector_ = 0xFF;
  uint8_t factor_a_ = 0, factor_b_ = 0;
  uint32_t product_ = 0;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
  // Sample regions, zeroed when allocated.
  std::unique_ptr<uint8_t[]> pcm_, pcm2_;
  size_t pcm_size_ = 0, pcm2_size_ = 0;
};
