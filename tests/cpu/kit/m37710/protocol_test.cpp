// The CPU-info protocol of the M37710, its interrupt lines, the on-chip
// register functions and the timers on the emulated-time timer service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cpu/env/timer/emutimer.h"
#include "tests/cpu/kit/m37710/harness.h"
#include "tests/cpu/kit/protocol_checks.h"
#include "tests/cpu/kit/timer_scheduler.h"

namespace {

using m37710_test::CODE;
using m37710_test::Machine;

std::string text(uint32_t code) { return kit_test::InfoText(&m37710_info, code); }

TEST(M37710Protocol, FactsTextsAndRegisters) {
  Machine m;
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_M37710), &m37710_info);
  EXPECT_EQ(text(CPU_INFO_NAME), "M37710");
  EXPECT_GE(cpu_get_int(m37710_info, CPU_INFO_CONTEXT_SIZE), 512);
  EXPECT_EQ(cpu_get_int(m37710_info, CPU_INFO_ENDIANNESS), 0);
  EXPECT_EQ(cpu_get_int(m37710_info, CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM), 24);
  EXPECT_EQ(m.reg(M37710_PC), CODE);  // the reset vector
  EXPECT_EQ(m.reg(M37710_PS), 0x0004);  // I set, 16-bit registers
  const struct {
    int reg;
    int64_t value;
  } regs[] = {{M37710_PC, 0x23C10A}, {M37710_SP, 0x01F0}, {M37710_PS, 0x0301}, {M37710_A, 0x1234},
              {M37710_B, 0x5678},    {M37710_X, 0x9ABC}, {M37710_Y, 0xDEF0}, {M37710_PB, 0x23},
              {M37710_DB, 0x45},     {M37710_D, 0x0100}, {M37710_E, 0x7777}};
  for (const auto& r : regs) m.set(r.reg, r.value);
  EXPECT_EQ(m.reg(M37710_PC), 0x23C10A);
  for (const auto& r : regs) {
    if (r.reg != M37710_PC) {
      EXPECT_EQ(m.reg(r.reg), r.value) << r.reg;
    }
  }
  EXPECT_EQ(text(CPU_INFO_REGISTER_TEXT + M37710_PC), "PC:23C10A");
  m.set(M37710_PS, 0x0010);  // x: 8-bit index registers
  EXPECT_EQ(m.reg(M37710_X), 0xBC);
}

TEST(M37710Protocol, ContextsCopyOutAndIn) {
  Machine m;
  m.set(M37710_A, 0xAAAA);
  const std::vector<uint8_t> saved = m.save_context();
  m.set(M37710_A, 0x5555);
  cpu_get_info(m37710_info, CPU_INFO_SET_CONTEXT).set_context(saved.data());
  EXPECT_EQ(m.reg(M37710_A), 0xAAAA);
}

int32_t* g_counter = nullptr;
uint32_t stop_read(uint32_t) {
  emutimer_mark_cycles(*g_counter);
  *g_counter = 0;
  return 0;
}

// An idle test in a byte read ends the call after that instruction; the
// call still answers at least the request.
TEST(M37710Protocol, HandlerEndsTheCallThroughTheCounter) {
  Machine m;
  cpumem_install_read8(0x20000, 0x2FFFF, &stop_read);
  cpumem_finish_map();
  g_counter = cpu_get_info(m37710_info, CPU_INFO_CYCLE_COUNTER).icount;
  m.load(CODE, {0xEA, 0xE2, 0x20, 0xAF, 0x85, 0x00, 0x02, 0xEA});  // NOP; SEP m; LDA 020085h
  EXPECT_GE(m.run(10000), 10000);
  EXPECT_EQ(m.reg(M37710_PC), CODE + 7);
}

std::vector<int> g_hooked;
int g_acks = 0;
void hook(int line) {
  g_hooked.push_back(line);
  if (line >= 13) cpu_set_input_line(m37710_info, line, CPU_LINE_CLEAR);
}
int ack(int line) {
  ++g_acks;
  cpu_release_held_line(m37710_info, line);
  return 0;
}

// INT2 (line 15) at level 3: assert, two cycles, clear enters the handler
// with the priority level raised to 3; a level-2 request then waits, a
// level-5 one does not.
TEST(M37710Protocol, PinInterruptsFollowLevelAndPriority) {
  Machine m(&ack);
  m37710_set_irq_hook(&hook);
  g_hooked.clear();
  g_acks = 0;
  m.poke16(0xFFF0, 0x9000);  // INT2
  m.poke16(0xFFEE, 0xA000);  // timer A0
  m.poke16(0xFFF2, 0xB000);  // INT1
  m.load(0x9000, {0xEA, 0xEA, 0xEA, 0xEA});
  m.load(0xB000, {0xEA, 0xEA});
  m.load(CODE, {0x58, 0xEA, 0xEA, 0xEA});  // CLI
  m37710_internal_w(0x7F, 0x03);  // INT2 level 3
  m37710_internal_w(0x75, 0x02);  // timer A0 level 2
  m37710_internal_w(0x7E, 0x05);  // INT1 level 5
  m.step();
  m.line(M37710_LINE_IRQ2, CPU_LINE_ASSERT);
  m.run(2);
  m.line(M37710_LINE_IRQ2, CPU_LINE_CLEAR);
  EXPECT_EQ(m.reg(M37710_PC), 0x9001);
  EXPECT_EQ(m.reg(M37710_PS) & 0x0704, 0x0304);  // IPL 3, I
  EXPECT_EQ(m.peek16(0x1FB) & 0x0700, 0);        // the pushed PS has level 0
  EXPECT_EQ(g_hooked, std::vector<int>{15});
  EXPECT_EQ(g_acks, 1);
  // Timer A0's request (level 2) waits behind level 3, INT1 (level 5) does not.
  m.set(M37710_PS, m.reg(M37710_PS) & ~0x04);
  m37710_internal_w(0x75, 0x0A);  // request, level 2
  m.step();
  EXPECT_EQ(m.reg(M37710_PC), 0x9002);
  m.line(M37710_LINE_IRQ1, CPU_LINE_HOLD);
  m.step();
  EXPECT_EQ(m.reg(M37710_PC), 0xB000 + 1);
  EXPECT_EQ(cpu_input_state(m37710_info, M37710_LINE_IRQ1), CPU_LINE_CLEAR);  // the hook cleared it
  EXPECT_EQ(g_hooked, (std::vector<int>{15, 14}));
  m37710_set_irq_hook(nullptr);
}

TEST(M37710Protocol, OnChipWordsEqualTheirBytes) {
  Machine m;
  m37710_internal_word_w(0x46 / 2, 0x1234, 0);
  EXPECT_EQ(m37710_internal_r(0x46), 0x34);
  EXPECT_EQ(m37710_internal_r(0x47), 0x12);
  EXPECT_EQ(m37710_internal_word_r(0x46 / 2, 0), 0x1234);
  m37710_internal_word_w(0x46 / 2, 0xABCD, 0xFF00);  // low byte only
  EXPECT_EQ(m37710_internal_word_r(0x46 / 2, 0), 0x12CD);
  EXPECT_EQ(m37710_internal_word_r(0x46 / 2, 0x00FF), 0x1200);  // high byte only
  // Ports and A/D registers reach the environment's ports by number.
  cpumem_active->ports[5] = 0x5A;
  cpumem_active->ports[0x13] = 0xC3;
  EXPECT_EQ(m37710_internal_r(0x0B), 0x5A);  // P5
  EXPECT_EQ(m37710_internal_r(0x23), 0xC3);  // A/D register 1, high byte
  m.load(CODE, {0xE2, 0x20, 0xA9, 0x77, 0x85, 0x0E});  // SEP m; LDA #77h; STA P6
  m.run_to_stop(3);
  EXPECT_EQ(cpumem_active->ports[6], 0x77);
}

// ---- Timers ---------------------------------------------------------------------------

constexpr int kClock = 1000000;

// Steps of at most 50 cycles, shorter than any period under test.
struct Scheduler : kit_test::TimerScheduler {
  Scheduler() : TimerScheduler(m37710_info, kClock, 50e-6) {}
};

// Timer A0 in timer mode at f16 with the reload value 99 underflows every
// (99 + 1) * 16 = 1600 cycles; the program counts the interrupts at 0200h.
TEST(M37710Timers, TimerA0InterruptsAtTheManualsPeriod) {
  const struct {
    const char* name;
    uint8_t mode;
    int period;
  } cases[] = {{"f16", 0x40, 1600}, {"f2", 0x00, 200}, {"f512", 0xC0, 51200}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m;
    Scheduler s;
    m.poke16(0xFFEE, 0x9000);
    m.load(0x9000, {0xEE, 0x00, 0x02,  // INC 0200h
                    0x40});            // RTI
    m.load(CODE, {0xA9, k.mode, 0x00, 0x85, 0x56,  // TA0 mode
                  0xA9, 0x63, 0x00, 0x85, 0x46,    // TA0 = 99
                  0xA9, 0x00, 0x04, 0x85, 0x74,    // TA0 interrupt level 4 (0x75)
                  0xA9, 0x01, 0x00, 0x85, 0x40,    // start TA0
                  0x58,                            // CLI
                  0x80, 0xFE});                    // BRA $
    const int start = 24;  // the start flag is written 24 cycles in
    for (double t : {0.05, 0.2}) {
      s.run_until(t);
      EXPECT_EQ(m.peek16(0x200), (std::llround(t * kClock) - start) / k.period) << t;
    }
  }
}

}  // namespace
