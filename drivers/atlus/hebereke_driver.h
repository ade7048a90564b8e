// Sunsoft/Atlus Hebereke no Popoon and Visco's Blocken: a Z80 at 4 MHz with
// a YM3438 (whose timers pulse the NMI) and an MSM6295 on its ports. The
// code goes to port C0h with an IRQ pulse; bits 8-9 of the code pick the
// MSM6295's 256 KB sample bank.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2612;
class ssMSM6295;

class HeberekeDriver : public ssBoardDriver {
 public:
  enum Variant : int { kHebereke = 0, kBlocken = 1 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr uint32_t kOkiRate = 8000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x100000;
  static constexpr uint32_t kBankSize = 0x40000;
  static constexpr uint8_t kCodePort = 0xC0;
  static constexpr int kBlockenStopGap = 10000;
  static constexpr int kBlockenStopCode = 17;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static HeberekeDriver* Instance() { return instance_; }

  ~HeberekeDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  ssYM2612* GetOpn2() const { return opn2_; }
  ssMSM6295* GetOki() const { return oki_; }
  // The offset of the sample bank the last code picked.
  uint32_t GetSampleBank() const { return sample_bank_; }
  const uint8_t* GetImage() const { return image_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }

 private:
  explicit HeberekeDriver(int variant);
  void BuildBlockenBanks();

  static inline HeberekeDriver* instance_ = nullptr;

  int variant_;
  ssYM2612* opn2_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  uint32_t sample_bank_ = 0;
  uint8_t ports_[256] = {};
  std::unique_ptr<uint8_t[]> image_{new uint8_t[kImageSize]()};
  std::unique_ptr<uint8_t[]> pcm_{new uint8_t[kPcmSize]()};
};
