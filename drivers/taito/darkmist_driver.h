// Dark Mist, Panic Road and Mustache Boy: the Z80 sound module shown as
// "T5182" at 3.579545 MHz with one YM2151. A code is a three-byte block at
// 0x4021-0x4023 and a pending flag; the chip's interrupt and the command
// share line 0, which stays asserted while either flag is set.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2151;

class DarkMistDriver : public ssBoardDriver {
 public:
  enum Variant : int { kDarkMist = 1, kPanicRoad = 2, kMustache = 3 };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr int kBootCycles = 3579545;
  static constexpr int kStopCode = 0x1000;
  static constexpr uint16_t kCommandBlock = 0x4021;
  // Interrupt flag bits.
  static constexpr uint32_t kFlagChip = 1;
  static constexpr uint32_t kFlagCommand = 2;
  static constexpr uint32_t kFlagTimer = 4;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  // The same records and factory under "taito" and under "seibu".
  static void Register(ssDriverRegistry& registry);
  static void RegisterSeibu(ssDriverRegistry& registry);

  ~DarkMistDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  uint32_t GetFlags() const { return flags_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2151* GetOpm() const { return opm_.get(); }

 private:
  explicit DarkMistDriver(int variant);
  static inline DarkMistDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);
  // Line 0 follows the flags.
  void UpdateLine();

  int variant_;
  uint32_t flags_ = 0;
  std::unique_ptr<ssYM2151> opm_;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[0x100] = {};
};
