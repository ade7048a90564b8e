// Galactic Storm: the F3 sound section (a 68000 with an ES5505 feeding an
// ES5510 and a DUART timer) driven by the game's own 68EC020 main program.
// Open patches the main program into a command loop that polls a pending
// flag and a code in main RAM and ends its slice while idle; Play only sets
// the two words, and the game's own routines then talk to the sound program
// through the shared RAM.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "drivers/taito/taito_main_host.h"

class GalacticStormDriver : public TaitoMainHostBoard<GalacticStormDriver> {
 public:
  static constexpr uint32_t kMainSize = 0x100000;
  static constexpr uint32_t kRamBase = 0x200000;
  static constexpr uint32_t kSharedBase = 0x600000;
  static constexpr uint32_t kPendingAddress = 0x207000;
  static constexpr uint32_t kCodeAddress = 0x207002;
  static constexpr uint32_t kIdleAddress = 0x207FF0;
  static constexpr uint32_t kSampleSize = 0x1000000;
  static constexpr uint32_t kBankMask = 7;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  static uint32_t RamRead16(uint32_t address);
  static void RamWrite16(uint32_t address, uint32_t value);

  uint16_t GetPending() const { return pending_; }
  uint16_t GetCode() const { return code_; }

 private:
  GalacticStormDriver() = default;

  uint16_t pending_ = 0;
  uint16_t code_ = 0;
};
