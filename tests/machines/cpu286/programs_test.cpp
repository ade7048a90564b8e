// Hand-assembled programs run to the host's stop hook: registers, memory
// and total clocks against values worked out from the clock tables.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

I286State& S = i286_state;
constexpr uint32_t kData = machine::kDataSegment << 4;

TEST(I286Programs, PackedBcdAdder) {
  machine m;
  m.code({
      0xBE, 0x00, 0x00,              // MOV SI,0          2
      0xBF, 0x10, 0x00,              // MOV DI,0x10       2
      0xBB, 0x20, 0x00,              // MOV BX,0x20       2
      0xB9, 0x04, 0x00,              // MOV CX,4          2
      0xF8,                          // CLC               2
      0x8A, 0x04,                    // loop: MOV AL,[SI] 5
      0x12, 0x05,                    // ADC AL,[DI]       7
      0x27,                          // DAA               3
      0x88, 0x07,                    // MOV [BX],AL       3
      0x46, 0x47, 0x43,              // INC SI, DI, BX    2 each
      0xE2, 0xF4,                    // LOOP loop         8 taken, 4 not
      0xEA, 0x00, 0x00, 0x00, 0xF8,  // JMP F800:0000     11, then the NOP 3
  });
  m.load(kData + 0x00, {0x46, 0x37, 0x28, 0x19});  // 19283746
  m.load(kData + 0x10, {0x88, 0x77, 0x66, 0x55});  // 55667788
  ASSERT_TRUE(m.run_to_stop(37));
  const std::vector<uint8_t> sum(m.ram.get() + kData + 0x20, m.ram.get() + kData + 0x24);
  EXPECT_EQ(sum, (std::vector<uint8_t>{0x34, 0x15, 0x95, 0x74}));  // 74951534
  EXPECT_EQ(S.si, 4);
  EXPECT_EQ(S.di, 0x14);
  EXPECT_EQ(S.bx, 0x24);
  EXPECT_EQ(S.cx, 0);
  EXPECT_EQ(S.ax & 0xFF, 0x74);
  EXPECT_EQ(S.flags & I286_CF, 0);
  EXPECT_EQ(S.cs, 0xF800);
  EXPECT_EQ(S.ip, 1);
  // 10 + 4 x 24 + 3 x 8 + 4 + 11 + 3
  EXPECT_EQ(i286_clocks64(), 148);
}

TEST(I286Programs, IntAndIretThroughOurVectorTable) {
  machine m;
  m.code({
      0xB8, 0x05, 0x00,              // MOV AX,5          2
      0xBB, 0x00, 0x00,              // MOV BX,0          2
      0xB9, 0x03, 0x00,              // MOV CX,3          2
      0xCD, 0x60,                    // loop: INT 60h     3 + 20
      0xE2, 0xFC,                    // LOOP loop         8 / 4
      0xEA, 0x00, 0x00, 0x00, 0xF8,  // JMP F800:0000     11, NOP 3
  });
  m.load(linear(machine::kCodeSegment, 0x100), {0x40, 0x01, 0xC3, 0xCF});  // INC AX; ADD BX,AX; IRET
  m.vector(0x60, machine::kCodeSegment, 0x0100);
  S.flags = I286_IF;  // each IRET enables interrupts again and ends its slice
  ASSERT_TRUE(m.run_to_stop(1000));
  EXPECT_EQ(S.ax, 8);
  EXPECT_EQ(S.bx, 6 + 7 + 8);
  EXPECT_EQ(S.sp, 0x1000);
  EXPECT_EQ(S.flags, I286_IF);
  // 6 + 3 x (23 + 2 + 2 + 31) + 2 x 8 + 4 + 11 + 3
  EXPECT_EQ(i286_clocks64(), 214);
}

TEST(I286Programs, BoundCheckedTableWalk) {
  machine m;
  m.code({
      0x31, 0xC0,              // XOR AX,AX             2
      0x31, 0xF6,              // XOR SI,SI             2
      0x62, 0x36, 0x40, 0x00,  // loop: BOUND SI,[0x40] 13
      0x03, 0x84, 0x00, 0x00,  // ADD AX,[SI+0]         7
      0x46, 0x46,              // INC SI twice          2 each
      0xEB, 0xF4,              // JMP loop              7
  });
  m.load(linear(machine::kCodeSegment, 0x200), {0xEA, 0x00, 0x00, 0x00, 0xF8});  // INT 5: JMP F800:0000
  m.vector(5, machine::kCodeSegment, 0x0200);
  m.poke16(kData + 0x40, 0);  // bounds 0..6: four words
  m.poke16(kData + 0x42, 6);
  for (int i = 0; i < 4; ++i) m.poke16(kData + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(0x1111 * (i + 1)));
  ASSERT_TRUE(m.run_to_stop(50));
  EXPECT_EQ(S.ax, 0xAAAA);
  EXPECT_EQ(S.si, 8);
  EXPECT_EQ(S.sp, 0x1000 - 6);
  EXPECT_EQ(m.stack_word(0), 0x0008);  // INT 5 returns past the BOUND
  // 4 + 4 x 31 + (13 + 20) + 11 + 3
  EXPECT_EQ(i286_clocks64(), 175);
}

}  // namespace
