// Konami Cue Brick: the game's 68000 program at 8 MHz, which drives a
// YM2151 itself. A boot loop of the driver's own at 0x000100 starts the
// sound code, then polls a two-byte mailbox in RAM, calls the game's
// sound-request routine and idles until the next slice. The YM2151's timers
// raise interrupt level 6, which runs the game's sound update.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2151;

class CueBrickDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 8000000.0;
  static constexpr size_t kProgramSize = 0x20000;
  static constexpr size_t kRamSize = 0x40000;
  static constexpr size_t kItemLimit = 0x10000;  // bytes of one code item used
  static constexpr uint32_t kBootLoop = 0x000100;
  static constexpr uint32_t kRequestFlag = 0x063FF0;
  static constexpr uint32_t kRequestCode = 0x063FF1;
  static constexpr uint32_t kIdle = 0x0CFFF0;
  static constexpr int kOpmLevel = 6;
  static constexpr int kStopCode = 254;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRamA() const { return ram_a_.get(); }
  const uint8_t* GetRamB() const { return ram_b_.get(); }
  ssYM2151* GetOpm() const { return opm_; }

 private:
  CueBrickDriver();
  static inline CueBrickDriver* instance_ = nullptr;
  static uint32_t IoRead(uint32_t address);
  static void IoWrite(uint32_t address, uint32_t value);
  static int AcknowledgeAutovector(int line);
  bool LoadProgram(ssIfDriverConfig* config);

  ssYM2151* opm_ = nullptr;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_a_;
  std::unique_ptr<uint8_t[]> ram_b_;
};
