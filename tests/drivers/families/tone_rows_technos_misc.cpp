// Tone rows of the Technos boards that share a driver with a played one
// (Dodgeball, the 6502 wrestling boards, Mania Challenge, the Double
// Dragon II board) and of a few boards of the Alpha, Irem, SNK, Sunsoft
// and Tatsumi folders.
#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/alpha/kyros_driver.h"
#include "drivers/irem/irem_m92_driver.h"
#include "drivers/sunsoft/markham_driver.h"
#include "drivers/tatsumi/apache3_driver.h"
#include "drivers/tatsumi/lockon_driver.h"
#include "drivers/technos/bigprowr_driver.h"
#include "drivers/technos/ddragon3_driver.h"
#include "drivers/technos/kunio_driver.h"
#include "drivers/technos/maniach_driver.h"
#include "tests/drivers/alpha/kyros_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/irem/irem_m92_fixture.h"
#include "tests/drivers/sunsoft/markham_fixture.h"
#include "tests/drivers/technos/technos_fixture.h"

namespace tonetable {

namespace {

using boardtest::Image;

// The wrestling boards' 6502: the reset (8000h) unmasks the IRQ and idles;
// the IRQ reads the latch (2007h, which releases the line) and for 10h
// keys AY #1 (register at 2001h, data at 2000h); the NMI returns.
constexpr uint16_t kWrestlingPeriod = 0x100;
std::vector<uint8_t> WrestlingProgram() {
  Image p(0x10000);
  p.at(0x8000).emit({0xA2, 0xFF, 0x9A, 0x58, 0x4C, 0x04, 0x80});  // LDX #FFh / TXS / CLI / JMP *
  std::vector<uint8_t> body;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kWrestlingPeriod))
    body.insert(body.end(), {0xA9, reg, 0x8D, 0x01, 0x20, 0xA9, value, 0x8D, 0x00, 0x20});
  p.at(0x8100).emit({0x48, 0xAD, 0x07, 0x20, 0xC9, 0x10, 0xD0, uint8_t(body.size())});  // PHA / LDA / CMP / BNE
  p.emit(body).emit({0x68, 0x40});                                                        // PLA / RTI
  p.at(0x8200).emit({0x40});
  p.at(0xFFFA).word_le(0x8200).word_le(0x8000).word_le(0x8100);
  return p.bytes;
}

// A Double Dragon 3 board whose 2 KB of RAM start at `ram` (the program
// below it): the code's NMI reads the latch (ram + 2000h), keys the YM2151
// (ram + 800h) and starts the MSM6295 (ram + 1800h).
boardtest::CatalogueTitle DoubleDragon3Board(uint16_t ram) {
  const uint16_t chips = uint16_t(ram + 0x800), latch = uint16_t(ram + 0x2000);
  return chipvoice::WithOkiRom(Z80Title(boardtest::Z80HandlerProgram(
      ram, chips, true, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10,
      chipvoice::Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), chips, uint16_t(chips + 1)),
                     chipvoice::Z80Store(chipvoice::OkiStartBytes(), uint16_t(chips + 0x1000))))));
}

// Apache 3's V20 (its program from F0000h, the reset at FFFF0h jumping to
// its start): DS and SS at 0, the stack in RAM; it polls the code's low
// byte at 1A15h and for 10h keys the YM2151 (08000h/08001h), then starts
// the MSM6295 (0A000h).
std::vector<uint8_t> Apache3Program() {
  Image p(0x10000);
  p.emit({0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0x8E, 0xD0, 0xBC, 0x00, 0x10});  // CLI / DS = SS = 0 / SP = 1000h
  p.emit({0xA0, 0x15, 0x1A, 0x3C, 0x10, 0x75, 0xF9});                    // poll: MOV AL,[1A15h] / CMP AL,10h / JNZ
  for (const auto& [reg, value] : boardtest::OpmToneWrites())
    p.emit({0xC6, 0x06, 0x00, 0x80, reg, 0xC6, 0x06, 0x01, 0x80, value});  // MOV BYTE [8000h],reg / [8001h],value
  for (uint8_t b : chipvoice::OkiStartBytes()) p.emit({0xC6, 0x06, 0x00, 0xA0, b});  // MOV BYTE [A000h],b
  p.emit({0xEB, 0xFE});
  p.at(0xFFF0).emit({0xEA, 0x00, 0x00, 0x00, 0xF0});  // JMP FAR F000:0000
  return p.bytes;
}

}  // namespace

std::vector<Row> RowsTechnosMisc() {
  using namespace technostest;
  return {
      // Dodgeball's board is Kunio-kun's with a YM3812 in the YM3526's place.
      {"technos", "nkdodge",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", KunioToneProgram()}, {"pcm.bin", std::vector<uint8_t>(0x20000)}},
             .roms = {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OplToneHz(KunioDriver::kFmClock)}},
      // The Big Pro Wrestling board; Syusse Oozumo and Exciting Hour differ
      // only in their RAM and where the program starts.
      {"technos", "bigprowr", [] { return Z80Title(WrestlingProgram()); },
       {.hz = BigprowrDriver::kPsgClock / (16.0 * kWrestlingPeriod)}},
      // Mania Challenge's IRQ (held until taken) reads the latch at 2004h;
      // the YM3526 at 2000h/2001h.
      {"technos", "maniach",
       [] {
         return Z80Title(M6809IrqProgram(0x0F00, ManiaChallengeDriver::kLatch, 0x10,
                                         M6809Writes(boardtest::OplToneWrites(), 0x2000, 0x2001), 0xFF,
                                         M6809Writes({{0xB0, 0x00}}, 0x2000, 0x2001)));
       },
       {.hz = boardtest::OplToneHz(ManiaChallengeDriver::kOplClock)}},
      // Double Dragon II: the NMI with the code at A000h, the YM2151 at
      // 8800h past the RAM. The Combatribes, Double Dragon 3 and Shadow
      // Force are the same path.
      // The Double Dragon 2 board (The Combatribes' map) and Double Dragon
      // 3's, whose RAM, chips and latch sit 4000h higher.
      {"technos", "ddragon2", [] { return DoubleDragon3Board(0x8000); },
       {.hz = boardtest::OpmToneHz(DoubleDragon3Driver::kOpmClock), .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(DoubleDragon3Driver::kBoards[DoubleDragon3Driver::kDdragon2].oki_rate)}},
      {"technos", "ddragon3", [] { return DoubleDragon3Board(0xC000); },
       {.hz = boardtest::OpmToneHz(DoubleDragon3Driver::kOpmClock), .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(DoubleDragon3Driver::kBoards[DoubleDragon3Driver::kDdragon3].oki_rate)}},
      // Super Stingray polls its latch (C100h) and keys the YM2203 at ports
      // 10h/11h; Kyros is the same board with another map.
      {"alpha", "sstingry",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0x8800, {0x3A, 0x00, 0xC1}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x10, 0x11)));
       },
       {.hz = boardtest::OpnToneHz(KyrosDriver::kChipClock)}},
      // Jongbou is Meijinsen's board without the DAC: the program polls the
      // PSG's port A.
      {"snk", "jongbou", [] { return Z80Title(kyrostest::PsgPollProgram()); },
       {.hz = KyrosDriver::kChipClock / (16.0 * kyrostest::kAyPeriod), .min_rms = 20.0, .fft = 32768, .lo_hz = 100,
        .hi_hz = 4000}},
      // The M92's V30 keys the YM2151 and a GA20 square for 10h; the search
      // stops below the square.
      {"irem", "m92", &iremm92test::ToneTitle,
       {.hz = boardtest::OpmToneHz(IremM92Driver::kOpmClock), .lo_hz = 300, .hi_hz = 600}},
      {"sunsoft", "markham", [] { return Z80Title(markhamtest::Program(), markhamtest::kToneCode); },
       {.hz = MarkhamDriver::kPsgClock / (32.0 * markhamtest::kTonePeriod)}},
      // Lock-On polls its latch (7809h), the YM2203 at ports 0/1.
      {"tatsumi", "lockon",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x7000, 0x7F00, {0x3A, 0x09, 0x78}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01)));
       },
       {.hz = boardtest::OpnToneHz(LockOnDriver::kOpnClock)}},
      {"tatsumi", "apache3",
       [] {
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"prog.bin", Apache3Program()}}, .roms = {{"code", "prog.bin", 0xF0000}}, .code = 0x10});
       },
       {.hz = boardtest::OpmToneHz(Apache3Driver::kOpmClock), .hi_hz = 800}, "", 0,
       {chipvoice::Band(chipvoice::OkiTone(Apache3Driver::kOkiRate), 2300, 2440)}},
  };
}

}  // namespace tonetable
