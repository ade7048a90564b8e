// The Z180 against the kit's Z80 on random programs: both execute the Z80
// instruction set, so the registers and memory must agree after every
// instruction. The first program mix holds unprefixed loads, arithmetic,
// logic, rotates, 16-bit operations, exchanges and stack operations; the
// second the CB, DD/FD, DD CB/FD CB and ED groups, without the Z180's own
// instructions (IN0, OUT0, TST, MLT, the OTIM family, SLP) and without
// ports, jumps, returns and the repeating block forms. F must agree too,
// except for bits 5 and 3 where the Z180 core settles them its own way (CP,
// RRCA, ADD HL/IX/IY, SCF, CCF, ADC/SBC HL, BIT after CB); R must agree except
// after an index form, which advances it by 3 here and by 2 on the Z80.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "tests/cpu/cores/z180/z180_board.h"

namespace {

constexpr uint16_t kCodeEnd = 0x1000;  // programs below, data above

struct machine {
  int slot;
  std::unique_ptr<uint8_t[]> ram{new uint8_t[0x10000]()};
  explicit machine(int s) : slot(s) {
    cpumem_select_cpu(slot);
    cpumem_set_bus16_le();
    z180_test::map_ram(0, 0xFFFF, ram.get());
    cpumem_finish_map();
  }
};

// The two register numberings, pair by pair.
struct pair_numbers {
  int z80, z180;
};
constexpr pair_numbers kPairs[] = {
    {Z80_PC, Z180_PC},   {Z80_SP, Z180_SP},   {Z80_AF, Z180_AF},   {Z80_BC, Z180_BC},
    {Z80_DE, Z180_DE},   {Z80_HL, Z180_HL},   {Z80_IX, Z180_IX},   {Z80_IY, Z180_IY},
    {Z80_AF2, Z180_AF2}, {Z80_BC2, Z180_BC2}, {Z80_DE2, Z180_DE2}, {Z80_HL2, Z180_HL2},
    {Z80_R, Z180_R},
};

int64_t z80_reg(int n) { return cpu_get_int(z80_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
int64_t z180_reg(int n) { return cpu_get_int(z180_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }
void set_both(const pair_numbers& p, int64_t v) {
  cpu_set_int(z80_info, CPU_INFO_REGISTER + static_cast<uint32_t>(p.z80), v);
  cpu_set_int(z180_info, CPU_INFO_REGISTER + static_cast<uint32_t>(p.z180), v);
}

// Opcodes of the mix: everything unprefixed but jumps, calls, returns,
// restarts, HALT, DI/EI, ports and the prefixes.
std::vector<uint8_t> mix_opcodes() {
  std::vector<uint8_t> ops;
  for (int op = 0; op < 0xC0; ++op) {
    const bool relative_jump = op == 0x10 || op == 0x18 || op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38;
    if (relative_jump || op == 0x76) continue;
    ops.push_back(static_cast<uint8_t>(op));
  }
  for (int op : {0xC1, 0xC5, 0xC6, 0xCE, 0xD1, 0xD5, 0xD6, 0xD9, 0xDE, 0xE1, 0xE3, 0xE5, 0xE6, 0xEB, 0xEE,
                 0xF1, 0xF5, 0xF6, 0xF9, 0xFE})
    ops.push_back(static_cast<uint8_t>(op));
  return ops;
}

// Operand bytes by opcode: 16-bit operands point into the data area.
int operand_bytes(uint8_t op) {
  switch (op) {
    case 0x01: case 0x11: case 0x21: case 0x31:
    case 0x22: case 0x2A: case 0x32: case 0x3A: return 2;
    default: break;
  }
  if ((op & 0xC7) == 0x06 || (op & 0xC7) == 0xC6) return 1;  // LD r,n and the ALU with n
  return 0;
}

// Where the Z180 settles bits 5 and 3 differently.
bool f5_f3_settled_apart(uint8_t op) {
  return (op >= 0xB8 && op <= 0xBF) || op == 0xFE || op == 0x0F || op == 0x37 || op == 0x3F ||
         (op & 0xCF) == 0x09;
}

// Keeps the address registers off the program: a value there is moved into
// the data area in both processors alike.
// IX and IY stay far enough inside for any displacement.
void keep_pointers_in_data() {
  for (const pair_numbers& p : {kPairs[1], kPairs[3], kPairs[4], kPairs[5]}) {
    const int64_t v = z180_reg(p.z180);
    if (v < kCodeEnd + 0x100 || v >= 0xFFFE) set_both(p, 0x8000 | (v & 0x7FFE));
  }
  for (const pair_numbers& p : {kPairs[6], kPairs[7]}) {
    const int64_t v = z180_reg(p.z180);
    if (v < kCodeEnd + 0x100 || v >= 0xFF00) set_both(p, 0x8000 | (v & 0x7FFE));
  }
}

// One instruction of a program: its bytes, the F bits to compare, and
// whether R must agree after it.
struct instruction {
  std::vector<uint8_t> bytes;
  int f_mask = 0xFF;
  bool same_r = true;
};

constexpr int kWithoutF5F3 = 0xD7;

uint16_t random_data_address(std::mt19937& rng) { return static_cast<uint16_t>(0x2000 + rng() % 0xCF00); }

void append_word(std::vector<uint8_t>& bytes, uint16_t w) {
  bytes.push_back(static_cast<uint8_t>(w));
  bytes.push_back(static_cast<uint8_t>(w >> 8));
}

instruction unprefixed(std::mt19937& rng, const std::vector<uint8_t>& ops) {
  instruction in;
  const uint8_t op = ops[rng() % ops.size()];
  in.bytes.push_back(op);
  const int n = operand_bytes(op);
  if (n == 1) in.bytes.push_back(static_cast<uint8_t>(rng()));
  else if (n == 2) append_word(in.bytes, random_data_address(rng));
  if (f5_f3_settled_apart(op)) in.f_mask = kWithoutF5F3;
  return in;
}

// Runs `programs` random programs of `length` instructions from `next` on
// both processors and compares them after every instruction.
template <typename Next>
void run_random_programs(uint32_t seed, int programs, int length, Next next) {
  machine kit(0), z180(1);
  std::mt19937 rng(seed);
  for (int program = 0; program < programs; ++program) {
    // The same memory and the same program in both.
    for (uint32_t a = kCodeEnd; a < 0x10000; ++a) kit.ram[a] = z180.ram[a] = static_cast<uint8_t>(rng());
    std::vector<instruction> code;
    uint16_t at = 0;
    for (int i = 0; i < length; ++i) {
      instruction in = next(rng);
      for (uint8_t byte : in.bytes) {
        kit.ram[at] = z180.ram[at] = byte;
        ++at;
      }
      code.push_back(std::move(in));
    }
    ASSERT_LT(at, kCodeEnd);

    cpumem_select_cpu(0);
    ASSERT_TRUE(cpu_clear_context(z80_info));
    z80_reset();
    cpumem_select_cpu(1);
    z180_reset();
    for (const pair_numbers& p : kPairs) set_both(p, static_cast<int64_t>(rng() & 0xFFFF));
    set_both(kPairs[0], 0);   // PC
    set_both(kPairs[12], 0);  // R
    keep_pointers_in_data();

    for (size_t i = 0; i < code.size(); ++i) {
      const instruction& in = code[i];
      cpumem_select_cpu(0);
      z80_execute(1);
      cpumem_select_cpu(1);
      z180_execute(1);
      for (const pair_numbers& p : kPairs) {
        if (p.z180 == Z180_R && !in.same_r) continue;
        const int64_t mask = p.z180 == Z180_AF ? 0xFF00 | in.f_mask : 0xFFFF;
        ASSERT_EQ(z80_reg(p.z80) & mask, z180_reg(p.z180) & mask)
            << "program " << program << ", instruction " << i << " (" << std::hex << int{in.bytes[0]} << " "
            << int{in.bytes.size() > 1 ? in.bytes[1] : 0} << " " << int{in.bytes.size() > 3 ? in.bytes[3] : 0}
            << "), register " << std::dec << p.z180;
      }
      // Continue from the same F and R.
      set_both(kPairs[2], z180_reg(Z180_AF));
      set_both(kPairs[12], z180_reg(Z180_R));
      keep_pointers_in_data();
    }
    for (uint32_t a = 0; a < 0x10000; ++a)
      ASSERT_EQ(kit.ram[a], z180.ram[a]) << "program " << program << ", address " << std::hex << a;
  }
}

TEST(Z180AgainstZ80, RandomUnprefixedProgramsAgree) {
  const std::vector<uint8_t> ops = mix_opcodes();
  run_random_programs(0x2180, 200, 300, [&ops](std::mt19937& rng) { return unprefixed(rng, ops); });
}

// ---- The prefixed groups -----------------------------------------------------------------------

// The ED bytes both processors execute alike: ADC/SBC HL, the word loads,
// NEG, the I and R loads, RRD/RLD, the single-step block transfers and
// compares, and bytes that do nothing on either.
std::vector<uint8_t> ed_opcodes() {
  std::vector<uint8_t> ops = {0x44, 0x54, 0x47, 0x4F, 0x57, 0x5F, 0x67, 0x6F, 0xA0, 0xA1, 0xA8, 0xA9,
                              0x77, 0x7F, 0x80, 0x9F, 0xC0, 0xD5, 0xEE, 0xFF};
  for (int p = 0; p < 4; ++p)
    for (int op : {0x42, 0x4A, 0x43, 0x4B}) ops.push_back(static_cast<uint8_t>(op + 16 * p));
  return ops;
}

instruction extended(std::mt19937& rng, const std::vector<uint8_t>& ops) {
  instruction in;
  const uint8_t op = ops[rng() % ops.size()];
  in.bytes = {0xED, op};
  if ((op & 0xC7) == 0x43) append_word(in.bytes, random_data_address(rng));
  if ((op & 0xC7) == 0x42) in.f_mask = kWithoutF5F3;
  return in;
}

instruction bit_group(std::mt19937& rng) {
  instruction in;
  const auto op = static_cast<uint8_t>(rng());
  in.bytes = {0xCB, op};
  if ((op & 0xC0) == 0x40) in.f_mask = kWithoutF5F3;  // BIT: only the tested bit reaches F5 and F3
  return in;
}

// The memory operand of the unprefixed opcode, which becomes (IX+d).
bool names_memory(uint8_t op) {
  if (op == 0x34 || op == 0x35 || op == 0x36) return true;
  if (op >= 0x40 && op < 0x80) return op != 0x76 && ((op & 7) == 6 || ((op >> 3) & 7) == 6);
  return op >= 0x80 && op < 0xC0 && (op & 7) == 6;
}

instruction indexed(std::mt19937& rng, const std::vector<uint8_t>& ops) {
  instruction in;
  in.same_r = false;
  const uint8_t prefix = rng() & 1 ? 0xDD : 0xFD;
  if (rng() % 4 == 0) {  // DD CB d op
    in.bytes = {prefix, 0xCB, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    return in;
  }
  const uint8_t op = ops[rng() % ops.size()];
  in.bytes = {prefix, op};
  if (names_memory(op)) {
    in.bytes.push_back(static_cast<uint8_t>(rng()));
    if (op == 0x36) in.bytes.push_back(static_cast<uint8_t>(rng()));
  } else {
    const int n = operand_bytes(op);
    if (n == 1) in.bytes.push_back(static_cast<uint8_t>(rng()));
    else if (n == 2) append_word(in.bytes, random_data_address(rng));
  }
  if (f5_f3_settled_apart(op)) in.f_mask = kWithoutF5F3;
  return in;
}

TEST(Z180AgainstZ80, RandomPrefixedProgramsAgree) {
  const std::vector<uint8_t> ops = mix_opcodes();
  const std::vector<uint8_t> ed = ed_opcodes();
  run_random_programs(0x180ED, 200, 300, [&](std::mt19937& rng) {
    switch (rng() % 4) {
      case 0: return bit_group(rng);
      case 1: return extended(rng, ed);
      case 2: return indexed(rng, ops);
      default: return unprefixed(rng, ops);
    }
  });
}

}  // namespace
