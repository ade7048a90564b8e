/*
 * Tests of the Sega Pico driver on synthetic cartridges. The driver finds a title's row by the
 * cartridge's CRC-32, writes its own start code and interrupt vectors into the cartridge image,
 * and passes requests either through a byte in work RAM or through an interrupt that calls the
 * title's routine. The tests check the patched words, the counters the 68000 program keeps in work
 * RAM, and the pitch of the output.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <initializer_list>

#include "core/timer.h"
#include "drivers/sega/pico_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/pico_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;

using picotest::Cartridge;
using picotest::Words;
using picotest::kFrames;
using picotest::kInitRan;
using picotest::kRequested;
using picotest::kTonePeriod;

// Load only builds the archive and the entry, so Start must follow it. Work and Cart read words
// high byte first, as the 68000 does.
struct PicoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  void TearDown() override {
    BoardTest::TearDown();
    // The title table is static, so rows set by one test would otherwise carry over into the next.
    // Null brings back the shipped table.
    SegaPicoDriver::SetTitles(nullptr);
  }
  void Load(const std::vector<uint8_t>& cart) {
    MakeArchive("picofix", {{"cart.bin", cart}});
    Entry("sega", "pico", "picofix", {{"code", "cart.bin"}});
  }
  SegaPicoDriver* d() { return driver<SegaPicoDriver>(); }
  uint16_t Work(uint32_t a) { return uint16_t(d()->GetWorkRam()[a] << 8 | d()->GetWorkRam()[a + 1]); }
  uint16_t Cart(uint32_t a) { return uint16_t(d()->GetCartridge()[a] << 8 | d()->GetCartridge()[a + 1]); }
};

// The shipped row: CRC 190DADBE, NTSC, no init routine, frame routine
// 0x17CB8, request byte 0xF409, no request routine.
TEST_F(PicoTest, RequestByteTitlePlaysFromItsFrameRoutine) {
  std::vector<uint8_t> cart = Cartridge(0x17CB8);
  // The shipped row is chosen by checksum alone, so the synthetic cartridge is altered until it
  // has that CRC-32.
  mirl_test::ForgeCrc(cart, cart.size(), 0x190DADBE);
  Load(cart);
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_TRUE(d()->NoPlayTimeLimit());

  // No init routine: three NOPs, then the idle loop; vectors point at ours.
  const uint16_t start[] = {0x4E71, 0x4E71, 0x4E71, 0x46FC, 0x2000, 0x4239, 0x00F0, 0x1000, 0x60F4};
  // The NOPs fill the six bytes a JSR to an init routine would take. The final 60F4 at 0x400010
  // branches back 12 bytes from 0x400012 to 0x400006, where interrupts are unmasked again.
  for (size_t i = 0; i < std::size(start); ++i) EXPECT_EQ(Cart(0x400000 + 2 * i), start[i]) << i;
  EXPECT_EQ(Cart(0x000004), 0x0040);
  EXPECT_EQ(Cart(0x000006), 0x0000);
  EXPECT_EQ(Cart(0x00007A), 0x0000);
  // 0x78 is the level 6 autovector, which now leads to 0x410000.
  EXPECT_EQ(Cart(0x000078), 0x0041);
  EXPECT_NEAR(d()->GetTimer()->period, 1.0 / 60.0, 1e-12);

  ASSERT_TRUE(d()->Play(0x0105));
  // Only the low byte of the code fits the request byte, so 0x0105 arrives as 0x05.
  EXPECT_EQ(d()->GetWorkRam()[0xF409], 0x05);
  EXPECT_EQ(d()->GetCpu().GetLine(1), 0);  // no request interrupt

  const std::vector<double> out = Render(1.6);
  EXPECT_NEAR(Work(kFrames), 96, 2);  // 60 frames a second
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 65536, 100, 4000), 3579545.0 / (32 * kTonePeriod), 1.0);

  ASSERT_TRUE(d()->Stop());  // stop code 0
  EXPECT_EQ(d()->GetWorkRam()[0xF409], 0x00);
}

TEST_F(PicoTest, RequestRoutineTakesTheCodeInD0OnAPalTitle) {
  const std::vector<uint8_t> cart = Cartridge(0x1000);
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, cart.data(), static_cast<uInt>(cart.size())));
  // The CRC is computed here, so nothing needs forging. The request byte offset 0x10000 is outside
  // the 64 KB work RAM; this title uses the routine at 0x2000 instead. The empty row ends the
  // table.
  const PicoTitleEntry rows[] = {{crc, SegaPicoDriver::kPalClock, 0x3000, 0x1000, 0x10000, 0x2000, 0x0099}, {}};
  SegaPicoDriver::SetTitles(rows);
  Load(cart);
  ASSERT_TRUE(Start());
  EXPECT_EQ(Cart(0x400000), 0x4EB9);  // JSR init
  EXPECT_EQ(Cart(0x400004), 0x3000);
  EXPECT_EQ(Cart(0x000064), 0x0042);
  EXPECT_NEAR(d()->GetTimer()->period, 0.02, 1e-12);

  // The CPU only advances while samples are rendered, so this short run lets the init routine
  // finish before the first request.
  d()->Update(0.001, Rate());
  EXPECT_EQ(d()->GetWorkRam()[kInitRan], 1);
  ASSERT_TRUE(d()->Play(0x0123));
  // Play writes the full 16-bit code into the handler at 0x420000, from where it reaches D0.
  EXPECT_EQ(Cart(0x420006), 0x0123);
  const std::vector<double> out = Render(1.6);
  EXPECT_EQ(Work(kRequested), 0x0123);
  EXPECT_NEAR(Work(kFrames), 80, 2);  // 50 frames a second
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 65536, 100, 4000), 3546894.0 / (32 * kTonePeriod), 1.0);

  ASSERT_TRUE(d()->Stop());
  // The stop code takes the same interrupt path, so the CPU must run again before the title sees
  // it.
  d()->Update(0.001, Rate());
  EXPECT_EQ(Work(kRequested), 0x0099);

  // The status port toggles bit 3 on each read; the rest of the area reads 0.
  EXPECT_EQ(SegaPicoDriver::Read(0xC00005), 0x08u);
  EXPECT_EQ(SegaPicoDriver::Read(0xC00005), 0x00u);
  EXPECT_EQ(SegaPicoDriver::Read(0xC00004), 0x00u);
}

TEST_F(PicoTest, UnknownCartridgeOrMissingFileFailsNamingIt) {
  Load(Cartridge(0x1000));
  EXPECT_FALSE(Start());
  // The driver object outlives a failed start, since it holds the error text.
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetErrorText().rfind("Unsupported cartridge: cart.bin (CRC-32 ", 0), 0u) << d()->GetErrorText();

  Entry("sega", "pico", "picofix", {{"code", "gone.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(d()->GetErrorText(), "Archive not found: gone.bin");
  // A failed start must leave no stream behind in the mixer.
  EXPECT_EQ(task().GetMixerEntryCount(), 0u);
}

}  // namespace
