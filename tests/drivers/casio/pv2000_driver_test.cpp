#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "core/timer.h"
#include "drivers/casio/casio_family.h"
#include "drivers/casio/pv2000_driver.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/casio/pv2000_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;

using pv2000test::Cartridge;
using pv2000test::kCalls;
using pv2000test::kCartridge;
using pv2000test::kLastCode;
using pv2000test::kTonePeriod;

struct PV2000Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_casio); }
  void Load(const std::vector<uint8_t>& cartridge) {
    MakeArchive("pvfix", {{"cart.bin", cartridge}});
    Entry("casio", "pv2000", "pvfix", {{"code", "cart.bin"}});
  }
  PV2000Driver* d() { return driver<PV2000Driver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
};

TEST_F(PV2000Test, FramesStartTheSongWithTheLastCodeOnce) {
  Load(Cartridge(0x86692C58));
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_TRUE(d()->NoPlayTimeLimit());

  // Before the first Play the Z80 only idles: no frame interrupt.
  Render(0.2);
  EXPECT_EQ(At(kCalls), 0);

  // A second Play before the next frame replaces the waiting code.
  ASSERT_TRUE(d()->Play(1));
  ASSERT_TRUE(d()->Play(2));
  EXPECT_EQ(d()->GetCodeState(), PV2000Driver::kCodeWaiting);
  const std::vector<double> out = Render(1.6);
  EXPECT_EQ(At(kCalls), 1);  // taken once, by one frame
  EXPECT_EQ(At(kLastCode), 2);
  EXPECT_EQ(d()->GetCodeState(), PV2000Driver::kCodeTaken);

  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 65536, 100, 4000), 3579545.0 / (32 * kTonePeriod), 1.0);

  // Stop mutes all four channels at once; the game's RAM stays.
  ASSERT_TRUE(d()->Stop());
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(d()->GetPsg()->GetRegister(2 * channel + 1), 0x0F);
  EXPECT_EQ(At(kCalls), 1);
  Render(0.2);
  EXPECT_EQ(At(kCalls), 1);
}

TEST_F(PV2000Test, DriverProgramAndPorts) {
  Load(Cartridge(0x86692C58));
  ASSERT_TRUE(Start());
  // Title without a per-frame routine: the CALL at 0x0046 is three NOPs.
  const uint8_t irq[] = {0xF5, 0xF3, 0xDB, 0xF6, 0xFE, 0xFF, 0xCA, 0x46, 0x00, 0xDB, 0xF5,
                         0xCD, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFB, 0xF1, 0xED, 0x4D};
  for (size_t i = 0; i < std::size(irq); ++i) EXPECT_EQ(At(0x0038 + i), irq[i]) << i;
  const uint8_t start[] = {0xCD, 0xDA, 0xD9, 0xC9};
  for (size_t i = 0; i < std::size(start); ++i) EXPECT_EQ(At(0x0200 + i), start[i]);
  EXPECT_EQ(At(0x0103), 0xD3);

  PV2000Driver::PortWrite(0x1220, 0x55);
  EXPECT_EQ(PV2000Driver::PortRead(0x0020), 0);  // reads clear the port
  EXPECT_EQ(d()->GetPort(0x20), 0);
  PV2000Driver::PortWrite(0x0033, 0x66);
  EXPECT_EQ(PV2000Driver::PortRead(0x0033), 0x66);
  EXPECT_EQ(PV2000Driver::PortRead(0x0099), 0xFF);
}

TEST_F(PV2000Test, OneTitleRunsItsFramesAt12Hz) {
  // 0xC382390F: the start routine calls 0xCCD6 and 0xCDD9; 0xCCD6 is also
  // the per-frame routine. Here 0xCCD6 counts and 0xCDD9 returns.
  Image c(0x4000);
  c.at(0xCCD6 - kCartridge).emit({0x21, uint8_t(kCalls), uint8_t(kCalls >> 8), 0x34, 0xC9});
  c.at(0xCDD9 - kCartridge).emit({0xC9});
  mirl_test::ForgeCrc(c.bytes, 0x4000, 0xC382390F);
  Load(c.bytes);
  ASSERT_TRUE(Start());
  EXPECT_NEAR(d()->GetFrameTimer()->period, 1.0 / 12.0, 1e-12);
  ASSERT_TRUE(d()->Play(0));
  Render(1.0);
  // 12 frames, one of which also started the song.
  EXPECT_GE(At(kCalls), 12);
  EXPECT_LE(At(kCalls), 14);
}

TEST_F(PV2000Test, OversizedCodeFileKeepsTheCartridgeWindow) {
  // 20 KB: the first 16 KB are the cartridge and its CRC-32.
  std::vector<uint8_t> file = Cartridge(0x86692C58, 0xD9DA, 0x5000);
  std::fill(file.begin() + 0x4000, file.end(), 0xEE);
  Load(file);
  ASSERT_TRUE(Start());
  EXPECT_EQ(At(0xFFFF), file[0x3FFF]);
  EXPECT_EQ(At(0x0000), 0xED);  // the driver's program is intact
}

TEST_F(PV2000Test, FailuresNameTheirKind) {
  MakeArchive("pvfix", {{"cart.bin", Cartridge(0x12345678)}});
  struct Case {
    const char* archive;
    const char* member;
    int kind;
    const char* text;
  } cases[] = {
      {"pvfix", "cart.bin", 9, "Unsupported cartridge: cart.bin (CRC-32 12345678)"},
      {"nosuch", "cart.bin", 3, "Archive open error: nosuch"},
      {"pvfix", "missing.bin", 4, "Archive not found: missing.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Entry("casio", "pv2000", c.archive, {{"code", c.member}});
    EXPECT_FALSE(Start());
    ASSERT_NE(d(), nullptr);
    EXPECT_EQ(d()->GetErrorKind(), c.kind);
    EXPECT_EQ(d()->GetErrorText(), c.text);
    EXPECT_EQ(task().GetMixerEntryCount(), 0u);
    d()->Update(0.1, Rate());  // an unknown title runs nothing
  }
}

TEST_F(PV2000Test, RegisterLogNamesTheSn76489) {
  user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
  ssSoundTask::DestroyInstance();
  ssInstallS98Hooks();
  Load(Cartridge(0x86692C58));
  ASSERT_TRUE(Start());
  ASSERT_NE(d()->GetS98(), nullptr);
  ASSERT_TRUE(d()->Play(1));
  Render(0.3);
  ASSERT_TRUE(d()->Stop());

  const std::vector<uint8_t> bytes = S98Log();
  ASSERT_FALSE(bytes.empty());
  ASSERT_GE(bytes.size(), 0x30u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "S983");
  const uint32_t type = bytes[0x20] | bytes[0x21] << 8 | bytes[0x22] << 16 | uint32_t(bytes[0x23]) << 24;
  const uint32_t clock = bytes[0x24] | bytes[0x25] << 8 | bytes[0x26] << 16 | uint32_t(bytes[0x27]) << 24;
  EXPECT_EQ(type, 16u);
  EXPECT_EQ(clock, 3579545u);
}

}  // namespace
