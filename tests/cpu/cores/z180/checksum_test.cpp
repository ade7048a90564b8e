// The checksum program gives its hand-worked result in a flat 64 KB map, in a
// 21-bit map with the bank area moved, and as two processors whose contexts
// are swapped around uneven slices.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "tests/cpu/cores/z180/checksum_program.h"
#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_checksum;

struct ram64 {
  std::unique_ptr<uint8_t[]> bytes{new uint8_t[0x10000]()};
  uint8_t* get() { return bytes.get(); }
  uint8_t& operator[](uint32_t a) { return bytes[a]; }
};

// A flat map: the program at physical = logical 0000h.
void map_flat(int slot, ram64& ram) {
  cpumem_select_cpu(slot);
  cpumem_set_bus16_le();
  z180_test::map_ram(0, 0xFFFF, ram.get());
  cpumem_finish_map();
  const auto program = image(false);
  std::copy(program.begin(), program.end(), ram.get());
}

// A 21-bit map with RAM at 00000h and at 80000h; BBR 80h puts the bank area
// (logical pages 0 to 14) at 80000h, so the program runs from there. The
// low RAM holds HALTs: a fetch that missed the bank would stop at once.
void map_banked(int slot, ram64& low, ram64& bank) {
  cpumem_select_cpu(slot);
  cpumem_set_bus21_be();
  z180_test::map_ram(0x00000, 0x0FFFF, low.get());
  z180_test::map_ram(0x80000, 0x8FFFF, bank.get());
  cpumem_finish_map();
  std::fill(low.get(), low.get() + 0x10000, uint8_t{0x76});
  const auto program = image(false);
  std::copy(program.begin(), program.end(), bank.get());
}

void move_bank_area() { cpu_set_int(z180_info, CPU_INFO_REGISTER + Z180_IO + Z180_BBR, 0x80); }

int64_t reg(int n) { return cpu_get_int(z180_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n)); }

uint16_t word_at(ram64& ram, uint16_t a) { return static_cast<uint16_t>(ram[a] | (ram[a + 1u] << 8)); }

void expect_result(ram64& ram, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(ram[kResult], kFold);
  EXPECT_EQ(word_at(ram, kResult + 1), kSum);
  EXPECT_EQ(ram[kCount], kBit7Count);
  EXPECT_EQ(ram[kCount + 1], kReversedFold);
  EXPECT_EQ(word_at(ram, kDiffAt), kDifference);
  EXPECT_EQ(word_at(ram, kDiffAt + 2), kProduct);
  for (size_t i = 0; i < kRotated.size(); ++i) {
    EXPECT_EQ(ram[kRotatedAt + i], kRotated[i]) << i;
    EXPECT_EQ(ram[kRotatedAt + 0x10 + i], kRotated[i]) << i;
  }
}

void expect_registers() {
  EXPECT_EQ(reg(Z180_PC), kHaltAddress);
  EXPECT_EQ(reg(Z180_HALT), 1);
  EXPECT_EQ(reg(Z180_AF), kFinalAf);
  EXPECT_EQ(reg(Z180_HL), kFinalHl);
  EXPECT_EQ(reg(Z180_DE), kFinalDe);
  EXPECT_EQ(reg(Z180_BC), 0);
  EXPECT_EQ(reg(Z180_IX), kFinalIx);
  EXPECT_EQ(reg(Z180_IY), kFinalIy);
  EXPECT_EQ(reg(Z180_SP), kStack);
}

void run_to_halt() {
  for (int i = 0; i < 10000 && reg(Z180_HALT) == 0; ++i) z180_execute(100);
}

TEST(Z180Checksum, FlatMap) {
  ram64 ram;
  map_flat(0, ram);
  z180_reset();
  run_to_halt();
  expect_registers();
  expect_result(ram, "flat");
}

TEST(Z180Checksum, BankAreaMovedIn21BitMap) {
  ram64 low, bank;
  map_banked(0, low, bank);
  z180_reset();
  move_bank_area();
  run_to_halt();
  expect_registers();
  expect_result(bank, "bank area at 80000h");
  EXPECT_EQ(low[kResult], 0x76);
  EXPECT_EQ(low[kStack - 2], 0x76);
}

TEST(Z180Checksum, TwoContextsSwappedAroundUnevenSlices) {
  ram64 flat, low, bank;
  const size_t size = static_cast<size_t>(cpu_get_int(z180_info, CPU_INFO_CONTEXT_SIZE));
  std::vector<uint8_t> first(size), second(size);

  map_flat(0, flat);
  z180_reset();
  z180_get_context(first.data());
  map_banked(1, low, bank);
  z180_reset();
  move_bank_area();  // travels in the second context
  z180_get_context(second.data());

  const int slices_a[] = {7, 13, 50, 3, 101, 29};
  const int slices_b[] = {41, 1, 17, 88, 5};
  auto halted = [](const std::vector<uint8_t>& context) {
    z180_context c;
    std::memcpy(&c, context.data(), sizeof c);
    return c.halt == 1;
  };
  for (int i = 0; i < 100000 && !(halted(first) && halted(second)); ++i) {
    cpu_execute_in_slot(z180_info, 0, first.data(), slices_a[i % 6]);
    cpu_execute_in_slot(z180_info, 1, second.data(), slices_b[i % 5]);
  }
  z180_set_context(first.data());
  expect_registers();
  expect_result(flat, "first processor");
  z180_set_context(second.data());
  expect_registers();
  expect_result(bank, "second processor");
}

}  // namespace
