// A driver family made for the tests, registered the way every real family
// registers: one function for the family, called from a family table.
//
// Family "testfam": the board class TestBoardA plays subtypes "a1" and "a2",
// TestBoardB plays "b"; a second factory under the same tag ("greedy") takes
// every subtype, so it shows that the first factory registered wins. The
// boards read their behaviour from the entry's options:
//   "open_error"  a driver error kind Open sets before failing (0: Open succeeds)
//   "deferred"    1: the start finishes on the sound thread
//   "level"       the constant the board's one chip outputs (default 1000)
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "core/sound_chip.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"

namespace testfam {

// Lifetime counters for the leak checks.
extern std::atomic<int> g_live_drivers;
extern std::atomic<int> g_live_chips;

class ConstantChip final : public ssSoundChip {
public:
    explicit ConstantChip(int16_t level);
    ~ConstantChip() override;
    int GetOutputCount() override { return 1; }
    ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_MONO16; }
    void Render(void** outputs, unsigned frames, unsigned) override;

private:
    int16_t level_;
};

class TestBoard : public ssSoundDriver {
public:
    ~TestBoard() override;
    bool IsDeferredStart(ssIfDriverConfig* config) override;
    bool Open(ssIfDriverConfig* config) override;
    bool FinishStart() override;
    void Update(double, double) override {}
    void OnTimer(int) override {}
    bool Play(int code) override;
    bool Stop() override { return Play(0); }

    virtual const char* ClassName() const = 0;
    int last_code = -1;
    std::thread::id finish_thread;
    int finish_calls = 0;

protected:
    TestBoard();

private:
    std::unique_ptr<ConstantChip> chip_;
};

class TestBoardA final : public TestBoard {
public:
    static ssSoundDriver* Create(ssIfDriverConfig* config);
    const char* ClassName() const override { return "TestBoardA"; }
};

class TestBoardB final : public TestBoard {
public:
    static ssSoundDriver* Create(ssIfDriverConfig* config);
    const char* ClassName() const override { return "TestBoardB"; }
};

class GreedyBoard final : public TestBoard {
public:
    static ssSoundDriver* Create(ssIfDriverConfig* config);
    const char* ClassName() const override { return "GreedyBoard"; }
};

// The family function a program's family table lists.
void register_family(ssDriverRegistry& registry);

// The family's records (what "drivers.xml" lists for it).
extern const ssDriverTypeRecord kBoardARecords[];
extern const ssDriverTypeRecord kBoardBRecords[];

}  // namespace testfam
