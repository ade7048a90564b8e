// Atlus BlazeOn and Wing Force sound boards: a Z80 at 4 MHz with a YM2151 at
// 4 MHz (its interrupt not wired to the processor); Wing Force adds an
// MSM6295 whose upper 128 KB are banked through port 0x0C. The code arrives
// on I/O port 0x06 with an NMI.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class BlazeOnDriver : public ssBoardDriver {
 public:
  enum Variant : int { kBlazeOn = 1, kWingForce = 2 };
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x10000;  // 0xC000-0xDFFF mapped
  static constexpr int kPcmSize = 0x80000;
  static constexpr int kWindowSize = 0x40000;
  static constexpr int kBankSize = 0x20000;  // the window's upper half
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kOkiRate = 7575;
  static constexpr uint8_t kLatchPort = 0x06;

  SS_BOARD_FACTORY_DECL;
  static BlazeOnDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetWindow() const { return window_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  explicit BlazeOnDriver(int variant);
  void SelectBank(uint8_t value);

  static inline BlazeOnDriver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;  // Wing Force
  uint8_t ports_[256];
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm_[kPcmSize];
  uint8_t window_[kWindowSize];
};
