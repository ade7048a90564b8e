// The command library as the player and the client use it: the shared block,
// the handshake, one client at a time, termination, and peers that die.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <string>

#include "hub_fixture.h"
#include "platform/named_mutex.h"
#include "platform/named_semaphore.h"

using namespace hub_test;
using namespace std::chrono_literals;

namespace {

using CommandLibrary = HubTest;

int32_t raw32(const uint8_t* bytes, size_t offset) {
  // Little-endian, as the block stores its integers.
  return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                              static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

TEST_F(CommandLibrary, VersionsAndTheBlockSeenByAnotherMapping) {
  Hub hub;
  ASSERT_TRUE(hub.lib.loaded());
  EXPECT_EQ(hub.version(), 20140608);
  EXPECT_EQ(hub.mirl_version(), 20211231);

  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  BlockView view;
  EXPECT_NE(word_load(view.block().server_word), 0u);
  EXPECT_EQ(view.block().server_table, reinterpret_cast<uintptr_t>(&Hub::Table(block)));
  EXPECT_TRUE(plat::NamedMutex::held(hub_names().server_mark));

  ServerLoop loop(block);
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);
  EXPECT_NE(word_load(view.block().client_word), 0u);
  ASSERT_EQ(client->RequestCode(0x10), 1);
  ASSERT_EQ(client->RequestLoad(3, 16, 32, 48, "hello"), 1);
  EXPECT_EQ(raw32(view.bytes(), 0x2438), 0x10);
  EXPECT_EQ(raw32(view.bytes(), 0x243C), 3);
  EXPECT_EQ(raw32(view.bytes(), 0x2448), 48);
  EXPECT_STREQ(reinterpret_cast<const char*>(view.bytes() + 0x244C), "hello");
  EXPECT_EQ(raw32(view.bytes(), 0x20), 1040);
  EXPECT_EQ(raw32(view.bytes(), 0x10), 0);  // idle again
  EXPECT_EQ(client->GetResult(), 1);
  loop.answer = 0;
  ASSERT_EQ(client->RequestStop(), 1);
  EXPECT_EQ(client->GetResult(), 0);
  EXPECT_EQ(client->CloseClient(), 1);
  EXPECT_EQ(word_load(view.block().client_word), 0u);
  EXPECT_EQ(Hub::Table(block).TerminateServer(), 1);
}

TEST_F(CommandLibrary, FieldsArriveCutToTheirSize) {
  Hub hub;
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  ServerLoop loop(block);
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);

  const std::string long_name(2000, 'n');
  ASSERT_EQ(client->RequestList(long_name.c_str()), 1);
  ASSERT_EQ(client->RequestTitle("t", long_name.c_str(), "s"), 1);
  ASSERT_EQ(client->RequestFile("/music/a.nsf"), 1);
  ASSERT_EQ(client->RequestVolume(300), 1);
  ASSERT_EQ(client->RequestReset(), 1);
  ASSERT_EQ(client->RequestCommand(42, 7), 1);
  int32_t size = -1;
  uint8_t registers[4096];
  ASSERT_EQ(client->RequestChipRegisterSize(2, &size), 1);
  ASSERT_EQ(client->RequestChipRegisters(1, registers), 1);

  const std::vector<CommandBlock> seen = loop.Seen();
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].command, 5);
  EXPECT_EQ(std::string(seen[0].file_name), long_name.substr(0, 1023));
  EXPECT_EQ(seen[1].command, 2);
  EXPECT_STREQ(seen[1].title, "t");
  EXPECT_EQ(std::string(seen[1].major), long_name.substr(0, 1023));
  EXPECT_STREQ(seen[1].sub, "s");
  EXPECT_EQ(seen[2].command, 14);
  EXPECT_STREQ(seen[2].file_name, "/music/a.nsf");
  EXPECT_EQ(seen[3].command, 15);
  EXPECT_EQ(seen[3].volume, 300);
  EXPECT_EQ(seen[4].command, 13);
  EXPECT_EQ(seen[4].data_pointer, 0u);
  EXPECT_EQ(seen[4].data_size, 0);
  EXPECT_EQ(seen[5].command, 42);
  EXPECT_EQ(seen[5].data_size, 7);
  EXPECT_EQ(seen[6].command, 9);
  EXPECT_EQ(seen[6].chip_index, 2);
  EXPECT_EQ(seen[7].command, 8);
  EXPECT_EQ(seen[7].chip_index, 1);
  client->CloseClient();
  Hub::Table(block).TerminateServer();
}

TEST_F(CommandLibrary, PostWhileAnotherIsPendingWritesNothing) {
  Hub hub;
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);
  command_store(*block, hub::kStop);  // taken by nobody yet
  EXPECT_EQ(client->RequestCode(42), 0);
  EXPECT_EQ(client->RequestTitle("a", "b", "c"), 0);
  EXPECT_EQ(block->code, 0);
  EXPECT_STREQ(block->title, "");
  EXPECT_EQ(command_load(*block), hub::kStop);
  client->CloseClient();
}

TEST_F(CommandLibrary, WithoutALiveServerAPostAnswersZeroAndKeepsItsCommand) {
  {
    // A server that is killed leaves its block marked served.
    Child server([] { return (new Hub)->Serve() != nullptr; });
    ASSERT_TRUE(server.Ready());
  }
  Hub hub;
  BlockView view;
  EXPECT_NE(word_load(view.block().server_word), 0u);
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->RequestVolume(3), 0);
  EXPECT_EQ(command_load(view.block()), hub::kVolume);
  EXPECT_EQ(client->RequestCode(1), 0);  // busy now
  EXPECT_EQ(view.block().code, 0);

  // The next server clears it, and posts reach it again.
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(command_load(*block), 0);
  ServerLoop loop(block);
  EXPECT_EQ(client->RequestCode(1), 1);
  client->CloseClient();
  Hub::Table(block).TerminateServer();
}

TEST_F(CommandLibrary, APostEndsWhenItsServerDies) {
  Child server([] { return (new Hub)->Serve() != nullptr; });  // serves, never takes a command
  ASSERT_TRUE(server.Ready());
  Hub hub;
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);
  auto post = std::async(std::launch::async, [client] { return client->RequestCode(5); });
  EXPECT_EQ(post.wait_for(100ms), std::future_status::timeout);
  server.Kill();
  ASSERT_EQ(post.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(post.get(), 0);
  client->CloseClient();
}

TEST_F(CommandLibrary, OneClientAtATime) {
  Hub hub;
  int32_t answer = 0;
  const ClientTable* first = hub.Attach(&answer);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(answer, 1);
  // A second client, in this process or another, gets no table but a 1.
  EXPECT_EQ(hub.Attach(&answer), nullptr);
  EXPECT_EQ(answer, 1);
  {
    Child other([] {
      int32_t a = 0;
      return (new Hub)->Attach(&a) == nullptr && a == 1;
    });
    EXPECT_TRUE(other.Ready());
  }
  EXPECT_EQ(first->CloseClient(), 1);
  const ClientTable* again = hub.Attach();
  ASSERT_NE(again, nullptr);
  again->CloseClient();

  // A client that dies holding the block leaves the semaphore taken, but
  // not the block.
  {
    Child crashed([] { return (new Hub)->Attach() != nullptr; });
    ASSERT_TRUE(crashed.Ready());
    EXPECT_EQ(hub.Attach(), nullptr);
  }
  plat::NamedSemaphore admit;
  ASSERT_TRUE(admit.open(hub_names().client_semaphore));
  EXPECT_EQ(admit.value(), 0);
  const ClientTable* after = hub.Attach();
  ASSERT_NE(after, nullptr);
  after->CloseClient();
  EXPECT_EQ(admit.value(), 1);
}

TEST_F(CommandLibrary, TerminateServerReturnsOnceTheLoopHasTakenCommandOne) {
  Hub hub;
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  const ServerTable table = Hub::Table(block);
  ServerLoop loop(block);
  EXPECT_EQ(table.TerminateServer(), 1);
  loop.Join();
  ASSERT_EQ(loop.Seen().size(), 1u);
  EXPECT_EQ(loop.Seen()[0].command, hub::kTerminate);
  EXPECT_EQ(block->server_word, 0u);
  EXPECT_EQ(block->server_table, 0u);
  EXPECT_FALSE(plat::NamedMutex::held(hub_names().server_mark));
  // Its named objects are gone: the next server starts afresh.
  EXPECT_FALSE(plat::NamedSemaphore().open(hub_names().server_semaphore));
  EXPECT_FALSE(plat::SharedMemory::remove(hub_names().block));
  // No server now: a client's post answers 0.
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->RequestOverride(), 0);
  client->CloseClient();
}

constexpr const char* kClientWorking =
    "mirlhub: A kind of a client is working. Please terminate it previously and then push [OK].\n"
    "クライアントが動作中です。先にそちらを終了させてから[OK]を押してください。\n";

TEST_F(CommandLibrary, TerminateServerWaitsForAnAttachedClientToClose) {
  Hub hub;
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  const ServerTable table = Hub::Table(block);
  ServerLoop loop(block);
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);
  StderrCapture err;
  auto terminate = std::async(std::launch::async, [table] { return table.TerminateServer(); });
  EXPECT_EQ(terminate.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(err.Text(), kClientWorking);
  EXPECT_FALSE(loop.ended);
  client->CloseClient();
  ASSERT_EQ(terminate.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(terminate.get(), 1);
  EXPECT_TRUE(eventually([&] { return loop.ended.load(); }));
}

TEST_F(CommandLibrary, TerminateServerStopsWaitingWhenTheClientDies) {
  Child client([] { return (new Hub)->Attach() != nullptr; });
  ASSERT_TRUE(client.Ready());
  Hub hub;
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  const ServerTable table = Hub::Table(block);
  ServerLoop loop(block);
  StderrCapture err;
  auto terminate = std::async(std::launch::async, [table] { return table.TerminateServer(); });
  EXPECT_EQ(terminate.wait_for(100ms), std::future_status::timeout);
  client.Kill();
  ASSERT_EQ(terminate.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(terminate.get(), 1);
  EXPECT_EQ(err.Text(), kClientWorking);

  // The next server starts on a fresh block; a client word that a dead
  // client left in it does not keep that server waiting either.
  CommandBlock* again = hub.Serve();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(word_load(again->client_word), 0u);
  word_store(again->client_word, 1);
  ServerLoop second(again);
  EXPECT_EQ(Hub::Table(again).TerminateServer(), 1);
  EXPECT_EQ(err.Text(), kClientWorking);  // no second box
}

TEST_F(CommandLibrary, FatalStatesOfTheServerShowTheirBoxes) {
  Child other([] { return (new Hub)->Serve() != nullptr; });
  ASSERT_TRUE(other.Ready());
  Hub hub;
  StderrCapture err;
  // Another live server holds the block.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(hub.initialize_server(&out), 0);
  EXPECT_EQ(out, reinterpret_cast<void*>(1));  // untouched
  other.Kill();

  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  const ServerTable table = Hub::Table(block);
  {
    ServerLoop loop(block);
    EXPECT_EQ(table.TerminateServer(), 1);
  }
  // The entries stay callable after the server has gone.
  EXPECT_EQ(table.TerminateServer(), 0);
  EXPECT_EQ(table.WaitClient(), 0);
  EXPECT_EQ(err.Text(),
            "mirlhub: Fatal Error!! @ InitializeServer\n"
            "InitializeServer処理中に致命的なエラーが発生しました。\n"
            "mirlhub: Fatal Error!! @ TerminateServer\n"
            "TerminateServer処理中に致命的なエラーが発生しました。\n"
            "mirlhub: Fatal Error!! @ WaitClient\n"
            "WaitClinet処理中に致命的なエラーが発生しました。\n");
}

// ---- one namespace per hub and user ---------------------------------------------

// Sets MIRL_HUB_NAME for what this scope forks, and puts the test's back.
class HubNameScope {
 public:
  explicit HubNameScope(const std::string& name) : saved_(std::getenv(kHubNameVariable)) {
    setenv(kHubNameVariable, name.c_str(), 1);
  }
  ~HubNameScope() { setenv(kHubNameVariable, saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(HubNames, EveryObjectCarriesTheUserAndTheHubAndLiesInOnePlace) {
  const ssHubNames a = hub_names("alpha"), b = hub_names("beta"), fallback = hub_names("");
  const std::string user = "mirl." + std::to_string(geteuid()) + ".";
  EXPECT_EQ(fallback.block, user + "mirlhub");
  for (const ssHubNames* n : {&a, &b}) {
    for (const std::string* name : {&n->block, &n->server_semaphore, &n->client_semaphore, &n->server_mark,
                                    &n->client_mark, &n->starting_mutex}) {
      EXPECT_EQ(name->rfind(user + n->hub, 0), 0u) << *name;
      // The other hub's names share none of them.
      const ssHubNames& other = n == &a ? b : a;
      for (const std::string* theirs : {&other.block, &other.server_semaphore, &other.client_semaphore,
                                        &other.server_mark, &other.client_mark, &other.starting_mutex})
        EXPECT_NE(*name, *theirs);
    }
  }
  // The lock files lie beside the shared memory whatever the process's
  // temporary and runtime folders say.
  const std::string before = plat::NamedMutex::path_for(a.server_mark);
  {
    HubNameScope keep("unchanged");
    setenv("TMPDIR", "/nonexistent/tmp", 1);
    setenv("XDG_RUNTIME_DIR", "/nonexistent/run", 1);
    EXPECT_EQ(plat::NamedMutex::path_for(a.server_mark), before);
    unsetenv("TMPDIR");
    unsetenv("XDG_RUNTIME_DIR");
  }
  EXPECT_EQ(before, "/dev/shm/" + a.server_mark + ".lock");
}

TEST_F(CommandLibrary, TwoHubNamesNeverMeet) {
  const std::string own = hub_names().hub;
  const ssHubNames alpha = hub_names(own + ".alpha"), beta = hub_names(own + ".beta");
  hub_remove_objects(alpha);
  hub_remove_objects(beta);
  std::unique_ptr<ForkedServer> first, second;
  {
    HubNameScope scope(alpha.hub);
    first = std::make_unique<ForkedServer>();
  }
  {
    // A second server on another name starts while the first serves.
    HubNameScope scope(beta.hub);
    second = std::make_unique<ForkedServer>();
  }
  ASSERT_TRUE(first->Ready());
  ASSERT_TRUE(second->Ready());
  {
    HubNameScope scope(beta.hub);
    Child client([] {
      const ClientTable* table = (new Hub)->Attach();
      return table && table->RequestCode(7) == 1;
    });
    EXPECT_TRUE(client.Ready());
  }
  const std::optional<CommandBlock> taken = second->Next(5000);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->code, 7);
  EXPECT_FALSE(first->Next(200).has_value());
  first.reset();
  second.reset();
  hub_remove_objects(alpha);
  hub_remove_objects(beta);
}

TEST_F(CommandLibrary, TerminateServerWakesItsOwnLoopAndLeavesANewSemaphoreAlone) {
  Hub hub;
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  const ServerTable table = Hub::Table(block);
  ServerLoop loop(block);
  // Meanwhile the semaphore's name was removed and made anew, as a process
  // that took it for a left-over would: the loop still waits on the old one.
  ASSERT_TRUE(plat::NamedSemaphore::remove(hub_names().server_semaphore));
  plat::NamedSemaphore newer;
  ASSERT_TRUE(newer.create(hub_names().server_semaphore, 0));
  EXPECT_EQ(table.TerminateServer(), 1);
  loop.Join();
  EXPECT_TRUE(loop.ended);
  EXPECT_EQ(newer.value(), 0);  // nobody posted it
  EXPECT_TRUE(plat::NamedSemaphore().open(hub_names().server_semaphore));  // nor removed it
}

TEST_F(CommandLibrary, TerminateServerEndsWhenNoOneAnswersAndSaysWhatItWaitedFor) {
  // A client that stays attached, and a loop that never takes command 1.
  Hub hub;
  CommandBlock* block = hub.Serve();
  ASSERT_NE(block, nullptr);
  const ClientTable* client = hub.Attach();
  ASSERT_NE(client, nullptr);
  const ServerTable table = Hub::Table(block);
  StderrCapture err;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(table.TerminateServer(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 7s);  // both bounds ran out
  EXPECT_EQ(err.Text(), std::string(kClientWorking) +
                            "mirl: the command client stayed attached for 5 s; the command server ends without it\n"
                            "mirl: the command thread did not take the terminate command within 2 s; the command "
                            "server ends without it\n");
  // The server has gone all the same: its mark, its names.
  EXPECT_FALSE(plat::NamedMutex::held(hub_names().server_mark));
  EXPECT_FALSE(plat::NamedSemaphore().open(hub_names().server_semaphore));
  // A loop that comes back late still finds its semaphore and block, takes
  // command 1 and ends.
  EXPECT_EQ(command_load(*block), hub::kTerminate);
  std::thread late([&] {
    while (table.WaitClient()) {
      const int32_t command = command_load(*block);
      command_clear(*block, command);
      if (command == hub::kTerminate) break;
    }
  });
  late.join();
  EXPECT_EQ(command_load(*block), 0);
  client->CloseClient();
}

}  // namespace
