// The command server against the test driver family and a title list: what
// each command does to the sound task, the screen and the current driver,
// how the server is started by the sound task, and commands racing title
// changes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmdlib/hub_names.h"
#include "core/catalogue.h"
#include "core/sound_task.h"
#include "core/sound_task_server.h"
#include "core/wave_file.h"
#include "drivers/base/driver_registry.h"
#include "platform/named_mutex.h"
#include "tests/cmdlib/hub_fixture.h"
#include "tests/core/sound/test_support.h"
#include "tests/drivers/base/registry/test_family.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/threads.h"
#include "titles/driver_config.h"

using namespace std::chrono_literals;

namespace {

struct Code {
    int32_t code;
    const char* name;
};

std::unique_ptr<ssDriverConfig> title_entry(const char* name, const char* group, const char* sub, const char* type,
                                            std::initializer_list<Code> codes,
                                            std::initializer_list<std::pair<const char*, int>> options = {}) {
    auto e = std::make_unique<ssDriverConfig>(false);
    e->name = name;
    e->SetDriver("testfam");
    e->SetDriverType(type);
    e->SetAliasDriver(group);
    e->SetAliasDriverType(sub);
    e->SetArchive(name);
    for (const Code& c : codes) e->AddTitle(c.code, c.name);
    for (const auto& [option, value] : options) e->SetOption(option, value);
    return e;
}

// A chip with a register area: byte i of the area holds i + seed.
class RegisterChip final : public mirl_test::ToneChip {
public:
    RegisterChip(int size, uint8_t seed) : ToneChip(SS_OUTPUT_MONO16, kConstant, 0), size_(size), seed_(seed) {}
    int GetRegisterAreaSize() override { return size_; }
    int DumpRegisters(uint8_t* dest, int max_len, int start) override {
        int n = 0;
        for (; n < max_len && start + n < size_; ++n) dest[n] = static_cast<uint8_t>(start + n + seed_);
        return n;
    }

private:
    int size_;
    uint8_t seed_;
};

// A driver that records the commands it is given.
class CommandDriver final : public mirl_test::RecordingDriver {
public:
    struct Call {
        int type;
        void* data;
        unsigned size;
    };
    std::vector<Call> calls;
    std::vector<int> plays;
    int stops = 0;
    bool Command(int type, void* data, unsigned size) override {
        calls.push_back({type, data, size});
        return type == 12;
    }
    bool play_fails = false;  // Play answers false with an error text
    bool Play(int code) override {
        plays.push_back(code);
        if (play_fails) SetError(kErrorArchiveNotFound, "song.bin");
        return !play_fails;
    }
    bool Stop() override {
        ++stops;
        return true;
    }
};

// The sound task on a fake ring, the test family registered, a catalogue
// of a few titles, and a screen that records what it is asked.
class Server : public ::testing::Test {
protected:
    void SetUp() override {
        ssDriverRegistry::GetInstance().Clear();
        const ssDriverFamily table[] = {{"testfam", &testfam::register_family}};
        ssRegisterDriverFamilies(table, std::size(table));
        task().SetAudioOutput(std::make_unique<mirl_test::FakeOutput>());
        ASSERT_TRUE(task().OpenOutput());
        ssSoundTaskHooks& hooks = task().GetHooks();
        hooks.screen_mode = [this](int mode) { modes.push_back(mode); };
        hooks.screen_active = [this](bool active) { active_calls.push_back(active); };
        hooks.screen_show = [this](ssIfFolder* node, ssDriverConfig* entry) {
            shown_node = node;
            shown_entry = entry;
        };
        hooks.screen_title = [this](const std::string& text) { titles.push_back(text); };
        hooks.screen_message = [this](const std::string& text) { messages.push_back(text); };
        hooks.screen_open_file = [this](const std::string& path) {
            opened.push_back(path);
            return open_file_error;
        };
        LoadCatalogue();
        server = std::make_unique<ssSoundTaskServer>(task());
    }
    void TearDown() override {
        server.reset();
        ssSoundTask::DestroyInstance();
        ssDriverRegistry::GetInstance().Clear();
        EXPECT_EQ(testfam::g_live_drivers.load(), 0);
    }
    ssSoundTask& task() { return scope.task(); }

    // Alpha, Beta (fails to open), two Twins (the first fails) under
    // testfam/a1, Gamma under other/b; in this order, unsorted.
    void LoadCatalogue() {
        ssCatalogueHooks hooks;
        hooks.load = [](const ssTitleLoadRequest&, ssConfigList& out, ssTitleListContext&) {
            out.push_back(title_entry("Alpha", "testfam", "a1", "a1", {{1, "One"}, {10, "Ten"}}));
            out.push_back(title_entry("Beta", "testfam", "a1", "a1", {}, {{"open_error", 5}}));
            out.push_back(title_entry("Twin", "testfam", "a1", "a1", {{2, "first"}}, {{"open_error", 3}}));
            out.push_back(title_entry("Twin", "testfam", "a1", "a1", {{3, "second"}}));
            out.push_back(title_entry("Gamma", "other", "b", "b", {{0x10, "Tone"}}));
            return true;
        };
        task().GetCatalogue().SetHooks(hooks);
        ssCatalogueReload reload;
        reload.sort = false;
        ASSERT_TRUE(task().GetCatalogue().ReloadTitles(reload));
        ASSERT_TRUE(task().GetCatalogue().WaitReload(10000));
    }

    // Carries out one command as the loop does; its result.
    template <class Fill>
    int32_t Exec(int32_t command, Fill fill) {
        auto block = std::make_unique<CommandBlock>();
        fill(*block);
        block->result = -7;
        block->command = command;
        server->Execute(*block);
        last = *block;
        return block->result;
    }
    int32_t Exec(int32_t command) {
        return Exec(command, [](CommandBlock&) {});
    }
    int32_t Title(const char* title, const char* major, const char* sub) {
        return Exec(hub::kTitle, [&](CommandBlock& b) {
            std::strcpy(b.title, title);
            std::strcpy(b.major, major);
            std::strcpy(b.sub, sub);
        });
    }
    // Makes a CommandDriver with two register chips current.
    CommandDriver* UseCommandDriver() {
        auto* d = new CommandDriver;
        d->AddChip<RegisterChip>(0x20, 0x40);
        d->AddChip<RegisterChip>(0x100, 0);
        EXPECT_TRUE(task().ChangeDriver(d, nullptr));
        return d;
    }

    mirl_test::TaskScope scope;
    std::unique_ptr<ssSoundTaskServer> server;
    CommandBlock last{};
    std::vector<int> modes;
    std::vector<bool> active_calls;
    std::vector<std::string> titles, opened, messages;
    std::string open_file_error;  // what the screen answers for a file
    ssIfFolder* shown_node = nullptr;
    ssDriverConfig* shown_entry = nullptr;
};

TEST_F(Server, TitleIsFoundByExactBytesOpenedAndShown) {
    EXPECT_EQ(Title("Alpha", "testfam", "a1"), 1);
    auto* board = dynamic_cast<testfam::TestBoard*>(task().GetDriver());
    ASSERT_NE(board, nullptr);
    ssIfDriverConfig* current = task().GetCurrentTitle();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetName(), "Alpha");
    EXPECT_EQ(shown_node, current);
    EXPECT_EQ(shown_entry, current);
    std::shared_ptr<ssFolder> root = task().GetFolderTree();
    EXPECT_EQ(current->GetParent(), root.get());
    EXPECT_EQ(active_calls.front(), false);
    EXPECT_EQ(active_calls.back(), true);

    const struct {
        const char* title;
        const char* major;
        const char* sub;
    } misses[] = {
        {"alpha", "testfam", "a1"},   // letter case differs
        {"Alpha", "TestFam", "a1"},
        {"Alpha", "testfam", "A1"},
        {"Alpha", "other", "b"},      // another folder
        {"Alpha ", "testfam", "a1"},
        {"Beta", "testfam", "a1"},    // found, but fails to open
        {"a1", "testfam", "- all -"}, // a folder name is no title
    };
    for (const auto& m : misses) {
        shown_node = nullptr;
        EXPECT_EQ(Title(m.title, m.major, m.sub), 0) << m.title << "/" << m.major << "/" << m.sub;
        EXPECT_EQ(shown_node, nullptr);
    }
}

TEST_F(Server, TitleGoesOnToTheNextMatchWhenOneFailsToOpen) {
    EXPECT_EQ(Title("Twin", "testfam", "a1"), 1);
    auto* entry = dynamic_cast<ssDriverConfig*>(task().GetCurrentTitle());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->titles.size(), 1u);
    EXPECT_EQ(entry->titles[0].name, "second");
    EXPECT_EQ(shown_entry, entry);
}

TEST_F(Server, ListWritesEveryTitleAndCodeOfTheGroupFolders) {
    TempDir t;
    const std::string path = t.file("list.txt");
    t.write("list.txt", "old text that goes\n");
    EXPECT_EQ(Exec(hub::kList, [&](CommandBlock& b) { std::strcpy(b.file_name, path.c_str()); }), 1);
    // No lines for the "- all -" folders (nor for the titles they list
    // directly under the root).
    EXPECT_EQ(t.read("list.txt"),
              ";Alpha\n"
              "00:00,\"Alpha\",\"testfam\",\"a1\",0x01,\"One\"\n"
              "00:00,\"Alpha\",\"testfam\",\"a1\",0x0A,\"Ten\"\n"
              ";Beta\n"
              ";Twin\n"
              "00:00,\"Twin\",\"testfam\",\"a1\",0x02,\"first\"\n"
              ";Twin\n"
              "00:00,\"Twin\",\"testfam\",\"a1\",0x03,\"second\"\n"
              ";Gamma\n"
              "00:00,\"Gamma\",\"other\",\"b\",0x10,\"Tone\"\n");
    EXPECT_EQ(Exec(hub::kList, [&](CommandBlock& b) { std::strcpy(b.file_name, t.file("no/such/dir/x").c_str()); }), 0);
    // A name that fills its field without a NUL is read up to the field's end.
    EXPECT_EQ(Exec(hub::kList, [&](CommandBlock& b) { std::memset(b.file_name, 'x', sizeof b.file_name); }), 0);
}

TEST_F(Server, WithoutADriverTheDriverCommandsAnswerZeroAndChangeNothing) {
    task().SetTotalMix(256);
    for (int32_t command : {8, 9, 10, 11, 12, 13, 15, 99, -1}) {
        EXPECT_EQ(Exec(command, [](CommandBlock& b) {
                      b.code = 5;
                      b.volume = 100;
                      std::memset(b.register_data, 0xEE, sizeof b.register_data);
                  }),
                  0)
            << command;
        EXPECT_EQ(last.register_data[0], 0xEE);
    }
    EXPECT_EQ(task().GetTotalMix(), 256);
    EXPECT_TRUE(titles.empty());
    EXPECT_FALSE(task().GetWaveRecorder().IsRecording());
    // The queries are never served; 0 and 1 leave the result alone.
    EXPECT_EQ(Exec(hub::kValue), 0);
    EXPECT_EQ(Exec(hub::kText), 0);
    EXPECT_EQ(Exec(hub::kIdle), -7);
    EXPECT_EQ(Exec(hub::kTerminate), -7);
}

TEST_F(Server, ADriverWhoseOpenFailedIsGivenNoCommand) {
    // It stays current for its error text, but has no board behind it.
    auto* d = new CommandDriver;
    d->open_result = false;
    task().ChangeDriver(d, nullptr);
    ASSERT_EQ(task().GetDriver(), d);
    for (int32_t command : {8, 9, 10, 11, 12, 13, 15}) EXPECT_EQ(Exec(command), 0) << command;
    EXPECT_TRUE(d->calls.empty());
    EXPECT_TRUE(d->plays.empty());
    EXPECT_EQ(d->stops, 0);
}

TEST_F(Server, CodeSetsTheTitleLineResetsThePlayTimeRecordsAndPlays) {
    TempDir t;
    task().GetWaveRecorder().Configure(t.dir(), 44100);
    task().GetWaveRecorder().ToggleWaveOutput();
    ASSERT_EQ(Title("Alpha", "testfam", "a1"), 1);
    auto* board = dynamic_cast<testfam::TestBoard*>(task().GetDriver());
    ASSERT_NE(board, nullptr);
    {
        std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
        task().RenderSlice();
    }
    ASSERT_GT(task().GetPlayTime(), 0.0);

    EXPECT_EQ(Exec(hub::kCode, [](CommandBlock& b) { b.code = 10; }), 1);
    EXPECT_EQ(board->last_code, 10);
    EXPECT_EQ(titles.back(), "Alpha :: Ten");
    EXPECT_EQ(task().GetPlayTime(), 0.0);
    EXPECT_TRUE(task().GetWaveRecorder().IsRecording());
    EXPECT_NE(task().GetWaveRecorder().CurrentName().find("_0000000a.wav"), std::string::npos)
        << task().GetWaveRecorder().CurrentName();

    // A code the entry does not list keeps an empty name.
    EXPECT_EQ(Exec(hub::kCode, [](CommandBlock& b) { b.code = 0x77; }), 1);
    EXPECT_EQ(titles.back(), "Alpha :: ");
    EXPECT_EQ(board->last_code, 0x77);

    // Stop: the recording closes and the board stops.
    EXPECT_EQ(Exec(hub::kStop), 1);
    EXPECT_EQ(board->last_code, 0);
    EXPECT_FALSE(task().GetWaveRecorder().IsRecording());
}

TEST_F(Server, ACodeTheDriverCannotStartAnswersZeroAndShowsItsReason) {
    CommandDriver* driver = UseCommandDriver();
    driver->play_fails = true;
    EXPECT_EQ(Exec(hub::kCode, [](CommandBlock& b) { b.code = 3; }), 0);
    EXPECT_EQ(driver->plays.back(), 3);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), "Archive not found: song.bin");
    EXPECT_STREQ(last.text_out, "Archive not found: song.bin");
    EXPECT_EQ(messages, std::vector<std::string>{"Command failed: code 0x03: Archive not found: song.bin"});
}

// Whatever fails, the client gets the reason in the block's text and the
// message log keeps it; a command carried out leaves the text empty.
TEST_F(Server, EveryFailedCommandLeavesItsReasonForTheClientAndTheLog) {
    open_file_error = "Unsupported file type: song.xyz";
    struct Case {
        int32_t command;
        std::string reason;
        std::string logged;
    } cases[] = {
        {hub::kCode, "no title is open", "Command failed: code 0x05: no title is open"},
        {hub::kStop, "no title is open", "Command failed: stop: no title is open"},
        {hub::kFile, "Unsupported file type: song.xyz",
         "Command failed: file /music/song.xyz: Unsupported file type: song.xyz"},
        {hub::kTitle, "no such title", "Command failed: title \"Nobody\" in \"testfam/a1\": no such title"},
        {hub::kTitle, "Invalid file format: board.zip",
         "Command failed: title \"Beta\" in \"testfam/a1\": Invalid file format: board.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        messages.clear();
        EXPECT_EQ(Exec(c.command,
                       [&](CommandBlock& b) {
                           b.code = 5;
                           std::strcpy(b.file_name, "/music/song.xyz");
                           std::strcpy(b.title, c.logged.find("Beta") != std::string::npos ? "Beta" : "Nobody");
                           std::strcpy(b.major, "testfam");
                           std::strcpy(b.sub, "a1");
                           std::strcpy(b.text_out, "stale");
                       }),
                  0);
        EXPECT_EQ(std::string(last.text_out), c.reason);
        EXPECT_EQ(messages, std::vector<std::string>{c.logged});
    }
    messages.clear();
    EXPECT_EQ(Title("Alpha", "testfam", "a1"), 1);
    EXPECT_STREQ(last.text_out, "");
    EXPECT_TRUE(messages.empty());
}

// The volume stays where the mixer neither clips a title to a square nor
// silences it; a value outside is set to the nearest end, and the client and
// the message log are told.
TEST_F(Server, VolumeOutsideItsRangeIsClampedAndSaidSo) {
    UseCommandDriver();
    const struct {
        int32_t asked;
        int32_t set;
        const char* said;  // the client's text and the log line; empty: none
    } cases[] = {
        {256, 256, ""},
        {16, 16, ""},
        {15, 16, "Volume 15 is outside 16 to 1024: set to 16"},
        {1024, 1024, ""},
        {99999, 1024, "Volume 99999 is outside 16 to 1024: set to 1024"},
        {0, 16, "Volume 0 is outside 16 to 1024: set to 16"},
        {-5, 16, "Volume -5 is outside 16 to 1024: set to 16"},
        {INT32_MIN, 16, "Volume -2147483648 is outside 16 to 1024: set to 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        messages.clear();
        EXPECT_EQ(Exec(hub::kVolume, [&](CommandBlock& b) { b.volume = c.asked; }), 1);
        EXPECT_EQ(task().GetTotalMix(), c.set);
        EXPECT_STREQ(last.text_out, c.said);
        EXPECT_EQ(messages, *c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    }
}

// A title request that opens nothing leaves nothing open: the codes sent
// after it never play on the title that played before.
TEST_F(Server, AFailedTitleClosesThePreviousOne) {
    const struct {
        const char* title;
        const char* reason;       // the client's text and the title line
        const char* code_reason;  // what a code answers afterwards
    } cases[] = {
        {"Nobody", "no such title", "no title is open"},
        {"Beta", "Invalid file format: board.zip", "no title is open: Invalid file format: board.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(Title("Alpha", "testfam", "a1"), 1);
        ASSERT_NE(task().GetReadyDriver(), nullptr);
        titles.clear();
        EXPECT_EQ(Title(c.title, "testfam", "a1"), 0);
        EXPECT_STREQ(last.text_out, c.reason);
        EXPECT_EQ(titles, std::vector<std::string>{c.reason});
        EXPECT_EQ(task().GetReadyDriver(), nullptr);
        EXPECT_EQ(Exec(hub::kCode, [](CommandBlock& b) { b.code = 1; }), 0);
        EXPECT_STREQ(last.text_out, c.code_reason);
    }
}

TEST_F(Server, VolumeRegistersAndDriverCommandsActOnTheCurrentDriver) {
    CommandDriver* driver = UseCommandDriver();
    EXPECT_EQ(Exec(hub::kVolume, [](CommandBlock& b) { b.volume = 77; }), 1);
    EXPECT_EQ(task().GetTotalMix(), 77);

    EXPECT_EQ(Exec(hub::kChipRegisterSize, [](CommandBlock& b) { b.chip_index = 1; }), 1);
    EXPECT_EQ(last.register_size, 0x100);
    EXPECT_EQ(Exec(hub::kChipRegisterSize, [](CommandBlock& b) { b.chip_index = 0; }), 1);
    EXPECT_EQ(last.register_size, 0x20);
    EXPECT_EQ(Exec(hub::kChipRegisters, [](CommandBlock& b) { b.chip_index = 0; }), 1);
    EXPECT_EQ(last.register_data[0], 0x40);
    EXPECT_EQ(last.register_data[0x1F], 0x5F);
    EXPECT_EQ(last.register_data[0x20], 0);  // past the area
    // An index without a chip gives nothing: zeros, size 0.
    for (int32_t index : {2, -1, 1 << 30}) {
        EXPECT_EQ(Exec(hub::kChipRegisters,
                      [&](CommandBlock& b) {
                          b.chip_index = index;
                          std::memset(b.register_data, 0xEE, sizeof b.register_data);
                      }),
                  1);
        EXPECT_EQ(last.register_data[0], 0);
        EXPECT_EQ(Exec(hub::kChipRegisterSize, [&](CommandBlock& b) { b.chip_index = index; }), 1);
        EXPECT_EQ(last.register_size, 0);
    }

    // The load record is handed over from this process's block; no address
    // the client wrote is ever followed.
    auto block = std::make_unique<CommandBlock>();
    block->command = hub::kLoad;
    block->data_pointer = 0x1234;  // an address in the client's process
    block->data_size = 5000;
    block->load.id = 3;
    server->Execute(*block);
    EXPECT_EQ(block->result, 1);
    ASSERT_EQ(driver->calls.size(), 1u);
    EXPECT_EQ(driver->calls[0].type, 12);
    EXPECT_EQ(driver->calls[0].data, &block->load);
    EXPECT_EQ(driver->calls[0].size, 1040u);
    EXPECT_EQ(Exec(13, [](CommandBlock& b) { b.data_pointer = 0x1234; }), 0);
    EXPECT_EQ(Exec(42, [](CommandBlock& b) {
                  b.data_pointer = 0x1234;
                  b.data_size = 9;
              }),
              0);
    ASSERT_EQ(driver->calls.size(), 3u);
    EXPECT_EQ(driver->calls[1].type, 13);
    EXPECT_EQ(driver->calls[1].data, nullptr);
    EXPECT_EQ(driver->calls[2].type, 42);
    EXPECT_EQ(driver->calls[2].data, nullptr);
    EXPECT_EQ(driver->calls[2].size, 9u);

    // Without a current title, a code plays with no title line.
    EXPECT_EQ(Exec(hub::kCode, [](CommandBlock& b) { b.code = 4; }), 1);
    EXPECT_EQ(driver->plays, std::vector<int>{4});
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(Exec(hub::kStop), 1);
    EXPECT_EQ(driver->stops, 1);
}

TEST_F(Server, OverrideReleaseAndFileGoToTheScreen) {
    EXPECT_EQ(Exec(hub::kOverride), 1);
    EXPECT_EQ(Exec(hub::kRelease), 1);
    EXPECT_EQ(modes, (std::vector<int>{2, 0}));
    EXPECT_EQ(Exec(hub::kFile, [](CommandBlock& b) { std::strcpy(b.file_name, "/music/song.nsf"); }), 1);
    EXPECT_EQ(opened, std::vector<std::string>{"/music/song.nsf"});
    EXPECT_STREQ(last.text_out, "");
    // What the driver opened without goes back with the answer, as the
    // title line shows it.
    CommandDriver* driver = UseCommandDriver();
    driver->AddWarning(ssSoundDriver::kErrorArchiveNotFound, "voice.bin");
    driver->AddWarning(ssSoundDriver::kErrorFileRead, "song.bin (4 of 65536 bytes)");
    EXPECT_EQ(Exec(hub::kFile, [](CommandBlock& b) { std::strcpy(b.file_name, "/music/short.nsf"); }), 1);
    EXPECT_STREQ(last.text_out, "Archive not found: voice.bin / File read error: song.bin (4 of 65536 bytes)");
    // A file the screen could not open answers 0.
    open_file_error = "File open error: /music/none.nsf";
    EXPECT_EQ(Exec(hub::kFile, [](CommandBlock& b) { std::strcpy(b.file_name, "/music/none.nsf"); }), 0);
    EXPECT_STREQ(last.text_out, "File open error: /music/none.nsf");
}

// ---- started by the sound task ----------------------------------------------------

bool has_thread(const char* name) { return mirl_test::has_thread(getpid(), name); }

class ServerStart : public hub_test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        setenv(kHubLibraryVariable, MIRL_HUB_PATH, 1);
        ssDriverRegistry::GetInstance().Clear();
        const ssDriverFamily table[] = {{"testfam", &testfam::register_family}};
        ssRegisterDriverFamilies(table, std::size(table));
        task().SetAudioOutput(std::make_unique<mirl_test::FakeOutput>());
    }
    void TearDown() override {
        ssSoundTask::DestroyInstance();
        ssDriverRegistry::GetInstance().Clear();
        unsetenv(kHubLibraryVariable);
        HubTest::TearDown();
    }
    ssSoundTask& task() { return scope.task(); }
    mirl_test::TaskScope scope;
};

TEST_F(ServerStart, InitServesOnACommandThreadUntilShutdown) {
    ASSERT_TRUE(task().Init(nullptr));
    EXPECT_TRUE(task().IsServingCommands());
    EXPECT_TRUE(hub_test::eventually([] { return has_thread("mirl command"); }));
    const ssHubNames names = hub_names();
    EXPECT_TRUE(plat::NamedMutex::held(names.starting_mutex));

    auto entry = title_entry("Alpha", "testfam", "a1", "a1", {{0x10, "Tone"}});
    ASSERT_TRUE(task().OpenDriver(entry.get()));
    hub_test::Hub hub;
    const ClientTable* client = hub.Attach();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->RequestCode(0x10), 1);
    EXPECT_EQ(client->GetResult(), 1);
    EXPECT_EQ(dynamic_cast<testfam::TestBoard*>(task().GetDriver())->last_code, 0x10);
    client->CloseClient();

    task().Shutdown();
    EXPECT_FALSE(task().IsServingCommands());
    EXPECT_FALSE(has_thread("mirl command"));
    EXPECT_FALSE(plat::NamedMutex::held(names.server_mark));
    EXPECT_FALSE(plat::NamedMutex::held(names.starting_mutex));
}

TEST_F(ServerStart, OnlyTheFirstPlayerServes) {
    hub_test::Child first([] { return (new plat::NamedMutex)->try_acquire(hub_names().starting_mutex); });
    ASSERT_TRUE(first.Ready());
    ASSERT_TRUE(task().Init(nullptr));
    EXPECT_FALSE(task().IsServingCommands());
    EXPECT_FALSE(has_thread("mirl command"));
    EXPECT_FALSE(plat::NamedMutex::held(hub_names().server_mark));
}

TEST_F(ServerStart, AMissingLibraryKeepsTheMutexAWrongOneGivesItUp) {
    const struct {
        const char* library;
        bool mutex_kept;
    } cases[] = {
        {"/no/such/dir/mirlhub.dll", true},
        {MIRL_WRONG_HUB_PATH, false},
    };
    for (const auto& c : cases) {
        setenv(kHubLibraryVariable, c.library, 1);
        ASSERT_TRUE(task().Init(nullptr)) << c.library;
        EXPECT_FALSE(task().IsServingCommands());
        EXPECT_FALSE(has_thread("mirl command"));
        EXPECT_EQ(plat::NamedMutex::held(hub_names().starting_mutex), c.mutex_kept) << c.library;
        task().Shutdown();
        EXPECT_FALSE(plat::NamedMutex::held(hub_names().starting_mutex));
    }
}

// Codes, registers, volumes, stops and title selections posted by a client
// while the UI thread switches titles and a reload replaces the catalogue.
TEST_F(ServerStart, CommandsRaceTitleChangesAndReloads) {
    ssCatalogueHooks hooks;
    hooks.load = [](const ssTitleLoadRequest&, ssConfigList& out, ssTitleListContext&) {
        out.push_back(title_entry("Alpha", "testfam", "a1", "a1", {{1, "One"}}));
        out.push_back(title_entry("Gamma", "other", "b", "b", {{2, "Two"}}));
        return true;
    };
    task().GetCatalogue().SetHooks(hooks);
    ASSERT_TRUE(task().Init(nullptr));
    ASSERT_TRUE(task().IsServingCommands());
    auto a = title_entry("A", "testfam", "a1", "a1", {{1, "One"}});
    auto b = title_entry("B", "testfam", "b", "b", {{1, "One"}});
    TempDir t;
    const std::string list = t.file("list.txt");

    std::atomic<bool> done{false};
    std::thread ui([&] {
        for (int i = 0; !done; ++i) {
            task().OpenDriver(i % 2 ? a.get() : b.get());
            std::this_thread::sleep_for(5ms);
        }
    });
    std::thread reloads([&] {
        ssCatalogueReload reload;
        while (!done) {
            task().GetCatalogue().ReloadTitles(reload);
            task().GetCatalogue().WaitReload(10000);
            std::this_thread::sleep_for(5ms);
        }
    });
    hub_test::Hub hub;
    const ClientTable* client = hub.Attach();
    ASSERT_NE(client, nullptr);
    int taken = 0;
    uint8_t registers[4096];
    int32_t size = 0;
    for (int i = 0; i < 60; ++i) {
        taken += client->RequestCode(i);
        taken += client->RequestChipRegisters(0, registers);
        taken += client->RequestChipRegisterSize(0, &size);
        taken += client->RequestVolume(200 + i);
        taken += client->RequestStop();
        if (i % 10 == 0) {
            taken += client->RequestTitle(i % 20 ? "Alpha" : "Gamma", i % 20 ? "testfam" : "other", i % 20 ? "a1" : "b");
            taken += client->RequestList(list.c_str());
        }
    }
    done = true;
    ui.join();
    reloads.join();
    client->CloseClient();
    EXPECT_EQ(taken, 60 * 5 + 6 * 2);
}

// A command thread that does not end keeps no exit waiting: the shutdown
// says so and goes on, and the server (with its library) is kept until the
// thread has ended.
TEST_F(ServerStart, AShutdownEndsWhenTheCommandThreadDoesNot) {
    setenv(kHubLibraryVariable, MIRL_STUCK_HUB_PATH, 1);
    ASSERT_TRUE(task().Init(nullptr));
    ASSERT_TRUE(task().IsServingCommands());
    ASSERT_TRUE(hub_test::eventually([] { return has_thread("mirl command"); }));
    {
        hub_test::StderrCapture err;
        task().Shutdown();
        EXPECT_EQ(err.Text(), "mirl: the command thread did not end within 2 s; the player quits without it\n");
    }
    EXPECT_FALSE(task().IsServingCommands());
    EXPECT_FALSE(plat::NamedMutex::held(hub_names().starting_mutex));  // another player may serve
    EXPECT_TRUE(has_thread("mirl command"));
    // Its library is still loaded: the thread comes back into it.
    plat::Library stuck(MIRL_STUCK_HUB_PATH);
    auto release = stuck.function<void (*)()>("MirlTestRelease");
    ASSERT_NE(release, nullptr);
    release();
    EXPECT_TRUE(hub_test::eventually([] { return !has_thread("mirl command"); }));

    // The next start joins the thread that was left.
    setenv(kHubLibraryVariable, MIRL_HUB_PATH, 1);
    ASSERT_TRUE(task().Init(nullptr));
    EXPECT_TRUE(task().IsServingCommands());
    task().Shutdown();
    EXPECT_FALSE(has_thread("mirl command"));
}

}  // namespace
