// The MSX machine in the built player, as a user meets it: a title list
// naming an "msx"/"generic" entry and its zipped program, the title chosen
// and played with the keys, the sound captured by SDL's disk audio driver;
// and the driver list the player writes with -list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/drivers/msx/msx_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"

namespace {

// The captured file is raw and carries no rate of its own, so the window lengths and the pitch
// both take it as 44,100 samples a second. A player that put out another rate would shift the
// measured pitch by the same ratio.
constexpr int kRate = 44100;

struct MsxPlayer : ::testing::Test {
  mirl_test::UserSetup user;
  mirl_test::PlayerProcess player;

  void SetUp() override {
    user.temp.mkdir("roms");
    ASSERT_TRUE(mirl_test::WriteZip(user.file("roms/msxtone.zip"), {{"tone.bin", msxtest::ToneProgram()}}));
    // These values must agree with the rest of the fixture: the archive is the zip just written,
    // and 0x400 is the address the program's table pointer (044Fh) is assembled for. Title code
    // 0xFE has second byte 0, so the program takes the PSG path with period 254: 1,789,772 / (16 x
    // 254) = 440.4 Hz.
    user.temp.write("mirl.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n  <name>MSX tone</name>\n"
                    "  <driver type=\"generic\">msx</driver>\n  <romlist archive=\"msxtone\">\n"
                    "    <rom type=\"code\" offset=\"0x400\">tone.bin</rom>\n  </romlist>\n"
                    "  <titlelist><title code=\"0xFE\">Tone</title></titlelist>\n</game>\n</gamelist>\n");
    user.Config("title_file", user.file("mirl.xml")).Config("data_dir", user.file("roms"));
  }
  // Gives -1 when the player can't be started and otherwise what Wait returns, so a caller's
  // comparison with 0 covers both. The list tests read drivers.xml by its bare name from the
  // user's tree and so depend on the working directory set here.
  int Run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    mirl_test::PlayerProcess::Options options;
    options.args = args;
    options.cwd = user.root();
    options.env = env;
    if (!player.Start(options)) return -1;
    return player.Wait(90000);
  }
};

TEST_F(MsxPlayer, TheTitlePlaysItsToneAndStopSilencesIt) {
  const std::string capture = user.file("capture.raw");
  std::vector<std::string> env = mirl_test::disk_audio_env(capture);
  // "- all -", the title (its driver opens and lists the code), the code;
  // then Stop.
  env.push_back("MIRL_SCRIPT=Return Return Return wait:2000 P wait:1500 quit");
  // A limit for a run whose script never gets to its quit; the script's own waits add up to only
  // 3.5 seconds.
  env.push_back("MIRL_QUIT_AFTER_MS=60000");
  ASSERT_EQ(Run({"-ini", user.WriteIni()}, env), 0) << player.Stderr();

  const std::vector<double> left = mirl_test::read_capture_left(capture);
  // The waits of 2 s and 1.5 s should leave more than 3 s, or 132,300 samples. The check has to be
  // fatal: the tail below starts half a second before the end, which in a shorter vector could lie
  // before its beginning.
  ASSERT_GT(left.size(), size_t(3 * kRate)) << player.Stderr();
  // The loudest half second is the tone.
  const size_t window = kRate / 2;
  size_t best = 0;
  double loudest = 0;
  // When the tone starts depends on how fast the keys are handled, so the window slides by a
  // quarter of its length (22050 / 4 = 5512 samples) to find it. The condition keeps the last
  // window inside the capture.
  for (size_t at = 0; at + window <= left.size(); at += window / 4) {
    const double rms = sigtest::AcRms(std::vector<double>(left.begin() + at, left.begin() + at + window));
    if (rms > loudest) loudest = rms, best = at;
  }
  EXPECT_GT(loudest, 100.0);
  const std::vector<double> tone(left.begin() + best, left.begin() + best + window);
  // The 16,384 samples fit in the window's 22,050. With 10 cents allowed, a PSG period wrong by
  // one (6.8 cents) still passes and one wrong by two (13.7 cents) fails.
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, kRate, 16384, 100, 4000), msxtest::kPsgHz), 0.0, 10.0);
  // After Stop: silence to the end.
  const std::vector<double> tail(left.end() - kRate / 2, left.end());
  EXPECT_LT(sigtest::AcRms(tail), 1.0);
}

// The command-line renderer (the program's driver table and sound task)
// plays the YM2413 code with the MSX-MUSIC option set.
TEST_F(MsxPlayer, RendererPlaysTheFmTone) {
  const std::string out = user.file("fm.wav");
  // The entry is spelled out in the arguments, so of the fixture only the zip is used, not the
  // title list. Code 0x100 has second byte 1 and takes the program's YM2413 path; use_opll has to
  // be given because its listed default is 0.
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " +
                              user.file("roms") + " --archive msxtone --family msx --type generic" +
                              " --rom code:0x400:tone.bin --option use_opll=1 --code 0x100 --seconds 2 --out " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const mirl_test::WavFile wav = mirl_test::read_wav(out);
  ASSERT_GT(wav.rate, 0u);
  // Leaves out the first half second. About 1.5 s remain of the 2 s asked for, 66,150 samples at
  // 44,100 Hz, which covers the 32,768 needed for the pitch.
  const std::vector<double> left = wav.LeftFrom(wav.rate / 2);
  ASSERT_GE(left.size(), 32768u);
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(left, wav.rate, 32768, 100, 4000), msxtest::kFmHz), 0.0, 5.0);
}

TEST_F(MsxPlayer, DriverListNamesTheGenericRowWithItsDefaults) {
  ASSERT_EQ(Run({"-list", "-ini", user.WriteIni()}, {"MIRL_QUIT_AFTER_MS=300"}), 0) << player.Stderr();
  const std::string list = user.temp.read("drivers.xml");
  const size_t family = list.find("<driver><name>msx</name>");
  ASSERT_NE(family, std::string::npos);
  // The search starts at the msx driver, so a "generic" row of a driver listed earlier can't
  // match.
  const size_t generic = list.find("<subtype><name>generic</name><descriptions><description>MSX</description>", family);
  ASSERT_NE(generic, std::string::npos);
  // Cut at the row's own closing tag, so that an option of a later subtype can't satisfy the
  // checks below.
  const std::string row = list.substr(generic, list.find("</subtype>", generic) - generic);
  for (const char* file : {"code", "bgm", "voice", "fmbios"})
    EXPECT_NE(row.find(std::string("<file><name>") + file + "</name>"), std::string::npos) << file;
  // Each default is listed in lower-case hex and again in decimal: 0x25e(606) is 2 x 256 + 5 x 16
  // + 14. The text is matched exactly, so a change of format fails here just as a changed default
  // does.
  struct Option {
    const char* name;
    const char* value;
  } options[] = {
      {"psg_2nd", "0x0(0)"},        {"psg_mix", "0xa6(166)"},      {"opll_mix", "0x25e(606)"},
      {"msxa_mix", "0x108(264)"},   {"scc_mix", "0x74(116)"},      {"opl4_mix", "0x100(256)"},
      {"use_opll", "0x0(0)"},       {"use_msxa", "0x0(0)"},        {"use_scc", "0x0(0)"},
      {"use_opl4", "0x0(0)"},       {"mdata_addr", "0x4000(16384)"}, {"mdata_size", "0x1000(4096)"},
      {"mfile_size", "0x1000(4096)"}, {"mdata_num", "0x40(64)"},   {"vdata_addr", "0x6000(24576)"},
      {"vdata_size", "0x200(512)"}, {"vfile_size", "0x200(512)"},  {"vdata_num", "0x40(64)"},
      {"init_pc", "0x400(1024)"},   {"video_pal", "0x0(0)"},
  };
  for (const Option& o : options)
    EXPECT_NE(row.find(std::string("<option><name>") + o.name + "</name><value>" + o.value + "</value>"),
              std::string::npos)
        << o.name;
  EXPECT_NE(row.find("<description>if 0, disable</description>"), std::string::npos);
}

// The players of MSX music share the family: the Konami games, KSS and the
// music-driver programs each have their rows.
TEST_F(MsxPlayer, DriverListNamesThePlayersRows) {
  ASSERT_EQ(Run({"-list", "-ini", user.WriteIni()}, {"MIRL_QUIT_AFTER_MS=300"}), 0) << player.Stderr();
  const std::string list = user.temp.read("drivers.xml");
  const size_t family = list.find("<driver><name>msx</name>");
  ASSERT_NE(family, std::string::npos);
  struct Row {
    const char* subtype;
    const char* description;
  } rows[] = {
      {"scc", "KONAMI MSX (SCC)"}, {"scc+", "KONAMI MSX (SCC+)"}, {"konami_psg", "KONAMI MSX (PSG)"},
      {"kss", "MSX (KSS format)"}, {"mgsdrv", "MGSDRV"},           {"kinro5", "KINROU 5GO"},
      {"mpk", "MPK"},              {"pt3", "PT3"},                 {"ndp", "NDP"},
  };
  // The closing tag is part of the searched text, which keeps "scc" from being found in "scc+".
  for (const Row& r : rows)
    EXPECT_NE(list.find(std::string("<subtype><name>") + r.subtype + "</name><descriptions><description>" +
                            r.description + "</description>",
                        family),
              std::string::npos)
        << r.subtype;
  // The Konami rows list irq_adr as 24576 (the player's own default is 0x6422).
  const size_t scc = list.find("<subtype><name>scc</name>", family);
  // Fatal because substr throws when its start is npos.
  ASSERT_NE(scc, std::string::npos);
  const std::string row = list.substr(scc, list.find("</subtype>", scc) - scc);
  EXPECT_NE(row.find("<option><name>irq_adr</name><value>0x6000(24576)</value>"), std::string::npos);
}

}  // namespace
