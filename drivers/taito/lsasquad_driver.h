// Riku Kai Kuu (Land Sea Air Squad) and Daikaijyu no Gyakushuu: a Z80 at
// 3 MHz, one YM2203 at 3 MHz with its timers on line 0 and a YM2149 at
// 1.5 MHz. Each code lands at 0xD000 with a command flag and an NMI, which
// the sound program can hold off between writes to 0xD400 and 0xD800.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;

class LsaDriver : public Z80VectorBoard<LsaDriver> {
 public:
  enum Variant : int { kLsasquad = 0, kDaikaiju = 1 };
  static constexpr int kProgramSize = 0x10000;
  static constexpr int kRamSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kBootCycles = 80000;
  static constexpr int kFirstCodeCycles = 10000;
  static constexpr uint8_t kFirstCode = 0xEF;
  static constexpr uint16_t kLatch = 0xD000;

  SS_BOARD_FACTORY_DECL;
  static LsaDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(variant_ == kLsasquad ? 0 : 47); }

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  bool IsNmiHeld() const { return nmi_hold_; }
  bool IsNmiPending() const { return nmi_pending_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssAY8910* GetPsg() const { return psg_; }

 private:
  explicit LsaDriver(int variant);
  void Announce(uint8_t code);

  int variant_;
  bool nmi_hold_ = false;
  bool nmi_pending_ = false;
  uint8_t command_ = 0;
  ssYM2203* opn_ = nullptr;
  ssAY8910* psg_ = nullptr;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
};
