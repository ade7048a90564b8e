// Gladiator (Ougon no Shiro): a Z80 at 3 MHz whose I/O ports the driver
// answers in place of the main processor, one YM2203 at 1.5 MHz with its
// timers on the NMI, line 0 toggled every 1/120 s, and an MSM5205 that stays
// silent.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssMSM5205;
class ssTimer;
class ssYM2203;

class GladiatorDriver : public Z80VectorBoard<GladiatorDriver> {
 public:
  static constexpr int kProgramSize = 0x10000;
  static constexpr int kRamSize = 0x10000;
  static constexpr int kSampleSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kPcmRate = 9100;
  static constexpr int kTickId = 0;
  static constexpr uint32_t kLatchReads = 32;
  static constexpr uint8_t kLatchPort = 0x20;

  SS_BOARD_FACTORY_DECL;
  static GladiatorDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(128); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  uint32_t GetLatch() const { return latch_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM5205* GetPcm() const { return pcm_; }
  ssTimer* GetTick() const { return tick_; }

 private:
  GladiatorDriver();

  uint32_t latch_ = 0;
  uint32_t latch_reads_ = kLatchReads;
  bool phase_ = false;
  ssYM2203* opn_ = nullptr;
  ssMSM5205* pcm_ = nullptr;
  ssTimer* tick_ = nullptr;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[0x100];
  uint8_t samples_[kSampleSize] = {};
};
