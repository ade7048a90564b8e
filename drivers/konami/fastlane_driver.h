// Konami Fast Lane: the game's HD6309 program at 3 MHz, which drives two
// 007232s itself. A boot program of the driver's own over the game's
// start-up initialises the sound code, arms the sound NMI with 0x0B at
// 0x0007 and idles on a write that ends the slice; a 480 Hz timer gives the
// NMI once it is armed. A request goes to the program's own IRQ routine
// (rewritten to call the sound entry) with the code at 0x3321.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_hd6309_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ss007232;

class FastLaneDriver : public ssKonamiHd6309Board<FastLaneDriver> {
 public:
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr size_t kPcm1Size = 0x20000;
  static constexpr size_t kPcm2Size = 0x80000;
  static constexpr double kNmiPeriod = 0.0020833333333333333;  // 480 Hz
  static constexpr uint16_t kNmiArm = 0x0007;  // bit 0 set: the sound NMI runs
  static constexpr uint16_t kCodeCell = 0x3321;
  static constexpr uint16_t kBootPatch = 0x845D;
  static constexpr uint16_t kIrqPatch = 0x8CEC;

  SS_BOARD_FACTORY_DECL;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  ss007232* Get007232(int n) const { return k7232_[n & 1]; }

  // The 0x0800-0x0FFF handlers: the page (address >> 8) picks the action.
  static uint32_t PageRead(uint32_t address);
  static void PageWrite(uint32_t address, uint32_t value);

 private:
  friend class ssKonamiHd6309Board<FastLaneDriver>;
  FastLaneDriver();
  static inline FastLaneDriver* instance_ = nullptr;
  // The boot program, the IRQ routine and the sound code's relocated table.
  void PatchProgram();
  // The window onto the program's upper banks and 007232 #2's sample banks.
  void SelectBank(uint8_t value);

  ss007232* k7232_[2] = {};
  std::unique_ptr<uint8_t[]> pcm1_;
  std::unique_ptr<uint8_t[]> pcm2_;
};
