/*
 * Runs a small synthetic Z80 program on the Aquarium sound board and checks bank switching,
 * MSM6295 data order, the sound code latch and cleared memory. The fixture registers the board and
 * its files but does not start it; each test calls Start itself, then drives the static port
 * handlers and compares what they did with the driver object and the Z80's memory.
 */
#include <gtest/gtest.h>

#include "cpu/env/cpumem.h"
#include "drivers/excellentsystem/aquarium_driver.h"
#include "drivers/excellentsystem/excellentsystem_family.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// Well below the stack, which starts at 7FF0h and holds only a return address and AF during the
// NMI.
constexpr uint16_t kLatchCopy = 0x7800;

// 256 KB program: DI / LD SP,7FF0h / JR $ and an NMI handler
// (PUSH AF / IN A,(4) / LD (7800h),A / POP AF / RETN); bank b starts with 0xB0 + b.
std::vector<uint8_t> Program() {
  Image p(0x40000);
  p.emit({0xF3, 0x31, 0xF0, 0x7F, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xDB, 0x04, 0x32, 0x00, 0x78, 0xF1, 0xED, 0x45});
  // Starts at bank 1, because bank 0's first byte is the DI opcode the Z80 boots from.
  for (int b = 1; b < 8; ++b) p.bytes[b * 0x8000] = static_cast<uint8_t>(0xB0 + b);
  return p.bytes;
}

// Phrase 0 plays from 0x400 to 0x1000.
std::vector<uint8_t> Pcm() {
  Image p(0x2000, 0x80);
  // Start 000400h and end 001000h, three bytes each, high byte first.
  p.at(0).emit({0x00, 0x04, 0x00, 0x00, 0x10, 0x00});
  return p.bytes;
}

struct AquariumTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_excellentsystem);
    MakeArchive("aqfix", {{"sound.bin", Program()}, {"pcm.bin", Pcm()}, {"short.bin", {0xF3, 0x18, 0xFE}}});
    Entry("excellentsystem", "aquarium", "aqfix", {{"code", "sound.bin"}, {"pcm", "pcm.bin"}});
  }
  AquariumDriver* d() { return driver<AquariumDriver>(); }
};

TEST_F(AquariumTest, Port8BitsAreWiredOutOfOrder) {
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  struct Case {
    uint8_t value;
    // Bit 0 gives bank bit 0, bit 4 bank bit 1 and bit 1 bank bit 2: 12h has bits 1 and 4 set, so
    // 4 + 2 = 6. EDh sets every other bit, and only its bit 0 counts.
    int bank;
  } cases[] = {{0x12, 6}, {0x01, 1}, {0xED, 1}, {0x02, 4}, {0x10, 2}, {0x13, 7}, {0x00, 0}};
  for (const Case& c : cases) {
    AquariumDriver::PortWrite(0x0108, c.value);
    EXPECT_EQ(d()->GetBank(), c.bank) << int(c.value);
    EXPECT_EQ(cpumem_read8(0x8000), d()->GetProgram()[c.bank * 0x8000]) << int(c.value);
  }
  // The last case left bank 0 in, so the window ends at program byte 7FFFh.
  EXPECT_EQ(cpumem_read8(0xFFFF), d()->GetProgram()[0x7FFF]);
}

TEST_F(AquariumTest, Msm6295DataIsBitReversed) {
  struct Case {
    uint8_t in, out;
  } reversed[] = {{0x01, 0x80}, {0x0F, 0xF0}, {0x96, 0x69}, {0xF1, 0x8F}, {0x00, 0x00}};
  for (const Case& c : reversed) EXPECT_EQ(AquariumDriver::Reverse(c.in), c.out) << int(c.in);

  ASSERT_TRUE(Start());
  AquariumDriver::PortWrite(2, 0x01);                            // 0x80: phrase 0 selected
  AquariumDriver::PortWrite(2, AquariumDriver::Reverse(0x10));  // voice 0, no attenuation
  // Voice 0 is busy, as no time has been rendered since the start; the port returns F1h reversed,
  // 8Fh.
  EXPECT_EQ(d()->GetOki()->ReadStatus(), 0xF1);
  EXPECT_EQ(AquariumDriver::PortRead(2), 0x8F);
  EXPECT_EQ(AquariumDriver::PortRead(2 | 0x4500), 0x8F);
}

TEST_F(AquariumTest, LatchPortAndNmi) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(AquariumDriver::PortRead(4), 0x00);  // before any Play
  EXPECT_EQ(AquariumDriver::PortRead(0x10), 0xFF);
  EXPECT_EQ(AquariumDriver::PortRead(0x08), 0xFF);  // not written yet
  // Only the low byte of 133h reaches the latch.
  ASSERT_TRUE(d()->Play(0x133));
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 1);
  d()->Update(0.001, Rate());  // the handler reads port 4
  EXPECT_EQ(cpumem_read8(kLatchCopy), 0x33);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 0);
  EXPECT_EQ(AquariumDriver::PortRead(4), 0x33);  // read again: still the code
  ASSERT_TRUE(d()->Stop());
  d()->Update(0.001, Rate());
  EXPECT_EQ(cpumem_read8(kLatchCopy), 0xFF);
  AquariumDriver::PortWrite(0x10, 0x5A);
  EXPECT_EQ(AquariumDriver::PortRead(0x10), 0x5A);
}

TEST_F(AquariumTest, MemoryNoFileFilledIsClear) {
  // Drops the sample item before Start reads the entry; the three-byte program leaves the rest of
  // its memory unfilled.
  entry->roms.resize(1);
  entry->roms[0].file = "short.bin";
  ASSERT_TRUE(Start());
  for (int a = 3; a < AquariumDriver::kProgramSize; ++a) ASSERT_EQ(d()->GetProgram()[a], 0) << a;
  for (int a = 0; a < AquariumDriver::kPcmSize; ++a) ASSERT_EQ(d()->GetPcm()[a], 0) << a;
  EXPECT_EQ(d()->GetOki()->ReadStatus(), 0xF0);
}

}  // namespace
