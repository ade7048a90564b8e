// What the board-driver tests share: hand-assembled programs placed at their
// addresses, zipped into a user's ROM folder, a title-list entry that names
// them, and the sound task started through its own set-up with the entry
// opened as the player opens a title (ssSoundTask::OpenDriver).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/record_hooks.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "tests/support/audio_capture.h"
#include "tests/support/s98_log.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"
#include "titles/titlelist_reader.h"

namespace boardtest {

using mirl_test::Member;

// A ROM image filled by address: `at` moves the assembly point, `emit` puts
// bytes there.
struct Image {
  std::vector<uint8_t> bytes;
  size_t pc = 0;

  explicit Image(size_t size, uint8_t fill = 0) : bytes(size, fill) {}
  Image& at(size_t address) {
    pc = address;
    return *this;
  }
  Image& emit(std::initializer_list<uint8_t> data) {
    for (uint8_t b : data) bytes.at(pc++) = b;
    return *this;
  }
  Image& emit(const std::vector<uint8_t>& data) {
    for (uint8_t b : data) bytes.at(pc++) = b;
    return *this;
  }
  Image& word_le(uint16_t w) { return emit({uint8_t(w), uint8_t(w >> 8)}); }
  // 68000 code: big-endian words, and longs as two words.
  Image& words(std::initializer_list<uint16_t> data) {
    for (uint16_t w : data) emit({uint8_t(w >> 8), uint8_t(w)});
    return *this;
  }
  Image& long_be(uint32_t v) { return words({uint16_t(v >> 16), uint16_t(v)}); }
  // The even bytes (even = true) or the odd bytes of the first `half` words,
  // as a board keeps a 68000 program in two byte-wide ROMs.
  std::vector<uint8_t> Half(bool even, size_t half) const {
    std::vector<uint8_t> out(half, 0);
    for (size_t i = 0; i < half && 2 * i + 1 < bytes.size(); ++i) out[i] = bytes[2 * i + (even ? 0 : 1)];
    return out;
  }
};

// A YM2151 tone: channel 0 on algorithm 7 with only C2 sounding (MUL 1, TL
// 0, AR 31, D1L 0, RR 15; the other operators TL 127), KC 4Ah (octave 4,
// note A), then key on. At 3.579545 MHz this is A4, 440 Hz; the pitch scales
// with the chip's clock.
inline const std::vector<std::pair<uint8_t, uint8_t>>& OpmToneWrites() {
  static const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0x20, 0xC7}, {0x60, 0x7F}, {0x68, 0x7F}, {0x70, 0x7F}, {0x58, 0x01}, {0x78, 0x00},
      {0x98, 0x1F}, {0xF8, 0x0F}, {0x28, 0x4A}, {0x30, 0x00}, {0x08, 0x78},
  };
  return writes;
}
inline double OpmToneHz(double clock) { return 440.0 * clock / 3579545.0; }

// A YM2203 FM tone: channel 0 on algorithm 7 with only operator 4 sounding
// (MUL 1, TL 0, AR 31, SL 0, RR 15), block 5, F-number 0x400, keyed on.
inline const std::vector<std::pair<uint8_t, uint8_t>>& OpnToneWrites() {
  static const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0xB0, 0x07}, {0x30, 0x01}, {0x34, 0x01}, {0x38, 0x01}, {0x3C, 0x01}, {0x40, 0x7F},
      {0x44, 0x7F}, {0x48, 0x7F}, {0x4C, 0x00}, {0x5C, 0x1F}, {0x6C, 0x00}, {0x7C, 0x00},
      {0x8C, 0x0F}, {0xA4, 0x2C}, {0xA0, 0x00}, {0x28, 0xF0},
  };
  return writes;
}
// Its pitch: F-number x clock x 2^(block-1) / (72 x 2^20).
inline double OpnToneHz(double clock) { return 0x400 * clock * 16.0 / (72.0 * 1048576.0); }

// A YM2413 tone: the user instrument as a plain sine (sustained, MUL 1,
// modulator at TL 63, fastest attack, sustain level 0), channel 0 on it at
// full volume, F-number 290, key on at block 4: 440 Hz at 3.579545 MHz.
inline const std::vector<std::pair<uint8_t, uint8_t>>& OpllToneWrites() {
  static const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0x00, 0x21}, {0x01, 0x21}, {0x02, 0x3F}, {0x03, 0x00}, {0x04, 0xF0}, {0x05, 0xF0},
      {0x06, 0x0F}, {0x07, 0x0F}, {0x30, 0x00}, {0x10, 0x22}, {0x20, 0x19},
  };
  return writes;
}

// A YM3812 sine: channel 0 with the modulator at TL 63, the carrier at TL
// 0, fastest attack, no decay; F-number 512 at block 4, key on. That is
// 512 x (clock / 72) / 2^16 Hz.
inline const std::vector<std::pair<uint8_t, uint8_t>>& OplToneWrites() {
  static const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
      {0x80, 0x00}, {0x83, 0x00}, {0xC0, 0x00}, {0xA0, 0x00}, {0xB0, 0x32}};
  return writes;
}
inline double OplToneHz(double clock) { return 512.0 * clock / 72.0 / 65536.0; }

// An AY-3-8910 tone: channel A at `period` (clock / (16 x period) Hz), tone
// A alone enabled, level 15.
inline std::vector<std::pair<uint8_t, uint8_t>> AyToneWrites(uint16_t period) {
  return {{0, uint8_t(period)}, {1, uint8_t(period >> 8)}, {7, 0x3E}, {8, 0x0F}};
}

// An SN76489 tone: the bytes that set tone 0 to `period` (clock / (32 x
// period) Hz) at full level.
inline std::vector<uint8_t> Sn76489ToneBytes(uint16_t period) {
  return {uint8_t(0x80 | (period & 0x0F)), uint8_t((period >> 4) & 0x3F), 0x90};
}

// A YMZ280B tone: 4 KB of 8-bit PCM holding a square wave of 128 samples a
// period, and the writes that loop it on voice 0 (key enable, loop and end
// at 0FFFh, pitch 0FFh: 44,100 samples a second, full level, centre, key on
// as 8-bit PCM with loop): 344.5 Hz.
inline std::vector<uint8_t> Ymz280bSquarePcm() {
  std::vector<uint8_t> pcm(0x1000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i & 64) ? 0xC0 : 0x40;
  return pcm;
}
inline const std::vector<std::pair<uint8_t, uint8_t>>& Ymz280bToneWrites() {
  static const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0xFF, 0x80}, {0x62, 0xFF}, {0x42, 0x0F}, {0x63, 0xFF}, {0x43, 0x0F},
      {0x00, 0xFF}, {0x02, 0xFF}, {0x03, 0x08}, {0x01, 0xD0},
  };
  return writes;
}
inline constexpr double kYmz280bSquareHz = 44100.0 / 128;

// Z80 code for a list of chip writes: LD A,register / OUT (reg_port),A /
// LD A,value / OUT (data_port),A for each.
inline std::vector<uint8_t> Z80WritesOut(const std::vector<std::pair<uint8_t, uint8_t>>& writes, uint8_t reg_port,
                                         uint8_t data_port) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes)
    code.insert(code.end(), {0x3E, reg, 0xD3, reg_port, 0x3E, value, 0xD3, data_port});
  return code;
}
// The same through memory: LD A,register / LD (reg_address),A / LD A,value
// / LD (data_address),A.
inline std::vector<uint8_t> Z80WritesStore(const std::vector<std::pair<uint8_t, uint8_t>>& writes,
                                           uint16_t reg_address, uint16_t data_address) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes)
    code.insert(code.end(), {0x3E, reg, 0x32, uint8_t(reg_address), uint8_t(reg_address >> 8), 0x3E, value, 0x32,
                             uint8_t(data_address), uint8_t(data_address >> 8)});
  return code;
}
// The same for a chip with a single write address: LD A,byte / LD
// (address),A for each byte.
inline std::vector<uint8_t> Z80BytesStore(const std::vector<uint8_t>& bytes, uint16_t address) {
  std::vector<uint8_t> code;
  for (uint8_t b : bytes) code.insert(code.end(), {0x3E, b, 0x32, uint8_t(address), uint8_t(address >> 8)});
  return code;
}
// Z80: `body` run only when A holds `code` (CP code / JR NZ past the body;
// the body at most 127 bytes).
inline std::vector<uint8_t> Z80IfA(uint8_t code, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {0xFE, code, 0x20, uint8_t(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A Z80 program of `size` bytes that only idles (DI / JR $ at 0): every
// port and line is left to the test.
inline std::vector<uint8_t> Z80IdleProgram(size_t size) {
  Image p(size);
  p.emit({0xF3, 0x18, 0xFE});
  return p.bytes;
}

// A Z80 program of `size` bytes that idles (DI / LD SP,stack / JR $) and
// whose NMI handler (0066h) takes the code into A with `read`, runs `body`
// when it is `code` (at most 127 bytes), and returns with RETN.
inline std::vector<uint8_t> Z80NmiProgram(size_t size, uint16_t stack, const std::vector<uint8_t>& read,
                                          uint8_t code, const std::vector<uint8_t>& body) {
  Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0x18, 0xFE});
  p.at(0x0066).emit(read).emit(Z80IfA(code, body)).emit({0xED, 0x45});
  return p.bytes;
}

// A Z80 program of `size` bytes that idles with interrupts on (DI / LD
// SP,stack / IM 1 / EI / JR $) and whose interrupt handler (0038h; 0066h
// for the NMI when `nmi`) runs `ack` (the board's acknowledge, if any),
// takes the code into A with `read` and, when it is `code`, calls `body`,
// kept as a subroutine at 0100h (of any length); then returns with EI /
// RETI (RETN).
inline std::vector<uint8_t> Z80HandlerProgram(size_t size, uint16_t stack, bool nmi, const std::vector<uint8_t>& read,
                                              uint8_t code, const std::vector<uint8_t>& body,
                                              const std::vector<uint8_t>& ack = {}) {
  Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0xED, 0x56});
  if (!nmi) p.emit({0xFB});
  p.emit({0x18, 0xFE});
  p.at(nmi ? 0x0066 : 0x0038).emit({0xF5}).emit(ack).emit(read);
  p.emit({0xFE, code, 0x20, 0x03, 0xCD, 0x00, 0x01, 0xF1});
  if (nmi)
    p.emit({0xED, 0x45});
  else
    p.emit({0xFB, 0xED, 0x4D});
  p.at(0x0100).emit(body).emit({0xC9});
  return p.bytes;
}

// A Z80 program of `size` bytes that polls for the code (DI / LD SP,stack /
// JP 0100h; 0100: loop: `read` takes it into A / CP code / JR NZ,loop),
// then runs `body` and idles (JR $). An NMI returns at once (RETN at
// 0066h).
inline std::vector<uint8_t> Z80PollProgram(size_t size, uint16_t stack, const std::vector<uint8_t>& read,
                                           uint8_t code, const std::vector<uint8_t>& body) {
  Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0xC3, 0x00, 0x01});
  p.at(0x0066).emit({0xED, 0x45});
  p.at(0x0100).emit(read).emit({0xFE, code, 0x20, uint8_t(-int(read.size() + 4))}).emit(body).emit({0x18, 0xFE});
  return p.bytes;
}

// n bytes of a pattern that differs at every offset of a few kilobytes:
// where a copy landed, and from where, shows in any byte.
inline std::vector<uint8_t> Pattern(size_t n, uint8_t salt) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + (i >> 8) + salt);
  return v;
}

// The largest magnitude in the second half of a rendering (silence after a
// stop, once the release has passed).
inline double TailPeak(const std::vector<double>& x) {
  double peak = 0;
  for (size_t i = x.size() / 2; i < x.size(); ++i) peak = std::max(peak, x[i] < 0 ? -x[i] : x[i]);
  return peak;
}

// Left channel of `task`'s mix for `seconds` of output at its sampling
// rate, generated in blocks of at most 1024 frames under the mixing lock
// (timers fire on the way).
inline std::vector<double> RenderLeft(ssSoundTask& task, double seconds) {
  std::vector<double> out;
  unsigned left = static_cast<unsigned>(seconds * task.GetSettings().effective_sampling_rate());
  while (left > 0) {
    const unsigned n = left < 1024 ? left : 1024;
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(n);
    const int32_t* mix = task.GetMixBuffer();
    for (unsigned i = 0; i < n; ++i) out.push_back(mix[2 * i]);
    left -= n;
  }
  return out;
}

// One file item of an entry.
struct Rom {
  std::string region;
  std::string file;
  int32_t offset = 0;
};

#ifdef MIRL_BINARY_DIR  // tests only: benchmarks share the fixture without the build tree
// The command-line renderer run on the ROM folder `dir` with `args`
// (archive, family, type, items, options, code) for `seconds` into the WAV
// `out`, read back whole; a failed run fails the test and gives rate 0.
inline mirl_test::WavFile RunRenderTool(const std::string& dir, const std::string& args, double seconds,
                                        const std::string& out) {
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + dir + " " + args +
                              " --seconds " + std::to_string(seconds) + " --out " + out;
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << command;
    return {};
  }
  return mirl_test::read_wav(out);
}
#endif

struct BoardTest : ::testing::Test {
  mirl_test::UserSetup user;
  ssConfigList entries;
  ssDriverConfig* entry = nullptr;

  // `family_fn` registers the family under test into an empty registry.
  void SetUpBoard(void (*family_fn)(ssDriverRegistry&)) {
    ssSoundTask::DestroyInstance();
    user.Config("data_dir", user.root()).UseAsProfile();
    ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
    registry.Clear();
    family_fn(registry);
  }
  void TearDown() override { ssSoundTask::DestroyInstance(); }

  void MakeArchive(const std::string& name, const std::vector<Member>& members) {
    ASSERT_TRUE(mirl_test::WriteZip((std::filesystem::path(user.root()) / (name + ".zip")).string(), members));
  }

  // The entry as a title list gives it: family, subtype, archive, items and
  // options (name = value).
  void Entry(const std::string& family, const std::string& type, const std::string& archive,
             const std::vector<Rom>& roms, const std::vector<std::pair<std::string, int>>& options = {}) {
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n<name>fixture</name>\n";
    list += "<driver type=\"" + type + "\">" + family + "</driver>\n";
    list += "<romlist archive=\"" + archive + "\">\n";
    for (const Rom& r : roms)
      list += "<rom type=\"" + r.region + "\" offset=\"0x" + Hex(r.offset) + "\">" + r.file + "</rom>\n";
    list += "</romlist>\n";
    if (!options.empty()) {
      list += "<options>\n";
      for (const auto& [name, value] : options)
        list += "<option name=\"" + name + "\" value=\"" + std::to_string(value) + "\"/>\n";
      list += "</options>\n";
    }
    list += "<titlelist><title code=\"0x01\">One</title></titlelist>\n</game>\n</gamelist>\n";
    entries.clear();
    ssTitleListContext context;
    context.archive_exists = [](const std::string&) { return true; };
    context.show_warning = [](const std::string&) {};
    titlelist_parse_memory(list, "fixture.xml", entries, context);
    ASSERT_EQ(entries.size(), 1u);
    entry = dynamic_cast<ssDriverConfig*>(entries[0].get());
    ASSERT_NE(entry, nullptr);
  }

  ssSoundTask& task() { return ssSoundTask::GetInstance(); }
  // Selects the entry the way the player does: the sound task's OpenDriver
  // (the registry's driver, the title's "total_mix", the recording name).
  bool Start() { return task().OpenDriver(entry); }
  template <typename D>
  D* driver() {
    return dynamic_cast<D*>(task().GetDriver());
  }
  // A whole title: the archive of `members` made, its entry filed (as
  // Entry) and started; whether it started.
  bool StartTitle(const std::string& family, const std::string& type, const std::string& archive,
                  const std::vector<Member>& members, const std::vector<Rom>& roms,
                  const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive(archive, members);
    Entry(family, type, archive, roms, options);
    return Start();
  }
  // The same, with the board as D, or null when it did not start.
  template <typename D>
  D* OpenTitle(const std::string& family, const std::string& type, const std::string& archive,
               const std::vector<Member>& members, const std::vector<Rom>& roms,
               const std::vector<std::pair<std::string, int>>& options = {}) {
    if (!StartTitle(family, type, archive, members, roms, options)) return nullptr;
    return driver<D>();
  }
  int Rate() { return task().GetSettings().effective_sampling_rate(); }
  // Left channel of the mix for `seconds` of output (timers fire on the way).
  std::vector<double> Render(double seconds) { return RenderLeft(task(), seconds); }
#ifdef MIRL_BINARY_DIR  // tests only: benchmarks share the fixture without the build tree
  // The command-line renderer (the program's own driver table and sound
  // task) run on the user's ROM folder with `args` (archive, family, type,
  // items, options, code) for `seconds` into a WAV: its left channel from
  // half a second on, and its rate in `rate` (0 when it did not run).
  std::vector<double> RenderWithTool(const std::string& args, double seconds, uint32_t& rate) {
    const mirl_test::WavFile wav = RunRenderTool(user.root(), args, seconds, user.file("render_tool.wav"));
    rate = wav.rate;
    return wav.LeftFrom(wav.rate / 2);
  }
#endif
  // The S98 recording on, into the user's folder, for the boards opened
  // from here: the settings written again and the task made afresh.
  void RecordS98() {
    user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
    ssSoundTask::DestroyInstance();
    ssInstallS98Hooks();
  }
  // The bytes of the recording's log in the user's folder; empty when there
  // is none.
  std::vector<uint8_t> S98Log() const { return mirl_test::ReadFirstS98(user.root()); }
  // Whether a chip is one of the mixer's entries.
  bool InMixer(const void* chip) {
    for (size_t i = 0; i < task().GetMixerEntryCount(); ++i)
      if (task().GetMixerEntry(i)->chip == chip) return true;
    return false;
  }

 private:
  static std::string Hex(int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%X", static_cast<unsigned>(v));
    return buf;
  }
};

// A board test of one family: `Family` registered into an empty registry
// before each test.
template <void (*Family)(ssDriverRegistry&)>
struct FamilyTest : BoardTest {
  void SetUp() override { SetUpBoard(Family); }
  // A fresh sound task and registry within the test, for the next title.
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(Family);
  }
};

}  // namespace boardtest
