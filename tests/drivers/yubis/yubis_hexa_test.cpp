// Hexa President's two boards opened as the player opens a title: the latch
// that clears when the YM2610 board reads it, the NMI and the YMZ280B's
// interrupt on the other board, and where the sample items land.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/yubis/yubis_family.h"
#include "drivers/yubis/yubis_hexa_driver.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// The NMI handler copies the latch (port 04h) to RAM 8000h.
std::vector<uint8_t> LatchCopyProgram() {
  Image p(0x8000);
  // DI / LD SP,9000h / JR $: the main program idles, and an NMI still gets through because DI does
  // not mask it.
  p.emit({0xF3, 0x31, 0x00, 0x90, 0x18, 0xFE});
  // PUSH AF / IN A,(04h) / LD (8000h),A / POP AF / RETN, so RAM 8000h shows the last code an NMI
  // delivered.
  p.at(0x0066).emit({0xF5, 0xDB, 0x04, 0x32, 0x00, 0x80, 0xF1, 0xED, 0x45});
  return p.bytes;
}

// Both boards share one driver class, and the type string picks between them: hexaprs is the
// YM2610 board, hexaprsz the YMZ280B one. The tests call the driver's static port functions
// directly, as the Z80 would.
struct YubisTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_yubis); }
  YubisHexaDriver* Open(const std::string& type, const std::vector<boardtest::Member>& members,
                        const std::vector<boardtest::Rom>& roms) {
    return OpenTitle<YubisHexaDriver>("yubis", type, "hexafix", members, roms);
  }
  // For tests that need no samples: the latch program is the title's only item.
  YubisHexaDriver* Open(const std::string& type) {
    return Open(type, {{"prog.bin", LatchCopyProgram()}}, {{"code", "prog.bin", 0}});
  }
};

TEST_F(YubisTest, Ym2610BoardLatchClearsWhenTaken) {
  YubisHexaDriver* d = Open("hexaprs");
  ASSERT_NE(d, nullptr);
  // The boot cycles have already run when Open returns.
  EXPECT_GE(d->GetCpu().ElapsedCycles(), uint64_t(YubisHexaDriver::kBootCycles));
  ASSERT_TRUE(d->Play(0x142));
  EXPECT_EQ(YubisHexaDriver::PortRead(0x04), 0) << "port 04h is the other board's";
  // The first read hands over 42h, the low byte of 142h, and empties the latch, so the second read
  // gives 0.
  EXPECT_EQ(YubisHexaDriver::PortRead(0x86), 0x42);
  EXPECT_EQ(YubisHexaDriver::PortRead(0x86), 0x00);
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetRam()[0x8000], 0) << "no NMI on this board";
  YubisHexaDriver::PortWrite(0x00, 0x07);
  YubisHexaDriver::PortWrite(0x01, 0x3E);
  EXPECT_EQ(d->GetOpnb()->GetRegister(0x07), 0x3E);
  ASSERT_TRUE(d->Stop());
  // The idle code here is 255, where the other board stops with 0.
  EXPECT_EQ(d->GetLatch(), 255);
}

TEST_F(YubisTest, YmzBoardPulsesTheNmiAndStopsWithZero) {
  YubisHexaDriver* d = Open("hexaprsz");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetStopCode(), 0);
  ASSERT_TRUE(d->Play(0x33));
  // Play only raises the request; the handler needs this Update to copy the code.
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetRam()[0x8000], 0x33);
  EXPECT_EQ(YubisHexaDriver::PortRead(0x04), 0x33) << "the latch keeps the code";
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, Rate());
  // RAM held 33h before, so the 0 proves that Stop raised an NMI of its own.
  EXPECT_EQ(d->GetRam()[0x8000], 0x00);
  EXPECT_EQ(YubisHexaDriver::PortRead(0x86), 0);

  // The chip's callback drives the maskable line as a level: 1 asserts it and 0 clears it.
  YubisHexaDriver::YmzInterrupt(1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  YubisHexaDriver::YmzInterrupt(0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(YubisTest, SampleItemsStayInTheirHalves) {
  const std::vector<uint8_t> a(0x80010, 0xA5);  // 16 bytes too long for its half
  const std::vector<uint8_t> b = boardtest::Pattern(0x100, 3);
  // Each half is 80000h bytes. The B item's offset 20h counts from the second half, so its 100h
  // bytes fill 80020h to 8011Fh. The gap from 80000h to 8001Fh is where an overrun of the A item
  // would show as A5h.
  YubisHexaDriver* d = Open("hexaprs", {{"prog.bin", LatchCopyProgram()}, {"a.bin", a}, {"b.bin", b}},
                            {{"code", "prog.bin", 0}, {"adpcma", "a.bin", 0}, {"adpcmb", "b.bin", 0x20}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetAdpcm()[0x7FFFF], 0xA5);
  EXPECT_EQ(d->GetAdpcm()[0x80000], 0x00) << "the A item stops at its half's end";
  EXPECT_EQ(d->GetAdpcm()[0x80020], b[0]);
  EXPECT_EQ(d->GetAdpcm()[0x8011F], b[0xFF]);
}

TEST_F(YubisTest, NoArchiveFailsOpen) {
  // No archive of this name is made. The driver outlives the failed start, so its error text can
  // still be read.
  Entry("yubis", "hexaprsz", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

}  // namespace
