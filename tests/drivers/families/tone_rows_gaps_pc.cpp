// Tone rows of the PC machines' second chips and sample paths (drivers/
// pcmachines): the PC-9801-86 board's PCM FIFO, the SOUND BLASTERs' direct
// DAC, the OTOMICHAN boards' YM3438s and the SOUND ORCHESTRA boards' chips
// on the right, on each machine's own player and on its DOS. The sample paths play programs/port_stream*.s: the wave fed
// to the FIFO as the board's interrupt asks, or written to the DAC a sample
// at a time from the interval timer's interrupt.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"

namespace tonetable {

namespace {

using Options = std::vector<std::pair<std::string, int>>;

// One record of the streamer: a port, what it takes (the value, the wave's
// next byte, or value x 256 of the wave's bytes) and the value.
enum Kind : uint8_t { kValue = 0, kWaveByte = 1, kWaveBytes = 2 };
struct Out {
  uint16_t port;
  Kind kind;
  uint8_t value;
};
using Outs = std::vector<Out>;

// The interrupt line whose vector the streamer hooks: the vector, and the
// controller's mask port and bit.
struct Line {
  uint8_t vector;
  uint16_t mask_port;
  uint8_t mask_bit;
};
// The interval timer's counter 0 on IR0 (INT 08h) of the PC-9801 and the
// PC/AT; the PC-9801-86 board's PCM on IR12 (the slave's line 4, INT 14h).
constexpr Line kPc98Timer = {0x08, 0x02, 0x01}, kAtTimer = {0x08, 0x21, 0x01}, kPc98Ir12 = {0x14, 0x0A, 0x10};

// The streamer's data block: the line, the wave, then the select's, the
// tick's and the stop's records, each list ended by a zero port.
std::vector<uint8_t> StreamData(const Line& line, const std::vector<uint8_t>& wave, const Outs& select,
                                const Outs& tick, const Outs& stop) {
  std::vector<uint8_t> d = {line.vector,
                            line.mask_bit,
                            static_cast<uint8_t>(line.mask_port),
                            static_cast<uint8_t>(line.mask_port >> 8),
                            static_cast<uint8_t>(wave.size()),
                            static_cast<uint8_t>(wave.size() >> 8)};
  d.insert(d.end(), wave.begin(), wave.end());
  for (const Outs* list : {&select, &tick, &stop}) {
    for (const Out& o : *list)
      d.insert(d.end(), {static_cast<uint8_t>(o.port), static_cast<uint8_t>(o.port >> 8), o.kind, o.value});
    d.insert(d.end(), {0, 0});
  }
  return d;
}

// A square of `period` bytes, half at `high`, half at `low`.
std::vector<uint8_t> Square(size_t period, uint8_t high, uint8_t low) {
  std::vector<uint8_t> wave(period, low);
  std::fill(wave.begin(), wave.begin() + static_cast<std::ptrdiff_t>(period / 2), high);
  return wave;
}

struct Stream {
  Line line;
  std::vector<uint8_t> wave;
  Outs select, tick, stop;
  Options options = {};
};

// On a machine's own player (port_stream_98, port_stream_at): song 5 is the
// data block.
boardtest::CatalogueTitle StreamPlayerTitle(const char* program, const Stream& s) {
  return {.members = {{"player.bin", pcplayertest::ProgramFile(program)},
                      {"song5.bin", StreamData(s.line, s.wave, s.select, s.tick, s.stop)}},
          .roms = {{"code", "player.bin", 0x600}, {"bgm", "song5.bin", 5}},
          .options = s.options,
          .code = 5};
}

// On a DOS (port_stream_98dos, port_stream_atdos): the shell line starts
// the resident .COM, which reads the data block from handle 5; code 2
// selects.
boardtest::CatalogueTitle StreamDosTitle(const char* program, const Stream& s) {
  return {.members = {{"STREAM.COM", pcplayertest::ProgramFile(program)},
                      {"WAVE.DAT", StreamData(s.line, s.wave, s.select, s.tick, s.stop)}},
          .roms = {{"file", "STREAM.COM", 0x1000}, {"file", "WAVE.DAT", 5}, {"conin", "\r\n", 2},
                   {"shell", "stream", 0}},
          .options = s.options,
          .code = 2};
}

// The PC-9801-86 board's PCM (A460h-A46Eh): the FIFO reset at rate 2
// (22,050 Hz), 8-bit samples on the left, full volume, the interrupt's
// threshold at 2,048 bytes; 4,096 bytes of a square of 50 samples filled
// in and played with the interrupt on. Each interrupt (IR12) turns it off,
// which clears its flag, adds 2,048 bytes and turns it on again: 441 Hz for
// as long as the interrupts come. The check listens from past the first
// fill's 0.19 seconds.
constexpr uint8_t kPcmRate = 2;
constexpr uint8_t kPcmPlay = 0x80, kPcmIrq = 0x10, kPcmThreshold = 0x20, kPcmReset = 0x08;
constexpr size_t kPcmPeriod = 50;
const Stream kPcm86 = {
    kPc98Ir12,
    Square(kPcmPeriod, 0x40, 0xC0),
    {{0xA468, kValue, kPcmReset | kPcmRate},
     {0xA468, kValue, kPcmRate},
     {0xA46A, kValue, 0x60},
     {0xA466, kValue, 0xA0},
     {0xA468, kValue, kPcmThreshold | kPcmRate},
     {0xA46A, kValue, 15},
     {0xA46C, kWaveBytes, 16},
     {0xA468, kValue, kPcmPlay | kPcmThreshold | kPcmIrq | kPcmRate}},
    {{0xA468, kValue, kPcmPlay | kPcmThreshold | kPcmRate},
     {0xA46C, kWaveBytes, 8},
     {0xA468, kValue, kPcmPlay | kPcmThreshold | kPcmIrq | kPcmRate}},
    {{0xA468, kValue, kPcmRate}}};
const boardtest::ToneCheck kPcm86Tone = {.hz = 22050.0 / kPcmPeriod, .skip = 0.4, .hi_hz = 4000};

// A SOUND BLASTER's direct DAC: the DSP reset, then at every tick of
// counter 0 (mode 3 at `divisor`) command 10h and the next byte of a square
// of 16 samples at full swing. The DAC's bytes go to the mixer as they are
// (0-255), so the level floor is low.
constexpr size_t kDacPeriod = 16;
Stream SbDac(const Line& timer, uint16_t dsp_reset, uint16_t dsp_write, uint16_t timer_control, uint16_t timer_counter,
             uint16_t divisor, Options options = {}) {
  return {timer,
          Square(kDacPeriod, 0xFF, 0x00),
          {{dsp_reset, kValue, 1},
           {dsp_reset, kValue, 0},
           {timer_control, kValue, 0x36},
           {timer_counter, kValue, static_cast<uint8_t>(divisor)},
           {timer_counter, kValue, static_cast<uint8_t>(divisor >> 8)}},
          {{dsp_write, kValue, 0x10}, {dsp_write, kWaveByte, 0}},
          {{dsp_write, kValue, 0x10}, {dsp_write, kValue, 0x80}},
          std::move(options)};
}
boardtest::ToneCheck DacTone(double timer_clock, uint16_t divisor, double skip = 0.1) {
  return {.hz = timer_clock / divisor / kDacPeriod, .skip = skip, .min_rms = 40.0, .hi_hz = 4000};
}
// The PC/AT: the DSP at 226h/22Ch, counter 0 at 40h (control 43h) on
// 1,193,181.67 Hz, divided by 149: about 8,008 samples a second.
constexpr double kAtTimerClock = 1193181.66666666;
constexpr uint16_t kAtDivisor = 149;
const Stream kAtDac = SbDac(kAtTimer, 0x226, 0x22C, 0x43, 0x40, kAtDivisor);
// The PC-9801: the SOUND BLASTER16's DSP at 26D2h/2CD2h, counter 0 at 71h
// (control 77h) on the 8 MHz family's 2,457,600 Hz, divided by 307.
constexpr double kPc98TimerClock = 2457600.0;
constexpr uint16_t kPc98Divisor = 307;
const Stream kPc98Dac = SbDac(kPc98Timer, 0x26D2, 0x2CD2, 0x77, 0x71, kPc98Divisor, {{"cpuclock", 2457600}});

// The OTOMICHAN boards' first YM3438 (588h/58Ah), at the YM2608's 7.9872
// MHz and so at the YM2203's pitch: both sides on, then the OPN tone.
const std::vector<std::pair<uint8_t, uint8_t>> kOpn2cSetup = [] {
  std::vector<std::pair<uint8_t, uint8_t>> w = {{0xB4, 0xC0}};
  const auto& tone = boardtest::OpnToneWrites();
  w.insert(w.end(), tone.begin(), tone.end() - 1);  // all but the key on
  return w;
}();
const std::vector<std::pair<uint8_t, uint8_t>> kOpn2cKey = {{0x28, 0xF0}};
const std::vector<std::pair<uint8_t, uint8_t>> kOpn2cStop = {{0x28, 0x00}};
constexpr double kOpn2cClock = 3993600.0;

// Through the pairs player (song 5: the ports, the stop's pairs, the
// select's) and the DOS .COM (the data file's pairs, the key in code 2's
// text).
boardtest::CatalogueTitle Opn2cPlayerTitle() {
  std::vector<std::pair<uint8_t, uint8_t>> select = kOpn2cSetup;
  select.insert(select.end(), kOpn2cKey.begin(), kOpn2cKey.end());
  return {.members = {{"player.bin", pcplayertest::ProgramFile("pairs_player")},
                      {"song5.bin", dostone::ChipData(0x588, 0x58A, kOpn2cStop, select)}},
          .roms = {{"code", "player.bin", 0x600}, {"bgm", "song5.bin", 5}},
          .code = 5};
}
boardtest::CatalogueTitle Opn2cDosTitle() {
  return {.members = {{"TONE.COM", pcplayertest::ProgramFile("dos_tone")},
                      {"CHIP.DAT", dostone::ChipData(0x588, 0x58A, kOpn2cSetup, kOpn2cStop)}},
          .roms = {{"file", "TONE.COM", 0x1000}, {"file", "CHIP.DAT", 5}, {"conin", dostone::PairsText(kOpn2cKey), 2},
                   {"shell", "tone", 0}},
          .code = 2};
}
const boardtest::ToneCheck kOpn2cTone = {.hz = boardtest::OpnToneHz(kOpn2cClock), .hi_hz = 4000};
const boardtest::ToneCheck kOpn2cDosTone = {.hz = boardtest::OpnToneHz(kOpn2cClock), .skip = 0.3, .hi_hz = 4000};

// The three YM3438s beside the 86 board (the first at 588h/58Ah, the second
// at 488h/48Ah, the third at 688h/68Ah), keyed by the streamer's select at
// blocks 5, 4 and 3: three tones an octave apart, each in a band of its
// own, each from its own chip's ports.
boardtest::CatalogueTitle ThreeOpn2cTitle(bool dos) {
  Outs select;
  for (const auto& [address, block] : {std::pair<uint16_t, int>{0x588, 5}, {0x488, 4}, {0x688, 3}}) {
    std::vector<std::pair<uint8_t, uint8_t>> writes = kOpn2cSetup;
    writes.insert(writes.end(), kOpn2cKey.begin(), kOpn2cKey.end());
    for (auto& [reg, value] : writes)
      if (reg == 0xA4) value = static_cast<uint8_t>(block << 3 | 0x04);
    for (const auto& [reg, value] : writes) {
      select.push_back({address, kValue, reg});
      select.push_back({static_cast<uint16_t>(address + 2), kValue, value});
    }
  }
  Outs stop;
  for (uint16_t address : {0x588, 0x488, 0x688})
    stop.insert(stop.end(), {{address, kValue, 0x28}, {static_cast<uint16_t>(address + 2), kValue, 0x00}});
  // No ticks: the line is hooked and left masked as it was.
  const Stream s = {{0x08, 0x02, 0x00}, {0x00}, std::move(select), {}, std::move(stop)};
  return dos ? StreamDosTitle("port_stream_98dos", s) : StreamPlayerTitle("port_stream_98", s);
}
boardtest::ToneCheck Opn2cBlockTone(int block, double skip) {
  const double hz = boardtest::OpnToneHz(kOpn2cClock) / (1 << (5 - block));
  return {.hz = hz, .skip = skip, .lo_hz = hz * 0.75, .hi_hz = hz * 1.5};
}

// The SOUND ORCHESTRA boards wire one chip to the right alone: the V's
// YM2203 (188h/18Ah), keyed by the OPN programs, and the first board's
// YM3812 (18Ch/18Eh, at the YM2203's 3.9936 MHz), keyed by the OPL ones.
// The checks listen to the right.
constexpr double kOrchestraOplClock = 3993600.0;
boardtest::ToneCheck OnTheRight(boardtest::ToneCheck c) {
  c.channel = boardtest::Channel::kRight;
  return c;
}
boardtest::CatalogueTitle OrchestraPlayerTitle(bool opl) {
  return {.members = pcplayertest::PlayerMembers(opl ? "opl_player_98y" : "opn_player", opl),
          .roms = pcplayertest::PlayerItems(),
          .code = 5};
}
boardtest::CatalogueTitle OrchestraDosOpnTitle() {
  return {.members = pcplayertest::DosOpnMembers(), .roms = pcplayertest::DosOpnItems(), .code = 2};
}
boardtest::CatalogueTitle OrchestraDosOplTitle() {
  return {.members = {{"TONE.COM", pcplayertest::ProgramFile("dos_tone")},
                      {"CHIP.DAT", dostone::OplDataAt(0x18C, 0x18E)}},
          .roms = {{"file", "TONE.COM", 0x1000}, {"file", "CHIP.DAT", 5}, {"conin", dostone::OplKeyText(5), 2},
                   {"shell", "tone", 0}},
          .code = 2};
}
const boardtest::ToneCheck kOrchestraOpn =
    OnTheRight({.hz = pcplayertest::OpnHz(pcplayertest::kFnum, 5), .hi_hz = 4000});
const boardtest::ToneCheck kOrchestraOpl = OnTheRight({.hz = dostone::OplHz(5, kOrchestraOplClock), .hi_hz = 4000});
const boardtest::ToneCheck kOrchestraDosOpn = OnTheRight({.hz = dostone::OpnHz(5), .skip = 0.3, .hi_hz = 4000});
const boardtest::ToneCheck kOrchestraDosOpl =
    OnTheRight({.hz = dostone::OplHz(5, kOrchestraOplClock), .skip = 0.3, .hi_hz = 4000});

}  // namespace

std::vector<Row> RowsGapsPc() {
  return {
      // The PC-9801-86 PCM on the 86 board and beside the OTOMICHANs, on
      // both machines' players and DOSes.
      {"pc98vx", "86", [] { return StreamPlayerTitle("port_stream_98", kPcm86); }, kPcm86Tone, "pcm"},
      {"pc98vx", "86+otomix2", [] { return StreamPlayerTitle("port_stream_98", kPcm86); }, kPcm86Tone, "pcm"},
      {"pc9821", "86", [] { return StreamPlayerTitle("port_stream_98", kPcm86); }, kPcm86Tone, "pcm"},
      {"pc9821", "86+otomix2", [] { return StreamPlayerTitle("port_stream_98", kPcm86); }, kPcm86Tone, "pcm"},
      {"pc98dos", "86", [] { return StreamDosTitle("port_stream_98dos", kPcm86); }, kPcm86Tone, "pcm"},
      {"pc98dos", "86+otomix2", [] { return StreamDosTitle("port_stream_98dos", kPcm86); }, kPcm86Tone, "pcm"},
      {"pc9821dos", "86", [] { return StreamDosTitle("port_stream_98dos", kPcm86); }, kPcm86Tone, "pcm"},
      {"pc9821dos", "86+otomix2", [] { return StreamDosTitle("port_stream_98dos", kPcm86); }, kPcm86Tone, "pcm"},
      // The SOUND BLASTER16's direct DAC on the PC-9801s and the PC/AT, and
      // the SOUND BLASTER PRO's on the PC/AT.
      {"pc98vx", "soundblaster16", [] { return StreamPlayerTitle("port_stream_98", kPc98Dac); },
       DacTone(kPc98TimerClock, kPc98Divisor), "dac"},
      {"pc9821", "soundblaster16", [] { return StreamPlayerTitle("port_stream_98", kPc98Dac); },
       DacTone(kPc98TimerClock, kPc98Divisor), "dac"},
      {"pc98dos", "soundblaster16", [] { return StreamDosTitle("port_stream_98dos", kPc98Dac); },
       DacTone(kPc98TimerClock, kPc98Divisor, 0.3), "dac"},
      {"pc9821dos", "soundblaster16", [] { return StreamDosTitle("port_stream_98dos", kPc98Dac); },
       DacTone(kPc98TimerClock, kPc98Divisor, 0.3), "dac"},
      {"pcat", "soundblaster16", [] { return StreamPlayerTitle("port_stream_at", kAtDac); },
       DacTone(kAtTimerClock, kAtDivisor), "dac"},
      {"pcat", "soundblasterpro", [] { return StreamPlayerTitle("port_stream_at", kAtDac); },
       DacTone(kAtTimerClock, kAtDivisor), "dac"},
      {"pcatdos", "soundblaster16", [] { return StreamDosTitle("port_stream_atdos", kAtDac); },
       DacTone(kAtTimerClock, kAtDivisor, 0.3), "dac"},
      {"pcatdos", "soundblasterpro", [] { return StreamDosTitle("port_stream_atdos", kAtDac); },
       DacTone(kAtTimerClock, kAtDivisor, 0.3), "dac"},
      // The OTOMICHAN boards' YM3438, and the three beside the 86 board.
      {"pc98vx", "otomichan", &Opn2cPlayerTitle, kOpn2cTone, "opn2c"},
      {"pc98vx", "86+otomix2", [] { return ThreeOpn2cTitle(false); }, Opn2cBlockTone(5, 0.1), "opn2c", 0,
       {Opn2cBlockTone(4, 0.1), Opn2cBlockTone(3, 0.1)}},
      {"pc9821", "otomichan", &Opn2cPlayerTitle, kOpn2cTone, "opn2c"},
      {"pc9821", "86+otomix2", [] { return ThreeOpn2cTitle(false); }, Opn2cBlockTone(5, 0.1), "opn2c", 0,
       {Opn2cBlockTone(4, 0.1), Opn2cBlockTone(3, 0.1)}},
      {"pc98dos", "otomichan", &Opn2cDosTitle, kOpn2cDosTone, "opn2c"},
      {"pc98dos", "86+otomix2", [] { return ThreeOpn2cTitle(true); }, Opn2cBlockTone(5, 0.3), "opn2c", 0,
       {Opn2cBlockTone(4, 0.3), Opn2cBlockTone(3, 0.3)}},
      {"pc9821dos", "otomichan", &Opn2cDosTitle, kOpn2cDosTone, "opn2c"},
      {"pc9821dos", "86+otomix2", [] { return ThreeOpn2cTitle(true); }, Opn2cBlockTone(5, 0.3), "opn2c", 0,
       {Opn2cBlockTone(4, 0.3), Opn2cBlockTone(3, 0.3)}},
      // The SOUND ORCHESTRA V's YM2203 and the SOUND ORCHESTRA's YM3812, on
      // the right.
      {"pc98vx", "soundorchestrav", [] { return OrchestraPlayerTitle(false); }, kOrchestraOpn, "right"},
      {"pc98vx", "soundorchestra", [] { return OrchestraPlayerTitle(true); }, kOrchestraOpl, "right"},
      {"pc98dos", "soundorchestrav", &OrchestraDosOpnTitle, kOrchestraDosOpn, "right"},
      {"pc98dos", "soundorchestra", &OrchestraDosOplTitle, kOrchestraDosOpl, "right"},
  };
}

}  // namespace tonetable
