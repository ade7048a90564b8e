// The clocks of every opcode of the core, register and memory forms, and
// that the bus callbacks see the instruction already counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

// Shared by all machines of the test program, so setup writes the registers here.
I286State& S = i286_state;

// One instruction, or one that ends without closing the slice followed by a NOP, with the clocks a
// single step must charge. A mnemonic can appear in several rows; the failure message adds the
// code bytes to tell them apart.
struct clock_case {
  std::string name;
  std::vector<uint8_t> code;
  int clocks;
  // The 0F 00 group is an invalid opcode in real mode, so its rows need this to reach the
  // instruction itself.
  bool protected_mode = false;
  uint16_t flags = 0;
  // The core keeps overflow outside the flags word, which is why INTO needs a field of its own.
  uint32_t overflow = 0;
};

// Operands: [BX] is DS:0x0100 (word 1, then 0), BX 0x0100, CX 5, AX 0x0010,
// DX 0; [BX+4] holds the BOUND pair 0, 0x7FFF.
void setup(machine& m) {
  // These values keep the plain rows away from faults and early exits. CX 5 makes LOOP jump and
  // JCXZ fall through, and gives CL 5 as the register divisor: 0x10 / 5 fits, where a quotient too
  // large would add the 20 clocks of a divide error. DX 0 keeps the word dividend small.
  S.ax = 0x0010;
  S.bx = 0x0100;
  S.cx = 5;
  S.dx = 0;
  const uint32_t data = machine::kDataSegment << 4;
  // The bytes are low first: the word at 0x0100 is 1, which also serves as the memory divisor, and
  // 0xFF, 0x7F at 0x0106 is the upper bound 0x7FFF. AX 0x0010 lies inside the pair.
  m.load(data + 0x100, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F});
}

// Builds the table in opcode order as far as possible: loops cover the regular blocks, and literal
// lists the opcodes whose costs follow no pattern. A ModR/M byte of 0xC1 means register CL or CX,
// and 0x07 means memory at [BX].
std::vector<clock_case> all_cases() {
  std::vector<clock_case> c;
  const char* alu[8] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
  for (int f = 0; f < 8; ++f) {
    // The eight operations lie eight opcodes apart and share one layout of six forms, so SUB with
    // f = 5 covers 0x28 to 0x2D.
    const auto op = static_cast<uint8_t>(f * 8);
    // CMP is a clock cheaper on memory, as it reads the operand without writing it back.
    const int mem = f == 7 ? 6 : 7;
    const std::string n = alu[f];
    c.push_back({n + " r/m8,r8 reg", {op, 0xC1}, 2});
    c.push_back({n + " r/m8,r8 mem", {op, 0x07}, mem});
    c.push_back({n + " r/m16,r16 reg", {static_cast<uint8_t>(op + 1), 0xC1}, 2});
    c.push_back({n + " r/m16,r16 mem", {static_cast<uint8_t>(op + 1), 0x07}, mem});
    c.push_back({n + " r8,r/m8 reg", {static_cast<uint8_t>(op + 2), 0xC1}, 2});
    c.push_back({n + " r8,r/m8 mem", {static_cast<uint8_t>(op + 2), 0x07}, mem});
    c.push_back({n + " r16,r/m16 reg", {static_cast<uint8_t>(op + 3), 0xC1}, 2});
    c.push_back({n + " r16,r/m16 mem", {static_cast<uint8_t>(op + 3), 0x07}, mem});
    c.push_back({n + " AL,imm8", {static_cast<uint8_t>(op + 4), 0x01}, 3});
    c.push_back({n + " AX,imm16", {static_cast<uint8_t>(op + 5), 0x01, 0x00}, 3});
  }
  for (uint8_t op : {0x06, 0x0E, 0x16, 0x1E}) c.push_back({"PUSH sreg", {op}, 3});
  // 0x17 is missing because POP SS has its own row, and 0x0F is the start of the two-byte opcodes
  // and no POP.
  for (uint8_t op : {0x07, 0x1F}) c.push_back({"POP sreg", {op}, 5});
  // POP SS, STI and the clock-free instructions let the next one (a NOP)
  // run in a one-clock slice.
  c.push_back({"POP SS and a NOP", {0x17, 0x90}, 5 + 3});
  for (uint8_t op : {0x27, 0x2F, 0x37, 0x3F}) c.push_back({"decimal adjust", {op}, 3});
  // The prefix itself is free: the 3 clocks are those of the NOP.
  for (uint8_t op : {0x26, 0x2E, 0x36, 0x3E}) c.push_back({"prefix before NOP", {op, 0x90}, 3});
  for (int r = 0; r < 8; ++r) {
    c.push_back({"INC r16", {static_cast<uint8_t>(0x40 + r)}, 2});
    c.push_back({"DEC r16", {static_cast<uint8_t>(0x48 + r)}, 2});
    c.push_back({"PUSH r16", {static_cast<uint8_t>(0x50 + r)}, 3});
    c.push_back({"POP r16", {static_cast<uint8_t>(0x58 + r)}, 5});
    // Register 0 would be opcode 0x90, which is the NOP row of its own.
    if (r) c.push_back({"XCHG AX,r16", {static_cast<uint8_t>(0x90 + r)}, 3});
    c.push_back({"MOV r8,imm8", {static_cast<uint8_t>(0xB0 + r), 0x12}, 2});
    c.push_back({"MOV r16,imm16", {static_cast<uint8_t>(0xB8 + r), 0x12, 0x34}, 2});
  }
  // The BOUND row uses a displacement of 4 to reach the pair at 0x0104. The three-operand IMUL
  // costs 3 clocks more from memory, whatever the size of its immediate.
  c.insert(c.end(), {
      {"PUSHA", {0x60}, 17},
      {"POPA", {0x61}, 19},
      {"BOUND inside", {0x62, 0x47, 0x04}, 13},
      {"PUSH imm16", {0x68, 0x34, 0x12}, 3},
      {"IMUL r16,r/m16,imm16 reg", {0x69, 0xC1, 0x02, 0x00}, 21},
      {"IMUL r16,r/m16,imm16 mem", {0x69, 0x07, 0x02, 0x00}, 24},
      {"PUSH imm8", {0x6A, 0xFF}, 3},
      {"IMUL r16,r/m16,imm8 reg", {0x6B, 0xC1, 0x02}, 21},
      {"IMUL r16,r/m16,imm8 mem", {0x6B, 0x07, 0x02}, 24},
  });
  // With all flags clear the even conditions (O, B, Z, BE, S, P, L, LE) fail.
  for (int cc = 0; cc < 16; ++cc) c.push_back({"Jcc", {static_cast<uint8_t>(0x70 + cc), 0x10}, (cc & 1) ? 7 : 3});
  // The slot goes into bits 3 to 5 of the ModR/M byte and selects the operation. All eight cost
  // the same here, so slot 7, CMP, takes 7 clocks on memory although its plain form takes 6.
  for (uint8_t op : {0x80, 0x82}) {
    for (int slot = 0; slot < 8; ++slot) {
      c.push_back({"group 1 byte reg", {op, static_cast<uint8_t>(0xC1 | slot << 3), 0x01}, 3});
      c.push_back({"group 1 byte mem", {op, static_cast<uint8_t>(0x07 | slot << 3), 0x01}, 7});
    }
  }
  // 0x81 carries a two-byte immediate and 0x83 a single byte; the clocks do not depend on it.
  for (int slot = 0; slot < 8; ++slot) {
    c.push_back({"group 1 word reg", {0x81, static_cast<uint8_t>(0xC1 | slot << 3), 0x01, 0x00}, 3});
    c.push_back({"group 1 word mem", {0x81, static_cast<uint8_t>(0x07 | slot << 3), 0x01, 0x00}, 7});
    c.push_back({"group 1 imm8 reg", {0x83, static_cast<uint8_t>(0xC1 | slot << 3), 0x01}, 3});
    c.push_back({"group 1 imm8 mem", {0x83, static_cast<uint8_t>(0x07 | slot << 3), 0x01}, 7});
  }
  // Several rows depend on the starting state. ZF is clear, so LOOPNE jumps and LOOPE does not,
  // and a second LOOPE row sets ZF to get the jump. INTO is a plain 4 clocks without overflow and
  // adds the 20 of the interrupt with it. SALC charges nothing, so its row measures the NOP that
  // follows. ENTER grows with its nesting level, from 11 at level 0 to 24 at level 3.
  c.insert(c.end(), {
      {"TEST r/m8,r8 reg", {0x84, 0xC1}, 2},     {"TEST r/m8,r8 mem", {0x84, 0x07}, 6},
      {"TEST r/m16,r16 reg", {0x85, 0xC1}, 2},   {"TEST r/m16,r16 mem", {0x85, 0x07}, 6},
      {"XCHG r/m8 reg", {0x86, 0xC1}, 3},        {"XCHG r/m8 mem", {0x86, 0x07}, 5},
      {"XCHG r/m16 reg", {0x87, 0xC1}, 3},       {"XCHG r/m16 mem", {0x87, 0x07}, 5},
      {"MOV r/m8,r8 reg", {0x88, 0xC1}, 2},      {"MOV r/m8,r8 mem", {0x88, 0x07}, 3},
      {"MOV r/m16,r16 reg", {0x89, 0xC1}, 2},    {"MOV r/m16,r16 mem", {0x89, 0x07}, 3},
      {"MOV r8,r/m8 reg", {0x8A, 0xC1}, 2},      {"MOV r8,r/m8 mem", {0x8A, 0x07}, 5},
      {"MOV r16,r/m16 reg", {0x8B, 0xC1}, 2},    {"MOV r16,r/m16 mem", {0x8B, 0x07}, 5},
      {"MOV r/m16,sreg reg", {0x8C, 0xD8}, 2},   {"MOV r/m16,sreg mem", {0x8C, 0x1F}, 3},
      {"LEA", {0x8D, 0x47, 0x04}, 3},
      {"MOV sreg,r/m16 reg", {0x8E, 0xC0}, 2},   {"MOV sreg,r/m16 mem", {0x8E, 0x07}, 5},
      {"POP r/m16 reg", {0x8F, 0xC1}, 5},        {"POP r/m16 mem", {0x8F, 0x07}, 5},
      {"NOP", {0x90}, 3},                        {"CBW", {0x98}, 2},
      {"CWD", {0x99}, 2},                        {"CALL ptr16:16", {0x9A, 0x00, 0x00, 0x00, 0x10}, 13},
      {"WAIT", {0x9B}, 2},                       {"PUSHF", {0x9C}, 3},
      {"POPF", {0x9D}, 5},                       {"SAHF", {0x9E}, 2},
      {"LAHF", {0x9F}, 2},                       {"MOV AL,moffs", {0xA0, 0x00, 0x01}, 5},
      {"MOV AX,moffs", {0xA1, 0x00, 0x01}, 5},   {"MOV moffs,AL", {0xA2, 0x00, 0x01}, 3},
      {"MOV moffs,AX", {0xA3, 0x00, 0x01}, 3},   {"TEST AL,imm8", {0xA8, 0x01}, 3},
      {"TEST AX,imm16", {0xA9, 0x01, 0x00}, 3},
      {"RET imm16", {0xC2, 0x02, 0x00}, 11},     {"RET", {0xC3}, 11},
      {"LES", {0xC4, 0x07}, 3},                  {"LDS", {0xC5, 0x07}, 3},
      {"MOV r/m8,imm8 reg", {0xC6, 0xC1, 0x01}, 2},         {"MOV r/m8,imm8 mem", {0xC6, 0x07, 0x01}, 3},
      {"MOV r/m16,imm16 reg", {0xC7, 0xC1, 0x01, 0x00}, 2}, {"MOV r/m16,imm16 mem", {0xC7, 0x07, 0x01, 0x00}, 3},
      {"ENTER level 0", {0xC8, 0x10, 0x00, 0x00}, 11},      {"ENTER level 1", {0xC8, 0x10, 0x00, 0x01}, 15},
      {"ENTER level 2", {0xC8, 0x10, 0x00, 0x02}, 20},      {"ENTER level 3", {0xC8, 0x10, 0x00, 0x03}, 24},
      {"LEAVE", {0xC9}, 5},                      {"RETF imm16", {0xCA, 0x02, 0x00}, 15},
      {"RETF", {0xCB}, 15},                      {"INT 3", {0xCC}, 3 + 20},
      {"INT imm8", {0xCD, 0x10}, 3 + 20},        {"INTO without OF", {0xCE}, 4},
      {"INTO with OF", {0xCE}, 4 + 20, false, 0, 1},
      {"IRET", {0xCF}, 31},                      {"AAM", {0xD4, 0x0A}, 16},
      {"AAD", {0xD5, 0x0A}, 14},                 {"SALC and a NOP", {0xD6, 0x90}, 0 + 3},
      {"XLAT", {0xD7}, 5},
      {"LOOPNE taken", {0xE0, 0x10}, 8},         {"LOOPE not taken", {0xE1, 0x10}, 4},
      {"LOOPE taken", {0xE1, 0x10}, 8, false, I286_ZF},
      {"LOOP taken", {0xE2, 0x10}, 8},           {"JCXZ not taken", {0xE3, 0x10}, 4},
      {"IN AL,imm8", {0xE4, 0x40}, 5},           {"IN AX,imm8", {0xE5, 0x40}, 5},
      {"OUT imm8,AL", {0xE6, 0x40}, 3},          {"OUT imm8,AX", {0xE7, 0x40}, 3},
      {"CALL rel16", {0xE8, 0x00, 0x00}, 7},     {"JMP rel16", {0xE9, 0x00, 0x00}, 7},
      {"JMP ptr16:16", {0xEA, 0x00, 0x00, 0x00, 0x10}, 11},
      {"JMP rel8", {0xEB, 0x00}, 7},             {"IN AL,DX", {0xEC}, 5},
      {"IN AX,DX", {0xED}, 5},                   {"OUT DX,AL", {0xEE}, 3},
      {"OUT DX,AX", {0xEF}, 3},                  {"LOCK", {0xF0}, 2},
      {"0xF1", {0xF1}, 2},                       {"CMC", {0xF5}, 2},
      {"CLC", {0xF8}, 2}, {"STC", {0xF9}, 2},    {"CLI", {0xFA}, 2},
      {"STI and a NOP", {0xFB, 0x90}, 2 + 3}, {"CLD", {0xFC}, 2},    {"STD", {0xFD}, 2},
  });
  // The memory row has a 16-bit displacement to show that an address calculation adds nothing:
  // both forms take 2 clocks.
  for (int op = 0xD8; op <= 0xDF; ++op) {
    c.push_back({"ESC reg", {static_cast<uint8_t>(op), 0xC1}, 2});
    c.push_back({"ESC mem with disp16", {static_cast<uint8_t>(op), 0x87, 0x00, 0x10}, 2});
  }
  // Indexed by slot, with the register cost first and the memory cost second. The byte and word
  // tables differ from slot 4 on, in the multiplications and divisions: slot 6 takes 14 clocks on
  // a byte register and 22 on a word register.
  const int f6[8][2] = {{2, 6}, {2, 6}, {2, 7}, {2, 7}, {13, 16}, {13, 16}, {14, 17}, {17, 20}};
  const int f7[8][2] = {{2, 6}, {2, 6}, {2, 7}, {2, 7}, {21, 24}, {21, 24}, {22, 25}, {25, 28}};
  for (int slot = 0; slot < 8; ++slot) {
    const bool test = slot < 2;
    std::vector<uint8_t> reg6 = {0xF6, static_cast<uint8_t>(0xC1 | slot << 3)};
    std::vector<uint8_t> mem6 = {0xF6, static_cast<uint8_t>(0x07 | slot << 3)};
    std::vector<uint8_t> reg7 = {0xF7, static_cast<uint8_t>(0xC1 | slot << 3)};
    std::vector<uint8_t> mem7 = {0xF7, static_cast<uint8_t>(0x07 | slot << 3)};
    // Slots 0 and 1 are TEST, the one operation in this group with an immediate: one byte after
    // 0xF6, two after 0xF7. Without it the test would take whatever memory follows as the operand.
    if (test) {
      reg6.push_back(1);
      mem6.push_back(1);
      reg7.insert(reg7.end(), {1, 0});
      mem7.insert(mem7.end(), {1, 0});
    }
    c.push_back({"F6 reg", reg6, f6[slot][0]});
    c.push_back({"F6 mem", mem6, f6[slot][1]});
    c.push_back({"F7 reg", reg7, f7[slot][0]});
    c.push_back({"F7 mem", mem7, f7[slot][1]});
  }
  // The register form of FF slot 7 is 0xC1 | 0x38, that is 0xF9, and is charged as a POP. The last
  // row again measures a NOP, because 0F 05 is free.
  c.insert(c.end(), {
      {"FE INC reg", {0xFE, 0xC1}, 2},   {"FE INC mem", {0xFE, 0x07}, 7},
      {"FE DEC reg", {0xFE, 0xC9}, 2},   {"FE DEC mem", {0xFE, 0x0F}, 7},
      {"FF INC reg", {0xFF, 0xC1}, 2},   {"FF INC mem", {0xFF, 0x07}, 7},
      {"FF DEC reg", {0xFF, 0xC9}, 2},   {"FF DEC mem", {0xFF, 0x0F}, 7},
      {"FF CALL reg", {0xFF, 0xD1}, 7},  {"FF CALL mem", {0xFF, 0x17}, 11},
      {"FF CALL far mem", {0xFF, 0x1F}, 16},
      {"FF JMP reg", {0xFF, 0xE1}, 7},   {"FF JMP mem", {0xFF, 0x27}, 11},
      {"FF JMP far mem", {0xFF, 0x2F}, 11},
      {"FF PUSH reg", {0xFF, 0xF1}, 3},  {"FF PUSH mem", {0xFF, 0x37}, 5},
      {"FF POP reg", {0xFF, 0xC1 | 0x38}, 5},
      {"SLDT reg", {0x0F, 0x00, 0xC1}, 2, true},  {"SLDT mem", {0x0F, 0x00, 0x07}, 3, true},
      {"STR reg", {0x0F, 0x00, 0xC9}, 3, true},   {"STR mem", {0x0F, 0x00, 0x0F}, 6, true},
      {"LLDT reg", {0x0F, 0x00, 0xD1}, 17, true}, {"LLDT mem", {0x0F, 0x00, 0x17}, 19, true},
      {"LTR reg", {0x0F, 0x00, 0xD9}, 17, true},  {"LTR mem", {0x0F, 0x00, 0x1F}, 19, true},
      {"VERR reg", {0x0F, 0x00, 0xE1}, 14, true}, {"VERR mem", {0x0F, 0x00, 0x27}, 16, true},
      {"VERW reg", {0x0F, 0x00, 0xE9}, 14, true}, {"0F 00 /7 mem", {0x0F, 0x00, 0x3F}, 16, true},
      {"SGDT", {0x0F, 0x01, 0x07}, 11},  {"SIDT", {0x0F, 0x01, 0x0F}, 12},
      {"LGDT", {0x0F, 0x01, 0x17}, 11},  {"LIDT", {0x0F, 0x01, 0x1F}, 12},
      {"SMSW reg", {0x0F, 0x01, 0xE1}, 2}, {"SMSW mem", {0x0F, 0x01, 0x27}, 3},
      {"LMSW reg", {0x0F, 0x01, 0xF1}, 3}, {"LMSW mem", {0x0F, 0x01, 0x37}, 6},
      {"0F 05 and a NOP", {0x0F, 0x05, 0x90}, 0 + 3},
  });
  return c;
}

TEST(I286Clocks, EveryOpcodeChargesItsClocks) {
  // A new machine for each row keeps jumps, stack changes and the protected mode bit of one row
  // out of the next.
  for (const clock_case& c : all_cases()) {
    SCOPED_TRACE(c.name + " (" + testing::PrintToString(c.code) + ")");
    machine m;
    m.code(c.code);
    setup(m);
    // Set after setup so that the row has the last word on the flags, then the mode switch follows
    // just before the measurement.
    S.flags = c.flags;
    S.overflow = c.overflow;
    if (c.protected_mode) S.msw = I286_MSW_PE;
    // Measures the difference on the core's own counter, the same one the bus callbacks read,
    // instead of relying on what step returns.
    const int32_t before = i286_clocks();
    machine::step();
    EXPECT_EQ(i286_clocks() - before, c.clocks);
  }
}

TEST(I286Clocks, HltTakesTheRestOfTheSlice) {
  machine m;
  m.code({0x90, 0xF4});
  // The NOP takes 3 of the 57 clocks and HLT uses up the other 54, so the slice ends exactly on
  // its length.
  EXPECT_EQ(i286_execute(57), 57);
  EXPECT_EQ(i286_clocks(), 57);
}

TEST(I286Clocks, CallbacksSeeTheInstructionCounted) {
  // Static so that the lambda, which captures nothing, can write to it.
  static int32_t seen;
  struct row {
    const char* name;
    std::vector<uint8_t> code;
    int clocks;
  };
  // The rows cover a memory write, memory reads and both port directions, because a device may
  // work out the current time from the clock count inside its callback.
  const row rows[] = {
      {"ADD [BX],AL writes last", {0x00, 0x07}, 7},
      {"CMP [BX],AX reads", {0x39, 0x07}, 6},
      {"OUT DX,AL", {0xEE}, 3},
      {"IN AX,imm8", {0xE5, 0x40}, 5},
      {"MOV AX,[BX+disp16]", {0x8B, 0x87, 0x00, 0x00}, 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    machine m;
    m.code(r.code);
    setup(m);
    // Runs at each access and overwrites the last value, so after the step it holds the count seen
    // by the final one. If the core charged the clocks after the access, seen would lag, by 7 in
    // the ADD row.
    m.on_access = [] { seen = i286_clocks(); };
    const int32_t before = i286_clocks();
    machine::step();
    EXPECT_EQ(seen, before + r.clocks);  // the last bus_access of the instruction
    EXPECT_EQ(i286_clocks(), before + r.clocks);
  }
}

// A port handler may look at IP or stop the core, so IP must already point to the next
// instruction: OUT 0x40,AL is two bytes long and the callback sees 2.
TEST(I286Clocks, PortCallbacksSeeIpPastTheInstruction) {
  static uint16_t seen_ip;
  machine m;
  m.code({0xE6, 0x40});  // OUT 0x40,AL
  setup(m);
  m.on_access = [] { seen_ip = i286_state.ip; };
  machine::step();
  EXPECT_EQ(seen_ip, 2);
  // The value is AL from setup, the low byte of 0x0010.
  EXPECT_EQ(m.ports, (std::vector<bus_access>{{0x40, true, 0x10}}));
  // A word port bus_access is two byte accesses through the composed default.
  m.ports.clear();
  m.code({0xEF});  // OUT DX,AX
  S.dx = 0x188;
  S.ax = 0xBEEF;
  machine::step();
  // The low byte goes first to the port in DX and the high byte to the port after it: 0xBEEF
  // becomes 0xEF at 0x188 and 0xBE at 0x189.
  EXPECT_EQ(m.ports, (std::vector<bus_access>{{0x188, true, 0xEF}, {0x189, true, 0xBE}}));
}

}  // namespace
