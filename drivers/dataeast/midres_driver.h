// Data East Midnight Resistance and Sly Spy sound boards: a HuC6280 at 6 MHz
// with a YM2203, a YM3812 and an MSM6295. The two games decode the chips at
// different addresses; one handler serves both sets, so the variants differ
// only in the board title and one program patch. Codes arrive in a latch
// with the NMI; a 60 Hz pulse holds IRQ2 for 5,000 cycles, and the
// program's own on-chip timer interrupts on line 2.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;
class ssYM2203;
class ssYM3812;

class MidnightResistanceDriver : public ssBoardDriver {
 public:
  enum Variant : int { kMidres = 0, kSlyspy = 1 };
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x8000;  // 8 KB of it mapped
  static constexpr double kCpuClock = 6000000.0;
  static constexpr int kFrameTimerId = 5;
  static constexpr int kPulseCycles = 5000;

  SS_BOARD_FACTORY_DECL;
  static MidnightResistanceDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  int GetVariant() const { return variant_; }
  int GetPcmSize() const { return static_cast<int>(pcm_.size()); }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM3812* GetOpl() const { return opl_; }
  ssMSM6295* GetOki() const { return oki_; }
  ssTimer* GetFrameTimer() const { return frame_timer_; }

 private:
  explicit MidnightResistanceDriver(int variant);
  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t value);

  friend uint32_t midres_read(uint32_t address);
  friend void midres_write(uint32_t address, uint32_t value);

  static inline MidnightResistanceDriver* instance_ = nullptr;

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssYM3812* opl_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* frame_timer_ = nullptr;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  std::vector<uint8_t> pcm_;
  uint8_t latch_ = 0;
};

uint32_t midres_read(uint32_t address);
void midres_write(uint32_t address, uint32_t value);
