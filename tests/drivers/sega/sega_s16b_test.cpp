/*
 * Checks the System 16B driver, whose Z80 feeds an ADPCM chip byte by byte from a movable window
 * at 0x8000 onto the sample area. A play code goes into a latch and raises the Z80's interrupt
 * line, which drops when the code is read. Bank writes to port 0x40 move the window, by a rule
 * that depends on the board type. The tests run a small Z80 program, or call the static handlers
 * directly, and read the results through the driver's getters and the Z80's memory map.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_s16b_driver.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sega/s16b_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/crc_forge.h"

namespace {

struct S16BTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  // Closes the board that is open first, so one test can call this repeatedly. Any driver pointer
  // or image taken before the call belongs to the old board.
  void Open(const std::vector<uint8_t>& code, const std::vector<uint8_t>& adpcm,
            std::vector<std::pair<std::string, int>> options = {}) {
    task().OpenDriver(nullptr);
    ASSERT_TRUE(StartTitle("sega", "system16b", "s16bfix", {{"main.bin", code}, {"adpcm.bin", adpcm}},
                           {{"code", "main.bin"}, {"adpcm", "adpcm.bin"}}, options));
    ASSERT_NE(d(), nullptr);
  }
  SegaS16BDriver* d() { return driver<SegaS16BDriver>(); }
  // Reads a little-endian counter through the Z80's memory map. CPU 0 has to be selected first,
  // because cpumem reads go to the selected processor.
  uint16_t Ram16(uint16_t address) {
    cpumem_select_cpu(0);
    return static_cast<uint16_t>(cpumem_read8(address) | cpumem_read8(address + 1) << 8);
  }
};

TEST_F(S16BTest, DataRequestsFeedTheStreamFromTheWindow) {
  constexpr double kHz = 1000.0;
  const std::vector<uint8_t> stream = s16btest::SineStream(kHz, 60);
  Open(s16btest::Z80Program(), stream);
  Render(0.01);
  ASSERT_TRUE(d()->Play(s16btest::kStartCode));
  const std::vector<double> out = Render(0.6);
  EXPECT_GT(sigtest::AcRms(out), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(out, Rate(), 16384, 200.0), kHz, 5.0);
  // One NMI per request, each feeding the next byte of the window.
  const uint16_t nmis = Ram16(s16btest::kRequests);
  EXPECT_GT(nmis, 3000);
  // The program's count equals the driver's, so no request was lost or served twice.
  EXPECT_EQ(nmis, d()->GetRequests());
  // The program's pointer starts at the window's base and moves one byte per request: after 3,500
  // requests it stands at 0x8DAC.
  EXPECT_EQ(Ram16(s16btest::kPointer), 0x8000 + nmis);
  // The stream ends with its end header; the chip goes idle.
  Render(0.5);
  EXPECT_EQ(d()->GetPcm()->GetState(), 0);
  EXPECT_EQ(Ram16(s16btest::kRequests), stream.size() + 1);  // a request after the end header too
}

TEST_F(S16BTest, CodeLineStaysUntilTheProgramReadsTheCode) {
  Open(s16btest::Z80Program(), {});
  // Only the low byte of the code fits the latch, so 0x123 becomes 0x23.
  d()->Play(0x123);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(d()->GetLatch(), 0x23);
  EXPECT_EQ(SegaS16BDriver::AcknowledgeIrq(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);  // the acknowledge leaves it
  EXPECT_EQ(SegaS16BDriver::PortRead(0xC0), 0x23);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->Play(0x45);
  // The latch can also be read through memory, and that read drops the line just as port 0xC0
  // does.
  EXPECT_EQ(SegaS16BDriver::LatchRead(0xE8FF), 0x45u);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // The program reads the code from its interrupt handler.
  d()->Play(0x07);
  d()->Update(0.001, Rate());
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  cpumem_select_cpu(0);
  EXPECT_EQ(cpumem_read8(s16btest::kCodeSeen), 0x07);
}

TEST_F(S16BTest, StopLatchesTheStopCode) {
  Open(s16btest::Z80Program(), {}, {{"stop", 0x3E}});
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(), 0x3E);
  // GetPort looks at the stored value without the side effect of PortRead, so the line is still
  // asserted in the next check.
  EXPECT_EQ(d()->GetPort(0xC0), 0x3E);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  Open(s16btest::Z80Program(), {});
  // A code other than zero goes in first, so the final 0 must come from Stop, whose code is 0 when
  // no option sets it.
  d()->Play(0x55);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(), 0);
}

TEST(S16BBank, OffsetsOfTheBoardTypes) {
  struct Case {
    int type;
    uint8_t value;
    uint32_t offset;
  };
  // Type 0x5521 counts 16 KB pages in the low four bits: 0xF3 gives 3 * 0x4000 = 0x0C000. Type
  // 0x5797 uses bits 0-2 for pages, bit 4 for 0x20000 and bit 3 for 0x40000, so 0x1F gives
  // 0x7C000. For 0x5358, bits 0-1 are pages and the bits above pick the 64 KB block, counted down
  // from 0x30000 at value 0. Type 0 and unknown types give 0.
  const Case cases[] = {
      {0x5358, 0x00, 0x30000}, {0x5358, 0x23, 0x2C000}, {0x5358, 0x21, 0x24000}, {0x5358, 0x31, 0x14000},
      {0x5358, 0x3A, 0x08000}, {0x5521, 0x0F, 0x3C000}, {0x5521, 0xF3, 0x0C000}, {0x5797, 0x07, 0x1C000},
      {0x5797, 0x10, 0x20000}, {0x5797, 0x08, 0x40000}, {0x5797, 0x1F, 0x7C000}, {0, 0xFF, 0},
      {0x1234, 0x0F, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SegaS16BDriver::BankOffset(c.type, c.value), c.offset) << std::hex << c.type << " " << int(c.value);
  EXPECT_EQ(SegaS16BDriver::WindowStart(0x40000, 0x40000), 1u);  // wrapped by pcm_size - 1
  EXPECT_EQ(SegaS16BDriver::WindowStart(0x3C000, 0x40000), 0x3C000u);
  // With a size of 1 the divisor, size - 1, would be zero, and a size of 0 has no area; both start
  // at 0.
  EXPECT_EQ(SegaS16BDriver::WindowStart(0x4000, 1), 0u);
  EXPECT_EQ(SegaS16BDriver::WindowStart(0x4000, 0), 0u);
}

TEST_F(S16BTest, WindowMovesOnPort40AndReadsZeroPastTheArea) {
  std::vector<uint8_t> adpcm = boardtest::Pattern(0x8000, 3);
  Open(s16btest::Z80Program(), adpcm, {{"pcm_size", 0x8000}, {"boardtype", 0x5521}});
  cpumem_select_cpu(0);
  EXPECT_FALSE(d()->IsWindowMapped());
  EXPECT_EQ(cpumem_read8(0x8000), 0);  // the program image (32 KB) until the first bank write
  SegaS16BDriver::PortWrite(0x40, 0x01);  // bank 0x4000
  EXPECT_EQ(d()->GetWindowStart(), 0x4000u);
  EXPECT_EQ(cpumem_read8(0x8000), adpcm[0x4000]);
  // 0xBFFF is 0x3FFF into the window, and 0x4000 + 0x3FFF is the last sample byte.
  EXPECT_EQ(cpumem_read8(0xBFFF), adpcm[0x7FFF]);
  EXPECT_EQ(cpumem_read8(0xC000), 0);  // past the sample area
  EXPECT_EQ(cpumem_read8(0xDFFF), 0);
  SegaS16BDriver::PortWrite(0x40, 0x02);  // 0x8000 wraps by 0x7FFF to 1
  EXPECT_EQ(d()->GetWindowStart(), 1u);
  EXPECT_EQ(cpumem_read8(0x8000), adpcm[1]);
  // With board type 0 every write puts it at the start.
  Open(s16btest::Z80Program(), adpcm, {{"pcm_size", 0x8000}});
  SegaS16BDriver::PortWrite(0x40, 0x3F);
  EXPECT_EQ(d()->GetWindowStart(), 0u);
  EXPECT_EQ(cpumem_read8(0x8000), adpcm[0]);
  // A one-byte area does not divide by zero.
  Open(s16btest::Z80Program(), adpcm, {{"pcm_size", 1}, {"boardtype", 0x5521}});
  SegaS16BDriver::PortWrite(0x40, 0x0F);
  EXPECT_EQ(d()->GetWindowStart(), 0u);
  EXPECT_EQ(cpumem_read8(0x8000), adpcm[0]);
  EXPECT_EQ(cpumem_read8(0x8001), 0);
}

TEST_F(S16BTest, ProgramFixesByCrc) {
  std::vector<uint8_t> code = s16btest::Z80Program();
  code[0x220] = 0x12;
  code[0x221] = 0x34;
  // Adjusts the code until its CRC is the one the driver looks for, so a test program can trigger
  // a fix meant for a particular ROM. This CRC clears the two bytes at 0x220.
  mirl_test::ForgeCrc(code, 0x8000, 0xB83183F8);
  Open(code, {});
  EXPECT_EQ(d()->GetImage()[0x220], 0);
  EXPECT_EQ(d()->GetImage()[0x221], 0);
  EXPECT_NE(d()->GetOpm()->GetRegister(0x12), 0xC6);

  code = s16btest::Z80Program();
  code[0x220] = 0x12;
  // This CRC leaves the image alone and sets YM2151 register 0x12 to 0xC6 instead.
  mirl_test::ForgeCrc(code, 0x8000, 0x6A57B027);
  Open(code, {});
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x12), 0xC6);
  EXPECT_EQ(d()->GetImage()[0x220], 0x12);
  EXPECT_EQ(d()->GetPort(0x01), 0xC6);
}

}  // namespace
