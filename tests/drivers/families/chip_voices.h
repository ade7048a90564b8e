// Voices the tone table's rows add to a board's program so that each of its
// chips sounds through the board's own map, each at a pitch of its own (so
// that one recording holds them all, each in a band of its own): an
// MSM6295 phrase on its last voice, a uPD7759 sine, a VLM5030 voiced
// phrase, a 007232 square.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sound/chips/upd7759.h"
#include "tests/drivers/catalogue_play.h"

namespace chipvoice {

// An MSM6295 ROM of `size` bytes: phrase 1 from 400h to the end, ADPCM
// nibbles of magnitude 3 (the step stays at its smallest) rising for
// period / 2 samples and falling for as many, a triangle of `period`
// samples (a multiple of 4).
inline std::vector<uint8_t> OkiPhraseRom(size_t size = 0x10000, int period = 8) {
  std::vector<uint8_t> rom(size, 0x80);
  const uint32_t start = 0x400, end = uint32_t(size - 1);
  const uint8_t entry[6] = {uint8_t(start >> 16), uint8_t(start >> 8), uint8_t(start),
                            uint8_t(end >> 16),   uint8_t(end >> 8),   uint8_t(end)};
  for (int i = 0; i < 6; ++i) rom[8 + i] = entry[i];
  const size_t bytes = size_t(period / 2);
  for (size_t i = start; i < rom.size(); ++i) rom[i] = ((i - start) % bytes) < bytes / 2 ? 0x33 : 0xBB;
  return rom;
}

// The command bytes that start phrase 1 on voice 4 (the chip's last) at
// full level.
inline std::vector<uint8_t> OkiStartBytes() { return {0x81, 0x80}; }
// Its pitch at `rate` samples a second.
inline double OkiHz(double rate, int period = 8) { return rate / period; }
// A tone check of it, in a band of its own. The chip steps through its
// samples at rate x 4096 / output rate, truncated: at 8 kHz and a 44.1 kHz
// output that is up to 0.14 % slow.
inline constexpr double kOkiPitchError = 0.002;
inline boardtest::ToneCheck OkiTone(double rate, int period = 8) {
  const double hz = OkiHz(rate, period);
  return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.9, .hi_hz = hz * 1.1, .error = kOkiPitchError};
}
// A tone check in a band (lo, hi) of the recording.
inline boardtest::ToneCheck Band(boardtest::ToneCheck c, double lo, double hi) {
  c.lo_hz = lo;
  c.hi_hz = hi;
  return c;
}

// Z80: LD A,byte / LD (address),A for each byte.
inline std::vector<uint8_t> Z80Store(const std::vector<uint8_t>& bytes, uint16_t address) {
  std::vector<uint8_t> code;
  for (uint8_t b : bytes) code.insert(code.end(), {0x3E, b, 0x32, uint8_t(address), uint8_t(address >> 8)});
  return code;
}
// Z80: LD A,value / LD (address),A for each write.
inline std::vector<uint8_t> Z80Stores(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [address, value] : writes)
    code.insert(code.end(), {0x3E, value, 0x32, uint8_t(address), uint8_t(address >> 8)});
  return code;
}
// A subroutine's body run only on its first call (the flag byte at `flag`
// in RAM): LD A,(flag) / OR A / RET NZ / INC A / LD (flag),A / body. A
// voice keyed again at every interrupt would restart its wave.
inline std::vector<uint8_t> Z80Once(uint16_t flag, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> code = {0x3A, uint8_t(flag), uint8_t(flag >> 8), 0xB7, 0xC0, 0x3C, 0x32, uint8_t(flag), uint8_t(flag >> 8)};
  code.insert(code.end(), body.begin(), body.end());
  return code;
}
// Two pieces of code one after the other.
inline std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Z80: LD A,byte / OUT (port),A for each byte.
inline std::vector<uint8_t> Z80Out(const std::vector<uint8_t>& bytes, uint8_t port) {
  std::vector<uint8_t> code;
  for (uint8_t b : bytes) code.insert(code.end(), {0x3E, b, 0xD3, port});
  return code;
}

// `code` and a RET written into `program` at `at`: the end of a routine
// that a fixture program calls, so that it does more before it returns.
inline std::vector<uint8_t> Z80Extended(std::vector<uint8_t> program, size_t at, const std::vector<uint8_t>& code) {
  for (uint8_t b : code) program.at(at++) = b;
  program.at(at) = 0xC9;
  return program;
}

// The YM3812 sine of boardtest::OplToneWrites an octave up (block 5), for a
// second OPL beside the first: 2 x 512 x (clock / 72) / 2^16 Hz.
inline std::vector<std::pair<uint8_t, uint8_t>> OplToneOctaveUp() {
  std::vector<std::pair<uint8_t, uint8_t>> w = boardtest::OplToneWrites();
  w.back().second = 0x36;  // key on, block 5, F-number 512
  return w;
}

// A title's program member, the phrase ROM added as `region`.
inline boardtest::CatalogueTitle WithOkiRom(boardtest::CatalogueTitle t, const char* region = "pcm",
                                            size_t size = 0x10000, int period = 8) {
  t.members.push_back({"oki.bin", OkiPhraseRom(size, period)});
  t.roms.push_back({region, "oki.bin"});
  return t;
}
// A board with two MSM6295s: phrase ROMs of periods 8 and 12 as its two
// regions, so that each chip sounds a pitch of its own.
inline boardtest::CatalogueTitle WithTwoOkiRoms(boardtest::CatalogueTitle t, const char* first = "pcm1",
                                                const char* second = "pcm2") {
  t.members.push_back({"oki1.bin", OkiPhraseRom(0x10000, 8)});
  t.members.push_back({"oki2.bin", OkiPhraseRom(0x10000, 12)});
  t.roms.push_back({first, "oki1.bin"});
  t.roms.push_back({second, "oki2.bin"});
  return t;
}

// Z80: a square on a DAC written at `dac` for ever, 78h and 88h, each held
// by a DJNZ of `n` rounds: one period in 54 + 26 n clocks.
inline std::vector<uint8_t> Z80DacSquare(uint16_t dac, uint8_t n) {
  std::vector<uint8_t> code;
  for (uint8_t v : {uint8_t(0x88), uint8_t(0x78)})
    code.insert(code.end(), {0x3E, v, 0x32, uint8_t(dac), uint8_t(dac >> 8), 0x06, n, 0x10, 0xFE});
  code.insert(code.end(), {0xC3, 0x00, 0x00});  // JP loop (patched by Z80Placed)
  return code;
}
inline constexpr double Z80DacSquareHz(double clock, int n) { return clock / (54.0 + 26.0 * n); }
// `code` placed at `at` of `program`, its closing JP pointing at its start.
inline std::vector<uint8_t> Z80Placed(std::vector<uint8_t> program, uint16_t at, std::vector<uint8_t> code) {
  code[code.size() - 2] = uint8_t(at);
  code[code.size() - 1] = uint8_t(at >> 8);
  std::copy(code.begin(), code.end(), program.begin() + at);
  return program;
}
// A uPD7759 ROM of `size` bytes (master mode): the table (the last sample
// number at 0, the word address of sample s at 2s + 5) and `sample` at
// 400h: a dummy byte, then `blocks` blocks (as many as fit) of 256 nibbles
// at divider 8 (20,000 nibbles a second at 640 kHz) of a sine of `period`
// nibbles (32: 625 Hz), then the end mark. Each block's header takes the chip 36 cycles more than
// its nibbles, so the sine sounds 256 x 32 / (256 x 32 + 36) of that.
inline double Upd7759Hz(int period = 32) { return 640000.0 / 32.0 / period * 8192.0 / (8192.0 + 36.0); }
inline std::vector<uint8_t> Upd7759SineRom(size_t size = 0x20000, int sample = 0, int period = 32, int blocks = 64) {
  std::vector<uint8_t> rom(size, 0);
  constexpr uint32_t kOffset = 0x400;
  rom[0] = uint8_t(sample);
  rom[size_t(2 * sample + 5)] = uint8_t(kOffset >> 9);
  rom[size_t(2 * sample + 6)] = uint8_t((kOffset >> 1) & 0xFF);
  size_t at = kOffset + 1;
  int value = 0, index = 0;
  for (int block = 0; at + 130 < size && block < blocks; ++block) {
    rom[at++] = 0x40 | 7;
    for (int i = 0; i < 256; i += 2) {
      uint8_t byte = 0;
      for (int half = 0; half < 2; ++half) {
        const int n = block * 256 + i + half;
        const int target = int(std::lround(180.0 * std::sin(2 * M_PI * n / period)));
        int best = 0, best_err = 1 << 30;
        for (int c = 0; c < 16; ++c) {
          const int err = std::abs(value + upd7759::kStepDelta[index][c] - target);
          if (err < best_err) best = c, best_err = err;
        }
        value += upd7759::kStepDelta[index][best];
        index = std::clamp(index + upd7759::kIndexChange[best], 0, 15);
        byte = uint8_t(byte << 4 | best);
      }
      rom[at++] = byte;
    }
  }
  rom[at] = 0x00;
  return rom;
}
// A tone check of it in a band of its own (the headers' pause between
// blocks blurs the line a little).
inline boardtest::ToneCheck Upd7759Tone(int period = 32) {
  const double hz = Upd7759Hz(period);
  return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.9, .hi_hz = hz * 1.12, .error = 0.003};
}

// A VLM5030 speech ROM of `size` bytes: phrase 0 at 200h, 120 voiced frames
// at pitch index 10 (a period of 31 chip samples, each 440 clocks) and
// energy 20 over a flat filter, then the end frame. `copies` places the ROM
// that many times over (a board that reads the upper half).
inline double Vlm5030Hz(double clock) { return clock / 440.0 / 31.0; }
inline std::vector<uint8_t> Vlm5030VoicedRom(size_t size = 0x4000, int copies = 1) {
  std::vector<uint8_t> rom(size, 0);
  rom[0] = 0x02;
  rom[1] = 0x00;
  constexpr uint64_t kPitch = 10, kEnergy = 20, kK1Zero = 48;
  const uint64_t bits = kPitch << 1 | kEnergy << 6 | kK1Zero << 42;
  size_t at = 0x200;
  for (int f = 0; f < 120; ++f)
    for (int i = 0; i < 6; ++i) rom[at++] = uint8_t(bits >> (8 * i));
  rom[at] = 0x03;
  std::vector<uint8_t> out;
  for (int c = 0; c < copies; ++c) out.insert(out.end(), rom.begin(), rom.end());
  return out;
}
// A tone check of it: the pulse train's lowest line (its harmonics lie
// above the band).
inline boardtest::ToneCheck Vlm5030Tone(double clock) {
  const double hz = Vlm5030Hz(clock);
  return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.8, .hi_hz = hz * 1.25};
}

// A 007232 square on channel A: `Sample` (64 samples a period, looped) at
// pitch 1F0h, full volume: 872.6 Hz. `reg` gives the address of each chip
// register on the board.
inline constexpr uint16_t k007232Pitch = 0x1F0;
inline constexpr size_t k007232Square = 64;
inline constexpr double k007232Hz = 64.0 * 15600.0 * 0.89488625 / (512 - k007232Pitch) / k007232Square;
inline std::vector<uint8_t> K007232SquareSample(size_t size = 0x20000) {
  std::vector<uint8_t> pcm(size, 0x40);
  for (size_t i = 0; i + 1 < pcm.size(); ++i) pcm[i] = (i % k007232Square) < k007232Square / 2 ? 0x70 : 0x10;
  pcm.back() = 0x80;
  return pcm;
}
template <typename Address>
std::vector<std::pair<uint16_t, uint8_t>> K007232SquareWrites(Address reg) {
  return {{reg(12), 0xFF}, {reg(13), 0x01}, {reg(0), uint8_t(k007232Pitch)}, {reg(1), uint8_t(k007232Pitch >> 8)},
          {reg(2), 0x00},  {reg(3), 0x00},  {reg(4), 0x00},  {reg(5), 0x00}};
}
inline boardtest::ToneCheck K007232Tone() {
  return {.hz = k007232Hz, .min_rms = 1.0, .lo_hz = 800.0, .hi_hz = 950.0};
}

}  // namespace chipvoice
