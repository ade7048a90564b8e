// The Z180 against the kit's Z80 on random programs of unprefixed loads,
// arithmetic, logic, rotates, 16-bit operations, exchanges and stack
// operations: both execute the Z80 instruction set for these opcodes, so the
// registers and memory must agree after every instruction. F must agree too,
// except for bits 5 and 3 of the instructions whose undocumented bits the
// Z180 core settles its own way (CP, RRCA, ADD HL, SCF, CCF).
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
void keep_pointers_in_data() {
  for (const pair_numbers& p : {kPairs[1], kPairs[3], kPairs[4], kPairs[5]}) {
    const int64_t v = z180_reg(p.z180);
    if (v < kCodeEnd + 0x100 || v >= 0xFFFE) set_both(p, 0x8000 | (v & 0x7FFE));
  }
}

TEST(Z180AgainstZ80, RandomUnprefixedProgramsAgree) {
  machine kit(0), z180(1);
  std::mt19937 rng(0x2180);
  const std::vector<uint8_t> ops = mix_opcodes();
  constexpr int kPrograms = 200;
  constexpr int kLength = 300;

  for (int program = 0; program < kPrograms; ++program) {
    // The same memory and the same program in both.
    for (uint32_t a = kCodeEnd; a < 0x10000; ++a) kit.ram[a] = z180.ram[a] = static_cast<uint8_t>(rng());
    std::vector<uint8_t> opcodes;
    uint16_t at = 0;
    for (int i = 0; i < kLength; ++i) {
      const uint8_t op = ops[rng() % ops.size()];
      opcodes.push_back(op);
      kit.ram[at] = z180.ram[at] = op;
      ++at;
      const int n = operand_bytes(op);
      if (n == 1) {
        kit.ram[at] = z180.ram[at] = static_cast<uint8_t>(rng());
        ++at;
      } else if (n == 2) {
        const auto nn = static_cast<uint16_t>(0x2000 + rng() % 0xCF00);
        kit.ram[at] = z180.ram[at] = static_cast<uint8_t>(nn);
        kit.ram[at + 1] = z180.ram[at + 1] = static_cast<uint8_t>(nn >> 8);
        at = static_cast<uint16_t>(at + 2);
      }
    }

    cpumem_select_cpu(0);
    ASSERT_TRUE(cpu_clear_context(z80_info));
    z80_reset();
    cpumem_select_cpu(1);
    z180_reset();
    for (const pair_numbers& p : kPairs) set_both(p, static_cast<int64_t>(rng() & 0xFFFF));
    set_both(kPairs[0], 0);  // PC
    set_both(kPairs[12], 0);  // R
    keep_pointers_in_data();

    for (size_t i = 0; i < opcodes.size(); ++i) {
      const uint8_t op = opcodes[i];
      cpumem_select_cpu(0);
      z80_execute(1);
      cpumem_select_cpu(1);
      z180_execute(1);
      for (const pair_numbers& p : kPairs) {
        int64_t mask = 0xFFFF;
        if (p.z180 == Z180_AF && f5_f3_settled_apart(op)) mask = 0xFFD7;
        ASSERT_EQ(z80_reg(p.z80) & mask, z180_reg(p.z180) & mask)
            << "program " << program << ", instruction " << i << " (opcode " << std::hex << int{op}
            << "), register " << std::dec << p.z180;
      }
      // Continue from the same F.
      set_both(kPairs[2], z180_reg(Z180_AF));
      keep_pointers_in_data();
    }
    for (uint32_t a = 0; a < 0x10000; ++a)
      ASSERT_EQ(kit.ram[a], z180.ram[a]) << "program " << program << ", address " << std::hex << a;
  }
}

}  // namespace
