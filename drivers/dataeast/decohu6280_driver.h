// Data East HuC6280 sound boards of the later 16- and 32-bit games (Thunder
// Zone, Super Burger Time, the DECO32 boards): a HuC6280 at 2.685 MHz with a
// YM2151, one or two MSM6295 and, on Thunder Zone, a YM2203. The main board's
// code arrives in a latch with IRQ1; the YM2151's timers drive IRQ2. The
// processor's on-chip timer is modelled here: Update steps the processor one
// instruction at a time and counts the timer down by each instruction's
// cycles, so it expires on the exact instruction.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssYM2151;
class ssYM2203;

class DecoHu6280Driver : public ssBoardDriver {
 public:
  enum Board : int { kThunderZone = 1, kSuperBurgerTime = 2, kDeco32 = 3 };
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x8000;  // 8 KB of it mapped
  static constexpr int kDefaultPcmSize = 131072;
  // pcm_size values outside this range fall back to the default.
  static constexpr int kMinPcmSize = 0x100;
  static constexpr int kMaxPcmSize = 0x1000000;
  // A title's pcm_size as a sample-ROM size (it is also the ROM mask + 1).
  static int SanePcmSize(int option) {
    return option < kMinPcmSize || option > kMaxPcmSize ? kDefaultPcmSize : option;
  }
  static constexpr uint32_t kPcmBank = 0x40000;
  static constexpr int kCpuClock = 2685000;
  static constexpr uint32_t kOpmClock = 3580000;
  static constexpr uint32_t kOpnClock = 4027500;
  static constexpr uint32_t kOkiRate0 = 7628;
  static constexpr uint32_t kOkiRate1 = 15256;
  static constexpr int kTimerPrescale = 1024;

  SS_BOARD_FACTORY_DECL;
  static DecoHu6280Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The on-chip timer's state, for the tests.
  struct TimerState {
    int latch, enable, armed, counter, reload;
  };
  TimerState GetTimer() const { return {timer_latch_, timer_enable_, timer_armed_, timer_counter_, timer_reload_}; }
  // Counts the timer down by `cycles` as Update does after an instruction.
  void CountTimer(int cycles);
  int GetBoard() const { return board_; }
  int GetPcmSize() const { return static_cast<int>(pcm_[0].size()); }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }

 private:
  explicit DecoHu6280Driver(int board);
  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t value);
  void WriteTimerLatch(uint8_t value);
  void WriteTimerEnable(uint8_t value);
  void AcknowledgeTimer(uint8_t value);

  friend uint32_t decohu_read(uint32_t address);
  friend void decohu_write(uint32_t address, uint32_t value);
  friend void decohu_oki_bank(uint8_t data, uint8_t reg);

  static inline DecoHu6280Driver* instance_ = nullptr;

  int board_;
  int timer_latch_ = 0;
  int timer_enable_ = 0;
  int timer_armed_ = 1;
  int timer_counter_ = 0;
  int timer_reload_ = kTimerPrescale;
  ssYM2203* opn_ = nullptr;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_[2] = {};
  uint8_t latch_ = 1;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  std::vector<uint8_t> pcm_[2];
};

uint32_t decohu_read(uint32_t address);
void decohu_write(uint32_t address, uint32_t value);
// The YM2151's output port (register 0x1B): the MSM6295 banks.
void decohu_oki_bank(uint8_t data, uint8_t reg);
