// Behaviour of the Z80 core that the instruction exercisers do not reach:
// the protocol codes, cycle counts, interrupts, HALT, EI and context swaps.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"

namespace {

// 64 KB of RAM on slot `slot`, ports recorded.
struct board {
  uint8_t ram[0x10000] = {};
  static inline std::vector<std::pair<uint16_t, uint8_t>> port_writes;
  static inline uint16_t last_port_read = 0;

  explicit board(int slot = 0) { map(slot); }

  void map(int slot) {
    cpumem_select_cpu(slot);
    cpumem_set_bus16_be();
    cpumem_map_fetch(0x0000, 0xFFFF, ram);
    cpumem_map_read(0x0000, 0xFFFF, ram);
    cpumem_map_write(0x0000, 0xFFFF, ram);
    cpumem_set_port_read([](uint16_t port) -> uint8_t {
      last_port_read = port;
      return 0x5A;
    });
    cpumem_set_port_write([](uint16_t port, uint8_t v) { port_writes.emplace_back(port, v); });
    cpumem_finish_map();
    port_writes.clear();
  }

  void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
};

int64_t reg(int n) { return cpu_get_int(z80_info, CPU_INFO_REGISTER + n); }
void set_reg(int n, int64_t v) { cpu_set_int(z80_info, CPU_INFO_REGISTER + n, v); }
void set_line(int line, int state) { cpu_set_input_line(z80_info, line, state); }

// A clean core: context cleared, init, reset, PC 0.
void fresh_core(cpu_irq_callback ack = nullptr) {
  std::vector<uint8_t> blank(static_cast<size_t>(cpu_get_int(z80_info, CPU_INFO_CONTEXT_SIZE)), 0);
  z80_set_context(blank.data());
  z80_init(0, 0, nullptr, ack);
  z80_reset();
  set_reg(Z80_PC, 0);
}

int step() { return z80_execute(1); }  // one instruction: returns its cycles

int ack_vector = 0xFF;
int ack_calls = 0;
int recording_ack(int line) {
  ++ack_calls;
  cpu_release_held_line(z80_info, line);
  return ack_vector;
}

class Z80 : public testing::Test {
 protected:
  void SetUp() override {
    ack_vector = 0xFF;
    ack_calls = 0;
    fresh_core(&recording_ack);
  }
  board b;
};

TEST(Z80Info, ProtocolFacts) {
  EXPECT_EQ(cpu_get_int(z80_info, CPU_INFO_CONTEXT_SIZE), 88);
  EXPECT_EQ(cpu_get_int(z80_info, CPU_INFO_DEFAULT_IRQ_VECTOR), 255);
  EXPECT_EQ(cpu_get_int(z80_info, CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM), 16);
  EXPECT_EQ(cpu_get_int(z80_info, CPU_INFO_DATA_WIDTH + CPU_SPACE_IO), 8);
  EXPECT_EQ(cpu_get_info(z80_info, CPU_INFO_EXECUTE).execute, &z80_execute);
  EXPECT_EQ(cpu_get_info(z80_info, CPU_INFO_SET_INFO).set_info, &z80_set_info);
  board b;
  fresh_core();
  // Drivers take the counter's address once: it stays valid across context swaps.
  int32_t* counter = cpu_get_info(z80_info, CPU_INFO_CYCLE_COUNTER).icount;
  ASSERT_NE(counter, nullptr);
  std::vector<uint8_t> saved(88);
  z80_get_context(saved.data());
  z80_set_context(saved.data());
  EXPECT_EQ(cpu_get_info(z80_info, CPU_INFO_CYCLE_COUNTER).icount, counter);
  // Unknown codes leave the cell alone.
  cpu_info_value v{};
  v.i = 1234;
  z80_info(0x7777, &v);
  EXPECT_EQ(v.i, 1234);
}

TEST(Z80Info, RegisterTextsAndFlags) {
  board b;
  fresh_core();
  set_reg(Z80_PC, 0x1234);
  set_reg(Z80_AF, 0x12C5);  // S Z . . . P . C
  set_reg(Z80_IX, 0xBEEF);
  set_reg(Z80_R, 0x85);
  char text[CPU_INFO_TEXT_SIZE];
  cpu_info_value v{};
  v.text = text;
  struct {
    uint32_t code;
    const char* expected;
  } cases[] = {
      {CPU_INFO_REGISTER_TEXT + Z80_PC, "PC:1234"}, {CPU_INFO_REGISTER_TEXT + Z80_A, "A:12"},
      {CPU_INFO_REGISTER_TEXT + Z80_IX, "IX:BEEF"}, {CPU_INFO_REGISTER_TEXT + Z80_R, "R:85"},
      {CPU_INFO_FLAGS_TEXT, "SZ...P.C"},            {CPU_INFO_NAME, "Z80"},
  };
  for (const auto& c : cases) {
    z80_info(c.code, &v);
    EXPECT_STREQ(text, c.expected) << c.code;
  }
  EXPECT_EQ(reg(Z80_A), 0x12);
  EXPECT_EQ(reg(Z80_R), 0x85);
  EXPECT_EQ(cpu_get_int(z80_info, CPU_INFO_PC), 0x1234);
}

TEST_F(Z80, RefreshCountsM1CyclesAndKeepsBit7) {
  b.load(0, {0x3E, 0x80, 0xED, 0x4F});  // LD A,80h; LD R,A
  b.load(4, {0x00, 0x00, 0x00, 0xCB, 0x00, 0xDD, 0xCB, 0x01, 0x06, 0xED, 0x5F});
  // 3 NOPs (3), RLC B (2), RLC (IX+1) (2: the displacement and opcode are operand reads), LD A,R (2)
  for (int i = 0; i < 8; ++i) step();
  EXPECT_EQ(reg(Z80_A), 0x80 | 9);
  set_reg(Z80_R, 0x7F);
  b.load(0x0F, {0x00});
  step();
  EXPECT_EQ(reg(Z80_R), 0x00);  // the low 7 bits wrap, bit 7 stays as loaded
}

// Cycles of single instructions, from the Zilog manual.
TEST_F(Z80, InstructionCycles) {
  struct cycle_case {
    std::vector<uint8_t> bytes;
    uint16_t af, bc;
    int expected;
    const char* what;
  } cases[] = {
      {{0x00}, 0, 0, 4, "NOP"},
      {{0x01, 0x34, 0x12}, 0, 0, 10, "LD BC,nn"},
      {{0x34}, 0, 0, 11, "INC (HL)"},
      {{0x18, 0x00}, 0, 0, 12, "JR e"},
      {{0x20, 0x00}, 0x0040, 0, 7, "JR NZ not taken"},
      {{0x20, 0x00}, 0x0000, 0, 12, "JR NZ taken"},
      {{0x10, 0x00}, 0, 0x0100, 8, "DJNZ at B=1"},
      {{0x10, 0x00}, 0, 0x0200, 13, "DJNZ taken"},
      {{0xCD, 0x00, 0x10}, 0, 0, 17, "CALL nn"},
      {{0xC4, 0x00, 0x10}, 0x0040, 0, 10, "CALL NZ not taken"},
      {{0xC4, 0x00, 0x10}, 0x0000, 0, 17, "CALL NZ taken"},
      {{0xC0}, 0x0000, 0, 11, "RET NZ taken"},
      {{0xC0}, 0x0040, 0, 5, "RET NZ not taken"},
      {{0xFF}, 0, 0, 11, "RST 38h"},
      {{0xE3}, 0, 0, 19, "EX (SP),HL"},
      {{0xD3, 0x10}, 0, 0, 11, "OUT (n),A"},
      {{0xCB, 0x00}, 0, 0, 8, "RLC B"},
      {{0xCB, 0x06}, 0, 0, 15, "RLC (HL)"},
      {{0xCB, 0x46}, 0, 0, 12, "BIT 0,(HL)"},
      {{0xCB, 0xFE}, 0, 0, 15, "SET 7,(HL)"},
      {{0xED, 0x78}, 0, 0, 12, "IN A,(C)"},
      {{0xED, 0x44}, 0, 0, 8, "NEG"},
      {{0xED, 0x52}, 0, 0, 15, "SBC HL,DE"},
      {{0xED, 0x43, 0x00, 0x80}, 0, 0, 20, "LD (nn),BC"},
      {{0xED, 0x57}, 0, 0, 9, "LD A,I"},
      {{0xED, 0x6F}, 0, 0, 18, "RLD"},
      {{0xED, 0xA0}, 0, 0x0005, 16, "LDI"},
      {{0xED, 0xB0}, 0, 0x0002, 21, "LDIR repeating"},
      {{0xED, 0xB0}, 0, 0x0001, 16, "LDIR last pass"},
      {{0xED, 0x00}, 0, 0, 8, "undefined ED"},
      {{0xDD, 0x21, 0x00, 0x80}, 0, 0, 14, "LD IX,nn"},
      {{0xDD, 0x7E, 0x01}, 0, 0, 19, "LD A,(IX+d)"},
      {{0xDD, 0x34, 0x01}, 0, 0, 23, "INC (IX+d)"},
      {{0xDD, 0x36, 0x01, 0x00}, 0, 0, 19, "LD (IX+d),n"},
      {{0xDD, 0x09}, 0, 0, 15, "ADD IX,BC"},
      {{0xDD, 0xE5}, 0, 0, 15, "PUSH IX"},
      {{0xDD, 0xE3}, 0, 0, 23, "EX (SP),IX"},
      {{0xDD, 0x24}, 0, 0, 8, "INC IXH"},
      {{0xDD, 0x00}, 0, 0, 8, "DD NOP"},
      {{0xFD, 0x86, 0x01}, 0, 0, 19, "ADD A,(IY+d)"},
      {{0xFD, 0xE9}, 0, 0, 8, "JP (IY)"},
      {{0xDD, 0xCB, 0x01, 0x06}, 0, 0, 23, "RLC (IX+d)"},
      {{0xFD, 0xCB, 0x01, 0x46}, 0, 0, 20, "BIT 0,(IY+d)"},
      {{0xFD, 0xCB, 0x01, 0xC0}, 0, 0, 23, "SET 0,(IY+d),B"},
  };
  for (const auto& c : cases) {
    std::memset(b.ram, 0, sizeof(b.ram));
    std::copy(c.bytes.begin(), c.bytes.end(), b.ram + 0x100);
    set_reg(Z80_PC, 0x100);
    set_reg(Z80_AF, c.af);
    set_reg(Z80_BC, c.bc);
    set_reg(Z80_SP, 0xF000);
    set_reg(Z80_HL, 0x8000);
    set_reg(Z80_DE, 0x9000);
    EXPECT_EQ(step(), c.expected) << c.what;
  }
}

TEST_F(Z80, ReplacedCycleTableIsChargedFromTheNextInstruction) {
  const auto* original = static_cast<const uint8_t*>(cpu_get_info(z80_info, CPU_INFO_CYCLE_TABLE + Z80_TABLE_CB).cycle_table);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original[0x00], 8);
  uint8_t custom[256];
  std::memcpy(custom, original, sizeof(custom));
  custom[0x00] = 3;
  b.load(0, {0xCB, 0x00, 0xCB, 0x00});
  EXPECT_EQ(step(), 8);
  cpu_info_value v{};
  v.cycle_table = custom;
  z80_set_info(CPU_INFO_CYCLE_TABLE + Z80_TABLE_CB, &v);
  EXPECT_EQ(cpu_get_info(z80_info, CPU_INFO_CYCLE_TABLE + Z80_TABLE_CB).cycle_table, custom);
  EXPECT_EQ(step(), 3);
  v.cycle_table = original;
  z80_set_info(CPU_INFO_CYCLE_TABLE + Z80_TABLE_CB, &v);
}

TEST_F(Z80, InPortCarriesAccumulatorOnHighByte) {
  b.load(0, {0x3E, 0x12, 0xDB, 0x34, 0x01, 0x78, 0x56, 0xED, 0x41});  // LD A,12h; IN A,(34h); LD BC,5678h; OUT (C),B
  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(board::last_port_read, 0x1234);
  EXPECT_EQ(reg(Z80_A), 0x5A);
  ASSERT_EQ(board::port_writes.size(), 1u);
  EXPECT_EQ(board::port_writes[0], (std::pair<uint16_t, uint8_t>{0x5678, 0x56}));
}

// MEMPTR is visible only in bits 5 and 3 after BIT n,(HL); run an
// instruction, then BIT 0,(HL), and look at those bits.
TEST_F(Z80, MemptrShowsInBitOfHl) {
  struct memptr_case {
    std::vector<uint8_t> bytes;
    uint16_t af, bc, de, hl;
    uint16_t next_pc;     // where the BIT 0,(HL) that follows is placed
    uint8_t expected_53;  // MEMPTR high byte & 28h
    const char* what;
  } cases[] = {
      {{0x3A, 0x00, 0x28}, 0, 0, 0, 0x9000, 0x103, 0x28, "LD A,(nn): nn+1"},
      {{0x3A, 0xFF, 0x27}, 0, 0, 0, 0x9000, 0x103, 0x28, "LD A,(nn): carry into the high byte"},
      {{0x02}, 0x0800, 0x9000, 0, 0x9000, 0x101, 0x08, "LD (BC),A: high byte is A"},
      {{0xC3, 0x00, 0x20}, 0, 0, 0, 0x9000, 0x2000, 0x20, "JP nn"},
      {{0x19}, 0, 0, 0x0100, 0x07FF, 0x101, 0x08, "ADD HL,DE: HL+1 before the add"},
      {{0xDB, 0xFF}, 0x2700, 0, 0, 0x9000, 0x102, 0x28, "IN A,(n): (A x 256 + n) + 1"},
      {{0xED, 0x78}, 0, 0x2000, 0, 0x9000, 0x102, 0x20, "IN A,(C): BC+1"},
      {{0xDD, 0x7E, 0x10}, 0, 0, 0, 0x9000, 0x103, 0x08, "LD A,(IX+d): IX+d"},
      {{0xE3}, 0, 0, 0, 0x9000, 0x101, 0x20, "EX (SP),HL: the value from the stack"},
  };
  for (const auto& c : cases) {
    std::memset(b.ram, 0, sizeof(b.ram));
    b.load(0xF000, {0x00, 0x20});  // the word EX (SP),HL takes: 2000h
    std::copy(c.bytes.begin(), c.bytes.end(), b.ram + 0x100);
    b.load(c.next_pc, {0xCB, 0x46});
    set_reg(Z80_PC, 0x100);
    set_reg(Z80_AF, c.af);
    set_reg(Z80_BC, c.bc);
    set_reg(Z80_DE, c.de);
    set_reg(Z80_HL, c.hl);
    set_reg(Z80_IX, 0x07F8);
    set_reg(Z80_SP, 0xF000);
    step();
    ASSERT_EQ(reg(Z80_PC), c.next_pc) << c.what;
    step();
    EXPECT_EQ(reg(Z80_AF) & 0x28, c.expected_53) << c.what;
  }
}

TEST_F(Z80, IndexedBitOperationsAlsoLoadTheRegister) {
  b.load(0, {0xDD, 0xCB, 0x02, 0x00,    // RLC (IX+2),B
             0xFD, 0xCB, 0xFF, 0xFF});  // SET 7,(IY-1),A
  b.ram[0x8002] = 0x81;
  b.ram[0x8FFF] = 0x01;
  set_reg(Z80_IX, 0x8000);
  set_reg(Z80_IY, 0x9000);
  step();
  step();
  EXPECT_EQ(b.ram[0x8002], 0x03);
  EXPECT_EQ(reg(Z80_B), 0x03);
  EXPECT_EQ(b.ram[0x8FFF], 0x81);
  EXPECT_EQ(reg(Z80_A), 0x81);
}

TEST_F(Z80, PrefixAfterPrefixActsAsNoOp) {
  b.load(0, {0xDD, 0xFD, 0x21, 0x34, 0x12});  // the DD is lost: LD IY,1234h
  set_reg(Z80_IX, 0xAAAA);
  EXPECT_EQ(step(), 4 + 14);  // no call ends between a prefix and its instruction
  EXPECT_EQ(reg(Z80_IY), 0x1234);
  EXPECT_EQ(reg(Z80_IX), 0xAAAA);
  EXPECT_EQ(reg(Z80_R) & 0x7F, 3);  // three M1 cycles
  EXPECT_EQ(reg(Z80_PC), 5);
}

TEST_F(Z80, BlockOutputAndInputPortAddresses) {
  // OUTI puts B after its decrement on the bus, INI B before it.
  b.load(0, {0xED, 0xA3, 0xED, 0xA2});
  b.ram[0x8000] = 0x99;
  set_reg(Z80_BC, 0x0210);
  set_reg(Z80_HL, 0x8000);
  step();
  ASSERT_EQ(board::port_writes.size(), 1u);
  EXPECT_EQ(board::port_writes[0], (std::pair<uint16_t, uint8_t>{0x0110, 0x99}));
  step();
  EXPECT_EQ(board::last_port_read, 0x0110);
  EXPECT_EQ(reg(Z80_B), 0);
  EXPECT_EQ(b.ram[0x8001], 0x5A);
  EXPECT_TRUE(reg(Z80_AF) & 0x40);  // Z: B reached 0
}

TEST_F(Z80, OtirRepeatsUntilBIsZero) {
  b.load(0, {0xED, 0xB3, 0x76});
  for (int i = 0; i < 3; ++i) b.ram[0x8000 + i] = static_cast<uint8_t>(0x10 + i);
  set_reg(Z80_BC, 0x0340);
  set_reg(Z80_HL, 0x8000);
  EXPECT_EQ(z80_execute(21 + 21 + 16), 58);
  ASSERT_EQ(board::port_writes.size(), 3u);
  EXPECT_EQ(board::port_writes[2], (std::pair<uint16_t, uint8_t>{0x0040, 0x12}));
  EXPECT_EQ(reg(Z80_PC), 2);
}

// Flags of a block instruction that goes round again. Bits 5 and 3 come from
// the high byte of the instruction's own address (where PC is set back to);
// for the I/O forms the repeat also adjusts B once more when byte + k
// carried (B - 1 with N set, B + 1 with N clear): H is that adjustment's half
// carry and P takes in the parity of the adjusted B's low three bits (of B
// itself without a carry). MEMPTR is the instruction's address + 1.
TEST_F(Z80, RepeatingBlockStepFlags) {
  struct repeat_case {
    uint8_t op;  // ED op
    uint16_t pc, bc, hl;
    uint8_t byte;        // at (HL); port reads give 5Ah
    uint8_t expected_f;  // after the first (repeating) step
    const char* what;
  } cases[] = {
      // 80h + L after the increment (71h) = 101h: carry; N set; B 3 -> 2;
      // B - 1 = 1: no half borrow, odd parity flips P (even(1 ^ 2) = 1) to 0.
      {0xB3, 0x2A00, 0x0310, 0x8070, 0x90, 0x2B, "OTIR, carry, N set"},
      // 5Ah + (C + 1 = 11h) = 6Bh: no carry; B 5 -> 4; P = even(3 ^ 4) = 0,
      // flipped by the odd parity of B's low bits (4).
      {0xB2, 0x1000, 0x0510, 0x9000, 0x00, 0x04, "INIR, no carry"},
      // 5Ah + B1h = 10Bh: carry, N clear; B 10h -> 0Fh; B + 1 = 10h carries
      // out of the low digit: H; its low bits (0) leave P = even(3 ^ 0Fh) = 1.
      {0xB2, 0x2000, 0x10B0, 0x9000, 0x00, 0x35, "INIR, carry, N clear, half carry"},
      // 80h + L after the decrement (80h) = 100h: carry, N set; B 11h -> 10h;
      // B - 1 = 0Fh borrows from the low digit: H; P = even(0 ^ 10h) = 0,
      // flipped by the odd parity of 7.
      {0xBB, 0x0000, 0x1120, 0x8081, 0x80, 0x17, "OTDR, carry, N set, half borrow"},
      // 5Ah + (C - 1 = FFh) = 159h: carry, N clear; B 2 -> 1; P = even(1 ^ 1)
      // = 1, flipped by the odd parity of B + 1 = 2.
      {0xBA, 0x0800, 0x0200, 0x9000, 0x00, 0x09, "INDR, carry, N clear"},
      // LDIR: P (BC not 0), bits 5 and 3 from 28h instead of A + byte = 0.
      {0xB0, 0x2800, 0x0002, 0x8000, 0x00, 0x2C, "LDIR"},
      {0xB8, 0x2000, 0x0002, 0x8000, 0x00, 0x24, "LDDR"},
      // CPIR: 0 - 1: S, H, N, P; bit 3 from 08h.
      {0xB1, 0x0800, 0x0002, 0x8000, 0x01, 0x9E, "CPIR"},
      {0xB9, 0x2800, 0x0002, 0x8000, 0x01, 0xBE, "CPDR"},
  };
  for (const auto& c : cases) {
    std::memset(b.ram, 0, sizeof(b.ram));
    b.load(c.pc, {0xED, c.op});
    b.ram[c.hl] = c.byte;
    set_reg(Z80_PC, c.pc);
    set_reg(Z80_AF, 0x0000);
    set_reg(Z80_BC, c.bc);
    set_reg(Z80_DE, 0xA000);
    set_reg(Z80_HL, c.hl);
    EXPECT_EQ(step(), 21) << c.what;
    EXPECT_EQ(reg(Z80_PC), c.pc) << c.what;
    EXPECT_EQ(reg(Z80_AF) & 0xFF, c.expected_f) << c.what;
    z80_context saved;
    z80_get_context(&saved);
    EXPECT_EQ(saved.wz.w, static_cast<uint16_t>(c.pc + 1)) << c.what;
  }
}

// The last step of INIR/OTIR does not repeat: S, Z, 5 and 3 from B, N from
// bit 7 of the byte, H and C from the carry of byte + k, P from the parity of
// ((byte + k) & 7) xor B; MEMPTR from the port address.
TEST_F(Z80, LastBlockIoStepFlags) {
  // INIR at B = 1, C = B1h: 5Ah + B2h = 10Ch carries; B 0: Z; P = even(4) = 0.
  b.load(0x2800, {0xED, 0xB2});
  set_reg(Z80_PC, 0x2800);
  set_reg(Z80_AF, 0x0000);
  set_reg(Z80_BC, 0x01B1);
  set_reg(Z80_HL, 0x9000);
  EXPECT_EQ(step(), 16);
  EXPECT_EQ(reg(Z80_PC), 0x2802);
  EXPECT_EQ(reg(Z80_AF) & 0xFF, 0x40 | 0x10 | 0x01);
  z80_context saved;
  z80_get_context(&saved);
  EXPECT_EQ(saved.wz.w, 0x01B2);
}

// POP AF loads F without writing flags through the ALU, so SCF after it sees
// Q = 0 and ORs F's bits 5 and 3 into A's; after an ALU write it takes A's alone.
TEST_F(Z80, PopAfLeavesQClear) {
  struct q_case {
    std::vector<uint8_t> bytes;
    int instructions;
    uint8_t expected_f;
    const char* what;
  } cases[] = {
      {{0xF1, 0x37}, 2, 0x29, "POP AF; SCF"},
      {{0xDD, 0xF1, 0x37}, 2, 0x29, "DD POP AF; SCF"},
      {{0xFD, 0xF1, 0x3F}, 2, 0x38, "FD POP AF; CCF"},  // C was set: H set, C clear
      {{0xF1, 0xB7, 0x37}, 3, 0x45, "POP AF; OR A; SCF: A's bits only"},
  };
  for (const auto& c : cases) {
    std::memset(b.ram, 0, sizeof(b.ram));
    b.load(0xF000, {0x29, 0x00});  // F 29h, A 00h
    std::copy(c.bytes.begin(), c.bytes.end(), b.ram + 0x100);
    set_reg(Z80_PC, 0x100);
    set_reg(Z80_SP, 0xF000);
    for (int i = 0; i < c.instructions; ++i) step();
    EXPECT_EQ(reg(Z80_AF) & 0xFF, c.expected_f) << c.what;
  }
}

// Every ED opcode without an instruction is an 8-cycle no-op that touches no
// register but R and PC.
TEST_F(Z80, UndefinedEdOpcodesAreNoOps) {
  std::vector<int> undefined;
  for (int op = 0x00; op < 0x40; ++op) undefined.push_back(op);
  for (int op = 0x80; op < 0x100; ++op) {
    const bool block = op >= 0xA0 && op < 0xC0 && (op & 7) < 4;
    if (!block) undefined.push_back(op);
  }
  undefined.push_back(0x77);
  undefined.push_back(0x7F);
  for (int op : undefined) {
    b.load(0x100, {0xED, static_cast<uint8_t>(op)});
    set_reg(Z80_PC, 0x100);
    set_reg(Z80_AF, 0x12D7);
    set_reg(Z80_BC, 0x3456);
    set_reg(Z80_HL, 0x789A);
    EXPECT_EQ(step(), 8) << std::hex << op;
    EXPECT_EQ(reg(Z80_PC), 0x102) << std::hex << op;
    EXPECT_EQ(reg(Z80_AF), 0x12D7) << std::hex << op;
    EXPECT_EQ(reg(Z80_BC), 0x3456) << std::hex << op;
    EXPECT_EQ(reg(Z80_HL), 0x789A) << std::hex << op;
  }
}

// ---- Interrupts -----------------------------------------------------------------

// Runs EI; then a program of NOPs at 0100h with SP at F000h, in mode `im`.
void enable_at_0100(board& b, int im) {
  b.load(0x100, {0xFB, 0x00, 0x00, 0x00, 0x00});
  set_reg(Z80_PC, 0x100);
  set_reg(Z80_SP, 0xF000);
  set_reg(Z80_IM, im);
  step();  // EI and the NOP after it: interrupts are sampled only then
}

uint16_t stacked(const board& b) {
  const auto sp = static_cast<uint16_t>(reg(Z80_SP));
  return static_cast<uint16_t>(b.ram[sp] | (b.ram[static_cast<uint16_t>(sp + 1)] << 8));
}

TEST_F(Z80, InterruptModesAndVectors) {
  struct {
    int im;
    int vector;
    uint16_t expected_pc;
    int expected_cycles;
  } cases[] = {
      {0, 0xFF, 0x0038, 13},  // RST 38h from the bus
      {0, 0xD7, 0x0010, 13},  // RST 10h
      {1, 0x00, 0x0038, 13},  // the vector is ignored
      {2, 0x34, 0xBEEF, 19},  // handler address read from I x 256 + vector
      {0, 0xCD4567, 0x4567, 19},  // a whole CALL answered by the board
  };
  for (const auto& c : cases) {
    SetUp();
    enable_at_0100(b, c.im);
    set_reg(Z80_I, 0x12);
    b.ram[0x1234] = 0xEF;
    b.ram[0x1235] = 0xBE;
    ack_vector = c.vector;
    const int32_t* icount = cpu_get_info(z80_info, CPU_INFO_CYCLE_COUNTER).icount;
    set_line(0, CPU_LINE_ASSERT);  // taken at once between execute calls
    EXPECT_EQ(ack_calls, 1);
    EXPECT_EQ(reg(Z80_PC), c.expected_pc) << "IM " << c.im;
    EXPECT_EQ(stacked(b), 0x102);
    EXPECT_EQ(reg(Z80_IFF1), 0);
    EXPECT_EQ(reg(Z80_IFF2), 0);
    // The acceptance cycles are owed to the next execute call, which runs
    // that many fewer cycles of instructions.
    b.load(c.expected_pc, {0x00, 0x00});
    EXPECT_EQ(z80_execute(1), c.expected_cycles) << "IM " << c.im;
    EXPECT_EQ(reg(Z80_PC), c.expected_pc);
    EXPECT_EQ(*icount, 1 - c.expected_cycles);
    EXPECT_EQ(z80_execute(5), 8);
    EXPECT_EQ(reg(Z80_PC), c.expected_pc + 2);
    set_line(0, CPU_LINE_CLEAR);
  }
}

TEST_F(Z80, EnableInterruptsWaitsOneInstruction) {
  b.load(0x100, {0xFB, 0x00, 0x00});  // EI; NOP; NOP
  set_reg(Z80_PC, 0x100);
  set_reg(Z80_SP, 0xF000);
  set_reg(Z80_IM, 1);
  set_line(0, CPU_LINE_ASSERT);  // disabled: waits
  EXPECT_EQ(ack_calls, 0);
  // The instruction after EI runs before the line is sampled, in the same
  // execute call even when the cycles run out at the EI.
  EXPECT_EQ(z80_execute(1), 8);
  EXPECT_EQ(ack_calls, 0);
  EXPECT_EQ(reg(Z80_PC), 0x102);
  z80_execute(1);  // now the interrupt comes before the second NOP
  EXPECT_EQ(ack_calls, 1);
  EXPECT_EQ(stacked(b), 0x102);
}

TEST_F(Z80, PulseBetweenCallsAfterEiIsTaken) {
  b.load(0x100, {0xFB, 0x00, 0x00});
  set_reg(Z80_PC, 0x100);
  set_reg(Z80_SP, 0xF000);
  set_reg(Z80_IM, 1);
  z80_execute(4);  // ends after EI's shadow, never inside it
  set_line(0, CPU_LINE_ASSERT);
  set_line(0, CPU_LINE_CLEAR);
  EXPECT_EQ(ack_calls, 1);
  EXPECT_EQ(reg(Z80_PC), 0x38);
}

TEST_F(Z80, AssertWhileDisabledThenClearedIsLost) {
  set_reg(Z80_IM, 1);
  b.load(0, {0xFB, 0x00, 0x00});
  set_line(0, CPU_LINE_ASSERT);
  set_line(0, CPU_LINE_CLEAR);
  z80_execute(20);
  EXPECT_EQ(ack_calls, 0);
}

TEST_F(Z80, HeldLineIsTakenOnceAssertedLineAgainAfterReenable) {
  // Handler at 0038h: EI; RETI. Main program: NOPs.
  b.load(0x38, {0xFB, 0xED, 0x4D});
  for (int state : {CPU_LINE_HOLD, CPU_LINE_ASSERT}) {
    SetUp();
    enable_at_0100(b, 1);
    for (int i = 0; i < 16; ++i) b.ram[0x102 + i] = 0x00;
    set_line(0, state);
    z80_execute(200);
    if (state == CPU_LINE_HOLD) {
      EXPECT_EQ(ack_calls, 1);
      EXPECT_EQ(cpu_input_state(z80_info, 0), CPU_LINE_CLEAR);
    } else {
      EXPECT_GT(ack_calls, 3);  // taken again each time the handler re-enables
      EXPECT_EQ(cpu_input_state(z80_info, 0), CPU_LINE_ASSERT);
    }
  }
  set_line(0, CPU_LINE_CLEAR);
}

TEST_F(Z80, RetnCopyingIff2TakesTheWaitingLineAfterIt) {
  // IFF1 clear, IFF2 set, the line asserted: the NOPs run with the line
  // waiting; RETN sets IFF1 from IFF2 and the interrupt comes before the
  // instruction RETN returns to, within the same execute call.
  b.load(0x100, {0x00, 0x00, 0x00, 0xED, 0x45});  // NOP x3; RETN
  b.load(0x200, {0x00, 0x00});
  b.load(0x38, {0x76});  // HALT
  b.ram[0xEFFE] = 0x00;
  b.ram[0xEFFF] = 0x02;  // RETN returns to 0200h
  set_reg(Z80_PC, 0x100);
  set_reg(Z80_SP, 0xEFFE);
  set_reg(Z80_IM, 1);
  set_reg(Z80_IFF2, 1);
  set_line(0, CPU_LINE_ASSERT);
  EXPECT_EQ(ack_calls, 0);
  z80_execute(100);
  EXPECT_EQ(ack_calls, 1);
  EXPECT_EQ(stacked(b), 0x200);
  EXPECT_EQ(reg(Z80_PC), 0x39);  // halted after the HALT at 0038h
  set_line(0, CPU_LINE_CLEAR);
}

int pulsed_line = 0;

TEST_F(Z80, LineRaisedByHandlerDuringExecuteIsTakenAfterThatInstruction) {
  // OUT (0),A raises and at once clears a line from the port handler; the
  // processor takes it at the end of the OUT.
  cpumem_set_port_write([](uint16_t, uint8_t) {
    set_line(pulsed_line, CPU_LINE_ASSERT);
    set_line(pulsed_line, CPU_LINE_CLEAR);
  });
  for (int line : {0, CPU_INPUT_LINE_NMI}) {
    SetUp();
    pulsed_line = line;
    enable_at_0100(b, 1);
    b.load(0x102, {0xD3, 0x00, 0x00});
    b.load(0x38, {0x76});  // HALT in both handlers
    b.load(0x66, {0x76});
    z80_execute(30);
    EXPECT_EQ(reg(Z80_PC), line == 0 ? 0x39 : 0x67) << line;
    EXPECT_EQ(ack_calls, line == 0 ? 1 : 0) << line;
    EXPECT_EQ(stacked(b), 0x104) << line;  // the return address is after the OUT
  }
}

TEST_F(Z80, NmiDuringHaltReturnsAfterTheHalt) {
  enable_at_0100(b, 1);
  b.load(0x102, {0x76, 0x00});  // HALT
  b.load(0x66, {0xED, 0x45});   // RETN
  z80_execute(100);
  EXPECT_EQ(reg(Z80_PC), 0x103);  // halted, PC past the HALT
  const int halted_r = static_cast<int>(reg(Z80_R));
  z80_execute(40);  // NOPs while halted keep refreshing
  EXPECT_EQ((reg(Z80_R) - halted_r) & 0x7F, 10);
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(Z80_PC), 0x66);
  EXPECT_EQ(stacked(b), 0x103);
  EXPECT_EQ(reg(Z80_IFF1), 0);
  EXPECT_EQ(reg(Z80_IFF2), 1);
  EXPECT_EQ(z80_execute(1 + 11), 11 + 14);  // the NMI's 11 cycles are owed; then RETN
  EXPECT_EQ(reg(Z80_PC), 0x103);
  EXPECT_EQ(reg(Z80_IFF1), 1);
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

TEST_F(Z80, NmiIsEdgeTriggered) {
  b.load(0x66, {0xED, 0x45});
  for (int i = 0; i < 32; ++i) b.ram[0x200 + i] = 0x00;
  set_reg(Z80_PC, 0x200);
  set_reg(Z80_SP, 0xF000);
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(Z80_PC), 0x66);
  z80_execute(1 + 11);  // RETN
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);  // still high: no new edge
  EXPECT_EQ(reg(Z80_PC), 0x200);
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  z80_pulse_nmi();  // the shared helper reaches the registered core
  EXPECT_EQ(reg(Z80_PC), 0x66);
  EXPECT_EQ(cpu_get_int(z80_info, CPU_INFO_NMI_STATE), CPU_LINE_CLEAR);
}

TEST_F(Z80, SharedAcknowledgeClearsLineZero) {
  cpu_info_value v{};
  v.irq_callback = &z80_irq_ack_clear;
  z80_set_info(CPU_INFO_IRQ_CALLBACK, &v);
  enable_at_0100(b, 0);
  set_line(0, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(Z80_PC), 0x38);  // 0xFF on the bus: RST 38h
  EXPECT_EQ(cpu_input_state(z80_info, 0), CPU_LINE_CLEAR);
}

TEST_F(Z80, ZeroedCounterEndsExecuteAfterTheInstruction) {
  cpumem_set_port_write([](uint16_t, uint8_t) { *cpu_get_info(z80_info, CPU_INFO_CYCLE_COUNTER).icount = 0; });
  b.load(0, {0x00, 0xD3, 0x00, 0x00, 0x00});
  EXPECT_GE(z80_execute(1000), 1000);
  EXPECT_EQ(reg(Z80_PC), 3);
}

// A jump to itself (JR $, JP $, JR $ behind a prefix) spends a run as its
// turns one at a time do: the same cycles, refresh counter and PC.
TEST_F(Z80, JumpToItselfSpendsTheRunAsItsTurnsDo) {
  struct jump_case {
    const char* name;
    std::initializer_list<uint8_t> code;  // at 0x100
  };
  const jump_case cases[] = {
      {"JR $", {0x18, 0xFE}},
      {"JP $", {0xC3, 0x00, 0x01}},
      {"DD JR $-2 (then JR $)", {0xDD, 0x18, 0xFE}},
      {"DD JP to its prefix", {0xDD, 0xC3, 0x00, 0x01}},
  };
  for (const jump_case& k : cases) {
    for (int budget : {1, 12, 100, 9999}) {
      auto run = [&](bool by_steps) {
        fresh_core(&recording_ack);
        b.load(0x100, k.code);
        set_reg(Z80_PC, 0x100);
        int spent = 0;
        if (by_steps) {
          while (spent < budget) spent += step();
        } else {
          spent = z80_execute(budget);
        }
        return std::vector<int64_t>{spent, reg(Z80_R), reg(Z80_PC)};
      };
      EXPECT_EQ(run(false), run(true)) << k.name << " for " << budget;
    }
  }
  // An interrupt the loop waits for is still taken at the next call.
  fresh_core(&recording_ack);
  b.load(0x100, {0xFB, 0x18, 0xFE});  // EI; JR $
  b.load(0x38, {0x18, 0xFE});         // IM 0/1 handler at 38h: JR $
  set_reg(Z80_PC, 0x100);
  set_reg(Z80_SP, 0x8000);
  z80_execute(1000);
  EXPECT_EQ(reg(Z80_PC), 0x101);
  set_line(0, CPU_LINE_ASSERT);
  z80_execute(1000);
  EXPECT_EQ(reg(Z80_PC), 0x38);
}

// ---- Several processors ------------------------------------------------------------

// A small program mixing memory, stack, flags and the alternate set; it loops
// forever so that any cycle budget can be split.
void load_mixer(board& b, uint8_t seed) {
  b.load(0, {0x31, 0x00, 0xF0,        // LD SP,F000h
             0x21, 0x00, 0x80,        // LD HL,8000h
             0x3E, seed,              // LD A,seed
             0x86,                    // loop: ADD A,(HL)
             0x77,                    // LD (HL),A
             0x23,                    // INC HL
             0xCB, 0x17,              // RL A
             0xF5, 0xD9, 0x04, 0xD9,  // PUSH AF; EXX; INC B; EXX
             0xF1, 0x08, 0x27, 0x08,  // POP AF; EX AF,AF'; DAA; EX AF,AF'
             0xED, 0xA0,              // LDI
             0x18, 0xEE});            // JR loop
}

TEST(Z80Context, TwoProcessorsSwappedMatchOneAtATime) {
  const size_t size = static_cast<size_t>(cpu_get_int(z80_info, CPU_INFO_CONTEXT_SIZE));
  auto run_alone = [&](int slot, uint8_t seed, board& b) {
    b.map(slot);
    load_mixer(b, seed);
    fresh_core();
    int total = 0;
    while (total < 50'000) total += z80_execute(777);
    std::vector<uint8_t> out(size);
    z80_get_context(out.data());
    return out;
  };
  auto alone0 = std::make_unique<board>(0);
  auto alone1 = std::make_unique<board>(1);
  const auto ctx0 = run_alone(0, 0x11, *alone0);
  const auto ctx1 = run_alone(1, 0x77, *alone1);

  auto b0 = std::make_unique<board>(0);
  load_mixer(*b0, 0x11);
  auto b1 = std::make_unique<board>(1);
  load_mixer(*b1, 0x77);
  std::vector<uint8_t> c0(size), c1(size);
  cpumem_select_cpu(0);
  fresh_core();
  z80_get_context(c0.data());
  cpumem_select_cpu(1);
  fresh_core();
  z80_get_context(c1.data());
  int t0 = 0, t1 = 0;
  while (t0 < 50'000 || t1 < 50'000) {
    if (t0 < 50'000) {
      cpumem_select_cpu(0);
      z80_set_context(c0.data());
      t0 += z80_execute(777);
      z80_get_context(c0.data());
    }
    if (t1 < 50'000) {
      cpumem_select_cpu(1);
      z80_set_context(c1.data());
      t1 += z80_execute(777);
      z80_get_context(c1.data());
    }
  }
  // Compare registers (the callback pointer and counters match too).
  EXPECT_EQ(c0, ctx0);
  EXPECT_EQ(c1, ctx1);
  EXPECT_EQ(std::memcmp(b0->ram, alone0->ram, sizeof(b0->ram)), 0);
  EXPECT_EQ(std::memcmp(b1->ram, alone1->ram, sizeof(b1->ram)), 0);
  EXPECT_NE(c0, c1);
  cpumem_select_cpu(0);
}

}  // namespace
