// Konami Green Beret, Mr. Goemon and Circus Charlie. Green Beret and Mr.
// Goemon run the game's own Z80 program with one SN76489A: a 960 Hz tick
// gives the NMI that runs its sound code, and a code is a request posted in
// the game's RAM. Circus Charlie has a sound Z80 with two SN76489As, a
// latch with an interrupt per code and a timer of the slice's cycles.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class GreenBeretDriver : public ssBoardDriver {
 public:
  enum Variant : int { kGreenBeret = 1, kMrGoemon = 2, kCircusCharlie = 3 };
  static constexpr double kGameClock = 3072000.0;
  static constexpr double kCircusClock = 3579545.0;
  static constexpr uint32_t kGamePsgClock = 1536000;
  static constexpr uint32_t kCircusPsgClock = 1789773;
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x4000;
  static constexpr int kBootCycles = 61440000;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 0.0010416666666666667;  // 960 Hz

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  int GetVariant() const { return variant_; }
  int GetTickCounter() const { return tick_counter_; }
  bool IsNmiEnabled() const { return nmi_enabled_; }
  bool IsIrqEnabled() const { return irq_enabled_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetCode() const { return code_; }
  ssSN76496* GetPsg(int index) const { return psg_[index & 1]; }

 private:
  explicit GreenBeretDriver(int variant);
  static inline GreenBeretDriver* instance_ = nullptr;

  static uint32_t GameRead(uint32_t address);
  static void GameWrite(uint32_t address, uint32_t value);
  static uint32_t CircusRead(uint32_t address);
  static void CircusWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);
  void MapGame();
  void MapCircus();
  void MapBank(uint8_t value);

  int variant_;
  int tick_counter_ = 0;
  int tick_reload_ = 0;
  bool nmi_enabled_ = false;
  bool irq_enabled_ = false;
  uint8_t latch_ = 0;
  int vector_ = 0xFF;
  uint64_t slice_start_ = 0;  // the elapsed count when the running slice began
  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
};
