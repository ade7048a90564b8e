// The PC-8801 titles in the player itself: the program's own start-up, a
// user's ini, title list and ROM folder, and the keys; the command-line
// renderer through the program's driver table; "drivers.xml" from "-list".
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/driver_info.h"
#include "drivers/pc88/mucom88_driver.h"
#include "drivers/pc88/pc88_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/pc88/pc88_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "tests/support/headless_player.h"
#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "ui/screen.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TitleList(const std::string& family, const std::string& type, const std::string& roms,
                      const std::string& options = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n  <name>PC-88 set</name>\n"
         "  <driver type=\"" + type + "\">" + family + "</driver>\n  <romlist archive=\"pc88set\">\n" + roms +
         "  </romlist>\n" + options + "  <titlelist><title code=\"0x05\">Five</title></titlelist>\n</game>\n</gamelist>\n";
}

// A "pc88"/"opn" title chosen and played with the keys: the tone is heard
// at its pitch in the WAV recording, the timer handler counts at the
// programmed rate, and "P" stops: port 0x00 holds 2 and the program keys
// the channel off.
TEST(Pc88Player, OpnTitlePlaysItsToneAndStops) {
  mirl_test::UserSetup user;
  user.temp.mkdir("roms");
  user.temp.mkdir("wav");
  ASSERT_TRUE(mirl_test::WriteZip(user.file("roms/pc88set.zip"),
                                  {{"prog.bin", pc88test::Pc88Program()}, {"tone.bin", pc88test::ToneSong()}}));
  user.temp.write("mirl.xml", TitleList("pc88", "opn",
                                        "    <rom type=\"code\" offset=\"0\">prog.bin</rom>\n"
                                        "    <rom type=\"bgm\" offset=\"5\">tone.bin</rom>\n"));
  user.Config("title_file", user.file("mirl.xml"))
      .Config("data_dir", user.file("roms"))
      .Config("wave_dir", user.file("wav"))
      .Skin(MIRL_SKIN_DIR);
  mirl_test::HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());
  ssSoundTask& task = player.task();
  task.GetWaveRecorder().ToggleWaveOutput();

  player.Key(SDLK_RETURN);  // "- all -"
  player.Key(SDLK_RETURN);  // the title: its driver opens
  ASSERT_TRUE(player.RunUntil([&] { return task.GetReadyDriver() != nullptr; })) << task.GetDriverErrorText();
  EXPECT_EQ(task.GetDriverInfo()->GetTitle(), "PC-8801mkIISR");
  auto* d = dynamic_cast<PC88Driver*>(task.GetReadyDriver());
  ASSERT_NE(d, nullptr);
  player.Run(100);
  player.Key(SDLK_RETURN);  // code 0x05
  EXPECT_EQ(player.screen().TitleText(), "PC-88 set :: Five");
  const std::string wav_name = task.GetWaveRecorder().CurrentName();
  player.Run(1500);
  uint16_t count = 0;
  double period = 0;
  {
    auto guard = d->LockGuard();
    EXPECT_EQ(d->Port(0x01), 5);
    count = pc88::Word(d->Ram(), pc88test::kCounter);
    period = d->GetOpn()->GetPeriodB();
  }
  player.Key(SDLK_p);
  player.Run(300);
  {
    auto guard = d->LockGuard();
    EXPECT_EQ(d->Port(0x00), 2);
    EXPECT_EQ(d->GetOpn()->GetRegister(0x28), 0x00);  // keyed off
  }

  const mirl_test::WavFile wav = mirl_test::read_wav(wav_name);
  ASSERT_GT(wav.rate, 0u) << wav_name;
  const std::vector<double> tone = wav.LeftFrom(wav.rate / 5);
  ASSERT_GT(tone.size(), wav.rate / 2);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, wav.rate, 16384, 100, 4000), pc88test::ToneHz(), 4.0);
  // The handler ran once per timer-B period of the time emulated so far (at
  // least the recording's length).
  const double recorded = double(wav.left.size()) / wav.rate;
  EXPECT_GT(count * period, recorded * 0.9);
  EXPECT_LT(count * period, recorded + 2.0);
}

// The renderer, through the program's driver table: a "mucom88"/"scheme"
// program taking its code from the RAM mailbox keys the YM2608, and so does
// the benchmark's "pc88"/"opna" title with the retrace and clock interrupts
// on.
TEST(Pc88Render, MailboxAndOpnaTitlesKeyTheYm2608) {
  const fs::path dir = fs::temp_directory_path() / ("mirl_pc88render_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(mirl_test::WriteZip((dir / "scheme.zip").string(),
                                  {{"prog.bin", pc88test::MailboxProgram(0x9000, 0x9010, 0xC000, 0x8F00)},
                                   {"tone.bin", pc88test::ToneSong()}}));
  ASSERT_TRUE(mirl_test::WriteZip((dir / "opna.zip").string(), {{"prog.bin", pc88test::Pc88Program(0xC0, 0x03)},
                                                                {"tone.bin", pc88test::ToneSong()}}));
  const char* const titles[] = {
      "--archive scheme --family mucom88 --type scheme --rom code:0x9000:prog.bin --rom bgm:5:tone.bin --code 5",
      "--archive opna --family pc88 --type opna --rom code:0:prog.bin --rom bgm:1:tone.bin"
      " --option use_rtc=1 --option use_vrtc=1 --code 1",
  };
  for (const char* title : titles) {
    SCOPED_TRACE(title);
    const fs::path out = dir / "out.wav";
    const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + dir.string() +
                                " " + title + " --seconds 1.5 --out " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const mirl_test::WavFile wav = mirl_test::read_wav(out.string());
    ASSERT_GT(wav.rate, 0u);
    const std::vector<double> tone = wav.LeftFrom(wav.rate / 4);
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, wav.rate, 16384, 100, 4000), pc88test::ToneHz(), 4.0);
  }
  fs::remove_all(dir);
}

// A truncated or garbage archive, and a title whose member is missing: a
// clear message and a failed exit, never a crash.
TEST(Pc88Render, BadArchivesGiveClearErrors) {
  const fs::path dir = fs::temp_directory_path() / ("mirl_pc88bad_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<uint8_t> zip;
  {
    const std::string path = (dir / "whole.zip").string();
    ASSERT_TRUE(mirl_test::WriteZip(path, {{"prog.bin", pc88test::Pc88Program()}}));
    const std::string bytes = ReadText(path);
    zip.assign(bytes.begin(), bytes.end());
  }
  std::ofstream((dir / "cut.zip").string(), std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), 40);
  std::ofstream((dir / "junk.zip").string(), std::ios::binary) << "this is no archive at all";
  const struct {
    const char* archive;
    const char* rom;
    const char* message;
  } cases[] = {
      {"cut", "code:0:prog.bin", "Archive open error: cut"},
      {"junk", "code:0:prog.bin", "Archive open error: junk"},
      {"whole", "code:0:nosuch.bin", "Archive not found: nosuch.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const fs::path err = dir / "err.txt";
    const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + dir.string() +
                                " --archive " + c.archive + " --family pc88 --type opna --rom " + c.rom +
                                " --code 1 --seconds 0.1 --out " + (dir / "x.wav").string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadText(err.string()).find(c.message), std::string::npos) << ReadText(err.string());
  }
  fs::remove_all(dir);
}

// "drivers.xml" as "-list" writes it lists the six PC-8801 records under
// both tags' families and the MUCOM88 record.
TEST(Pc88Player, DriverListHasThePc88Records) {
  mirl_test::UserSetup user;
  user.Skin(MIRL_SKIN_DIR);
  const std::string ini = user.WriteIni();
  mirl_test::PlayerProcess::Options options;
  options.args = {"-list", "-ini", ini};
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  options.cwd = user.dir();
  ASSERT_EQ(mirl_test::run_player(options), 0);
  const std::string xml = ReadText(user.file("drivers.xml"));
  auto section = [&xml](const std::string& family) {
    const size_t at = xml.find("<driver><name>" + family + "</name>");
    if (at == std::string::npos) return std::string();
    return xml.substr(at, xml.find("</driver>", at) - at);
  };
  const std::string pc88 = section("pc88"), pc80 = section("pc80sr"), mucom = section("mucom88");
  for (const char* subtype : {"opna", "opn", "8801-10", "8801-11", "hibiki", "xanadu", "xanadu2", "asteka2"})
    EXPECT_NE(pc88.find(std::string("<subtype><name>") + subtype + "</name>"), std::string::npos) << subtype;
  EXPECT_NE(pc88.find("NEC PC-8801FA (YM2608)"), std::string::npos);
  EXPECT_NE(pc80.find("<subtype><name>opn</name>"), std::string::npos);
  EXPECT_NE(pc80.find("NEC PC-8001mkIISR (YM2203)"), std::string::npos);
  EXPECT_NE(mucom.find("<subtype><name>generic</name>"), std::string::npos);
  EXPECT_NE(mucom.find("MUCOM88 (PC-88/PC-98)"), std::string::npos);
}

}  // namespace
