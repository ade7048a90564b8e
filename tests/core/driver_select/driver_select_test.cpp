/*
 * Selects titles on a sound task whose output is a fake ring and whose boards come from the test
 * family, then checks which board is current, what sounds and what is left alive. A test builds a
 * title with entry(), hands it to OpenDriver or OpenFile, and reads the result from the task, the
 * ring and the family's live counters. Tests that need the sound thread start it with Init and end
 * it with Shutdown; the others call OpenOutput and look at the ring right after the selection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/driver_registry.h"
#include "tests/core/sound/test_support.h"
#include "tests/drivers/base/registry/test_family.h"
#include "titles/driver_config.h"

using namespace std::chrono_literals;
using mirl_test::FakeOutput;

namespace {

// Polls from the calling thread with a 1 ms sleep between tries, so a condition that never holds
// costs two seconds or more. f may run up to 2001 times: the call after the loop covers a change
// during the last sleep.
template <typename F>
bool eventually(F f) {
    for (int i = 0; i < 2000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return f();
}

// Builds a title whose first archive is "board", the name that the error texts and the recording
// names in these tests expect. Options such as open_error and deferred steer the test board, while
// total_mix shows up in the task's GetTotalMix.
std::unique_ptr<ssDriverConfig> entry(const char* family, const char* subtype,
                                      std::initializer_list<std::pair<const char*, int>> options = {}) {
    auto e = std::make_unique<ssDriverConfig>(false);
    e->SetDriver(family);
    e->SetDriverType(subtype);
    e->SetArchive("board,shared");
    for (const auto& [name, value] : options) e->SetOption(name, value);
    return e;
}

const char* current_class(ssSoundTask& task) {
    auto* board = dynamic_cast<testfam::TestBoard*>(task.GetDriver());
    return board ? board->ClassName() : nullptr;
}

// A fresh sound task on a fake ring and the test family registered as the
// program registers its families.
class DriverSelect : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is one object shared by the whole process, so families from an earlier test
        // have to go before the table is registered.
        ssDriverRegistry::GetInstance().Clear();
        const ssDriverFamily table[] = {{"testfam", &testfam::register_family}};
        ssRegisterDriverFamilies(table, std::size(table));
        auto out = std::make_unique<FakeOutput>();
        // The pointer is taken before the move, because the task owns the output from then on and
        // the tests still need to look into it.
        ring = out.get();
        task().SetAudioOutput(std::move(out));
        task().GetHooks().screen_mode = [this](int mode) { modes.push_back(mode); };
        task().GetHooks().screen_active = [this](bool active) { active_calls.push_back(active); };
    }
    void TearDown() override {
        // The task goes first, since a board that is still current lives until then; only
        // afterwards do the live counters tell a leak.
        ssSoundTask::DestroyInstance();
        ssDriverRegistry::GetInstance().Clear();
        EXPECT_EQ(testfam::g_live_drivers.load(), 0);
        EXPECT_EQ(testfam::g_live_chips.load(), 0);
    }
    ssSoundTask& task() { return scope.task(); }
    bool RingSilent() const {
        for (uint8_t b : ring->ring) {
            if (b) return false;
        }
        return true;
    }

    mirl_test::TaskScope scope;
    FakeOutput* ring = nullptr;
    std::vector<int> modes;
    std::vector<bool> active_calls;
};

}  // namespace

TEST_F(DriverSelect, EntrySelectsTheClassOfItsFamilyAndSubtype) {
    ASSERT_TRUE(task().OpenOutput());
    const struct {
        const char* family;
        const char* subtype;
        const char* expected;
    } cases[] = {
        {"testfam", "a1", "TestBoardA"},
        {"testfam", "b", "TestBoardB"},
        {"testfam2", "b", "TestBoardB"},
        {"testfam", "other", "GreedyBoard"},
    };
    for (const auto& c : cases) {
        auto e = entry(c.family, c.subtype);
        // Dropping the calls of the previous round, including its closing OpenDriver(nullptr),
        // leaves exactly one off and one on to expect from this selection.
        active_calls.clear();
        ASSERT_TRUE(task().OpenDriver(e.get())) << c.subtype;
        EXPECT_STREQ(current_class(task()), c.expected);
        EXPECT_EQ(task().GetCurrentTitle(), e.get());
        EXPECT_TRUE(task().IsPlaying());
        EXPECT_TRUE(ring->playing);
        EXPECT_EQ(task().GetMixerEntryCount(), 1u);  // the previous board's chip is gone
        EXPECT_EQ(active_calls, (std::vector<bool>{false, true}));
        EXPECT_EQ(testfam::g_live_drivers.load(), 1);
        task().OpenDriver(nullptr);  // the entry dies at the end of the loop body
    }
}

TEST_F(DriverSelect, NoDriverForTheEntryLeavesNoneAndTheInvalidText) {
    ASSERT_TRUE(task().OpenOutput());
    auto good = entry("testfam", "a1");
    ASSERT_TRUE(task().OpenDriver(good.get()));
    // testfam2 is registered but has no board for a1, TESTFAM shows that case counts in family
    // names, and unknown is not registered. The first round takes down a playing board; the later
    // two start with none.
    for (const char* family : {"testfam2", "TESTFAM", "unknown"}) {
        auto bad = entry(family, "a1");
        EXPECT_FALSE(task().OpenDriver(bad.get())) << family;
        EXPECT_EQ(task().GetDriver(), nullptr);
        EXPECT_EQ(task().GetDriverErrorText(), "- Invalid driver -");
        EXPECT_EQ(task().GetCurrentTitle(), bad.get());
        EXPECT_FALSE(task().IsPlaying());
        EXPECT_EQ(task().GetMixerEntryCount(), 0u);
        EXPECT_TRUE(RingSilent());
    }
    EXPECT_EQ(testfam::g_live_drivers.load(), 0);
    // A null entry only clears: the current title stays the last one given.
    ssIfDriverConfig* last = task().GetCurrentTitle();
    EXPECT_FALSE(task().OpenDriver(nullptr));
    EXPECT_EQ(task().GetCurrentTitle(), last);
    task().OpenDriver(nullptr);
}

TEST_F(DriverSelect, FailedOpenStaysCurrentWithItsTextAndIsSilent) {
    ASSERT_TRUE(task().OpenOutput());
    // The three file errors name board.zip, after the first archive of the title, while the memory
    // error carries no file name.
    const struct {
        int kind;
        const char* text;
    } cases[] = {
        {ssSoundDriver::kErrorArchiveOpen, "Archive open error: board.zip"},
        {ssSoundDriver::kErrorFileRead, "File read error: board.zip"},
        {ssSoundDriver::kErrorArchiveNotFound, "Archive not found: board.zip"},
        {ssSoundDriver::kErrorMemory, "Memory error"},
    };
    for (const auto& c : cases) {
        auto e = entry("testfam", "a1", {{"open_error", c.kind}});
        EXPECT_FALSE(task().OpenDriver(e.get()));
        ASSERT_STREQ(current_class(task()), "TestBoardA");
        EXPECT_EQ(task().GetDriverErrorText(), c.text);
        EXPECT_FALSE(task().IsPlaying());
        EXPECT_FALSE(ring->playing);
        EXPECT_TRUE(RingSilent());
        // What Open registered stays until the next selection.
        EXPECT_EQ(task().GetMixerEntryCount(), 1u);
        task().OpenDriver(nullptr);
        EXPECT_EQ(testfam::g_live_drivers.load(), 0);  // deleted normally
    }
}

TEST_F(DriverSelect, FailedOpenRendersSilenceOnTheSoundThread) {
    ASSERT_TRUE(task().Init(nullptr));
    auto e = entry("testfam", "a1", {{"open_error", ssSoundDriver::kErrorFileRead}});
    EXPECT_FALSE(task().OpenDriver(e.get()));
    std::this_thread::sleep_for(100ms);  // several ticks pass
    EXPECT_TRUE(RingSilent());
    task().OpenDriver(nullptr);
    task().Shutdown();
}

TEST_F(DriverSelect, SameTitleTwiceRecreatesTheDriverAndRestartsTheRing) {
    ASSERT_TRUE(task().OpenOutput());
    auto e = entry("testfam", "b");
    ASSERT_TRUE(task().OpenDriver(e.get()));
    ssSoundDriver* first = task().GetDriver();
    ASSERT_NE(ring->Left(0), 0);
    // Positions count bytes: 1000 frames of four bytes put both at 4000, away from 0, so that the
    // rewind shows.
    ring->play_pos = ring->write_pos = 4 * 1000;  // the ring has moved on
    ASSERT_TRUE(task().OpenDriver(e.get()));
    EXPECT_EQ(testfam::g_live_drivers.load(), 1);  // the first one was deleted
    // The two pointers are not compared, since the new board may be given the address of the
    // deleted one; the live count and the rewound ring show the change instead.
    EXPECT_NE(task().GetDriver(), nullptr);
    (void)first;
    EXPECT_EQ(ring->play_pos, 0u);  // rewound and refilled from the start
    EXPECT_NE(ring->Left(0), 0);
    task().OpenDriver(nullptr);
}

TEST_F(DriverSelect, TotalMixOptionScalesTheOutput) {
    ASSERT_TRUE(task().OpenOutput());
    // Both titles use the same level, so only the mix factor differs: 256 is unity, and 512 / 256
    // doubles the sample. The doubled sample must not clip, or the exact comparison fails.
    auto normal = entry("testfam", "a1", {{"level", 1000}});
    auto doubled = entry("testfam", "a1", {{"level", 1000}, {"total_mix", 512}});
    ASSERT_TRUE(task().OpenDriver(normal.get()));
    EXPECT_EQ(task().GetTotalMix(), 256);
    const int base = ring->Left(0);
    ASSERT_TRUE(task().OpenDriver(doubled.get()));
    EXPECT_EQ(task().GetTotalMix(), 512);
    EXPECT_NE(base, 0);
    EXPECT_EQ(ring->Left(0), 2 * base);
    task().OpenDriver(nullptr);
}

TEST_F(DriverSelect, DeferredStartFinishesOnTheSoundThread) {
    ASSERT_TRUE(task().Init(nullptr));
    auto e = entry("testfam", "a1", {{"deferred", 1}});
    // Success here means that the start is pending; the board plays only after the sound thread
    // has finished it.
    ASSERT_TRUE(task().OpenDriver(e.get()));
    auto* board = dynamic_cast<testfam::TestBoard*>(task().GetDriver());
    ASSERT_NE(board, nullptr);
    // The wait is done without the mixing lock, which the sound thread needs to finish the start.
    EXPECT_TRUE(eventually([&] { return task().IsPlaying(); }));
    {
        std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
        EXPECT_EQ(board->finish_calls, 1);
        EXPECT_NE(board->finish_thread, std::this_thread::get_id());
        // A default id would mean that no thread ever ran the finish, which the comparison with
        // the test's own id cannot tell.
        EXPECT_NE(board->finish_thread, std::thread::id());
        EXPECT_EQ(modes, (std::vector<int>{3, 0}));  // transfer mode, then the selector
    }
    EXPECT_TRUE(eventually([&] { return !RingSilent(); }));

    // A deferred Open that fails puts the screen back at once.
    modes.clear();
    auto failing = entry("testfam", "a1", {{"deferred", 1}, {"open_error", ssSoundDriver::kErrorFileOpen}});
    EXPECT_FALSE(task().OpenDriver(failing.get()));
    EXPECT_EQ(modes, (std::vector<int>{3, 0}));
    EXPECT_EQ(task().GetDriverErrorText(), "File open error: board.zip");
    task().OpenDriver(nullptr);
    task().Shutdown();
}

TEST_F(DriverSelect, ADriverChangeBeforeTheDeferredStartRunsAbortsIt) {
    ASSERT_TRUE(task().Init(nullptr));
    auto deferred = entry("testfam", "a1", {{"deferred", 1}});
    auto plain = entry("testfam", "b");
    testfam::TestBoard* board = nullptr;
    {
        // Holding the mixing lock keeps the sound thread from the pending
        // start until the next selection has replaced the driver.
        std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
        // OpenDriver has to work for a caller that already holds the mixing lock, as both
        // selections here do.
        ASSERT_TRUE(task().OpenDriver(deferred.get()));
        EXPECT_FALSE(task().IsPlaying());
        ASSERT_TRUE(task().OpenDriver(plain.get()));
        board = dynamic_cast<testfam::TestBoard*>(task().GetDriver());
        ASSERT_NE(board, nullptr);
        EXPECT_STREQ(board->ClassName(), "TestBoardB");
    }
    // That something does not happen cannot be polled for, so the sound thread gets 50 ms in which
    // a leftover start would run.
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
        EXPECT_EQ(board->finish_calls, 0);  // the stale start did not run on the new board
        EXPECT_TRUE(task().IsPlaying());
    }
    task().OpenDriver(nullptr);
    task().Shutdown();
}

TEST_F(DriverSelect, SwitchingTitlesFromTwoThreadsIsSafe) {
    ASSERT_TRUE(task().Init(nullptr));
    // The entries cover a plain start, a deferred one, a failing Open, an unknown family and a
    // deferred start with its own mix. They outlive the threads, so the pointers passed on stay
    // valid.
    std::vector<std::unique_ptr<ssDriverConfig>> entries;
    entries.push_back(entry("testfam", "a1"));
    entries.push_back(entry("testfam", "b", {{"deferred", 1}}));
    entries.push_back(entry("testfam", "a2", {{"open_error", ssSoundDriver::kErrorArchiveOpen}}));
    entries.push_back(entry("nosuch", "x"));
    entries.push_back(entry("testfam", "zz", {{"deferred", 1}, {"total_mix", 400}}));

    std::atomic<bool> stop{false};
    auto selector = [&](int seed) {
        // Steps of 7 over five entries visit all of them in turn: seed 0 gives 0, 2, 4, 1, 3 and
        // seed 3 gives 3, 0, 2, 4, 1, so the two threads start on different titles.
        for (int i = 0; i < 300; ++i) task().OpenDriver(entries[(i * 7 + seed) % entries.size()].get());
    };
    // A third thread reads what the screen reads while titles change.
    std::thread reader([&] {
        while (!stop) {
            (void)task().GetDriverErrorText();
            (void)task().GetChannelCount();
            std::this_thread::yield();
        }
    });
    std::thread a(selector, 0), b(selector, 3);
    a.join();
    b.join();
    stop = true;
    reader.join();
    task().OpenDriver(nullptr);
    EXPECT_EQ(testfam::g_live_drivers.load(), 0);
    EXPECT_EQ(testfam::g_live_chips.load(), 0);
    EXPECT_EQ(task().GetMixerEntryCount(), 0u);
    task().Shutdown();
}

TEST_F(DriverSelect, DroppedFileBindsByItsLowerCaseExtension) {
    ASSERT_TRUE(task().OpenOutput());
    auto binding = std::make_shared<ssBindConfig>();
    binding->SetDriver("testfam");
    binding->SetDriverType("b");
    binding->AddExtension("tst");
    binding->SetOption("total_mix", 300);
    std::vector<std::string> asked;
    task().SetBindingLookup([&](const std::string& ext) -> std::shared_ptr<ssIfDriverConfig> {
        asked.push_back(ext);
        return ext == "tst" ? binding : nullptr;
    });

    ssDriverConfig file(true);
    // The folder name has a dot too and the ending is upper case, yet the lookup must be asked for
    // "tst" alone.
    file.SetArchive("/music/Dir.v2/Song.TST");
    ASSERT_TRUE(task().OpenFile(&file));
    EXPECT_EQ(asked, (std::vector<std::string>{"tst"}));
    EXPECT_STREQ(current_class(task()), "TestBoardB");
    EXPECT_EQ(task().GetTotalMix(), 300);  // the binding's options
    EXPECT_EQ(task().GetCurrentTitle(), &file);

    // Without a binding nothing changes: the board keeps playing.
    ssSoundDriver* playing = task().GetDriver();
    // noext has a dot only in its folder, xyz has no binding, and the last path ends in a bare
    // dot; none of them may disturb the board or the current title.
    for (const char* path : {"/music/Dir.v2/noext", "/music/song.xyz", "/music/song."}) {
        ssDriverConfig other(true);
        other.SetArchive(path);
        EXPECT_FALSE(task().OpenFile(&other)) << path;
        EXPECT_EQ(task().GetDriver(), playing);
        EXPECT_TRUE(task().IsPlaying());
        EXPECT_EQ(task().GetCurrentTitle(), &file);
    }
    EXPECT_FALSE(task().OpenFile(nullptr));

    // Without the override the catalogue answers; an empty one has no binding.
    task().SetBindingLookup({});
    EXPECT_FALSE(task().OpenFile(&file));
    EXPECT_EQ(task().GetDriver(), playing);
    task().OpenDriver(nullptr);
}

TEST_F(DriverSelect, RecordingsAreNamedAfterTheFirstArchiveOrTheFileName) {
    ASSERT_TRUE(task().OpenOutput());
    const std::string dir = ::testing::TempDir();
    ssWaveRecorder& wave = task().GetWaveRecorder();
    wave.Configure(dir, 44100);
    auto recorded_name = [&] {
        if (!wave.IsWaveOutputOn()) wave.ToggleWaveOutput();
        // The name is read while the recording is on, between the two calls. The number 10 becomes
        // eight hex digits, 0000000a, behind the title's name.
        wave.SetWaveOutput(true, 10);
        const std::string name = wave.CurrentName();
        wave.SetWaveOutput(false, -1);
        return name.substr(name.find_last_of("/\\") + 1);
    };

    auto title = entry("testfam", "a1");  // archive list "board,shared"
    ASSERT_TRUE(task().OpenDriver(title.get()));
    EXPECT_EQ(recorded_name(), "board_0000000a.wav");

    auto binding = std::make_shared<ssBindConfig>();
    binding->SetDriver("testfam");
    binding->SetDriverType("b");
    task().SetBindingLookup([&](const std::string&) { return binding; });
    ssDriverConfig file(true);
    // Only the last ending is cut off: Song.v2.TST gives Song.v2, with its case kept.
    file.SetArchive(dir + "Song.v2.TST");
    ASSERT_TRUE(task().OpenFile(&file));
    EXPECT_EQ(recorded_name(), "Song.v2_0000000a.wav");
    task().OpenDriver(nullptr);
}
