// One title of every kind of item and archive rendered by the command-line
// renderer, as a user runs it: zip, ".nez" and 7z sets, archive members, the
// items that carry their own text (a DOS player's "file", "conin" and
// "shell" lines; a PC-9801 player's program as "binary" hex with "string"
// and "strlist" items beside it) and the boards that hear a code only once
// their sound program has started (an interrupt masked from reset, a HALT
// after the program's own set-up, a mailbox the start clears), each checked
// for its exit status, what it says on standard error and the pitch (or,
// for a sample, the level) of what it wrote; and the titles that cannot
// play, each an error with its reason and no WAV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/drivers/atlus/hebereke_fixture.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/drivers/sanritsu/jantotsu_fixture.h"
#include "tests/drivers/technos/technos_fixture.h"
#include "tests/platform/temp_dir.h"
#include "tests/players/nesgb/nsf_image.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"
#include "tests/support/audio_capture.h"
#include "tests/support/sevenzip_writer.h"
#include "tests/support/zip_writer.h"
#include "tests/tools/render/render_run.h"

namespace {

namespace fs = std::filesystem;
using mirl_test::Member;

std::string ToText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<uint8_t> ToBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

std::string ProgramsDir() { return std::string(MIRL_BINARY_DIR) + "/tests/drivers/pcmachines/programs"; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Double Dragon's catalogue fixture: the HD6309 program masks its IRQ from
// reset until its first instructions have run, so the code reaches it only
// after the board has started.
std::vector<uint8_t> DoubleDragonProgram() { return technostest::DoubleDragonToneProgram(); }

// NES pulse 1 at timer 253, constant volume 15.
std::vector<uint8_t> PulseNsf() {
  nsftest::NsfImage image;
  image.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x00}, {0x4002, 0xFD}, {0x4003, 0x00}}));
  image.at(0x8080, {nsftest::RTS});
  return image.bytes();
}
constexpr double kPulseHz = 1789772.7272 / (16.0 * 254.0);

// The PC-9801 host-port player's song: channel 1's F-number and block.
constexpr uint16_t kSongFnum = 1040;
std::vector<uint8_t> Song(int block) { return {uint8_t(kSongFnum), uint8_t(block << 3 | kSongFnum >> 8)}; }

// An archive of the ROM folder.
struct Archive {
  std::string file;  // its name, with the extension that says its format
  std::vector<Member> members;
};

bool Write(const TempDir& dir, const Archive& a) {
  if (fs::path(a.file).extension() == ".7z") {
    std::vector<mirl_test::SevenZipMember> members;
    for (const Member& m : a.members) members.push_back({m.name, ToText(m.data)});
    return mirl_test::write_7z(dir.file(a.file), members);
  }
  return mirl_test::WriteZip(dir.file(a.file), a.members);
}

// What one render gave.
struct Rendered {
  int status = -1;
  std::string errors;
  bool wrote = false;
  mirl_test::WavFile wav;
};

Rendered RenderTitle(const TempDir& dir, std::vector<std::string> args, double seconds,
                     std::vector<std::string> env = {}) {
  const std::string out = dir.file("out.wav");
  fs::remove(out);
  args.insert(args.begin(), {"--dir", dir.dir()});
  args.insert(args.end(), {"--seconds", std::to_string(seconds), "--out", out});
  rendertest::RenderProcess run({.args = args, .env = env, .cwd = dir.dir()});
  Rendered r;
  r.status = run.ExitStatus();
  r.errors = run.Errors();
  r.wrote = fs::exists(out);
  if (r.wrote) r.wav = mirl_test::read_wav(out);
  return r;
}

// The pitch of the left channel from `skip` seconds on, over the largest
// power of two of frames it has (at most 32768).
double Pitch(const mirl_test::WavFile& wav, double skip) {
  const std::vector<double> tone = wav.LeftFrom(static_cast<size_t>(skip * wav.rate));
  size_t n = 1024;
  while (n * 2 <= tone.size() && n < 32768) n *= 2;
  return sigtest::PeakFrequency(tone, wav.rate, n, 50.0, 4000.0);
}

struct ToneRow {
  const char* what;
  std::vector<Archive> archives;
  std::vector<std::string> args;  // the title: archive, family, type, items, options, code
  double hz;                      // what the registers give; 0: a sample, heard by its level
  std::vector<std::string> env = {};
};

TEST(RenderTable, TitlesOfEveryKindOfItemAndArchivePlayAtTheirPitch) {
  const std::vector<uint8_t> dos_program = dostone::Program(ProgramsDir());
  const std::vector<uint8_t> opn_player = ReadFile(ProgramsDir() + "/opn_player.bin");
  ASSERT_FALSE(dos_program.empty()) << "the assembled DOS program is missing";
  ASSERT_FALSE(opn_player.empty()) << "the assembled PC-9801 player is missing";
  const std::string stand_in = fs::path(SNESAPU_FAKE_PATH).parent_path().string();

  const ToneRow rows[] = {
      {"a zip member on a board that needs its start before the code (Double Dragon)",
       {{"ddragon.zip", {{"prog.bin", DoubleDragonProgram()}}}},
       {"--archive", "ddragon", "--family", "technos", "--type", "ddragon", "--rom", "code:0:prog.bin", "--code",
        "0x10"},
       boardtest::OpmToneHz(3579545.0)},
      {"a board whose program waits in HALT for its interrupt (Hebereke no Popoon)",
       {{"heberpop.zip", {{"snd.bin", heberekefix::Program()}, {"pcm.bin", heberekefix::Pieces()}}}},
       {"--archive", "heberpop", "--family", "atlus", "--type", "heberpop", "--rom", "code:0:snd.bin", "--rom",
        "pcm:0:pcm.bin", "--code", "0x10"},
       neogeotest::FmHz()},
      {"a board whose program unmasks its interrupt after reset (Kunio-kun)",
       {{"kuniokun.zip", {{"prog.bin", technostest::KunioToneProgram()}, {"pcm.bin", std::vector<uint8_t>(0x20000)}}}},
       {"--archive", "kuniokun", "--family", "technos", "--type", "kuniokun", "--rom", "code:0:prog.bin", "--rom",
        "pcm:0:pcm.bin", "--code", "0x10"},
       boardtest::OplToneHz(3000000.0)},
      {"a board whose program clears the mailbox when it starts (Jantotsu)",
       {{"jantotsu.zip", {{"game.bin", jantotsufix::GameProgram()}, {"voice.bin", jantotsufix::LoudAdpcm()}}}},
       {"--archive", "jantotsu", "--family", "sanritsu", "--type", "jantotsu", "--rom", "code:0:game.bin", "--rom",
        "adpcm:0:voice.bin", "--code", std::to_string(jantotsufix::kLongSample)},
       0.0},
      {"a .nez set of the NSF player",
       {{"pack.nez", {{"tune.nsf", PulseNsf()}}}},
       {"--archive", "pack", "--family", "nes", "--type", "nez", "--rom", "code:0:tune.nsf", "--code", "0"},
       kPulseHz},
      {"a 7z set of the SPC player",
       {{"spcset.7z", {{"one.spc", ToBytes(snesfake::Snapshot(0x0100))}}}},
       {"--archive", "spcset", "--family", "snes", "--type", "spc", "--rom", "data:1:one.spc", "--code", "1"},
       snesfake::ToneHz(0x0100),
       {"LD_LIBRARY_PATH=" + stand_in}},
      {"a DOS player's file members with conin and shell lines",
       {{"dostone.zip", {{"TONE.COM", dos_program}, {"OPN.DAT", dostone::OpnData(0x188, 0x18A)}}}},
       {"--archive", "dostone", "--family", "pc98dos", "--type", "opn", "--rom", "file:0x1000:TONE.COM", "--rom",
        "file:5:OPN.DAT", "--rom", "conin:1:" + dostone::OpnKeyText(5), "--rom", "shell:0:tone", "--code", "1"},
       dostone::OpnHz(5)},
      {"a PC-9801 player given as binary hex, with string and strlist items",
       {{"pc98hex.zip", {{"song5.bin", Song(5)}}}},
       {"--archive", "pc98hex", "--family", "pc98vx", "--type", "opn", "--rom", "binary:0x600:" + Hex(opn_player),
        "--rom", "bgm:5:song5.bin", "--rom", "string:0x3000:the title: a tone", "--rom", "strlist:0:song five",
        "--option", "strlistmax=1", "--code", "5"},
       dostone::OpnHz(5)},
  };
  // The YM2151 plays on the classic engine, which gives the registers'
  // pitch at 44.1 kHz; how close each engine comes is the chips' own test.
  TempDir dir;
  dir.write("engines.ini", "[config]\nym2151_type=1\n");
  for (const ToneRow& row : rows) {
    SCOPED_TRACE(row.what);
    for (const Archive& a : row.archives) ASSERT_TRUE(Write(dir, a)) << a.file;
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), {"--ini", dir.file("engines.ini")});
    const Rendered r = RenderTitle(dir, args, 1.5, row.env);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    ASSERT_TRUE(r.wrote);
    ASSERT_EQ(r.wav.rate, 44100u);
    EXPECT_EQ(r.wav.left.size(), size_t(1.5 * 44100));
    if (row.hz == 0.0) {
      // The sample lasts about a second.
      std::vector<double> voice = r.wav.LeftFrom(r.wav.rate / 10);
      voice.resize(r.wav.rate / 2);
      EXPECT_GT(sigtest::AcRms(voice), 100.0);
      continue;
    }
    EXPECT_GT(sigtest::AcRms(r.wav.LeftFrom(r.wav.rate / 4)), 100.0);
    EXPECT_NEAR(Pitch(r.wav, 0.25), row.hz, row.hz * 0.001);
  }
}

struct ErrorRow {
  const char* what;
  std::vector<std::string> args;
  const char* reason;  // on standard error after "mirl-render: "
};

// Status 1, the reason, and no WAV: what would have been silence (a lenient
// board opening without its files, a set the driver does not read) as much
// as what the driver itself refuses.
TEST(RenderTable, WhatCannotPlayIsAnErrorWithItsReason) {
  TempDir dir;
  fs::copy_file(std::string(MIRL_FIXTURES_DIR) + "/cps1/cps1demo.zip", dir.file("cps1demo.zip"));
  const std::string code(256, '\0');
  ASSERT_TRUE(write_zip(dir.file("kc.zip"), {{"code.bin", code}}));
  ZipMember bad{"code.bin", code, 0};
  bad.raw = true;
  bad.raw_crc = crc_of(code) ^ 1;  // the data do not match the directory
  bad.raw_size = code.size();
  ASSERT_TRUE(write_zip(dir.file("kcbad.zip"), {bad}));
  ASSERT_TRUE(Write(dir, {"dd7.7z", {{"prog.bin", DoubleDragonProgram()}}}));
  ASSERT_TRUE(Write(dir, {"dosnodata.zip", {{"TONE.COM", dostone::Program(ProgramsDir())}}}));
  ASSERT_TRUE(Write(dir, {"nsfset.nez", {{"tune.nsf", PulseNsf()}}}));

  const std::vector<std::string> cps1 = {"--family", "capcom", "--type", "cps1", "--code", "0x10"};
  const std::vector<std::string> kchamp = {"--family", "dataeast", "--type", "kchamp", "--code", "0x10"};
  auto with = [](std::vector<std::string> base, std::initializer_list<std::string> more) {
    base.insert(base.end(), more);
    return base;
  };
  const ErrorRow rows[] = {
      {"a strict board's archive that is not there", with(cps1, {"--archive", "nosuch", "--rom", "code:0:sound.bin"}),
       "Archive open error: nosuch"},
      {"a member item without any --archive", with(cps1, {"--rom", "code:0:sound.bin"}),
       "Archive open error:  (no --archive given: name the archive that holds the title's files)"},
      {"a strict board's member that is not there",
       with(cps1, {"--archive", "cps1demo", "--rom", "code:0:missing.bin"}), "Archive not found: missing.bin"},
      {"a subtype no driver plays", {"--family", "capcom", "--type", "nosuch", "--archive", "cps1demo", "--code", "1"},
       "no driver for capcom/nosuch: the families and types are listed by `mirl -list` (in drivers.xml) and in "
       "docs/systems.md"},
      // The board would open without its program and play silence.
      {"a title that gives none of the items its driver reads", with(cps1, {"--archive", "cps1demo"}),
       "the title gives no item for capcom/cps1, which reads code (program code), pcm (ADPCM data): give at least "
       "one as --rom REGION:OFFSET:FILE"},
      {"items only of regions the driver does not read", with(cps1, {"--archive", "cps1demo", "--rom", "prog:0:sound.bin"}),
       "the title gives no item for capcom/cps1"},
      {"a lenient board's archive that is not there", with(kchamp, {"--archive", "nosuch", "--rom", "code:0:code.bin"}),
       "Archive open error: nosuch"},
      {"a lenient board's member that is not there", with(kchamp, {"--archive", "kc", "--rom", "code:0:missing.bin"}),
       "Archive not found: missing.bin"},
      {"a member whose data do not match the directory", with(kchamp, {"--archive", "kcbad", "--rom", "code:0:code.bin"}),
       "File read error: code.bin"},
      {"a 7z set for a board that reads zip sets",
       {"--archive", "dd7", "--family", "technos", "--type", "ddragon", "--rom", "code:0:prog.bin", "--code", "0x10"},
       "Archive open error: dd7"},
      {"a DOS player's file member that is not there",
       {"--archive", "dosnodata", "--family", "pc98dos", "--type", "opn", "--rom", "file:0x1000:TONE.COM", "--rom",
        "file:5:OPN.DAT", "--rom", "shell:0:tone", "--code", "1"},
       "Archive not found: OPN.DAT"},
      {"a member missing from the NSF player's .nez set",
       {"--archive", "nsfset", "--family", "nes", "--type", "nez", "--rom", "code:0:other.nsf", "--code", "0"},
       "Archive not found: other.nsf"},
  };
  for (const ErrorRow& row : rows) {
    SCOPED_TRACE(row.what);
    const Rendered r = RenderTitle(dir, row.args, 0.2);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(std::string("mirl-render: ") + row.reason), std::string::npos) << r.errors;
    EXPECT_FALSE(r.wrote);
  }
}

// --ini reads the player's [config] keys: the sampling rate of the output,
// the YM2151's level (half decibels) and its engine reach the chip as in
// the player; without --ini the defaults hold, whatever ini file lies in the
// current directory.
TEST(RenderTable, TheIniFileGivesThePlayersSettings) {
  TempDir dir;
  ASSERT_TRUE(Write(dir, {"ddragon.zip", {{"prog.bin", DoubleDragonProgram()}}}));
  dir.write("quiet.ini", "[config]\nsampling_rate=22050\nym2151_volume=-40\n");
  dir.write("mirl.ini", "[config]\nsampling_rate=22050\nym2151_volume=-40\n");
  const std::vector<std::string> title = {"--archive", "ddragon", "--family", "technos", "--type",
                                          "ddragon",   "--rom",     "code:0:prog.bin", "--code", "0x10"};
  std::vector<std::string> with_ini = title;
  with_ini.insert(with_ini.begin(), {"--ini", dir.file("quiet.ini")});

  const Rendered plain = RenderTitle(dir, title, 1.0);
  const Rendered quiet = RenderTitle(dir, with_ini, 1.0);
  ASSERT_EQ(plain.status, 0) << plain.errors;
  ASSERT_EQ(quiet.status, 0) << quiet.errors;
  EXPECT_EQ(plain.wav.rate, 44100u);
  ASSERT_EQ(quiet.wav.rate, 22050u);
  EXPECT_EQ(quiet.wav.left.size(), 22050u);
  EXPECT_NEAR(Pitch(quiet.wav, 0.25), 440.0, 0.44);
  // -40 half decibels: a tenth of the level.
  const double ratio = sigtest::AcRms(quiet.wav.LeftFrom(quiet.wav.rate / 4)) /
                       sigtest::AcRms(plain.wav.LeftFrom(plain.wav.rate / 4));
  EXPECT_NEAR(ratio, 0.1, 0.02);
  // An engine key chooses the chip's engine: the classic YM2151 core writes
  // other samples than the default one.
  dir.write("classic.ini", "[config]\nym2151_type=1\n");
  std::vector<std::string> with_engine = title;
  with_engine.insert(with_engine.begin(), {"--ini", dir.file("classic.ini")});
  const Rendered classic = RenderTitle(dir, with_engine, 1.0);
  ASSERT_EQ(classic.status, 0) << classic.errors;
  ASSERT_EQ(classic.wav.left.size(), plain.wav.left.size());
  EXPECT_NEAR(Pitch(classic.wav, 0.25), 440.0, 0.44);
  EXPECT_NE(classic.wav.left, plain.wav.left) << "ym2151_type did not reach the chip";

  const Rendered missing = RenderTitle(dir, {"--ini", dir.file("none.ini"), "--archive", "ddragon", "--family",
                                             "technos", "--type", "ddragon", "--code", "0x10"},
                                       0.2);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.errors.find("cannot read the ini file " + dir.file("none.ini")), std::string::npos)
      << missing.errors;
}

}  // namespace
