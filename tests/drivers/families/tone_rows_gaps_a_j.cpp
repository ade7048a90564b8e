// Tone rows that sound the chips the first rows of the boards of the
// families allumer to jaleco left silent: each keys every chip of its
// board through the board's own map, each chip at a pitch of its own.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/alpha/alpha68k_driver.h"
#include "drivers/alpha/equites_driver.h"
#include "drivers/alpha/exctsccr_driver.h"
#include "drivers/alpha/kyros_driver.h"
#include "classic/sound/tms5220.h"
#include "drivers/atari/atari_board.h"
#include "drivers/atari/jedi_driver.h"
#include "drivers/atari/jsa_driver.h"
#include "drivers/banpresto/utoukon_driver.h"
#include "drivers/capcom/tigerroad_driver.h"
#include "drivers/dataeast/battlera_driver.h"
#include "drivers/dataeast/burgertime_driver.h"
#include "drivers/dataeast/decohu6280_driver.h"
#include "drivers/dataeast/kchamp_driver.h"
#include "drivers/fuuki/fuuki_fg2_driver.h"
#include "drivers/irem/irem_m92_driver.h"
#include "drivers/jaleco/ginganin_driver.h"
#include "drivers/jaleco/jaleco_sound_bus.h"
#include "sound/chips/ga20.h"
#include "sound/chips/msm5232.h"
#include "tests/drivers/alpha/equites_fixture.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/classic/sound/tms5220/lpc_frames.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/banpresto/utoukon_fixture.h"
#include "tests/drivers/cave/cave68k_fixture.h"
#include "tests/drivers/dataeast/burgertime_fixture.h"
#include "tests/drivers/dataeast/karnov_fixture.h"
#include "tests/drivers/dataeast/decohu6280_fixture.h"
#include "tests/drivers/dynax/hanakanz_fixture.h"
#include "tests/drivers/dynax/quiz365_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/families/seta_x1_title.h"
#include "tests/drivers/irem/irem_m92_fixture.h"
#include "tests/drivers/jaleco/jaleco_fixture.h"
#include "tests/drivers/jaleco/jaleco_psg_fixture.h"
#include "tests/drivers/sega/sega32_fixture.h"
#include "tests/drivers/sega/xboard_fixture.h"
#include "tests/drivers/toaplan/toaplan_m68k_fixture.h"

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

// 6502: the NMI at 4100h reads the latch at `latch` and, for 10h, runs
// `body` (PHA / LDA latch / CMP #10h / BEQ +3 / JMP done / body / done:
// PLA / RTI); the reset at 4000h idles, the IRQ at 4300h returns.
std::vector<uint8_t> M6502NmiProgram(uint16_t latch, const std::vector<uint8_t>& body) {
  Image p = m6502test::Program(0x4000, 0x4100, 0x4300, false);
  const uint16_t done = uint16_t(0x4100 + 11 + body.size());
  p.at(0x4100).emit({0x48, 0xAD, uint8_t(latch), uint8_t(latch >> 8), 0xC9, 0x10, 0xF0, 0x03, 0x4C, uint8_t(done),
                     uint8_t(done >> 8)});
  p.emit(body).emit({0x68, 0x40});
  p.at(0x4300).emit({0x40});
  return p.bytes;
}

// 6809: LDA #register / STA reg_address / LDA #value / STA reg_address + 1
// for each write.
std::vector<uint8_t> M6809Writes(const std::vector<std::pair<uint8_t, uint8_t>>& writes, uint16_t reg_address) {
  std::vector<uint8_t> code;
  const uint16_t data = uint16_t(reg_address + 1);
  for (const auto& [reg, value] : writes)
    code.insert(code.end(), {0x86, reg, 0xB7, uint8_t(reg_address >> 8), uint8_t(reg_address), 0x86, value, 0xB7,
                             uint8_t(data >> 8), uint8_t(data)});
  return code;
}
// A 6809 program at 8000h: LDS #1F00h, poll the latch at `latch` for 10h
// (LDB latch / CMPB #10h / BNE poll), run `body`, BRA *; every interrupt
// returns.
std::vector<uint8_t> M6809PollThen(uint16_t latch, const std::vector<uint8_t>& body) {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, 0x1F, 0x00});
  p.emit({0xF6, uint8_t(latch >> 8), uint8_t(latch), 0xC1, 0x10, 0x26, 0xF9});
  p.emit(body).emit({0x20, 0xFE});
  p.at(0x8800).emit({0x3B});
  p.at(0xFFF6).words({0x8800, 0x8800, 0x8800, 0x8800, 0x8000});
  return p.bytes;
}

// The Jaleco 68000 game (jalecotest::Program) with its sample ROMs as they
// are: phrase 1 on MSM6295 #0 sounds beside the YM2151, a rising and
// falling pattern of 16 samples a period.
boardtest::CatalogueTitle JalecoGameWithPhrase(uint32_t latch, size_t half) {
  return {.members = jalecotest::Members(jalecotest::Program(latch), half), .roms = jalecotest::Items(half),
          .code = 0x10};
}
constexpr double kJalecoPhraseHz = jaleco::kOkiRate / 16.0;
std::vector<boardtest::ToneCheck> JalecoOpmBeside() {
  return {{.hz = boardtest::OpmToneHz(jaleco::kOpmClock), .fft = 32768, .lo_hz = 300, .hi_hz = 600}};
}

// Break Thru and Express Raider keep the YM2203 and the YM3526 at other
// addresses and the latch in memory: the program polls it and keys both,
// the YM3526 an octave above the YM2203 (at the same pitch otherwise).
boardtest::CatalogueTitle BrkthruTitle(uint16_t latch, uint16_t opn, uint16_t opl) {
  return Z80Title(M6809PollThen(latch, chipvoice::Cat(M6809Writes(boardtest::OpnToneWrites(), opn),
                                                      M6809Writes(chipvoice::OplToneOctaveUp(), opl))));
}
constexpr double kBrkthruOpnClock = 1500000.0, kBrkthruOplClock = 3000000.0;
boardtest::ToneCheck BrkthruOpn() {
  return {.hz = boardtest::OpnToneHz(kBrkthruOpnClock), .lo_hz = 250, .hi_hz = 450};
}
std::vector<boardtest::ToneCheck> BrkthruOpl() {
  return {{.hz = 2 * boardtest::OplToneHz(kBrkthruOplClock), .lo_hz = 550, .hi_hz = 750}};
}

// Ginga Ninkyoden's NMI (the board's latch at 1800h) keys the AY-3-8910
// (2800h/2801h) and a Y8950 sine (2000h/2001h): LDA 1800h / CMPA #10h /
// LBNE done / writes / done: RTI.
std::vector<uint8_t> GinganinBothProgram() {
  Image p(0x10000);
  p.at(0x4000).emit({0x10, 0xCE, 0x07, 0x00, 0x1C, 0xEF, 0x20, 0xFE});
  p.at(0x4100).emit({0x3B});
  const std::vector<uint8_t> body =
      chipvoice::Cat(M6809Writes(boardtest::AyToneWrites(jalecopsgtest::kTonePeriod), 0x2800),
                     M6809Writes(boardtest::OplToneWrites(), 0x2000));
  p.at(0x4200).emit({0xB6, 0x18, 0x00, 0x81, 0x10, 0x10, 0x26, uint8_t(body.size() >> 8), uint8_t(body.size())});
  p.emit(body).emit({0x3B});
  p.at(0xFFF8).emit({0x41, 0x00});
  p.at(0xFFFC).emit({0x42, 0x00, 0x40, 0x00});
  return p.bytes;
}

// A Z80 board whose NMI comes from a timer: the NMI flips a DAC between
// two values once the code has come (a square of half the NMI's rate).
//   0000  DI / LD SP,stack / XOR A / LD (flag),A / LD (value),A / JP 0100h
//   0066  PUSH AF / LD A,(flag) / OR A / JR Z,out
//         LD A,(value) / XOR flip / LD (value),A / the DAC write / out: POP AF / RETN
//   0100  poll: `read` / CP 10h / JR NZ,poll / `body` / LD A,1 / LD (flag),A / JR $
struct Z80DacBoard {
  uint16_t size, stack, flag;
  std::vector<uint8_t> read;   // leaves the code in A
  std::vector<uint8_t> dac;    // writes A to the DAC
  uint8_t flip = 0xF0;
};
std::vector<uint8_t> Z80NmiDacProgram(const Z80DacBoard& b, const std::vector<uint8_t>& body) {
  const uint16_t value = uint16_t(b.flag + 1);
  Image p(b.size);
  p.emit({0xF3, 0x31, uint8_t(b.stack), uint8_t(b.stack >> 8), 0xAF, 0x32, uint8_t(b.flag), uint8_t(b.flag >> 8),
          0x32, uint8_t(value), uint8_t(value >> 8), 0xC3, 0x00, 0x01});
  const std::vector<uint8_t> flip = chipvoice::Cat(
      {0x3A, uint8_t(value), uint8_t(value >> 8), 0xEE, b.flip, 0x32, uint8_t(value), uint8_t(value >> 8)}, b.dac);
  p.at(0x0066).emit({0xF5, 0x3A, uint8_t(b.flag), uint8_t(b.flag >> 8), 0xB7, 0x28, uint8_t(flip.size())});
  p.emit(flip).emit({0xF1, 0xED, 0x45});
  p.at(0x0100).emit(b.read).emit({0xFE, 0x10, 0x20, uint8_t(-int(b.read.size() + 4))}).emit(body);
  p.emit({0x3E, 0x01, 0x32, uint8_t(b.flag), uint8_t(b.flag >> 8), 0x18, 0xFE});
  return p.bytes;
}
// Its square, at half the NMI's rate (the DAC spreads the writes of a
// slice evenly over it: 2 %).
boardtest::ToneCheck NmiDacSquare(double nmi_period) {
  const double hz = 0.5 / nmi_period;
  return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.9, .hi_hz = hz * 1.1, .error = 0.02};
}
std::vector<uint8_t> Z80LoadA(uint16_t address) { return {0x3A, uint8_t(address), uint8_t(address >> 8)}; }
std::vector<uint8_t> Z80StoreA(uint16_t address) { return {0x32, uint8_t(address), uint8_t(address >> 8)}; }

// Super Stingray and Kyros: the latch, the DAC and RAM in each one's map;
// the NMI at 4 kHz. The program keys the YM2203 (ports 10h/11h) and AY #1
// (ports 00h/01h) at 2 MHz.
constexpr uint16_t kKyrosAyPeriod = 0x100;
boardtest::CatalogueTitle KyrosBoard(uint16_t code_size, uint16_t ram, uint16_t latch, uint16_t dac) {
  const Z80DacBoard b{code_size, uint16_t(ram + 0x700), uint16_t(ram + 0x10), Z80LoadA(latch), Z80StoreA(dac)};
  return Z80Title(Z80NmiDacProgram(
      b, chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x10, 0x11),
                        boardtest::Z80WritesOut(boardtest::AyToneWrites(kKyrosAyPeriod), 0x00, 0x01))));
}
boardtest::ToneCheck KyrosOpn() {
  return {.hz = boardtest::OpnToneHz(KyrosDriver::kChipClock), .lo_hz = 400, .hi_hz = 460};
}
std::vector<boardtest::ToneCheck> KyrosAyAndDac() {
  return {{.hz = KyrosDriver::kChipClock / (16.0 * kKyrosAyPeriod), .min_rms = 20.0, .lo_hz = 470, .hi_hz = 520},
          NmiDacSquare(1.0 / 4000)};
}

// The Equites 8085A program: it polls the latch (C000h) for the tone code,
// keys AY tone A (C0A1h register, C0A0h data), sounds MSM5232 channel 0 at
// pitch code 42 on the 16' footage of group 0 (C080h, C08Ch), selects DAC 1
// on the 8155's port B (port E2h) with its command's bit 1 (port E0h, the
// timer left stopped) and writes a square to it (C0D0h) for ever:
//   0000  JMP 0040h
//   0040  LXI SP,0E0FFh / poll: LDA 0C000h / CPI 12h / JNZ poll / the chips
//   loop  MVI A,10h / STA 0C0D0h / MVI B,n / DCR B / JNZ $-1
//         MVI A,30h / STA 0C0D0h / MVI B,n / DCR B / JNZ $-1 / JMP loop
// One period of the square takes 58 + 28 n cycles.
constexpr int kEquitesMsmCode = 42;
constexpr uint8_t kEquitesDacRounds = 50;
std::vector<uint8_t> EquitesAllChips() {
  Image p(0xC000);
  p.emit({0xC3, 0x40, 0x00});
  p.at(0x40).emit({0x31, 0xFF, 0xE0, 0x3A, 0x00, 0xC0, 0xFE, uint8_t(equitestest::kToneCode), 0xC2, 0x43, 0x00});
  for (const auto& [reg, value] : boardtest::AyToneWrites(equitestest::kAyTonePeriod))
    p.emit({0x3E, reg, 0x32, 0xA1, 0xC0, 0x3E, value, 0x32, 0xA0, 0xC0});
  p.emit(chipvoice::Z80Stores({{0xC08C, 0x11}, {0xC080, uint8_t(kEquitesMsmCode)}}));
  p.emit({0x3E, 0x01, 0xD3, 0xE2, 0x3E, 0x02, 0xD3, 0xE0});
  const uint16_t loop = uint16_t(p.pc);
  for (uint8_t v : {uint8_t(0x10), uint8_t(0x30)}) {
    const uint16_t wait = uint16_t(p.pc + 7);
    p.emit({0x3E, v, 0x32, 0xD0, 0xC0, 0x06, kEquitesDacRounds, 0x05, 0xC2, uint8_t(wait), uint8_t(wait >> 8)});
  }
  p.emit({0xC3, uint8_t(loop), uint8_t(loop >> 8)});
  return p.bytes;
}
// The MSM5232's clock steps 60 times a second through the board's nine
// offsets, 1,696,500 + 120 t Hz for t from -128 to 127: the tone lies
// within 0.9 % of its pitch at the centre clock, where in that span the
// sweep's steps (held as the slices of the render fall) put it.
double EquitesMsmHz() {
  const ssMSM5232::Pitch pitch = ssMSM5232::PitchOf(kEquitesMsmCode);
  return 1696500.0 / (double(pitch.period) * double(1 << pitch.shift));
}
constexpr double kEquitesSweep = 128.0 * 120.0 / 1696500.0 + 0.001;

// Z80: a square on a DAC at port `port` for ever, 78h and 88h (values
// `low` and `high`), each held by a DJNZ of `n` rounds: LD A,v / OUT (port),A
// / LD B,n / DJNZ $ twice, then JP: one period in 50 + 26 n clocks.
std::vector<uint8_t> Z80DacSquareOut(uint8_t port, uint8_t n, uint8_t low = 0x78, uint8_t high = 0x88) {
  std::vector<uint8_t> code;
  for (uint8_t v : {high, low}) code.insert(code.end(), {0x3E, v, 0xD3, port, 0x06, n, 0x10, 0xFE});
  code.insert(code.end(), {0xC3, 0x00, 0x00});  // JP loop (patched by Z80Placed)
  return code;
}
constexpr double Z80DacSquareOutHz(double clock, int n) { return clock / (50.0 + 26.0 * n); }

// ADPCM nibbles of magnitude 3 rising for half of `period` samples and
// falling for the other half (the step stays at its smallest): a triangle
// of `period` samples (a multiple of 4), `bytes` long.
std::vector<uint8_t> AdpcmTriangle(size_t bytes, int period) {
  std::vector<uint8_t> data(bytes);
  const size_t half = size_t(period / 4);
  for (size_t i = 0; i < bytes; ++i) data[i] = (i % (2 * half)) < half ? 0x33 : 0xBB;
  return data;
}

// A tone check of an ADPCM voice at a low rate: its step through the data,
// rate x 4096 / output rate truncated, is up to one part in
// rate x 4096 / 48000 slow (0.3 % at 3.9 kHz).
boardtest::ToneCheck SlowAdpcmTone(double rate, int period) {
  boardtest::ToneCheck c = chipvoice::OkiTone(rate, period);
  c.error = std::max(c.error, 1.05 * 48000.0 / (rate * 4096.0));
  return c;
}

// Karate Champ polls its latch (port 6), keys AY #1 (ports 1/0) and writes
// a square to its DAC (port 4) from a busy loop; the VS board's MSM5205
// plays the sample of code 20h from the program's table (its length at
// 2000h, its data after it) as the code arrives, and the program keys the
// AY for it.
constexpr uint16_t kKchampPeriod = 142;
constexpr uint8_t kKchampDacRounds = 100;
constexpr int kKchampVsCode = 0x20;
constexpr int kKchampAdpcmPeriod = 16;

// The BurgerTime boards' 4 KB program (placed at F000h): the IRQ reads the
// latch and, for 10h, keys AY 1 (register select at `select`, data at
// `data`) and runs `more`; the reset idles with interrupts on, then, once
// `more` has set the flag at 10h, runs `then`.
//   F000  SEI / LDX #FFh / TXS / LDA #80h / STA D000h (no NMI) / LDA #0 /
//         STA 10h / CLI / wait: LDA 10h / BEQ wait / `then`
//   F010... NMI: RTI (F0F0h)
//   F100  IRQ: PHA / LDA latch / CMP #10h / BNE done / tone / `more` / done: PLA / RTI
std::vector<uint8_t> BurgerTimeRom(uint16_t latch, uint16_t select, uint16_t data, const std::vector<uint8_t>& more,
                                   const std::vector<uint8_t>& then) {
  Image p(0x1000);
  p.emit({0x78, 0xA2, 0xFF, 0x9A, 0xA9, 0x80, 0x8D, 0x00, 0xD0, 0xA9, 0x00, 0x85, 0x10, 0x58});
  p.emit({0xA5, 0x10, 0xF0, 0xFC}).emit(then);
  p.at(0x0F0).emit({0x40});
  std::vector<uint8_t> body;
  for (const auto& [reg, value] : boardtest::AyToneWrites(btimetest::kAyPeriod))
    body.insert(body.end(), {0xA9, reg, 0x8D, uint8_t(select), uint8_t(select >> 8), 0xA9, value, 0x8D, uint8_t(data),
                             uint8_t(data >> 8)});
  body.insert(body.end(), more.begin(), more.end());
  p.at(0x100).emit({0x48, 0xAD, uint8_t(latch), uint8_t(latch >> 8), 0xC9, 0x10, 0xD0, uint8_t(body.size())});
  p.emit(body).emit({0x68, 0x40});
  p.at(0xFFA).emit({0xF0, 0xF0, 0x00, 0xF0, 0x00, 0xF1});
  return p.bytes;
}
boardtest::CatalogueTitle BurgerTimeTitle(const std::vector<uint8_t>& rom) {
  return {.members = {{"sound.bin", rom}}, .roms = {{"code", "sound.bin", 0xF000}}, .code = 0x10};
}
boardtest::ToneCheck BurgerTimeAy() {
  return {.hz = BurgerTimeDriver::kPsgClock / (16.0 * btimetest::kAyPeriod), .min_rms = 20.0, .lo_hz = 400,
          .hi_hz = 480};
}
// Counter Steer's DAC hangs on AY 1's port A: with register 14 selected,
// each data write (2000h) goes to it. The square from a busy loop at F200h
// with interrupts off: LDA #v / STA 2000h / LDX #n / DEX / BNE $-1 twice, JMP:
// 17 + 10 n cycles a period.
constexpr uint8_t kCounterSteerRounds = 50;
std::vector<uint8_t> CounterSteerRom() {
  std::vector<uint8_t> rom = BurgerTimeRom(0xA000, 0x4000, 0x2000,
                                           {0xA9, BurgerTimeDriver::kDacRegister, 0x8D, 0x00, 0x40, 0xA9, 0x01, 0x85, 0x10},
                                           {0x78, 0x4C, 0x00, 0xF2});
  Image p(0);
  p.bytes = std::move(rom);
  p.at(0x200);
  for (uint8_t v : {uint8_t(0xC0), uint8_t(0x40)})
    p.emit({0xA9, v, 0x8D, 0x00, 0x20, 0xA2, kCounterSteerRounds, 0xCA, 0xD0, 0xFD});
  p.emit({0x4C, 0x00, 0xF2});
  return p.bytes;
}

// A Seta X1-010 title whose program comes as one member of 16-bit words low
// byte first (Kamen Riders Club and Gundam load it so), from its even and
// odd halves.
boardtest::CatalogueTitle WordsLowByteFirst(boardtest::CatalogueTitle t) {
  const std::vector<uint8_t>& even = t.members[0].data;
  const std::vector<uint8_t>& odd = t.members[1].data;
  std::vector<uint8_t> words(2 * even.size());
  for (size_t i = 0; i < even.size(); ++i) {
    words[2 * i] = odd[i];
    words[2 * i + 1] = even[i];
  }
  t.members = {{"prog.bin", words}, t.members[2]};
  t.roms = {{"code", "prog.bin", 0}, t.roms[2]};
  return t;
}

// A CAVE 68000 game of the board test's table (cave68ktest::kBoards) whose
// command loop calls one routine twice for a code (Koro Koro Quest,
// Crusher Makochan): first with a value of the game's own in D0, then with
// the code. The routine keys voice 0 of the YMZ280B on the looping square
// for code 10h: CMPI.W #10h,D0 / BNE.W rts / the writes / rts: RTS.
boardtest::CatalogueTitle CaveOneRoutineGame(const char* name) {
  for (const cave68ktest::Board& b : cave68ktest::kBoards) {
    if (std::string(b.name) != name) continue;
    Image p = cave68ktest::Game(b, cave68ktest::LoopAddress(b.name));
    p.at(b.first).words({0x0C40, 0x0010, 0x6600, 0x0000});
    const size_t branch = p.pc - 2;
    cave68ktest::KeyVoice(p, b.chip);
    const size_t rts = p.pc;
    p.words({0x4E75});
    p.bytes[branch] = uint8_t((rts - branch) >> 8);
    p.bytes[branch + 1] = uint8_t(rts - branch);
    std::vector<boardtest::Rom> roms;
    std::vector<boardtest::Member> members = cave68ktest::Files(b, p, roms);
    return {.members = std::move(members), .roms = std::move(roms), .code = 0x10};
  }
  return {};
}

// Snow Bros 2's game (toaplantest::SnowBros2Game) whose tone routine also
// starts phrase 1 on the MSM6295 (word writes at 600000h) before its RTS;
// the board clocks the chip at 23,674 samples a second.
constexpr double kSnowBros2OkiRate = 23674.0;
std::vector<uint8_t> SnowBros2GameWithPhrase() {
  std::vector<uint8_t> game = toaplantest::SnowBros2Game();
  const size_t tone = toaplantest::kSnowBros2.sound + 0x136;
  size_t rts = tone;
  while (rts + 1 < game.size() && !(game[rts] == 0x4E && game[rts + 1] == 0x75)) rts += 2;
  Image p(0);
  p.bytes = std::move(game);
  p.at(rts);
  for (uint8_t b : chipvoice::OkiStartBytes()) p.words({0x33FC, b}).long_be(0x600000);  // MOVE.W #b,600000h
  p.words({0x4E75});
  return p.bytes;
}

// The X board program (xboardtest::Z80Program) whose routine for the code
// keys the 315-5218's voice 0 at half the fixture's pitch (40h) and the
// YM2151 (ports 00h/01h) before it clears the code.
std::vector<uint8_t> XBoardBothProgram() {
  std::vector<uint8_t> program = xboardtest::Z80Program();
  Image p(0);
  p.bytes = std::move(program);
  p.at(0x0100);
  for (auto [reg, value] : xboardtest::VoiceWrites()) {
    if (reg == 0x07) value = 0x40;
    p.emit({0x3E, value, 0x32, reg, 0xF0});
  }
  p.emit(boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01));
  p.emit({0xAF, 0x32, 0x00, 0xF8, 0xC9});
  return p.bytes;
}

// Ultra Toukon's program (utoukontest::Program) whose routine for the code
// also keys X1-010 voice 0 (its registers from F000h) on the square of
// tests/drivers/seta/atehate_fixture.h, the first time only (the flag at
// E100h): the interrupt calls the routine while the code stands.
std::vector<uint8_t> UtoukonBothProgram() {
  std::vector<uint8_t> program = utoukontest::Program();
  Image p(0);
  p.bytes = std::move(program);
  const std::vector<std::pair<uint16_t, uint8_t>> voice = {
      {0xF000, 0}, {0xF001, 0xFF}, {0xF002, setatest::kFrequency}, {0xF004, 0}, {0xF005, 0xF0}, {0xF000, 1}};
  p.at(0x0100).emit({0xF5}).emit(boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01));
  p.emit({0xCD, 0x00, 0x02, 0xF1, 0xC9});  // CALL 0200h / POP AF / RET
  p.at(0x0200).emit(chipvoice::Z80Once(0xE100, chipvoice::Z80Stores(voice))).emit({0xC9});
  return p.bytes;
}

// Slip Stream's System 32 program (sega32test::PollingProgram) whose
// routine also fills the RF5C68's first 4 KB of wave RAM (bank 0 through
// the window at D000h) with a square of 64 samples, puts the end mark
// after it (bank 1), and plays it on voice 0 looping from 0 at step 800h:
// clock / 308 samples a second.
//   fill: LD A,L / AND 20h / LD A,40h / JR Z,+2 / LD A,0C0h / LD (HL),A /
//         INC HL / LD A,H / CP 0E0h / JR NZ,fill
std::vector<uint8_t> SlipStreamBothProgram() {
  std::vector<uint8_t> program = sega32test::PollingProgram(0xE001);
  Image p(0);
  p.bytes = std::move(program);
  p.at(0x0100).emit(boardtest::Z80WritesOut(segatest::Ym3438ToneWrites(), 0x80, 0x81));
  p.emit(chipvoice::Z80Stores({{0xC007, 0x80}}));
  p.emit({0x21, 0x00, 0xD0, 0x7D, 0xE6, 0x20, 0x3E, 0x40, 0x28, 0x02, 0x3E, 0xC0, 0x77, 0x23, 0x7C, 0xFE, 0xE0,
          0x20, 0xF0});
  p.emit(chipvoice::Z80Stores({{0xC007, 0x81}, {0xD000, 0xFF}, {0xC007, 0xC0}, {0xC000, 0xFF}, {0xC001, 0xFF},
                               {0xC002, 0x00}, {0xC003, 0x08}, {0xC004, 0x00}, {0xC005, 0x00}, {0xC006, 0x00},
                               {0xC008, 0xFE}}));
  p.emit({0xC9});
  return p.bytes;
}
constexpr double kSlipStreamRf5c68Hz = 10000000.0 / 308.0 / 64.0;

// Tiger Road's NMI reads the latch (E000h), keys YM2203 #1 (8000h) and
// starts sample 9 of the board's table (OUT (00h)): at 7,970 in the PCM
// ROM, 3,331 bytes of the triangle here, at 4,000 samples a second.
constexpr int kTigerRoadSample = 9;
constexpr int kTigerRoadPeriod = 16;
constexpr double kTigerRoadRate = 4000.0;
boardtest::CatalogueTitle TigerRoadTitle() {
  Image p(0x8000);
  p.bytes = boardtest::Z80NmiProgram(0x8000, 0xC7F0, {0x3A, 0x00, 0xE0}, 0x10, {0xCD, 0x00, 0x02});
  p.at(0x0200).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x8000, 0x8001));
  p.emit(chipvoice::Z80Out({uint8_t(kTigerRoadSample)}, 0x00)).emit({0xC9});
  const TigerRoadDriver::Sample& sample = TigerRoadDriver::GetSample(kTigerRoadSample);
  std::vector<uint8_t> pcm(0x10000, 0x80);
  const std::vector<uint8_t> triangle = AdpcmTriangle(sample.length, kTigerRoadPeriod);
  std::copy(triangle.begin(), triangle.end(), pcm.begin() + sample.offset);
  return {.members = {{"prog.bin", p.bytes}, {"pcm.bin", pcm}}, .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}},
          .code = 0x10};
}

// Captain Silver plays its sampled codes 60 to 64 from the program's image
// (code 64: 6,144 bytes from image A800h) on the MSM5205 at 7,680 samples a
// second as the code arrives; the program (its ROM at image 8000h) keys
// nothing for it.
constexpr int kSilverSampleCode = 64;
constexpr int kSilverPeriod = 16;
boardtest::CatalogueTitle CaptainSilverTitle() {
  std::vector<uint8_t> rom = karnovtest::NmiCodeProgram(0x3000, {}, 0x8000);
  const std::vector<uint8_t> triangle = AdpcmTriangle(6144, kSilverPeriod);
  std::copy(triangle.begin(), triangle.end(), rom.begin() + (0xA800 - 0x8000));
  return {.members = {{"sound.bin", rom}}, .roms = {{"code", "sound.bin", 0x8000}}, .code = kSilverSampleCode};
}

// Battle Rangers plays the main board's codes 73 to 83 from its program
// ROM on the MSM5205 (code 82: 4,096 bytes from D800h) as the code comes;
// its HuC6280 polls the latch (1FF000h, logical 1000h through the I/O page
// at MPR0) for the code and sounds channel 0 of its own wave generator
// (1FE800h): a square of 16 steps high and 16 low, period 80h.
//   E000  CSH / MPR1 = F8h (RAM) / MPR0 = FFh (I/O) / LDX #FFh / TXS
//   poll  LDA 1000h / CMP #code / BNE poll / the generator's writes / BRA *
constexpr int kBattleraSampleCode = 82;
constexpr int kBattleraPeriod = 16;
constexpr uint16_t kBattleraWsgPeriod = 0x80;
boardtest::CatalogueTitle BattleRangersTitle() {
  Image p(0x10000);
  p.emit({0xD4, 0xA9, 0xF8, 0x53, 0x02, 0xA9, 0xFF, 0x53, 0x01, 0xA2, 0xFF, 0x9A});
  p.emit({0xAD, 0x00, 0x10, 0xC9, uint8_t(kBattleraSampleCode), 0xD0, 0xF9});
  auto wsg = [&p](uint8_t reg, uint8_t value) { p.emit({0xA9, value, 0x8D, reg, 0x08}); };
  wsg(0, 0);
  wsg(1, 0xFF);
  wsg(4, 0x00);
  for (int i = 0; i < 32; ++i) wsg(6, i < 16 ? 31 : 0);
  wsg(2, uint8_t(kBattleraWsgPeriod));
  wsg(3, uint8_t(kBattleraWsgPeriod >> 8));
  wsg(5, 0xFF);
  wsg(4, 0x9F);
  p.emit({0x80, 0xFE});
  p.at(0x0100).emit({0x40});
  p.at(0x1FF6).word_le(0xE100).word_le(0xE100).word_le(0xE100).word_le(0xE100).word_le(0xE000);
  const std::vector<uint8_t> triangle = AdpcmTriangle(4096, kBattleraPeriod);
  std::copy(triangle.begin(), triangle.end(), p.bytes.begin() + 0xD800);
  return Z80Title(p.bytes, kBattleraSampleCode);
}

// Speech for the TMS5220 boards: a voiced frame at pitch index 30 over a
// flat filter, then repeats of it, 254 bytes in all (4.5 s at the chip's
// 40 frames a second); its pitch is the chip's sample rate (clock / 80)
// over the pitch period.
constexpr int kSpeechPitch = 30;
std::vector<uint8_t> SpeechBytes() {
  lpctest::BitPacker p;
  p.Voiced(12, kSpeechPitch, lpctest::kFlatK);
  for (int f = 0; f < 180; ++f) p.Repeat(12, kSpeechPitch);
  return p.Bytes();
}
boardtest::ToneCheck SpeechTone(double clock) {
  const double hz = clock / 80.0 / tms5220_pitch_table[kSpeechPitch];
  return {.hz = hz, .min_rms = 1.0, .fft = 32768, .lo_hz = hz * 0.8, .hi_hz = hz * 1.2};
}
// POKEY channel 1 at divider 20, clear of the speech and the YM2151.
constexpr uint8_t kSpeechBoardDivider = 20;
boardtest::ToneCheck PokeyTone(double clock) {
  const double hz = m6502test::PokeyToneHz(clock, kSpeechBoardDivider);
  return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.9, .hi_hz = hz * 1.1};
}
std::vector<uint8_t> PokeyToneAt(uint16_t base) {
  std::vector<std::pair<uint16_t, uint8_t>> stores;
  for (const auto& [reg, value] : m6502test::PokeyToneWrites(kSpeechBoardDivider))
    stores.push_back({uint16_t(base + reg), value});
  return m6502test::Stores(stores);
}

// A 6502 speech board's program from `base` (4000h or 8000h): the reset
// runs `init`, waits with `arrive` until the code has come (its NMI at
// base + 100h reads `latch` and, for 10h, runs `tone` and sets the flag at
// 10h; a board without the NMI polls in `arrive` itself), then speaks:
// the speak-external command and every byte of SpeechBytes (at base +
// 1000h), each when the board's status says the chip takes one (`wait`,
// at base + 700h), each sent by `put` (the byte in A, at base + 600h).
struct SpeechBoard {
  uint16_t base;
  uint16_t latch;  // 0: no NMI
  std::vector<uint8_t> init, arrive, tone, put, wait;
};
std::vector<uint8_t> M6502SpeechProgram(const SpeechBoard& b) {
  const uint16_t put = uint16_t(b.base + 0x600), wait = uint16_t(b.base + 0x700), table = uint16_t(b.base + 0x1000);
  const std::vector<uint8_t> speech = SpeechBytes();
  Image p(0x10000);
  p.at(b.base).emit({0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0xA9, 0x00, 0x85, 0x10}).emit(b.init).emit(b.arrive);
  p.emit({0xA9, 0x60, 0x20, uint8_t(put), uint8_t(put >> 8), 0xA2, 0x00});
  const uint16_t loop = uint16_t(p.pc);
  p.emit({0x20, uint8_t(wait), uint8_t(wait >> 8), 0xBD, uint8_t(table), uint8_t(table >> 8), 0x20, uint8_t(put),
          uint8_t(put >> 8), 0xE8, 0xE0, uint8_t(speech.size()), 0xD0});
  p.emit({uint8_t(loop - (p.pc + 1))});
  const uint16_t done = uint16_t(p.pc);
  p.emit({0x4C, uint8_t(done), uint8_t(done >> 8)});
  const uint16_t nmi = uint16_t(b.base + 0x100), irq = uint16_t(b.base + 0x300);
  if (b.latch) {
    const std::vector<uint8_t> body = chipvoice::Cat(b.tone, {0xA9, 0x01, 0x85, 0x10});
    const uint16_t out = uint16_t(nmi + 11 + body.size());
    p.at(nmi).emit({0x48, 0xAD, uint8_t(b.latch), uint8_t(b.latch >> 8), 0xC9, 0x10, 0xF0, 0x03, 0x4C, uint8_t(out),
                    uint8_t(out >> 8)});
    p.emit(body).emit({0x68, 0x40});
  } else {
    p.at(nmi).emit({0x40});
  }
  p.at(irq).emit({0x40});
  p.at(put).emit(b.put).emit({0x60});
  p.at(wait).emit(b.wait).emit({0x60});
  p.at(table).emit(speech);
  p.at(0xFFFA).word_le(nmi).word_le(b.base).word_le(irq);
  return p.bytes;
}
// Waits for the code's flag (set by the NMI): LDA 10h / BEQ $-2.
const std::vector<uint8_t> kFlagWait = {0xA5, 0x10, 0xF0, 0xFC};
// LDA status / AND #mask / BNE $-5: waits while the mask's bit is set.
std::vector<uint8_t> WaitWhileSet(uint16_t status, uint8_t mask) {
  return {0xAD, uint8_t(status), uint8_t(status >> 8), 0x29, mask, 0xD0, 0xF9};
}
boardtest::CatalogueTitle SpeechTitle(const SpeechBoard& b) {
  return {.members = {{"code.bin", M6502SpeechProgram(b)}}, .roms = {{"code", "code.bin", 0}}, .code = 0x10};
}

// Atari System 1: the latch at 1810h; the 6522-like interface at 1000h
// (port B at 1000h, port A at 1001h, their directions at 1002h/1003h) sends
// port A to the chip on a rising port B bit 0 and shows it busy in bit 2;
// a port B write with bit 4 clear sets the slow speech clock. The YM2151
// at 1800h, the POKEY at 1870h.
SpeechBoard System1Speech() {
  return {0x4000, 0x1810, m6502test::Stores({{0x1003, 0xFF}, {0x1002, 0x01}, {0x1000, 0x00}}), kFlagWait,
          chipvoice::Cat(m6502test::WritesStore(boardtest::OpmToneWrites(), 0x1800, 0x1801), PokeyToneAt(0x1870)),
          {0x8D, 0x01, 0x10, 0xA9, 0x00, 0x8D, 0x00, 0x10, 0xA9, 0x01, 0x8D, 0x00, 0x10}, WaitWhileSet(0x1000, 0x04)};
}
// System 2: the latch at 1860h; the speech byte at 1870h, sent by 1873h
// then 1872h; busy in bit 2 of 1840h; 187Ch with bit 5 clear the slow
// clock (625 kHz). The YM2151 at 1850h, the POKEYs at 1800h and 1830h.
SpeechBoard System2Speech() {
  return {0x4000, 0x1860, m6502test::Stores({{0x187C, 0x00}}), kFlagWait,
          chipvoice::Cat(m6502test::WritesStore(boardtest::OpmToneWrites(), 0x1850, 0x1851), PokeyToneAt(0x1800)),
          {0x8D, 0x70, 0x18, 0x8D, 0x73, 0x18, 0x8D, 0x72, 0x18}, WaitWhileSet(0x1840, 0x04)};
}
// Gauntlet: the latch at 1010h; the speech byte at 1820h, sent by a rising
// bit 7 at 1031h; busy in bit 5 of 1030h; 1033h with bit 7 clear the slow
// clock. The YM2151 at 1810h, the POKEY at 1800h.
SpeechBoard GauntletSpeech() {
  return {0x4000, 0x1010, m6502test::Stores({{0x1033, 0x00}}), kFlagWait,
          chipvoice::Cat(m6502test::WritesStore(boardtest::OpmToneWrites(), 0x1810, 0x1811), PokeyToneAt(0x1800)),
          {0x8D, 0x20, 0x18, 0xA9, 0x00, 0x8D, 0x31, 0x10, 0xA9, 0x80, 0x8D, 0x31, 0x10}, WaitWhileSet(0x1030, 0x20)};
}
// Return of the Jedi polls the latch-full bit of 1C01h, reads the code at
// 1800h and keys its first POKEY (0800h); the speech byte goes to 1100h
// and a write to 13xxh then 12xxh sends it; busy in bit 7 of 1C00h.
SpeechBoard JediSpeech() {
  std::vector<uint8_t> arrive = {0xAD, 0x01, 0x1C, 0x10, 0xFB, 0xAD, 0x00, 0x18, 0xC9, 0x10, 0xD0, 0xF4};
  arrive = chipvoice::Cat(arrive, PokeyToneAt(0x0800));
  return {0x8000, 0, {}, arrive, {}, {0x8D, 0x00, 0x11, 0x8D, 0x00, 0x13, 0x8D, 0x00, 0x12},
          WaitWhileSet(0x1C00, 0x80)};
}
constexpr double kSys1SlowSpeech = 7159090.0 / 11, kSys2SlowSpeech = 5000000.0 / 4 / 2;
std::vector<boardtest::ToneCheck> OpmAndPokey(double pokey_clock) {
  return {{.hz = boardtest::OpmToneHz(kAtariOpmClock), .lo_hz = 420, .hi_hz = 460}, PokeyTone(pokey_clock)};
}

// The JSA-I shows the chip busy in a status bit that stays set once set,
// so its program feeds the chip by time: the NMI keys the YM2151 and the
// POKEY (2C00h), sends the speak-external command and the first 15 bytes,
// and the 4 ms IRQ (acknowledged at 2806h) sends one more every fifth
// time, a little slower than the chip takes them (11 bits a 24.6 ms
// frame), so that the 16-byte buffer drains over seconds. A byte goes to
// 2A00h and is sent on a rising bit 1 of the control at 2A04h (its bit 3
// clear: the slow speech clock).
std::vector<uint8_t> JsaSpeechProgram() {
  const std::vector<uint8_t> speech = SpeechBytes();
  Image p(0x10000);
  const uint16_t put = 0x4600, table = 0x5000;
  p.at(0x4000).emit({0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0xA9, 0x00, 0x85, 0x10, 0x58, 0x4C, 0x0A, 0x40});
  std::vector<uint8_t> body = chipvoice::Cat(m6502test::WritesStore(boardtest::OpmToneWrites(), 0x2000, 0x2001),
                                             PokeyToneAt(0x2C00));
  // LDA #60h / JSR put / LDX #0 / burst: LDA table,X / JSR put / INX /
  // CPX #15 / BNE burst / STX 11h / LDA #5 / STA 12h / LDA #1 / STA 10h
  body = chipvoice::Cat(body, {0xA9, 0x60, 0x20, uint8_t(put), uint8_t(put >> 8), 0xA2, 0x00, 0xBD, uint8_t(table),
                               uint8_t(table >> 8), 0x20, uint8_t(put), uint8_t(put >> 8), 0xE8, 0xE0, 0x0F, 0xD0, 0xF5,
                               0x86, 0x11, 0xA9, 0x05, 0x85, 0x12, 0xA9, 0x01, 0x85, 0x10});
  const uint16_t done = uint16_t(0x4100 + 13 + body.size());
  // PHA / TXA / PHA / LDA 2802h / CMP #10h / BEQ +3 / JMP done
  p.at(0x4100).emit({0x48, 0x8A, 0x48, 0xAD, 0x02, 0x28, 0xC9, 0x10, 0xF0, 0x03, 0x4C, uint8_t(done), uint8_t(done >> 8)});
  p.emit(body).emit({0x68, 0xAA, 0x68, 0x40});
  // IRQ: PHA / TXA / PHA / LDA 2806h / LDA 10h / BEQ out / DEC 12h / BNE out /
  // LDA #5 / STA 12h / LDX 11h / BEQ out / LDA table,X / JSR put / INC 11h /
  // out: PLA / TAX / PLA / RTI
  p.at(0x4300).emit({0x48, 0x8A, 0x48, 0xAD, 0x06, 0x28, 0xA5, 0x10, 0xF0, 0x14, 0xC6, 0x12, 0xD0, 0x10, 0xA9, 0x05,
                     0x85, 0x12, 0xA6, 0x11, 0xF0, 0x08, 0xBD, uint8_t(table), uint8_t(table >> 8), 0x20, uint8_t(put),
                     uint8_t(put >> 8), 0xE6, 0x11, 0x68, 0xAA, 0x68, 0x40});
  p.at(put).emit({0x8D, 0x00, 0x2A, 0xA9, 0x00, 0x8D, 0x04, 0x2A, 0xA9, 0x02, 0x8D, 0x04, 0x2A, 0x60});
  p.at(table).emit(speech);
  p.at(0xFFFA).word_le(0x4100).word_le(0x4000).word_le(0x4300);
  return p.bytes;
}

// Z80: LD BC,port / LD A,register / OUT (C),A / INC BC / LD A,value /
// OUT (C),A for each write, on a board that decodes the whole 16-bit port.
std::vector<uint8_t> Z80WritesOutWide(const std::vector<std::pair<uint8_t, uint8_t>>& writes, uint16_t port) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes)
    code.insert(code.end(), {0x01, uint8_t(port), uint8_t(port >> 8), 0x3E, reg, 0xED, 0x79, 0x03, 0x3E, value, 0xED,
                             0x79});
  return code;
}
// Akamaru's request (0A8000h) sits four bytes before its sequencer
// (0A8004h), so it branches on to the tone routine at 0A8100h, which for
// the tone code keys the YMZ284 (register E00601h, data E00603h) and the
// YM2413 (E00401h, E00403h) by MOVE.B, as quiz365test::Program does.
constexpr uint16_t kAkamaruPsgPeriod = 0x50;
boardtest::CatalogueTitle AkamaruTitle() {
  constexpr uint32_t kTone = 0x0A8100;
  Image p(0x0B0000);
  p.at(0).words({0x00FF, 0xFF00, 0x0000, 0x0400});
  p.at(0x64).words({0x0000, 0x02D2});
  p.at(0x400).words({0x4EF9, 0x0001, 0x261C});                            // JMP idle
  p.at(0x0A8000).words({0x6000, uint16_t(kTone - 0x0A8002)});             // BRA.W tone
  p.at(0x0A8004).words({0x5279, 0x00FF, 0x0000, 0x4E75});                 // ADDQ.W #1,$FF0000 / RTS
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kAkamaruPsgPeriod)) {
    writes.push_back({0xE00601, reg});
    writes.push_back({0xE00603, value});
  }
  for (const auto& [reg, value] : boardtest::OpllToneWrites()) {
    writes.push_back({0xE00401, reg});
    writes.push_back({0xE00403, value});
  }
  // CMPI.W #$0110,D0 / BNE.W done / MOVE.B #byte,address (8 bytes each) / done: RTS.
  p.at(kTone).words({0x0C40, uint16_t(0x0100 | quiz365test::kToneCode), 0x6600, uint16_t(2 + writes.size() * 8)});
  for (const auto& [address, byte] : writes) p.words({0x13FC, byte}).long_be(address);
  p.words({0x4E75});
  const std::vector<uint8_t> program = p.bytes;
  return boardtest::CatalogueTitle{
      .members = {{"even.bin", quiz365test::Half(program, 0)}, {"odd.bin", quiz365test::Half(program, 1)}},
      .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = quiz365test::kToneCode};
}
// Fantasic Love decodes the whole port: the YM2413 at 200h, the YMZ284 at
// 300h and the MSM6295 at 380h, its frame interrupt in mode 1. The game's
// request (0E74h) keeps the code (dynaxtest::kCodeRam) and the frame
// (0038h) keys every chip once the tone code is there.
constexpr uint16_t kFantasicLovePsgPeriod = 0x50;
boardtest::CatalogueTitle FantasicLoveTitle() {
  constexpr uint16_t kChips = 0x3000, kOnce = 0x6010, kRequest = 0x0E74;
  const uint16_t code = dynaxtest::kCodeRam, calls = dynaxtest::kCallsRam;
  Image p(0x10000);
  // 0038  PUSH AF / LD A,(code) / CP tone / CALL Z,chips / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0x3A, uint8_t(code), uint8_t(code >> 8), 0xFE, dynaxtest::kToneCode, 0xCC,
                     uint8_t(kChips), uint8_t(kChips >> 8), 0xF1, 0xFB, 0xED, 0x4D});
  p.at(kRequest).emit({0xCD, 0x00, 0x0C, 0xC9});
  p.at(0x0C00).emit({0x32, uint8_t(code), uint8_t(code >> 8), 0x21, uint8_t(calls), uint8_t(calls >> 8), 0x34, 0xC9});
  std::vector<uint8_t> body = Z80WritesOutWide(boardtest::OpllToneWrites(), 0x0200);
  body = chipvoice::Cat(body, Z80WritesOutWide(boardtest::AyToneWrites(kFantasicLovePsgPeriod), 0x0300));
  for (uint8_t b : chipvoice::OkiStartBytes()) body = chipvoice::Cat(body, {0x01, 0x80, 0x03, 0x3E, b, 0xED, 0x79});
  p.at(kChips).emit(chipvoice::Z80Once(kOnce, body)).emit({0xC9});
  return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
      .members = {{"prog.bin", p.bytes}}, .roms = {{"code", "prog.bin"}}, .code = dynaxtest::kToneCode});
}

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
      {"irem", "m92", &iremm92test::ToneTitle,
       {.hz = kM92SquareHz, .min_rms = 1.0, .lo_hz = 700, .hi_hz = 1000}, "ga20"},
      {"alpha", "equites", [] { return Z80Title(EquitesAllChips(), equitestest::kToneCode); },
       {.hz = EquitesMsmHz(), .min_rms = 1.0, .fft = 32768, .lo_hz = 250, .hi_hz = 350, .error = kEquitesSweep}, "chips", 0,
       {{.hz = EquitesDriver::kPsgClock / (16.0 * equitestest::kAyTonePeriod), .min_rms = 20.0, .lo_hz = 900,
         .hi_hz = 1100},
        {.hz = EquitesDriver::kCpuClock / (58.0 + 28.0 * kEquitesDacRounds), .min_rms = 1.0, .lo_hz = 1800,
         .hi_hz = 2400, .error = 0.02}}},
      // Super Stingray and Kyros sound all their chips; the DAC's square
      // comes from the 4 kHz NMI.
      {"alpha", "sstingry", [] { return KyrosBoard(0x8000, 0x8000, 0xC100, 0xC104); }, KyrosOpn(), "chips", 0,
       KyrosAyAndDac()},
      {"alpha", "kyros", [] { return KyrosBoard(0xC000, 0xC000, 0xE000, 0xE004); }, KyrosOpn(), "", 0,
       KyrosAyAndDac()},
      // The Alpha 68K-II board acknowledges the code at port 0, keys the
      // YM2203 (0Ch/0Dh) and the YM2413 (0Ah/0Bh) and flips its DAC (port
      // 08h) on the 7.5 kHz NMI.
      {"alpha", "68k2",
       [] {
         const Z80DacBoard b{0x8000, 0x8700, 0x8010, {0xDB, 0x00}, {0xD3, 0x08}};
         return Z80Title(Z80NmiDacProgram(
             b, chipvoice::Cat({0xD3, 0x00},
                               chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x0C, 0x0D),
                                              boardtest::Z80WritesOut(boardtest::OpllToneWrites(), 0x0A, 0x0B)))));
       },
       {.hz = boardtest::OpnToneHz(Alpha68kDriver::kOpnClock), .lo_hz = 600, .hi_hz = 700}, "chips", 0,
       {{.hz = 440.0 * Alpha68kDriver::kOpllClock / 3579545.0, .min_rms = 20.0, .lo_hz = 400, .hi_hz = 480},
        NmiDacSquare(Alpha68kDriver::kNmiPeriod)}},
      // Exciting Soccer's DAC #1 (C008h, its value times 4) on the 4 kHz
      // NMI, beside AY 1.
      {"alpha", "exctsccr",
       [] {
         const Z80DacBoard b{0x9000, 0xA700, 0xA010, Z80LoadA(0xC00D), Z80StoreA(0xC008), 0x3C};
         return Z80Title(Z80NmiDacProgram(b, boardtest::Z80WritesOut(boardtest::AyToneWrites(0x100), 0x83, 0x82)));
       },
       NmiDacSquare(ExctSccrDriver::kNmiPeriod), "dac", 0,
       {{.hz = ExctSccrDriver::kPsgClock / (16.0 * 0x100), .min_rms = 20.0, .lo_hz = 400, .hi_hz = 480}}},
      {"dataeast", "kchamp",
       [] {
         std::vector<uint8_t> body = chipvoice::Cat(
             boardtest::Z80WritesOut(boardtest::AyToneWrites(kKchampPeriod), 0x01, 0x00), {0xC3, 0x00, 0x30});
         return Z80Title(chipvoice::Z80Placed(boardtest::Z80PollProgram(0xE000, 0xE200, {0xDB, 0x06}, 0x10, body),
                                              0x3000, Z80DacSquareOut(0x04, kKchampDacRounds)));
       },
       {.hz = Z80DacSquareOutHz(KchampDriver::kCpuClock, kKchampDacRounds), .min_rms = 1.0, .lo_hz = 1000,
        .hi_hz = 1300, .error = 0.02},
       "dac", 0, {{.hz = KchampDriver::kPsgClock / (16.0 * kKchampPeriod), .lo_hz = 400, .hi_hz = 480}}},
      {"dataeast", "kchampvs",
       [] {
         std::vector<uint8_t> program = boardtest::Z80PollProgram(
             0x6000, 0x7000, {0xDB, 0x01}, kKchampVsCode,
             boardtest::Z80WritesOut(boardtest::AyToneWrites(kKchampPeriod), 0x01, 0x00));
         const std::vector<uint8_t> sample = AdpcmTriangle(0x3000, kKchampAdpcmPeriod);
         program[0x2000] = uint8_t(sample.size());
         program[0x2001] = uint8_t(sample.size() >> 8);
         std::copy(sample.begin(), sample.end(), program.begin() + 0x2002);
         return Z80Title(program, kKchampVsCode);
       },
       SlowAdpcmTone(KchampDriver::kAdpcmRate, kKchampAdpcmPeriod), "adpcm", 0,
       {{.hz = KchampDriver::kPsgClock / (16.0 * kKchampPeriod), .lo_hz = 400, .hi_hz = 480}}},
      // Zero Target keeps BurgerTime's latch and AY; Disco No.1 has its
      // latch at 8000h and AY 1 at 5000h (select) and 4000h (data).
      {"dataeast", "zerotrgt", [] { return BurgerTimeTitle(BurgerTimeRom(0xA000, 0x4000, 0x2000, {}, {})); },
       BurgerTimeAy()},
      {"dataeast", "disco", [] { return BurgerTimeTitle(BurgerTimeRom(0x8000, 0x5000, 0x4000, {}, {})); },
       BurgerTimeAy()},
      {"dataeast", "cntsteer", [] { return BurgerTimeTitle(CounterSteerRom()); },
       {.hz = BurgerTimeDriver::kCpuClock / (17.0 + 10.0 * kCounterSteerRounds), .min_rms = 1.0, .lo_hz = 850,
        .hi_hz = 1100, .error = 0.02},
       "dac", 0, {BurgerTimeAy()}},
      // The Seta X1-010 games whose maps the first rows left out: the idle
      // loop each patch takes over, the start-up routines it calls, and
      // the routines its command page calls. Daioh's page calls its routine
      // only for codes below 0Eh.
      {"allumer", "madshark", [] { return setax1::SetaX1Title({0x578, 0x400000, 0xD00000, {0x10370}, {0x10648, 0x105DA}}); },
       {.hz = setax1::SetaX1Hz(16000000.0)}},
      {"banpresto", "kamenrid",
       [] { return WordsLowByteFirst(setax1::SetaX1Title({0x10A, 0x400000, 0xD00000, {0x2FD94}, {0x2FFEA, 0x2FF7C}})); },
       {.hz = setax1::SetaX1Hz(16000000.0)}},
      {"banpresto", "gundhara",
       [] {
         boardtest::CatalogueTitle t =
             setax1::SetaX1Title({0x8632, 0x400000, 0xC00000, {0x1F0000, 0x11D9C, 0x1F0704}, {0x1F0412, 0x1F0392}});
         t.roms.back().offset = 0x80000;  // the board swaps the PCM's first two 512 KB
         return t;
       },
       {.hz = setax1::SetaX1Hz(16000000.0)}},
      {"athena", "daioh",
       [] {
         boardtest::CatalogueTitle t =
             setax1::SetaX1Title({0x40A, 0x200000, 0xC00000, {0x28A52, 0x28AFE, 0x28C08}, {0x2921A}});
         t.code = 0x05;
         return t;
       },
       {.hz = setax1::SetaX1Hz(16000000.0)}},
      {"allumer", "blandia",
       [] { return setax1::SetaX1Title({0x4F0, 0x400000, 0xC00000, {0x18C4, 0x1D99C}, {0x1D85E}}); },
       {.hz = setax1::SetaX1Hz(16000000.0)}},
      // Koro Koro Quest and Crusher Makochan: RAM, the YMZ280B and the
      // interrupt cause elsewhere, the frame on level 2.
      {"cave", "korokoro", [] { return CaveOneRoutineGame("korokoro"); },
       {.hz = cave68ktest::kSquareHz, .lo_hz = 50, .hi_hz = 4000}},
      {"cave", "crusherm", [] { return CaveOneRoutineGame("crusherm"); },
       {.hz = cave68ktest::kSquareHz, .lo_hz = 50, .hi_hz = 4000}},
      {"hanafram", "snowbros2",
       [] {
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"main.bin", toaplantest::LowByteFirst(SnowBros2GameWithPhrase())}},
             .roms = {{"code", "main.bin"}}, .code = 0x10});
       },
       chipvoice::OkiTone(kSnowBros2OkiRate), "oki", 0,
       {{.hz = boardtest::OpmToneHz(3375000.0), .lo_hz = 350, .hi_hz = 500}}},
      // The Out Run bootleg set's YM2151 beside its 315-5218.
      {"bootleg", "outrun",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", XBoardBothProgram()}, {"pcm.bin", xboardtest::SineRom()}},
             .roms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}}, .code = xboardtest::kToneCode};
       },
       {.hz = boardtest::OpmToneHz(4000000.0), .lo_hz = 400, .hi_hz = 600}, "opm", 0,
       {{.hz = xboardtest::ToneHz() / 2, .min_rms = 1.0, .lo_hz = 200, .hi_hz = 300}}},
      {"banpresto", "utoukond",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", UtoukonBothProgram()}, {"pcm.bin", setatest::SquarePcm()}},
             .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = utoukontest::kToneCode};
       },
       {.hz = setax1::SetaX1Hz(UtoukonDriver::kX1Clock), .lo_hz = 470, .hi_hz = 510}, "x1", 0,
       {{.hz = neogeotest::FmHz(), .lo_hz = 420, .hi_hz = 460}}},
      {"capcom", "slipstrm",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", SlipStreamBothProgram()}},
                                          .roms = {{"code", "main.bin"}}, .code = sega32test::kToneCode};
       },
       {.hz = kSlipStreamRf5c68Hz, .min_rms = 1.0, .lo_hz = 450, .hi_hz = 560}, "pcm", 0,
       {{.hz = segatest::Ym3438ToneHz(), .lo_hz = 800, .hi_hz = 950}}},
      {"capcom", "tigerroad", &TigerRoadTitle, SlowAdpcmTone(kTigerRoadRate, kTigerRoadPeriod), "adpcm", 0,
       {{.hz = boardtest::OpnToneHz(TigerRoadDriver::kCpuClock), .lo_hz = 700, .hi_hz = 850}}},
      {"dataeast", "csilver", &CaptainSilverTitle, SlowAdpcmTone(7680.0, kSilverPeriod), "adpcm"},
      {"dataeast", "battlera", &BattleRangersTitle, SlowAdpcmTone(BattleraDriver::kAdpcmRate, kBattleraPeriod),
       "chips", 0,
       {{.hz = BattleraDriver::kPsgClock / (32.0 * kBattleraWsgPeriod), .min_rms = 1.0, .lo_hz = 800, .hi_hz = 950}}},
      // The speech boards: each program keys its YM2151 and POKEY and feeds
      // the TMS5220 a voiced frame and its repeats.
      {"atari", "system1", [] { return SpeechTitle(System1Speech()); }, SpeechTone(kSys1SlowSpeech), "speech", 0,
       OpmAndPokey(kAtariPokeyClock)},
      {"atari", "system2", [] { return SpeechTitle(System2Speech()); }, SpeechTone(kSys2SlowSpeech), "", 0,
       OpmAndPokey(kAtariPokeyClock)},
      {"atari", "gauntlet", [] { return SpeechTitle(GauntletSpeech()); }, SpeechTone(kSys1SlowSpeech), "", 0,
       OpmAndPokey(kAtariPokeyClock)},
      {"atari", "jedi", [] { return SpeechTitle(JediSpeech()); }, SpeechTone(JediDriver::kTmsClock), "speech", 0,
       {PokeyTone(JediDriver::kPokeyClock)}},
      {"atari", "jsa1",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", JsaSpeechProgram()}},
                                          .roms = {{"code", "code.bin", 0}}, .code = 0x10};
       },
       SpeechTone(kSys1SlowSpeech), "speech", 0, OpmAndPokey(kAtariPokeyClock)},
      {"dynax", "akamaru", &AkamaruTitle,
       {.hz = 1789772.0 / (16.0 * kAkamaruPsgPeriod), .lo_hz = 1200, .hi_hz = 1600}, "", 0,
       {{.hz = dynaxtest::kToneHz, .lo_hz = 100, .hi_hz = 600}}},
      {"dynax", "mjflove", &FantasicLoveTitle, {.hz = dynaxtest::kToneHz, .lo_hz = 100, .hi_hz = 600}, "", 0,
       {{.hz = 1789772.0 / (16.0 * kFantasicLovePsgPeriod), .lo_hz = 1200, .hi_hz = 1600},
        chipvoice::Band(chipvoice::OkiTone(7747.0), 940, 1000)}},
      // The JSA-II's NMI keys the YM2151 and starts its MSM6295 (2A00h),
      // which the board starts at its fast rate.
      {"atari", "jsa2",
       [] {
         const std::vector<uint8_t> body =
             chipvoice::Cat(m6502test::WritesStore(boardtest::OpmToneWrites(), 0x2000, 0x2001),
                            m6502test::Stores({{0x2A00, 0x81}, {0x2A00, 0x80}}));
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"code.bin", M6502NmiProgram(0x2802, body)}}, .roms = {{"code", "code.bin", 0}},
             .code = 0x10});
       },
       {.hz = boardtest::OpmToneHz(3579545.0), .lo_hz = 300, .hi_hz = 600}, "oki", 0,
       {chipvoice::OkiTone(AtraiJsaDriver::kOkiFastRate)}},
      // The Mega System 1 and Cisco Heat games' phrase on MSM6295 #0.
      {"jaleco", "megasys1", [] { return JalecoGameWithPhrase(0x40000, 0x10000); },
       chipvoice::OkiTone(jaleco::kOkiRate, 16), "oki", 0, JalecoOpmBeside()},
      {"jaleco", "cischeat", [] { return JalecoGameWithPhrase(0x60004, 0x20000); },
       chipvoice::OkiTone(jaleco::kOkiRate, 16), "oki", 0, JalecoOpmBeside()},
      {"dataeast", "brkthru", [] { return BrkthruTitle(0x4000, 0x6000, 0x2000); }, BrkthruOpn(), "opl", 0,
       BrkthruOpl()},
      {"dataeast", "exprraid", [] { return BrkthruTitle(0x6000, 0x2000, 0x4000); }, BrkthruOpn(), "", 0,
       BrkthruOpl()},
      {"jaleco", "ginganin", [] { return Z80Title(GinganinBothProgram()); },
       {.hz = GinganinDriver::kPsgClock / (16.0 * jalecopsgtest::kTonePeriod), .lo_hz = 420, .hi_hz = 460},
       "y8950", 0, {{.hz = boardtest::OplToneHz(GinganinDriver::kOplClock), .lo_hz = 360, .hi_hz = 410}}},
  };
}

}  // namespace tonetable
