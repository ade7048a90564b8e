// Konami Labyrinth Runner: the game's HD6309 program at 10 MHz, which drives
// two YM2203s itself. A boot program of the driver's own at 0x8000 copies the
// sound bank into 0x4000-0x7FFF, calls its start, copies bank 0 back and
// idles on a write that ends the slice; a 240 Hz timer gives the sound NMI,
// and requests go through two RAM bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/konami/konami_hd6309_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;

class LabyrinthRunnerDriver : public ssKonamiHd6309Board<LabyrinthRunnerDriver> {
 public:
  static constexpr double kCpuClock = 10000000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr double kNmiPeriod = 0.004166666666666667;  // 240 Hz
  static constexpr uint16_t kBootPatch = 0x8000;
  static constexpr uint16_t kRequestFlag = 0x1E1D;
  static constexpr uint16_t kRequestCode = 0x1E1E;
  static constexpr size_t kBankSize = 0x4000;

  SS_BOARD_FACTORY_DECL;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }

  // The program offset a bank value copies from: values 0 to 5 (of the low
  // three bits) give 0x0000, 0x4000, 0x10000, 0x14000, 0x18000 and 0x1C000;
  // 6 and 7 give 0x20000 and 0x24000, past the 128 KB image.
  static uint32_t BankOffset(uint8_t value);

  // The 0x0800-0x09FF handlers (the two YM2203s) and the 0x0C00-0x0DFF
  // write handler (bank copy, end of slice).
  static uint32_t OpnRead(uint32_t address);
  static void OpnWrite(uint32_t address, uint32_t value);
  static void ControlWrite(uint32_t address, uint32_t value);

 private:
  friend class ssKonamiHd6309Board<LabyrinthRunnerDriver>;
  LabyrinthRunnerDriver();
  static inline LabyrinthRunnerDriver* instance_ = nullptr;
  void PatchProgram();
  // The bank's program bytes into work image 0x4000-0x7FFF; what lies past
  // the program image's end reads as zeros.
  void CopyBank(uint8_t value);

  ssYM2203* opn_[2] = {};
};
