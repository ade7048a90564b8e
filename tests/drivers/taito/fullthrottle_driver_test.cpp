/*
 * Checks how Taito boards with ADPCM voices answer writes to their sound addresses. One fixture
 * packs an idle Z80 program and a 320 KB sample image into an archive and starts it under a chosen
 * subtype. The tests then play the program's part: they write the start offset, then the play
 * address, and read the sample's bounds and playing state back from the driver. StartAs has to
 * succeed first, since the cpumem calls go through the running board's map. The last test needs no
 * board and runs the end-of-sample search directly on a small buffer.
 */
#include "drivers/taito/fullthrottle_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/mlanding_driver.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// An idle program (DI / HALT / JR): the tests drive the board's addresses
// through the Z80's map themselves. Page n of the image carries the marker
// C0h + n at offset 3FF0h.
Image IdleProgram() {
  Image p(0x10000);
  // The JR goes back to the HALT at 0001h, so an NMI that wakes the CPU leaves it idle again.
  p.at(0x0000).emit({0xF3, 0x76, 0x18, 0xFD});
  p.at(0x0066).emit({0xED, 0x45});  // RETN
  for (int page = 0; page < 4; ++page) p.at(page * 0x4000 + 0x3FF0).emit({uint8_t(0xC0 + page)});
  return p;
}

struct TaitoAdpcmTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_taito);
    // 77h is neither marker value, so the only end the Midnight Landing search can meet is the
    // zero run below.
    Image pcm(0x50000, 0x77);
    // A Midnight Landing sample at 1200h: data to 123Fh, then 32 zero bytes.
    std::fill(pcm.bytes.begin() + 0x1240, pcm.bytes.begin() + 0x1260, 0x00);
    MakeArchive("taitoadpcm", {{"idle.bin", IdleProgram().bytes}, {"pcm.bin", pcm.bytes}});
  }
  bool StartAs(const std::string& subtype, const std::vector<std::pair<std::string, int>>& options = {}) {
    // The nonzero offset 100h lets the paging test tell whether it is applied: the HALT byte 76h
    // is at image offset 1.
    Entry("taito", subtype, "taitoadpcm", {{"code", "idle.bin", 0x100}, {"pcm", "pcm.bin", 0}}, options);
    return Start();
  }
};

TEST_F(TaitoAdpcmTest, FullThrottleStartsASampleFromItsOffsetToTheWindowEnd) {
  ASSERT_TRUE(StartAs("fullt"));
  auto* d = driver<FullThrottleDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(InMixer(d->GetAdpcm(0)));
  EXPECT_TRUE(InMixer(d->GetAdpcm(1)));
  struct Case {
    uint16_t offset_reg, play_reg;
    int n;
  } cases[] = {{0xB000, 0xB400, 0}, {0xC000, 0xC400, 1}};
  for (const Case& c : cases) {
    cpumem_write8(c.offset_reg, 0x12);
    cpumem_write8(c.play_reg, 0);
    // 12h is the high byte of the start, 1200h. The length runs to the end of a 64 KB window,
    // 10000h - 1200h = EE00h, straight through the zero run at 1240h.
    EXPECT_EQ(d->GetSample(c.n).start, 0x1200u);
    EXPECT_EQ(d->GetSample(c.n).length, 0xEE00u);
    EXPECT_TRUE(d->GetAdpcm(c.n)->IsPlaying(0));
  }
  cpumem_write8(0xB800, 0);  // stop MSM5205 0
  EXPECT_FALSE(d->GetAdpcm(0)->IsPlaying(0));
  EXPECT_TRUE(d->GetAdpcm(1)->IsPlaying(0));
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetAdpcm(1)->IsPlaying(0));
}

TEST_F(TaitoAdpcmTest, FullThrottleOpmLevelFromEitherAddressScalesOpmMix) {
  ASSERT_TRUE(StartAs("fullt", {{"opm_mix", 200}}));
  auto* d = driver<FullThrottleDriver>();
  ASSERT_NE(d, nullptr);
  ssYM2151* opm = d->GetOpm();
  const int full = opm->GetVolume(0, 0);
  cpumem_write8(0xD400, 0);
  EXPECT_EQ(opm->GetVolume(0, 0), 0);
  cpumem_write8(0xD600, 255);
  EXPECT_EQ(opm->GetVolume(0, 0), full);
  cpumem_write8(0xD600, 0);
  cpumem_write8(0xD400, 255);
  EXPECT_EQ(opm->GetVolume(0, 0), full);
  // Half: 128 x 200 / 255 = 100 before the engine's gain.
  cpumem_write8(0xD400, 128);
  // Setting 100 directly lets the engine apply its own gain, so the test needs no knowledge of
  // that factor.
  opm->SetVolume(0, 0, 100);
  const int half = opm->GetVolume(0, 0);
  // Without this zero, the level left by SetVolume would pass the check even if the write of 128
  // did nothing.
  cpumem_write8(0xD600, 0);
  cpumem_write8(0xD400, 128);
  EXPECT_EQ(opm->GetVolume(0, 0), half);
}

TEST_F(TaitoAdpcmTest, FullThrottleCtPortPagesIncludePageZero) {
  for (const char* subtype : {"fullt", "rastan"}) {
    SCOPED_TRACE(subtype);
    ASSERT_TRUE(StartAs(subtype));
    auto* d = driver<FullThrottleDriver>();
    ASSERT_NE(d, nullptr);
    // The program is read from the image's start whatever the item's offset.
    EXPECT_EQ(cpumem_read8(0x0001), 0x76);
    EXPECT_EQ(cpumem_read8(0x7FF0), 0xC1);
    // The board starts on page 1, so beginning with 00h makes each step a real page change. The
    // page is the top two bits: C0h >> 6 = 3.
    for (uint8_t ct : {uint8_t(0x00), uint8_t(0xC0), uint8_t(0x40), uint8_t(0x80)}) {
      cpumem_write8(0x9000, 0x1B);
      cpumem_write8(0x9001, ct);
      EXPECT_EQ(d->GetPage(), ct >> 6);
      EXPECT_EQ(cpumem_fetch_opcode8(0x7FF0), 0xC0 + (ct >> 6));
    }
  }
}

TEST_F(TaitoAdpcmTest, RastanHasOneVoiceOnItsOwnAddresses) {
  ASSERT_TRUE(StartAs("rastan"));
  auto* d = driver<FullThrottleDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(InMixer(d->GetAdpcm(0)));
  EXPECT_FALSE(InMixer(d->GetAdpcm(1)));
  cpumem_write8(0xB000, 0x20);
  cpumem_write8(0xC000, 0);  // play
  EXPECT_EQ(d->GetSample(0).start, 0x2000u);
  EXPECT_EQ(d->GetSample(0).length, 0xE000u);
  EXPECT_TRUE(d->GetAdpcm(0)->IsPlaying(0));
  cpumem_write8(0xD000, 0);  // stop
  EXPECT_FALSE(d->GetAdpcm(0)->IsPlaying(0));
}

TEST_F(TaitoAdpcmTest, MidnightLandingPlaysUpToTheFirstMarkerRun) {
  ASSERT_TRUE(StartAs("mlanding"));
  auto* d = driver<MidnightLandingDriver>();
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xF000, 0x12);
  cpumem_write8(0xF200, 0x00);
  EXPECT_EQ(d->GetSampleAddress(), 0x1200u);
  cpumem_write8(0xC000, 0);
  EXPECT_EQ(d->GetSample().start, 0x1200u);
  // The search skips 32 bytes, meets the zero run at 1240h and counts its first byte in: 1240h -
  // 1200h + 1 = 41h.
  EXPECT_EQ(d->GetSample().length, 0x41u);
  EXPECT_TRUE(d->GetAdpcm()->IsPlaying(0));
  cpumem_write8(0xE000, 0);
  EXPECT_FALSE(d->GetAdpcm()->IsPlaying(0));

  // A start past the 320 KB image plays nothing.
  cpumem_write8(0xF200, 0x05);
  cpumem_write8(0xF000, 0x00);
  EXPECT_EQ(d->GetSampleAddress(), 0x50000u);
  cpumem_write8(0xC000, 0);
  EXPECT_EQ(d->GetSample().length, 0u);
  EXPECT_FALSE(d->GetAdpcm()->IsPlaying(0));
}

TEST(MidnightLandingScan, EndScanStaysInsideTheImage) {
  constexpr uint32_t kSize = 0x400;
  std::vector<uint8_t> rom(kSize, 0x55);
  std::fill(rom.begin() + 0x100, rom.begin() + 0x120, 0xFF);  // an all-FF run at 100h
  struct Case {
    const char* what;
    uint32_t start, length;
  } cases[] = {
      {"an FF run ends the sample", 0x0C0, 0x100 - 0x0C0 + 1},
      {"the scan starts 32 bytes in: a run at the start is not seen", 0x100, kSize - 0x100},
      {"no marker: up to the image end", 0x200, kSize - 0x200},
      {"too close to the end for a scan", kSize - 0x10, 0x10},
      {"a start at the end plays nothing", kSize, 0},
      {"a start far outside plays nothing", 0xFFFF00, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For start 100h the search begins at 120h, just past the FF run, and so reaches the image
    // end: 400h - 100h = 300h bytes. At 3F0h only 16 bytes remain, fewer than the 32 skipped, and
    // they are all taken.
    const MidnightLandingDriver::Sample s = MidnightLandingDriver::FindSample(rom.data(), kSize, c.start);
    EXPECT_EQ(s.length, c.length);
    if (s.length) {
      EXPECT_LE(s.start + s.length, kSize);
    }
  }
}

}  // namespace
