// Final Romance 2, Final Romance 4 and Sukusuku Inufuku: the Video System
// YM2610 board with a Z80 at 8 MHz whose work RAM lies inside its 192 KB
// sound ROM area (0xE000-0xFFFF on the flat-mapped Final Romance boards,
// 0x7800-0x7FFF on Inufuku, which has a bank window), and 8 MB of ADPCM-A
// (byte-swapped on Final Romance 4).
#pragma once
#include "drivers/videosystem/videosystem_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class Fromanc2Driver : public VsBoardOf<Fromanc2Driver> {
 public:
  enum Variant : int { kFromanc2 = 0, kFromanc4 = 1, kInufuku = 2 };

  SS_BOARD_FACTORY_DECL;
  int GetVariant() const { return variant_; }

 private:
  explicit Fromanc2Driver(int variant);
  int variant_;
};
