// The LR35902 interpreter on a flat 64 KB bus: cycle counts by the player's
// model, instruction results, HALT and the player's interrupt dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "players/nesgb/gb/gbs_events.h"
#include "players/nesgb/gb/lr35902.h"

namespace {

// The memory is shared by the tests of the fixture, because the bus callbacks take no context
// pointer; SetUp has to clear it.
uint8_t memory[0x10000];
uint8_t flat_read(uint32_t a) { return memory[a & 0xFFFF]; }
void flat_write(uint32_t a, uint8_t v) { memory[a & 0xFFFF] = v; }

struct Lr35902Test : ::testing::Test {
  Lr35902State s{};
  // Tests also call this by hand to start over between cases. The bus callbacks are in place
  // before lr35902_setup runs, and pc and sp are set after it, so its own values cannot replace
  // them.
  void SetUp() override {
    std::memset(memory, 0, sizeof(memory));
    s.read = flat_read;
    s.write = flat_write;
    s.events = nullptr;
    lr35902_setup(&s);
    s.pc = 0x0100;
    s.sp = 0xD000;
  }
  // The address is not wrapped here, so the code has to end within the 64 KB.
  void Code(const std::vector<uint8_t>& bytes, uint32_t at = 0x0100) {
    for (size_t i = 0; i < bytes.size(); ++i) memory[at + i] = bytes[i];
  }
  // One step: the run stops after the first instruction once it reaches 1 cycle.
  uint32_t Step() { return lr35902_run(&s, 1); }
  // Reads low byte first, the order in which the processor pushes a word, so Word(s.sp) is the
  // last address pushed.
  uint16_t Word(uint32_t at) { return uint16_t(memory[at] | memory[at + 1] << 8); }
};

// Four cycles are charged for a bus access, opcode fetches included, plus internal cycles: PUSH BC
// is 4 for the fetch, 8 for two writes and 4 internal. A taken conditional jump costs only one
// cycle more than one not taken: JR NZ 9 against 8, JP NZ 13 against 12. CALL NC taken is 12 + 1 +
// 8 for the push, 21.
TEST_F(Lr35902Test, CyclesFollowTheAccessModel) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t flags;
    uint32_t cycles;
  };
  const Case cases[] = {
      {"NOP", {0x00}, 0, 4},
      {"LD A,(HL)", {0x7E}, 0, 8},
      {"PUSH BC", {0xC5}, 0, 16},
      {"POP BC", {0xC1}, 0, 12},
      {"CALL nn", {0xCD, 0x00, 0x20}, 0, 24},
      {"RET", {0xC9}, 0, 16},
      {"JP nn", {0xC3, 0x00, 0x20}, 0, 16},
      {"JR e", {0x18, 0x02}, 0, 12},
      {"JR NZ taken", {0x20, 0x02}, 0, 9},
      {"JR NZ not taken", {0x20, 0x02}, LR_FLAG_Z, 8},
      {"RET NZ not taken", {0xC0}, LR_FLAG_Z, 8},
      {"RET NZ taken", {0xC0}, 0, 16},
      {"LD (FF00+C),A", {0xE2}, 0, 12},
      {"LD HL,SP+e", {0xF8, 0x01}, 0, 16},
      {"ADD SP,e", {0xE8, 0x01}, 0, 16},
      {"INC BC", {0x03}, 0, 8},
      {"LD (nn),SP", {0x08, 0x00, 0xC0}, 0, 20},
      {"BIT 0,B", {0xCB, 0x40}, 0, 12},
      {"RLC B", {0xCB, 0x00}, 0, 8},
      {"SWAP (HL)", {0xCB, 0x36}, 0, 20},
      {"RST 38", {0xFF}, 0, 16},
      {"unused D3", {0xD3}, 0, 4},
      {"STOP", {0x10}, 0, 32},
      {"JP NZ taken", {0xC2, 0x00, 0x20}, 0, 13},
      {"JP NZ not taken", {0xC2, 0x00, 0x20}, LR_FLAG_Z, 12},
      {"CALL NC taken", {0xD4, 0x00, 0x20}, 0, 21},
      {"CALL C not taken", {0xDC, 0x00, 0x20}, 0, 12},
      {"INC (HL)", {0x34}, 0, 12},
      {"LD (HL),n", {0x36, 0x12}, 0, 12},
      {"LD A,(nn)", {0xFA, 0x00, 0xC0}, 0, 16},
      {"LDH A,(n)", {0xF0, 0x80}, 0, 12},
      {"LD A,(FF00+C)", {0xF2}, 0, 12},
      {"ADD HL,BC", {0x09}, 0, 8},
      {"LD SP,HL", {0xF9}, 0, 4},
      {"JP HL", {0xE9}, 0, 4},
      {"RETI", {0xD9}, 0, 16},
      {"PUSH AF", {0xF5}, 0, 16},
      {"BIT 0,(HL)", {0xCB, 0x46}, 0, 16},
      {"SET 0,(HL)", {0xCB, 0xC6}, 0, 16},
  };
  for (const Case& c : cases) {
    // A case leaves pc, sp and memory changed, so the next one needs a fresh start.
    SetUp();
    // Moves HL up to page 0xC0, so the (HL) cases write well away from the code at 0x0100.
    s.h = 0xC0;
    s.f = c.flags;
    Code(c.code);
    EXPECT_EQ(Step(), c.cycles) << c.name;
  }
  // Only the part beyond the bus accesses: STOP's 32 less its 4-cycle fetch is 28, and BIT
  // 0,(HL)'s 16 less two fetches and one read is 4.
  EXPECT_EQ(lr35902_internal_cycles(0, 0x10), 28);
  EXPECT_EQ(lr35902_internal_cycles(0xCB, 0x46), 4);
}

TEST_F(Lr35902Test, RunOfZeroCyclesRunsNothing) {
  Code({0x3C});
  EXPECT_EQ(lr35902_run(&s, 0), 0u);
  EXPECT_EQ(s.pc, 0x0100u);
  EXPECT_EQ(s.a, 0);
}

// Two NOPs reach 8, still short of 9, so PUSH BC starts and is run to its end; the overshoot is
// part of the returned count and the last NOP is not reached.
TEST_F(Lr35902Test, RunEndsAfterTheInstructionThatReachesTheRequest) {
  Code({0x00, 0x00, 0xC5, 0x00});
  EXPECT_EQ(lr35902_run(&s, 9), 24u);  // 4 + 4 + 16
  EXPECT_EQ(s.pc, 0x0103u);
}

// The whole flag byte is compared, so a flag wrongly left set fails as well as a missing one. DAA
// adds 6 after a half carry (0x11 to 0x17), takes 6 off after a subtraction (0x0F to 0x09), and
// adds 0x66 to 0x9A, which wraps to 0 with carry. RRA leaves Z clear even though A becomes 0.
TEST_F(Lr35902Test, ArithmeticAndFlags) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, f;      // before
    uint8_t a2, f2;    // after
  };
  const Case cases[] = {
      {"ADD A,n carry", {0xC6, 0x01}, 0xFF, 0, 0x00, LR_FLAG_Z | LR_FLAG_H | LR_FLAG_C},
      {"ADC A,n", {0xCE, 0x0E}, 0x01, LR_FLAG_C, 0x10, LR_FLAG_H},
      {"SUB n borrow", {0xD6, 0x02}, 0x01, 0, 0xFF, LR_FLAG_N | LR_FLAG_H | LR_FLAG_C},
      {"SBC A,n", {0xDE, 0x00}, 0x00, LR_FLAG_C, 0xFF, LR_FLAG_N | LR_FLAG_H | LR_FLAG_C},
      {"CP n equal", {0xFE, 0x42}, 0x42, 0, 0x42, LR_FLAG_Z | LR_FLAG_N},
      {"AND n", {0xE6, 0x0F}, 0xF0, 0, 0x00, LR_FLAG_Z | LR_FLAG_H},
      {"XOR A", {0xAF}, 0x55, LR_FLAG_C, 0x00, LR_FLAG_Z},
      {"INC A keeps C", {0x3C}, 0x0F, LR_FLAG_C, 0x10, LR_FLAG_H | LR_FLAG_C},
      {"DEC A", {0x3D}, 0x01, 0, 0x00, LR_FLAG_Z | LR_FLAG_N},
      {"RLCA clears Z", {0x07}, 0x80, LR_FLAG_Z, 0x01, LR_FLAG_C},
      {"RRA", {0x1F}, 0x01, 0, 0x00, LR_FLAG_C},
      {"CPL", {0x2F}, 0x0F, 0, 0xF0, LR_FLAG_N | LR_FLAG_H},
      {"SCF", {0x37}, 0, LR_FLAG_N | LR_FLAG_H, 0, LR_FLAG_C},
      {"CCF", {0x3F}, 0, LR_FLAG_C | LR_FLAG_N | LR_FLAG_H, 0, 0},
      {"DAA after 0x09 + 0x08", {0x27}, 0x11, LR_FLAG_H, 0x17, 0},
      {"DAA 0x9A", {0x27}, 0x9A, 0, 0x00, LR_FLAG_Z | LR_FLAG_C},
      {"DAA after 0x10 - 0x01", {0x27}, 0x0F, LR_FLAG_N | LR_FLAG_H, 0x09, LR_FLAG_N},
      {"SWAP A", {0xCB, 0x37}, 0xF1, LR_FLAG_C, 0x1F, 0},
      {"SRA A", {0xCB, 0x2F}, 0x81, 0, 0xC0, LR_FLAG_C},
      {"BIT 7,A set", {0xCB, 0x7F}, 0x80, LR_FLAG_C, 0x80, LR_FLAG_H | LR_FLAG_C},
      {"RES 7,A", {0xCB, 0xBF}, 0xFF, 0, 0x7F, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    s.a = c.a;
    s.f = c.f;
    Code(c.code);
    Step();
    EXPECT_EQ(s.a, c.a2) << c.name;
    EXPECT_EQ(s.f, c.f2) << c.name;
  }
}

TEST_F(Lr35902Test, StackPointerArithmeticAndFlagLayoutOnTheStack) {
  s.sp = 0xFFF8;
  // H and C come from adding the offset to SP's low byte as unsigned values: 0xF8 + 0x08 is 0x100,
  // and 0xF8 + 0xFF is 0x1F7, so both carry out of bits 3 and 7, even for the offset of -1. Z
  // stays clear although HL ends at 0.
  Code({0xF8, 0x08, 0xE8, 0xFF});  // LD HL,SP+8 ; ADD SP,-1
  Step();
  EXPECT_EQ(s.h << 8 | s.l, 0x0000);
  EXPECT_EQ(s.f, LR_FLAG_H | LR_FLAG_C);
  Step();
  EXPECT_EQ(s.sp, 0xFFF7u);
  EXPECT_EQ(s.f, LR_FLAG_H | LR_FLAG_C);

  SetUp();
  s.a = 0x12;
  s.f = LR_FLAG_Z | LR_FLAG_C;
  // Passing AF through BC shows the byte on the stack. PUSH is checked against the number 0x90 and
  // POP against the LR_FLAG constants, so both directions of the flag conversion are covered
  // whatever bits the interpreter uses inside.
  Code({0xF5, 0xC1, 0xC5, 0xF1});  // PUSH AF ; POP BC ; PUSH BC ; POP AF
  Step();
  Step();
  EXPECT_EQ(s.b, 0x12);
  EXPECT_EQ(s.c, 0x90);  // Z 0x80, C 0x10 as the machine keeps them
  s.c = 0x60;            // N and H
  Step();
  Step();
  EXPECT_EQ(s.f, LR_FLAG_N | LR_FLAG_H);
}

TEST_F(Lr35902Test, LoadsAndJumps) {
  s.h = 0xC0, s.l = 0x00, s.a = 0x5A, s.c = 0x80;
  // The stores go to different addresses, so a wrong addressing mode cannot be hidden by an
  // earlier store. The JR at 0x0108 counts from the byte after its operand: 0x010A + 1 is 0x010B,
  // the JP.
  Code({0x22, 0x32, 0xE0, 0x81, 0xE2, 0xEA, 0x34, 0x12, 0x18, 0x01, 0x00, 0xC3, 0x00, 0x30});
  Step();  // LD (HL+),A
  EXPECT_EQ(memory[0xC000], 0x5A);
  EXPECT_EQ(s.l, 0x01);
  Step();  // LD (HL-),A
  EXPECT_EQ(memory[0xC001], 0x5A);
  EXPECT_EQ(s.l, 0x00);
  Step();  // LDH (0x81),A
  EXPECT_EQ(memory[0xFF81], 0x5A);
  Step();  // LD (FF00+C),A
  EXPECT_EQ(memory[0xFF80], 0x5A);
  Step();  // LD (0x1234),A
  EXPECT_EQ(memory[0x1234], 0x5A);
  Step();  // JR +1 over the NOP
  EXPECT_EQ(s.pc, 0x010Bu);
  Step();
  EXPECT_EQ(s.pc, 0x3000u);
}

// The sources hold different values, and A is copied out after a load, so a read from the wrong
// place shows. The copies overwrite the pointer registers, so the order matters: B is replaced
// only once BC has been used.
TEST_F(Lr35902Test, IndirectOperandsAndPairs) {
  memory[0xC123] = 0x11;
  memory[0xC456] = 0x22;
  memory[0xFF90] = 0x33;
  memory[0xFF85] = 0x44;
  memory[0xC200] = 0x55;
  s.b = 0xC1, s.c = 0x23, s.d = 0xC4, s.e = 0x56, s.h = 0xC2, s.l = 0x00;
  Code({0x0A, 0x47, 0x1A, 0x4F, 0x3A, 0x57, 0xF0, 0x90, 0x5F, 0x0E, 0x85, 0xF2, 0x67, 0x35, 0x39, 0xF9, 0xE9});
  Step();  // LD A,(BC)
  Step();  // LD B,A
  EXPECT_EQ(s.b, 0x11);
  Step();  // LD A,(DE)
  Step();  // LD C,A
  EXPECT_EQ(s.c, 0x22);
  Step();  // LD A,(HL-)
  Step();  // LD D,A
  EXPECT_EQ(s.d, 0x55);
  EXPECT_EQ(s.h << 8 | s.l, 0xC1FF);
  Step();  // LDH A,(0x90)
  Step();  // LD E,A
  EXPECT_EQ(s.e, 0x33);
  Step();  // LD C,0x85
  Step();  // LD A,(FF00+C)
  Step();  // LD H,A
  EXPECT_EQ(s.h, 0x44);
  // HL is 0x44FF only now that H has been loaded and the earlier HL- has borrowed from 0xC200 to
  // 0xC1FF. The value 1 makes the DEC reach zero and set Z.
  memory[0x44FF] = 0x01;
  Step();  // DEC (HL)
  EXPECT_EQ(memory[0x44FF], 0x00);
  EXPECT_EQ(s.f & LR_FLAG_Z, LR_FLAG_Z);
  s.sp = 0x0B01;
  Step();  // ADD HL,SP: 0x44FF + 0x0B01, carry out of bit 11
  EXPECT_EQ(s.h << 8 | s.l, 0x5000);
  EXPECT_EQ(s.f & (LR_FLAG_H | LR_FLAG_C | LR_FLAG_N), LR_FLAG_H);
  Step();  // LD SP,HL
  EXPECT_EQ(s.sp, 0x5000u);
  Step();  // JP HL
  EXPECT_EQ(s.pc, 0x5000u);
}

// RETI has to set both interrupt latches by the end of its own step, besides popping the return
// address.
TEST_F(Lr35902Test, RetiReturnsAndEnables) {
  s.sp = 0xCFFE;
  memory[0xCFFE] = 0x34;
  memory[0xCFFF] = 0x12;
  Code({0xD9});
  Step();
  EXPECT_EQ(s.pc, 0x1234u);
  EXPECT_EQ(s.ime1, 1);
  EXPECT_EQ(s.ime2, 1);
}

TEST_F(Lr35902Test, RstJumpsFromTheImageBase) {
  s.rst_base = 0x3F00;
  Code({0xFF});
  Step();
  EXPECT_EQ(s.pc, 0x3F38u);
  EXPECT_EQ(Word(s.sp), 0x0101);
}

// EI does not end the step: the HALT after it runs too, and then the interrupt is dispatched. If
// it were taken straight after EI, 0x0101 would be pushed and the handler would return to a HALT
// whose request is already used up.
TEST_F(Lr35902Test, EiThenHaltReachesTheHaltBeforeTheInterrupt) {
  s.interrupt_mode = LR_MODE_PLAYER;
  s.vectors[0] = 0x2000;
  s.enable_mask = 1;
  s.pending = 1;
  Code({0xFB, 0x76, 0x00});
  Step();
  EXPECT_EQ(s.pc, 0x2000u);
  EXPECT_EQ(Word(s.sp), 0x0102);  // the return lands after the HALT
  EXPECT_EQ(s.pending, 0);
  EXPECT_EQ(s.ime1, 0);
  EXPECT_EQ(s.halted, 0);
}

TEST_F(Lr35902Test, HaltWithInterruptsOffEndsWithoutDispatch) {
  s.interrupt_mode = LR_MODE_PLAYER;
  s.enable_mask = 4;
  // While halted, pc stays on the HALT itself. A request that arrives with interrupts off moves it
  // on to 0x0101, and the unchanged sp shows that nothing was pushed. The request stays pending,
  // as only a dispatch clears it.
  Code({0x76, 0x3C});
  Step();
  EXPECT_EQ(s.halted, 1);
  EXPECT_EQ(s.pc, 0x0100u);
  s.pending = 4;
  Step();
  EXPECT_EQ(s.halted, 0);
  EXPECT_EQ(s.pc, 0x0101u);
  EXPECT_EQ(s.sp, 0xD000u);
  Step();
  EXPECT_EQ(s.a, 1);
  EXPECT_EQ(s.pending, 4);
}

TEST_F(Lr35902Test, PendingBitOutsideTheMaskClearsTheLatchesOnly) {
  s.interrupt_mode = LR_MODE_PLAYER;
  s.vectors[2] = 0x2400;
  // Request 1 and mask 4 share no bit, so the first step drops the enable latch without a jump or
  // a push. Once EI sets it again, bit 2 goes through vectors[2] and only that bit is cleared: 5
  // becomes 1.
  s.enable_mask = 4;
  s.pending = 1;
  s.ime1 = s.ime2 = 1;
  Code({0x00, 0xFB, 0x00});
  Step();
  EXPECT_EQ(s.ime1, 0);
  EXPECT_EQ(s.pc, 0x0101u);
  EXPECT_EQ(s.sp, 0xD000u);
  s.pending |= 4;
  Step();  // EI and the NOP, then the timer
  EXPECT_EQ(s.pc, 0x2400u);
  EXPECT_EQ(s.pending, 1);
}

// Two addresses are pushed, the interrupted one first and LR_STUB_B on top, so the handler's
// return enters the stub, which calls the play routine and ends in RETI (0xD9), back to 0x0101.
// both_play is set after SetUp, so the CALL operand at 0x9FE1 must be filled in during the step.
TEST_F(Lr35902Test, BothModeDispatchPushesThePlayStub) {
  s.interrupt_mode = LR_MODE_PLAYER;
  s.vectors[0] = 0x0440;
  s.both_play = 0x1234;
  s.both_request = 0x41;
  s.enable_mask = 5;
  s.pending = 1;
  s.ime1 = s.ime2 = 1;
  Code({0x00});
  Step();
  EXPECT_EQ(s.pc, 0x0440u);
  EXPECT_EQ(Word(s.sp), LR_STUB_B);
  EXPECT_EQ(Word(s.sp + 2), 0x0101);
  EXPECT_EQ(s.both_request, 0);
  EXPECT_EQ(memory[0x9FD0], 0xF3);
  EXPECT_EQ(memory[0x9FDC], 0x31);
  EXPECT_EQ(memory[0x9FDF], 0xF3);
  EXPECT_EQ(memory[0x9FE0], 0xCD);
  EXPECT_EQ(Word(0x9FE1), 0x1234);
  EXPECT_EQ(memory[0x9FF2], 0xD9);
}

// The event list wakes a halted processor: the run jumps to the event.
TEST_F(Lr35902Test, HaltFastForwardsToTheNextEvent) {
  GbsEventList events;
  gbs_event_list_init(&events);
  const int e = gbs_event_alloc(&events);
  // A lambda passed as a plain function pointer cannot capture, so it reaches the fixture's state
  // through a static pointer, set anew whenever the test runs.
  static Lr35902State* cpu = nullptr;
  cpu = &s;
  gbs_event_set_callback(
      &events, e,
      [](GbsEventList* list, int entry, void*) {
        cpu->pending |= 1;
        // Without this the event would fire once and the HALT would have nothing further to wake
        // it.
        gbs_event_schedule(list, entry, 1000);
      },
      nullptr);
  gbs_event_schedule(&events, e, 1000);
  s.events = &events;
  s.interrupt_mode = LR_MODE_PLAYER;
  s.vectors[0] = 0x2000;
  s.enable_mask = 1;
  Code({0xFB, 0x76, 0x18, 0xFC});  // EI ; HALT ; JR back to the EI
  // The handler counts in 0xC000 and ends in a plain RET, which leaves interrupts off; the loop's
  // EI turns them on again for the next wait.
  Code({0x21, 0x00, 0xC0, 0x34, 0xC9}, 0x2000);
  const uint32_t ran = lr35902_run(&s, 5000);
  EXPECT_GE(ran, 5000u);
  EXPECT_LT(ran, 5100u);
  // Handlers at 1000, 2000, 3000 and 4000; the one of 5000 is dispatched
  // as the run ends.
  EXPECT_EQ(memory[0xC000], 4);
  EXPECT_EQ(s.pc, 0x2000u);
}

TEST(GbsEvents, OrderAndExpiry) {
  GbsEventList list;
  gbs_event_list_init(&list);
  const int a = gbs_event_alloc(&list), b = gbs_event_alloc(&list);
  // Entry 0 is not handed out: as a result of gbs_event_alloc it means the list is full, and as an
  // argument to gbs_event_remaining it asks for the nearest event.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  static std::vector<int> fired;
  fired.clear();
  auto record = [](GbsEventList* l, int entry, void*) {
    fired.push_back(entry);
    gbs_event_schedule(l, entry, entry == 1 ? 100 : 250);
  };
  gbs_event_set_callback(&list, a, record, nullptr);
  gbs_event_set_callback(&list, b, record, nullptr);
  gbs_event_schedule(&list, a, 100);
  gbs_event_schedule(&list, b, 250);
  uint32_t left = 0;
  ASSERT_EQ(gbs_event_remaining(&list, 0, &left), 1);
  EXPECT_EQ(left, 100u);
  gbs_event_advance(&list, 99);
  EXPECT_TRUE(fired.empty());
  gbs_event_advance(&list, 1);
  EXPECT_EQ(fired, std::vector<int>{1});
  // Advanced a cycle at a time, as the interpreter does after each
  // instruction: 200, 250, 300, 400, then 500 for both in list order.
  for (int i = 0; i < 400; ++i) gbs_event_advance(&list, 1);
  // At 500 both are due and b comes first: it was queued at 250, a only at 400.
  EXPECT_EQ(fired, (std::vector<int>{1, 1, 2, 1, 1, 2, 1}));
  // A time of 0 unschedules the entry but does not free it: the allocations below get just the
  // entries from 3 on, then 0.
  gbs_event_schedule(&list, b, 0);
  EXPECT_EQ(gbs_event_remaining(&list, b, &left), 0);
  for (int i = 3; i < GBS_EVENT_ENTRIES; ++i) EXPECT_NE(gbs_event_alloc(&list), 0);
  EXPECT_EQ(gbs_event_alloc(&list), 0);
}

}  // namespace
