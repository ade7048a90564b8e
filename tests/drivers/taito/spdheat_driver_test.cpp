// Super Dead Heat: the four latches and their unread mask, the PSG ports
// that set the FM level, the two YM2203s' shared interrupt line, the pans.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/spdheat_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct SdhTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  SDHDriver* Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    Image p(0x8000);
    // The program spins without reading a latch, so the unread bits change only through the test's
    // own reads and the driver's calls.
    p.emit({0xF3, 0x18, 0xFE});  // DI / JR $
    return OpenTitle<SDHDriver>("taito", "spdheat", "sdhfix", {{"prog.bin", p.bytes}, {"hi.bin", {0x5A, 0xA5}}},
                                {{"code", "prog.bin"}, {"code", "hi.bin", 0x12000}}, options);
  }
};

TEST_F(SdhTest, LatchesAndTheirUnreadMask) {
  SDHDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 12000000.0, 60.0);
  EXPECT_EQ(d->GetLatch(0), 0xEFu);
  EXPECT_EQ(cpumem_read8(0xD600), 0x01);  // the idle program never read it
  EXPECT_EQ(cpumem_read8(0xE000), 0x5A);  // array offset 0x12000
  EXPECT_EQ(cpumem_read8(0xD800), 0xEF);
  EXPECT_EQ(cpumem_read8(0xD600), 0x00);
  // The high byte picks the latch and the low byte is the code: 0123h puts 23h in latch 1 and sets
  // bit 1 of the mask. Reading D800h + n returns latch n and clears its bit.
  ASSERT_TRUE(d->Play(0x0123));
  EXPECT_EQ(d->GetLatch(1), 0x23u);
  EXPECT_EQ(cpumem_read8(0xD600), 0x02);
  EXPECT_EQ(cpumem_read8(0xD801), 0x23);
  EXPECT_EQ(cpumem_read8(0xD600), 0x00);
  ASSERT_TRUE(d->Play(0x0345));
  EXPECT_EQ(cpumem_read8(0xD803), 0x45);
  // Addresses past the four latches read 0 and do not mirror latch 3, which holds 45h here.
  EXPECT_EQ(cpumem_read8(0xD807), 0);
  ASSERT_TRUE(d->Stop());
  // Stop sends 48 through latch 0, not code 0, and it counts as unread like any other code.
  EXPECT_EQ(d->GetLatch(0), 48u);
  EXPECT_EQ(cpumem_read8(0xD600), 0x01);
  cpumem_write8(0xD480, 0x40);
  cpumem_write8(0xD555, 0x66);
  EXPECT_EQ(cpumem_read8(0xD555), 0x66);
}

TEST_F(SdhTest, PsgPortASetsTheFmLevel) {
  SDHDriver* d = Open({{"opn_mix", 200}});
  ASSERT_NE(d, nullptr);
  struct Case {
    uint16_t psg;
    int chip;
    uint8_t value;
    int level;
  } cases[] = {
      {0xD200, 0, 0x00, 200},
      {0xD200, 0, 0xF0, 0},
      {0xD300, 1, 0x80, 32 * 200 / 255},  // 25
      {0xD300, 1, 0x1F, 216 * 200 / 255},
  };
  // Higher port values mean a quieter FM part. The looked-up level is scaled by opn_mix with
  // integer division: 80h gives 32, and 32 x 200 / 255 = 25. Register 7 is written first to turn
  // port A into an output.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    cpumem_write8(c.psg, 0x07);
    cpumem_write8(c.psg + 1, 0x40);  // port A as output
    cpumem_write8(c.psg, 0x0E);
    cpumem_write8(c.psg + 1, c.value);
    EXPECT_EQ(d->GetOpn(c.chip)->GetVolume(0, 0), c.level);
  }
}

TEST_F(SdhTest, EitherChipHoldsTheSharedLine) {
  SDHDriver* d = Open();
  ASSERT_NE(d, nullptr);
  // Ids 1 and 3 raise two sources. Id 5 releases one and the line stays up, and id 6 releases the
  // other and clears it. Id 4 then raises a source that id 6 releases again.
  const std::pair<int, int> steps[] = {{1, CPU_LINE_ASSERT}, {3, CPU_LINE_ASSERT}, {5, CPU_LINE_ASSERT},
                                       {6, CPU_LINE_CLEAR},  {4, CPU_LINE_ASSERT}, {6, CPU_LINE_CLEAR}};
  for (const auto& [id, line] : steps) {
    d->OnTimer(id);
    EXPECT_EQ(d->GetCpu().GetLine(0), line) << id;
  }
  EXPECT_EQ(d->GetSources(), 0);

  SetUpBoard(&ssRegisterFamily_taito);
  Entry("taito", "spdheat", "nosuch", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
}

}  // namespace
