// The Universal boards: Mr. Do!'s Castle and RunRun (a sound Z80 taking a
// nine-byte message with a checksum, announced by an NMI) and Mr. Do! (the
// game's own program, asked for a sound through its request flags).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/universal/docastle_driver.h"
#include "drivers/universal/mrdo_driver.h"
#include "drivers/universal/universal_family.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/universal/universal_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using universaltest::kToneHz;
using universaltest::kTonePeriod;
using universaltest::MailboxProgram;
using universaltest::PsgToneStores;
using universaltest::RequestProgram;

struct UniversalTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_universal); }
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_universal);
  }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program) {
    return OpenTitle<D>("universal", type, "universalfix", {{"prog.bin", program}}, {{"code", "prog.bin"}});
  }
  double TonePeak(const std::vector<double>& out) {
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    return sigtest::PeakFrequency(tone, Rate(), 16384, 50.0, 0.0);
  }
};

// Each board finds the message on its own page and writes the chip on the
// other; RunRun has them the other way round.
TEST_F(UniversalTest, EachBoardHearsItsMailboxAndWritesItsChipPage) {
  struct Case {
    const char* type;
    uint16_t mailbox, chip;
    const char* title;
  };
  const Case cases[] = {{"docastle", 0xA000, 0xE000, "MR DO! CASTLE"}, {"dorunrun", 0xE000, 0xA000, "MR DO! RUNRUN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Restart();
    DoCastleDriver* d = Open<DoCastleDriver>(c.type, MailboxProgram(c.mailbox, c.chip));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetMailboxPage(), c.mailbox);
    EXPECT_EQ(d->GetChipPage(), c.chip);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string(c.title));
    ASSERT_TRUE(d->Play(0x10));
    EXPECT_NEAR(TonePeak(Render(0.6)), kToneHz, 4.0);
    EXPECT_EQ(d->GetPsg(0)->GetRegister(0), kTonePeriod);
  }
}

// The message as the main processor writes it; the checksum covers the
// eight bytes before it, the four spare ones still 0xFF from the fill.
TEST_F(UniversalTest, PlayAndStopMessages) {
  DoCastleDriver* d = Open<DoCastleDriver>("docastle", MailboxProgram(0xA000, 0xE000));
  ASSERT_NE(d, nullptr);
  const uint8_t* m = d->GetShared() + 0xA000;
  for (int code : {0x00, 0x10, 0xC0, 0x1FF}) {
    ASSERT_TRUE(d->Play(code));
    EXPECT_EQ(m[0], 0x44);
    EXPECT_EQ(m[1], code & 0xFF);
    EXPECT_EQ(m[2], 1);
    EXPECT_EQ(m[3], 0xFF);
    EXPECT_EQ(m[8], ((code & 0xFF) + 0x40) & 0xFF) << code;
  }
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(m[0], 0x42);
  EXPECT_EQ(m[1], 0xFF);
  EXPECT_EQ(m[2], 1);  // left by the last Play
  EXPECT_EQ(m[8], (0x42 + 0xFF + 1 + 0xFF + 4 * 0xFF) & 0xFF);
}

TEST_F(UniversalTest, HandlerPagesReadAndWrite) {
  DoCastleDriver* d = Open<DoCastleDriver>("docastle", MailboxProgram(0xA000, 0xE000));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(cpumem_read8(0xA001), 0x21);  // the mailbox page reads the message
  EXPECT_EQ(cpumem_read8(0xB000), 0);     // neither page reads as 0
  EXPECT_EQ(cpumem_read8(0xE000), 0);
  cpumem_write8(0xA001, 0x99);  // the mailbox is not the Z80's to write
  EXPECT_EQ(d->GetShared()[0xA001], 0x21);
  // Each quarter of the chip page is one chip: tone 1 of chip n at 10h + n.
  for (int chip = 0; chip < DoCastleDriver::kChips; ++chip) {
    cpumem_write8(0xE000 + 0x400 * chip + 0x123, 0xA0 | (chip + 1));
    cpumem_write8(0xE000 + 0x400 * chip, 0x01);
    EXPECT_EQ(d->GetPsg(chip)->GetRegister(2), 0x10 + chip + 1) << chip;
  }
  // The RAM at 0x8000 is the shared area's.
  cpumem_write8(0x8012, 0x5A);
  EXPECT_EQ(d->GetShared()[0x8012], 0x5A);
}

// Castle rounds a slice to the nearest cycle, Mr. Do! truncates it: 0.6 of a
// cycle runs an instruction on the first and nothing on the second.
TEST_F(UniversalTest, UpdateRoundsOnCastleAndTruncatesOnMrDo) {
  const double part = 0.6 / 4000000.0;
  DoCastleDriver* castle = Open<DoCastleDriver>("docastle", MailboxProgram(0xA000, 0xE000));
  ASSERT_NE(castle, nullptr);
  EXPECT_NEAR(double(castle->GetCpu().ElapsedCycles()), DoCastleDriver::kBootCycles, 20.0);
  uint64_t before = castle->GetCpu().ElapsedCycles();
  castle->Update(part, 44100.0);
  EXPECT_GT(castle->GetCpu().ElapsedCycles(), before);
  before = castle->GetCpu().ElapsedCycles();
  castle->Update(0.25, 44100.0);
  EXPECT_NEAR(double(castle->GetCpu().ElapsedCycles() - before), 1000000.0, 20.0);

  Restart();
  MrDoDriver* mrdo = Open<MrDoDriver>("mrdo", RequestProgram());
  ASSERT_NE(mrdo, nullptr);
  EXPECT_EQ(mrdo->GetCpu().ElapsedCycles(), 0u);  // no boot run
  mrdo->Update(part, 44100.0);
  EXPECT_EQ(mrdo->GetCpu().ElapsedCycles(), 0u);
}

TEST_F(UniversalTest, MrDoRequestFlagsAndItsTone) {
  MrDoDriver* d = Open<MrDoDriver>("mrdo", RequestProgram());
  ASSERT_NE(d, nullptr);
  const uint8_t* flags = d->GetImage() + MrDoDriver::kRequestFlags;
  ASSERT_TRUE(d->Play(0x05));
  ASSERT_TRUE(d->Play(0x05));
  EXPECT_EQ(flags[0x05], 1);  // the same code twice stays requested
  ASSERT_TRUE(d->Play(0x110));
  EXPECT_EQ(flags[0x10], 1);
  EXPECT_EQ(flags[0x05], 0xFF);  // the earlier request withdrawn
  EXPECT_EQ(d->GetLastCode(), 0x10);
  EXPECT_NEAR(TonePeak(Render(0.6)), kToneHz, 4.0);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(0), kTonePeriod);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(0), 0);

  ASSERT_TRUE(d->Stop());
  for (int i = 0; i < MrDoDriver::kStopFlags; ++i) EXPECT_EQ(flags[i], 0xFF) << i;
  EXPECT_EQ(d->GetLastCode(), 0);
  // The second chip answers at 9802h; other addresses of the page reach none.
  cpumem_write8(0x9802, 0xA3);
  cpumem_write8(0x9802, 0x02);
  cpumem_write8(0x9803, 0xA7);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(2), 0x23);
}

}  // namespace
