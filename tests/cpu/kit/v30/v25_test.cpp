// The V25/V35 on-chip units: internal RAM and SFR kept inside the core,
// register banks, the timers on the emulated-time timer service, the
// interrupt controller, the bank instructions, and the register sequence a
// board uses to call into the program and resume it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "cpu/env/timer/emutimer.h"
#include "tests/cpu/kit/timer_scheduler.h"
#include "tests/cpu/kit/v30/harness.h"

namespace {

using v30_test::CODE;
using v30_test::Machine;

int g_bus_accesses = 0;
uint32_t count_read(uint32_t a) {
  ++g_bus_accesses;
  return a & 0xFF;
}
void count_write(uint32_t, uint32_t) { ++g_bus_accesses; }

// Data accesses to IDB:E00-IDB:FFF never reach the environment; once IDB
// moves the area, the old addresses do.
TEST(V25Onchip, InternalRamAndSfrStayInsideTheCore) {
  Machine m(v25_info);
  cpumem_install_read(0xFF000, 0xFFFFF, &count_read);
  cpumem_install_write(0xFF000, 0xFFFFF, &count_write);
  cpumem_finish_map();
  m.load(CODE, {0xC6, 0x06, 0xF0, 0x00, 0x5A,  // MOV byte [0F0h],5Ah (internal RAM)
                0xA0, 0xF0, 0x00,              // MOV AL,[0F0h]
                0x8A, 0x26, 0xFF, 0x01,        // MOV AH,[1FFh] (IDB)
                0xC7, 0x06, 0x82, 0x01, 0x34, 0x12,  // MOV word [182h],1234h (MD0)
                0x8B, 0x1E, 0x82, 0x01,        // MOV BW,[182h]
                0xC6, 0x06, 0xFF, 0x01, 0x7F,  // MOV byte [1FFh],7Fh: IDB moves the area to 7FE00h
                0x8A, 0x0E, 0xF0, 0x00,        // MOV CL,[0F0h]: now the environment
                0xF4});
  m.set(V30_DS0, 0xFFE0);
  g_bus_accesses = 0;
  m.run_to_halt();
  EXPECT_EQ(m.reg(V30_AW), 0xFF5A);
  EXPECT_EQ(m.reg(V30_BW), 0x1234);
  EXPECT_EQ(m.reg(V30_CW) & 0xFF, 0xF0);  // the handler's answer
  EXPECT_EQ(g_bus_accesses, 1);
}

// The general registers are the current bank's words in internal RAM: AW at
// bank offset 1Eh, SP at 16h, PS at 0Ch.
TEST(V25Onchip, RegistersLiveInTheCurrentBank) {
  Machine m(v25_info);
  m.load(CODE, {0xB8, 0xCD, 0xAB,        // MOV AW,0ABCDh
                0x8B, 0x1E, 0x1E, 0x00,  // MOV BW,[1Eh]: bank 0's AW
                0xC7, 0x06, 0x1C, 0x00, 0x99, 0x77,  // MOV word [1Ch],7799h: bank 0's CW
                0xF4});
  m.set(V30_DS0, 0xFFE0);
  m.run_to_halt();
  EXPECT_EQ(m.reg(V30_BW), 0xABCD);
  EXPECT_EQ(m.reg(V30_CW), 0x7799);
  // The PSW's bank field switches the working set.
  m.set(V30_PSW, 0x3002);  // bank 3
  EXPECT_EQ(m.reg(V30_AW), 0);
  m.set(V30_AW, 0x3333);
  m.set(V30_PSW, 0x0002);
  EXPECT_EQ(m.reg(V30_AW), 0xABCD);
  EXPECT_EQ(m.context<v30_context>().iram[3 * 32 + 0x1E], 0x33);
}

// ---- Timers on the service ----------------------------------------------------------

constexpr int kClock = 1000000;

// Steps of at most 50 clocks, shorter than any period under test.
struct Scheduler : kit_test::TimerScheduler {
  explicit Scheduler(cpu_info_fn info) : TimerScheduler(info, kClock, 50e-6) {}
};

// Program: TM0 in interval mode at fCLK/6 with MD0 = 99, so INTTU0 every
// (99 + 1) * 6 = 600 clocks; its handler counts in internal RAM (0FFEE0h).
std::vector<uint8_t> timer_program(uint8_t tmic, uint8_t tmc) {
  return {0xB8, 0xE0, 0xFF,                    // MOV AW,0FFE0h
          0x8E, 0xD8,                          // MOV DS0,AW
          0xC7, 0x06, 0x82, 0x01, 0x63, 0x00,  // MOV word [182h],99 (MD0)
          0xC6, 0x06, 0x9C, 0x01, tmic,        // MOV byte [19Ch],tmic (TMIC0)
          0xC6, 0x06, 0x90, 0x01, tmc,         // MOV byte [190h],tmc (TMC0)
          0xFB,                                // EI
          0xEB, 0xFE};                         // BR $
}
constexpr std::initializer_list<uint8_t> kCountingHandler = {0xFF, 0x06, 0xE0, 0x00,  // INC word [0E0h]
                                                             0x0F, 0x92,              // FINT
                                                             0xCF};                   // RETI

// Count of the handler after each time, TM0 started about 43 clocks in.
TEST(V25Onchip, Tm0IntervalInterruptsAtTheManualsPeriod) {
  const struct {
    const char* name;
    uint8_t tmc;
    std::vector<std::pair<double, int>> counts;  // time, count
  } cases[] = {
      {"fCLK/6: 600 clocks a period", 0x80, {{0.060, 99}, {0.066, 109}}},
      {"fCLK/128: 12800 clocks a period", 0xC0, {{0.100, 7}, {0.1281, 10}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m(v25_info);
    Scheduler s(v25_info);
    m.load(CODE, timer_program(0x07, k.tmc));
    m.vector(28, 0x0200, 0x0000);
    m.load(0x02000, kCountingHandler);
    for (auto [time, count] : k.counts) {
      s.run_until(time);
      const v30_context c = m.context<v30_context>();
      EXPECT_EQ(c.iram[0xE0] | c.iram[0xE1] << 8, count) << time;
    }
  }
}

// Bank-switching service: the interrupt of priority 2 runs in bank 2 from
// its vector PC; RETRBI returns to bank 0 with its registers as they were.
TEST(V25Onchip, RegisterBankServiceSwitchesToThePrioritysBank) {
  Machine m(v25_info);
  Scheduler s(v25_info);
  std::vector<uint8_t> code = {
      0xB8, 0xE0, 0xFF, 0x8E, 0xD8,              // DS0 = 0FFE0h
      0xC7, 0x06, 0x42, 0x00, 0x00, 0x00,        // bank 2 vector PC = 0
      0xC7, 0x06, 0x4C, 0x00, 0x00, 0x02,        // bank 2 PS = 0200h
      0xC7, 0x06, 0x48, 0x00, 0xE0, 0xFF,        // bank 2 DS0 = 0FFE0h
      0xBB, 0x55, 0x55,                          // BW = 5555h (bank 0)
  };
  const std::vector<uint8_t> rest = timer_program(0x12, 0x80);  // MS/INT, priority 2
  code.insert(code.end(), rest.begin(), rest.end());
  m.load(CODE, code);
  m.load(0x02000, {0xFF, 0x06, 0xE0, 0x00,  // INC word [0E0h]
                   0xBB, 0x22, 0x22,        // BW = 2222h (bank 2)
                   0x0F, 0x92,              // FINT
                   0x0F, 0x91});            // RETRBI
  s.run_until(0.0100);
  const v30_context c = m.context<v30_context>();
  EXPECT_EQ(c.iram[0xE0], 16);          // (10000 - start) / 600
  EXPECT_EQ(m.reg(V30_BW), 0x5555);     // bank 0 again
  EXPECT_EQ(c.iram[2 * 32 + 0x18], 0x22);  // bank 2's BW
  EXPECT_EQ(c.rb, 0);
  EXPECT_EQ(c.in_service, 0);
}

// A masked source and one below a level in service wait.
TEST(V25Onchip, PrioritiesAndMasksGateTheController) {
  Machine m(v25_info);
  m.vector(28, 0x0200, 0x0000);
  m.vector(30, 0x0300, 0x0000);
  m.load(0x02000, {0xF4});
  m.load(0x03000, {0xF4});
  m.load(CODE, {0xFB, 0x90, 0x90, 0x90, 0x90, 0xF4});
  m.set(V30_DS0, 0xFFE0);
  v30_context c = m.context<v30_context>();
  c.sfr[0x9C] = 0x80 | 0x40 | 0x01;  // TMIC0 requested but masked
  c.sfr[0x9E] = 0x80 | 0x03;         // TMIC2 requested, priority 3
  c.in_service = 0x04;               // level 2 in service: level 3 waits
  m.load_context(c);
  m.run(60);
  EXPECT_EQ(m.reg(V30_PS), 0x0040);
  c = m.context<v30_context>();
  c.in_service = 0x10;  // level 4 in service: level 3 is higher
  m.load_context(c);
  m.step();
  EXPECT_EQ(m.reg(V30_PS), 0x0300);
  c = m.context<v30_context>();
  EXPECT_EQ(c.in_service, 0x18);
  EXPECT_EQ(c.sfr[0x9E] & 0x80, 0);  // request taken
}

TEST(V25Onchip, BankInstructions) {
  // BRKCS BW: into bank BW from its vector PC; RETRBI back.
  Machine m(v25_info);
  m.load(CODE, {0xB8, 0xE0, 0xFF, 0x8E, 0xD8,        // DS0 = 0FFE0h
                0xC7, 0x06, 0xA2, 0x00, 0x30, 0x00,  // bank 5 vector PC = 0030h
                0xC7, 0x06, 0xAC, 0x00, 0x40, 0x00,  // bank 5 PS = 0040h
                0xBB, 0x05, 0x00,                    // BW = 5
                0x0F, 0x2D, 0xFB,                    // BRKCS BW
                0xF4});
  m.load(CODE + 0x30, {0xB9, 0x77, 0x00,  // CW = 77h (bank 5)
                       0x0F, 0x25,        // MOVSPA: bank 0's SS and SP
                       0x0F, 0x91});      // RETRBI
  m.run_to_halt();
  EXPECT_EQ(m.reg(V30_PC), 23);
  EXPECT_EQ(m.reg(V30_BW), 5);
  EXPECT_EQ(m.reg(V30_CW), 0);
  const v30_context c = m.context<v30_context>();
  EXPECT_EQ(c.iram[5 * 32 + 0x1C], 0x77);
  EXPECT_EQ(c.iram[5 * 32 + 0x16] | c.iram[5 * 32 + 0x17] << 8, 0x8000);  // SP from bank 0

  // TSKSW CW: the task of bank 1 resumes at its saved PC and PSW.
  Machine t(v25_info);
  t.load(CODE, {0xB8, 0xE0, 0xFF, 0x8E, 0xD8,        // DS0 = 0FFE0h
                0xC7, 0x06, 0x26, 0x00, 0x50, 0x00,  // bank 1 save PC = 0050h
                0xC7, 0x06, 0x24, 0x00, 0x03, 0x10,  // bank 1 save PSW: bank 1, CY
                0xC7, 0x06, 0x2C, 0x00, 0x40, 0x00,  // bank 1 PS = 0040h
                0xB9, 0x01, 0x00,                    // CW = 1
                0x0F, 0x94, 0xF9,                    // TSKSW CW
                0xF4});
  t.load(CODE + 0x50, {0xF4});
  t.run_to_halt();
  EXPECT_EQ(t.reg(V30_PC), 0x50);
  EXPECT_EQ(t.reg(V30_PSW) & 0x7001, 0x1001);
  EXPECT_EQ(t.context<v30_context>().iram[0x06], 29);  // bank 0's PC saved after TSKSW

  // BTCLR: a set SFR bit is cleared and branches; a clear one falls through.
  Machine b(v25_info);
  b.load(CODE, {0xB8, 0xE0, 0xFF, 0x8E, 0xD8,  // DS0 = 0FFE0h
                0xC6, 0x06, 0x9C, 0x01, 0xC7,  // TMIC0 = C7h (IF set)
                0x0F, 0x9C, 0x9C, 0x07, 0x02,  // BTCLR TMIC0,7,+2
                0xF4, 0xF4,
                0x0F, 0x9C, 0x9C, 0x07, 0x02,  // again: now clear
                0xF4});
  b.run_to_halt();
  EXPECT_EQ(b.reg(V30_PC), 22);
  EXPECT_EQ(b.context<v30_context>().sfr[0x9C], 0x47);
}

// ---- Calling into the program -----------------------------------------------------

int32_t* g_v25_counter = nullptr;
uint32_t watch_read(uint32_t a) {
  emutimer_mark_cycles(*g_v25_counter);
  *g_v25_counter = 0;
  return a & 0xFF;
}

// The idle poll's handler ends the slice; emulated time moves by what ran.
TEST(V25Onchip, WatchHandlerEndsTheSlice) {
  Machine m(v25_info);
  Scheduler s(v25_info);
  cpumem_install_read(0x87000, 0x87FFF, &watch_read);
  cpumem_finish_map();
  g_v25_counter = cpu_get_info(v25_info, CPU_INFO_CYCLE_COUNTER).icount;
  m.load(CODE, {0x90, 0xA0, 0xF9, 0x7F, 0xEB, 0xFB});  // NOP; MOV AL,[7FF9h]; BR back
  m.set(V30_DS0, 0x8000);
  emutimer_begin_slice(70000);
  const int ran = m.run(70000);
  emutimer_advance(ran);
  EXPECT_GE(ran, 70000);
  EXPECT_EQ(m.reg(V30_PC), 4);
  EXPECT_EQ(m.reg(V30_AW) & 0xFF, 0xF9);
  EXPECT_LT(emutimer_now(), emutimer_cycles_to_time(100));
}

// Registers 97-110 read, register 96 set to a command entry, a run, and the
// registers written back from 110 down to 97: the interrupted program goes on
// exactly as if nothing had happened.
TEST(V25Onchip, CommandCallResumesTheInterruptedProgram) {
  const std::vector<uint8_t> program = {
      0xB9, 0x00, 0x00,  // MOV CW,0
      0x01, 0xC8,        // ADD AW,CW
      0x83, 0xD2, 0x00,  // ADDC DW,0
      0x41,              // INC CW
      0x89, 0x07,        // MOV [BW],AW
      0xEB, 0xF6};       // BR back to the ADD
  const std::vector<uint8_t> command = {
      0xB8, 0x11, 0x11,              // MOV AW,1111h
      0x8E, 0xD8,                    // MOV DS0,AW
      0xBB, 0x00, 0x40,              // MOV BW,4000h
      0xF9, 0xFD,                    // SET1 CY; SET1 DIR
      0xC6, 0x06, 0x00, 0x78, 0x07,  // MOV byte [7800h],7
      0x50,                          // PUSH AW
      0xEB, 0xFE};                   // BR $
  auto prepare = [&](Machine& m) {
    m.load(CODE, program);
    m.load(0xA0051, command);
    m.set(V30_BW, 0x3000);
    m.set(V30_DS0, 0);
  };
  Machine ref(v25_info);
  prepare(ref);
  ref.run(5000);
  std::vector<int64_t> expected;
  for (int n = V30_PC; n <= V30_DS0; ++n) expected.push_back(ref.reg(n));
  const uint16_t stored = ref.peek16(0x3000);

  Machine m(v25_info);
  prepare(m);
  const int first = m.run(1000);
  int64_t kept[15];
  for (int n = 110; n >= 97; --n) kept[n - 96] = cpu_get_int(v25_info, CPU_INFO_REGISTER + (n - 96));
  cpu_set_int(v25_info, CPU_INFO_REGISTER + V25_LINEAR_PC, 0xA0051);
  m.run(70000);
  EXPECT_EQ(m.mem[0x18910], 7);  // the command ran
  for (int n = 110; n >= 97; --n) cpu_set_int(v25_info, CPU_INFO_REGISTER + (n - 96), kept[n - 96]);
  m.run(5000 - first);
  for (int n = V30_PC; n <= V30_DS0; ++n) EXPECT_EQ(m.reg(n), expected[n - 1]) << n;
  EXPECT_EQ(m.peek16(0x3000), stored);
}

}  // namespace
