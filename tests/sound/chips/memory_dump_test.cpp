/*
 * Checks a register view that shows either the object's own buffer or memory lent by a driver.
 * Writes go to the own buffer whichever is shown, and dumps read the shown one. The size given at
 * construction is the upper limit of the view.
 */
#include "sound/chips/memory_dump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MemoryDump, DumpIsCutAtTheEndOfTheView) {
  ssMemoryDump m(512);
  EXPECT_EQ(m.GetOutputCount(), 0);
  EXPECT_EQ(m.GetChannelCount(), 0);
  EXPECT_EQ(m.GetChannelInfo(0), nullptr);
  EXPECT_EQ(m.GetRegisterAreaSize(), 512);
  m.WriteByte(480, 0xAB);
  m.WriteByte(511, 0xCD);
  uint8_t buf[64] = {};
  // From 480 only 512 - 480 = 32 bytes remain; the return value is the count copied.
  EXPECT_EQ(m.DumpRegisters(buf, 64, 480), 32);
  EXPECT_EQ(buf[0], 0xAB);
  EXPECT_EQ(buf[31], 0xCD);
  EXPECT_EQ(m.DumpRegisters(buf, 64, 512), 0);
  EXPECT_EQ(m.DumpRegisters(buf, 64, -1), 0);
}

TEST(MemoryDump, ViewCanShrinkButNeverGrow) {
  ssMemoryDump m(512);
  std::vector<uint8_t> driver(4096, 0x5A);
  // A larger size is accepted but cut to the current 512.
  EXPECT_TRUE(m.SetMemory(driver.data(), 4096));
  EXPECT_EQ(m.GetViewSize(), 512u);
  uint8_t b = 0;
  EXPECT_EQ(m.DumpRegisters(&b, 1, 100), 1);
  EXPECT_EQ(b, 0x5A);
  m.SetMemory(driver.data(), 176);
  EXPECT_EQ(m.GetViewSize(), 176u);
  EXPECT_EQ(m.GetRegisterAreaSize(), 176);
  // Writers go to the own buffer; null shows it again at the current size.
  m.WriteByte(100, 0x11);
  EXPECT_EQ(m.DumpRegisters(&b, 1, 100), 1);
  EXPECT_EQ(b, 0x5A);
  // Asking for 4096 does not undo the shrink to 176.
  m.SetMemory(nullptr, 4096);
  EXPECT_EQ(m.GetViewSize(), 176u);
  EXPECT_EQ(m.DumpRegisters(&b, 1, 100), 1);
  EXPECT_EQ(b, 0x11);
}

TEST(MemoryDump, BigEndianWritersAndBounds) {
  ssMemoryDump m(16);
  m.WriteU32BE(4, 0x11223344);
  m.WriteU16BE(10, 0xBEEF);
  m.WriteU32BE(14, 0xAABBCCDD);  // last two bytes fall outside: dropped
  m.WriteByte(1000, 1);
  uint8_t buf[16] = {};
  ASSERT_EQ(m.DumpRegisters(buf, 16, 0), 16);
  EXPECT_EQ(buf[4], 0x11);
  EXPECT_EQ(buf[7], 0x44);
  EXPECT_EQ(buf[10], 0xBE);
  EXPECT_EQ(buf[11], 0xEF);
  EXPECT_EQ(buf[14], 0xAA);
  EXPECT_EQ(buf[15], 0xBB);
}

TEST(MemoryDump, NineByteViewShowsItsBytes) {
  ssMemoryDump m(9);
  m.WriteByte(8, 7);
  uint8_t buf[16] = {};
  // The size need not be a multiple of 16.
  EXPECT_EQ(m.DumpRegisters(buf, 16, 0), 9);
  EXPECT_EQ(buf[8], 7);
}

}  // namespace
