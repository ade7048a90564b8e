/*
 * Checks what the driver base class supplies by itself: error texts, warnings, default answers and
 * locking. Small subclasses fill in the required operations, and each test makes its own drivers,
 * so no state passes between tests. For the locks, a driver looks from inside Play, with the help
 * of a second thread, at what its caller holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "drivers/base/sound_driver.h"

namespace {

class MinimalDriver : public ssSoundDriver {
public:
    // Fails without setting an error, so the driver keeps the error state it was built with.
    bool Open(ssIfDriverConfig*) override { return false; }
    void Update(double, double) override {}
    void OnTimer(int) override {}
    bool Play(int) override { return true; }
    bool Stop() override { return true; }
};

TEST(SoundDriver, NewDriverShowsUnknownDriverError) {
    MinimalDriver d;
    EXPECT_FALSE(d.Open(nullptr));
    EXPECT_EQ(d.GetErrorKind(), 0);
    // This text belongs to a driver with no error set. The kind is 0 here as well, but SetError
    // with kind 0 gives an empty text.
    EXPECT_EQ(d.GetErrorText(), "Unknown driver error");
}

TEST(SoundDriver, ErrorKindsGiveTheirTexts) {
    struct Case {
        int kind;
        const char* detail;
        const char* text;
    } cases[] = {
        {0, "x", ""},
        {1, "a.bin", "File open error: a.bin"},
        {1, "", "File open error: "},
        {2, "a.bin", "File read error: a.bin"},
        {3, "g.zip", "Archive open error: g.zip"},
        {4, "g.zip", "Archive not found: g.zip"},
        {5, "m.dat", "Invalid file format: m.dat"},
        {6, "m.xyz", "Unsupported file type: m.xyz"},
        {7, "dropped", "Memory error"},
        {8, "x.dll", "Dll load error: x.dll"},
        {9, "free text", "free text"},
        {12, "dropped", "Unknown error kind"},
        {-1, "dropped", "Unknown error kind"},
    };
    for (const auto& c : cases) {
        // A new driver for each case, so no text can be left over from the case before. Kinds 1 to
        // 6 and 8 append the detail, 7 drops it, 9 is the detail alone, and numbers outside the
        // table share one text.
        MinimalDriver d;
        d.SetError(c.kind, c.detail);
        EXPECT_EQ(d.GetErrorText(), c.text) << c.kind;
        EXPECT_EQ(d.GetErrorKind(), c.kind);  // stored unchanged
    }
}

// Warnings take the error table's texts, in the order noted, each once, and
// leave the error itself alone.
TEST(SoundDriver, WarningsKeepTheirTextsOnceEach) {
    MinimalDriver d;
    d.AddWarning(4, "voice.bin");
    d.AddWarning(2, "song.bin (4 of 8192 bytes)");
    d.AddWarning(4, "voice.bin");
    // Kind 0 has an empty text and adds no warning; with the repeat above also dropped, two of the
    // four calls leave an entry.
    d.AddWarning(0, "nothing");
    EXPECT_EQ(d.GetWarnings(),
              (std::vector<std::string>{"Archive not found: voice.bin", "File read error: song.bin (4 of 8192 bytes)"}));
    EXPECT_EQ(d.GetErrorText(), "Unknown driver error");
}

TEST(SoundDriver, BaseOperationsAnswerTheirDefaults) {
    MinimalDriver d;
    int data = 5;
    EXPECT_FALSE(d.IsDeferredStart(nullptr));
    EXPECT_TRUE(d.FinishStart());
    EXPECT_FALSE(d.NoPlayTimeLimit());
    EXPECT_FALSE(d.Command(3, &data, sizeof data));
    EXPECT_FALSE(d.UsesVariableStep());
    // Filled with -1 so that a write by StepVariable would show.
    double result[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(d.StepVariable(0.01, result));
    EXPECT_EQ(result[0], -1);  // writes nothing
}

TEST(SoundDriver, LockIsReentrant) {
    MinimalDriver d;
    auto outer = d.LockGuard();
    // Taken on the same thread while outer is still held; a lock that is not reentrant would block
    // here.
    auto inner = d.LockGuard();
    EXPECT_TRUE(outer.owns_lock());
    EXPECT_TRUE(inner.owns_lock());
}

// Whether another thread could take `lock` now.
bool FreeElsewhere(plat::CriticalSection& lock) {
    bool free = false;
    // The attempt needs another thread: the lock is reentrant, so the holder's own try_lock would
    // succeed and prove nothing. A lock that was taken is released on that same thread, and free
    // is read only after the join.
    std::thread other([&] {
        free = lock.try_lock();
        if (free) lock.unlock();
    });
    other.join();
    return free;
}

// A driver that sees, inside Play and Stop, which locks its caller holds.
class LockWatchingDriver : public MinimalDriver {
public:
    bool Play(int code) override {
        seen_own = !FreeElsewhere(GetLock());
        seen_outer = !FreeElsewhere(outer);
        last_code = code;
        return true;
    }
    // Goes through Play so that the same lock checks run; -1 shows that Stop was the call.
    bool Stop() override { return Play(-1); }
    // Null means the driver has no outer lock, and its own lock is then the only one held.
    plat::CriticalSection* OuterLock() override { return with_outer ? &outer : nullptr; }

    plat::CriticalSection outer;
    bool with_outer = false;
    bool seen_own = false;
    bool seen_outer = false;
    int last_code = 0;
};

// Play and Stop as the player calls them run under the driver's lock, and
// under the lock the driver names first; neither is held afterwards.
TEST(SoundDriver, PlayLockedAndStopLockedHoldTheDriversLocks) {
    for (bool with_outer : {false, true}) {
        LockWatchingDriver d;
        d.with_outer = with_outer;
        EXPECT_TRUE(d.PlayLocked(7));
        EXPECT_EQ(d.last_code, 7);
        EXPECT_TRUE(d.seen_own);
        EXPECT_EQ(d.seen_outer, with_outer);
        // Reset so that the checks after StopLocked cannot pass on what PlayLocked left behind.
        d.seen_own = d.seen_outer = false;
        EXPECT_TRUE(d.StopLocked());
        EXPECT_EQ(d.last_code, -1);
        EXPECT_TRUE(d.seen_own);
        EXPECT_EQ(d.seen_outer, with_outer);
        EXPECT_TRUE(FreeElsewhere(d.GetLock()));
        EXPECT_TRUE(FreeElsewhere(d.outer));
    }
}

}  // namespace
