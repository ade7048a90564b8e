// PC-8801 titles under MUCOM88-family Z80 sound programs on a YM2203 at
// ports 0x44-0x45 (mucom88/generic, ys, ys2, ys3, yk-2opn: forms 0-4). Songs
// ("bgm", 128 slots of 8 KB) and, for forms 1 and 2, the game's program
// parts ("prog", 4 slots of 32 KB) stay outside the Z80's memory; Play
// hands the code over through a mailbox in RAM (forms 0-3) or ports
// 0xED-0xEE (form 4), and forms 1 and 2 assemble program, song and start
// stub in RAM on every Play and run the stub at 0xC000 for 1,000 cycles.
// Timer B interrupts through vector 8 unless bit 7 of port 0x32 is set; the
// line stays asserted until the program writes port 0xE4. Timer A never
// interrupts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "drivers/pc88/pc88_common.h"

class ssDriverRegistry;
class ssTimer;
class ssYM2203;
class S98Writer;

class Mucom88Driver : public pc88::FlatZ80PlayerOf<Mucom88Driver> {
 public:
  enum Form : int { kGeneric = 0, kYs = 1, kYs2 = 2, kYs3 = 3, kYk2Opn = 4 };
  static constexpr double kClock = 3993600.0;
  static constexpr size_t kSongs = 128, kSongSize = 8192;
  static constexpr size_t kPrograms = 4, kProgramSize = 0x8000;
  static constexpr uint16_t kStub = 0xC000;

  SS_BOARD_FACTORY_DECL;

  ~Mucom88Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  ssYM2203* GetOpn() const { return opn_; }
  // Cycles run by the last stub run inside Play or Stop.
  int GetStubCycles() const { return stub_cycles_; }

 private:
  explicit Mucom88Driver(int form);
  void PlayPart(uint32_t code);
  void RunStub();
  void RequestSong(uint8_t n);

  int stub_cycles_ = 0;
  ssYM2203* opn_ = nullptr;
  ssTimer* clock_timer_ = nullptr;
  ssTimer* fine_timer_ = nullptr;
  S98Writer* log_ = nullptr;
  pc88::Slots songs_, programs_;
};
