#include <gtest/gtest.h>

#include "drivers/nichibutsu/myvision_driver.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;

constexpr uint16_t kRequest = 0xA7A0;  // the game's sound-request byte
constexpr uint16_t kTaken = 0xA7A1;    // the last code the routine took
constexpr uint16_t kCount = 0xA7A2;    // codes taken
constexpr uint16_t kRomByte = 0x1000;  // the routine also writes here
constexpr int kTonePeriod = 254;       // 1,789,772 / (16 x 254) = 440.4 Hz

// The first 24 KB of a cartridge forged to `crc`. Its sound routine at
// 0x2800 returns while the request byte is 0xFF; otherwise it keeps the
// code, tries a ROM write, sets AY channel A to a tone (ports 0 and 1),
// marks the request done and counts it. 0x0347 is a RET.
std::vector<uint8_t> Cartridge(uint32_t crc) {
  Image c(0x6000);
  auto lo = [](uint16_t a) { return uint8_t(a); };
  auto hi = [](uint16_t a) { return uint8_t(a >> 8); };
  c.at(0x2800)
      .emit({0x3A, lo(kRequest), hi(kRequest), 0xFE, 0xFF, 0xC8})
      .emit({0x32, lo(kTaken), hi(kTaken), 0x32, lo(kRomByte), hi(kRomByte)});
  const uint8_t regs[][2] = {{0, kTonePeriod & 0xFF}, {1, kTonePeriod >> 8}, {7, 0x3E}, {8, 0x0F}};
  for (const auto& r : regs) c.emit({0x3E, r[0], 0xD3, 0x00, 0x3E, r[1], 0xD3, 0x01});
  c.emit({0x3E, 0xFF, 0x32, lo(kRequest), hi(kRequest), 0x21, lo(kCount), hi(kCount), 0x34, 0xC9});
  c.at(0x0347).emit({0xC9});
  mirl_test::ForgeCrc(c.bytes, c.bytes.size(), crc);
  return c.bytes;
}

struct MyVisionTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_nichibutsu);
    MakeArchive("mvfix", {{"cart.bin", Cartridge(0xFFF205AC)}});
    Entry("nichibutsu", "myvision", "mvfix", {{"code", "cart.bin"}});
  }
  MyVisionDriver* d() { return driver<MyVisionDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetMemory()[a]; }
};

TEST_F(MyVisionTest, FramesHandTheLastCodeToTheGamesRoutine) {
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_TRUE(d()->NoPlayTimeLimit());
  Render(0.1);
  EXPECT_EQ(At(kRequest), 0xFF);  // the title's initialisation ran
  EXPECT_EQ(At(kCount), 0);

  // Only the low byte is offered; the second code between two frames wins.
  ASSERT_TRUE(d()->Play(0x110));
  ASSERT_TRUE(d()->Play(0x123));
  const std::vector<double> out = Render(1.6);
  EXPECT_EQ(At(kTaken), 0x23);
  EXPECT_EQ(At(kCount), 1);
  EXPECT_EQ(At(kRomByte), 0);  // ROM writes are lost
  EXPECT_EQ(d()->GetPsg()->GetRegister(0), kTonePeriod & 0xFF);

  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 65536, 100, 4000), 1789772.0 / (16 * kTonePeriod), 1.0);

  // A read of the code port with no new code gives the last one again.
  EXPECT_EQ(MyVisionDriver::PortRead(0x00F5), 0x23);
  EXPECT_EQ(d()->GetPort(0xF6), 0xFF);

  // Stop hands the games' silence code 0xFF at the next frame.
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPort(0xF5), 0xFF);
  EXPECT_EQ(d()->GetPort(0xF6), 0x00);
  Render(0.1);
  EXPECT_EQ(d()->GetPort(0xF6), 0xFF);
}

TEST_F(MyVisionTest, PlayerSitsOverTheRomEntries) {
  ASSERT_TRUE(Start());
  const uint8_t reset[] = {0xED, 0x56, 0xCD, 0x00, 0x60, 0xFB, 0xDB, 0xF4, 0x18, 0xFC};
  for (size_t i = 0; i < sizeof(reset); ++i) EXPECT_EQ(At(i), reset[i]) << i;
  EXPECT_EQ(At(0x0046), 0xCD);
  EXPECT_EQ(At(0x0047), 0x00);
  EXPECT_EQ(At(0x0048), 0x28);
  EXPECT_EQ(At(0x6008), 0xCD);  // the block of the title row
  EXPECT_EQ(At(0x6009), 0x47);
  EXPECT_EQ(At(0x600C), 0x32);
  EXPECT_EQ(cpu_get_int(d()->GetCpu().Info(), CPU_INFO_REGISTER + 2), 0xA7FF);
  // Ports the driver does not decode give back what was written.
  MyVisionDriver::PortWrite(0x1234, 0x5A);
  EXPECT_EQ(MyVisionDriver::PortRead(0x0034), 0x5A);
}

TEST_F(MyVisionTest, UnknownCartridgeFailsToOpen) {
  MakeArchive("mvfix", {{"cart.bin", Cartridge(0x01020304)}});
  EXPECT_FALSE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetErrorText().rfind("Unsupported cartridge: cart.bin (CRC-32 ", 0), 0u) << d()->GetErrorText();
  EXPECT_EQ(task().GetMixerEntryCount(), 0u);
}

// The cartridge as the player reaches it: from the catalogue, with its code
// chosen on the screen.
TEST(MyVisionCatalogue, CodeFromTheTitleListPlaysTheTone) {
  boardtest::ExpectCatalogueTone({.family = "nichibutsu", .type = "myvision", .archive = "mvcat",
                                  .members = {{"cart.bin", Cartridge(0xFFF205AC)}}, .roms = {{"code", "cart.bin"}},
                                  .code = 0x123, .play_ms = 1500},
                                 {.hz = 1789772.0 / (16 * kTonePeriod), .skip = 0.3, .fft = 32768,
                                  .lo_hz = 100, .hi_hz = 4000});
}

}  // namespace
