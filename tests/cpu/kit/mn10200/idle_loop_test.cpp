// The branch to itself a program waits for its interrupts in: its turns are
// counted at once (cpu_loop::enabled), up to the end of the run or the turn
// whose timer count underflows. Run both ways, the processor, its timers
// and the interrupts it takes end the same, cycle for cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu/kit/loop_watch.h"
#include "tests/cpu/kit/mn10200/harness.h"

namespace mn10200_idle_test {
namespace {

using namespace mn10200_test;

// Reset jumps to 0x080100, which sets the stack and a log pointer, enables
// group 2 (timer 0's underflow) at level 1, sets IE with mask 7 and waits in
// `wait` (BRA $ or JMP $). The handler at 0x080008 counts its entries in the
// first RAM byte, logs the timer's count from 0x400010 on (where it stands
// shows when the handler ran), clears the request and returns.
constexpr uint32_t kLog = 0x10;
void load_timer_program(const Machine& m, const std::vector<uint8_t>& wait) {
  m.load(0x080000, {0xFC, 0xFD, 0x00});  // JMP 0x080100
  m.load(0x080008, counting_handler({
                       0xCC, 0x00, 0xFE,              // MOVBU (0xFE00),D0: timer 0's count
                       0x14,                          // MOVB D0,(A1)
                       0xD1, 0x01,                    // ADD 1,A1
                       0x80, 0x00,                    // MOV 0,D0
                       0xC4, 0x44, 0xFC,              // MOVB D0,(0xFC44): group 2 requests
                       0xEB,                          // RTI
                   }));
  m.load(0x080100, {
                       0xF4, 0x77, 0x00, 0x00, 0x41,  // MOV 0x410000,A3
                       0xF4, 0x75, 0x10, 0x00, 0x40,  // MOV 0x400010,A1
                       0x85, 0x11,                    // MOV 0x11,D1
                       0xC5, 0x45, 0xFC,              // MOVB D1,(0xFC45): IE and level of group 2
                       0xF7, 0x14, 0x00, 0x0F,        // OR 0x0F00,PSW: IE, mask 7
                   });
  m.load(0x080113, wait);
}

struct Outcome {
  std::vector<uint8_t> context;
  std::vector<int> ran;
  uint8_t handled = 0;
  std::vector<uint8_t> log;
  uint8_t timer_count = 0;
  uint64_t passed = 0;
};

// Runs the program in calls of `calls` cycles each, the timer counting from
// `base` with mode `mode`.
Outcome run(bool watch, const std::vector<uint8_t>& wait, uint8_t base, uint8_t mode,
            const std::vector<int>& calls) {
  cpu_loop::enabled = watch;
  Machine m;
  load_timer_program(m, wait);
  mn10200_onchip_w(0x210, base);  // TM0BR
  mn10200_onchip_w(0x220, mode);  // TM0MD: counting
  Outcome out;
  const uint64_t before = cpu_loop::turns_passed;
  for (int cycles : calls) out.ran.push_back(m.run(cycles));
  out.passed = cpu_loop::turns_passed - before;
  out.context = m.save_context();
  out.handled = m.mem[0];
  out.log.assign(m.mem + kLog, m.mem + (m.a(1) - kRam));
  out.timer_count = mn10200_onchip_r(0x200);
  cpu_loop::enabled = true;
  return out;
}

TEST(MN10200IdleLoop, TurnsCountedAtOnceEndAsTurnByTurn) {
  const std::vector<uint8_t> bra{0xEA, 0xFE}, jmp{0xFC, 0xFD, 0xFF};
  struct Case {
    const char* name;
    std::vector<uint8_t> wait;
    uint8_t base, mode;
    std::vector<int> calls;
  };
  const Case cases[] = {
      {"BRA, timer /1", bra, 99, 0x80, {20000}},
      {"BRA, timer /4, odd calls", bra, 250, 0x81, {1, 7, 333, 5000, 4096, 20001}},
      {"JMP label16, timer /4", jmp, 37, 0x81, {3, 12345, 999}},
      {"BRA, one-count timer", bra, 0, 0x80, {500, 501}},
      {"BRA, timer stopped", bra, 10, 0x00, {30000}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Outcome slow = run(false, k.wait, k.base, k.mode, k.calls);
    const Outcome fast = run(true, k.wait, k.base, k.mode, k.calls);
    EXPECT_EQ(fast.context, slow.context);
    EXPECT_EQ(fast.ran, slow.ran);
    EXPECT_EQ(fast.handled, slow.handled);
    EXPECT_EQ(fast.log, slow.log) << "the interrupts taken at the same counts";
    EXPECT_EQ(fast.timer_count, slow.timer_count);
    EXPECT_EQ(slow.passed, 0u);
    if (k.base > 0) {
      EXPECT_GT(fast.passed, 0u) << "the wait was counted at once";
    }
    if (k.mode & 0x80) {
      EXPECT_GT(slow.handled, 0) << "the timer's interrupts were taken";
    }
  }
}

}  // namespace
}  // namespace mn10200_idle_test
