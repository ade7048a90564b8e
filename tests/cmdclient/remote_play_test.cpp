// A user's player commanded from outside: the demo set-up of a new user, the
// player started with only waits and a screenshot in its script, and the
// real mirlctl listing the titles, opening the demo title by its folders and
// playing its tone. What the user hears and sees is checked as for keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/named_mutex.h"
#include "platform/text_codec.h"
#include "tests/cmdclient/process.h"
#include "tests/cmdlib/hub_fixture.h"
#include "tests/support/audio_capture.h"
#include "tests/support/user_session.h"
#include "tests/support/zip_writer.h"

namespace {

using mirl_test::kDemoName;
using mirl_test::kDemoToneHz;
using mirl_test::UserSession;

class RemotePlay : public hub_test::HubTest {
 protected:
  // mirlctl's standard error (its report) once it has ended.
  std::string Client(const std::vector<std::string>& args) {
    proc_test::Process p(MIRL_CLIENT, args, {}, session.setup.root(), session.setup.file("client.err"));
    EXPECT_EQ(p.Wait(), 0);
    return p.Stderr();
  }
  // The same for a command the player does not carry out: exit status 1.
  std::string FailingClient(const std::vector<std::string>& args) {
    proc_test::Process p(MIRL_CLIENT, args, {}, session.setup.root(), session.setup.file("client.err"));
    EXPECT_EQ(p.Wait(), 1);
    return p.Stderr();
  }
  // Starts the player on the test's hub with a script (waits and
  // screenshots), and waits until it serves.
  bool StartServing(const std::string& script) {
    const std::string hub = std::string("MIRL_HUB_NAME=") + std::getenv("MIRL_HUB_NAME");
    if (!session.Start(script, 90000, {hub})) return false;
    return hub_test::eventually([] { return plat::NamedMutex::held(hub_names().server_mark); });
  }
  // The level of the captured left channel over the `frames` frames that
  // follow the next `skip` frames the player writes from now on (what the
  // mixer made before a command has left the ring by then).
  struct Level {
    double rms = 0, peak = 0;
  };
  Level NextLevel(size_t skip, size_t frames) {
    const std::string path = session.capture_file();
    const size_t from = mirl_test::read_file_bytes(path).size() / 4 + skip;
    std::vector<double> left;
    for (int waited = 0; waited < 20000; waited += 20) {
      left = mirl_test::read_capture_left(path);
      if (left.size() >= from + frames) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Level level;
    if (left.size() < from + frames) return level;
    for (size_t i = from; i < from + frames; ++i) {
      level.rms += left[i] * left[i];
      level.peak = std::max(level.peak, std::abs(left[i]));
    }
    level.rms = std::sqrt(level.rms / static_cast<double>(frames));
    return level;
  }
  UserSession session;
};

TEST_F(RemotePlay, MirlctlOpensTheDemoTitleByItsFoldersAndPlaysItsTone) {
  // The player meets this mirlctl in the test's own command block.
  const std::string hub = std::string("MIRL_HUB_NAME=") + std::getenv("MIRL_HUB_NAME");
  ASSERT_TRUE(session.Start("wait:6000 shot:" + session.shot_file() + " quit", 60000, {hub}));
  ASSERT_TRUE(hub_test::eventually([] { return plat::NamedMutex::held(hub_names().server_mark); }))
      << session.player.Stderr();

  // Sent at once: the title list may still be loading.
  const std::string list = session.setup.file("titles.txt");
  EXPECT_EQ(Client({"list", list}), "MirlClient: Success.\n");
  std::ifstream in(list);
  std::stringstream listed;
  listed << in.rdbuf();
  EXPECT_NE(listed.str().find(kDemoName), std::string::npos) << listed.str();

  EXPECT_EQ(Client({"title", std::string("title=") + kDemoName, "major=capcom", "sub=cps1"}),
            "MirlClient: Success.\n");
  EXPECT_EQ(Client({"code", "0x10"}), "MirlClient: Success.\n");

  ASSERT_EQ(session.Wait(), 0) << session.player.Stderr();
  EXPECT_NEAR(session.HeardFrequency(), kDemoToneHz, 2.0) << session.player.Stderr();
  EXPECT_TRUE(session.Shows(std::string(kDemoName) + " :: Tone", 1));
}

// A file the player cannot open, and a code with nothing open: mirlctl says
// why, as the player has it, and exits 1.
TEST_F(RemotePlay, ACommandThePlayerCannotCarryOutReportsItsReason) {
  const std::string hub = std::string("MIRL_HUB_NAME=") + std::getenv("MIRL_HUB_NAME");
  ASSERT_TRUE(session.Start("wait:4000 quit", 60000, {hub}));
  ASSERT_TRUE(hub_test::eventually([] { return plat::NamedMutex::held(hub_names().server_mark); }))
      << session.player.Stderr();

  const std::string none = session.setup.file("none.xyz");
  const std::string file = FailingClient({"file", none});
  EXPECT_NE(file.find("Command was not carried out."), std::string::npos) << file;
  EXPECT_NE(file.find("Unsupported file type: none.xyz"), std::string::npos) << file;
  const std::string code = FailingClient({"code", "0x10"});
  EXPECT_NE(code.find("no title is open"), std::string::npos) << code;
  EXPECT_EQ(session.Wait(), 0) << session.player.Stderr();
}

// A Japanese title typed in the shell's UTF-8 reaches the player in the
// code page of its title list, and opens.
TEST_F(RemotePlay, AJapaneseTitleTypedInUtf8OpensAndPlays) {
  const std::string name = "ストリートファイター デモ";
  session.setup.WriteDemoTitleList("mirl.xml", name);
  ASSERT_TRUE(StartServing("wait:5000 quit")) << session.player.Stderr();
  EXPECT_EQ(Client({"title", "title=" + name, "major=capcom", "sub=cps1"}), "MirlClient: Success.\n");
  EXPECT_EQ(Client({"code", "0x10"}), "MirlClient: Success.\n");
  // What the title line shows is the code page's text, and the remote's
  // answer comes back in UTF-8.
  ASSERT_EQ(session.Wait(), 0) << session.player.Stderr();
  EXPECT_NEAR(session.HeardFrequency(), kDemoToneHz, 2.0) << session.player.Stderr();
}

// The volume stays in the range the mixer gives without clipping to a
// square or falling silent: 99999 plays four times as loud as the default
// 256, and -5 and 0 a sixteenth of it; each answer says what was set.
TEST_F(RemotePlay, VolumeOutsideItsRangeIsClampedAndTheOutputShowsIt) {
  ASSERT_TRUE(StartServing("wait:60000 quit")) << session.player.Stderr();
  EXPECT_EQ(Client({"title", std::string("title=") + kDemoName, "major=capcom", "sub=cps1"}),
            "MirlClient: Success.\n");
  EXPECT_EQ(Client({"code", "0x10"}), "MirlClient: Success.\n");
  // The tone has settled a second after the code, and a volume has reached
  // the capture by then (the ring and SDL's buffers hold a few tenths).
  const size_t skip = static_cast<size_t>(session.rate), frames = static_cast<size_t>(session.rate / 4);
  const Level unity = NextLevel(skip, frames);
  ASSERT_GT(unity.rms, 100.0) << session.player.Stderr();

  EXPECT_EQ(Client({"volume", "99999"}), "MirlClient: Success.\n\nVolume 99999 is outside 16 to 1024: set to 1024\n");
  const Level loud = NextLevel(skip, frames);
  EXPECT_NEAR(loud.rms / unity.rms, 4.0, 0.2);
  EXPECT_LT(loud.peak, 32767.0);  // a tone, not a clipped square

  for (const char* low : {"-5", "0"}) {
    SCOPED_TRACE(low);
    EXPECT_EQ(Client({"volume", low}),
              std::string("MirlClient: Success.\n\nVolume ") + low + " is outside 16 to 1024: set to 16\n");
    const Level quiet = NextLevel(skip, frames);
    EXPECT_GT(quiet.rms, 0.0);  // never silence
    EXPECT_NEAR(quiet.rms / unity.rms, 1.0 / 16, 0.01);
  }
  EXPECT_EQ(Client({"volume", "256"}), "MirlClient: Success.\n");
  EXPECT_NEAR(NextLevel(skip, frames).rms / unity.rms, 1.0, 0.05);
  kill(session.player.pid(), SIGTERM);
  EXPECT_EQ(session.Wait(), 0) << session.player.Stderr();
}

// A title opened from outside whose members are cut short or empty answers
// with the warnings the keyboard shows, and the title line shows them; a
// title that fails to open leaves none open for the codes sent next.
TEST_F(RemotePlay, TheWarningsOfARemoteOpenReachTheClientAndTheScreen) {
  ASSERT_TRUE(write_zip(session.setup.file("roms/cut.zip"),
                                   {{"sound.bin", std::string(4, '\0')}, {"phrases.bin", std::string()}}));
  session.setup.temp.write(
      "mirl.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n  <name>Cut demo</name>\n"
      "  <driver type=\"cps1\">capcom</driver>\n  <romlist archive=\"cut\">\n"
      "    <rom type=\"code\">sound.bin</rom>\n    <rom type=\"pcm\">phrases.bin</rom>\n  </romlist>\n"
      "  <titlelist>\n    <title code=\"0x10\">Tone</title>\n  </titlelist>\n</game>\n</gamelist>\n");
  ASSERT_TRUE(StartServing("wait:3000 shot:" + session.shot_file() + " wait:60000 quit")) << session.player.Stderr();
  const std::string warnings = Client({"title", "title=Cut demo", "major=capcom", "sub=cps1"});
  EXPECT_EQ(warnings,
            "MirlClient: Success.\n\nFile read error: sound.bin (4 of 65536 bytes) / "
            "File read error: phrases.bin (0 of 262144 bytes)\n");
  // The screenshot, taken with the title open, shows them on the title
  // line (once it has been written whole).
  EXPECT_TRUE(hub_test::eventually([&] { return session.Shows("File read error: sound.bin (4 of 65536 bytes)", 1); }));

  EXPECT_EQ(FailingClient({"title", "title=Nosuch", "major=capcom", "sub=cps1"}),
            "MirlClient: Command was not carried out.\n\nno such title\n");
  EXPECT_EQ(FailingClient({"code", "0x10"}), "MirlClient: Command was not carried out.\n\nno title is open\n");
  kill(session.player.pid(), SIGTERM);
  EXPECT_EQ(session.Wait(), 0) << session.player.Stderr();
}

}  // namespace
