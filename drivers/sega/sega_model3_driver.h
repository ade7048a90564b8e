// Sega Model 3 sound board: a 68000 at 11.7 MHz and two SCSPs, each with its
// own 512 KB of sound RAM (0x000000 and 0x200000 on the 68000's bus). The
// program ROM is seen at 0x600000, the sample ROMs through one 8 MB window
// at 0x800000 that the bank bit moves. Two timers at 96 Hz and 840 Hz pulse
// input lines 1 and 2. The game's codes arrive as MIDI bytes AE 1h ll.
//
// No type record describes this board: a title reaches it by naming family
// "sega" and subtype "model3", and its options take the defaults below.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/sega/sega_scsp_board.h"

class ssDriverRegistry;
class ssTimer;

class Model3Driver : public SegaScspBoard {
 public:
  static constexpr double kCpuClock = 11700000.0;
  static constexpr int kSlowTimerId = 1;  // pulses line 1
  static constexpr int kFastTimerId = 2;  // pulses line 2
  static constexpr double kSlowPeriod = 1.0 / 96.0;
  static constexpr double kFastPeriod = 1.0 / 840.0;

  SS_BOARD_FACTORY_DECL;
  static Model3Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  // State, for tests.
  const std::vector<uint8_t>& GetProgram() const { return program_; }
  const std::vector<uint8_t>& GetRam() const { return ram_; }
  const ssTimer& GetTimer(int id) const { return id == kSlowTimerId ? *slow_timer_ : *fast_timer_; }

 private:
  Model3Driver();
  void SelectBank(uint32_t value) override;

  static inline Model3Driver* instance_ = nullptr;

  std::vector<uint8_t> program_;
  std::vector<uint8_t> ram_;
  std::unique_ptr<ssTimer> slow_timer_;
  std::unique_ptr<ssTimer> fast_timer_;
};
