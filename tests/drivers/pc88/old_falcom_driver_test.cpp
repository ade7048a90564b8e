// The Falcom PC-8801 player: the parts, the address table, the game
// adjustments and the song request, through the registry and the sound task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/pc88/old_falcom_driver.h"
#include "drivers/pc88/pc88_family.h"
#include "tests/drivers/pc88/pc88_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

// Open puts a two-byte endless loop at 0xE000 ahead of the caller's items, so the CPU idles and
// RAM changes come from the driver. Each file has its own fill, 0x3C for parts and 0x5A for songs,
// which tells a test which copy wrote a byte last.
struct FalcomTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_pc88); }
  OldFalcomDriver* d() { return driver<OldFalcomDriver>(); }
  bool Open(const std::string& type, std::vector<Rom> roms = {}) {
    std::vector<uint8_t> song(0x3400, 0x5A);
    MakeArchive("falfix", {{"start.bin", {0x18, 0xFE}},  // JR $
                           {"part.bin", std::vector<uint8_t>(0x6000, 0x3C)}, {"song.bin", song}});
    roms.insert(roms.begin(), {"code", "start.bin", 0xE000});
    Entry("pc88", type, "falfix", roms);
    return Start();
  }
};

TEST_F(FalcomTest, FactoryAndRows) {
  const struct {
    const char* type;
    int form;
  } types[] = {{"romancia", 1}, {"xanadu", 2}, {"xanadu2", 3}, {"asteka2", 4}};
  for (const auto& t : types) {
    ASSERT_TRUE(Open(t.type));
    EXPECT_EQ(d()->GetForm(), t.form);
  }
  const struct {
    int form, part, row;
  } rows[] = {{1, 1, 0}, {1, 0, 1}, {1, 9, 1}, {2, 0, 1}, {2, 6, 7}, {2, 14, 15}, {2, 15, -1},
              {3, 3, 10}, {3, 8, 15}, {3, 9, -1}, {4, 0, 13}, {4, 2, 15}, {4, 3, -1}};
  // Form 1 separates part 1 from the others tested. The valid cases of forms 2, 3 and 4 add 1, 7
  // and 13 to the part, as in 3 + 7 = 10, and -1 marks a part without a row.
  for (const auto& r : rows) EXPECT_EQ(OldFalcomDriver::RowOf(r.form, r.part), r.row) << r.form << "/" << r.part;
}

TEST_F(FalcomTest, Xanadu2CodeFillsTheBlockAndTheKeptByte) {
  ASSERT_TRUE(Open("xanadu2", {{"prog", "part.bin", 3}, {"bgm", "song.bin", 2}}));
  uint8_t* ram = d()->Ram();
  d()->Play(0x0305);
  EXPECT_EQ(ram[0x0000], 0x3C);  // part 3 at 0x0000
  EXPECT_EQ(ram[0x60A7], 1);
  const uint16_t row10[] = {0x1563, 0x16A9, 0x165A, 0x6067};
  // The row is stored as four little-endian words from 0xE00E. Part 3 of this form uses row 10.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pc88::Word(ram, 0xE00E + 2 * i), row10[i]);
  EXPECT_EQ(OldFalcomDriver::PortRead(0x01), 5);
  EXPECT_EQ(d()->Port(0x00), 1);
  EXPECT_NE(d()->Port(0x32) & 0x80, 0);
  // Same part and song with bit 12 set, which turns the byte at 0x60A7 from 1 to 0.
  d()->Play(0x1305);
  EXPECT_EQ(ram[0x60A7], 0);

  // The song request keeps 0x60A7 for parts below 5.
  OldFalcomDriver::PortWrite(0x02, 2);
  // The 0x3400-byte song covers 0x5C00-0x8FFF and so runs over 0x60A7; that byte has to be put
  // back after the copy for low parts.
  EXPECT_EQ(ram[0x5C00], 0x5A);
  EXPECT_EQ(ram[0x60A7], 0);
  // Part 5 or more: the copied byte stays.
  d()->Play(0x0501);
  OldFalcomDriver::PortWrite(0x02, 2);
  EXPECT_EQ(ram[0x60A7], 0x5A);
  // Slots without a song, and past the array, do nothing.
  ram[0x5C00] = 0;
  OldFalcomDriver::PortWrite(0x02, 3);
  OldFalcomDriver::PortWrite(0x02, 200);
  EXPECT_EQ(ram[0x5C00], 0);
}

TEST_F(FalcomTest, XanaduPartSixPatchesAndRowSeven) {
  ASSERT_TRUE(Open("xanadu", {{"prog", "part.bin", 6}}));
  uint8_t* ram = d()->Ram();
  d()->Play(0x0601);
  const uint8_t want[] = {0x01, 0x00, 0xE2, 0x09, 0xE2, 0x09};
  // The part is 0x6000 bytes of 0x3C from address 0, so these patches must follow its copy or they
  // would be lost.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ram[0x06AF + i], want[i]);
  EXPECT_EQ(ram[0x06B8 + 2], 0x2F);
  EXPECT_EQ(ram[0x06C1 + 5], 0x0C);
  EXPECT_EQ(pc88::Word(ram, 0x0226), 0xAA0C);
  EXPECT_EQ(pc88::Word(ram, 0xE010), 0x053D);
  EXPECT_EQ(ram[0x0545], 0xE0);
  EXPECT_EQ(ram[0x617A], 9);
  // P = 15 has no row: the block keeps what it had.
  d()->Play(0x0F01);
  EXPECT_EQ(pc88::Word(ram, 0xE010), 0x053D);
}

TEST_F(FalcomTest, UnloadedPartRunsAgainstReturnsAndCodeZeroOnlyRestarts) {
  ASSERT_TRUE(Open("asteka2"));
  uint8_t* ram = d()->Ram();
  d()->Play(0x0201);
  // 0xC9 is the Z80's RET, so a call into a part that was not loaded comes straight back.
  EXPECT_EQ(ram[0x0000], 0xC9);
  EXPECT_EQ(ram[0x5FFF], 0xC9);
  ram[0x1234] = 0x77;
  d()->Play(0);
  // The marker survives because code 0 skips the part fill; any refill would have replaced 0x77.
  EXPECT_EQ(ram[0x1234], 0x77);
  EXPECT_EQ(d()->Port(0x00), 0);
  EXPECT_EQ(d()->Port(0x01), 0);
  EXPECT_EQ(cpu_get_int(d()->Cpu().Info(), CPU_INFO_REGISTER + 1), 0xE000);
  d()->Stop();
  EXPECT_EQ(d()->Port(0x00), 2);
}

TEST_F(FalcomTest, OnlyTimerBInterruptsAndTheLineWaitsForPortE4) {
  ASSERT_TRUE(Open("romancia"));
  EXPECT_EQ(d()->GetVector(), 255);
  // Id 1 is ignored and id 2 is timer B in this driver, unlike Mucom88Driver, where timer B is 3.
  d()->OnTimer(1);
  EXPECT_EQ(d()->Cpu().GetLine(0), CPU_LINE_CLEAR);
  d()->Ram()[0xE000] = 0xF3;  // DI, so the line is not taken
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetVector(), 8);
  EXPECT_EQ(d()->Cpu().GetLine(0), CPU_LINE_ASSERT);
  OldFalcomDriver::PortWrite(0xE4, 0);
  EXPECT_EQ(d()->Cpu().GetLine(0), CPU_LINE_CLEAR);
  // Bit 7 of port 0x32 masks the sound interrupt, so the next timer B leaves the line clear.
  OldFalcomDriver::PortWrite(0x32, 0x80);
  d()->OnTimer(2);
  EXPECT_EQ(d()->Cpu().GetLine(0), CPU_LINE_CLEAR);
}

}  // namespace
