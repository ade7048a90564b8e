/*
 * Supplies the test family's records, its registration function, three factories and the board
 * they share. A factory reads the entry's family and subtype and returns a new board or null,
 * which sends the registry on to the next one. Open then builds a constant-level chip, hands it to
 * the sound task and fails on request. Boards and chips count themselves in and out, so a test can
 * see whether any stayed alive.
 */
#include "tests/drivers/base/registry/test_family.h"

#include <cstring>

#include "core/sound_task.h"
#include "titles/driver_config.h"

namespace testfam {

// ---- registration ---------------------------------------------------------

const ssDriverTypeRecord kBoardARecords[] = {
    {
        .family = "testfam",
        .subtype = "a1",
        .titles = {"TEST BOARD A", "TEST BOARD A (alt)"},
        .files = {{"code", "program code"},
                  {"pcm", "sample data", {"mirrored at 0x8000", "optional"}}},
        .options = {{"psg_mix", 96, "AY-3-8910 mixing level"},
                    {"psg_clk", 1755428, "AY-3-8910 clock", {"& < > \" are escaped"}},
                    {"offset", -5, nullptr}},
    },
    {
        // No titles, regions or options: empty files and options elements.
        .family = "testfam",
        .subtype = "a2",
    },
    {},
};

const ssDriverTypeRecord kBoardBRecords[] = {
    {
        .family = "testfam",
        .subtype = "b",
        .titles = {"TEST BOARD B"},
        .options = {{"zero", 0, "zero default"}},
    },
    {},
};

// The order matters: the greedy factory accepts every subtype of testfam, so it comes last, where
// it gets only what boards A and B decline.
void register_family(ssDriverRegistry& registry) {
    registry.Register("testfam", &TestBoardA::Create, kBoardARecords);
    registry.Register("testfam", &TestBoardB::Create, kBoardBRecords);
    // The same board sold under a second maker's name.
    registry.Register("testfam2", &TestBoardB::Create, kBoardBRecords);
    registry.Register("testfam", &GreedyBoard::Create, nullptr);
}

// ---- factories ------------------------------------------------------------

namespace {
bool serves(ssIfDriverConfig* config, const char* family, std::initializer_list<const char*> subtypes) {
    const std::string f = config->GetDriver();
    // Accepts the family itself or the family with "2" added: testfam and testfam2. Board A would
    // accept testfam2/a1 too, but it is not registered under that tag, so the registry does not
    // ask it.
    if (f != family && f != std::string(family) + "2") return false;
    const std::string t = config->GetDriverType();
    for (const char* s : subtypes) {
        if (t == s) return true;
    }
    return false;
}
}  // namespace

ssSoundDriver* TestBoardA::Create(ssIfDriverConfig* config) {
    return serves(config, "testfam", {"a1", "a2"}) ? new TestBoardA : nullptr;
}

ssSoundDriver* TestBoardB::Create(ssIfDriverConfig* config) {
    return serves(config, "testfam", {"b"}) ? new TestBoardB : nullptr;
}

ssSoundDriver* GreedyBoard::Create(ssIfDriverConfig* config) {
    // An exact match on the family, with the subtype ignored; testfam2 is declined.
    return config->GetDriver() == "testfam" ? new GreedyBoard : nullptr;
}

// ---- the board ------------------------------------------------------------

std::atomic<int> g_live_drivers{0};
std::atomic<int> g_live_chips{0};

ConstantChip::ConstantChip(int16_t level) : level_(level) { ++g_live_chips; }
ConstantChip::~ConstantChip() { --g_live_chips; }

void ConstantChip::Render(void** outputs, unsigned frames, unsigned) {
    // The chip reports one 16-bit mono output, so only outputs[0] is filled.
    int16_t* out = static_cast<int16_t*>(outputs[0]);
    for (unsigned i = 0; i < frames; ++i) out[i] = level_;
}

TestBoard::TestBoard() { ++g_live_drivers; }
TestBoard::~TestBoard() { --g_live_drivers; }

bool TestBoard::IsDeferredStart(ssIfDriverConfig* config) { return config->GetOption("deferred", 0) != 0; }

bool TestBoard::Open(ssIfDriverConfig* config) {
    chip_ = std::make_unique<ConstantChip>(static_cast<int16_t>(config->GetOption("level", 1000)));
    // The task gets a plain pointer while chip_ keeps ownership, so the chip lives only as long as
    // the board.
    ssSoundTask::GetInstance().AddChip(chip_.get());
    // Read after the chip is added, so a failing Open leaves a board that already has a chip in
    // the task. With open_error 4 the error text is "Archive not found: board.zip".
    const int error = config->GetOption("open_error", 0);
    if (error != 0) {
        SetError(error, "board.zip");
        return false;
    }
    return true;
}

bool TestBoard::FinishStart() {
    finish_thread = std::this_thread::get_id();
    ++finish_calls;
    return true;
}

bool TestBoard::Play(int code) {
    // Guards last_code against other threads. Stop comes through here with code 0, so 0 in
    // last_code marks a stop.
    auto guard = LockGuard();
    last_code = code;
    return true;
}

}  // namespace testfam
