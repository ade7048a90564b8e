// Tone rows of the boards in families k to z that the other row files left
// unsounded: subtypes whose map, ports or latch differ from the row of their
// class, and chips of a board that its first row leaves silent.
#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/psikyo/psikyo_driver.h"
#include "drivers/sigma/akazukin_driver.h"
#include "drivers/snk/nextspace_driver.h"
#include "drivers/taito/kage_driver.h"
#include "drivers/taito/kikikai_driver.h"
#include "drivers/tehkan/bombjack_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/videosystem/videosystem_fixture.h"

namespace tonetable {

namespace {

using boardtest::AyToneWrites;
using boardtest::OpnToneHz;
using boardtest::OpnToneWrites;
using boardtest::OplToneHz;
using boardtest::OplToneWrites;
using boardtest::Z80HandlerProgram;
using boardtest::Z80NmiProgram;
using boardtest::Z80PollProgram;
using boardtest::Z80WritesOut;
using boardtest::Z80WritesStore;

// An AY-3-8910 period for the rows' tones: clock / 4096 Hz.
constexpr uint16_t kAyPeriod = 0x100;
inline double AyHz(double clock) { return clock / (16.0 * kAyPeriod); }

// A Z80 program that polls `latch` for the code and writes `tone`.
boardtest::CatalogueTitle PollTitle(size_t size, uint16_t stack, uint16_t latch, const std::vector<uint8_t>& tone) {
  return Z80Title(Z80PollProgram(size, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10, tone));
}

}  // namespace

std::vector<Row> RowsGapsKToZ() {
  return {
      // Au's one AY takes its data at port 00h and the register at 01h; its
      // program sits in the first 4 KB and polls the read-once latch at
      // 3000h. Pinball Action's code waits at 8000h, its first AY at ports
      // 10h/11h.
      {"tehkan", "au", [] { return PollTitle(0x1000, 0x23F0, 0x3000, Z80WritesOut(AyToneWrites(kAyPeriod), 0x01, 0x00)); },
       {.hz = AyHz(BombjackDriver::kAuClock / 2.0)}},
      {"tehkan", "pbaction",
       [] { return PollTitle(0x4000, 0x47F0, 0x8000, Z80WritesOut(AyToneWrites(kAyPeriod), 0x10, 0x11)); },
       {.hz = AyHz(BombjackDriver::kClock / 2.0)}},
      // Stinger is Wiz without the third AY: its NMI reads the latch at
      // 7000h and keys AY #1 at 6000h/6001h.
      {"seibu", "stinger",
       [] {
         return Z80Title(Z80NmiProgram(0x2000, 0x23F0, {0x3A, 0x00, 0x70}, 0x10,
                                       Z80WritesStore(AyToneWrites(kAyPeriod), 0x6000, 0x6001)));
       },
       {.hz = AyHz(1500000.0)}},
      // Submarine's interrupt takes the code at port 00h and keys the AY at
      // ports 80h/81h.
      {"sigma", "sub",
       [] {
         return Z80Title(Z80HandlerProgram(0x4000, 0x47F0, false, {0xDB, 0x00}, 0x10,
                                           Z80WritesOut(AyToneWrites(kAyPeriod), 0x80, 0x81)));
       },
       {.hz = AyHz(AkazukinDriver::kPsgClock)}},
      // Raiders5 polls its code at A480h (its RAM from A000h) and keys the
      // AY at 8000h/8001h, clocked at 1.5 MHz.
      {"upl", "raiders5",
       [] { return PollTitle(0x8000, 0xF000, 0xA480, Z80WritesStore(AyToneWrites(kAyPeriod), 0x8000, 0x8001)); },
       {.hz = AyHz(1500000.0)}},
      // Pipi & Bibi's keys its YM3812 (3.375 MHz) through E000h/E001h.
      {"toaplan", "pipibibs",
       [] { return PollTitle(0x8000, 0xDFF0, 0x8000, Z80WritesStore(OplToneWrites(), 0xE000, 0xE001)); },
       {.hz = OplToneHz(3375000.0)}},
      // Vimana's Z180 finds the code in its RAM at 8000h and writes the
      // YM3812 at ports 87h (register) and 8Fh (data); Teki Paki's reads it
      // at port 84h and writes the chip at 82h/83h (3.375 MHz).
      {"toaplan", "vimana", [] { return PollTitle(0x4000, 0xFFF0, 0x8000, Z80WritesOut(OplToneWrites(), 0x87, 0x8F)); },
       {.hz = OplToneHz(3500000.0)}},
      {"toaplan", "tekipaki",
       [] { return Z80Title(Z80PollProgram(0x4000, 0xFFF0, {0xDB, 0x84}, 0x10, Z80WritesOut(OplToneWrites(), 0x82, 0x83))); },
       {.hz = OplToneHz(3375000.0)}},
      // Turbo Force's NMI takes the code at port 14h and writes the YM2610
      // at ports 18h/19h.
      {"videosystem", "turbofrc", [] { return Z80Title(vstest::Ym2610Program(0x14, 0x18), vstest::kToneCode); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      // Sengoku Ace's NMI takes the code at port 08h and writes the YM2610
      // at ports 00h/01h (its RAM from 7800h).
      {"psikyo", "sengoku",
       [] {
         return Z80Title(Z80HandlerProgram(0x20000, 0x7FF0, true, {0xDB, 0x08}, 0x10,
                                           Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01)));
       },
       {.hz = neogeotest::FmHz() * PsikyoDriver::kOpnbClock / 8000000.0}},
      // Kuri Kinton polls E7F0h and finds its YM2203 at E800h/E801h.
      {"taito", "kurikint", [] { return PollTitle(0x8000, 0xE000, 0xE7F0, Z80WritesStore(OpnToneWrites(), 0xE800, 0xE801)); },
       {.hz = OpnToneHz(KikikaiDriver::kOpnClock)}},
      // Volfied's NMI finds the code at 8782h and keys its one YM2203 at
      // 9000h/9001h.
      {"taito", "volfied",
       [] {
         return Z80Title(Z80HandlerProgram(0x10000, 0x8700, true, {0x3A, 0x82, 0x87}, 0x10,
                                           Z80WritesStore(OpnToneWrites(), 0x9000, 0x9001)));
       },
       {.hz = OpnToneHz(LegendKageDriver::kOpnClock)}},
      // The Guiness's interrupt finds request 1 at CEC2h (its RAM from C800h,
      // its handlers from D000h) and keys SN76489 #1 at D801h.
      {"sunsoft", "guiness",
       [] {
         return Z80Title(Z80HandlerProgram(0x6000, 0xCF00, false, {0x3A, 0xC2, 0xCE}, 0x01,
                                           boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(200), 0xD801)),
                         1);
       },
       {.hz = 2000000.0 / (32.0 * 200)}},
      // Paddle Mania's code waits at E000h; the YM3812's register is written
      // at E800h, its data at EC00h.
      {"snk", "paddlema", [] { return PollTitle(0x8000, 0xF7F0, 0xE000, Z80WritesStore(OplToneWrites(), 0xE800, 0xEC00)); },
       {.hz = OplToneHz(NextSpaceDriver::kFmClock)}},
  };
}

}  // namespace tonetable
