// Battle Rangers (Bloody Wolf) sound board: a HuC6280 at 7.16 MHz with a
// YM2203, the processor's own wave-table PSG and an MSM5205 that plays
// samples straight from the program ROM. The main board's code arrives in a
// latch with IRQ1; an 8 kHz sample clock gives IRQ2 at 4 kHz, and the
// on-chip timer is an emulated-time timer that interrupts once per expiry
// until the program acknowledges it.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM5205;
class ssPCEPSG;
class ssTimer;
class ssYM2203;

class BattleraDriver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x8000;  // 8 KB of it mapped
  static constexpr double kCpuClock = 7159066.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kPsgClock = 3579533;
  static constexpr uint32_t kAdpcmRate = 7680;
  static constexpr double kTimerClock = 4027500.0;
  static constexpr double kSampleClockPeriod = 0.000125;
  static constexpr int kSampleClockId = 1;
  static constexpr int kOnChipTimerId = 2;
  static constexpr int kOpnTimerA = 3;
  static constexpr int kOpnTimerB = 4;

  SS_BOARD_FACTORY_DECL;
  static BattleraDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  uint8_t GetLatch() const { return latch_; }
  int GetTimerEnable() const { return timer_enable_; }
  bool GetTimerArmed() const { return timer_armed_ != 0; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }
  ssPCEPSG* GetPsg() const { return psg_; }
  ssTimer* GetOnChipTimer() const { return timer_; }

 private:
  BattleraDriver() : ssBoardDriver(kCpuClock) {}
  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t value);
  void PlaySample(int code);

  friend uint32_t battlera_read(uint32_t address);
  friend void battlera_write(uint32_t address, uint32_t value);
  friend int battlera_irq_ack(int line);

  static inline BattleraDriver* instance_ = nullptr;

  int subtype_ = 0;
  int timer_latch_ = 0;
  int timer_enable_ = 0;
  int timer_armed_ = 1;
  uint8_t sample_phase_ = 0;
  ssYM2203* opn_ = nullptr;
  ssMSM5205* adpcm_ = nullptr;
  ssPCEPSG* psg_ = nullptr;
  ssTimer* timer_ = nullptr;
  ssTimer* sample_clock_ = nullptr;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t latch_ = 0;
};

uint32_t battlera_read(uint32_t address);
void battlera_write(uint32_t address, uint32_t value);
// The interrupt acknowledge: IRQ1 and IRQ2 are cleared when taken.
int battlera_irq_ack(int line);
