// Data East Night Slashers sound board: a Z80 at 3.58 MHz with a YM2151 and
// two MSM6295, each over a 512 KB sample ROM of two 256 KB banks chosen
// through the YM2151's output port. One interrupt line carries the YM2151's
// timer interrupt and a pending sound code; it stays raised while either is
// pending, and reading the latch drops the code's part.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class NightSlashersDriver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x800;  // 0x8000-0x87FF
  static constexpr int kPcmSize = 0x80000;
  static constexpr uint32_t kPcmBank = 0x40000;  // the upper 256 KB
  static constexpr double kCpuClock = 3580000.0;
  static constexpr uint32_t kOpmClock = 3580000;
  static constexpr uint32_t kOkiRate0 = 7628;
  static constexpr uint32_t kOkiRate1 = 15256;
  // Interrupt flags.
  static constexpr int kFmPending = 1 << 0;
  static constexpr int kCodePending = 1 << 1;

  SS_BOARD_FACTORY_DECL;
  static NightSlashersDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static int AcknowledgeIrq(int line);
  // The YM2151's output port (register 0x1B): bit 6 banks MSM6295 #0, bit 7 #1.
  static void SelectOkiBanks(uint8_t data, uint8_t reg);

  int GetInterruptFlags() const { return irq_flags_; }
  uint8_t GetLatch() const { return latch_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }
  const uint8_t* GetPcm(int n) const { return n ? pcm1_ : pcm0_; }

 private:
  NightSlashersDriver();
  void UpdateLine();
  uint8_t ReadLatch();

  static inline NightSlashersDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_[2] = {};
  int irq_flags_ = 0;
  uint8_t latch_ = 0;
  int vector_ = 0xFF;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t pcm0_[kPcmSize] = {};
  uint8_t pcm1_[kPcmSize] = {};
};
