// Tone rows of the boards in drivers/taito.
#include "drivers/taito/galastrm_driver.h"
#include "drivers/taito/gseeker_driver.h"
#include "drivers/taito/rainbow_driver.h"
#include "drivers/taito/viofight_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/taito/taito_f3_fixture.h"
#include "tests/drivers/taito/taito_main_fixture.h"
#include "tests/drivers/taito/taito_opnb_fixture.h"
#include "tests/drivers/taito/taito_z80_fixture.h"
#include "tests/drivers/taito/zsg2_fixture.h"
#include "tests/support/crc_forge.h"

namespace tonetable {

namespace {

using boardtest::Image;
using chipvoice::Cat;
using chipvoice::Z80DacSquare;
using chipvoice::Z80Placed;

// Dark Mist's T5182: the program polls port 20h; on a command it reads the
// code at 4023h, acknowledges through port 13h and keys the YM2151 (ports
// 00h/01h) when the code's low byte is 21h.
std::vector<uint8_t> DarkMistProgram() {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0x00, 0x28});
  const size_t loop = p.pc;
  p.emit({0xDB, 0x20, 0xB7, 0x28, 0xFB, 0x3A, 0x23, 0x40, 0xD3, 0x13});
  const std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01);
  p.emit({0xFE, 0x21, 0xC2, uint8_t(p.pc + 5 + body.size()), uint8_t((p.pc + 5 + body.size()) >> 8)});
  p.emit(body);
  p.emit({0xC3, uint8_t(loop), uint8_t(loop >> 8)});
  return p.bytes;
}

// An L-System sound board: the driver's stub calls the game's init, play
// (the code in A) and tick routines at the game's addresses. Init and tick
// return; play keys the YM2203 (A000h/A001h) tone, kept at 1000h, for 10h.
boardtest::CatalogueTitle LsysGame(uint16_t init, uint16_t play, uint16_t tick) {
  Image p(0x8000);
  p.at(init).emit({0xC9});
  p.at(tick).emit({0xC9});
  p.at(play).emit({0xFE, 0x10, 0xC0, 0xC3, 0x00, 0x10});  // CP 10h / RET NZ / JP 1000h
  p.at(0x1000).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xA000, 0xA001)).emit({0xC9});
  return Z80Title(p.bytes);
}
constexpr double kLsysOpnClock = 3332640.0;

// The Taito communication chip, slave side: `select` picks a slot, the
// address after it gives the slot's byte a nibble at a time, low first.
// LD A,0 / LD (select),A / LD A,(data) / LD B,A / LD A,(data) / RLCA x4 /
// OR B: slot 0's code in A.
std::vector<uint8_t> CommSlot0(uint16_t select) {
  const uint8_t lo = uint8_t(select), hi = uint8_t(select >> 8), dlo = uint8_t(select + 1), dhi = uint8_t((select + 1) >> 8);
  return {0xAF, 0x32, lo, hi, 0x3A, dlo, dhi, 0x47, 0x3A, dlo, dhi, 0x07, 0x07, 0x07, 0x07, 0xB0};
}
// A board whose NMI comes with the code: the handler reads slot 0 and keys
// the tone on 10h.
boardtest::CatalogueTitle CommNmiBoard(size_t size, uint16_t stack, uint16_t select,
                                       const std::vector<uint8_t>& tone) {
  return Z80Title(boardtest::Z80HandlerProgram(size, stack, true, CommSlot0(select), 0x10, tone));
}
// A board without the NMI: the program (from 0100h, past the NMI's RETN)
// polls the status (slot 4, bit 0 set when slot 0 holds a byte) and then
// reads slot 0 (the boot's first code comes first).
boardtest::CatalogueTitle CommPollingBoard(size_t size, uint16_t stack, uint16_t select,
                                           const std::vector<uint8_t>& tone) {
  const uint8_t lo = uint8_t(select), hi = uint8_t(select >> 8), dlo = uint8_t(select + 1), dhi = uint8_t((select + 1) >> 8);
  Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0xC3, 0x00, 0x01});  // DI / LD SP / JP 0100h
  p.at(0x0066).emit({0xED, 0x45});
  const size_t loop = 0x0100;
  p.at(loop);
  // LD A,4 / LD (select),A / LD A,(data) / AND 1 / JR Z,loop
  p.emit({0x3E, 0x04, 0x32, lo, hi, 0x3A, dlo, dhi, 0xE6, 0x01, 0x28, uint8_t(int(loop) - int(loop + 12))});
  p.emit(CommSlot0(select)).emit({0xFE, 0x10, 0xC2, uint8_t(loop), uint8_t(loop >> 8)});  // CP 10h / JP NZ,loop
  p.emit(tone).emit({0x18, 0xFE});
  return Z80Title(p.bytes);
}

// Chack'n Pop runs each code as a forced RST 20h with the code in A.
std::vector<uint8_t> ChacknPopTone() {
  Image p(0x8000);
  p.emit({0xC3, 0x95, 0x06});                                 // to the patched idle loop
  p.at(0x0020).emit({0xFE, 0x10, 0xC0, 0xC3, 0x00, 0x01});  // CP 10h / RET NZ / JP 0100h
  p.at(0x0038).emit({0xC9});
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::AyToneWrites(218), 0x8804, 0x8805)).emit({0xC9});
  return p.bytes;
}

// Super Speed Race Jr.: the patched start calls 4271h with the code in A;
// the routines it calls at 0933h and 42A2h return.
std::vector<uint8_t> SsrjTone() {
  Image p(0x8000);
  p.emit({0xC3, 0x75, 0x00});
  p.at(0x0933).emit({0xC9});
  p.at(0x42A2).emit({0xC9});
  p.at(0x4271).emit({0xFE, 0x10, 0xC0, 0xC3, 0x00, 0x50});  // CP 10h / RET NZ / JP 5000h
  p.at(0x5000).emit(boardtest::Z80WritesStore(boardtest::AyToneWrites(227), 0xF400, 0xF401)).emit({0xC9});
  return p.bytes;
}

// Cycle Maabou: the program must carry the game's CRC (it is replaced
// otherwise); it polls port 40h, the YM2203 at ports 0/1.
std::vector<uint8_t> CycleMaabouTone() {
  std::vector<uint8_t> p = boardtest::Z80PollProgram(0x4000, 0x7000, {0xDB, 0x40}, 0x10,
                                                     boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01));
  mirl_test::ForgeCrc(p, 0x4000, 0x21E9AFF0);
  return p;
}

// Two Minute Drill: the frame interrupt's routine (9314h) acknowledges at
// 650002h and keys the YM2610B (600000h-600006h) when the request at
// 200085h-200087h holds code 10h; the other routines return.
std::vector<boardtest::Member> DrillTone() {
  Image p(0x20000);
  p.at(0x000000).long_be(0x00300000).long_be(0x00010058);
  p.at(0x000070).long_be(0x000007BA);
  p.at(0x009222).words({0x4E75});
  p.at(0x000958).words({0x4E75});
  p.at(0x009314).words({0x33C0, 0x0065, 0x0002});                 // MOVE.W D0,$650002
  p.words({0x4A39, 0x0020, 0x0085, 0x6700, 0x0000});             // TST.B $200085 / BEQ.W done
  const size_t branch = p.pc - 2;
  p.words({0x4239, 0x0020, 0x0085});                             // CLR.B $200085
  p.words({0x0C39, 0x0010, 0x0020, 0x0087, 0x6600, 0x0000});     // CMPI.B #$10,$200087 / BNE.W done
  const size_t branch2 = p.pc - 2;
  for (const auto& [reg, value] : neogeotest::FmToneWrites())
    p.words({0x13FC, reg, 0x0060, 0x0000, 0x13FC, value, 0x0060, 0x0002});
  const size_t done = p.pc;
  p.words({0x4E75});
  for (size_t b : {branch, branch2}) {
    p.bytes[b] = uint8_t((done - b) >> 8);
    p.bytes[b + 1] = uint8_t(done - b);
  }
  return {{"even.bin", p.Half(true, 0x10000)}, {"odd.bin", p.Half(false, 0x10000)}};
}

// Spacegun: the tick (level 4, at 500h) leaves the pending code at
// 210DC0h; with 0010h there it sets both output levels (C20000h/C20002h)
// and keys the YM2610 (C00000h/C00002h).
std::vector<boardtest::Member> SpacegunTone() {
  Image p(0x80000);
  p.at(0x000000).long_be(0x00220000).long_be(0x00000400);
  p.at(0x000070).long_be(0x00000500);
  p.at(0x000400).words({0x46FC, 0x2000, 0x60FE});
  p.at(0x000500).words({0x0C79, 0x0010, 0x0021, 0x0DC0, 0x6600, 0x0000});  // CMPI.W #$10,$210DC0 / BNE.W done
  const size_t branch = p.pc - 2;
  p.words({0x33FC, 0x001F, 0x00C2, 0x0000, 0x33FC, 0x001F, 0x00C2, 0x0002});
  for (const auto& [reg, value] : neogeotest::FmToneWrites())
    p.words({0x13FC, reg, 0x00C0, 0x0000, 0x13FC, value, 0x00C0, 0x0002});
  const size_t done = p.pc;
  p.words({0x4E73});
  p.bytes[branch] = uint8_t((done - branch) >> 8);
  p.bytes[branch + 1] = uint8_t(done - branch);
  std::vector<uint8_t> even, odd;
  for (size_t i = 0; i < p.bytes.size(); i += 2) {
    even.push_back(p.bytes[i]);
    odd.push_back(p.bytes[i + 1]);
  }
  return {{"even.bin", even}, {"odd.bin", odd}};
}


// The Ensoniq boards whose main processor the player runs: the game's sound
// routine at `at` posts the F3 sound program's start message (81h 01h) in
// the shared RAM (the main processor's byte i at `shared` + i) and then
// moves the queue's write index (bytes 480h/481h) past it; RTS.
void PostStartMessage(Image& p, uint32_t at, uint32_t shared) {
  p.at(at);
  const std::pair<uint32_t, uint8_t> writes[] = {{0x000, 0x81}, {0x001, 0x01}, {0x480, 0x00}, {0x481, 0x04}};
  for (const auto& [offset, value] : writes) p.words({0x13FC, value}).long_be(shared + offset);  // MOVE.B #value
  p.words({0x4E75});
}

// The title: the main program in its four lanes, the F3 sound program and
// its sine.
boardtest::CatalogueTitle EnsoniqMainBoard(const Image& main, int code) {
  std::vector<boardtest::Member> members = taitomaintest::MainLanes(main);
  for (const boardtest::Member& m : f3test::Members()) members.push_back(m);
  std::vector<boardtest::Rom> roms = taitomaintest::MainItems();
  for (const boardtest::Rom& r : f3test::Items()) roms.push_back(r);
  return {.members = members, .roms = roms, .code = code};
}

// Galactic Storm: the reset (SSP 21FF00h, PC 400h) sets A5 and runs into
// the driver's loop at 40Eh, which hands codes 1-11 to 1D4Ch; 15B8h and
// 17D8h return.
boardtest::CatalogueTitle GalacticStormTone() {
  Image p(0x10000);
  p.at(0).long_be(0x0021FF00).long_be(0x00000400);
  p.at(0x400).words({0x4BF9}).long_be(0x20C000).words({0x4E71, 0x4E71, 0x4E71, 0x4E71});
  p.at(0x15B8).words({0x4E75});
  p.at(0x17D8).words({0x4E75});
  PostStartMessage(p, 0x1D4C, GalacticStormDriver::kSharedBase);
  return EnsoniqMainBoard(p, 1);
}

// Grid Seeker: the reset lands at the driver's loop (424h), which hands a
// code below 100h to 640Ch; the set-up (5974h) and the other routine
// (6370h) return, the frame interrupts (levels 2 and 3) too.
boardtest::CatalogueTitle GridSeekerTone() {
  Image p(0x10000);
  p.at(0).long_be(0x0041FF00).long_be(0x00000424);
  p.at(0x68).long_be(0x500).long_be(0x500);
  p.at(0x500).words({0x4E73});
  p.at(0x5974).words({0x4E75});
  p.at(0x6370).words({0x4E75});
  PostStartMessage(p, 0x640C, GridSeekerDriver::kSharedBase);
  return EnsoniqMainBoard(p, 7);
}

// The MSM5232 boards' tone checks: the YM2149's tone of period 250 from
// 2 MHz; the MSM5232's code 40h (period 402 at octave shift 2: the 16'
// footage is 2 MHz / (402 x 2^2)); the DAC's square from the 4 MHz Z80, at
// the pitch the program counts out (within 0.2 %: the player's recording
// lands within 0.07 %): 50 rounds (2954 Hz), clear of the YM2149 tone's
// fifth harmonic (2500 Hz) and the MSM5232's second (2488 Hz), both louder
// than the DAC.
const boardtest::ToneCheck kMsm5232Psg = {.hz = 2000000.0 / (16.0 * 250), .lo_hz = 400, .hi_hz = 560};
const boardtest::ToneCheck kMsm5232Tone = {.hz = 2000000.0 / (402.0 * 4), .lo_hz = 1150, .hi_hz = 1350};
constexpr uint8_t kMsm5232DacRounds = 50;
const boardtest::ToneCheck kMsm5232Dac = {.hz = chipvoice::Z80DacSquareHz(4000000.0, kMsm5232DacRounds),
                                          .min_rms = 1.0, .lo_hz = 2800, .hi_hz = 3100, .error = 0.002};
// The MSM5232's channel 7 keyed at code 40h, its window at `msm`: control
// (the 16' footage on, held at the attack's top) and attack for its group.
std::vector<uint8_t> Msm5232Key(uint16_t msm) {
  return chipvoice::Z80Stores({{uint16_t(msm + 13), 0x11}, {uint16_t(msm + 9), 0x00}, {uint16_t(msm + 7), 0xC0}});
}
// An MSM5232 board: code 10h on the NMI read from `latch` sounds the YM2149
// at `psg`, the MSM5232 at `msm` and then, when there is one, the DAC.
boardtest::CatalogueTitle Msm5232Board(size_t size, uint16_t stack, uint16_t latch, uint16_t psg, uint16_t msm,
                                       uint16_t dac) {
  std::vector<uint8_t> body =
      Cat(boardtest::Z80WritesStore(boardtest::AyToneWrites(250), psg, uint16_t(psg + 1)), Msm5232Key(msm));
  if (dac) body = Cat(body, {0xC3, 0x00, 0x30});
  std::vector<uint8_t> p =
      boardtest::Z80HandlerProgram(size, stack, true, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10, body);
  return Z80Title(dac ? Z80Placed(p, 0x3000, chipvoice::Z80DacSquare(dac, kMsm5232DacRounds)) : p);
}

}  // namespace

std::vector<Row> RowsTaito() {
  return {
      // The B, F2, X and dual-68000 systems' YM2610 (the mailbox at E200h).
      {"taito", "f2system",
       [] {
         return boardtest::CatalogueTitle{.members = {{"snd.bin", taitotest::NmiProgram()}},
                                          .roms = {{"code", "snd.bin", 0}}, .code = taitotest::kToneCode};
       },
       {.hz = neogeotest::FmHz(), .skip = 0.3, .lo_hz = 300, .hi_hz = 600}},
      {"taito", "fx1a",
       [] {
         return boardtest::CatalogueTitle{.members = {{"snd.bin", taitotest::NmiProgram()}},
                                          .roms = {{"code", "snd.bin"}}, .code = taitotest::kToneCode};
       },
       {.hz = neogeotest::FmHz(), .lo_hz = 300, .hi_hz = 600}},
      {"taito", "sonicb",
       [] {
         return boardtest::CatalogueTitle{.members = {{"snd.bin", taitotest::NmiProgram()}},
                                          .roms = {{"code", "snd.bin"}}, .code = taitotest::kToneCode};
       },
       {.hz = neogeotest::FmHz(), .lo_hz = 300, .hi_hz = 600}},
      // The YM2151 mailbox boards: Rainbow Islands, Full Throttle and
      // Midnight Landing (the mailbox at A000h, the chip at 9000h).
      {"taito", "rainbow",
       [] {
         return CommNmiBoard(0x10000, 0x9000, 0xA000,
                             boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0x9000, 0x9001));
       },
       {.hz = boardtest::OpmToneHz(RainbowIslandsDriver::kOpmClock), .skip = 0.4}},
      {"taito", "fullt",
       [] {
         return CommNmiBoard(0x10000, 0x9000, 0xA000,
                             boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0x9000, 0x9001));
       },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"taito", "mlanding",
       [] {
         return CommNmiBoard(0x10000, 0x9000, 0xA000,
                             boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0x9000, 0x9001));
       },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"taito", "tnzs", [] { return Z80Title(taitotest::TnzsProgram()); }, {.hz = boardtest::OpnToneHz(3000000.0)}},
      // Bubble Bobble (its YM3526 beside) and Tokio: the latch with the NMI.
      {"taito", "bubblebobble", [] { return Z80Title(taitotest::LatchProgram(0xB000, 0x9000, 0xA000)); },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      // Bubble Bobble's YM3526 sounded with its YM2203: the OPN's tone at
      // 9000h, the OPL's sine (an octave under it on the shared 3 MHz) at
      // A000h, on the latch's NMI.
      {"taito", "bubblebobble",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(
             0x8000, 0x8F00, true, {0x3A, 0x00, 0xB0}, 0x10,
             Cat(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x9000, 0x9001),
                 boardtest::Z80WritesStore(boardtest::OplToneWrites(), 0xA000, 0xA001))));
       },
       chipvoice::Band({.hz = boardtest::OpnToneHz(3000000.0)}, 600, 700), "chips", 0,
       {chipvoice::Band({.hz = boardtest::OplToneHz(3000000.0)}, 290, 360)}},
      {"taito", "tokio", [] { return Z80Title(taitotest::LatchProgram(0x9000, 0xB000, 0)); },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      // Daisenpuu polls C000h; the YM2151 at E000h/E001h.
      {"taito", "daisenpu",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x4000, 0xDFF0, {0x3A, 0x00, 0xC0}, 0x10,
                                                   boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xE000,
                                                                             0xE001)));
       },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      // Cyber Tank: the code at A001h with the interrupt; the second Y8950
      // (C000h) plays on the left.
      {"taito", "cybertnk",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0xA000, false, {0x3A, 0x01, 0xA0}, 0x10,
                                                      boardtest::Z80WritesStore(boardtest::OplToneWrites(), 0xC000,
                                                                                0xC001)));
       },
       {.hz = boardtest::OplToneHz(3579500.0)}},
      {"taito", "chaknpop", [] { return Z80Title(ChacknPopTone()); }, {.hz = 1536000.0 / (16 * 218)}},
      // Emerald Hall and Tinkle Tinkle: the request taken by the interrupt.
      {"taito", "emeraldhall",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::AyToneWrites(284), 0xD200, 0xD201);
         body.insert(body.end(), {0xAF, 0x32, 0x82, 0xEA});  // the code taken
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0x0000, false, {0x3A, 0x82, 0xEA}, 0x10, body));
       },
       {.hz = 2000000.0 / (16 * 284)}},
      {"taito", "tinkle2",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::AyToneWrites(142), 0xA000, 0xA001);
         body.insert(body.end(), {0xAF, 0x32, 0x02, 0x8F});
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0xA000, false, {0x3A, 0x02, 0x8F}, 0x10, body));
       },
       {.hz = 1000000.0 / (16 * 142)}},
      {"taito", "arkanoid",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", taitotest::ArkanoidProgram()}},
                                          .roms = {{"code", "prog.bin"}}, .options = {{"psg_mix", 256}},
                                          .code = 0x21};
       },
       {.hz = 1500000.0 / (16.0 * taitotest::kArkanoidTonePeriod)}},
      {"taito", "halleysc", [] { return Z80Title(taitotest::HalleysProgram()); },
       {.hz = 1500000.0 / (16.0 * taitotest::kHalleysTonePeriod)}},
      // Taito SJ: the NMI with the code at 5000h, AY #0 at 4800h/4801h.
      {"taito", "taitosj",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x4000, 0x4800, true, {0x3A, 0x00, 0x50}, 0x10,
                                                      boardtest::Z80WritesStore(boardtest::AyToneWrites(213), 0x4800,
                                                                                0x4801)));
       },
       {.hz = 1500000.0 / (16 * 213)}},
      {"taito", "ssrj", [] { return Z80Title(SsrjTone()); }, {.hz = 1600000.0 / (16 * 227)}},
      // Riku Kai Kuu: the NMI with the code at D000h, the YM2203 at A000h.
      // Land Sea Air Squad: the YM2203 at A000h, the AY-3-8910 (1.5 MHz) at
      // C000h.
      {"taito", "lsasquad",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(
             0x8000, 0x8800, true, {0x3A, 0x00, 0xD0}, 0x10,
             Cat(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xA000, 0xA001),
                 boardtest::Z80WritesStore(boardtest::AyToneWrites(213), 0xC000, 0xC001))));
       },
       chipvoice::Band({.hz = boardtest::OpnToneHz(3000000.0)}, 600, 700), "", 0,
       {chipvoice::Band({.hz = 1500000.0 / (16.0 * 213)}, 400, 480)}},
      {"taito", "cyclemb", [] { return Z80Title(CycleMaabouTone()); }, {.hz = boardtest::OpnToneHz(1500000.0)}},
      // Speed Heat: the code in latch 0 (D800h), the first YM2203 at D000h.
      {"taito", "spdheat",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0xC800, {0x3A, 0x00, 0xD8}, 0x10,
                                                   boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xD000,
                                                                             0xD001)));
       },
       {.hz = boardtest::OpnToneHz(2000000.0)}},
      {"taito", "retofinv", [] { return Z80Title(taitotest::RoiProgram(), 0x21); },
       {.hz = 3072000.0 / (32.0 * taitotest::kRoiSnPeriod)}},
      {"taito", "mmpanic", [] { return Z80Title(taitotest::MmPanicProgram(), 0x21); }, {.hz = 440.0}},
      // The MSM5232 boards, each chip at the top of its window: the tone on
      // the (second) YM2149; the MSM5232's last channel keyed (its group's
      // control, register 13, and attack, register 9, written first); and,
      // on the boards with one, a square on the DAC for ever after.
      {"taito", "msm5232_ym1dac",
       [] {
         Image p(0xC000);
         p.emit({0xF3, 0x31, 0x00, 0xC8, 0x18, 0xFE});
         p.at(0x0066)
             .emit({0xF5, 0x3A, 0x00, 0xD8})
             .emit(boardtest::Z80IfA(0x21, Cat(boardtest::Z80WritesStore(boardtest::AyToneWrites(250), 0xC800, 0xC801),
                                               Cat(Msm5232Key(0xCA00), {0xC3, 0x00, 0x30}))))
             .emit({0xF1, 0xED, 0x45});
         return boardtest::CatalogueTitle{.members = {{"prog.bin", Z80Placed(p.bytes, 0x3000, Z80DacSquare(0xDE00, kMsm5232DacRounds))}},
                                          .roms = {{"code", "prog.bin"}},
                                          .options = {{"ssg_mix", 256}}, .code = 0x21};
       },
       kMsm5232Psg, "", 0, {kMsm5232Tone, kMsm5232Dac}},
      {"taito", "msm5232_ym2b",
       [] { return Msm5232Board(0x4000, 0x4800, 0x5000, 0x4802, 0x4810, 0); },
       kMsm5232Psg, "", 0, {kMsm5232Tone}},
      {"taito", "msm5232_ym2",
       [] { return Msm5232Board(0x4000, 0x4800, 0xC000, 0x8002, 0x8010, 0); },
       kMsm5232Psg, "", 0, {kMsm5232Tone}},
      {"taito", "msm5232_ym2dac",
       [] { return Msm5232Board(0xC000, 0xC800, 0xD000, 0xC802, 0xC900, 0xD600); },
       kMsm5232Psg, "", 0, {kMsm5232Tone, kMsm5232Dac}},
      {"taito", "2mindril",
       [] {
         return boardtest::CatalogueTitle{.members = DrillTone(),
                                          .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = 0x10};
       },
       {.hz = neogeotest::FmHz()}},
      {"taito", "spacegun",
       [] {
         return boardtest::CatalogueTitle{.members = SpacegunTone(),
                                          .roms = {{"code0", "even.bin"}, {"code1", "odd.bin"}}, .code = 0x10};
       },
       {.hz = neogeotest::FmHz()}},
      {"taito", "darkmist", [] { return Z80Title(DarkMistProgram(), 0x21); }, {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"taito", "zn",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", zsg2fixture::SoundProgram()}, {"pcm.bin", zsg2fixture::SinePcm()}},
             .roms = {{"code", "sound.bin", int32_t(zsg2fixture::kProgramAt)}, {"pcm", "pcm.bin"}},
             .code = zsg2fixture::kToneCode};
       },
       {.hz = zsg2fixture::kToneHz}},
      {"taito", "f3system",
       [] {
         return boardtest::CatalogueTitle{.members = f3test::Members(), .roms = f3test::Items(), .code = 5};
       },
       {.hz = f3test::kToneHz, .fft = 16384, .hi_hz = 3000}},
      // The F3 sound system under a main processor the player runs: the
      // game's routine posts the start message. Riding Fight and Ring Rage
      // are Grid Seeker's path.
      {"taito", "galastrm", &GalacticStormTone, {.hz = f3test::kToneHz, .fft = 16384, .hi_hz = 3000}},
      {"taito", "gseeker", &GridSeekerTone, {.hz = f3test::kToneHz, .fft = 16384, .hi_hz = 3000}},
      // The mailbox boards: Darius with the NMI, Fighting Hawk, Violence
      // Fight and Master of Weapon polling.
      {"taito", "darius",
       [] {
         return CommNmiBoard(0x10000, 0x9000, 0xB000,
                             boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x9000, 0x9001));
       },
       {.hz = boardtest::OpnToneHz(4000000.0)}},
      {"taito", "fhawk",
       [] {
         return CommPollingBoard(0x20000, 0x8F00, 0xE000,
                                 boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xF000, 0xF001));
       },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      // Violence Fight: the YM2203 at 9000h and the MSM6295 at the top of
      // its window, B001h.
      {"taito", "viofight",
       [] {
         return chipvoice::WithOkiRom(CommPollingBoard(
             0x20000, 0x8F00, 0xA000,
             Cat(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x9000, 0x9001),
                 chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xB001))));
       },
       chipvoice::Band({.hz = boardtest::OpnToneHz(3000000.0)}, 600, 700), "", 0,
       {chipvoice::OkiTone(ViolenceFightDriver::kPcmRate)}},
      {"taito", "masterw",
       [] {
         return CommPollingBoard(0x20000, 0x8F00, 0xA000,
                                 boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x9000, 0x9001));
       },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      // Kiki KaiKai polls its image; Kabuki Z takes the code from port 2.
      {"taito", "kikikai", [] { return Z80Title(taitotest::PollingProgram(0x9FFF, 0xC000, 0x9F00, 0x9000)); },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      {"taito", "kabukiz", [] { return Z80Title(taitotest::PortProgram(0xE100, 0xFF00)); },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      {"taito", "tnzsb", [] { return Z80Title(taitotest::PortProgram(0xC100, 0xDF00)); },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      // The Legend of Kage: the NMI with the code at B000h, the first YM2203
      // at 9000h.
      {"taito", "kage",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x10000, 0x8700, true, {0x3A, 0x00, 0xB0}, 0x10,
                                                      boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x9000,
                                                                                0x9001)));
       },
       {.hz = boardtest::OpnToneHz(4000000.0)}},
      // Gladiator's latch port 20h; Ashita no Joe's code port 4 (its NMI
      // returns).
      {"taito", "gladiatr",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0x8400, {0xDB, 0x20}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01)));
       },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      {"taito", "ashnojoe",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x6000, 0x7F00, {0xDB, 0x04}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01)));
       },
       {.hz = boardtest::OpnToneHz(4000000.0)}},
      // Empire City and Cross Shooter: the latch at F000h reads with bit 7
      // set the first time.
      {"taito", "empcity",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0x0000, {0x3A, 0x00, 0xF0}, 0x90,
                                                   boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xC000,
                                                                             0xC001)));
       },
       {.hz = boardtest::OpnToneHz(4500000.0)}},
      {"taito", "cshooter",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0x0000, {0x3A, 0x00, 0xF0}, 0x90,
                                                   boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xC000,
                                                                             0xC001)));
       },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      {"taito", "puzznic", [] { return LsysGame(0x01BA, 0x42EF, 0x43A1); },
       {.hz = boardtest::OpnToneHz(kLsysOpnClock)}},
      {"hotb", "cubybop", [] { return LsysGame(0x0A4D, 0x0A38, 0x4149); },
       {.hz = boardtest::OpnToneHz(kLsysOpnClock)}},
      {"seibu", "mustache",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", DarkMistProgram()}},
                                          .roms = {{"code", "prog.bin"}}, .code = 0x21};
       },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
  };
}

}  // namespace tonetable
