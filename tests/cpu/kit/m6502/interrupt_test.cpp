// IRQ masking and latching, the NMI edge, BRK against IRQ, WAI/STP/JAM and
// the execute contract, on programs in flat RAM.
#include <gtest/gtest.h>

#include "tests/cpu/kit/m6502/harness.h"

namespace {

// Checks how the cores take interrupts, wait, stop, end a run and swap state, using short programs
// in RAM. A shared setup routine writes a test's prologue, a NOP loop and two small handlers, then
// resets. The tests drive the input lines, run for some cycles, and read the results from zero
// page, where the handlers leave their counts. A test that needs another IRQ handler must load it
// after the setup routine, which writes its own at the same address.
constexpr uint16_t kMain = 0x0200;
constexpr uint16_t kIrq = 0x0300;
constexpr uint16_t kNmi = 0x0320;

// Main program idles in a NOP loop; the IRQ handler counts in $10 and
// records X in $12, the NMI handler counts in $11.
void idle_board(Board6502& b, std::initializer_list<uint8_t> prologue = {}) {
  // After the prologue, at is the address of the loop, and the JMP operand is built from it. A
  // six-byte prologue puts the loop at 0x0206, so the jump bytes are 4C 06 02.
  uint16_t at = kMain;
  for (uint8_t byte : prologue) b.ram[at++] = byte;
  b.load(at, {0xEA, 0xEA, 0x4C, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8)});
  b.load(kIrq, {0x86, 0x12, 0xE6, 0x10, 0x40});  // STX $12; INC $10; RTI
  b.load(kNmi, {0xE6, 0x11, 0x40});              // INC $11; RTI
  b.vector(0xFFFE, kIrq);
  b.vector(0xFFFA, kNmi);
  b.reset_to(kMain);
}

TEST(M6502Irq, MaskedUntilCliThenTakenAfterOneMoreInstruction) {
  Board6502 b(&m6502_info);
  // NOP x3; CLI; INX; INX; idle
  idle_board(b, {0xEA, 0xEA, 0xEA, 0x58, 0xE8, 0xE8});
  b.line(0, CPU_LINE_ASSERT);
  b.step();
  b.step();
  EXPECT_EQ(b.ram[0x10], 0) << "I is set after reset";
  b.execute(40);
  // Only a lower bound, since the line stays asserted and the handler can be entered again after
  // RTI.
  EXPECT_GE(b.ram[0x10], 1);
  EXPECT_EQ(b.ram[0x12], 1) << "the instruction after CLI runs before the IRQ";
}

TEST(M6502Irq, MaskedUntilPlpClearsIThenTakenAfterOneMoreInstruction) {
  Board6502 b(&m6502_info);
  // A request waits through many instructions with I set; PLP of a status
  // without I lets it in after one more instruction. LDA #0; PHA; INX x4;
  // PLP; INX; INX; idle
  idle_board(b, {0xA9, 0x00, 0x48, 0xE8, 0xE8, 0xE8, 0xE8, 0x28, 0xE8, 0xE8});
  b.line(0, CPU_LINE_ASSERT);
  b.execute(60);
  EXPECT_GE(b.ram[0x10], 1);
  EXPECT_EQ(b.ram[0x12], 5) << "the four INX before PLP and the one after it ran first";
}

TEST(M6502Irq, CliThenSeiStillLetsThePendingRequestIn) {
  Board6502 b(&m6502_info);
  // CLI; SEI; idle. The IRQ input is sampled before SEI sets I.
  idle_board(b, {0x58, 0x78});
  b.line(0, CPU_LINE_ASSERT);
  b.execute(60);
  EXPECT_EQ(b.ram[0x10], 1) << "taken once, then masked";
}

TEST(M6502Irq, RequestLatchesEvenWhenLineClearedAtOnce) {
  Board6502 b(&m6502_info);
  idle_board(b, {0xEA, 0xEA, 0x58});  // NOP; NOP; CLI
  b.line(0, CPU_LINE_ASSERT);
  b.line(0, CPU_LINE_CLEAR);  // pulsed while I is still set
  b.execute(100);
  EXPECT_EQ(b.ram[0x10], 1) << "the pulse is kept until taken, and taken once";
}

TEST(M6502Irq, AssertedLineRequestsAgainAfterRti) {
  Board6502 b(&m6502_info);
  idle_board(b, {0x58});
  b.step();
  b.line(0, CPU_LINE_ASSERT);
  b.execute(200);
  const uint8_t taken = b.ram[0x10];
  // One round of entry, STX, INC and RTI costs 7 + 3 + 5 + 6 = 21 cycles, so 200 cycles leave room
  // for well over three.
  EXPECT_GT(taken, 3);
  b.line(0, CPU_LINE_CLEAR);
  b.execute(200);
  // One more count is allowed for a request or handler still in progress when the line dropped.
  EXPECT_LE(b.ram[0x10], taken + 1);
}

TEST(M6502Irq, EntryTakesSevenCycles) {
  Board6502 b(&m6502_info);
  idle_board(b, {0x58});
  b.step();
  // Replaces the counting handler, so that the instruction included in the step is a two-cycle
  // NOP.
  b.load(kIrq, {0xEA, 0x40});  // NOP; RTI
  b.line(0, CPU_LINE_ASSERT);
  EXPECT_EQ(b.step(), 7 + 2) << "interrupt sequence, then the handler's first NOP";
  EXPECT_EQ(b.pc(), kIrq + 1);
}

TEST(M6502Irq, HeldLineReleasedWhenTaken) {
  {
    Board6502 b(&m6502_info);  // no callback: the core releases the line
    idle_board(b, {0x58});
    b.step();
    b.line(0, CPU_LINE_HOLD);
    b.execute(100);
    EXPECT_EQ(b.ram[0x10], 1);
    EXPECT_EQ(cpu_input_state(&m6502_info, 0), CPU_LINE_CLEAR);
  }
  {
    // The callback is a plain function pointer and its lambda cannot capture, so the results go
    // through statics. They are set again below because statics outlive a single run of the test.
    static int acks;
    static int last_line;
    acks = 0;
    last_line = -1;
    auto ack = +[](int line) {
      ++acks;
      last_line = line;
      // With a callback installed the release is done here; the single count expected below
      // depends on the line having dropped before RTI.
      cpu_release_held_line(&m6502_info, line);
      return 0;
    };
    Board6502 b(&m6502_info, ack);
    idle_board(b, {0x58});
    b.step();
    b.line(0, CPU_LINE_HOLD);
    b.execute(100);
    EXPECT_EQ(b.ram[0x10], 1);
    EXPECT_EQ(acks, 1);
    EXPECT_EQ(last_line, 0);
  }
}

TEST(M6502Nmi, TakenOnRisingEdgeOnlyAndIgnoresI) {
  Board6502 b(&m6502_info);
  idle_board(b);  // I stays set
  b.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  b.execute(50);
  EXPECT_EQ(b.ram[0x11], 1);
  b.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);  // still high: no edge
  b.execute(50);
  EXPECT_EQ(b.ram[0x11], 1);
  b.line(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  // No instruction runs between the clear and the assert, so the edge must be noticed when the
  // line changes, not when the processor next looks at it.
  b.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  b.execute(50);
  EXPECT_EQ(b.ram[0x11], 2);
  EXPECT_EQ(b.ram[0x10], 0);
}

// The handler pulls what the entry pushed: status, then the return address.
void record_stack_handler(Board6502& b) {
  // PLA; STA $20; PLA; STA $21; PLA; STA $22; JMP *
  b.load(kIrq, {0x68, 0x85, 0x20, 0x68, 0x85, 0x21, 0x68, 0x85, 0x22, 0x4C, 0x09, 0x03});
}

struct EntryCase {
  const char* name;
  cpu_info_fn core;
  bool brk;
  bool clears_decimal;
};

class InterruptEntry : public ::testing::TestWithParam<EntryCase> {};

// Both prologues are laid out to return to 0x0203. BRK sits at 0x0201 with its signature at
// 0x0202; in the IRQ case the request waits through CLI and the NOP at 0x0202.
TEST_P(InterruptEntry, PushesReturnAddressAndStatus) {
  const EntryCase& t = GetParam();
  Board6502 b(t.core);
  if (t.brk) {
    idle_board(b, {0xF8, 0x00, 0xFF});  // SED; BRK with signature byte
  } else {
    idle_board(b, {0xF8, 0x58, 0xEA});  // SED; CLI; NOP (IRQ after it)
  }
  record_stack_handler(b);
  if (!t.brk) b.line(0, CPU_LINE_ASSERT);
  b.execute(80);
  const uint8_t pushed_p = b.ram[0x20];
  // The high byte was pushed first, so the low byte is pulled first, into $21.
  const uint16_t ret = static_cast<uint16_t>(b.ram[0x21] | (b.ram[0x22] << 8));
  EXPECT_EQ(pushed_p & 0x20, 0x20) << "bit 5 always reads 1";
  EXPECT_EQ(pushed_p & 0x10, t.brk ? 0x10 : 0x00) << "B only in the copy BRK pushes";
  EXPECT_EQ(pushed_p & 0x08, 0x08) << "the pushed copy keeps D";
  EXPECT_EQ(ret, kMain + 3) << "BRK skips its signature byte; IRQ returns to the next instruction";
  const uint8_t p = static_cast<uint8_t>(b.reg(M6502_PSR));
  EXPECT_TRUE(p & 0x04) << "I set on entry";
  EXPECT_EQ((p & 0x08) == 0, t.clears_decimal);
}

const EntryCase entry_cases[] = {
    {"nmos_brk", &m6502_info, true, false},
    {"nmos_irq", &m6502_info, false, false},
    {"cmos_brk", &m65c02_info, true, true},
    {"cmos_irq", &m65c02_info, false, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, InterruptEntry, ::testing::ValuesIn(entry_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(M65C02Wait, WaiSleepsUntilIrqAndResumesWhenMasked) {
  Board6502 b(&m65c02_info);
  idle_board(b, {0xCB, 0xE8});  // WAI; INX
  EXPECT_EQ(b.execute(500), 500) << "asleep: the cycles pass";
  EXPECT_EQ(b.pc(), kMain + 1);
  b.line(0, CPU_LINE_ASSERT);
  b.step();
  EXPECT_EQ(b.reg(M6502_X), 1) << "woken with I set: no handler, the next instruction runs";
  EXPECT_EQ(b.ram[0x10], 0);
}

// Both opcodes stop the processor for good: cycles still pass, but PC and X stay put even with IRQ
// and NMI asserted.
TEST(M6502Stop, StpAndJamHoldUntilReset) {
  for (auto [core, opcode] : {std::pair{&m65c02_info, 0xDB}, std::pair{&m6502_info, 0x02}}) {
    Board6502 b(core);
    idle_board(b, {static_cast<uint8_t>(opcode), 0xE8});
    b.step();
    const uint16_t stopped_at = b.pc();
    EXPECT_EQ(b.execute(300), 300);
    b.line(0, CPU_LINE_ASSERT);
    b.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
    b.execute(300);
    EXPECT_EQ(b.pc(), stopped_at) << "no interrupt wakes a stopped processor";
    EXPECT_EQ(b.reg(M6502_X), 0);
    b.line(0, CPU_LINE_CLEAR);
    b.line(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
    // Starts one byte past the stopping opcode, directly at INX.
    b.reset_to(kMain + 1);
    b.step();
    EXPECT_EQ(b.reg(M6502_X), 1) << "running again after reset";
  }
}

int32_t* g_counter;
// A write handler that zeroes the core's own cycle counter, which ends the run from inside an
// instruction.
void end_run(uint32_t, uint32_t) { *g_counter = 0; }

TEST(M6502Execute, HandlerZeroingCounterEndsRunWithFullCount) {
  Board6502 b(&m6502_info);
  g_counter = cpu_get_info(&m6502_info, CPU_INFO_CYCLE_COUNTER).icount;
  ASSERT_NE(g_counter, nullptr);
  cpumem_install_write(0x8000, 0x80FF, &end_run);
  cpumem_finish_map();
  idle_board(b, {0xEA, 0x8D, 0x00, 0x80, 0xE8});  // NOP; STA $8000; INX
  EXPECT_EQ(b.execute(1000), 1000);
  EXPECT_EQ(b.pc(), kMain + 4) << "stopped after the store";
  // The early end must not carry over: the next step runs one instruction and reports its own two
  // cycles.
  EXPECT_EQ(b.step(), 2) << "one instruction: INX";
}

// The first snapshot has X = 0 and the second X = 2. One INX after restoring each gives 1 and 3,
// so neither run leaks into the other.
TEST(M6502Context, TwoProcessorsSwapContexts) {
  Board6502 b(&m6502_info);
  idle_board(b, {0xE8, 0xE8, 0xE8, 0xE8});  // INX x4
  auto get = cpu_get_info(&m6502_info, CPU_INFO_GET_CONTEXT).get_context;
  auto set = cpu_get_info(&m6502_info, CPU_INFO_SET_CONTEXT).set_context;
  std::vector<uint8_t> first(static_cast<size_t>(cpu_get_int(&m6502_info, CPU_INFO_CONTEXT_SIZE)));
  std::vector<uint8_t> second(first.size());
  get(first.data());
  b.step();
  b.step();
  get(second.data());
  set(first.data());
  b.step();
  EXPECT_EQ(b.reg(M6502_X), 1);
  set(second.data());
  b.step();
  EXPECT_EQ(b.reg(M6502_X), 3);
}

}  // namespace

namespace {

TEST(M6502Info, TextsRegistersAndActiveCore) {
  Board6502 b(&m65c02_info);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_M6502), &m65c02_info) << "init makes it the active 6502";
  Board6502 n(&m6502_info);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_M6502), &m6502_info);
  n.load(0x0200, {0xEA});
  n.reset_to(0x0200);
  n.set_reg(M6502_PSR, 0xC3);
  char text[CPU_INFO_TEXT_SIZE];
  cpu_info_value v{};
  v.text = text;
  m6502_info(CPU_INFO_FLAGS_TEXT, &v);
  // 0xC3 has bit 5 clear, yet R is shown, as that bit reads 1.
  EXPECT_STREQ(text, "NVR...ZC");
  m6502_info(CPU_INFO_REGISTER_TEXT + M6502_PC, &v);
  EXPECT_STREQ(text, "PC:0200");
  m6502_info(CPU_INFO_NAME, &v);
  EXPECT_STREQ(text, "6502");
  // The stack pointer is reported as a full address in page one, not as the bare byte 0xFD.
  EXPECT_EQ(cpu_get_int(&m6502_info, CPU_INFO_SP), 0x1FD);
  EXPECT_EQ(cpu_get_int(&m6502_info, CPU_INFO_INPUT_LINES), 1);
}

}  // namespace
