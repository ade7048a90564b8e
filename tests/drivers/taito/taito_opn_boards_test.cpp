// The Taito YM2203 mailbox boards: Darius's sample table, volume and pan
// ports, page register and first command; Fighting Hawk's and Violence
// Fight's handlers, page select through the SSG port and the mailbox
// without an NMI.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/darius_driver.h"
#include "drivers/taito/fhawk_driver.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/taito_sound_comm.h"
#include "drivers/taito/viofight_driver.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// DI / LD SP,8F00h / JR $; the NMI handler counts itself at 8E00h and
// returns. Page markers B0h + page at 3FF0h.
std::vector<uint8_t> IdleProgram(size_t size) {
  Image p(size);
  // DI does not mask the NMI, so the program spins at 0004h while its handler still counts
  // arrivals.
  p.emit({0xF3, 0x31, 0x00, 0x8F, 0x18, 0xFE});
  // AF is saved because INC (HL) changes the flags. HL is not, which holds only as long as the
  // main loop makes no use of it.
  p.at(0x0066).emit({0xF5, 0x21, 0x00, 0x8E, 0x34, 0xF1, 0xED, 0x45});
  // A 64 KB image gets markers B0h-B3h and a 128 KB one B0h-B7h. With a page mapped at 4000h its
  // marker shows at 7FF0h.
  for (size_t page = 0; page * 0x4000 < size; ++page) p.at(page * 0x4000 + 0x3FF0).emit({uint8_t(0xB0 + page)});
  return p.bytes;
}

struct TaitoOpnTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<std::pair<std::string, int>>& options = {}) {
    // The archive holds both program sizes and the type picks one: four pages for Darius, eight
    // for the others.
    return OpenTitle<D>("taito", type, "opnfix",
                        {{"p64.bin", IdleProgram(0x10000)},
                         {"p128.bin", IdleProgram(0x20000)},
                         {"pcm.bin", boardtest::Pattern(0x1000, 1)}},
                        {{"code", type == "darius" ? "p64.bin" : "p128.bin"}, {"pcm", "pcm.bin"}}, options);
  }
  // A YM2203 SSG register written through the chip's two addresses.
  static void SsgWrite(uint16_t base, uint8_t reg, uint8_t value) {
    // The register number goes first, since the data byte lands in whichever register was selected
    // last.
    cpumem_write8(base, reg);
    cpumem_write8(base + 1, value);
  }
};

TEST_F(TaitoOpnTest, DariusSampleCommandsPlayTableRanges) {
  DariusDriver* d = Open<DariusDriver>("darius");
  ASSERT_NE(d, nullptr);
  // The rows run in order on one board, so a row that starts nothing expects the range left by an
  // earlier one. The entry is the value without bit 7: 97h is entry 23, 18h would be 24 and is out
  // of range, and both 80h and 00h stop.
  struct Case {
    uint8_t value;
    bool playing;
    uint32_t start, length;  // the last range started
  } cases[] = {
      {0x82, true, 1280, 3425},   // entry 2
      {0x80, false, 1280, 3425},  // stop
      {0x18, false, 1280, 3425},  // past the table: nothing
      {0x01, true, 43671, 16481}, // entry 1, bit 7 clear
      {0x97, true, 43222, 449},   // entry 23
      {0x00, false, 43222, 449},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    cpumem_write8(0xD400, c.value);
    EXPECT_EQ(d->GetPcm()->IsPlaying(0), c.playing);
    EXPECT_EQ(d->GetLastSample().start, c.start);
    EXPECT_EQ(d->GetLastSample().length, c.length);
  }
  // The last row left the chip silent, so a sample has to be started again for Stop to have
  // something to end.
  cpumem_write8(0xD400, 0x85);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetPcm()->IsPlaying(0));
}

TEST_F(TaitoOpnTest, DariusVolumeAndPanPorts) {
  // The low nibble of port A sets the FM level and the high nibble the SSG level, each scaling
  // opn_mix. For 97h with a mix of 200, nibble 7 gives 32 * 200 / 255 = 25 and nibble 9 gives 67 *
  // 200 / 255 = 52.
  struct Case {
    int opn_mix;
    uint16_t base;  // which YM2203
    uint8_t port_a;
    int fm, ssg;
  } cases[] = {
      {176, 0xA000, 0xF0, 0, 176},
      {176, 0x9000, 0x0F, 176, 0},
      {200, 0x9000, 0x97, 32 * 200 / 255, 67 * 200 / 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + " " + std::to_string(c.port_a));
    SetUpBoard(&ssRegisterFamily_taito);
    DariusDriver* d = Open<DariusDriver>("darius", {{"opn_mix", c.opn_mix}});
    ASSERT_NE(d, nullptr);
    ssStereo2203* chip = d->GetOpn(c.base == 0xA000 ? 1 : 0);
    ssStereo2203* other = d->GetOpn(c.base == 0xA000 ? 0 : 1);
    EXPECT_EQ(chip->GetVolume(0, 0), c.opn_mix);
    SsgWrite(c.base, 0x07, 0x40);  // port A as output
    SsgWrite(c.base, 0x0E, c.port_a);
    EXPECT_EQ(chip->GetVolume(0, 0), c.fm);
    EXPECT_EQ(chip->GetVolume(1, 0), c.ssg);
    // Port A of one chip must leave the other chip's levels alone.
    EXPECT_EQ(other->GetVolume(0, 0), c.opn_mix);
    ssSoundTask::DestroyInstance();
  }
  DariusDriver* d = Open<DariusDriver>("darius");
  ASSERT_NE(d, nullptr);
  // The written byte is the pan itself, 40h giving 64. C000h belongs to the chip at 9000h and
  // C400h to the one at A000h.
  cpumem_write8(0xC000, 0x40);
  EXPECT_EQ(d->GetOpn(0)->GetPan(), 64);
  EXPECT_EQ(d->GetOpn(1)->GetPan(), 128);
  cpumem_write8(0xC400, 0xFF);
  EXPECT_EQ(d->GetOpn(1)->GetPan(), 255);
  cpumem_write8(0xC000, 0x80);
  EXPECT_EQ(d->GetOpn(0)->GetPan(), 128);
}

TEST_F(TaitoOpnTest, DariusBootsPostsTheFirstCodeAndKeepsPagesInsideItsImage) {
  DariusDriver* d = Open<DariusDriver>("darius");
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 600000.0, 30.0);
  // The first code is posted but not yet taken; its NMI is served once Render runs the CPU, so the
  // handler's count is 1 there and 2 after Play(5).
  EXPECT_TRUE(d->GetComm()->IsPending());
  Render(0.2);
  EXPECT_EQ(cpumem_read8(0x8E00), 1);  // the arrival NMI
  ASSERT_TRUE(d->Play(5));
  Render(0.2);
  EXPECT_EQ(cpumem_read8(0x8E00), 2);

  EXPECT_EQ(d->GetPage(), 1);
  // Only the low two bits count: FCh gives page 0 and 41h page 1, which keeps every value inside
  // the four pages. The marker shows what is really mapped, not just the number the driver holds.
  const std::pair<uint8_t, int> pages[] = {{0x02, 2}, {0x07, 3}, {0xFC, 0}, {0x41, 1}};
  for (const auto& [value, page] : pages) {
    cpumem_write8(0xDC00, value);
    EXPECT_EQ(d->GetPage(), page) << int(value);
    EXPECT_EQ(cpumem_read8(0x7FF0), 0xB0 + page);
  }
  // Reads past the chips and the mailbox give 0.
  EXPECT_EQ(cpumem_read8(0xD000), 0);
  EXPECT_EQ(cpumem_read8(0xB000), 0);
}

TEST_F(TaitoOpnTest, PollingBoardsKeepThePendingFlagAndRaiseNoNmi) {
  for (const char* type : {"fhawk", "viofight", "masterw"}) {
    SCOPED_TRACE(type);
    SetUpBoard(&ssRegisterFamily_taito);
    TaitoOpnBoard* d = Open<TaitoOpnBoard>(type);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 3000000.0, 30.0);
    EXPECT_TRUE(d->GetComm()->IsPending());  // 239, never taken by an NMI
    ASSERT_TRUE(d->Play(7));
    Render(0.2);
    EXPECT_TRUE(d->GetComm()->IsPending());
    // The program's NMI handler would have counted here, so 0 proves that no NMI came.
    EXPECT_EQ(cpumem_read8(0x8E00), 0);
    // The SSG's port A pages the program: data AND 3.
    const uint16_t opn = std::string(type) == "fhawk" ? 0xF000 : 0x9000;
    SsgWrite(opn, 0x07, 0x40);
    // 06h has a bit above the mask and the image has eight pages, so without the AND the marker
    // would read B6h instead of B2h.
    SsgWrite(opn, 0x0E, 0x06);
    EXPECT_EQ(d->GetPage(), 2);
    EXPECT_EQ(cpumem_read8(0x7FF0), 0xB2);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(TaitoOpnTest, HandlerAddressesOfFightingHawkAndViolenceFight) {
  FightingHawkDriver* hawk = Open<FightingHawkDriver>("fhawk");
  ASSERT_NE(hawk, nullptr);
  cpumem_write8(0xF000, 0x07);
  cpumem_write8(0xF001, 0x5A);
  EXPECT_EQ(cpumem_read8(0xF001), 0x5A);  // the stored byte, not a register
  EXPECT_EQ(hawk->GetOpn()->GetRegister(0x07), 0x5A);
  // 239 is EFh, so the first read gives 0Fh and the second 0Eh.
  cpumem_write8(0xE000, 0);  // slot 0: 239, low nibble first
  EXPECT_EQ(cpumem_read8(0xE001), 0x0F);
  EXPECT_EQ(cpumem_read8(0xE001), 0x0E);
  cpumem_write8(0x9800, 0x12);
  EXPECT_EQ(cpumem_read8(0x9800), 0x12);
  ssSoundTask::DestroyInstance();

  SetUpBoard(&ssRegisterFamily_taito);
  ViolenceFightDriver* master = Open<ViolenceFightDriver>("masterw");
  ASSERT_NE(master, nullptr);
  // Without a sample chip B000h is plain storage and reads back what was written.
  EXPECT_EQ(master->GetPcm(), nullptr);
  cpumem_write8(0xB000, 0x3C);
  EXPECT_EQ(cpumem_read8(0xB000), 0x3C);
  cpumem_write8(0xA000, 0);
  EXPECT_EQ(cpumem_read8(0xA001), 0x0F);
  ssSoundTask::DestroyInstance();

  SetUpBoard(&ssRegisterFamily_taito);
  ViolenceFightDriver* vio = Open<ViolenceFightDriver>("viofight");
  ASSERT_NE(vio, nullptr);
  ASSERT_NE(vio->GetPcm(), nullptr);
  EXPECT_TRUE(InMixer(vio->GetPcm()));
  cpumem_write8(0xB000, 0x3C);
  // With the chip present the same address reads its status, while the written byte still reaches
  // the RAM behind it.
  EXPECT_EQ(cpumem_read8(0xB000), vio->GetPcm()->ReadStatus());
  EXPECT_EQ(vio->GetRam()[0xB000], 0x3C);
}

}  // namespace
