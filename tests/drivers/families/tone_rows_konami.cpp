// Tone rows of the boards in drivers/konami.
#include "drivers/konami/contra_driver.h"
#include "drivers/konami/divebomb_driver.h"
#include "drivers/konami/gberet_driver.h"
#include "drivers/konami/gx400_driver.h"
#include "drivers/konami/rocknrage_driver.h"
#include "drivers/konami/jailbrek_driver.h"
#include "drivers/konami/ddribble_driver.h"
#include "drivers/konami/gyruss_driver.h"
#include "drivers/konami/hornet_driver.h"
#include "drivers/konami/megazone_driver.h"
#include "drivers/konami/mikie_driver.h"
#include "drivers/konami/pingpong_driver.h"
#include "drivers/konami/shaolins_driver.h"
#include "drivers/konami/timeplt_driver.h"
#include "drivers/konami/trackfld_driver.h"
#include "drivers/konami/twin16_driver.h"
#include "drivers/konami/xmen_driver.h"
#include "drivers/konami/yiear_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/konami/gyruss_fixture.h"
#include "tests/drivers/konami/k054539_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/drivers/konami/main_program_fixture.h"
#include "tests/drivers/konami/twin16_fixture.h"

namespace tonetable {

namespace {

using namespace konamitest;

boardtest::CatalogueTitle Prog(const std::vector<uint8_t>& program, int code) {
  return {.members = {{"prog.bin", program}}, .roms = {{"code", "prog.bin"}}, .code = code};
}

// The 054539 boards' Z80 program (the chip at E000h, the code at F002h)
// keys the square wave for code 1.
boardtest::CatalogueTitle PolycommTitle() {
  return {.members = {{"prog.bin", k054539test::Program(0xE000, 0xF002)}, {"pcm.bin", k054539test::SquarePcm()}},
          .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = 1};
}

// The 054539 boards' Z80 program with the chip's registers where `reg`
// places them, the code at `latch`, the stack at `stack`: code 1 keys the
// square.
template <typename Address>
boardtest::CatalogueTitle K054539Title(Address reg, uint16_t latch, uint16_t stack, const std::vector<uint8_t>& more = {}) {
  const std::pair<uint16_t, uint8_t> key_on[] = {
      {0x22F, 0x01}, {0x000, 0x00}, {0x001, 0x00}, {0x002, 0x01}, {0x003, 0x00}, {0x004, 0x00},
      {0x005, 0x88}, {0x008, 0x00}, {0x009, 0x00}, {0x00A, 0x00}, {0x00C, 0x00}, {0x00D, 0x00},
      {0x00E, 0x00}, {0x200, 0x00}, {0x201, 0x01}, {0x214, 0x01}};
  std::vector<uint8_t> on;
  for (const auto& [r, value] : key_on) {
    const uint16_t a = reg(r);
    on.insert(on.end(), {0x3E, value, 0x32, uint8_t(a), uint8_t(a >> 8)});
  }
  on.insert(on.end(), more.begin(), more.end());
  // (the chip's timer pulses the NMI: RETN at 0066h)
  std::vector<uint8_t> program =
      boardtest::Z80HandlerProgram(0x8000, stack, false, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x01, on);
  program[0x66] = 0xED;
  program[0x67] = 0x45;
  return {.members = {{"prog.bin", program}, {"pcm.bin", k054539test::SquarePcm()}},
          .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = 1};
}

// The GX mother board's 68000 program keys 054539 #1's square for code 1.
boardtest::CatalogueTitle GxTitle(const std::string& type) {
  std::vector<boardtest::Member> files = konamitest::ProgramFiles(type);
  files.push_back({"pcm.bin", k054539test::SquarePcm()});
  return {.members = files, .roms = konamitest::ProgramRoms(type), .code = 1};
}

// The 007232 boards with a YM2151: the program polls the latch, which gives
// the code once and FFh after, and keys the tone at the board's YM2151.
// `more` runs after the tone.
boardtest::CatalogueTitle OpmLatchBoard(uint16_t latch, uint16_t opm, uint16_t stack = 0x8FF0,
                                        const std::vector<uint8_t>& more = {}) {
  std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::OpmToneWrites(), opm, uint16_t(opm + 1));
  body.insert(body.end(), more.begin(), more.end());
  return Prog(boardtest::Z80PollProgram(0x8000, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10, body), 0x10);
}

// A YM3812 board whose program polls `latch` for the code and keys the
// tone at `chip` (its data port one above).
boardtest::CatalogueTitle OplLatchBoard(uint16_t latch, uint16_t chip, uint16_t stack,
                                        const std::vector<uint8_t>& more = {}) {
  std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::OplToneWrites(), chip, uint16_t(chip + 1));
  body.insert(body.end(), more.begin(), more.end());
  return Prog(boardtest::Z80PollProgram(0x8000, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10, body), 0x10);
}

// Z80: LD A,value / LD (address),A for each write.
std::vector<uint8_t> Z80Stores(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [address, value] : writes)
    code.insert(code.end(), {0x3E, value, 0x32, uint8_t(address), uint8_t(address >> 8)});
  return code;
}

using chipvoice::Z80DacSquare;
using chipvoice::Z80DacSquareHz;
using chipvoice::Z80Once;
using chipvoice::Z80Placed;

// A 6809 program: reset at 8000h (LDS / ANDCC #EFh / BRA *); the IRQ at
// 8100h reads the code at `cell` and, for 10h and only the first time (the
// flag byte at `flag`), runs `body`; RTI.
std::vector<uint8_t> M6809OnceProgram(uint16_t stack, uint16_t cell, uint16_t flag, const std::vector<uint8_t>& body,
                                      uint16_t vector = 0xFFF8) {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, uint8_t(stack >> 8), uint8_t(stack), 0x1C, 0xEF, 0x20, 0xFE});
  const uint16_t done = static_cast<uint16_t>(0x8100 + 3 + 2 + 2 + 3 + 3 + 2 + 3 + 3 + body.size());
  p.at(0x8100).emit({0xB6, uint8_t(cell >> 8), uint8_t(cell), 0x81, 0x10, 0x27, 0x03, 0x7E, uint8_t(done >> 8),
                     uint8_t(done)});  // LDA cell / CMPA #10h / BEQ +3 / JMP done
  p.emit({0x7D, uint8_t(flag >> 8), uint8_t(flag), 0x27, 0x03, 0x7E, uint8_t(done >> 8), uint8_t(done)});  // TST / BEQ / JMP
  p.emit({0x7C, uint8_t(flag >> 8), uint8_t(flag)});  // INC flag
  p.emit(body).emit({0x3B});
  p.at(vector).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

// A VLM5030 speech ROM as a title's `region`.
boardtest::CatalogueTitle WithSpeech(boardtest::CatalogueTitle t, const char* region = "pcm", size_t size = 0x2000,
                                     int copies = 1) {
  t.members.push_back({"speech.bin", chipvoice::Vlm5030VoicedRom(size, copies)});
  t.roms.push_back({region, "speech.bin"});
  return t;
}

// Two pieces of code one after the other.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Z80: LD A,byte / OUT (port),A for each byte.
std::vector<uint8_t> Z80BytesOut(const std::vector<uint8_t>& bytes, uint8_t port) {
  std::vector<uint8_t> code;
  for (uint8_t b : bytes) code.insert(code.end(), {0x3E, b, 0xD3, port});
  return code;
}

// A program whose NMI returns at once (RETN at 0066h): the board's timer
// pulses it.
std::vector<uint8_t> WithRetn(std::vector<uint8_t> program) {
  program[0x66] = 0xED;
  program[0x67] = 0x45;
  return program;
}

// The SN76489 boards' tone: period 80h.
constexpr uint16_t kSnPeriod = 0x80;

// A 007232 square on channel A: the Fast Lane sample (16 samples a period,
// looped) at pitch 180h, full volume. `reg` gives the address of each
// chip register on the board.
template <typename Address>
std::vector<std::pair<uint16_t, uint8_t>> K007232SquareWrites(Address reg) {
  return {{reg(12), 0xFF}, {reg(13), 0x01}, {reg(0), uint8_t(kFastLanePitch)}, {reg(1), uint8_t(kFastLanePitch >> 8)},
          {reg(2), 0x00},  {reg(3), 0x00},  {reg(4), 0x00},  {reg(5), 0x00}};
}

// A 053260 square: 16 bytes a period (signed, +-70h), 4 KB of it looped on
// channel 0 at rate E00h: clock / 512 bytes a second.
std::vector<uint8_t> K053260SquarePcm() {
  std::vector<uint8_t> pcm(0x1000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i % 16) < 8 ? 0x70 : 0x90;
  return pcm;
}
constexpr double K053260Hz(uint16_t rate) { return 3579545.0 / (4096 - rate) / 16; }
constexpr double k053260SquareHz = K053260Hz(0xE00);
// At rate F00h (874 Hz) when the board's YM2151 sounds its 440 Hz.
constexpr uint16_t k053260HighRate = 0xF00;
std::vector<std::pair<uint16_t, uint8_t>> K053260SquareWrites(uint16_t chip, uint16_t rate = 0xE00) {
  return {{uint16_t(chip + 0x08), uint8_t(rate)}, {uint16_t(chip + 0x09), uint8_t(rate >> 8)}, {uint16_t(chip + 0x0A), 0x00},
          {uint16_t(chip + 0x0B), 0x10}, {uint16_t(chip + 0x0C), 0x00}, {uint16_t(chip + 0x0D), 0x00},
          {uint16_t(chip + 0x0E), 0x00}, {uint16_t(chip + 0x0F), 0x7F}, {uint16_t(chip + 0x2A), 0x01},
          {uint16_t(chip + 0x2C), 0x04}, {uint16_t(chip + 0x2F), 0x02}, {uint16_t(chip + 0x28), 0x01}};
}

// A 051649 square on channel 0 (the SCC page at `page`): the wave +-127,
// period 253, volume 15, key on: clock / (16 x 254) at the boards' 1.5 MHz.
constexpr int kSccPeriod = 253;
constexpr double kSccHz = 1500000.0 / (16.0 * (kSccPeriod + 1));
std::vector<std::pair<uint16_t, uint8_t>> SccSquareWrites(uint16_t page, int period = kSccPeriod) {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  for (uint16_t i = 0; i < 32; ++i) writes.push_back({uint16_t(page + i), uint8_t(i < 16 ? 0x7F : 0x80)});
  writes.insert(writes.end(), {{uint16_t(page + 0x80), uint8_t(period)},
                               {uint16_t(page + 0x81), uint8_t(period >> 8)},
                               {uint16_t(page + 0x8A), 0x0F},
                               {uint16_t(page + 0x8F), 0x01}});
  return writes;
}

// The 6809 boards: reset at 8000h (LDS / ANDCC #EFh / BRA *), the IRQ at
// 8100h reads the code at `cell` and, for 10h, runs the writes (LDA #value /
// STA address); RTI.
std::vector<uint8_t> M6809IrqProgram(uint16_t stack, uint16_t cell,
                                     const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, uint8_t(stack >> 8), uint8_t(stack), 0x1C, 0xEF, 0x20, 0xFE});
  const std::vector<uint8_t> body = HD6309StoreBytes(writes);
  const uint16_t done = static_cast<uint16_t>(0x8100 + 3 + 2 + 2 + 3 + body.size());
  p.at(0x8100).emit({0xB6, uint8_t(cell >> 8), uint8_t(cell), 0x81, 0x10, 0x27, 0x03, 0x7E, uint8_t(done >> 8),
                     uint8_t(done)});  // LDA cell / CMPA #10h / BEQ +3 / JMP done
  p.emit(body).emit({0x3B});
  p.at(0xFFF8).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

// Cue Brick's game program in miniature: the driver's boot loop (at 100h)
// calls the set-up at 10000h and the update at 3412h (both return) and the
// request routine at 2D1Ah with the code in D0, which keys the YM2151
// (C0000h/C0002h) for 10h.
std::vector<boardtest::Member> CueBrickTone() {
  Image p(0x20000);
  p.emit({0x00, 0x04, 0x40, 0x00, 0x00, 0x00, 0x01, 0x00});  // SSP 44000h, PC 100h
  p.at(0x10000).words({0x4E75});
  p.at(0x3412).words({0x4E75});
  p.at(0x2D1A).words({0x0C00, 0x0010, 0x6600, 0x0000});  // CMPI.B #10h,D0 / BNE.W done
  const size_t branch = p.pc - 2;
  for (const auto& [reg, value] : boardtest::OpmToneWrites())
    p.words({0x13FC, reg, 0x000C, 0x0000, 0x13FC, value, 0x000C, 0x0002});
  const size_t done = p.pc;
  p.words({0x4E75});
  p.bytes[branch] = uint8_t((done - branch) >> 8);
  p.bytes[branch + 1] = uint8_t(done - branch);
  return {{"even.bin", p.Half(true, 0x10000)}, {"odd.bin", p.Half(false, 0x10000)}};
}

// The Hornet sound board's 68000 (RAM at 100000h, the RF5C400 at 200000h):
// it waits with STOP; the host command's level-2 interrupt reads the
// code's low byte (host register 3, 300006h) and for 10h loops channel 0
// over a square of 100 sample words at 44,100 words a second. The program
// file holds little-endian words.
constexpr int kRf5c400SquareWords = 100;
constexpr double kRf5c400SquareHz = 44100.0 / kRf5c400SquareWords;
// GTI Club has its RAM at 200000h and the chip at 400000h.
std::vector<uint8_t> HornetToneProgram(uint32_t ram = 0x100000, uint32_t chip = 0x200000) {
  Image p(0x1000);
  p.long_be(ram + 0xFF00).long_be(0x400);
  p.at(0x64).long_be(0x600);  // level 1: the timer
  p.at(0x68).long_be(0x500);  // level 2: the host command
  p.at(0x400).words({0x46FC, 0x2000, 0x4E72, 0x2000, 0x60FA});  // MOVE #$2000,SR / loop: STOP #$2000 / BRA loop
  p.at(0x500).words({0x0C39, 0x0010}).long_be(0x300006).words({0x6600, 0x0000});  // CMPI.B #$10 / BNE.W done
  const size_t branch = p.pc - 2;
  auto reg = [chip](uint32_t r) { return chip + 2 * (0x400 + r); };
  const std::pair<uint32_t, uint16_t> writes[] = {
      {reg(0), 0x0000}, {reg(1), 0x0000},  // start 0
      {reg(2), 0x6800},                     // 44,100 words a second
      {reg(3), uint16_t(12 * kRf5c400SquareWords - 1)}, {reg(4), 0x0000},  // end
      {reg(5), uint16_t(12 * kRf5c400SquareWords)},  // the loop goes back to the start
      {reg(6), 0x0000}, {reg(8), 0x0000},   // centre, 16-bit samples at full volume
      {reg(9), 0x0000}, {reg(12), 0x0080},  // at once, and held
      {chip + 2, 0x0060},                   // key on channel 0
  };
  for (const auto& [address, value] : writes) p.words({0x33FC, value}).long_be(address);  // MOVE.W #value
  const size_t done = p.pc;
  p.words({0x4E73});
  p.bytes[branch] = uint8_t((done - branch) >> 8);
  p.bytes[branch + 1] = uint8_t(done - branch);
  p.at(0x600).words({0x4E73});
  for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) std::swap(p.bytes[i], p.bytes[i + 1]);
  return p.bytes;
}

// The square's words, little-endian: 4000h and 0.
std::vector<uint8_t> Rf5c400SquarePcm() {
  std::vector<uint8_t> pcm(2 * 12 * kRf5c400SquareWords);
  for (size_t w = 0; w < pcm.size() / 2; ++w)
    pcm[2 * w + 1] = (w % kRf5c400SquareWords) < kRf5c400SquareWords / 2 ? 0x40 : 0x00;
  return pcm;
}

// A Twin16 board's every chip at once: the interrupt takes the latch
// (A000h) and, for 10h, keys the YM2151 tone (C000h) and runs `writes`;
// the members are the program and `regions` (name, bytes).
boardtest::CatalogueTitle Twin16AllChips(const std::vector<std::pair<uint16_t, uint8_t>>& writes,
                                         std::vector<std::pair<const char*, std::vector<uint8_t>>> regions) {
  std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xC000, 0xC001);
  const std::vector<uint8_t> more = Z80Stores(writes);
  body.insert(body.end(), more.begin(), more.end());
  boardtest::CatalogueTitle t = Prog(boardtest::Z80HandlerProgram(0x8000, 0x87F0, false, {0x3A, 0x00, 0xA0}, 0x10, body), 0x10);
  for (auto& [region, bytes] : regions) {
    const std::string file = std::string(region) + ".bin";
    t.members.push_back({file, std::move(bytes)});
    t.roms.push_back({region, file});
  }
  return t;
}
// The 007232 at B000h.
std::vector<std::pair<uint16_t, uint8_t>> Twin16K007232() {
  return chipvoice::K007232SquareWrites([](int r) { return uint16_t(0xB000 + r); });
}
// uPD7759 sample 0 where the chip's port is at D000h: reset high (9000h,
// with `more` bits), the number, START low then high through E000h (the
// board inverts it).
std::vector<std::pair<uint16_t, uint8_t>> Twin16Upd(uint8_t more = 0) {
  return {{0x9000, uint8_t(0x02 | more)}, {0xD000, 0x00}, {0xE000, 0x01}, {0xE000, 0x00}};
}
template <typename... Lists>
std::vector<std::pair<uint16_t, uint8_t>> Joined(Lists... lists) {
  std::vector<std::pair<uint16_t, uint8_t>> out;
  (out.insert(out.end(), lists.begin(), lists.end()), ...);
  return out;
}
// TMNT's sample ROM: 20,000 words a second, a square of 80 words (250 Hz)
// at exponent 3, mantissa 512 +- 200.
constexpr double kTmntSquareHz = 20000.0 / 80.0;
std::vector<uint8_t> TmntSquareRom() {
  std::vector<uint8_t> rom(Twin16Driver::kTmntRomSize);
  for (size_t k = 0; k < rom.size() / 2; ++k) {
    const uint16_t word = uint16_t(3 << 13 | ((k % 80) < 40 ? 712 : 312) << 3);
    rom[2 * k] = uint8_t(word);
    rom[2 * k + 1] = uint8_t(word >> 8);
  }
  return rom;
}
// `t` with the 007232 square sample as each of `regions`.
boardtest::CatalogueTitle With007232(boardtest::CatalogueTitle t, std::initializer_list<const char*> regions) {
  for (const char* region : regions) {
    const std::string file = std::string(region) + ".bin";
    t.members.push_back({file, chipvoice::K007232SquareSample()});
    t.roms.push_back({region, file});
  }
  return t;
}
// The 007232 square at `base` (its registers in order).
std::vector<uint8_t> K007232At(uint16_t base) {
  return Z80Stores(chipvoice::K007232SquareWrites([base](int r) { return uint16_t(base + r); }));
}
// The Track & Field boards' DAC square from the 3.58 MHz Z80, at the pitch
// the program counts out (within 0.2 %: the player's recording lands within
// 0.07 %). The band starts above the SN76489 tone's fifth harmonic
// (2185 Hz), which is louder than the DAC.
const boardtest::ToneCheck kTrackFieldDac = {.hz = Z80DacSquareHz(TrackFieldDriver::kCpuClock, 60), .min_rms = 1.0,
                                             .lo_hz = 2200, .hi_hz = 2300, .error = 0.002};
const boardtest::ToneCheck kOplBand = chipvoice::Band({.hz = boardtest::OplToneHz(3579545.0)}, 360, 420);
const boardtest::ToneCheck kTwin16Opm = chipvoice::Band({.hz = boardtest::OpmToneHz(3579545.0)}, 400, 480);

}  // namespace

std::vector<Row> RowsKonami() {
  using namespace konamitest;
  return {
      // The 054539 board (X-Men) with its YM2151 at E800h (4 MHz).
      {"konami", "054539",
       [] {
         return K054539Title([](int r) { return uint16_t(0xE000 + r); }, 0xF002, 0xDFF0,
                             boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xE800, 0xE801));
       },
       {.hz = k054539test::kToneHz, .lo_hz = 900, .hi_hz = 1100}, "", 0,
       {{.hz = boardtest::OpmToneHz(XmenDriver::kOpmClock), .lo_hz = 450, .hi_hz = 540}}},
      {"konami", "054539x2", [] { return PolycommTitle(); }, {.hz = k054539test::kToneHz}},
      // The program keys the second YM3812's tone as it starts.
      {"konami", "battlantis", [] { return Prog(OplToneProgram(0xC000), 1); }, {.hz = boardtest::OplToneHz(3000000.0)}},
      // A-JAX's latch is at E000h and its YM2151 at C000h; Gradius III has
      // them at F010h and F030h.
      // Each with 007232 #1 (A-JAX's at A000h, Gradius III's at F020h).
      {"konami", "ajax", [] { return With007232(OpmLatchBoard(0xE000, 0xC000, 0x8FF0, K007232At(0xA000)), {"pcm", "pcm2"}); },
       kTwin16Opm, "", 0, {chipvoice::K007232Tone()}},
      {"konami", "gradius3", [] { return With007232(OpmLatchBoard(0xF010, 0xF030, 0x8FF0, K007232At(0xF020)), {"pcm"}); },
       kTwin16Opm, "", 0, {chipvoice::K007232Tone()}},
      // Flak Attack and Super Contra: the latch at A000h, the 007232 at
      // B000h, the YM2151 at C000h.
      {"konami", "flakattack",
       [] { return With007232(OpmLatchBoard(0xA000, 0xC000, 0x8FF0, K007232At(0xB000)), {"pcm"}); }, kTwin16Opm, "", 0,
       {chipvoice::K007232Tone()}},
      {"konami", "scontra",
       [] { return With007232(OpmLatchBoard(0xA000, 0xC000, 0x8FF0, K007232At(0xB000)), {"pcm"}); }, kTwin16Opm, "", 0,
       {chipvoice::K007232Tone()}},
      // WEC Le Mans has 1 KB of RAM at 8000h.
      {"konami", "weclemans",
       [] { return With007232(OpmLatchBoard(0xA000, 0xC000, 0x83F0, K007232At(0xB000)), {"pcm"}); }, kTwin16Opm, "", 0,
       {chipvoice::K007232Tone()}},
      // Haunted Castle's latch is at D000h and its YM3812 at A000h;
      // Rollergames reads the code from the 053260 at A000h, its YM3812 at
      // C000h.
      // With its 007232 (B000h) and its 051649 (9800h, period 63: 1,748 Hz
      // at 1.79 MHz).
      {"konami", "hcastle",
       [] {
         std::vector<uint8_t> more = K007232At(0xB000);
         const std::vector<uint8_t> scc = Z80Stores(SccSquareWrites(0x9800, 63));
         more.insert(more.end(), scc.begin(), scc.end());
         return With007232(OplLatchBoard(0xD000, 0xA000, 0x8FF0, more), {"pcm"});
       },
       kOplBand, "", 0,
       {chipvoice::K007232Tone(), {.hz = 1789772.0 / (16.0 * 64), .min_rms = 1.0, .lo_hz = 1650, .hi_hz = 1850}}},
      {"konami", "rollerg",
       [] {
         boardtest::CatalogueTitle t =
             OplLatchBoard(0xA000, 0xC000, 0x87F0, Z80Stores(K053260SquareWrites(0xA000, k053260HighRate)));
         t.members.push_back({"pcm.bin", K053260SquarePcm()});
         t.roms.push_back({"pcm", "pcm.bin"});
         return t;
       },
       kOplBand, "", 0, {{.hz = K053260Hz(k053260HighRate), .min_rms = 1.0, .lo_hz = 800, .hi_hz = 950}}},
      // Blades of Steel's uPD7759 takes its number from the YM2203's port A
      // (register 0Eh, an output by register 07h); reset and START at 3000h.
      {"konami", "bladestl",
       [] {
         boardtest::CatalogueTitle t = Prog(
             M6809OnceProgram(0x0800, 0x6000, 0x0A00,
                              Cat(Cat(M6809OpnWrites(boardtest::OpnToneWrites()), M6809OpnWrites({{0x07, 0x7F}, {0x0E, 0x00}})),
                                  HD6309StoreBytes({{0x3000, 0x01}, {0x3000, 0x03}, {0x3000, 0x01}}))),
             kBladesToneCode);
         t.members.push_back({"upd.bin", chipvoice::Upd7759SineRom()});
         t.roms.push_back({"pcm", "upd.bin"});
         return t;
       },
       {.hz = boardtest::OpnToneHz(3579545.0), .lo_hz = 720, .hi_hz = 900}, "", 0, {chipvoice::Upd7759Tone()}},
      // Combat School's uPD7759: START at 9000h (bit 1), the port at A000h,
      // reset at C000h (bit 0).
      {"konami", "combatsc",
       [] {
         boardtest::CatalogueTitle t = Prog(
             boardtest::Z80HandlerProgram(
                 0x8000, 0x87F0, false, {0x3A, 0x00, 0xD0}, 0x10,
                 Z80Once(0x8400, Cat(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xE000, 0xE001),
                                     Z80Stores({{0xC000, 0x01}, {0xA000, 0x00}, {0x9000, 0x00}, {0x9000, 0x02}})))),
             0x10);
         t.members.push_back({"upd.bin", chipvoice::Upd7759SineRom(0x20000, 0, 16)});
         t.roms.push_back({"pcm", "upd.bin"});
         return t;
       },
       chipvoice::Band({.hz = boardtest::OpnToneHz(3000000.0)}, 600, 700), "", 0, {chipvoice::Upd7759Tone(16)}},
      {"konami", "contra", [] { return Prog(Opm6809Program(kContraLayout), kOpm6809ToneCode); },
       {.hz = boardtest::OpmToneHz(3582071.0)}},
      // Double Dribble's VLM5030: the data at 3000h, START on the YM2203's
      // port A (bit 5; register 07h makes it an output).
      // Jackal: the program polls the flag (7C07h) the code sets, takes the
      // code (7C06h) and keys the YM2151 at 2000h.
      {"konami", "jackal",
       [] {
         Image p(0x10000);
         const std::vector<uint8_t> body = Opm6809Writes(0x2000);
         p.at(0x8000).emit({0x10, 0xCE, 0x43, 0xF0,          // LDS #$43F0
                            0xB6, 0x7C, 0x07, 0x27, 0xFB,    // loop: LDA $7C07 / BEQ loop
                            0x7F, 0x7C, 0x07,                // CLR $7C07
                            0xB6, 0x7C, 0x06, 0x81, 0x10,    // LDA $7C06 / CMPA #$10
                            0x26, 0xF1});                    // BNE loop
         p.emit(body).emit({0x20, 0xFE});
         p.at(0xFFFE).emit({0x80, 0x00});
         return Prog(p.bytes, 0x10);
       },
       {.hz = boardtest::OpmToneHz(ContraDriver::kOpmClock)}},
      {"konami", "ddribble",
       [] {
         std::vector<uint8_t> p = DoubleDribbleProgram();
         std::vector<uint8_t> body = M6809OpnWrites(boardtest::OpnToneWrites());
         const std::vector<uint8_t> speech = Cat(Cat(M6809OpnWrites({{0x07, 0x7F}, {0x0E, 0x00}}), HD6309StoreBytes({{0x3000, 0x00}})),
                                                 M6809OpnWrites({{0x0E, 0x20}, {0x0E, 0x00}}));
         body = Cat(Cat(body, speech), {0x7E, 0x80, 0x04});  // JMP loop
         std::copy(body.begin(), body.end(), p.begin() + 0x8000 + 4 + 21);
         return WithSpeech(Prog(p, kDdribbleToneCode));
       },
       {.hz = boardtest::OpnToneHz(3580000.0), .lo_hz = 700}, "", 0, {chipvoice::Vlm5030Tone(DoubleDribbleDriver::kSpeechClock)}},
      // The start routine calls the sound entry, which loops a square on
      // 007232 #1.
      {"konami", "fastlane",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", FastLaneProgram()}, {"pcm1.bin", FastLaneSquareSample()}},
             .roms = {{"code", "prog.bin"}, {"pcm1", "pcm1.bin"}}, .code = kFastLaneTone};
       },
       {.hz = kFastLaneHz}},
      {"konami", "gberet", [] { return Prog(GreenBeretToneProgram(), kGreenBeretToneCode); },
       {.hz = GreenBeretDriver::kGamePsgClock / (32.0 * kGreenBeretTonePeriod)}},
      {"konami", "ironhors", [] { return Prog(IronHorseProgram(), kIronHorseFmCode); },
       {.hz = boardtest::OpnToneHz(3072000.0)}},
      // Jail Break's NMI handler also speaks phrase 0 (the data at 5000h,
      // START at 4000h bit 1).
      {"konami", "jailbrek",
       [] {
         std::vector<uint8_t> p = JailBreakProgram(false);
         std::vector<uint8_t> tone;
         for (uint8_t b : boardtest::Sn76489ToneBytes(kJailBreakTonePeriod)) tone.insert(tone.end(), {0x86, b, 0xB7, 0x31, 0x00});
         const std::vector<uint8_t> handler = mainprogramtest::M6809RequestHandler(
             0x1001, 0x16CB, 0x16CA, 0x1002, kJailBreakToneCode,
             Cat(tone, HD6309StoreBytes({{0x4000, 0x00}, {0x5000, 0x00}, {0x4000, 0x02}, {0x4000, 0x00}})));
         std::copy(handler.begin(), handler.end(), p.begin() + 0x9000);
         return WithSpeech(Prog(p, kJailBreakToneCode));
       },
       {.hz = 1536000.0 / (32.0 * kJailBreakTonePeriod), .lo_hz = 600}, "", 0,
       {chipvoice::Vlm5030Tone(JailBreakDriver::kSpeechClock)}},
      // Every play restarts the program, whose NMI keys a tone on each
      // chip; the left side has the second chip's, period 80h.
      {"konami", "kontest", [] { return Prog(KonamiTestBoardProgram(), 1); }, {.hz = 1500000.0 / (32.0 * 0x80)}},
      {"konami", "labyrunr", [] { return Prog(LabyrinthProgram(), kLabyrinthTone); },
       {.hz = boardtest::OpnToneHz(kLabyrinthOpnClock)}},
      // The sound task's timers give the interrupts that take the request.
      {"konami", "pingpong", [] { return Prog(mainprogramtest::PingPongProgram(), 0x80 | mainprogramtest::kPingPongTone); },
       {.hz = PingPongDriver::kPsgClock / (32.0 * mainprogramtest::kTonePeriod)}},
      {"konami", "polycomm", [] { return PolycommTitle(); }, {.hz = k054539test::kToneHz}},
      // Premier Soccer has the chip's registers 200h on at E100h; Lethal
      // Enforcers and G.I. Joe run their code to EFFFh, the chip at F800h,
      // the code at FC02h.
      {"konami", "prmrsocr",
       [] { return K054539Title([](int r) { return uint16_t(r >= 0x200 ? 0xE100 + (r & 0xFF) : 0xE000 + r); }, 0xF002, 0xDFF0); },
       {.hz = k054539test::kToneHz}},
      {"konami", "lethal", [] { return K054539Title([](int r) { return uint16_t(0xF800 + r); }, 0xFC02, 0xF7F0); },
       {.hz = k054539test::kToneHz}},
      {"konami", "gijoe", [] { return K054539Title([](int r) { return uint16_t(0xF800 + r); }, 0xFC02, 0xFFF0); },
       {.hz = k054539test::kToneHz}},
      // Rock'n Rage's VLM5030: the data at 2000h, START at 4000h bit 0.
      {"konami", "rocknrage",
       [] {
         return WithSpeech(Prog(M6809OnceProgram(0x7700, 0x5000, 0x7100,
                                                 Cat(Opm6809Writes(0x6000),
                                                     HD6309StoreBytes({{0x4000, 0x00}, {0x2000, 0x00}, {0x4000, 0x01},
                                                                       {0x4000, 0x00}}))),
                                0x10));
       },
       kTwin16Opm, "", 0, {chipvoice::Vlm5030Tone(RocknRageDriver::kVlmClock)}},
      // Shao-lin's Road's tone is on its second SN76489A.
      {"konami", "shaolins", [] { return Prog(mainprogramtest::ShaolinsProgram(), mainprogramtest::kShaolinsTone); },
       {.hz = ShaolinsDriver::kPsg2Clock / (32.0 * mainprogramtest::kShaolinsTonePeriod)}},
      {"konami", "surpatk", [] { return Prog(SurpriseAttackProgram(), kSurpriseAttackToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "systemgx", [] { return GxTitle("systemgx"); }, {.hz = k054539test::kToneHz}},
      {"konami", "timeplt", [] { return Prog(TimePilotProgram(), kTimePilotToneCode); },
       {.hz = 1789772.0 / (16.0 * kTimePilotTonePeriod)}},
      // The Twin16 boards' latch (A000h) and YM2151 (C000h) are where
      // every one of them has them.
      {"konami", "twin16", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "88games", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "blkpanther", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "hcrash", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "salamander", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "thundercross", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "tmnt", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      // The ZR107 board's program is byte-swapped in one file.
      {"konami", "zr107", [] { return GxTitle("zr107"); }, {.hz = k054539test::kToneHz}},
      // Yie Ar Kung-Fu's request handler also speaks phrase 0 (the VLM5030's
      // data at 4B00h, START at 4A00h bit 1).
      // Frogger: the code from the AY's port A (register 0Eh selected at port
      // 80h, read at 40h); the AY's tone on the same ports. Scramble: the
      // code from the second AY (40h/80h), the tone on the first (10h/20h).
      {"konami", "frogger",
       [] {
         return Prog(boardtest::Z80HandlerProgram(0x2000, 0x43F0, false, {0x3E, 0x0E, 0xD3, 0x80, 0xDB, 0x40}, 0x10,
                                                  boardtest::Z80WritesOut(boardtest::AyToneWrites(0x100), 0x80, 0x40)),
                     0x10);
       },
       {.hz = TimePilotDriver::kPsgClockFrogger / (16.0 * 0x100)}},
      {"konami", "scramble",
       [] {
         return Prog(boardtest::Z80HandlerProgram(0x3000, 0x8FF0, false, {0x3E, 0x0E, 0xD3, 0x40, 0xDB, 0x80}, 0x10,
                                                  boardtest::Z80WritesOut(boardtest::AyToneWrites(0x100), 0x10, 0x20)),
                     0x10);
       },
       {.hz = TimePilotDriver::kPsgClockFrogger / (16.0 * 0x100)}},
      // Circus Charlie: the latch at 6000h with the interrupt, the first
      // SN76489A at A001h.
      {"konami", "circusc",
       [] {
         return Prog(boardtest::Z80HandlerProgram(0x4000, 0x43F0, false, {0x3A, 0x00, 0x60}, 0x10,
                                                  boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kSnPeriod), 0xA001)),
                     0x10);
       },
       {.hz = GreenBeretDriver::kCircusPsgClock / (32.0 * kSnPeriod)}},
      {"konami", "yiear",
       [] {
         std::vector<uint8_t> p = mainprogramtest::YieArProgram(0x06);
         const std::vector<uint8_t> handler = mainprogramtest::M6809RequestHandler(
             mainprogramtest::kYieArIrqs, YieArDriver::kCodeFlag, YieArDriver::kCodeCell, mainprogramtest::kYieArLast,
             mainprogramtest::kYieArTone,
             Cat(mainprogramtest::M6809Tone(mainprogramtest::kTonePeriod, 0x4900),
                 HD6309StoreBytes({{0x4A00, 0x00}, {0x4B00, 0x00}, {0x4A00, 0x02}, {0x4A00, 0x00}})));
         std::copy(handler.begin(), handler.end(), p.begin() + 0x9000);
         return WithSpeech(Prog(p, mainprogramtest::kYieArTone));
       },
       {.hz = YieArDriver::kPsgClock / (32.0 * mainprogramtest::kTonePeriod), .lo_hz = 600}, "", 0,
       {chipvoice::Vlm5030Tone(YieArDriver::kSpeechClock)}},
      // The 007232 boards with a YM2151 and the mailbox cell: Crime
      // Fighters' code at C000h with the interrupt, the chip at A000h;
      // Chequered Flag's at D000h, the chip at C000h.
      {"konami", "crimfght",
       [] {
         return With007232(Prog(boardtest::Z80HandlerProgram(0x8000, 0x8800, false, {0x3A, 0x00, 0xC0}, 0x10,
                                                  Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xA000, 0xA001),
                                                      K007232At(0xE000))),
                     0x10), {"pcm"});
       },
       kTwin16Opm, "", 0, {chipvoice::K007232Tone()}},
      {"konami", "chqflag",
       [] {
         return With007232(Prog(boardtest::Z80HandlerProgram(0x8000, 0xF000, false, {0x3A, 0x00, 0xD0}, 0x10,
                                                  Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xC000, 0xC001),
                                                      K007232At(0xB000))),
                     0x10), {"pcm", "pcm2"});
       },
       kTwin16Opm, "", 0, {chipvoice::K007232Tone()}},
      // Spy: the latch at D000h, the YM3812 at C000h. Bottom of the Ninth
      // has no FM chip: 007232 #1 (A000h) loops a square.
      {"konami", "spy",
       [] {
         return With007232(Prog(boardtest::Z80HandlerProgram(0x8000, 0x8800, false, {0x3A, 0x00, 0xD0}, 0x10,
                                                  Z80Once(0x8400, Cat(boardtest::Z80WritesStore(boardtest::OplToneWrites(), 0xC000, 0xC001),
                                                      K007232At(0xA000)))),
                     0x10), {"pcm1", "pcm2"});
       },
       kOplBand, "", 0, {chipvoice::K007232Tone()}},
      {"konami", "bottom9",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", boardtest::Z80HandlerProgram(
                                          0x8000, 0x8800, false, {0x3A, 0x00, 0xD0}, 0x10,
                                          Z80Stores(K007232SquareWrites([](int r) { return uint16_t(0xA000 + r); })))},
                         {"pcm1.bin", FastLaneSquareSample()}},
             .roms = {{"code", "prog.bin"}, {"pcm1", "pcm1.bin"}}, .code = 0x10};
       },
       {.hz = kFastLaneHz}},
      // Main Event: the latch at A000h, the 007232 at B000h, the uPD7759's
      // port at 9000h (reset and START at E000h); the board's NMI comes
      // every 2 ms.
      {"konami", "mainevt",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", WithRetn(boardtest::Z80HandlerProgram(
                                          0x8000, 0x8800, false, {0x3A, 0x00, 0xA0}, 0x10,
                                          Cat(Z80Stores(K007232SquareWrites([](int r) { return uint16_t(0xB000 + r); })),
                                              Z80Stores({{0xE000, 0x02}, {0x9000, 0x00}, {0xE000, 0x03}, {0xE000, 0x02}}))))},
                         {"pcm.bin", FastLaneSquareSample()},
                         {"upd.bin", chipvoice::Upd7759SineRom()}},
             .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}, {"pcm2", "upd.bin"}}, .code = 0x10};
       },
       chipvoice::Band({.hz = kFastLaneHz}, 380, 500), "", 0, {chipvoice::Upd7759Tone()}},
      // Hot Chase's 6809: the code at 6000h with the IRQ; 007232 #1 at 1000h
      // with its register pairs swapped, channel A's volume at 4000h.
      {"konami", "hotchase",
       [] {
         auto writes = K007232SquareWrites([](int r) { return uint16_t(0x1000 + (r ^ 1)); });
         writes.insert(writes.begin(), {0x4000, 0x0F});
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", M6809IrqProgram(0x7F00, 0x6000, writes)}, {"pcm1.bin", FastLaneSquareSample()}},
             .roms = {{"code", "prog.bin"}, {"pcm1", "pcm1.bin"}}, .code = 0x10};
       },
       {.hz = kFastLaneHz}},
      // Over Drive's 6809 reads the code from 053260 #1 (0400h); the YM2151
      // at 0200h.
      {"konami", "overdrive",
       [] {
         boardtest::CatalogueTitle t = Prog(
             M6809OnceProgram(0x0F00, 0x0400, 0x0900,
                              Cat(Opm6809Writes(0x0200), HD6309StoreBytes(K053260SquareWrites(0x0400, k053260HighRate)))),
             0x10);
         t.members.push_back({"pcm.bin", K053260SquarePcm()});
         t.roms.push_back({"pcm", "pcm.bin"});
         return t;
       },
       kTwin16Opm, "", 0, {{.hz = K053260Hz(k053260HighRate), .min_rms = 1.0, .lo_hz = 800, .hi_hz = 950}}},
      // The 053260 boards: the code in the chip's first register with the
      // interrupt. The listed map has the YM2151 at F800h, the 053260 at
      // FC00h; Golfing Greats has the 053260 alone at F800h.
      {"konami", "053260",
       [] {
         boardtest::CatalogueTitle t =
             Prog(boardtest::Z80HandlerProgram(
                      0x8000, 0xF800, false, {0x3A, 0x00, 0xFC}, 0x10,
                      Z80Once(0xF400, Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xF800, 0xF801),
                                          Z80Stores(K053260SquareWrites(0xFC00, k053260HighRate))))),
                  0x10);
         t.members.push_back({"pcm.bin", K053260SquarePcm()});
         t.roms.push_back({"pcm", "pcm.bin"});
         return t;
       },
       kTwin16Opm, "", 0, {{.hz = K053260Hz(k053260HighRate), .min_rms = 1.0, .lo_hz = 800, .hi_hz = 950}}},
      {"konami", "glfgreat",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", boardtest::Z80HandlerProgram(0x8000, 0xF800, false, {0x3A, 0x00, 0xF8}, 0x10,
                                                                   Z80Stores(K053260SquareWrites(0xF800)))},
                         {"pcm.bin", K053260SquarePcm()}},
             .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
       },
       {.hz = k053260SquareHz}},
      // Track & Field: the latch at 6000h with the interrupt; the SN76489
      // takes the byte latched at A000h on a write to C000h. Hyper Sports and
      // Super Basketball are the same board.
      {"konami", "trackfld",
       [] {
         std::vector<uint8_t> body;
         for (uint8_t b : boardtest::Sn76489ToneBytes(kSnPeriod))
           body.insert(body.end(), {0x3E, b, 0x32, 0x00, 0xA0, 0x32, 0x00, 0xC0});
         // The VLM5030's data at E004h, START on address line 8 (E103h).
         body = Cat(body, Z80Stores({{0xE004, 0x00}, {0xE103, 0x00}, {0xE003, 0x00}}));
         body = Cat(body, {0xC3, 0x00, 0x30});  // then the DAC's square at 3000h
         return WithSpeech(Prog(Z80Placed(boardtest::Z80HandlerProgram(0x4000, 0x4400, false, {0x3A, 0x00, 0x60}, 0x10, body),
                                          0x3000, Z80DacSquare(0xE000, 60)),
                                0x10));
       },
       {.hz = TrackFieldDriver::kPsgClock / (32.0 * kSnPeriod), .lo_hz = 400, .hi_hz = 480}, "", 0,
       {chipvoice::Vlm5030Tone(3579545.0), kTrackFieldDac}},
      // Hyper Sports: the SN76489 takes the byte latched at E001h on a write
      // to E002h; the VLM5030's data at A000h, START on address line 4
      // (C010h).
      {"konami", "hyperspt",
       [] {
         std::vector<uint8_t> body;
         for (uint8_t b : boardtest::Sn76489ToneBytes(kSnPeriod))
           body.insert(body.end(), {0x3E, b, 0x32, 0x01, 0xE0, 0x32, 0x02, 0xE0});
         body = Cat(body, Z80Stores({{0xA000, 0x00}, {0xC010, 0x00}, {0xC000, 0x00}}));
         body = Cat(body, {0xC3, 0x00, 0x30});
         return WithSpeech(Prog(Z80Placed(boardtest::Z80HandlerProgram(0x4000, 0x4400, false, {0x3A, 0x00, 0x60}, 0x10, body),
                                          0x3000, Z80DacSquare(0xE000, 60)),
                                0x10));
       },
       {.hz = TrackFieldDriver::kPsgClock / (32.0 * kSnPeriod), .lo_hz = 400, .hi_hz = 480}, "", 0,
       {chipvoice::Vlm5030Tone(3579545.0), kTrackFieldDac}},
      // Mikie: the latch at 8003h, the first SN76489A at 8002h.
      {"konami", "mikie",
       [] {
         return Prog(boardtest::Z80HandlerProgram(0x4000, 0x4400, false, {0x3A, 0x03, 0x80}, 0x10,
                                                  boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kSnPeriod),
                                                                           0x8002)),
                     0x10);
       },
       {.hz = MikieDriver::kPsg1Clock / (32.0 * kSnPeriod)}},
      // Dive Bomber: the driver's loop keeps the code at E060h; the game's
      // update (2229h, on the NMI) takes it and keys the first SN76489A
      // (port 0) for 10h; the set-up (2193h) returns.
      {"konami", "divebomb",
       [] {
         Image p(0x10000);
         p.at(0x2193).emit({0xC9});
         p.at(0x2229).emit({0x3A, 0x60, 0xE0, 0xFE, 0x10, 0xC0, 0xAF, 0x32, 0x60, 0xE0});
         p.emit(Z80BytesOut(boardtest::Sn76489ToneBytes(kSnPeriod), 0x00)).emit({0xC9});
         return Prog(p.bytes, 0x10);
       },
       {.hz = DiveBombDriver::kPsgClock / (32.0 * kSnPeriod)}},
      // Hexion: the driver's loop calls the game's request routine (5DDEh)
      // with the code; the set-up (0314h) and the update (03E2h) return. The
      // 051649 is at E800h, the MSM6295 at F200h.
      {"konami", "hexion",
       [] {
         Image p(0x20000);
         p.at(0x0314).emit({0xC9});
         p.at(0x03E2).emit({0xC9});
         p.at(0x5DDE)
             .emit({0xFE, 0x10, 0xC0})
             .emit(Z80Stores(SccSquareWrites(0xE800)))
             .emit(chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xF200))
             .emit({0xC9});
         return chipvoice::WithOkiRom(Prog(p.bytes, 0x10));
       },
       chipvoice::Band({.hz = kSccHz}, 330, 420), "", 0, {chipvoice::Band(chipvoice::OkiTone(8080), 950, 1080)}},
      // Tsururin-kun: straight into the driver's request loop (170Eh),
      // which calls 424Bh with the code; the 051649 at 9800h, the uPD7759's
      // port at 8D00h (reset and START, inverted, at 8900h). The other games
      // of the board are the same path.
      {"konami", "tsururinkun",
       [] {
         Image p(0x10000);
         p.emit({0xF3, 0x31, 0x00, 0x88, 0xC3, 0x0E, 0x17});
         p.at(0x424B)
             .emit({0xFE, 0x10, 0xC0})
             .emit(Z80Stores(SccSquareWrites(0x9800)))
             .emit(Z80Stores({{0x8900, 0x03}, {0x8D00, 0x00}, {0x8900, 0x02}}))
             .emit({0xC9});
         boardtest::CatalogueTitle t = Prog(p.bytes, 0x10);
         t.members.push_back({"upd.bin", chipvoice::Upd7759SineRom()});
         t.roms.push_back({"pcm", "upd.bin"});
         return t;
       },
       chipvoice::Band({.hz = kSccHz}, 330, 400), "", 0, {chipvoice::Upd7759Tone()}},
      // GX400: the latch at E001h with the interrupt, AY #1 at E006h/E106h.
      {"konami", "gx400",
       [] {
         return Prog(boardtest::Z80HandlerProgram(0x8000, 0x8000, false, {0x3A, 0x01, 0xE0}, 0x10,
                                                  boardtest::Z80WritesStore(boardtest::AyToneWrites(0x100), 0xE006,
                                                                            0xE106)),
                     0x10);
       },
       {.hz = Gx400Driver::kPsgClock / (16.0 * 0x100)}},
      // Gyruss: the code at 8000h with the interrupt, AY #1 on ports 00h/02h;
      // the 8039 idles.
      {"konami", "gyruss",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"z80.bin", boardtest::Z80HandlerProgram(
                                         0x6000, 0x6400, false, {0x3A, 0x00, 0x80}, 0x10,
                                         boardtest::Z80WritesOut(boardtest::AyToneWrites(0x100), 0x00, 0x02))},
                         {"sub.bin", gyrusstest::GyrussSubProgram()}},
             .roms = {{"code", "z80.bin"}, {"sub", "sub.bin"}}, .code = 0x10};
       },
       {.hz = GyrussDriver::kPsgClock / (16.0 * 0x100)}},
      // Mega Zone: the program polls the request code (E01Ah; 12h is not a
      // countdown code), the AY on ports 00h/02h.
      {"konami", "megazone",
       [] {
         return Prog(boardtest::Z80PollProgram(0x2000, 0xE700, {0x3A, 0x1A, 0xE0}, 0x12,
                                               boardtest::Z80WritesOut(boardtest::AyToneWrites(0x100), 0x00, 0x02)),
                     0x12);
       },
       {.hz = MegaZoneDriver::kPsgClock / (16.0 * 0x100)}},
      // Hornet; GTI Club is the same board with another map.
      {"konami", "hornet",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", HornetToneProgram()}, {"pcm.bin", Rf5c400SquarePcm()}},
                                          .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
       },
       {.hz = kRf5c400SquareHz}},
      {"konami", "gticlub",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", HornetToneProgram(0x200000, 0x400000)}, {"pcm.bin", Rf5c400SquarePcm()}},
             .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
       },
       {.hz = kRf5c400SquareHz}},
      {"konami", "cuebrick",
       [] {
         return boardtest::CatalogueTitle{.members = CueBrickTone(),
                                          .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      // The Twin16 boards' every chip with the YM2151's tone: the 007232 at
      // B000h, the uPD7759 (D000h, reset 9000h, START E000h) of TWIN16 and
      // TMNT, TMNT's sample player (9000h bit 2), 88 Games' two uPD7759s
      // (the port at 9000h, select, reset and START at E000h) and Hyper
      // Crash's VLM5030 (D000h, START F000h bit 1; the upper half of its ROM
      // read).
      {"konami", "twin16",
       [] {
         return Twin16AllChips(Joined(Twin16K007232(), Twin16Upd()),
                               {{"pcm", chipvoice::K007232SquareSample()}, {"pcm2", chipvoice::Upd7759SineRom(0x80000)}});
       },
       kTwin16Opm, "all", 0, {chipvoice::K007232Tone(), chipvoice::Upd7759Tone()}},
      {"konami", "tmnt",
       [] {
         return Twin16AllChips(Joined(Twin16K007232(), Twin16Upd(0x04)), {{"pcm", chipvoice::K007232SquareSample()},
                                                                         {"pcm2", chipvoice::Upd7759SineRom()},
                                                                         {"pcm3", TmntSquareRom()}});
       },
       kTwin16Opm, "all", 0,
       {chipvoice::K007232Tone(), chipvoice::Upd7759Tone(),
        {.hz = kTmntSquareHz, .min_rms = 1.0, .lo_hz = 200, .hi_hz = 300}}},
      {"konami", "blkpanther",
       [] { return Twin16AllChips(Twin16K007232(), {{"pcm", chipvoice::K007232SquareSample()}}); }, kTwin16Opm, "all",
       0, {chipvoice::K007232Tone()}},
      {"konami", "88games",
       [] {
         return Twin16AllChips({{0xE000, 0x02}, {0x9000, 0x00}, {0xE000, 0x03}, {0xE000, 0x02}},
                               {{"pcm", chipvoice::Upd7759SineRom()}, {"pcm2", chipvoice::Upd7759SineRom()}});
       },
       kTwin16Opm, "all", 0, {chipvoice::Upd7759Tone()}},
      {"konami", "hcrash",
       [] {
         return Twin16AllChips(Joined(Twin16K007232(), std::vector<std::pair<uint16_t, uint8_t>>{
                                                           {0xF000, 0x00}, {0xD000, 0x00}, {0xF000, 0x02}, {0xF000, 0x00}}),
                               {{"pcm", chipvoice::K007232SquareSample()}, {"pcm2", chipvoice::Vlm5030VoicedRom(0x4000, 2)}});
       },
       kTwin16Opm, "all", 0, {chipvoice::K007232Tone(), chipvoice::Vlm5030Tone(3579545.0)}},
  };
}

}  // namespace tonetable
