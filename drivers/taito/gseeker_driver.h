// Grid Seeker, Riding Fight and Ring Rage: the F3 sound section driven by
// the game's own 68EC020 main program, as on Galactic Storm, with a 60 Hz
// level-2 interrupt on the main processor. Open patches the main program
// into a command loop over two command pairs in main RAM (A for codes below
// 256, B for the others), which clears the interrupt and ends its slice on
// every pass.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"
#include "drivers/taito/taito_main_host.h"

class ssTimer;

class GridSeekerDriver : public TaitoMainHostBoard<GridSeekerDriver> {
 public:
  enum Variant : int { kGseeker = 1, kRidingf = 2, kRingrage = 3 };
  static constexpr uint32_t kMainSize = 0x200000;
  static constexpr uint32_t kRamBase = 0x400000;
  static constexpr uint32_t kSharedBase = 0xC00000;
  static constexpr uint32_t kPairAddress = 0x400000;  // flag A, code A, flag B, code B
  static constexpr uint32_t kIdleAddress = 0x408000;
  static constexpr uint32_t kSampleSize = 0x2000000;
  static constexpr uint32_t kBankMask = 15;
  static constexpr int kFrameTimerId = 2;
  static constexpr double kFramePeriod = 1.0 / 60;
  static constexpr int kMainIrqLine = 2;

  struct Pair {
    uint16_t flag = 0;
    uint16_t code = 0;
  };

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  static uint32_t RamRead16(uint32_t address);
  static void RamWrite16(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const Pair& GetPair(int n) const { return pairs_[n & 1]; }

 private:
  explicit GridSeekerDriver(int variant);

  int variant_;
  std::unique_ptr<ssTimer> frame_timer_;
  Pair pairs_[2];
};
