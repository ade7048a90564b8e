// Four Falcom PC-8801 games whose sound code is part of the game's program
// (pc88/romancia, xanadu, xanadu2, asteka2). The title gives a small Z80
// start routine (a "code" item loaded at 0xE000 and run on every Play), the
// game's program parts ("prog", slot = offset) and, for Xanadu scenario II,
// song files ("bgm"). Play loads the part that holds the music, fills the
// start routine's address block at 0xE00E-0xE015 from a built-in table,
// applies the game's adjustments and restarts the Z80 at 0xE000. A YM2203
// sits at ports 0x44-0x45; its timer B interrupts through vector 8 unless
// bit 7 of port 0x32 is set, and the line stays asserted until the program
// writes port 0xE4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "drivers/pc88/pc88_common.h"

class ssDriverRegistry;
class ssYM2203;
class S98Writer;

class OldFalcomDriver : public pc88::FlatZ80PlayerOf<OldFalcomDriver> {
 public:
  enum Form : int { kRomancia = 1, kXanadu = 2, kXanadu2 = 3, kAsteka2 = 4 };
  static constexpr double kClock = 3993600.0;
  static constexpr size_t kParts = 8, kPartSize = 0x6000;
  static constexpr size_t kSongs = 64, kSongSize = 0x3400;
  static constexpr uint16_t kStart = 0xE000;
  static constexpr int kRows = 16;

  SS_BOARD_FACTORY_DECL;

  ~OldFalcomDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // The address-table row of a form and part, -1 when the table has none.
  static int RowOf(int form, int part);

  int GetCurrentPart() const { return current_part_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  explicit OldFalcomDriver(int form);
  void LoadPart(int part);
  void AdjustForGame(int part, int c);
  void ApplyRow(int row);
  void RequestSong(uint8_t n);

  int current_part_ = -1;
  ssYM2203* opn_ = nullptr;
  S98Writer* log_ = nullptr;
  pc88::Slots parts_, songs_;
};
