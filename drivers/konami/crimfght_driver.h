// Konami Crime Fighters: a Z80 at 3.579545 MHz with a YM2151, whose output
// port selects the 007232's sample banks, and one 007232. Play only posts
// the code at 0xC000; the next Update delivers it with one interrupt, taken
// even while the program keeps its interrupts disabled.
#pragma once
#include <cstdint>

#include "drivers/konami/konami_opm_7232_board.h"

class ssDriverRegistry;

class CrimeFightersDriver : public ssKonamiOpm7232Board<CrimeFightersDriver> {
 public:
  static constexpr int kBootCycles = 100000000;
  // Cycles the program runs with the interrupt line up when a code arrives.
  static constexpr int kDeliveryCycles = 1000;
  static constexpr uint16_t kCodeCell = 0xC000;

  SS_BOARD_FACTORY_DECL;
  static CrimeFightersDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  bool Play(int code) override;
  bool Stop() override;

  // The YM2151's output port (register 0x1B): bit 7 banks channel 0, bit 6
  // channel 1.
  static void OpmPortWrite(uint8_t data, uint8_t reg);

  bool IsCodePending() const { return pending_; }

 private:
  friend class ssKonamiBoard<CrimeFightersDriver>;
  CrimeFightersDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline CrimeFightersDriver* instance_ = nullptr;

  bool pending_ = false;
};
