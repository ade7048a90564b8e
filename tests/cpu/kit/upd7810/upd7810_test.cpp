// The uPD7810 through the CPU-info protocol, its ports under the mode
// registers, the serial receiver on line 60, NMI and INT1, and the
// instructions built so far with their skips and states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/kit/protocol_checks.h"
#include "tests/cpu/kit/upd7810/harness.h"
#include "tests/cpu/kit/upd7810/program.h"

namespace {

using upd7810_test::board;
using upd7810_test::Machine;
using upd7810_test::kChecksumDone;
using upd7810_test::kChecksumStates;
using upd7810_test::prepare_checksum;

// A condition that asks for a skip leaves SK set in PSW, so the skip is pending once the
// instruction itself has finished. The tables below therefore expect SK in the PSW of the skipping
// instruction, and the instruction after it is the one passed over.
constexpr uint8_t SK = 0x20, CY = 0x01, Z = 0x40, HC = 0x10;

std::string text_of(uint32_t code) { return kit_test::InfoText(&upd7810_info, code); }

TEST(Upd7810Protocol, FactsTextsAndRegisterNumbering) {
  Machine m;
  EXPECT_EQ(cpu_get_int(&upd7810_info, CPU_INFO_CONTEXT_SIZE), static_cast<int64_t>(sizeof(upd7810_context)));
  EXPECT_EQ(cpu_get_int(&upd7810_info, CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM), 16);
  kit_test::ExpectEntryPoints(&upd7810_info);
  EXPECT_EQ(text_of(CPU_INFO_NAME), "uPD7810");
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_UPD7810), &upd7810_info);

  const struct {
    int reg;
    int64_t value;
  } cases[] = {{UPD7810_PC, 0x1234}, {UPD7810_SP, 0xFF80}, {UPD7810_PSW, 0x41}, {UPD7810_EA, 0x5678},
               {UPD7810_VA, 0x9ABC}, {UPD7810_BC, 0x0102}, {UPD7810_DE, 0x0304}, {UPD7810_HL, 0x0506},
               {UPD7810_EA2, 0x1111}, {UPD7810_VA2, 0x2222}, {UPD7810_BC2, 0x3333}, {UPD7810_DE2, 0x4444},
               {UPD7810_HL2, 0x5555}, {UPD7810_TM0, 0x10}, {UPD7810_TM1, 0x20}};
  // All registers are written before the first is read back, so two numbers that shared storage,
  // such as DE and DE2, would show up as a wrong value.
  for (const auto& c : cases) m.set(c.reg, c.value);
  for (const auto& c : cases) EXPECT_EQ(m.reg(c.reg), c.value) << c.reg;
  // V and A are the high and low bytes of VA: 9ABCh reads back as 9Ah and BCh.
  EXPECT_EQ(m.reg(UPD7810_V), 0x9A);
  EXPECT_EQ(m.reg(UPD7810_A), 0xBC);
  EXPECT_EQ(m.reg(UPD7810_L), 0x06);
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + UPD7810_HL2), "HL':5555");
  EXPECT_EQ(cpu_get_int(&upd7810_info, CPU_INFO_PC), 0x1234);

  const auto saved = m.context<upd7810_context>();
  // Clearing the core between the save and the load shows that the 4444h read afterwards comes
  // from the saved copy and not from state left in place.
  cpu_clear_context(&upd7810_info);
  EXPECT_EQ(m.reg(UPD7810_DE2), 0);
  m.load_context(saved);
  EXPECT_EQ(m.reg(UPD7810_DE2), 0x4444);
}

TEST(Upd7810Protocol, ZeroedCounterEndsTheCallAfterThatInstruction) {
  Machine m;
  // The pointer is static because a lambda without captures can still reach it.
  static int32_t* counter;
  counter = cpu_get_info(&upd7810_info, CPU_INFO_CYCLE_COUNTER).icount;
  cpumem_set_port_write([](uint16_t, uint8_t) { *counter = 0; });
  m.load(0x0000, {0x69, 0x00, 0x4D, 0xD2, 0x4D, 0xC0, 0x00, 0x00});  // MVI A,0 ; MOV MA,A ; MOV PA,A ; NOP
  const int run = m.run(1000);
  // Zeroing the counter gives up the rest of the slice, and those states count as used, so the
  // call reports at least the 1000 asked for. PC 0006h shows that the instruction writing the port
  // was finished and the NOP behind it was not started.
  EXPECT_GE(run, 1000);
  EXPECT_EQ(m.reg(UPD7810_PC), 0x0006);
}

TEST(Upd7810Ports, ModeRegistersDecideWhatThePortsSee) {
  Machine m;
  board.pins[0] = 0xA5;
  m.load(0x0000, {
                     0x69, 0x00, 0x4D, 0xD2,  // MVI A,0 ; MOV MA,A: PA all outputs
                     0x69, 0x0F, 0x4D, 0xD3,  // MVI A,0Fh ; MOV MB,A: PB high nibble outputs
                     0x69, 0x00, 0x4D, 0xD4,  // MOV MC,A: PC all outputs (MCC 0: port mode)
                     0x69, 0x5A, 0x4D, 0xC0,  // MOV PA,A
                     0x69, 0xF3, 0x4D, 0xC1,  // MOV PB,A: the output bits
                     0x69, 0x30, 0x4D, 0xC2,  // MOV PC,A
                     0x69, 0xFF, 0x4D, 0xD2,  // PA all inputs again
                     0x4C, 0xC0,              // MOV A,PA: the pins
                 });
  // Seven MVI and MOV pairs and the final MOV A,PA make 15 instructions.
  for (int i = 0; i < 15; ++i) m.step();
  // Writes to the mode registers leave no entry in the log. PB has only its high nibble as
  // outputs, so F3h goes out as F0h. The final read finds PA all inputs and returns the pins' A5h,
  // not the 5Ah written to it earlier.
  const std::vector<kit_test::PortAccess> want = {
      {true, 0, 0x5A}, {true, 1, 0xF0}, {true, 2, 0x30}, {false, 0, 0xA5}};
  EXPECT_EQ(board.log, want);
  EXPECT_EQ(m.reg(UPD7810_A), 0xA5);
}

TEST(Upd7810Serial, ReceiverTakesEightBitsFromLine60IntoRxbAndRequestsIntsr) {
  Machine m;
  board.serial_latch = 0xC6;
  m.load(0x0000, {
                     0x69, 0x00, 0x4D, 0xCA,  // MVI A,0 ; MOV SML,A: x1
                     0x69, 0xFC, 0x4D, 0xC7,  // MKL all masked
                     0x69, 0x02, 0x4D, 0xC6,  // MKH: INTSR open
                     0xAA,                    // EI
                     0x69, 0x04, 0x4D, 0xC9,  // MOV SMH,A: RXE
                     0xC0 | 0x3F,             // JR $
                 });
  // INTSR: MOV A,RXB ; STAW 80h ; MVI A,0 ; MOV SMH,A (receiver off) ; RETI
  m.load(0x0028, {0x4C, 0xD9, 0x63, 0x80, 0x69, 0x00, 0x4D, 0xC9, 0x62});
  // STAW 80h addresses the byte at V:80h, so V = FFh puts the received byte at FF80h, where the
  // check looks for it.
  m.set(UPD7810_VA, 0xFF00);  // V: the working area at FF00h
  m.run(2000);
  EXPECT_EQ(m.ram[0xFF80], 0xC6);
  // The handler turns the receiver off before returning, so the line is sampled for one byte only,
  // although the run goes on in the JR loop.
  EXPECT_EQ(board.serial_reads, 8);
}

TEST(Upd7810Lines, NmiOnItsRisingEdgeAndInt1WhileAsserted) {
  Machine m;
  m.load(0x0100, {0x69, 0xFB, 0x4D, 0xC7, 0xAA, 0x00, 0x00, 0x00});  // MKL: INT1 open ; EI ; NOPs
  m.load(0x0004, {0x62});  // NMI: RETI
  m.set(UPD7810_PC, 0x100);
  for (int i = 0; i < 3; ++i) m.step();
  m.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  // The line is clear again before the core runs, so the request can only come from the remembered
  // edge. Its level alone would be lost here.
  m.line(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  m.step();  // NMI and its RETI
  EXPECT_EQ(m.reg(UPD7810_PC), 0x0105);
  m.step();
  EXPECT_EQ(m.reg(UPD7810_PC), 0x0106);  // taken once
  // MKL was loaded with FBh, whose only clear bit is the one that opens INT1. Entry and the first
  // handler instruction share one step, which is why PC is 0011h and not 0010h afterwards.
  m.line(UPD7810_LINE_INT1, CPU_LINE_ASSERT);
  m.step();
  EXPECT_EQ(m.reg(UPD7810_PC), 0x0011);  // INT1 at 0010h, its NOP run
  EXPECT_EQ(cpu_input_state(&upd7810_info, UPD7810_LINE_INT1), CPU_LINE_ASSERT);
}

// Interrupt acknowledge callback. It passes the line to the release call and leaves to that call
// whether the line is held or asserted.
int release(int line) {
  cpu_release_held_line(&upd7810_info, line);
  return 0;
}

TEST(Upd7810Lines, HeldInt1IsClearedByTheCallbackAndAnAssertedOneLeft) {
  for (int state : {CPU_LINE_HOLD, CPU_LINE_ASSERT}) {
    Machine m(0, &upd7810_test::kConfig, &release);
    m.load(0x0100, {0x69, 0xFB, 0x4D, 0xC7, 0xAA, 0x00});  // MKL: INT1 open ; EI
    m.set(UPD7810_PC, 0x100);
    for (int i = 0; i < 3; ++i) m.step();
    m.line(UPD7810_LINE_INT1, state);
    m.step();
    EXPECT_EQ(m.reg(UPD7810_PC), 0x0011) << state;
    // Both states enter the handler in the same way and differ only afterwards: a held line has
    // dropped to 0, while an asserted one stays at 1 until its driver clears it.
    EXPECT_EQ(cpu_input_state(&upd7810_info, UPD7810_LINE_INT1), state == CPU_LINE_HOLD ? 0 : 1) << state;
  }
}

TEST(Upd7810Timers, Timer0CountsTheCoresOwnStates) {
  Machine m(0, nullptr);
  m.load(0x0100, {
                     0x69, 0x0A, 0x4D, 0xDA,  // MVI A,10 ; MOV TM0,A
                     0x69, 0xFE, 0x4D, 0xC7,  // MKL: INTT0 open
                     0x69, 0x8C, 0x4D, 0xCD,  // MOV TMM,A: TM0 on phi-12, TM1 stopped
                     0xAA,                    // EI
                     0xFF,                    // JR $
                 });
  m.load(0x0008, {0x20, 0x80, 0x62});  // INTT0: INRW 80h ; RETI
  m.set(UPD7810_PC, 0x100);
  // The states spent entering and running the INTT0 handler belong to the 12000 as well, so a
  // timer that stood still during the interrupt would fall short of the lower bound.
  m.run(12000);
  // One match per 10 counts of 12 states: about 100 in 12000 states, less
  // the set-up before the timer ran.
  EXPECT_GE(m.ram[0x0080], 98);
  EXPECT_LE(m.ram[0x0080], 100);
}

TEST(Upd7810Instructions, ArithmeticSkipsAndStates) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, b, psw;
    int want_a;
    // The whole PSW is compared, so a flag that must stay untouched is checked too, such as CY
    // across INR. The greater-than test computes A - operand - 1 and skips without a borrow: 11h -
    // 10h - 1 is 0, giving Z and the skip, while 10h - 10h - 1 borrows and gives HC and CY.
    // Less-than is a plain subtraction that skips on the borrow.
    uint8_t want_psw;
    int states;
  } cases[] = {
      {"ADI carry and zero", {0x46, 0x01}, 0xFF, 0, 0, 0x00, Z | HC | CY, 7},
      {"SUI borrow", {0x66, 0x01}, 0x00, 0, 0, 0xFF, HC | CY, 7},
      {"ACI with carry", {0x56, 0x0F}, 0x00, 0, CY, 0x10, HC, 7},
      {"ANI", {0x07, 0x0F}, 0xF3, 0, 0, 0x03, 0, 7},
      {"ORI keeps CY", {0x17, 0x80}, 0x01, 0, CY, 0x81, CY, 7},
      {"ADINC skips without carry", {0x26, 0x01}, 0x10, 0, 0, 0x11, SK, 7},
      {"ADINC no skip on carry", {0x26, 0x01}, 0xFF, 0, 0, 0x00, Z | HC | CY, 7},
      {"SUINB skips without borrow", {0x36, 0x01}, 0x10, 0, 0, 0x0F, SK | HC, 7},
      {"GTI skips when greater", {0x27, 0x10}, 0x11, 0, 0, 0x11, SK | Z, 7},
      {"GTI no skip when equal", {0x27, 0x10}, 0x10, 0, 0, 0x10, HC | CY, 7},
      {"LTI skips when less", {0x37, 0x10}, 0x0F, 0, 0, 0x0F, SK | CY, 7},
      {"EQI skips when equal", {0x77, 0x42}, 0x42, 0, 0, 0x42, SK | Z, 7},
      {"NEI no skip when equal", {0x67, 0x42}, 0x42, 0, 0, 0x42, Z, 7},
      {"ONI skips on a common bit", {0x47, 0x01}, 0x03, 0, 0, 0x03, SK, 7},
      {"OFFI skips on no common bit", {0x57, 0x04}, 0x03, 0, 0, 0x03, SK | Z, 7},
      {"INR A skips on the carry", {0x41}, 0xFF, 0, 0, 0x00, SK | Z | HC, 4},
      {"DCR A skips on the borrow", {0x51}, 0x00, 0, 0, 0xFF, SK | HC, 4},
      {"INR A half carry, CY left", {0x41}, 0x0F, 0, CY, 0x10, HC | CY, 4},
      {"ADD A,B", {0x60, 0xC2}, 0x70, 0x90, 0, 0x00, Z | CY, 8},
      {"SUB B,A stores in B", {0x60, 0x62}, 0x01, 0x03, 0, 0x01, 0, 8},
      {"EQA A,B skips", {0x60, 0xFA}, 0x33, 0x33, 0, 0x33, SK | Z, 8},
      {"DAA", {0x61}, 0x3C, 0, 0, 0x42, HC, 4},
  };
  // The step covers just the instruction under test, so a skip it requests is still visible as SK
  // and has not yet been used up.
  for (const auto& c : cases) {
    Machine m;
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = c.code[i];
    m.set(UPD7810_PC, 0x100);
    m.set(UPD7810_A, c.a);
    m.set(UPD7810_B, c.b);
    m.set(UPD7810_PSW, c.psw);
    EXPECT_EQ(m.step(), c.states) << c.name;
    EXPECT_EQ(m.reg(UPD7810_A), c.want_a) << c.name;
    EXPECT_EQ(m.psw(), c.want_psw) << c.name;
  }
}

TEST(Upd7810Instructions, SixteenBitEaOperationsMultiplyAndDivide) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t ea, bc;
    uint8_t a, psw;
    // Number of the one register the row reads back, with its expected value in want. DIV
    // therefore needs two rows: 1000 / 7 leaves the quotient 142 in EA and the remainder 6 in C.
    // MUL B takes B from the high byte of BC, so 30h * 20h gives 0600h.
    int check;
    int want;
    uint8_t want_psw;
    int states;
  } cases[] = {
      {"DADD EA,BC carry", {0x74, 0xC5}, 0x8001, 0x8000, 0, 0, UPD7810_EA, 0x0001, CY, 11},
      {"DSUB EA,BC borrow", {0x74, 0xE5}, 0x0000, 0x0001, 0, 0, UPD7810_EA, 0xFFFF, HC | CY, 11},
      {"DADC EA,BC", {0x74, 0xD5}, 0x00FF, 0x0000, 0, CY, UPD7810_EA, 0x0100, HC, 11},
      {"DAN EA,BC", {0x74, 0x8D}, 0xFF0F, 0x00FF, 0, 0, UPD7810_EA, 0x000F, 0, 11},
      {"DOR EA,BC", {0x74, 0x9D}, 0xF000, 0x000F, 0, 0, UPD7810_EA, 0xF00F, 0, 11},
      {"DEQ EA,BC skips", {0x74, 0xFD}, 0x1234, 0x1234, 0, 0, UPD7810_EA, 0x1234, SK | Z, 11},
      {"DNE EA,BC skips", {0x74, 0xED}, 0x1234, 0x1235, 0, 0, UPD7810_EA, 0x1234, SK | HC | CY, 11},
      {"DGT EA,BC skips", {0x74, 0xAD}, 0x2000, 0x1FFF, 0, 0, UPD7810_EA, 0x2000, SK | Z | HC, 11},
      {"ADDW A,(wa)", {0x74, 0xC0, 0x10}, 0, 0, 0x01, 0, UPD7810_A, 0x43, 0, 14},
      {"MUL B", {0x48, 0x2E}, 0, 0x2000, 0x30, 0, UPD7810_EA, 0x0600, 0, 32},
      {"DIV C", {0x48, 0x3F}, 1000, 0x0007, 0, 0, UPD7810_EA, 142, 0, 59},
      {"DIV C leaves the remainder in C", {0x48, 0x3F}, 1000, 0x0007, 0, 0, UPD7810_C, 6, 0, 59},
  };
  for (const auto& c : cases) {
    Machine m;
    m.ram[0x0010] = 0x42;  // (V:10h) with V = 0
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = c.code[i];
    m.set(UPD7810_PC, 0x100);
    m.set(UPD7810_EA, c.ea);
    m.set(UPD7810_BC, c.bc);
    // Loading the byte into VA also makes V zero, which puts the working area at 0000h. ADDW then
    // finds the 42h at 0010h and adds it to A = 01h for 43h.
    m.set(UPD7810_VA, c.a);
    m.set(UPD7810_PSW, c.psw);
    EXPECT_EQ(m.step(), c.states) << c.name;
    EXPECT_EQ(m.reg(c.check), c.want) << c.name;
    EXPECT_EQ(m.psw(), c.want_psw) << c.name;
  }
}

TEST(Upd7810Instructions, SkippedInstructionIsFetchedNotRun) {
  Machine m;
  m.load(0x0100, {0x41, 0x54, 0x00, 0x30, 0x6A, 0x77});  // INR A (skips) ; JMP 3000h (skipped) ; MVI B,77h
  m.set(UPD7810_PC, 0x100);
  m.set(UPD7810_A, 0xFF);
  m.step();
  // The skipped JMP costs 4 states for each of its bytes, not the 10 it takes when run. Its full
  // length has to be passed over: stopping after the opcode would run the address bytes 00h and
  // 30h as instructions.
  EXPECT_EQ(m.step(), 12);  // three bytes skipped
  EXPECT_EQ(m.reg(UPD7810_PC), 0x0104);
  m.step();
  EXPECT_EQ(m.reg(UPD7810_B), 0x77);
}

TEST(Upd7810Instructions, CallsTablesAndReturns) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    // Relative targets count from the address after the instruction. JR FEh holds -2, so 0101h - 2
    // is 00FFh. JRE 4Fh F0h holds -10h, so 0102h - 10h is 00F2h. CALF adds the low 11 bits of its
    // two bytes to 0800h: 7A34h gives 0234h and so 0A34h.
    uint16_t pc;
    int states;
  } cases[] = {
      {"CALL", {0x44, 0x00, 0x30}, 0x3000, 16},
      {"CALF", {0x7A, 0x34}, 0x0A34, 13},
      {"CALT entry 2", {0x82}, 0x2468, 16},
      {"JMP", {0x54, 0x00, 0x40}, 0x4000, 10},
      {"JR back", {0xFE}, 0x00FF, 10},
      {"JR forward", {0xC5}, 0x0106, 10},
      {"JRE back", {0x4F, 0xF0}, 0x01F2 - 0x100, 10},
      {"JB", {0x21}, 0x1357, 4},
  };
  for (const auto& c : cases) {
    Machine m;
    // The CALT table starts at 0080h with two bytes for an entry, low byte first, so entry 2 lies
    // at 0084h.
    m.ram[0x84] = 0x68;  // CALT table word 2: 2468h
    m.ram[0x85] = 0x24;
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = c.code[i];
    m.set(UPD7810_PC, 0x100);
    m.set(UPD7810_BC, 0x1357);
    EXPECT_EQ(m.step(), c.states) << c.name;
    EXPECT_EQ(m.reg(UPD7810_PC), c.pc) << c.name;
  }
  // RETS returns to 0103h and also skips the instruction found there, so B keeps its 0 from the
  // start and only C is loaded.
  Machine m;
  m.load(0x0100, {0x44, 0x00, 0x30, 0x6A, 0x01, 0x6B, 0x02});  // CALL 3000h ; MVI B,1 ; MVI C,2
  m.load(0x3000, {0xB9});                                       // RETS
  m.set(UPD7810_PC, 0x100);
  m.step();
  m.step();
  m.step();  // MVI B skipped
  m.step();
  EXPECT_EQ(m.reg(UPD7810_B), 0);
  EXPECT_EQ(m.reg(UPD7810_C), 2);
}

TEST(Upd7810Program, ChecksumAloneInTheCountedStates) {
  Machine m;
  const uint16_t want = prepare_checksum(m.ram, 29);
  m.set(UPD7810_PC, 0x100);
  // The expected count is 27 + 3328 - 6 + 32 = 3381 states. The 6 is the gap between a JR that is
  // taken (10) and the last one, which is skipped (4).
  EXPECT_EQ(kit_test::step_until_pc(m, UPD7810_PC, kChecksumDone), kChecksumStates);
  EXPECT_EQ(m.ram[0x3000] | (m.ram[0x3001] << 8), want);
}

TEST(Upd7810Program, TwoContextsSwappedAroundUnevenSlices) {
  uint16_t want[2];
  std::vector<uint8_t> context[2];
  kit_test::save_each_slot<Machine>(context, [&](Machine& m, int slot) {
    // Different seeds give the slots different sums, so a context that ran on the other slot's
    // memory would not match. Seed 3 never wraps a byte and gives 3 * 2016 + 9 * 64 = 6624.
    want[slot] = prepare_checksum(m.ram, slot ? 71 : 3);
    m.set(UPD7810_PC, 0x100);
  });
  // Neither length divides evenly into the 52 states of a loop pass, so the switches fall at
  // changing places inside the loop, with partial sums and flags live in the context.
  const int slice[2] = {41, 97};
  kit_test::run_in_turns(&upd7810_info, context, slice, [](const uint8_t* c) {
    // The finish test reads PC out of the saved context bytes, so it does not depend on which
    // context is loaded in the core.
    return reinterpret_cast<const upd7810_context*>(c)->pc.w == kChecksumDone;
  });
  for (int slot = 0; slot < 2; ++slot)
    EXPECT_EQ(upd7810_test::memory[slot][0x3000] | (upd7810_test::memory[slot][0x3001] << 8), want[slot]);
}

TEST(Upd7810Protocol, NullConfigurationReadsLinesAsZero) {
  Machine m(0, nullptr);
  // The latch is full of ones, so a receiver that still asked the board would collect set bits.
  // Without a configuration RXB must stay 0 and the board must see no read.
  board.serial_latch = 0xFF;
  m.load(0x0000, {0x69, 0x04, 0x4D, 0xC9, 0xFF});  // MVI A,04h ; MOV SMH,A (RXE) ; JR $
  m.run(8 * 32 + 40);
  EXPECT_EQ(board.serial_reads, 0);
  EXPECT_EQ(m.context<upd7810_context>().sr[UPD7810_SR_RXB], 0);
}

}  // namespace
