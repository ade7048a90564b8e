// Tone rows that sound the chips the first rows of the boards of the
// families allumer to jaleco left silent: each keys every chip of its
// board through the board's own map, each chip at a pitch of its own.
#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/dataeast/decohu6280_driver.h"
#include "drivers/fuuki/fuuki_fg2_driver.h"
#include "drivers/irem/irem_m92_driver.h"
#include "sound/chips/ga20.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/dataeast/decohu6280_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/irem/irem_m92_fixture.h"

namespace tonetable {

namespace {

using boardtest::Image;

// The Data East HuC6280 program (decohutest::Program) whose tone routine
// goes on at E600h: MPR4 on the YM2203 (100000h at 8000h), MPR5 on
// MSM6295 #0 (120000h at A000h), the YM2203 tone, phrase 1 on the MSM6295,
// PLA / RTI. A board without the YM2203 ignores its writes.
std::vector<uint8_t> DecoHuAllChips() {
  std::vector<uint8_t> code = decohutest::Program(3);
  const size_t tone_end = 0x0200 + boardtest::OpmToneWrites().size() * 2 * 5;
  const uint8_t jump[] = {0x4C, 0x00, 0xE6};  // JMP E600h over the PLA / RTI
  std::copy(std::begin(jump), std::end(jump), code.begin() + long(tone_end));
  Image p(0);
  p.bytes = std::move(code);
  p.at(0x0600).emit({0xA9, 0x80, 0x53, 0x10, 0xA9, 0x90, 0x53, 0x20});  // LDA #80h / TAM #10h / LDA #90h / TAM #20h
  for (const auto& [reg, value] : boardtest::OpnToneWrites())
    p.emit(decohutest::Store(0x8000, reg)).emit(decohutest::Store(0x8001, value));
  for (uint8_t b : chipvoice::OkiStartBytes()) p.emit(decohutest::Store(0xA000, b));
  p.emit({0x68, 0x40});
  return p.bytes;
}
// Its phrase plays 12 samples a period, clear of the YM2203's line.
constexpr int kDecoOkiPeriod = 12;
boardtest::CatalogueTitle DecoHuTitle() {
  return chipvoice::WithOkiRom(Z80Title(DecoHuAllChips(), decohutest::kToneCode), "pcm1", 0x10000, kDecoOkiPeriod);
}

// The GA20's square (64 samples a period, iremm92test::SamplePcm) at its
// rate register's kTopRate / (256 - r) samples a second.
constexpr double kM92SquareHz = ssGA20::kTopRate / (256 - iremm92test::kGa20Rate) / 64.0;

}  // namespace

std::vector<Row> RowsGapsAToJ() {
  return {
      // Thunder Zone's tone routine goes on to key the YM2203 and start
      // MSM6295 #0; the Deco 32 board runs the same program without a
      // YM2203.
      {"dataeast", "thndzone", &DecoHuTitle, {.hz = boardtest::OpmToneHz(DecoHu6280Driver::kOpmClock), .lo_hz = 300,
                                             .hi_hz = 520},
       "chips", 0,
       {{.hz = boardtest::OpnToneHz(DecoHu6280Driver::kOpnClock), .lo_hz = 800, .hi_hz = 950},
        chipvoice::OkiTone(DecoHu6280Driver::kOkiRate0, kDecoOkiPeriod)}},
      {"dataeast", "deco32", &DecoHuTitle, {.hz = boardtest::OpmToneHz(DecoHu6280Driver::kOpmClock), .lo_hz = 300,
                                           .hi_hz = 520},
       "", 0, {chipvoice::OkiTone(DecoHu6280Driver::kOkiRate0, kDecoOkiPeriod)}},
      // The FG-2's polling program keys all three chips: the YM2203 at
      // ports 40h/41h, the YM3812 at 50h/51h, and the MSM6295 at 61h with
      // the first sample bank in its window (port 20h).
      {"fuuki", "fg2",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x40, 0x41);
         body = chipvoice::Cat(body, boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x50, 0x51));
         body = chipvoice::Cat(body, chipvoice::Z80Out({0x00}, 0x20));
         body = chipvoice::Cat(body, chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x61));
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80PollProgram(0x6000, 0x7FF0, {0xDB, 0x11}, 0x10, body)));
       },
       {.hz = boardtest::OpnToneHz(FuukiFg2Driver::kFmClock), .lo_hz = 700, .hi_hz = 850}, "chips", 0,
       {{.hz = boardtest::OplToneHz(FuukiFg2Driver::kFmClock), .lo_hz = 300, .hi_hz = 450},
        chipvoice::OkiTone(FuukiFg2Driver::kOkiRate)}},
      // The M92 program's GA20 square beside its YM2151 tone.
      {"irem", "m92",
       [] {
         std::vector<boardtest::Member> members = iremm92test::ProgramMembers();
         members.push_back({"pcm.bin", iremm92test::SamplePcm()});
         return boardtest::CatalogueTitle{
             .members = members, .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin", 0}},
             .code = 0x10};
       },
       {.hz = kM92SquareHz, .min_rms = 1.0, .lo_hz = 700, .hi_hz = 1000}, "ga20"},
  };
}

}  // namespace tonetable
