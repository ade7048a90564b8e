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

#include "platform/named_mutex.h"
#include "tests/cmdclient/process.h"
#include "tests/cmdlib/hub_fixture.h"
#include "tests/support/user_session.h"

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

}  // namespace
