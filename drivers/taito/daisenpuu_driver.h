// Daisenpuu (Twin Hawk): a Z80 at 4 MHz with one YM2151 at 4 MHz whose
// timers raise line 0. The program polls RAM's first byte (0xC000) for the
// code; eight codes are first preceded by two runs on the stop code 0xFE,
// after which the CPU environment's memory state is put back as it was.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2151;

class DaisenpuuDriver : public Z80VectorBoard<DaisenpuuDriver> {
 public:
  static constexpr int kProgramSize = 0x10000;
  static constexpr int kRamSize = 0x2000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint8_t kStopRunCode = 0xFE;
  static constexpr int kStopRunCycles = 1000000;
  static constexpr int kStopCode = 254;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  // Whether a code's low byte is one that gets the stop runs first.
  static bool TakesStopRun(int code);

  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2151* GetOpm() const { return opm_.get(); }

 private:
  DaisenpuuDriver();

  std::unique_ptr<ssYM2151> opm_;
  std::unique_ptr<uint8_t[]> state_;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
};
