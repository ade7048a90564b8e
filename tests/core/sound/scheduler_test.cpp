#include <gtest/gtest.h>

#include <mutex>
#include <numeric>

#include "test_support.h"

using namespace mirl_test;

namespace {

constexpr double kRate = 44100.0;

struct SchedulerTest : ::testing::Test {
    TaskScope scope;
    ssSoundTask& task = scope.task();
    RecordingDriver* driver = new RecordingDriver;
    ToneChip* chip = driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 100.0);

    void Start() { task.ChangeDriver(driver, nullptr); }
    void Generate(unsigned n) {
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        task.Generate(n);
    }
    void GenerateVariable(unsigned n) {
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        task.GenerateVariable(n);
    }
};

TEST_F(SchedulerTest, WithoutTimersRequestIsCoveredInShrinkingSteps) {
    Start();
    Generate(1000);
    const auto& calls = chip->render_calls;
    ASSERT_EQ(calls.size(), 25u);
    EXPECT_EQ((std::vector<unsigned>(calls.begin(), calls.begin() + 5)),
              (std::vector<unsigned>{250, 187, 140, 105, 79}));
    EXPECT_EQ(std::accumulate(calls.begin(), calls.end(), 0u), 1000u);
    // Below 4 frames each step covers no time and renders one frame.
    EXPECT_EQ((std::vector<unsigned>(calls.end() - 3, calls.end())), (std::vector<unsigned>{1, 1, 1}));
    EXPECT_DOUBLE_EQ(driver->updates.back(), 0.0);
}

TEST_F(SchedulerTest, TwoTimersFireAtTheirDueTimesAcrossSlices) {
    driver->AddTimer(1, 0.010);
    driver->AddTimer(2, 0.025);
    Start();
    for (int slice = 0; slice < 10; ++slice) Generate(1411);  // 32 ms slices

    EXPECT_EQ(chip->frames_rendered, 14110u);
    int count1 = 0, count2 = 0;
    double last = 0;
    for (const auto& f : driver->fired) {
        const int k = f.id == 1 ? ++count1 : ++count2;
        const double due = f.id == 1 ? 0.010 * k : 0.025 * k;
        EXPECT_NEAR(f.at, due, 1.0 / kRate) << "timer " << f.id << " firing " << k;
        EXPECT_GE(f.at, last - 1e-12);
        last = f.at;
    }
    // 0.32 s of output: the timers up to 0.31 s and 0.30 s have fired.
    EXPECT_GE(count1, 31);
    EXPECT_EQ(count2, 12);
    // The driver ran exactly as far as the scheduler's clock went.
    // (a step cut at the end of a slice runs its rounded frame count).
    EXPECT_NEAR(driver->run_time, task.GetNow(), 2.0 / kRate);
    for (double step : driver->updates) EXPECT_LE(step, 0.010 + 1e-9);
}

TEST_F(SchedulerTest, EqualDueTimesFireInRegistrationOrderOneStepApart) {
    driver->AddTimer(7, 0.010);
    driver->AddTimer(3, 0.010);
    Start();
    Generate(441 + 10);
    ASSERT_GE(driver->fired.size(), 2u);
    EXPECT_EQ(driver->fired[0].id, 7);
    EXPECT_EQ(driver->fired[1].id, 3);
    EXPECT_DOUBLE_EQ(driver->fired[0].at, driver->fired[1].at);
    // The second timer is reached by a step of no time that renders no frame.
    EXPECT_EQ(chip->render_calls[0], 441u);
    EXPECT_EQ(chip->render_calls[1], 10u);
    EXPECT_DOUBLE_EQ(driver->updates[1], 0.0);
}

TEST_F(SchedulerTest, SlowPlayStretchesFramesAndOwesTheRest) {
    driver->AddTimer(1, 0.010);
    Start();
    task.SetSpeedMode(ssSoundTask::kSpeedSlow);  // slow_pitch 4
    Generate(1000);
    // 10 ms give 4 x 441 frames; the step is cut at the request but the
    // driver still runs the whole 10 ms.
    EXPECT_EQ(chip->render_calls, (std::vector<unsigned>{1000}));
    ASSERT_EQ(driver->updates.size(), 1u);
    EXPECT_DOUBLE_EQ(driver->updates[0], 0.010);
    EXPECT_EQ(task.GetOwedFrames(), 764u);
    EXPECT_TRUE(driver->fired.empty());

    Generate(1000);
    // The owed frames come first, before the timer that step reached fires.
    EXPECT_EQ(chip->render_calls[1], 764u);
    ASSERT_FALSE(driver->fired.empty());
    EXPECT_NEAR(driver->fired[0].at, 0.010, 1e-12);
    EXPECT_EQ(chip->frames_rendered, 2000u);
}

// Frames rendered keep pace with emulated time whatever the timers' periods:
// a timer 8.47 frames apart (a 5,208 Hz sample clock) is not played every 8
// frames, and two timers whose steps often fall within half a frame of each
// other do not render a frame for each.
TEST_F(SchedulerTest, FramesKeepPaceWithEmulatedTime) {
    const struct {
        double first, second;  // periods in seconds; 0 for none
    } cases[] = {
        {1.0 / 5208.333333, 0.0},
        {1.0 / 5208.333333, 1.0 / 7680.0},
        {1.0 / 30000.0, 1.0 / 21000.0},  // both faster than the output
    };
    Start();  // the fixture's driver, replaced by each case's
    for (const auto& c : cases) {
        SCOPED_TRACE(1.0 / c.first);
        auto* d = new RecordingDriver;
        auto* tone = d->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 100.0);
        d->AddTimer(1, c.first);
        if (c.second > 0.0) d->AddTimer(2, c.second);
        task.ChangeDriver(d, nullptr);
        for (int slice = 0; slice < 20; ++slice) Generate(1411);
        EXPECT_EQ(tone->frames_rendered, 20u * 1411u);
        EXPECT_NEAR(task.GetNow() * kRate, double(tone->frames_rendered + task.GetOwedFrames()), 1.0);
        // The timer the last step reached fires at the start of the next.
        int firings = 0;
        for (const auto& f : d->fired) firings += f.id == 1;
        EXPECT_NEAR(firings + 1, task.GetNow() / c.first, 0.01);
    }
}

TEST_F(SchedulerTest, TimerThatStaysDueStillEndsTheRequest) {
    // Period 0, due at the clock: every step reaches it again and covers
    // no time; every so many such steps render a frame.
    ssTimer* stuck = driver->AddTimer(1, 0.0);
    Start();
    stuck->enabled = true;
    stuck->due = 0.0;
    Generate(100);
    EXPECT_EQ(chip->frames_rendered, 100u);
}

TEST_F(SchedulerTest, FastPlayOnShortTimerStepsStillFinishes) {
    // A timer every 3 frames: in fast play (fast_pitch 4) a single step gives
    // no frame, but time moves on and the request is met.
    driver->AddTimer(1, 3.0 / kRate);
    Start();
    task.SetSpeedMode(ssSoundTask::kSpeedFast);
    Generate(10);
    EXPECT_EQ(chip->frames_rendered, 10u);
    EXPECT_GT(driver->updates.size(), chip->render_calls.size());
    EXPECT_NEAR(task.GetNow(), 40.0 / kRate, 4.0 / kRate);
}

TEST_F(SchedulerTest, FastPlayWithoutTimersFinishes) {
    Start();
    task.SetSpeedMode(ssSoundTask::kSpeedFast);
    Generate(1411);
    EXPECT_EQ(chip->frames_rendered, 1411u);
}

TEST_F(SchedulerTest, TimerRearmedIntoThePastFiresBeforeTimeMoves) {
    ssTimer* regular = driver->AddTimer(1, 0.010);
    ssTimer* late = driver->AddTimer(2, 1.0);
    late->enabled = false;
    // The first Update (to 10 ms) re-arms the second timer behind that time.
    driver->on_update = [late](RecordingDriver& d) {
        if (d.updates.size() == 1) {
            late->enabled = true;
            late->due = 0.004;
        }
    };
    Start();
    Generate(1000);
    ASSERT_GE(driver->fired.size(), 2u);
    EXPECT_EQ(driver->fired[0].id, 1);
    EXPECT_EQ(driver->fired[1].id, 2);
    // No emulated time passes between the two.
    EXPECT_EQ(driver->fired[0].updates_before, 1u);
    EXPECT_EQ(driver->fired[1].updates_before, 1u);
    EXPECT_NEAR(driver->fired[1].at, 0.010, 1e-12);
    EXPECT_NEAR(late->due, 1.004, 1e-12);
    EXPECT_GE(regular->due, 0.020);
    // The timer that step reached fired once.
    int regular_fires = 0;
    for (const auto& f : driver->fired) regular_fires += f.id == 1 && f.at < 0.015;
    EXPECT_EQ(regular_fires, 1);
}

TEST_F(SchedulerTest, PastDueTimerWithoutPeriodFiresOnceAndIsDisarmed) {
    // Armed behind the clock with period 0, its due time would never move
    // past now: the slice would never end. Both generators fire it once.
    for (const bool variable : {false, true}) {
        auto* d = new RecordingDriver;
        d->variable = variable;
        d->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 100.0);
        ssTimer* regular = d->AddTimer(1, 0.010);
        ssTimer* once = d->AddTimer(2, 0.0);
        once->enabled = false;
        // The first firing of the regular timer arms the other one 8 ms in
        // the past, as an owner computing a due time from a stale clock would.
        static bool armed;
        armed = false;
        regular->after_fire_callback = [](void* ctx) {
            if (armed) return;
            armed = true;
            auto* t = static_cast<ssTimer*>(ctx);
            t->enabled = true;
            t->due = 0.002;
        };
        regular->after_fire_context = once;
        task.ChangeDriver(d, nullptr);
        if (variable)
            GenerateVariable(1411);
        else
            Generate(1411);
        int fires = 0, regular_fires = 0;
        for (const auto& f : d->fired) {
            fires += f.id == 2;
            regular_fires += f.id == 1;
        }
        EXPECT_EQ(fires, 1) << (variable ? "variable" : "fixed");
        EXPECT_FALSE(once->enabled);
        // The other timer keeps its rhythm: 32 ms of output.
        EXPECT_GE(regular_fires, 3);
    }
    task.ChangeDriver(nullptr, nullptr);
    delete driver;  // the fixture's driver was never made current
}

TEST_F(SchedulerTest, PastDueTimerWithoutPeriodThatItsOwnerMovesIsNotDisarmed) {
    // A one-shot whose owner sets the next due time itself when it fires.
    driver->AddTimer(1, 0.010);
    ssTimer* t = driver->AddTimer(4, 0.0);
    t->enabled = false;
    t->after_fire_callback = [](void* ctx) {
        auto* timer = static_cast<ssTimer*>(ctx);
        timer->due = timer->current + 0.005;
    };
    t->after_fire_context = t;
    driver->on_update = [t](RecordingDriver& d) {
        if (d.updates.size() == 1) {
            t->enabled = true;
            t->due = 0.002;  // behind the clock
        }
    };
    Start();
    Generate(4410);  // 100 ms
    int fires = 0;
    for (const auto& f : driver->fired) fires += f.id == 4;
    EXPECT_GE(fires, 15);
    EXPECT_TRUE(t->enabled);
}

TEST_F(SchedulerTest, FireCallbackCanDeclineAndAfterFireSeesNewDueTime) {
    ssTimer* t = driver->AddTimer(5, 0.010);
    static double seen_due;
    t->fire_callback = [](void*) { return false; };
    t->after_fire_callback = [](void* ctx) { seen_due = static_cast<ssTimer*>(ctx)->due; };
    t->after_fire_context = t;
    Start();
    Generate(600);  // reaches 10 ms, not 20 ms
    EXPECT_TRUE(driver->fired.empty());
    EXPECT_NEAR(seen_due, 0.020, 1e-12);
}

TEST_F(SchedulerTest, VariableStepDriverCoversTheRequest) {
    driver->variable = true;
    driver->AddTimer(1, 0.010);
    Start();
    GenerateVariable(1411);
    EXPECT_EQ(chip->frames_rendered, 1411u);
    EXPECT_NEAR(driver->run_time, 1411.0 / kRate, 2.0 / kRate);
    EXPECT_GE(driver->fired.size(), 3u);
}

TEST_F(SchedulerTest, VariableStepInFastPlayFinishes) {
    driver->variable = true;
    driver->AddTimer(1, 0.010);
    Start();
    task.SetSpeedMode(ssSoundTask::kSpeedFast);
    for (int i = 0; i < 4; ++i) GenerateVariable(1411);
    EXPECT_EQ(chip->frames_rendered, 4u * 1411u);
    // The driver runs about four times as long as the output lasts.
    EXPECT_GT(driver->run_time, 3.0 * 4 * 1411 / kRate);
    EXPECT_LT(driver->run_time, 5.0 * 4 * 1411 / kRate);
}

TEST_F(SchedulerTest, DriverChangeResetsTimersAndClock) {
    ssTimer* t = driver->AddTimer(1, 0.010);
    Start();
    Generate(1411);
    EXPECT_GT(task.GetNow(), 0.0);
    t->due = 5.0;
    // A new driver: the old one goes with its timers, the clock restarts.
    auto* next = new RecordingDriver;
    ssTimer* u = next->AddTimer(2, 0.5);
    u->due = 3.0;
    task.ChangeDriver(next, nullptr);
    EXPECT_EQ(task.GetNow(), 0.0);
    EXPECT_EQ(task.GetTimerList().Count(), 1u);
    EXPECT_DOUBLE_EQ(u->due, 0.5);
}

TEST(TimerList, NextAndLastChooseByDueTimeThenRegistration) {
    ssTimerList list;
    ssTimer a(1, &list), b(2, &list), c(3, &list), d(4, &list);
    a.due = 0.5;
    b.due = 0.2;
    c.due = 0.2;
    d.due = 0.9;
    d.enabled = false;  // never chosen
    EXPECT_EQ(list.Next(), &b);
    EXPECT_EQ(list.Last(), &a);
    a.due = 0.2;
    EXPECT_EQ(list.Next(), &a);
    EXPECT_EQ(list.Last(), &a);
    a.enabled = b.enabled = c.enabled = false;
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
}

TEST(TimerList, ResetSetNowAndRemoval) {
    ssTimerList list;
    auto a = std::make_unique<ssTimer>(1, &list);
    ssTimer b(2, &list);
    a->period = 0.3;
    a->due = 7;
    b.period = 0.05;
    list.Add(&b);  // listed once only
    EXPECT_EQ(list.Count(), 2u);
    list.SetNow(1.5);
    EXPECT_EQ(a->current, 1.5);
    EXPECT_EQ(b.current, 1.5);
    list.ResetAll();
    EXPECT_EQ(a->due, 0.3);
    EXPECT_EQ(b.due, 0.05);
    EXPECT_EQ(a->current, 0.0);
    a.reset();  // the destructor takes it out
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Next(), &b);
}

TEST(TimerDefaults, NewTimerRegistersWithTheSoundTask) {
    TaskScope scope;
    {
        ssTimer t(9);
        EXPECT_EQ(t.period, 0.1);
        EXPECT_EQ(t.due, 0.1);
        EXPECT_EQ(t.current, 0.0);
        EXPECT_TRUE(t.enabled);
        EXPECT_TRUE(scope.task().GetTimerList().Contains(&t));
    }
    EXPECT_EQ(scope.task().GetTimerList().Count(), 0u);
}

}  // namespace
