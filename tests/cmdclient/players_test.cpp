// The real player and the real mirlctl: only the first of two players
// serves, mirlctl reaches it, and a client that dies never keeps the player
// from exiting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdclient/client.h"
#include "platform/named_mutex.h"
#include "tests/cmdclient/process.h"
#include "tests/cmdlib/hub_fixture.h"
#include "tests/platform/temp_dir.h"

namespace {

class Players : public hub_test::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // An empty title list, so that the players have nothing to say.
    dir.write("mirl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n</gamelist>\n");
  }
  // A player that runs until it is told to quit (at most a minute).
  std::unique_ptr<proc_test::Process> Player(const std::string& name) {
    return std::make_unique<proc_test::Process>(MIRL_PLAYER, std::vector<std::string>{},
                                                std::vector<std::string>{"MIRL_QUIT_AFTER_MS=60000"}, dir.dir(),
                                                dir.file(name + ".err"));
  }
  // Up once its screen thread runs: the command server has started by then.
  static bool Up(proc_test::Process& p) {
    return hub_test::eventually([&] { return p.HasThread("mirl screen") || !p.Running(); }) && p.Running();
  }
  // The report; the exit status must be `status` (0: carried out).
  std::string Client(const std::vector<std::string>& args, int status = mirlctl::kExitCarriedOut) {
    proc_test::Process p(MIRL_CLIENT, args, {}, dir.dir(), dir.file("client.err"));
    EXPECT_EQ(p.Wait(), status) << ::testing::PrintToString(args);
    return p.Stderr();
  }
  TempDir dir;
};

TEST_F(Players, OnlyTheFirstServesAndTheClientReachesIt) {
  auto first = Player("first");
  ASSERT_TRUE(Up(*first));
  ASSERT_TRUE(hub_test::eventually([] { return plat::NamedMutex::held(hub_names().server_mark); }));
  auto second = Player("second");
  ASSERT_TRUE(Up(*second));
  EXPECT_TRUE(first->HasThread("mirl command"));
  EXPECT_FALSE(second->HasThread("mirl command"));

  const std::string list = dir.file("titles.txt");
  EXPECT_EQ(Client({"list", list}), "MirlClient: Success.\n");
  EXPECT_TRUE(std::filesystem::exists(list));
  EXPECT_EQ(Client({"override"}), "MirlClient: Success.\n");
  EXPECT_EQ(Client({"release"}), "MirlClient: Success.\n");
  // No driver is playing, and the list holds no such title: the report
  // gives the player's reason.
  EXPECT_EQ(Client({"code", "0x10"}, mirlctl::kExitNotCarriedOut),
            "MirlClient: Command was not carried out.\n\nno title is open\n");
  EXPECT_EQ(Client({"title", "title=a", "major=b", "sub=c"}, mirlctl::kExitNotCarriedOut),
            "MirlClient: Command was not carried out.\n\nno such title\n");

  // The second quits first; the first still serves.
  second->Signal(SIGTERM);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_EQ(second->Stderr(), "");
  EXPECT_EQ(Client({"override"}), "MirlClient: Success.\n");
  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_EQ(first->Stderr(), "");
  EXPECT_FALSE(plat::NamedMutex::held(hub_names().server_mark));
  // With no player left, the post is refused, and the report says so.
  EXPECT_EQ(Client({"override"}, mirlctl::kExitNoPlayer),
            "MirlClient: Command was failed.\n\nError : 10\n\nNo player is running on hub " + hub_names().hub +
                ": start mirl, or set MIRL_HUB_NAME to the hub of the running one.\n");
}

TEST_F(Players, AClientThatDiesNeverKeepsThePlayerFromExiting) {
  auto player = Player("player");
  ASSERT_TRUE(Up(*player));
  ASSERT_TRUE(hub_test::eventually([] { return plat::NamedMutex::held(hub_names().server_mark); }));
  hub_test::Child client([] { return (new hub_test::Hub)->Attach() != nullptr; });
  ASSERT_TRUE(client.Ready());

  // While the client is attached the player waits for it, and says so (a
  // loaded machine may take a while to get there).
  player->Signal(SIGTERM);
  EXPECT_TRUE(hub_test::eventually([&] {
    return player->Stderr().find("mirlhub: A kind of a client is working.") != std::string::npos;
  })) << player->Stderr();
  EXPECT_TRUE(player->Running());
  client.Kill();  // gone without CloseClient
  EXPECT_EQ(player->Wait(), 0);
}

}  // namespace
