// Gigandes: the command byte and the nibble-swapped code through the
// status-echo mailbox, the zeros and the short run before a one-byte code,
// the deferred start without a first command, and its narrower map.
#include "drivers/easttechnology/gigandes_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/easttechnology/easttechnology_family.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/taito/taito_opnb_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

struct GigandesTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_easttechnology); }
  GigandesDriver* Open(const std::vector<uint8_t>& program = taitotest::PollingProgram()) {
    return OpenTitle<GigandesDriver>("easttechnology", "gigandes", "gigfix",
                                     {{"snd.bin", program}, {"a.bin", boardtest::Pattern(0x400, 9)}},
                                     {{"code", "snd.bin", 0x30}, {"adpcmb", "a.bin", 0x8}});
  }
  int Log(int i) { return cpumem_read8(taitotest::kLog + i); }
};

TEST_F(GigandesTest, FactoryTakesItsFamilyOnly) {
  struct Case {
    const char* family;
    const char* type;
    bool made;
  } cases[] = {{"easttechnology", "gigandes", true}, {"taito", "gigandes", false}, {"easttechnology", "Gigandes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    Entry(c.family, c.type, "none", {{"code", "snd.bin"}});
    ssSoundDriver* made = ssDriverRegistry::GetInstance().CreateDriver(entry);
    EXPECT_EQ(dynamic_cast<GigandesDriver*>(made) != nullptr, c.made);
    delete made;
  }
}

TEST_F(GigandesTest, CodesTravelAsACommandAndASwappedByte) {
  GigandesDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0], 0xF3);
  EXPECT_EQ(d->GetAdpcmB()[0x8], boardtest::Pattern(0x400, 9)[0]);
  {
    auto guard = d->LockGuard();
    ASSERT_TRUE(d->FinishStart());
  }
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 1000.0, 30.0);
  EXPECT_FALSE(d->GetComm()->IsPending());  // no first command

  // Below 0x100: both slots cleared, the program runs and logs the zeros,
  // then command 1 with the swapped code.
  const uint64_t before = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Play(0x25));
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), 10000.0, 30.0);
  EXPECT_EQ(Log(0), 0);
  EXPECT_EQ(Log(1), 0);
  TaitoSoundComm& comm = *d->GetComm();
  comm.SlaveSelect(4);
  EXPECT_EQ(comm.SlaveRead(), 3);
  Render(0.2);
  EXPECT_EQ(Log(2), 1);
  EXPECT_EQ(Log(3), 0x52);

  // From 0x100 up: command 0x10 at once, no run.
  const uint64_t at = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Play(0x125));
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), at);
  Render(0.2);
  EXPECT_EQ(Log(4), 0x10);
  EXPECT_EQ(Log(5), 0x52);

  ASSERT_TRUE(d->Stop());  // Play(0): zeros, a run, then command 1 with 0
  Render(0.2);
  EXPECT_EQ(Log(6), 0);
  EXPECT_EQ(Log(8), 1);
  EXPECT_EQ(Log(9), 0);
}

TEST_F(GigandesTest, MapHasRamAtC000AndFourPages) {
  GigandesDriver* d = Open();
  ASSERT_NE(d, nullptr);
  cpumem_write8(0x9000, 0x44);  // nothing between 0x8000 and 0xBFFF
  EXPECT_EQ(d->GetRam()[0x9000], 0);
  cpumem_write8(0xC800, 0x45);
  EXPECT_EQ(cpumem_read8(0xC800), 0x45);
  cpumem_write8(0xF200, 0x07);  // pages 0-3
  EXPECT_EQ(d->GetPage(), 3);
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xB3);
  cpumem_write8(0xE204, 0x21);
  EXPECT_EQ(cpumem_read8(0xE204), 0x21);
  EXPECT_EQ(cpumem_read8(0xE200), 0);
}

}  // namespace
