/*
 * Takes the sound task through start, play, driver change and shutdown, then checks how settings
 * reach the archive search and the chips. Tests hand drivers to the task as raw pointers; the task
 * deletes them at the next change or at shutdown, so a test must not delete a driver it handed
 * over or touch it afterwards. Where the sound thread runs, GuardedDriver counts its work in
 * atomics, and the tests poll these counts through eventually instead of trusting a fixed delay.
 * The task is one shared instance, so settings left in it would reach later tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "archive/unzip.h"
#include "drivers/base/driver_info.h"
#include "test_support.h"
#include "tests/support/user_setup.h"
#include "titles/rom_index/rom_index.h"

using namespace mirl_test;
using namespace std::chrono_literals;

namespace {

// Headless runs use SDL's dummy audio driver (kept when the caller chose one).
const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

// Waits up to two seconds for pred.
template <typename Pred>
bool eventually(Pred pred) {
    // 400 polls 5 ms apart make the two seconds; a sleep may overrun, so the real limit can be
    // somewhat longer. Success returns at once, and only a failing test pays the full wait.
    for (int i = 0; i < 400; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One more look after the last sleep, so a condition met during those final 5 ms still counts.
    return pred();
}

// A driver whose board must never be entered by two threads at once.
class GuardedDriver : public ssSoundDriver {
public:
    // Number of Board objects alive now. With correct locking it is only ever 0 or 1.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> updates{0};
    std::atomic<int> plays{0};
    std::atomic<int> finish_calls{0};
    // Both flags must be set before ChangeDriver, since the start reads them and may already be on
    // the sound thread when that call returns.
    std::atomic<bool> deferred{false};
    std::atomic<bool> long_upload{false};
    // Not atomic: FinishStart writes it before raising finish_calls, so a test may read it only
    // after seeing that count above 0.
    std::thread::id finish_thread;
    std::unique_ptr<ToneChip> chip = std::make_unique<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kSine, 1000.0, 440.0);
    // The constructor enters the timer in the sound task's list, so making a GuardedDriver already
    // touches the task, before ChangeDriver is called.
    std::unique_ptr<ssTimer> timer = std::make_unique<ssTimer>(1);

    struct Board {
        GuardedDriver& d;
        explicit Board(GuardedDriver& drv) : d(drv) {
            // fetch_add gives the count before the addition. If Play enters while Update is
            // inside, it gets 1 instead of 0 and overlaps goes up by one. The entry is recorded,
            // not refused, so the test can finish and report the total.
            if (d.inside.fetch_add(1) != 0) d.overlaps++;
        }
        ~Board() { d.inside.fetch_sub(1); }
    };

    // A new timer has 0.1 s for both values. 2 ms makes the board run in many short steps, giving
    // the threads many chances to meet.
    GuardedDriver() { timer->period = timer->due = 0.002; }
    ~GuardedDriver() override { timer.reset(); }
    bool IsDeferredStart(ssIfDriverConfig*) override { return deferred; }
    // The task gets a plain pointer; the chip stays owned by this driver and is freed with it.
    bool Open(ssIfDriverConfig*) override { return ssSoundTask::GetInstance().AddChip(chip.get()); }
    bool FinishStart() override {
        finish_thread = std::this_thread::get_id();
        // Raised before the upload loop, so a count of 1 tells a waiting test that the start is
        // under way, not that it is done.
        ++finish_calls;
        // A long upload that stops when the player quits.
        while (long_upload && !ssSoundTask::GetInstance().IsQuitRequested()) std::this_thread::sleep_for(1ms);
        return true;
    }
    void Update(double, double) override {
        auto guard = LockGuard();
        // Declared after the guard, so it is destroyed first and inside drops back before the lock
        // is released. In the other order a thread taking the lock at once could find inside still
        // at 1 and report a false overlap.
        Board b(*this);
        ++updates;
        // Yielding with the lock held invites the other thread to try to enter right now, which
        // makes a missing lock much likelier to show up as an overlap.
        std::this_thread::yield();
    }
    void OnTimer(int) override {
        auto guard = LockGuard();
        Board b(*this);
    }
    bool Play(int) override {
        auto guard = LockGuard();
        Board b(*this);
        ++plays;
        return true;
    }
    // Goes through Play, so plays counts stops as well.
    bool Stop() override { return Play(0); }
};

TEST(SoundTaskLife, StartsPlaysAndStopsWithTheAudioDevice) {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    ASSERT_TRUE(task.Init(nullptr));
    EXPECT_TRUE(task.IsInitialised());
    EXPECT_FALSE(task.IsQuitRequested());
    EXPECT_EQ(task.GetDriverErrorText(), "- Invalid driver -");

    auto* driver = new GuardedDriver;
    ASSERT_TRUE(task.ChangeDriver(driver, nullptr));
    EXPECT_TRUE(task.IsPlaying());
    // The sound thread keeps running the board tick after tick.
    const int first = driver->updates.load();
    // Compared with a count taken after the start, so steps made during ChangeDriver cannot
    // satisfy it.
    EXPECT_TRUE(eventually([&] { return driver->updates.load() > first + 5; }));

    task.Shutdown();
    EXPECT_TRUE(task.IsQuitRequested());
    EXPECT_FALSE(task.IsInitialised());
    EXPECT_EQ(task.GetDriver(), nullptr);  // the driver went with its chips and timers
    EXPECT_EQ(task.GetTimerList().Count(), 0u);
}

TEST(SoundTaskLife, FailedOpenKeepsTheDriverAndItsError) {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    auto out = std::make_unique<FakeOutput>();
    task.SetAudioOutput(std::move(out));
    ASSERT_TRUE(task.OpenOutput());
    auto* driver = new RecordingDriver;
    driver->open_result = false;
    EXPECT_FALSE(task.ChangeDriver(driver, nullptr));
    // A driver that failed to open stays current and owned by the task, because the error text is
    // read from it.
    EXPECT_EQ(task.GetDriver(), driver);
    EXPECT_FALSE(task.IsPlaying());
    // The driver has set no error of its own yet, so the general text appears. After SetError the
    // same call gives the specific text with the file name.
    EXPECT_EQ(task.GetDriverErrorText(), "Unknown driver error");
    driver->SetError(ssSoundDriver::kErrorArchiveNotFound, "game.zip");
    EXPECT_EQ(task.GetDriverErrorText(), "Archive not found: game.zip");
    // The next selection deletes it normally.
    bool deleted = false;
    driver->deleted_flag = &deleted;
    task.ChangeDriver(nullptr, nullptr);
    EXPECT_TRUE(deleted);
}

TEST(SoundTaskLife, FactoryRunsAfterTheOldDriverIsGone) {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    bool old_deleted = false;
    auto* old = new RecordingDriver;
    old->deleted_flag = &old_deleted;
    old->AddTimer(1, 0.01);
    task.ChangeDriver(old, nullptr);
    // Filled inside the factory, since after ChangeDriver returns the old driver is gone in either
    // order. Were the factory run first, the new driver's timer would join the list while timer 1
    // was still in it.
    bool deleted_before_make = false;
    EXPECT_TRUE(task.ChangeDriver(
        [&]() -> ssSoundDriver* {
            deleted_before_make = old_deleted;
            auto* next = new RecordingDriver;
            next->AddTimer(2, 0.02);
            return next;
        },
        nullptr));
    EXPECT_TRUE(deleted_before_make);
    EXPECT_EQ(task.GetTimerList().Count(), 1u);
    EXPECT_EQ(task.GetTimerList().Next()->id, 2);
}

TEST(SoundTaskLife, OutputThatCannotOpenFailsInitialisation) {
    struct Case {
        bool fail_open, fail_buffer;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        TaskScope scope;
        ssSoundTask& task = scope.task();
        auto out = std::make_unique<FakeOutput>();
        out->fail_open = c.fail_open;
        out->fail_buffer = c.fail_buffer;
        task.SetAudioOutput(std::move(out));
        EXPECT_FALSE(task.Init(nullptr));
        EXPECT_FALSE(task.IsInitialised());
        // Nothing runs: a driver made current is never advanced.
        auto* driver = new RecordingDriver;
        driver->AddTimer(1, 0.001);
        task.ChangeDriver(driver, nullptr);
        // With a 1 ms timer, a running sound thread would have had ample time in 80 ms to call
        // Update at least once.
        std::this_thread::sleep_for(80ms);
        EXPECT_TRUE(driver->updates.empty());
    }
}

TEST(SoundTaskLife, AudioDeviceThatCannotOpenFailsInitialisation) {
    TaskScope scope;
    const char* was = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    const std::string previous = was ? was : "dummy";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool ok = scope.task().Init(nullptr);
    // Restored before the checks, so the second Init below and the later tests get a working
    // driver even if this one fails.
    setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(scope.task().IsInitialised());
    // A later attempt with a working device succeeds.
    EXPECT_TRUE(scope.task().Init(nullptr));
    scope.task().Shutdown();
}

TEST(SoundTaskLife, OutputDeviceIndexIsPassedOn) {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    auto out = std::make_unique<FakeOutput>();
    // Taken before the move empties out; the task owns the object from then on.
    FakeOutput* fake = out.get();
    task.GetSettings().output_device = -1;
    task.SetAudioOutput(std::move(out));
    ASSERT_TRUE(task.OpenOutput());
    EXPECT_EQ(fake->opened_index, -1);
    EXPECT_EQ(fake->BufferBytes(), 44100u * 8 * 4);
}

TEST(SoundTaskLife, DeferredStartFinishesOnTheSoundThread) {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    std::vector<int> modes;
    ssSoundTaskHooks hooks;
    hooks.screen_mode = [&](int m) { modes.push_back(m); };
    task.SetHooks(hooks);
    ASSERT_TRUE(task.Init(nullptr));
    auto* driver = new GuardedDriver;
    driver->deferred = true;
    ASSERT_TRUE(task.ChangeDriver(driver, nullptr));
    // ChangeDriver returns true before a deferred start is finished, so playing has to be waited
    // for here, unlike with a direct start.
    EXPECT_TRUE(eventually([&] { return task.IsPlaying(); }));
    EXPECT_EQ(driver->finish_calls.load(), 1);
    EXPECT_NE(driver->finish_thread, std::this_thread::get_id());
    EXPECT_TRUE(eventually([&] { return driver->updates.load() > 0; }));
    task.Shutdown();
    // The hook fills modes without a lock, so it is compared only after Shutdown, which also
    // brings the final 0.
    EXPECT_EQ(modes, (std::vector<int>{3, 0}));  // transfer mode, then the selector
}

TEST(SoundTaskLife, ShutdownAbortsALongDeferredStart) {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    ASSERT_TRUE(task.Init(nullptr));
    auto* driver = new GuardedDriver;
    driver->deferred = true;
    driver->long_upload = true;
    ASSERT_TRUE(task.ChangeDriver(driver, nullptr));
    ASSERT_TRUE(eventually([&] { return driver->finish_calls.load() == 1; }));
    // The upload loop ends only on a quit request, so Shutdown has to raise it before waiting for
    // the thread; the other way round this call would hang.
    task.Shutdown();  // returns: the upload saw the quit request
    EXPECT_FALSE(task.IsPlaying());
}

TEST(SoundTaskLife, PlayAndStopFromAnotherThreadNeverOverlapTheBoard) {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    ASSERT_TRUE(task.Init(nullptr));
    auto* driver = new GuardedDriver;
    ASSERT_TRUE(task.ChangeDriver(driver, nullptr));
    ASSERT_TRUE(eventually([&] { return driver->updates.load() > 0; }));
    std::atomic<bool> stop{false};
    std::thread ui([driver, &stop] {
        // Runs until stop is set but for at least 2000 rounds, however early that happens. Odd
        // rounds play and even ones stop, and both raise plays, hence the bound of 2000 below.
        for (int i = 0; !stop || i < 2000; ++i) {
            if (i % 2)
                driver->Play(i);
            else
                driver->Stop();
        }
    });
    const int first = driver->updates.load();
    // The sound thread must still get its turn at the lock while the other thread takes it in a
    // tight loop.
    EXPECT_TRUE(eventually([&] { return driver->updates.load() > first + 20; }));
    stop = true;
    // Must come before Shutdown, which deletes the driver the thread is calling.
    ui.join();
    EXPECT_EQ(driver->overlaps.load(), 0);
    EXPECT_GE(driver->plays.load(), 2000);
    task.Shutdown();
}

TEST(SoundTaskLife, ConstructionHandsTheDataDirectoriesToTheArchiveSearch) {
    // As a user writes data_dir in the ini; an empty piece names no
    // directory and is never searched as the root.
    const struct {
        const char* data_dir;
        std::vector<std::string> searched;
    } cases[] = {
        {"roms", {"roms/"}},
        {"roms;", {"roms/"}},
        {"a;;b", {"a/", "b/"}},
        {";", {}},
        {"", {}},
        {"roms\\arcade;/data/more", {"roms/arcade/", "/data/more/"}},
    };
    for (const auto& c : cases) {
        // Declared before the scope, so the profile outlives the task that reads it.
        UserSetup user;
        user.Config("data_dir", c.data_dir).UseAsProfile();
        TaskScope scope;
        // Creating the task is what fills the search list, so the profile has to be in place by
        // now. For "a;;b" the pieces are "a", an empty one and "b"; the empty one is dropped and
        // the others gain a slash, giving "a/" and "b/".
        scope.task();
        EXPECT_EQ(ssUnZip::GetSearchDirectoryList(), c.searched) << c.data_dir;
    }
    // The path is global and would otherwise still point at the last case's profile in later
    // tests.
    plat::set_app_profile_path("");
}

TEST(SoundTaskLife, OwnsTheDriverPanelAndFreesTheRomIndexAtTheEnd) {
    TaskScope scope;
    ssDriverInfo* panel = scope.task().GetDriverInfo();
    ASSERT_NE(panel, nullptr);
    panel->SetTitle("BOARD");
    ssNameCache::GetInstance()->SetName("game", "/roms/game.zip");
    // The panel goes with the task, so the pointer above must not be used past here.
    ssSoundTask::DestroyInstance();
    // A new index, empty: the task's end deleted the old one.
    EXPECT_EQ(ssNameCache::GetInstance()->NameCount(), 0u);
    // GetInstance builds a new task with a new panel, so the title "BOARD" is gone.
    EXPECT_EQ(ssSoundTask::GetInstance().GetDriverInfo()->GetTitle(), "");
}

}  // namespace

// Every field of the chip settings comes from the setting of its name, as
// the settings stand when the record is made.
TEST(SoundTaskChipSettings, CopiesEachSettingTheChipsRead) {
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    ssSettings& s = task.GetSettings();
    // Every field gets its own number, so a copy from the wrong setting shows. The 24 single
    // fields take 100 to 123 and the rhythm levels go on from 124; if the ym2203 fm and psg
    // volumes were swapped, 111 would turn up where 110 is expected.
    int next = 100;
    for (int* field : {&s.ay38910_type, &s.ym2151_type, &s.ym2203_type, &s.ym2608_type, &s.ym2610_type,
                       &s.ym2612_type, &s.ym2413_type, &s.ym2151_interpolation, &s.ym2151_volume,
                       &s.ym2203_interpolation, &s.ym2203_volume_fm, &s.ym2203_volume_psg, &s.ym2608_interpolation,
                       &s.ym2608_volume_fm, &s.ym2608_volume_psg, &s.ym2608_volume_rhythmt, &s.ym2608_volume_adpcm,
                       &s.ym2610_interpolation, &s.ym2610_volume_fm, &s.ym2610_volume_psg, &s.ym2610_volume_adpcma,
                       &s.ym2610_volume_adpcmb, &s.snesapu_interpolationtype, &s.snesapu_dspsettings})
        *field = next++;
    for (int& level : s.ym2608_volume_rhythm) level = next++;
    s.x68opm_dll = "opm.so";
    s.snesapu_dll = "apu.so";

    const ssChipSettings c = task.GetChipSettings();
    next = 100;
    // Must list the fields in the same order as the loop that wrote them, as only the position
    // links a field to its number. A new setting has to be added at the same place in both.
    for (int field : {c.ay38910_type, c.ym2151_type, c.ym2203_type, c.ym2608_type, c.ym2610_type, c.ym2612_type,
                      c.ym2413_type, c.ym2151_interpolation, c.ym2151_volume, c.ym2203_interpolation,
                      c.ym2203_volume_fm, c.ym2203_volume_psg, c.ym2608_interpolation, c.ym2608_volume_fm,
                      c.ym2608_volume_psg, c.ym2608_volume_rhythmt, c.ym2608_volume_adpcm, c.ym2610_interpolation,
                      c.ym2610_volume_fm, c.ym2610_volume_psg, c.ym2610_volume_adpcma, c.ym2610_volume_adpcmb,
                      c.snesapu_interpolationtype, c.snesapu_dspsettings})
        EXPECT_EQ(field, next++);
    for (int level : c.ym2608_volume_rhythm) EXPECT_EQ(level, next++);
    EXPECT_EQ(c.x68opm_dll, "opm.so");
    EXPECT_EQ(c.snesapu_dll, "apu.so");
    // Drops the instance holding the made-up values, so the next test to use the task starts from
    // fresh settings.
    ssSoundTask::DestroyInstance();
}

// A record of its own defaults is what the player's defaults give.
TEST(SoundTaskChipSettings, DefaultsAreThoseOfTheSettings) {
    // Both records are built directly, without a task. The defaults are written in two structs, so
    // changing one of those compared here means changing it in both; chip types and volumes are
    // not compared.
    const ssSettings s;
    const ssChipSettings c;
    EXPECT_EQ(c.ym2151_interpolation, s.ym2151_interpolation);
    EXPECT_EQ(c.ym2203_interpolation, s.ym2203_interpolation);
    EXPECT_EQ(c.ym2608_interpolation, s.ym2608_interpolation);
    EXPECT_EQ(c.ym2610_interpolation, s.ym2610_interpolation);
    EXPECT_EQ(c.x68opm_dll, s.x68opm_dll);
    EXPECT_EQ(c.snesapu_dll, s.snesapu_dll);
    EXPECT_EQ(c.snesapu_interpolationtype, s.snesapu_interpolationtype);
    EXPECT_EQ(c.snesapu_dspsettings, s.snesapu_dspsettings);
}
