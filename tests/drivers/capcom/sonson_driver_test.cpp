#include <gtest/gtest.h>

#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/sonson_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kFirqCount = 0x0010;
constexpr uint16_t kLatchCopy = 0x0011;
constexpr uint16_t kIrqCount = 0x0012;

// The 8 KB sound ROM (loaded at 0xE000), 6809 code:
//   E000  LDS #0100h / LDA #5Ah / STA 3000h / STA 1000h / ANDCC #0AFh / BRA *
//   E010  FIRQ: INC 0010h / LDA 0A000h / STA 0011h / RTI
//   E020  IRQ:  INC 0012h / RTI
//   vectors: FIRQ E010, IRQ E020, reset E000
std::vector<uint8_t> SoundRom() {
  Image p(0x2000);
  p.emit({0x10, 0xCE, 0x01, 0x00, 0x86, 0x5A, 0xB7, 0x30, 0x00, 0xB7, 0x10, 0x00, 0x1C, 0xAF, 0x20, 0xFE});
  p.at(0x0010).emit({0x7C, 0x00, 0x10, 0xB6, 0xA0, 0x00, 0xB7, 0x00, 0x11, 0x3B});
  p.at(0x0020).emit({0x7C, 0x00, 0x12, 0x3B});
  p.at(0x1FF6).emit({0xE0, 0x10, 0xE0, 0x20});
  p.at(0x1FFE).emit({0xE0, 0x00});
  return p.bytes;
}

struct SonsonTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    MakeArchive("sonsonfix", {{"sound.bin", SoundRom()}});
    // The item's offset is ignored: the ROM always goes to 0xE000.
    Entry("capcom", "sonson", "sonsonfix", {{"code", "sound.bin", 0x2000}});
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  SonsonDriver* d() { return driver<SonsonDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
};

TEST_F(SonsonTest, PlayLatchesTheCodeAndPulsesFirqOnce) {
  d()->Update(0.001, Rate());  // past the start-up, interrupts unmasked
  ASSERT_TRUE(d()->Play(0x117));
  EXPECT_EQ(SonsonDriver::LatchRead(0xA000), 0x17u);
  EXPECT_EQ(d()->GetRecordedLine(1), 0);  // pulsed: the record is back to 0
  d()->Update(0.001, Rate());
  EXPECT_EQ(At(kFirqCount), 1);
  EXPECT_EQ(At(kLatchCopy), 0x17);
  d()->Update(0.01, Rate());
  EXPECT_EQ(At(kFirqCount), 1);  // the line is not left asserted
}

TEST_F(SonsonTest, TheIrqComes240TimesASecond) {
  Render(1.0);
  EXPECT_NEAR(At(kIrqCount), 240, 1);
  EXPECT_EQ(At(kFirqCount), 0);
}

TEST_F(SonsonTest, MemoryMapAndChipWindow) {
  d()->Update(0.001, Rate());
  EXPECT_EQ(At(0xE000), 0x10);  // the ROM at 0xE000 despite the offset
  EXPECT_EQ(At(0x3000), 0x00);  // lost in the chip window
  EXPECT_EQ(At(0x1000), 0x5A);  // RAM
  SonsonDriver::WriteHandler(0x2000, 0x07);
  SonsonDriver::WriteHandler(0x2001, 0x38);
  SonsonDriver::WriteHandler(0x4000, 0x08);
  SonsonDriver::WriteHandler(0x4001, 0x0C);
  EXPECT_EQ(d()->GetPsgB()->GetRegister(7), 0x38);
  EXPECT_EQ(d()->GetPsgA()->GetRegister(8), 0x0C);
  EXPECT_EQ(At(0x2001), 0x00);  // chip writes are not stored
}

}  // namespace
