// Tone rows of the boards in families k to z that the other row files left
// unsounded: subtypes whose map, ports or latch differ from the row of their
// class, and chips of a board that its first row leaves silent.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/alpha/kyros_driver.h"
#include "drivers/konami/gx400_driver.h"
#include "drivers/konami/gyruss_driver.h"
#include "drivers/konami/megazone_driver.h"
#include "drivers/metro/metro_m68k_single_driver.h"
#include "drivers/namco/h8c352_driver.h"
#include "drivers/namco/s22_driver.h"
#include "drivers/nichibutsu/crazyclimber2_driver.h"
#include "drivers/nichibutsu/nbmj8991_driver.h"
#include "drivers/nichibutsu/terracresta_driver.h"
#include "drivers/nmk/nmk004_driver.h"
#include "drivers/nmk/thunder_dragon2_driver.h"
#include "drivers/psikyo/psikyo_driver.h"
#include "drivers/suna/suna16_driver.h"
#include "drivers/sunsoft/shanghai3_driver.h"
#include "drivers/taito/mmpanic_driver.h"
#include "drivers/taito/spdheat_driver.h"
#include "drivers/technos/kunio_driver.h"
#include "drivers/technosoft/hyperduel_driver.h"
#include "drivers/tecmo/gemini_driver.h"
#include "drivers/tecmo/tbowl_driver.h"
#include "drivers/toaplan/toaplan_tp_driver.h"
#include "drivers/sega/sega_119_driver.h"
#include "drivers/sega/megadrive_z80_driver.h"
#include "drivers/sega/sega32m_driver.h"
#include "drivers/sega/sega_c2_driver.h"
#include "drivers/sega/sega_s16a_driver.h"
#include "drivers/sharp/x1_driver.h"
#include "drivers/sigma/akazukin_driver.h"
#include "drivers/snk/nextspace_driver.h"
#include "drivers/taito/kage_driver.h"
#include "drivers/taito/kikikai_driver.h"
#include "drivers/technos/bigprowr_driver.h"
#include "drivers/technos/ddragon_driver.h"
#include "drivers/tehkan/bombjack_driver.h"
#include "drivers/tehkan/worldcup_driver.h"
#include "drivers/upl/ninjakid_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/families/seta_x1_title.h"
#include "tests/drivers/fm7/fm7_fixture.h"
#include "tests/drivers/metro/metro7810_fixture.h"
#include "tests/drivers/namco/h8c352_fixture.h"
#include "tests/drivers/namco/s22_fixture.h"
#include "tests/drivers/namco/system86_fixture.h"
#include "tests/drivers/namco/tceptor_fixture.h"
#include "tests/drivers/msx/scc_fixture.h"
#include "tests/drivers/nichibutsu/cop01_fixture.h"
#include "tests/drivers/metro/metro_m68k_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/drivers/sanritsu/jantotsu_fixture.h"
#include "tests/drivers/sega/c2_fixture.h"
#include "tests/drivers/sega/megadrive_fixture.h"
#include "tests/drivers/sega/system18_fixture.h"
#include "tests/support/lzss_encoder.h"
#include "tests/drivers/sega/systeme_ufo_fixture.h"
#include "tests/drivers/seibu/seibu_program.h"
#include "tests/drivers/sharp/x1_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/sunsoft/shanghai3_fixture.h"
#include "tests/drivers/technos/technos_fixture.h"
#include "tests/drivers/technosoft/hyperduel_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"
#include "tests/drivers/toaplan/toaplan_m68k_fixture.h"
#include "tests/drivers/videosystem/videosystem_fixture.h"

namespace tonetable {

namespace {

using boardtest::AyToneWrites;
using setax1::SetaX1Hz;
using setax1::SetaX1Title;
using boardtest::Image;
using boardtest::OpnToneHz;
using boardtest::OpnToneWrites;
using boardtest::OplToneHz;
using boardtest::OplToneWrites;
using boardtest::Z80HandlerProgram;
using boardtest::Z80NmiProgram;
using boardtest::Z80PollProgram;
using boardtest::Z80WritesOut;
using boardtest::Z80WritesStore;

// The Z80-only Mega Drive rows' tones: System 18's YM3438 tone on the
// YM2612 (the master clock / 7, divided by 144) and the PSG's tone of
// mdtest::kTonePeriod on channel 0 (period low, period high, volume 0
// through 7F11h), each in its own band.
const boardtest::ToneCheck kMdFmTone = {.hz = OpnToneHz(MegaDriveZ80Driver::kMasterClock / 7.0) / 2.0, .lo_hz = 600.0};
const boardtest::ToneCheck kMdPsgTone = {.hz = mdtest::ToneHz(), .lo_hz = 200.0, .hi_hz = 600.0};
std::vector<uint8_t> MdPsgTone() {
  std::vector<uint8_t> z;
  for (uint8_t v : {uint8_t(0x80 | (mdtest::kTonePeriod & 0x0F)), uint8_t(mdtest::kTonePeriod >> 4), uint8_t(0x90)})
    z.insert(z.end(), {0x3E, v, 0x32, 0x11, 0x7F});  // LD A,v / LD (7F11h),A
  return z;
}

// An AY-3-8910 period for the rows' tones: clock / 4096 Hz.
constexpr uint16_t kAyPeriod = 0x100;
inline double AyHz(double clock) { return clock / (16.0 * kAyPeriod); }

// A Z80 program that polls `latch` for the code and writes `tone`.
boardtest::CatalogueTitle PollTitle(size_t size, uint16_t stack, uint16_t latch, const std::vector<uint8_t>& tone) {
  return Z80Title(Z80PollProgram(size, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10, tone));
}

using chipvoice::OkiStartBytes;
using chipvoice::OkiTone;

// The Metro uPD7810 board's program with its tone routine (0400h) starting
// the MSM6295's phrase instead: each byte on port A, written by port B's
// write bit falling with the chip's select low (and the FM strobes high).
std::vector<uint8_t> Metro7810OkiProgram(const std::string& type) {
  boardtest::Image p(0);
  p.bytes = metro7810test::ProgramFor(type);
  p.at(0x0400);
  for (uint8_t b : OkiStartBytes()) {
    metro7810test::Put(p, UPD7810_SR_PA, b);
    metro7810test::Put(p, UPD7810_SR_PB, 0xEB);
    metro7810test::Put(p, UPD7810_SR_PB, metro7810test::kIdle);
  }
  p.emit({0xB8});  // RET
  return p.bytes;
}
boardtest::CatalogueTitle Metro7810OkiTitle(const std::string& type) {
  return chipvoice::WithOkiRom(boardtest::CatalogueTitle{.members = {{"prog.bin", Metro7810OkiProgram(type)}},
                                                         .roms = {{"code", "prog.bin", 0}},
                                                         .code = metro7810test::kToneCode});
}

// 68000: MOVE.B #byte,address (word = false) or MOVE.W #byte,address for
// each byte that starts the MSM6295's phrase, from `at` of `p`.
void M68kOkiStart(boardtest::Image& p, size_t at, uint32_t address, bool word) {
  p.at(at);
  for (uint8_t b : OkiStartBytes()) p.words({uint16_t(word ? 0x33FC : 0x13FC), b}).long_be(address);
}
// A 68000 program's even and odd bytes as the "code" items at `base`.
boardtest::CatalogueTitle M68kPair(const std::vector<uint8_t>& program, uint32_t base, int code) {
  boardtest::Image p(0);
  p.bytes = program;
  return {.members = {{"even.bin", p.Half(true, p.bytes.size() / 2)}, {"odd.bin", p.Half(false, p.bytes.size() / 2)}},
          .roms = {{"code", "even.bin", int32_t(base)}, {"code", "odd.bin", int32_t(base + 1)}},
          .code = code};
}

// The MSM5205 boards that play a block of their ROM: the ADPCM of
// chipvoice::OkiPhraseRom from 400h on (the same nibbles), a triangle of 8
// samples at the chip's rate.
boardtest::ToneCheck Msm5205Tone(double rate) { return OkiTone(rate); }
boardtest::CatalogueTitle WithAdpcmRom(boardtest::CatalogueTitle t, const char* region, size_t size) {
  return chipvoice::WithOkiRom(std::move(t), region, size);
}
// A Z80 program whose NMI reads the code at `latch` and, for 10h, makes
// `writes` (address, value).
boardtest::CatalogueTitle NmiStores(size_t size, uint16_t stack, uint16_t latch,
                                    const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  return Z80Title(Z80HandlerProgram(size, stack, true, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10,
                                    chipvoice::Z80Stores(writes)));
}

// The Namco C30 boards: LDAA #v / STAA address (the 6809's LDA / STA) for
// each write, a square (16 steps of F, 16 of 0) at the wave RAM's first
// waveform, then voice 0 at full volume on it. The voice's 20-bit number f
// steps a counter whose 2^21 is one waveform: f x (chip rate) / 2^21 Hz, the
// chip rate half the clock on the stereo C30.
std::vector<uint8_t> M6800Stores(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [address, value] : writes)
    for (uint8_t b : {uint8_t(0x86), value, uint8_t(0xB7), uint8_t(address >> 8), uint8_t(address)}) code.push_back(b);
  return code;
}
std::vector<uint8_t> C30ToneStores(uint16_t wave_ram, uint16_t registers, uint32_t f) {
  std::vector<std::pair<uint16_t, uint8_t>> w;
  for (int i = 0; i < 16; ++i) w.push_back({uint16_t(wave_ram + i), uint8_t(i < 8 ? 0xFF : 0x00)});
  for (auto [reg, value] : std::vector<std::pair<int, uint8_t>>{
           {1, uint8_t(f >> 16)}, {2, uint8_t(f >> 8)}, {3, uint8_t(f)}, {0, 0x0F}, {4, 0x0F}})
    w.push_back({uint16_t(registers + reg), value});
  return M6800Stores(w);
}
constexpr double kC30Clock = 48000.0;
constexpr uint32_t kC30Number = 0x0962F;  // 440 Hz at half the clock
inline double C30Hz(double chip_rate, uint32_t f) { return f * chip_rate / 2097152.0; }

// The 63701X's voice ROM of `size` bytes (up to a bank): the table starts
// sample 1 at 0100h, a square of 2 x 6 bytes (C0h, 40h) to 10h before the
// end, then the end mark. The chip takes clock / 1000 bytes a second, each
// held for whole output frames (7 of 44.1 kHz at 6 MHz), and each slice of
// the mixer starts on a byte, cutting the last one short: a few per cent
// sharp of the square's 44100 / 7 / 12 Hz.
std::vector<uint8_t> N63701XSquareRom(size_t size) {
  boardtest::Image p(size);
  p.at(0).emit({0x01, 0x00});
  for (size_t i = 0x100; i < size - 0x10; ++i) p.bytes[i] = ((i - 0x100) / 6) % 2 ? 0x40 : 0xC0;
  p.bytes[size - 0x10] = 0xFF;
  return p.bytes;
}
inline boardtest::ToneCheck N63701XTone() { return {.hz = 44100.0 / 7 / 12, .error = 0.03}; }

// The boards whose 8039 drives the DAC on its port 1 (Konami's, System 16A's
// uPD7751): from reset
// MOV A,#C0h, then OUTL P1,A / CPL A / MOV R2,#n / DJNZ R2,$ / JMP, 7 + 2n
// of its cycles a half wave; the Z80 idles (DI / JR $, its interrupt at 38h
// a JR $ too). Its pitch is held as a sliced loop's (Gyruss comes out 0.6
// per cent flat, Mega Zone 1.4 per cent sharp).
constexpr int kI8039Wait = 250;
boardtest::CatalogueTitle I8039DacTitle(size_t z80_size, int code, size_t sub_size = 0x1000) {
  boardtest::Image sub(sub_size);
  sub.emit({0x23, 0xC0, 0x39, 0x37, 0xBA, uint8_t(kI8039Wait), 0xEA, 0x06, 0x04, 0x02});
  boardtest::Image z80(z80_size);
  z80.emit({0xF3, 0x18, 0xFE});
  z80.at(0x38).emit({0x18, 0xFE});
  return {.members = {{"z80.bin", z80.bytes}, {"sub.bin", sub.bytes}},
          .roms = {{"code", "z80.bin"}, {"sub", "sub.bin"}}, .code = code};
}
inline double I8039DacHz(double clock) { return clock / (2.0 * (7 + 2 * kI8039Wait)); }

// The multi-PCM's sample 0 for the rows: a header looping 64 samples (a
// square) from 1000h, with the fastest envelope; at octave 0 and F 0 the
// chip plays its rate (44,100 samples a second) of them.
std::vector<uint8_t> MultiPcmSquare() {
  std::vector<uint8_t> pcm(0x10000, 0);
  const uint8_t header[12] = {0x00, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xBF, 0x00, 0xF0, 0xF0, 0x0F, 0x00};
  std::copy(header, header + 12, pcm.begin());
  for (int i = 0; i < 64; ++i) pcm[0x1000 + i] = i < 32 ? 0x40 : 0xC0;
  return pcm;
}
// Slot 0's registers that key sample 0 at octave 0, F 0, full level.
const std::vector<std::pair<uint8_t, uint8_t>> kMultiPcmKey = {{0, 0x00}, {1, 0x00}, {2, 0x00},
                                                               {3, 0x10}, {5, 0x00}, {4, 0x80}};

// The Seibu sound program (seibutest::CommandProgram) that for its code
// starts MSM5205 #0 on blocks 4 to FFh of its region: the start at 4005h,
// the end at 4006h, the go at 401Ah.
boardtest::CatalogueTitle SeibuAdpcm() {
  return WithAdpcmRom({.members = {{"sound.bin", seibutest::CommandProgram(
                                                     {}, {}, 0x4001, 0x4002,
                                                     chipvoice::Z80Stores({{0x4005, 0x04}, {0x4006, 0xFF}, {0x401A, 0x01}}))}},
                       .roms = {{"code", "sound.bin"}}, .code = seibutest::kToneCode},
                      "pcm", 0x10000);
}

// The Taito boards whose NMI comes with the code: the handler reads slot 0
// of the communication chip (`select` picks the slot, the address after it
// gives its byte a nibble at a time, low first) and for 10h makes `writes`.
boardtest::CatalogueTitle TaitoCommNmi(uint16_t select, const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  const uint8_t lo = uint8_t(select), hi = uint8_t(select >> 8), dlo = uint8_t(select + 1), dhi = uint8_t((select + 1) >> 8);
  const std::vector<uint8_t> slot0 = {0xAF, 0x32, lo, hi, 0x3A, dlo, dhi, 0x47, 0x3A, dlo, dhi, 0x07, 0x07, 0x07, 0x07, 0xB0};
  return WithAdpcmRom(Z80Title(Z80HandlerProgram(0x10000, 0x9000, true, slot0, 0x10, chipvoice::Z80Stores(writes))),
                      "pcm", 0x10000);
}

// 6809: LDA #value / STA address for each write.
std::vector<uint8_t> M6809Stores(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [address, value] : writes)
    code.insert(code.end(), {0x86, value, 0xB7, uint8_t(address >> 8), uint8_t(address)});
  return code;
}
// The Technos 6809 boards' program (technostest::M6809IrqProgram, the
// code at 1000h) making `writes` for its code, with the ADPCM ROM.
boardtest::CatalogueTitle TechnosStores(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  return WithAdpcmRom({.members = {{"prog.bin", technostest::M6809IrqProgram(0x0F00, 0x1000, 0x10, M6809Stores(writes),
                                                                              0xFF, {})}},
                       .roms = {{"code", "prog.bin", 0}}, .code = 0x10},
                      "pcm", 0x20000);
}

// The DAC squares: 88h and 78h in turn for ever, each held by a count of
// `n` rounds, the loop's last jump pointing back at `at`, where it is placed.
// Z80, the DAC at port `port`: LD A,v / OUT (port),A / LD B,n / DJNZ $, 50
// + 26 n clocks a period.
std::vector<uint8_t> Z80OutDacSquare(uint8_t port, uint8_t n) {
  std::vector<uint8_t> code;
  for (uint8_t v : {uint8_t(0x88), uint8_t(0x78)}) code.insert(code.end(), {0x3E, v, 0xD3, port, 0x06, n, 0x10, 0xFE});
  code.insert(code.end(), {0xC3, 0x00, 0x00});
  return code;
}
constexpr double Z80OutDacSquareHz(double clock, int n) { return clock / (50.0 + 26.0 * n); }
// 6502, the DAC at `dac`: LDA #v / STA dac / LDX #n / DEX / BNE, then JMP
// `at`: 17 + 10 n cycles a period.
std::vector<uint8_t> M6502DacSquare(uint16_t at, uint16_t dac, uint8_t n) {
  std::vector<uint8_t> code;
  for (uint8_t v : {uint8_t(0x88), uint8_t(0x78)})
    code.insert(code.end(), {0xA9, v, 0x8D, uint8_t(dac), uint8_t(dac >> 8), 0xA2, n, 0xCA, 0xD0, 0xFD});
  code.insert(code.end(), {0x4C, uint8_t(at), uint8_t(at >> 8)});
  return code;
}
constexpr double M6502DacSquareHz(double clock, int n) { return clock / (17.0 + 10.0 * n); }
// A Z80 program that polls for `code` with `read`, then sets the flag
// byte at `flag` to 88h, runs `arm` and idles (with interrupts on unless
// `nmi`); its interrupt (0038h, or 0066h for `nmi`) toggles the flag between
// 88h and 78h and writes it to the DAC at port `dac`: a square of half the
// interrupt's rate.
std::vector<uint8_t> Z80TimedDacSquare(size_t size, uint16_t stack, const std::vector<uint8_t>& read, uint8_t code,
                                       uint16_t flag, const std::vector<uint8_t>& arm, bool nmi, uint8_t dac) {
  Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0xED, 0x56, 0xC3, 0x00, 0x01});
  const std::vector<uint8_t> toggle = {0xF5, 0x3A, uint8_t(flag), uint8_t(flag >> 8), 0xEE, 0xF0,
                                       0x32, uint8_t(flag), uint8_t(flag >> 8), 0xD3, dac, 0xF1};
  p.at(0x0038);
  if (nmi) p.emit({0xFB, 0xED, 0x4D});
  else p.emit(toggle).emit({0xFB, 0xED, 0x4D});
  p.at(0x0066);
  if (nmi) p.emit(toggle).emit({0xED, 0x45});
  else p.emit({0xED, 0x45});
  p.at(0x0100).emit(read).emit({0xFE, code, 0x20, uint8_t(-int(read.size() + 4))});
  p.emit({0x3E, 0x88, 0x32, uint8_t(flag), uint8_t(flag >> 8)}).emit(arm);
  if (!nmi) p.emit({0xFB});
  p.emit({0x18, 0xFE});
  return p.bytes;
}
// A DAC square's tone check: its fundamental, the lowest line.
boardtest::ToneCheck DacTone(double hz) { return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.8, .hi_hz = hz * 1.5}; }
// The same for a loop whose processor runs in the board's slices of whole
// cycles, each ending after its last instruction: held to 2 per cent.
boardtest::ToneCheck SlicedDacTone(double hz) {
  boardtest::ToneCheck c = DacTone(hz);
  c.error = 0.02;
  return c;
}
// A Z80 program whose body jumps to the square placed at 0400h.
constexpr uint16_t kSquareAt = 0x0400;
const std::vector<uint8_t> kJumpToSquare = {0xC3, uint8_t(kSquareAt), uint8_t(kSquareAt >> 8)};
boardtest::CatalogueTitle WithZ80Square(std::vector<uint8_t> program, const std::vector<uint8_t>& square, int code = 0x10) {
  return Z80Title(chipvoice::Z80Placed(std::move(program), kSquareAt, square), code);
}

// The X1's program for its PSG: it polls port 0000h for the play command
// (1) and writes the AY tone through ports 1C00h (register) and 1B00h
// (data) with OUT (C),A, then idles. A title with a song (the YM2151
// subtypes' player asks for song 5) or without.
boardtest::CatalogueTitle X1PsgTitle(bool song) {
  Image m(0x200);
  m.emit({0xF3, 0x31, 0xF0, 0xFF});
  m.emit({0x01, 0x00, 0x00, 0xED, 0x78, 0xFE, 0x01, 0x20, 0xF7});  // LD BC,0 / IN A,(C) / CP 1 / JR NZ
  for (const auto& [reg, value] : AyToneWrites(kAyPeriod))
    m.emit({0x01, 0x00, 0x1C, 0x3E, reg, 0xED, 0x79, 0x01, 0x00, 0x1B, 0x3E, value, 0xED, 0x79});
  m.emit({0x18, 0xFE});
  boardtest::CatalogueTitle t{.members = {{"prog.bin", m.bytes}}, .roms = {{"code", "prog.bin", 0}}, .code = song ? 5 : 1};
  if (song) {
    t.members.push_back({"song5.bin", x1test::ToneSong()});
    t.roms.push_back({"bgm", "song5.bin", 5});
  }
  return t;
}

// The Konami MSX game ROM (scctest::GameRom) played with its PSG's code.
boardtest::CatalogueTitle KonamiPsgTitle() {
  return {.members = {{"game.rom", scctest::GameRom()}}, .roms = {{"code", "game.rom", 0}}, .code = scctest::kPsgToneCode};
}

// A title with the uPD7759 ROM (chipvoice::Upd7759SineRom) as "pcm".
boardtest::CatalogueTitle WithUpd7759Rom(boardtest::CatalogueTitle t) {
  t.members.push_back({"upd.bin", chipvoice::Upd7759SineRom()});
  t.roms.push_back({"pcm", "upd.bin"});
  return t;
}

// The System C game (c2test::Program) whose code routine, for its code,
// sets the SEGA PSG's tone (C00011h) and, with `pcm`, starts uPD7759
// sample 0 (a write in 880000h up; the board given one bank of samples).
constexpr uint16_t kC2PsgPeriod = 300;
boardtest::CatalogueTitle SystemCPsgTitle(bool pcm) {
  boardtest::Image p = c2test::Program();
  p.at(c2test::kProc + 56);  // the tone's branch target
  for (uint8_t b : boardtest::Sn76489ToneBytes(kC2PsgPeriod)) p.words({0x13FC, b}).long_be(0xC00011);
  if (pcm) p.words({0x13FC, 0x00}).long_be(0x880000);
  p.words({0x4E75});
  boardtest::CatalogueTitle t{.members = {{"even.bin", p.Half(true, 0x2000)}, {"odd.bin", p.Half(false, 0x2000)}},
                              .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}},
                              .options = c2test::GameOptions(), .code = c2test::kToneCode};
  if (pcm) {
    t.options.push_back({"pcm_size", int(SegaC2Driver::kBankSize)});
    t = WithUpd7759Rom(std::move(t));
  }
  return t;
}
const boardtest::ToneCheck kC2Psg = {.hz = SegaC2Driver::kPsgClock / (32.0 * kC2PsgPeriod), .lo_hz = 300, .hi_hz = 450};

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
      // The MSM6295s the FM rows of their boards leave silent, each started
      // on phrase 1 (chipvoice::OkiPhraseRom) through the board's own wiring.
      // Metro's uPD7810 boards strobe it from port B (9,090 samples a
      // second).
      {"metro", "daitorid", [] { return Metro7810OkiTitle("daitorid"); }, OkiTone(9090), "oki"},
      {"metro", "dharma", [] { return Metro7810OkiTitle("dharma"); }, OkiTone(9090), "oki"},
      // Dokyusei's request routine (60FCh) stores the phrase's bytes at
      // D00001h (1.056 MHz / 132: 8,000 samples a second).
      {"metro", "dokyusei",
       [] {
         boardtest::Image p(0);
         p.bytes = metrom68ktest::DokyuseiProgram();
         p.at(0x60FC + 14);  // past the code's store and the stop's branch
         for (uint8_t b : OkiStartBytes()) metrom68ktest::MoveB(p, b, 0xD00001);
         p.words({0x4E75});
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"even.bin", metrom68ktest::Half(p.bytes, 0)}, {"odd.bin", metrom68ktest::Half(p.bytes, 1)}},
             .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = 0x21});
       },
       OkiTone(8000), "oki"},
      // The NMK004's routine for the code stores the bytes at F900h, the
      // first MSM6295 (24,242 samples a second).
      {"nmk", "nmk004",
       [] {
         boardtest::Image p(0);
         p.bytes = nmktest::Nmk004Program();
         p.at(0x0100);
         for (uint8_t b : OkiStartBytes()) p.emit({0xEB, 0x00, 0xF9, 0x37, b});  // LD (F900h),b
         p.emit({0x1E});                                                          // RET
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{.members = {{"irom.bin", p.bytes}},
                                                                .roms = {{"irom", "irom.bin"}},
                                                                .code = nmktest::kToneCode},
                                      "pcm1");
       },
       OkiTone(Nmk004Driver::kOkiRate), "oki"},
      // Thunder Dragon 2's program starts the phrase of block 5 with the
      // tone (24,242 samples a second, a triangle of 16), heard between
      // the YM2203 sine's fourth and fifth harmonics.
      {"nmk", "tdragon2",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"code.bin", nmktest::ThunderDragon2Program()}, {"pcm1.bin", nmktest::PhraseBlock()}},
             .roms = {{"code", "code.bin"}, {"pcm1", "pcm1.bin", 0x50000}}, .code = nmktest::kToneCode};
       },
       chipvoice::Band(OkiTone(ThunderDragon2Driver::kOkiRate, 16), 1450, 1580), "oki"},
      // Mahou Daisakusen's (and Battle Garegga's) MSM6295 at E004h, 7,575
      // samples a second.
      {"raizing", "mahou", [] { return chipvoice::WithOkiRom(PollTitle(0x20000, 0xDFF0, 0xC000, chipvoice::Z80Store(OkiStartBytes(), 0xE004)), "adpcm"); },
       OkiTone(7575), "oki"},
      // Batrider's NMI starts both MSM6295s (ports 82h and 84h: 24,242 and
      // 19,393 samples a second), their phrase banks set to 0 first.
      {"raizing", "batrider",
       [] {
         const std::vector<uint8_t> body =
             chipvoice::Cat(chipvoice::Z80Out({0x00}, 0xC0),
                            chipvoice::Cat(chipvoice::Z80Out({0x00}, 0xC4),
                                           chipvoice::Cat(chipvoice::Z80Out(OkiStartBytes(), 0x82),
                                                          chipvoice::Z80Out(OkiStartBytes(), 0x84))));
         return chipvoice::WithTwoOkiRoms(Z80Title(Z80HandlerProgram(0x10000, 0xFFF0, true, {0xDB, 0x4A}, 0x10, body)),
                                          "adpcm1", "adpcm2");
       },
       OkiTone(24242), "oki", 0, {OkiTone(19393, 12)}},
      // Hyper Duel's sound 68000 runs the program the main one uploads (its
      // chips from 400000h, the MSM6295 at +5); Magical Error's from 800000h
      // (15,625 samples a second).
      {"technosoft", "hyperduel",
       [] {
         using hyperdueltest::kSliceBase;
         boardtest::Image slice(0);
         slice.bytes = hyperdueltest::MainSlice();
         M68kOkiStart(slice, hyperdueltest::kProgram - kSliceBase + 0x100, 0x400005, false);
         slice.words({0x60FE});  // BRA.S *
         const auto roms = hyperdueltest::SplitRoms(slice.bytes);
         return chipvoice::WithOkiRom(
             {.members = {{"a.bin", roms[0]}, {"b.bin", roms[1]}, {"c.bin", roms[2]}, {"d.bin", roms[3]}},
              .roms = {{"code", "a.bin", kSliceBase},
                       {"code", "b.bin", kSliceBase + 2},
                       {"code", "c.bin", kSliceBase + 4},
                       {"code", "d.bin", kSliceBase + 6}},
              .code = 21});
       },
       OkiTone(HyperDuelDriver::kOkiRate), "oki"},
      {"technosoft", "magerror",
       [] {
         boardtest::Image s(0x1000);
         s.long_be(0x3F00).long_be(0x0100);
         M68kOkiStart(s, 0x0100, 0x800005, false);
         s.words({0x60FE});
         return chipvoice::WithOkiRom(M68kPair(s.bytes, 0x68088, 21));
       },
       OkiTone(HyperDuelDriver::kOkiRate), "oki"},
      // Truxton 2's tone routine (27C00h) writes the MSM6295's word at
      // 700010h (24,242 samples a second); Enma Daio's sound routine its
      // word at 500000h (23,674).
      {"toaplan", "truxton2",
       [] {
         boardtest::Image p(0);
         p.bytes = toaplantest::TruxtonGame();
         M68kOkiStart(p, 0x27C00, 0x700010, true);
         p.words({0x4E75});
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{.members = {{"main.bin", p.bytes}},
                                                                .roms = {{"code", "main.bin"}}, .code = 0x10});
       },
       OkiTone(24242), "oki"},
      {"toaplan", "enmadaio",
       [] {
         boardtest::Image p(0);
         p.bytes = toaplantest::MailboxBoardGame(toaplantest::kEnmaDaio);
         M68kOkiStart(p, toaplantest::kEnmaDaio.sound + 0x136, 0x500000, true);
         p.words({0x4E75});
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"main.bin", toaplantest::LowByteFirst(p.bytes)}}, .roms = {{"code", "main.bin"}}, .code = 0x10});
       },
       OkiTone(23674), "oki"},
      // Shanghai III's sound tick, once the tune flag is up, starts the
      // MSM6295 at 20006Fh (8,000 samples a second) where the AY's writes
      // were.
      {"sunsoft", "shangha3",
       [] {
         boardtest::Image full(0);
         full.bytes = shanghai3test::Game();
         full.at(0x1B22 + 14);  // past the flag's test and clear
         for (int i = 0; i < 32; ++i) full.words({0x4E71});  // NOP over the AY's writes
         M68kOkiStart(full, 0x1B22 + 14, 0x20006F, false);
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"even.bin", full.Half(true, 0x40000)}, {"odd.bin", full.Half(false, 0x40000)}},
             .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = 0x10});
       },
       OkiTone(Shanghai3Driver::kOkiRate), "oki"},
      // The TP board 0's V25 stores the phrase's bytes at its chip window's
      // offset 4, the MSM6295 (24,242 samples a second).
      {"toaplan", "tp",
       [] {
         boardtest::Image p(0);
         p.bytes = toaplantest::Swapped(toaplantest::Board0Program());
         p.at(0x7A051);
         toaplantest::MovDs(p, 0);
         for (uint8_t b : OkiStartBytes()) toaplantest::StoreByte(p, 4, b);
         toaplantest::Idle(p);
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{.members = {{"code.bin", toaplantest::Swapped(p.bytes)}},
                                                                .roms = {{"code", "code.bin"}},
                                                                .options = {{"subtype", 0}}, .code = 0x10});
       },
       OkiTone(24242), "oki"},
      // Quiz Panicuru's game, stored low byte first: the start goes to the
      // main loop the board writes at 3B0Ch; the level-4 routine starts the
      // phrase at 104000h when the code word at 18FFF0h is 10h, clears it
      // and releases the line at 175002h (24,242 samples a second).
      {"nmk", "quizpani",
       [] {
         boardtest::Image p(0x80000);
         p.at(0).long_be(0x18FF00).long_be(0x1000);
         p.at(0x70).long_be(0x2000);
         p.at(0x1000).words({0x4EF9, 0x0000, 0x3B0C});  // JMP 3B0Ch
         p.at(0x2000).words({0x0C79, 0x0010, 0x0018, 0xFFF0, 0x6616});  // CMPI.W #10h,18FFF0h / BNE.S release
         M68kOkiStart(p, p.pc, 0x104000, true);
         p.words({0x4279, 0x0018, 0xFFF0});  // CLR.W 18FFF0h
         p.words({0x4239, 0x0017, 0x5002, 0x4E73});  // release: CLR.B 175002h / RTE
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"game.bin", toaplantest::LowByteFirst(p.bytes)}}, .roms = {{"code", "game.bin"}}, .code = 0x10},
             "pcm1");
       },
       OkiTone(24242)},
      // The Tecmo NMI boards' MSM5205s (8,000 samples a second), each
      // playing blocks 4 on: Tecmo Bowl's first voice (level E004h, end
      // E000h, start E002h), Gemini Wing's (start C000h, end C400h, level
      // and go C800h) and Rygar's (C000h, D000h, E000h).
      {"tecmo", "tbowl",
       [] {
         return WithAdpcmRom(NmiStores(0x8000, 0xC800, 0xE010, {{0xE004, 0x7F}, {0xE000, 0x7F}, {0xE002, 0x04}}), "pcm",
                             0x8000);
       },
       Msm5205Tone(TbowlDriver::kPcmRate), "pcm"},
      {"tecmo", "gemini",
       [] {
         return WithAdpcmRom(NmiStores(0x8000, 0x8800, 0xC000, {{0xC000, 0x04}, {0xC400, 0x7F}, {0xC800, 0x0F}}), "pcm",
                             GeminiDriver::kPcmSize);
       },
       Msm5205Tone(GeminiDriver::kPcmRate), "pcm"},
      {"tecmo", "rygar",
       [] {
         return WithAdpcmRom(NmiStores(0x4000, 0x4800, 0xC000, {{0xC000, 0x04}, {0xD000, 0x3F}, {0xE000, 0x0F}}), "pcm",
                             GeminiDriver::kPcmSize);
       },
       Msm5205Tone(GeminiDriver::kPcmRate), "pcm"},
      // The Seibu boards' MSM5205 #0: 7,812 samples a second on Dead Angle
      // and Cabal, 9,259 on Kyukyoku no Othello.
      {"seibu", "deadang", &SeibuAdpcm, Msm5205Tone(7812), "pcm"},
      {"tad", "cabal", &SeibuAdpcm, Msm5205Tone(7812), "pcm"},
      {"success", "kothello", &SeibuAdpcm, Msm5205Tone(9259), "pcm"},
      // The Taito mailbox boards' MSM5205s, 8,000 samples a second: Darius
      // plays table sample 1 (from AB97h) at D400h, its level at D000h;
      // Full Throttle's first voice takes its level at D000h, its start at
      // B000h and goes at B400h; Midnight Landing's its level at F800h, the
      // start's middle and high bytes at F000h/F200h, and goes at C000h (to
      // the run of zeros past the ROM).
      {"taito", "darius", [] { return TaitoCommNmi(0xB000, {{0xD000, 0xFF}, {0xD400, 0x01}}); }, Msm5205Tone(8000),
       "pcm"},
      {"taito", "fullt", [] { return TaitoCommNmi(0xA000, {{0xD000, 0xF0}, {0xB000, 0x04}, {0xB400, 0x00}}); },
       Msm5205Tone(8000), "pcm"},
      {"taito", "mlanding",
       [] { return TaitoCommNmi(0xA000, {{0xF800, 0x0F}, {0xF000, 0x04}, {0xF200, 0x00}, {0xC000, 0x00}}); },
       Msm5205Tone(8000), "pcm"},
      // Kunio-kun's sample trigger at 2000h: code 45 plays 2000h bytes from
      // 2000h at 8,000 samples a second. Dodgeball's MSM5205 #0 takes its
      // start (in 512-byte steps) at 3804h, its end at 3802h and goes at
      // 3800h.
      {"technos", "kuniokun", [] { return TechnosStores({{0x2000, 45}}); }, Msm5205Tone(KunioDriver::kSampleRate), "pcm"},
      {"technos", "nkdodge", [] { return TechnosStores({{0x3804, 0x02}, {0x3802, 0x7F}, {0x3800, 0x00}}); },
       Msm5205Tone(KunioDriver::kSampleRate), "pcm"},
      // Double Dragon's HD6309 sets MSM5205 #0 as Dodgeball's does.
      {"technos", "ddragon", [] { return TechnosStores({{0x3804, 0x02}, {0x3802, 0x7F}, {0x3800, 0x00}}); },
       Msm5205Tone(DoubleDragonDriver::kAdpcmRate), "pcm"},
      // World Cup's sample address comes through the first AY's ports A and
      // B (registers 14 and 15, the ports made outputs and the tones off),
      // its end from the word at 4086h; a write at 8000h starts it.
      {"tehkan", "worldcup",
       [] {
         std::vector<uint8_t> body = Z80WritesOut({{7, 0xFF}, {14, 0x00}, {15, 0x04}}, 0x01, 0x00);
         body = chipvoice::Cat(body, chipvoice::Z80Stores({{0x4086, 0xFF}, {0x4087, 0x7F}, {0x8000, 0x00}}));
         return WithAdpcmRom(PollTitle(0x4000, 0x47F0, WorldCupDriver::kLatch, body), "pcm", WorldCupDriver::kPcmSize);
       },
       Msm5205Tone(WorldCupDriver::kAdpcmRate), "pcm"},
      // The DACs, each written by its board's processor for its code in a
      // square of the loop's period (the boards whose processor is run
      // slice by slice without carrying the cycles a slice's last
      // instruction overran keep a timed loop's pitch only to within about
      // 1 %, so theirs toggle on the board's own timer instead).
      // Triple Wing's code at port 00h, its second DAC at port 02h; the
      // Terra Cresta and Crazy Climber 2 boards take code x 2 + 1 at port
      // 06h, their first DAC at port 02h.
      {"nichibutsu", "triplew1",
       [] {
         boardtest::Image p(0x1000);
         p.emit({0xF3, 0xDB, 0x00, 0xFE, 0x10, 0x20, 0xFA}).emit(kJumpToSquare);
         return WithZ80Square(p.bytes, Z80OutDacSquare(0x02, 200));
       },
       DacTone(Z80OutDacSquareHz(Nbmj8991Driver::kCpuClock, 200)), "dac"},
      {"nichibutsu", "terracre",
       [] { return WithZ80Square(cop01test::PollingProgram(0x21, kJumpToSquare), Z80OutDacSquare(0x02, 200)); },
       DacTone(Z80OutDacSquareHz(TerraCrestaDriver::kCpuClock, 200)), "dac"},
      {"nichibutsu", "terracra",
       [] { return WithZ80Square(cop01test::PollingProgram(0x21, kJumpToSquare), Z80OutDacSquare(0x02, 200)); },
       DacTone(Z80OutDacSquareHz(TerraCrestaDriver::kCpuClock, 200)), "dac"},
      // Sega 119 takes the code at port 04h; its NMI, once enabled (port
      // 02h, bit 6), comes every 256 us; the DAC at port 03h.
      {"sega", "119",
       [] { return Z80Title(Z80TimedDacSquare(0x4000, 0x83F0, {0xDB, 0x04}, 0x10, 0x8000, {0x3E, 0x40, 0xD3, 0x02}, true, 0x03)); },
       DacTone(0.5 / Sega119Driver::kNmiPeriod), "dac"},
      // Meijinsen's code comes through its PSG's port A; its 8,400 Hz
      // interrupt writes the DAC at port 04h.
      {"snk", "meijinsn",
       [] {
         return Z80Title(Z80TimedDacSquare(0x8000, 0x8800, {0x3E, 0x0E, 0xD3, 0x00, 0xDB, 0x01}, 0x10, 0x8000, {}, false, 0x04));
       },
       DacTone(8400.0 / 2), "dac"},
      // Crazy Climber 2's 7,680 Hz interrupt writes its first DAC (port
      // 02h) once code x 2 + 1 has come at port 06h.
      {"nichibutsu", "cclimbr2",
       [] { return Z80Title(Z80TimedDacSquare(0x1000, 0xFFF0, {0xDB, 0x06}, 0x21, 0xFF00, {}, false, 0x02)); },
       DacTone(7680.0 / 2), "dac"},
      // Big Pro Wrestling's 6502 IRQ writes its DAC at 2004h.
      {"technos", "bigprowr",
       [] {
         Image p(0x10000);
         p.at(0x8000).emit({0xA2, 0xFF, 0x9A, 0x58, 0x4C, 0x04, 0x80});  // LDX #FFh / TXS / CLI / JMP *
         p.at(0x8100).emit({0xAD, 0x07, 0x20, 0xC9, 0x10, 0xF0, 0x01, 0x40});  // LDA 2007h / CMP #10h / BEQ / RTI
         p.emit(M6502DacSquare(uint16_t(p.pc), 0x2004, 100));
         p.at(0x8200).emit({0x40});
         p.at(0xFFFA).word_le(0x8200).word_le(0x8000).word_le(0x8100);
         return Z80Title(p.bytes);
       },
       DacTone(M6502DacSquareHz(BigprowrDriver::kCpuClock, 100)), "dac"},
      // The PSGs beside the boards' FM chips. Best of Best's AY at
      // C002h/C003h (its code at F800h); The First Funky Fighter's NMI takes
      // the code at port 02h, its AY selected at port 0Eh and written at
      // 0Ch; Super Dead Heat's YM2149 #1 at D200h/D201h (the code in latch 0,
      // D800h).
      {"suna", "bestbest", [] { return PollTitle(0x8000, 0xE800, 0xF800, Z80WritesStore(AyToneWrites(kAyPeriod), 0xC002, 0xC003)); },
       {.hz = AyHz(SunA16Driver::kPsgClock)}, "psg"},
      {"taito", "funkyfig",
       [] {
         return Z80Title(Z80HandlerProgram(0x6000, 0x6600, true, {0xDB, 0x02}, 0x21,
                                           Z80WritesOut(AyToneWrites(kAyPeriod), 0x0E, 0x0C)),
                         0x21);
       },
       {.hz = AyHz(MmPanicDriver::kPsgClock)}},
      {"taito", "spdheat", [] { return PollTitle(0x8000, 0xC800, 0xD800, Z80WritesStore(AyToneWrites(kAyPeriod), 0xD200, 0xD201)); },
       {.hz = AyHz(SDHDriver::kPsgClock)}, "psg"},
      // Jantotsu's command loop hands a tune code (80h) to the game's tune
      // routine (43AAh), which here sets SN76489 #1's tone at port 00h.
      {"sanritsu", "jantotsu",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"game.bin", chipvoice::Z80Extended(jantotsufix::GameProgram(), 0x43AA,
                                                             chipvoice::Z80Out(boardtest::Sn76489ToneBytes(200), 0x00))}},
             .roms = {{"code", "game.bin"}}, .code = 0x80};
       },
       {.hz = 3072000.0 / (32.0 * 200)}, "psg"},
      // The X1's own PSG beside its FM board: the AY-3-8910 of the YM2203
      // board, the YM2149 of the X1turboZ's YM2151 one (2 MHz).
      {"x1", "opn", [] { return X1PsgTitle(false); }, {.hz = AyHz(X1Driver::kPsgClock)}, "psg"},
      {"x1", "opm", [] { return X1PsgTitle(true); }, {.hz = AyHz(X1Driver::kPsgClock)}, "psg"},
      // Ys's board (an FM-7 with the FM sound card): the Falcom program's
      // PSG form writes the FM-7's own AY-3-8910 through FD0Dh/FD0Eh.
      {"mucomfm", "ys",
       [] {
         fm7test::Asm program = fm7test::FalcomProgram(true);
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", program.Build(0x1000, 0x1200)},
                         {"vec.bin", program.Build(0xFFFE, 0x10000)},
                         {"song1.bin", fm7test::FalcomPsgSong()}},
             .roms = {{"code", "prog.bin", 0x1000}, {"code", "vec.bin", 0xFFFE}, {"bgm", "song1.bin", 1}},
             .code = 0x1010};
       },
       {.hz = fm7test::kPsgHz}, "psg"},
      // The Konami game ROM's PSG code on the SCC and SCC+ cartridges: the
      // MSX's own AY-3-8910.
      {"msx", "scc", &KonamiPsgTitle, {.hz = scctest::kPsgHz, .lo_hz = 100, .hi_hz = 4000}, "psg"},
      {"msx", "scc+", &KonamiPsgTitle, {.hz = scctest::kPsgHz, .lo_hz = 100, .hi_hz = 4000}, "psg"},
      // The uPD7759s (640 kHz), each given sample 0 and a rising START:
      // Rabio Lepus's interrupt takes the code at F200h, lets the chip out
      // of reset (F400h bit 7, bank 0) and writes the number at F600h;
      // The Namco C30s: System 1's 6809 and System 86's HD63701 write the
      // square and voice 0 from reset, Thunder Ceptor's HD63701 beside the
      // 6502; the 63701X voice of System 86 and Thunder Ceptor starts from
      // the code's sample number (2xxh), the latter's ROM with its first
      // bytes swapped and moved by 80h as the board's ROM is.
      {"namco", "system1",
       [] {
         boardtest::Image p(0x20000);
         p.emit({0x10, 0xCE, 0x9F, 0x00}).emit(C30ToneStores(0x5000, 0x5100, kC30Number)).emit({0x20, 0xFE});
         p.at(0x3FFE).emit({0xC0, 0x00});
         return boardtest::CatalogueTitle{.members = {{"code.bin", p.bytes}}, .roms = {{"code", "code.bin"}},
                                          .code = 0x01};
       },
       {.hz = C30Hz(kC30Clock / 2, kC30Number)}, "c30"},
      {"namco", "system86",
       [] {
         boardtest::Image p(0xC000);
         p.emit({0x8E, 0x01, 0xFF}).emit(C30ToneStores(0x1000, 0x1100, kC30Number / 2)).emit({0x20, 0xFE});
         p.at(0xBFFE).emit({0x40, 0x00});
         return boardtest::CatalogueTitle{.members = {{"code.bin", p.bytes}}, .roms = {{"code", "code.bin", 0x4000}},
                                          .code = 0x01};
       },
       {.hz = C30Hz(kC30Clock, kC30Number / 2)}, "c30"},
      {"namco", "system86",
       [] {
         boardtest::Image p(0xC000);
         p.emit({0x8E, 0x01, 0xFF, 0x20, 0xFE});
         p.at(0xBFFE).emit({0x40, 0x00});
         return boardtest::CatalogueTitle{.members = {{"code.bin", p.bytes}, {"pcm.bin", N63701XSquareRom(0x10000)}},
                                          .roms = {{"code", "code.bin", 0x4000}, {"pcm", "pcm.bin", 0}},
                                          .code = 0x201};
       },
       N63701XTone(), "voice"},
      {"namco", "tceptor",
       [] {
         boardtest::Image mcu(TceptorDriver::kRegionSize);
         mcu.at(0x8000).emit({0x8E, 0x00, 0xFF}).emit(C30ToneStores(0x1000, 0x1100, kC30Number / 2)).emit({0x20, 0xFE});
         mcu.at(0xFFFE).emit({0x80, 0x00});
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", tceptortest::MainProgram()}, {"sub.bin", tceptortest::SubRom()}, {"mcu.bin", mcu.bytes}},
             .roms = {{"main", "main.bin"}, {"sub", "sub.bin"}, {"mcu", "mcu.bin"}}, .code = 0x12};
       },
       {.hz = C30Hz(kC30Clock, kC30Number / 2)}, "c30"},
      {"namco", "tceptor",
       [] {
         boardtest::Image sub(TceptorDriver::kRegionSize);
         const std::vector<uint8_t> voice = N63701XSquareRom(0x8000);
         std::copy(voice.begin(), voice.end(), sub.bytes.begin() + 0x8000);
         sub.bytes[0x8000] = 0x00;  // read back as 01h 00h
         sub.bytes[0x8001] = 0x81;
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", tceptortest::MainProgram()}, {"sub.bin", sub.bytes}, {"mcu.bin", tceptortest::McuProgram()}},
             .roms = {{"main", "main.bin"}, {"sub", "sub.bin"}, {"mcu", "mcu.bin"}}, .code = 0x201};
       },
       N63701XTone(), "voice"},
      // System 2's 6809 keys C140 voice 0 from reset on a looped square of
      // 16 bytes at the PCM ROM's start: f x 2 x 21333 / 65536 bytes a
      // second.
      {"namco", "system2",
       [] {
         boardtest::Image p(0x20000);
         p.emit({0x10, 0xCE, 0x9F, 0x00});
         p.emit(M6800Stores({{0x5000, 0x80}, {0x5001, 0x80}, {0x5002, 0x40}, {0x5003, 0x00}, {0x5004, 0x00},
                             {0x5006, 0x00}, {0x5007, 0x00}, {0x5008, 0x00}, {0x5009, 0x10}, {0x500A, 0x00},
                             {0x500B, 0x00}, {0x5005, 0x90}}));
         p.emit({0x20, 0xFE});
         p.at(0x3FFE).emit({0xC0, 0x00});
         std::vector<uint8_t> pcm(0x10000, 0);
         for (int i = 0; i < 16; ++i) pcm[i] = i < 8 ? 0x60 : 0xA0;
         return boardtest::CatalogueTitle{.members = {{"code.bin", p.bytes}, {"pcm.bin", pcm}},
                                          .roms = {{"code", "code.bin"}, {"pcm", "pcm.bin"}}, .code = 0x01};
       },
       {.hz = 0x4000 * 2.0 * 21333.0 / 65536.0 / 16.0}, "c140"},
      // Pole Position's Z80 sets voice 0 of the stereo WSG (83C0h on) from
      // reset, both sides at full volume on waveform 0 (the square of the
      // wave ROM's first 32 nibbles): f x 48000 / 2^20 Hz.
      {"namco", "pp",
       [] {
         std::vector<uint8_t> code = {0x31, 0x00, 0x83};
         code = chipvoice::Cat(code, chipvoice::Z80Stores({{0x83C0, 0x8C}, {0x83C1, 0x25}, {0x83C2, 0xF0},
                                                           {0x83C3, 0xFF}, {0x83E3, 0xF0}}));
         code = chipvoice::Cat(code, {0x18, 0xFE});
         std::vector<uint8_t> image(0x8000, 0);
         std::copy(code.begin(), code.end(), image.begin());
         std::vector<uint8_t> wave(512, 0);
         std::fill(wave.begin(), wave.begin() + 16, 0x0F);
         return boardtest::CatalogueTitle{.members = {{"code.bin", image}, {"wave.bin", wave}},
                                          .roms = {{"code", "code.bin"}, {"pcm", "wave.bin"}}, .code = 0x01};
       },
       {.hz = 0x258C * 48000.0 / 1048576.0}},
      // ND-1's H8/3002 keys the C352 at A00000h on the request at 200100h
      // (its program in the bus's own byte order).
      {"namco", "nd1",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"code.bin", h8c352test::ToneProgram(0x200100, 0xA00000)},
                         {"pcm.bin", namcotest::SquarePcm(0x10000, h8c352test::kPeriod)}},
             .roms = {{"code", "code.bin", 0}, {"pcm", "pcm.bin", 0}}, .code = h8c352test::kToneCode};
       },
       {.hz = namcotest::C352ToneHz(NamcoH8C352Driver::Clock(NamcoH8C352Driver::kND1) / 2, h8c352test::kPitch,
                                    h8c352test::kPeriod)}},
      // NB-1's M37710 runs its BIOS (its NB-BIOS name at C000h) and keys the
      // C352 at 2000h on the request word at 4000h.
      {"namco", "nb1",
       [] {
         std::vector<uint8_t> p = namcotest::M37710WaitFor(0x4000, uint16_t(0x4000 | s22test::kToneCode));
         p = chipvoice::Cat(p, s22test::M37710Stores(s22test::VoiceStores()));
         p.insert(p.end(), std::begin(namcotest::kM37710BraSelf), std::end(namcotest::kM37710BraSelf));
         return boardtest::CatalogueTitle{
             .members = {{"bios.bin", s22test::Bios("NB-BIOS  ver1.50", p)},
                         {"pcm.bin", namcotest::SquarePcm(0x10000, s22test::kPeriod)}},
             .roms = {{"bios", "bios.bin", 0}, {"pcm", "pcm.bin", 0}}, .code = s22test::kToneCode};
       },
       {.hz = namcotest::C352ToneHz(NamcoS22Driver::Clock(NamcoS22Driver::kNB1), s22test::kPitch, s22test::kPeriod)}},
      // My Angel 2 as My Angel: its idle patch (296BEh) calls the set-up at
      // F0000h, its command page the sound routine at F05F4h.
      {"namco", "myangel2", [] { return SetaX1Title({0x296BE, 0x400000, 0xB00000, {0xF0000}, {0xF05F4}}); },
       {.hz = SetaX1Hz(16666666.0)}},
      {"konami", "gyruss", [] { return I8039DacTitle(0x6000, 0x10); }, SlicedDacTone(I8039DacHz(GyrussDriver::kSubClock)),
       "dac"},
      {"konami", "megazone", [] { return I8039DacTitle(0x2000, 0x12); },
       SlicedDacTone(I8039DacHz(MegaZoneDriver::kSubClock)), "dac"},
      // Marvin's Maze's Z80 sets the SNK wave generator (8002h on) from
      // reset: the highest samples in the first half of the wave, the
      // second half their inverse, frequency C18h: clock / (16 x (4096 - f)).
      {"snk", "marvins",
       [] {
         boardtest::Image p(0x4000);
         p.emit({0xF3, 0x31, 0x00, 0xE8})
             .emit(chipvoice::Z80Stores({{0x8004, 0x3F}, {0x8005, 0x3F}, {0x8006, 0x3F}, {0x8007, 0x3F},
                                         {0x8002, 0xC0}, {0x8003, 0x18}}))
             .emit({0x18, 0xFE});
         p.at(0x66).emit({0xED, 0x45});
         return Z80Title(p.bytes);
       },
       {.hz = 8000000.0 / (16.0 * (4096 - 0xC18)), .lo_hz = 100, .hi_hz = 2000}, "wave"},
      // Taito SJ's DAC behind the second AY's ports (4802h/4803h): both
      // ports outputs, port B's volume byte 0 (the loudest), then the Z80
      // loops a square on port A.
      {"taito", "taitosj",
       [] {
         boardtest::Image p(0x4000);
         p.emit({0xF3, 0x31, 0x00, 0x48}).emit(Z80WritesStore({{7, 0xFF}, {15, 0x00}}, 0x4802, 0x4803));
         p.emit({0x3E, 0x0E, 0x32, 0x02, 0x48, 0xC3, 0x00, 0x01});  // LD A,14 / LD (4802h),A / JP 0100h
         p.at(0x66).emit({0xED, 0x45});
         return Z80Title(chipvoice::Z80Placed(p.bytes, 0x100, chipvoice::Z80DacSquare(0x4803, 100)));
       },
       SlicedDacTone(chipvoice::Z80DacSquareHz(3000000.0, 100)), "dac"},
      // Kabuki Z's DAC on the YM2203's port B: both ports outputs (register
      // 7), register 15 selected, then the Z80 loops a square on port 01h.
      {"taito", "kabukiz",
       [] {
         boardtest::Image p(0x10000);
         p.emit({0xF3, 0x31, 0x00, 0xF0}).emit(Z80WritesOut({{7, 0xFF}}, 0x00, 0x01));
         p.emit({0x3E, 0x0F, 0xD3, 0x00, 0xC3, 0x00, 0x01});  // LD A,15 / OUT (00h),A / JP 0100h
         p.at(0x66).emit({0xED, 0x45});
         return Z80Title(chipvoice::Z80Placed(p.bytes, 0x100, Z80OutDacSquare(0x01, 200)));
       },
       SlicedDacTone(Z80OutDacSquareHz(6000000.0, 200)), "dac"},
      // Mania Challenge's 6809 loops a square on the DAC at 2002h from reset:
      // LDA #v / STA 2002h / LDB #n / DECB / BNE for each half, BRA back,
      // 21 + 10 n cycles a period.
      {"technos", "maniach",
       [] {
         boardtest::Image p(0x10000);
         p.at(0x4000);
         for (uint8_t v : {uint8_t(0xF0), uint8_t(0x10)}) p.emit({0x86, v, 0xB7, 0x20, 0x02, 0xC6, 200, 0x5A, 0x26, 0xFD});
         p.emit({0x20, uint8_t(0x100 - 22)});
         p.at(0xFFFE).emit({0x40, 0x00});
         return boardtest::CatalogueTitle{.members = {{"code.bin", p.bytes}}, .roms = {{"code", "code.bin"}}, .code = 0x10};
       },
       SlicedDacTone(1500000.0 / (21 + 10 * 200)), "dac"},
      {"sega", "system16a", [] { return I8039DacTitle(0x10000, 0x10, 0x400); },
       SlicedDacTone(I8039DacHz(SegaS16ADriver::kSubCycles)), "dac"},
      // System 32's Z80 calls System 18's wave routine from reset: the
      // RF5C68 at C000h and its window at D000h as on System 18, a looped
      // square of 64 samples at FD 0800h.
      {"sega", "system32",
       [] {
         boardtest::Image p(0x8000);
         p.emit({0xF3, 0x31, 0xF0, 0xFF, 0xCD, 0x00, 0x04, 0x18, 0xFE});
         p.at(0x66).emit({0xED, 0x45});
         p.at(0x400).emit(system18test::WaveRoutine());
         return Z80Title(p.bytes);
       },
       {.hz = 10000000.0 / 308.0 / 64.0, .lo_hz = 50.0}, "pcm"},  // the board's RF5C68 at 10 MHz
      // The Mega Drive's type-1C00 player: its Z80 program (at 10000h of the
      // cartridge, as the generic player's) keys System 18's YM3438 tone on
      // the YM2612 at 4000h from reset; the chip runs at the master clock / 7
      // and divides by 144.
      {"megadrive", "1c00",
       [] {
         boardtest::Image z(0x100);
         z.emit({0xF3, 0x31, 0xF0, 0x1F}).emit(Z80WritesStore(system18test::ToneWrites(), 0x4000, 0x4001)).emit({0x18, 0xFE});
         boardtest::Image cart(0x20000);
         cart.at(0x10000).emit(z.bytes);
         return boardtest::CatalogueTitle{.members = {{"cart.bin", cart.bytes}}, .roms = {{"code", "cart.bin"}},
                                          .options = {{"topaddr", 0x10000}, {"data1", 0}, {"size1", 0x100}},
                                          .code = 0x10};
       },
       {.hz = OpnToneHz(MegaDriveZ80Driver::kMasterClock / 7.0) / 2.0, .lo_hz = 200.0}, "fm"},
      // The two-processor player's YM2612: the After Burner II cartridge's
      // 68000 copies in a Z80 program that waits for code 1 in the mailbox
      // (1F00h) and keys the tone at 4000h.
      {"megadrive", "aburner",
       [] {
         boardtest::Image z(0x100);
         z.emit({0xF3, 0x31, 0xF0, 0x1F, 0x3A, 0x00, 0x1F, 0xFE, 0x01, 0x20, 0xF9});  // LD A,(1F00h) / CP 1 / JR NZ
         z.emit(Z80WritesStore(system18test::ToneWrites(), 0x4000, 0x4001)).emit({0x18, 0xFE});
         return boardtest::CatalogueTitle{.members = {{"aburner.bin", mdtest::AburnerCartridge(0x100000, z.bytes)}},
                                          .roms = {{"code", "aburner.bin"}}, .code = 1};
       },
       kMdFmTone, "fm"},
      // Sorcerian's player: the Z80 program, packed in the counted form at
      // 18C34h, reads 1C08h until the song unpacked to 1000h for request 81h
      // (song 0 of the table at 19AC0h) is there, then stores its register and
      // value pairs (ended by a zero) on the YM2612: System 18's YM3438 tone.
      {"megadrive", "sorcerian",
       [] {
         boardtest::Image z(0x40);
         z.emit({0xF3, 0x31, 0xF0, 0x1F});                    // DI / LD SP,1FF0h
         z.emit({0x3A, 0x08, 0x1C, 0x3A, 0x00, 0x10, 0xB7});  // LD A,(1C08h) / LD A,(1000h) / OR A
         z.emit({0x28, 0xF7}).emit(MdPsgTone()).emit({0x21, 0x00, 0x10});  // JR Z,-9 / the PSG / LD HL,1000h
         z.emit({0x7E, 0xB7, 0x28, 0xFE, 0x32, 0x00, 0x40});  // LD A,(HL) / OR A / JR Z,$ / LD (4000h),A
         z.emit({0x23, 0x7E, 0x32, 0x01, 0x40, 0x23, 0x18, 0xF1});  // INC HL / LD A,(HL) / LD (4001h),A / INC HL / JR -15
         std::vector<uint8_t> song;
         for (const auto& [reg, value] : system18test::ToneWrites()) song.insert(song.end(), {reg, value});
         song.push_back(0);
         constexpr size_t kTable = 0x19AC0, kSong = kTable + 0x40;
         boardtest::Image cart(0x20000);
         cart.at(0x18C34).emit(lzsstest::EncodeCounted(z.bytes));
         cart.at(kTable).emit({0x00, 0x40});
         cart.at(kSong).emit(lzsstest::EncodeCounted(song));
         return boardtest::CatalogueTitle{.members = {{"cart.bin", cart.bytes}}, .roms = {{"code", "cart.bin"}},
                                          .code = 0x81};
       },
       kMdFmTone, "both", 0, {kMdPsgTone}},
      // Devil Crash's player: the Z80 program at 73F80h of the cartridge
      // (jumping over the mailbox at 0003h) waits for each command there,
      // answers it by clearing 0003h, and keys the tone on command 01h, the
      // last of a request's sequence.
      {"megadrive", "devilcrash",
       [] {
         boardtest::Image z(0x199F);
         z.emit({0xC3, 0x00, 0x01});  // JP 0100h
         z.at(0x100).emit({0xF3, 0x31, 0xF0, 0x1F});          // DI / LD SP,1FF0h
         z.emit({0x3A, 0x03, 0x00, 0xB7, 0x28, 0xFA});        // wait: LD A,(0003h) / OR A / JR Z,wait
         const size_t skip = z.emit({0xFE, 0x01, 0x20, 0x00}).pc;  // CP 01h / JR NZ,ack
         z.emit(Z80WritesStore(system18test::ToneWrites(), 0x4000, 0x4001)).emit(MdPsgTone());
         z.bytes[skip - 1] = uint8_t(z.pc - skip);
         z.emit({0xAF, 0x32, 0x03, 0x00, 0x18});  // ack: XOR A / LD (0003h),A / JR wait
         z.emit({uint8_t(0x104 - (z.pc + 1))});
         boardtest::Image cart(0x80000);
         cart.at(0x73F80).emit(z.bytes);
         return boardtest::CatalogueTitle{.members = {{"cart.bin", cart.bytes}}, .roms = {{"code", "cart.bin"}},
                                          .code = 0x10};
       },
       kMdFmTone, "both", 0, {kMdPsgTone}},
      // GX400's 005289: channel 0's volume 15 and waveform 0 on the second
      // AY's port A (E005h/E405h), its period latched from the address of a
      // write to AF02h (4096 - F02h = 254) and moved in by E003h; waveform 0
      // of "wave0" a square of 16 steps of F and 16 of 0. The chip steps at
      // (clock + 1000) / period.
      {"konami", "gx400",
       [] {
         boardtest::Image p(0x8000);
         p.emit({0xF3, 0x31, 0x00, 0x88}).emit(Z80WritesStore({{7, 0xFF}, {14, 0x0F}}, 0xE005, 0xE405));
         p.emit({0x32, 0x02, 0xAF, 0x32, 0x03, 0xE0, 0x18, 0xFE});  // LD (AF02h),A / LD (E003h),A / JR $
         p.at(0x66).emit({0xED, 0x45});
         std::vector<uint8_t> wave(0x100, 0);
         std::fill(wave.begin(), wave.begin() + 16, 0x0F);
         return boardtest::CatalogueTitle{.members = {{"prog.bin", p.bytes}, {"wave.bin", wave}},
                                          .roms = {{"code", "prog.bin"}, {"wave0", "wave.bin"}, {"wave1", "wave.bin"}},
                                          .code = 0x10};
       },
       {.hz = (Gx400Driver::kWaveClock + 1000.0) / (32.0 * 254)}, "wave"},
      // Ninja Kid II's Z80 starts sample 0 from reset by writing its number
      // to F000h: a square of 16 bytes C0h and 16 bytes 40h up to the end of
      // the PCM's first half, played at 16,300 bytes a second.
      {"upl", "ninjakid2",
       [] {
         boardtest::Image p(0x8000);
         p.emit({0xF3, 0x31, 0x00, 0xC8, 0xAF, 0x32, 0x00, 0xF0, 0x18, 0xFE});  // XOR A / LD (F000h),A / JR $
         p.at(0x66).emit({0xED, 0x45});
         std::vector<uint8_t> pcm(NinjaKidDriver::kPcmBytes, 0);
         for (int i = 0; i < NinjaKidDriver::kSamples; ++i) pcm[i] = (i / 16) % 2 ? 0x40 : 0xC0;
         return boardtest::CatalogueTitle{.members = {{"prog.bin", p.bytes}, {"pcm.bin", pcm}},
                                          .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
       },
       {.hz = NinjaKidDriver::kSampleRate / 32.0}, "pcm"},
      // The X68000's MSM6258V through the IOCS: the program's start-up makes
      // the ADPCM output call (D0 = 60h, the IOCS service 2Fh written to
      // E00010h as the trap's handler does) for the triangle of
      // chipvoice::OkiPhraseRom laid at 8000h, rate code 4 (8 MHz / 512,
      // which the chip's rate table holds as 15,600 Hz), both sides.
      {"x68k", "generic",
       [] {
         std::vector<uint8_t> prog = x68ktest::GenericProgram([](x68ktest::Asm& a) {
           a.w({0x7060, 0x223C}).l(0x0403).w({0x243C}).l(0x7000).w({0x43F9}).l(0x8000).w({0x13FC, 0x002F}).l(0xE00010);
         });
         const std::vector<uint8_t> adpcm = chipvoice::OkiPhraseRom();
         std::copy(adpcm.begin() + 0x400, adpcm.begin() + 0x7400, prog.begin() + 0x8000);
         return boardtest::CatalogueTitle{.members = {{"prog.bin", prog}}, .roms = {{"code", "prog.bin", 0}}, .code = 2};
       },
       Msm5205Tone(15600), "pcm"},
      // System Multi 32's Z80 and Model 2's 68000 key slot 0 of the multi-PCM
      // from reset: the slot, then each register's index and its byte (Multi
      // 32 at C001h, C002h and C000h; Model 2's first chip at C40003h,
      // C40005h and C40001h, its program kept low byte first).
      {"sega", "system_multi",
       [] {
         boardtest::Image p(0x8000);
         p.emit({0xF3, 0x31, 0x00, 0xF0}).emit(chipvoice::Z80Stores({{0xC001, 0x00}}));
         for (const auto& [reg, value] : kMultiPcmKey) p.emit(chipvoice::Z80Stores({{0xC002, reg}, {0xC000, value}}));
         p.emit({0x18, 0xFE});
         p.at(0x66).emit({0xED, 0x45});
         return boardtest::CatalogueTitle{.members = {{"main.bin", p.bytes}, {"pcm.bin", MultiPcmSquare()}},
                                          .roms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
       },
       {.hz = 44100.0 / 64, .lo_hz = 100.0}, "pcm"},
      {"sega", "model2",
       [] {
         boardtest::Image p(0x1000);
         p.at(0).long_be(0xF10000).long_be(0x400);
         p.at(0x400).words({0x13FC, 0x0000}).long_be(0xC40003);
         for (const auto& [reg, value] : kMultiPcmKey)
           p.words({0x13FC, reg}).long_be(0xC40005).words({0x13FC, value}).long_be(0xC40001);
         p.words({0x60FE});
         for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) std::swap(p.bytes[i], p.bytes[i + 1]);
         return boardtest::CatalogueTitle{.members = {{"prog.bin", p.bytes}, {"pcm.bin", MultiPcmSquare()}},
                                          .roms = {{"code", "prog.bin"}, {"pcm0", "pcm.bin"}}, .code = 0x10};
       },
       {.hz = 44100.0 / 64, .lo_hz = 100.0}, "pcm"},
      // UFO Catcher 21's timer routine calls its tone routine (4300h), here
      // the number at port 20h and START at port 60h; the SNK 3812 board's
      // NMI writes the number at port 40h with the reset at port 80h high.
      {"videosystem", "rabiolep",
       [] {
         return WithUpd7759Rom(Z80Title(Z80HandlerProgram(0x10000, 0x0000, false, {0x3A, 0x00, 0xF2}, 0x10,
                                                          chipvoice::Z80Stores({{0xF400, 0x80}, {0xF600, 0x00}}))));
       },
       chipvoice::Upd7759Tone(), "pcm"},
      {"sega", "ufo21",
       [] {
         return WithUpd7759Rom({.members = {{"main.bin", chipvoice::Z80Extended(systemeufotest::UfoProgram(), 0x4300,
                                                                                  {0x3E, 0x00, 0xD3, 0x20, 0x3E, 0x00, 0xD3,
                                                                                   0x60, 0x3E, 0x01, 0xD3, 0x60})}},
                                .roms = {{"code", "main.bin"}}, .code = systemeufotest::kToneCode});
       },
       chipvoice::Upd7759Tone(), "pcm"},
      {"snk", "3812",
       [] {
         return WithUpd7759Rom(Z80Title(Z80HandlerProgram(0x8000, 0xF800, true, {0x3A, 0x00, 0xF8}, 0x10,
                                                          chipvoice::Cat(chipvoice::Z80Out({0x01}, 0x80), chipvoice::Z80Out({0x00}, 0x40)))));
       },
       chipvoice::Upd7759Tone(), "pcm"},
      // System C's SEGA PSG, and on System C-2 its uPD7759 beside it.
      {"sega", "systemc", [] { return SystemCPsgTitle(false); }, kC2Psg, "psg"},
      {"sega", "systemc2", [] { return SystemCPsgTitle(true); }, kC2Psg, "psg", 0, {chipvoice::Upd7759Tone()}},
  };
}

}  // namespace tonetable
