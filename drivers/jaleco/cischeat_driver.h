// Sound boards of Jaleco's driving games (Cisco Heat, Big Run, F-1 Grand
// Prix Star and Star II): a 68000 at 5 or 4 MHz with a YM2151 at 3.5 MHz and
// two MSM6295 whose phrases 0-127 the program moves between the two halves
// of their 512 KB sample ROMs. The program polls a 16-bit latch, high byte
// at the lower address; no interrupt announces a code. The YM2151's
// interrupt goes to level 4 (Big Run leaves it unwired).
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "drivers/jaleco/jaleco_sound_bus.h"

class ssDriverRegistry;
class ssTimer;

class CiscoHeatDriver : public ssBoardDriver {
 public:
  enum Variant : int { kCischeat = 0, kBigrun = 1, kF1gpstar = 2, kF1gpstr2 = 3 };
  static constexpr int kBootCycles = 3000000;
  static constexpr double kSlicePeriod = 1.0 / 6000;
  static constexpr uint32_t kBankStep = 0x40000;  // bit 0 of a bank write: the second 256 KB
  // Timer ids: the YM2151's timers, its interrupt release, the slice timer.
  static constexpr int kTimerA = 2;
  static constexpr int kTimerB = 3;
  static constexpr int kIrqRelease = 4;
  static constexpr int kSliceTimerId = 1;
  static constexpr int kIrqLine = 4;

  // One row of the variant table.
  struct Board {
    const char* title;
    double clock;
    uint32_t latch;     // where the program reads the latch
    uint32_t bank[2];   // bank registers of MSM6295 #0 and #1 (0: none)
  };

  SS_BOARD_FACTORY_DECL;
  static CiscoHeatDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const Board& GetBoard() const;
  int GetLatch() const { return latch_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetPcm(int n) const { return pcm_[n & 1]; }
  const jaleco::Chips& GetChips() const { return chips_; }

 private:
  explicit CiscoHeatDriver(int variant);
  void SelectBanks(uint32_t address, uint32_t value);

  static inline CiscoHeatDriver* instance_ = nullptr;

  int variant_;
  int latch_ = 0;
  int stop_code_ = 0;
  jaleco::Chips chips_;
  ssTimer* slice_timer_ = nullptr;
  uint8_t code_[jaleco::kCodeSize] = {};
  uint8_t pcm_[2][jaleco::kPcmSize] = {};
  uint8_t work_[jaleco::kWorkSize] = {};
};
