// The Konami core against the kit's 6809 on random programs of the part of
// the instruction set the two processors share: 8-bit loads, stores and
// arithmetic, 16-bit loads, stores, compares, ADDD and SUBD, 8-bit
// read-modify-write on A, B and memory, LEA, and short and long branches,
// with every indexed form the 6809 also has (PC-relative forms left out:
// the Konami processor counts their offset from another base). Each program
// is assembled into both encodings; the registers, CC and the position in
// the program must agree after every instruction, and memory at the end.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "cpu/cores/konami/konami.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"

namespace {

constexpr uint32_t kCodeEnd = 0x1000;  // programs below (fetches only), data above

// One processor's memory: its program, a block that reads of the code area
// see (zeros in both), a block that takes writes there (not compared), and
// the data area.
struct machine {
  std::unique_ptr<uint8_t[]> program{new uint8_t[kCodeEnd]()};
  std::unique_ptr<uint8_t[]> zeros{new uint8_t[kCodeEnd]()};
  std::unique_ptr<uint8_t[]> scratch{new uint8_t[kCodeEnd]()};
  std::unique_ptr<uint8_t[]> data{new uint8_t[0x10000]()};
  cpu_info_fn info;
  int slot;

  machine(int s, cpu_info_fn f) : info(f), slot(s) {
    cpumem_select_cpu(slot);
    cpumem_set_bus16_be();
    cpumem_map_fetch(0, kCodeEnd - 1, program.get());
    cpumem_map_read(0, kCodeEnd - 1, zeros.get());
    cpumem_map_write(0, kCodeEnd - 1, scratch.get());
    cpumem_map_fetch(kCodeEnd, 0xFFFF, data.get() + kCodeEnd);
    cpumem_map_read(kCodeEnd, 0xFFFF, data.get() + kCodeEnd);
    cpumem_map_write(kCodeEnd, 0xFFFF, data.get() + kCodeEnd);
    cpumem_finish_map();
    cpu_clear_context(info);
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  }
  void select() const { cpumem_select_cpu(slot); }
  int64_t reg(int n) const {
    select();
    return cpu_get_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n));
  }
  void set(int n, int64_t v) const {
    select();
    cpu_set_int(info, CPU_INFO_REGISTER + static_cast<uint32_t>(n), v);
  }
  void step() const {
    select();
    cpu_get_info(info, CPU_INFO_EXECUTE).execute(1);
  }
};

// Both processors number their registers alike: PC, S, CC, A, B, U, X, Y, DP.
static_assert(int{M6809_PC} == int{KONAMI_PC} && int{M6809_DP} == int{KONAMI_DP} && int{M6809_X} == int{KONAMI_X});

// ---- The shared instructions ---------------------------------------------------

// A register-and-memory instruction: the Konami immediate and memory
// opcodes (-1: no such form), the 6809 page prefix (0, 0x10 or 0x11) and
// its immediate-column opcode (direct +0x10, indexed +0x20, extended +0x30).
struct alu_op {
  int konami_imm, konami_mem;
  uint8_t prefix;
  uint8_t m6809;
  int imm_bytes;  // 1 or 2
};
constexpr alu_op kAluOps[] = {
    {0x10, 0x12, 0, 0x86, 1}, {0x11, 0x13, 0, 0xC6, 1},  // LDA, LDB
    {0x14, 0x16, 0, 0x8B, 1}, {0x15, 0x17, 0, 0xCB, 1},  // ADDA, ADDB
    {0x18, 0x1A, 0, 0x89, 1}, {0x19, 0x1B, 0, 0xC9, 1},  // ADCA, ADCB
    {0x1C, 0x1E, 0, 0x80, 1}, {0x1D, 0x1F, 0, 0xC0, 1},  // SUBA, SUBB
    {0x20, 0x22, 0, 0x82, 1}, {0x21, 0x23, 0, 0xC2, 1},  // SBCA, SBCB
    {0x24, 0x26, 0, 0x84, 1}, {0x25, 0x27, 0, 0xC4, 1},  // ANDA, ANDB
    {0x28, 0x2A, 0, 0x85, 1}, {0x29, 0x2B, 0, 0xC5, 1},  // BITA, BITB
    {0x2C, 0x2E, 0, 0x88, 1}, {0x2D, 0x2F, 0, 0xC8, 1},  // EORA, EORB
    {0x30, 0x32, 0, 0x8A, 1}, {0x31, 0x33, 0, 0xCA, 1},  // ORA, ORB
    {0x34, 0x36, 0, 0x81, 1}, {0x35, 0x37, 0, 0xC1, 1},  // CMPA, CMPB
    {-1, 0x3A, 0, 0x87, 1},   {-1, 0x3B, 0, 0xC7, 1},    // STA, STB
    {0x40, 0x41, 0, 0xCC, 2}, {0x42, 0x43, 0, 0x8E, 2},  // LDD, LDX
    {0x44, 0x45, 0x10, 0x8E, 2}, {0x46, 0x47, 0, 0xCE, 2},  // LDY, LDU
    {0x48, 0x49, 0x10, 0xCE, 2},                            // LDS
    {0x4A, 0x4B, 0x10, 0x83, 2}, {0x4C, 0x4D, 0, 0x8C, 2},  // CMPD, CMPX
    {0x4E, 0x4F, 0x10, 0x8C, 2}, {0x50, 0x51, 0x11, 0x83, 2},  // CMPY, CMPU
    {0x52, 0x53, 0x11, 0x8C, 2},                               // CMPS
    {0x54, 0x55, 0, 0xC3, 2}, {0x56, 0x57, 0, 0x83, 2},        // ADDD, SUBD
    {-1, 0x58, 0, 0xCD, 2}, {-1, 0x59, 0, 0x8F, 2}, {-1, 0x5A, 0x10, 0x8F, 2},  // STD, STX, STY
    {-1, 0x5B, 0, 0xCF, 2}, {-1, 0x5C, 0x10, 0xCF, 2},                          // STU, STS
};

// 8-bit read-modify-write: Konami A, B and memory opcodes, the 6809 low
// nibble (A 0x40+, B 0x50+, direct 0x00+, indexed 0x60+, extended 0x70+).
struct rmw_op {
  uint8_t konami_a, konami_b, konami_mem, m6809;
};
constexpr rmw_op kRmwOps[] = {
    {0x80, 0x81, 0x82, 0xF}, {0x83, 0x84, 0x85, 0x3}, {0x86, 0x87, 0x88, 0x0},  // CLR, COM, NEG
    {0x89, 0x8A, 0x8B, 0xC}, {0x8C, 0x8D, 0x8E, 0xA}, {0x90, 0x91, 0x92, 0xD},  // INC, DEC, TST
    {0x93, 0x94, 0x95, 0x4}, {0x96, 0x97, 0x98, 0x6}, {0x99, 0x9A, 0x9B, 0x7},  // LSR, ROR, ASR
    {0x9C, 0x9D, 0x9E, 0x8}, {0xA0, 0xA1, 0xA2, 0x9},                          // ASL, ROL
};

// Indexed forms: the Konami low nibble and row kind, the 6809 post-byte
// bits (register in bits 5-6 added later), operand bytes.
struct index_form {
  bool accumulator_row;  // Konami rows Ax/Bx/Dx/Ex instead of 2x/3x/5x/6x
  uint8_t konami_low;
  uint8_t m6809;
  int bytes;
};
constexpr index_form kIndexForms[] = {
    {false, 0x0, 0x80, 0}, {false, 0x1, 0x81, 0}, {false, 0x2, 0x82, 0}, {false, 0x3, 0x83, 0},  // ,R+ ,R++ ,-R ,--R
    {false, 0x4, 0x88, 1}, {false, 0x5, 0x89, 2}, {false, 0x6, 0x84, 0},                        // d8 d16 ,R
    {false, 0x9, 0x91, 0}, {false, 0xB, 0x93, 0}, {false, 0xC, 0x98, 1}, {false, 0xD, 0x99, 2},  // [,R++] [,--R] [d8] [d16]
    {false, 0xE, 0x94, 0},                                                                      // [,R]
    {true, 0x0, 0x86, 0}, {true, 0x1, 0x85, 0}, {true, 0x7, 0x8B, 0},                           // A,R B,R D,R
    {true, 0x8, 0x96, 0}, {true, 0x9, 0x95, 0}, {true, 0xF, 0x9B, 0},                           // [A,R] [B,R] [D,R]
};
// Register rows: X, Y, U, S.
constexpr uint8_t kKonamiRow[4] = {0x20, 0x30, 0x50, 0x60};
constexpr uint8_t kKonamiAccumulatorRow[4] = {0xA0, 0xB0, 0xD0, 0xE0};

struct instruction {
  std::vector<uint8_t> konami, m6809;
  int branch = 0;  // 0 none, 1 short, 2 long: the offset skips the next instruction
};

// A memory operand in both encodings: post-byte (Konami) or mode (6809).
void memory_operand(std::mt19937& rng, instruction& in, uint8_t konami_op, uint8_t prefix, uint8_t m6809_imm_col) {
  in.konami.push_back(konami_op);
  if (prefix) in.m6809.push_back(prefix);
  const auto byte = [&] { return static_cast<uint8_t>(rng()); };
  switch (rng() % 8) {
    case 0: {  // extended
      const uint8_t hi = byte(), lo = byte();
      in.konami.insert(in.konami.end(), {0x07, hi, lo});
      in.m6809.insert(in.m6809.end(), {static_cast<uint8_t>(m6809_imm_col + 0x30), hi, lo});
      return;
    }
    case 1: {  // direct
      const uint8_t lo = byte();
      in.konami.insert(in.konami.end(), {0xC4, lo});
      in.m6809.insert(in.m6809.end(), {static_cast<uint8_t>(m6809_imm_col + 0x10), lo});
      return;
    }
    case 2: {  // [extended]
      const uint8_t hi = byte(), lo = byte();
      in.konami.insert(in.konami.end(), {0x0F, hi, lo});
      in.m6809.insert(in.m6809.end(), {static_cast<uint8_t>(m6809_imm_col + 0x20), 0x9F, hi, lo});
      return;
    }
    default: break;
  }
  const index_form& f = kIndexForms[rng() % std::size(kIndexForms)];
  const unsigned r = rng() % 4;
  in.konami.push_back(static_cast<uint8_t>((f.accumulator_row ? kKonamiAccumulatorRow[r] : kKonamiRow[r]) | f.konami_low));
  in.m6809.push_back(static_cast<uint8_t>(m6809_imm_col + 0x20));
  in.m6809.push_back(static_cast<uint8_t>(f.m6809 | (r << 5)));
  for (int i = 0; i < f.bytes; ++i) {
    const uint8_t b = byte();
    in.konami.push_back(b);
    in.m6809.push_back(b);
  }
}

instruction random_instruction(std::mt19937& rng) {
  instruction in;
  const auto byte = [&] { return static_cast<uint8_t>(rng()); };
  switch (rng() % 10) {
    case 0: case 1: case 2: case 3: {
      const alu_op& op = kAluOps[rng() % std::size(kAluOps)];
      if (op.konami_imm >= 0 && rng() % 3 == 0) {
        in.konami.push_back(static_cast<uint8_t>(op.konami_imm));
        if (op.prefix) in.m6809.push_back(op.prefix);
        in.m6809.push_back(op.m6809);
        for (int i = 0; i < op.imm_bytes; ++i) {
          const uint8_t b = byte();
          in.konami.push_back(b);
          in.m6809.push_back(b);
        }
      } else {
        memory_operand(rng, in, static_cast<uint8_t>(op.konami_mem), op.prefix, op.m6809);
      }
      return in;
    }
    case 4: case 5: {
      const rmw_op& op = kRmwOps[rng() % std::size(kRmwOps)];
      switch (rng() % 3) {
        case 0: in.konami = {op.konami_a}; in.m6809 = {static_cast<uint8_t>(0x40 | op.m6809)}; return in;
        case 1: in.konami = {op.konami_b}; in.m6809 = {static_cast<uint8_t>(0x50 | op.m6809)}; return in;
        default: break;
      }
      // Memory forms: 6809 direct 0x0n, indexed 0x6n, extended 0x7n, so
      // the "immediate column" is 0x4n for the offsets of memory_operand
      // (direct +0x10 would give 0x5n): build it by hand instead.
      memory_operand(rng, in, op.konami_mem, 0, static_cast<uint8_t>(0x40 | op.m6809));
      // Correct the 6809 opcode for the direct form (0x5n -> 0x0n).
      if (in.m6809[0] == (0x50 | op.m6809)) in.m6809[0] = op.m6809;
      return in;
    }
    case 6: {  // LEAX, LEAY, LEAU, LEAS on an indexed form
      const unsigned which = rng() % 4;
      const index_form& f = kIndexForms[rng() % std::size(kIndexForms)];
      const unsigned r = rng() % 4;
      in.konami = {static_cast<uint8_t>(0x08 + which),
                   static_cast<uint8_t>((f.accumulator_row ? kKonamiAccumulatorRow[r] : kKonamiRow[r]) | f.konami_low)};
      static constexpr uint8_t kM6809Lea[4] = {0x30, 0x31, 0x33, 0x32};  // LEAX, LEAY, LEAU, LEAS
      in.m6809 = {kM6809Lea[which], static_cast<uint8_t>(f.m6809 | (r << 5))};
      for (int i = 0; i < f.bytes; ++i) {
        const uint8_t b = byte();
        in.konami.push_back(b);
        in.m6809.push_back(b);
      }
      return in;
    }
    default: {  // branches: condition k of 16
      const unsigned k = rng() % 16;
      const uint8_t m6809_short = static_cast<uint8_t>(0x20 + (k < 8 ? 2 * k : 2 * (k - 8) + 1));
      if (rng() % 2) {
        in.konami = {static_cast<uint8_t>((k < 8 ? 0x60 : 0x70) + k % 8), 0};
        in.m6809 = {m6809_short, 0};
        in.branch = 1;
      } else {
        in.konami = {static_cast<uint8_t>((k < 8 ? 0x68 : 0x78) + k % 8), 0, 0};
        if (k == 0) in.m6809 = {0x16, 0, 0};  // LBRA
        else in.m6809 = {0x10, m6809_short, 0, 0};
        in.branch = 2;
      }
      return in;
    }
  }
}

// Fills in the branch offsets: each branch skips the instruction after it.
void set_branch_offsets(std::vector<instruction>& program) {
  for (size_t i = 0; i < program.size(); ++i) {
    instruction& in = program[i];
    if (!in.branch) continue;
    const size_t k = i + 1 < program.size() ? program[i + 1].konami.size() : 0;
    const size_t m = i + 1 < program.size() ? program[i + 1].m6809.size() : 0;
    in.konami.back() = static_cast<uint8_t>(k);
    in.m6809.back() = static_cast<uint8_t>(m);
  }
}

// Start addresses of every instruction, and one past the end.
std::vector<uint16_t> lay_out(const std::vector<instruction>& program, bool konami, uint8_t* code) {
  std::vector<uint16_t> starts;
  uint16_t at = 0;
  for (const instruction& in : program) {
    starts.push_back(at);
    for (uint8_t b : konami ? in.konami : in.m6809) code[at++] = b;
  }
  starts.push_back(at);
  return starts;
}

int index_of(const std::vector<uint16_t>& starts, int64_t pc) {
  for (size_t i = 0; i < starts.size(); ++i)
    if (starts[i] == pc) return static_cast<int>(i);
  return -1;
}

TEST(KonamiAgainst6809, RandomProgramsOfTheSharedInstructionsAgree) {
  machine konami(0, konami_info), kit(1, m6809_info);
  std::mt19937 rng(0x5000);
  constexpr int kPrograms = 300;
  constexpr int kLength = 200;
  const int regs[] = {KONAMI_A, KONAMI_B, KONAMI_X, KONAMI_Y, KONAMI_U, KONAMI_S, KONAMI_DP, KONAMI_CC};

  long steps = 0;
  for (int p = 0; p < kPrograms; ++p) {
    std::vector<instruction> program;
    for (int i = 0; i < kLength; ++i) program.push_back(random_instruction(rng));
    set_branch_offsets(program);
    const auto konami_starts = lay_out(program, true, konami.program.get());
    const auto kit_starts = lay_out(program, false, kit.program.get());
    ASSERT_LT(kit_starts.back(), kCodeEnd);
    for (uint32_t a = kCodeEnd; a < 0x10000; ++a) konami.data[a] = kit.data[a] = static_cast<uint8_t>(rng());

    for (const int r : regs) {
      const int64_t v = static_cast<int64_t>(rng() & (r == KONAMI_A || r == KONAMI_B || r == KONAMI_DP || r == KONAMI_CC ? 0xFF : 0xFFFF));
      konami.set(r, v);
      kit.set(r, v);
    }
    konami.set(KONAMI_PC, 0);
    kit.set(M6809_PC, 0);

    for (int n = 0; n < kLength; ++n) {
      const int at = index_of(konami_starts, konami.reg(KONAMI_PC));
      if (at < 0 || at >= kLength) break;
      konami.step();
      kit.step();
      ++steps;
      const int k_next = index_of(konami_starts, konami.reg(KONAMI_PC));
      const int m_next = index_of(kit_starts, kit.reg(M6809_PC));
      ASSERT_EQ(k_next, m_next) << "program " << p << ", instruction " << at;
      bool same = true;
      for (const int r : regs) same = same && konami.reg(r) == kit.reg(r);
      if (!same) {
        std::string bytes;
        for (uint8_t b : program[static_cast<size_t>(at)].konami) bytes += testing::PrintToString(int(b)) + " ";
        for (const int r : regs)
          EXPECT_EQ(konami.reg(r), kit.reg(r)) << "register " << r << " after program " << p << ", instruction " << at
                                               << " (" << bytes << ")";
        FAIL();
      }
    }
    for (uint32_t a = kCodeEnd; a < 0x10000; ++a)
      ASSERT_EQ(konami.data[a], kit.data[a]) << "program " << p << ", address " << a;
  }
  // Branches skip some instructions; the rest must all have run.
  EXPECT_GT(steps, long{kPrograms} * kLength / 2);
}

}  // namespace
