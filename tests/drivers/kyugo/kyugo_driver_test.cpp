/*
 * Checks the Kyugo driver on its four games: where a request byte lands, how the ports reach the
 * two AY chips, what a missing archive reports and whether the driver list names every game. The
 * board tests open a title through the fixture and then call Play, Stop or the static port
 * handlers, which act on the title opened last. The list test needs no board and reads back the
 * XML that the application writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_link.h"
#include "drivers/kyugo/kyugo_driver.h"
#include "drivers/kyugo/kyugo_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/kyugo/kyugo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using kyugotest::RepulseProgram;

struct KyugoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_kyugo); }
  KyugoDriver* Open(const std::string& type, const std::vector<uint8_t>& program) {
    return OpenTitle<KyugoDriver>("kyugo", type, "kyugofix", {{"prog.bin", program}}, {{"code", "prog.bin", 0}});
  }
};

TEST_F(KyugoTest, RepulseRequestRunsAtOnceAndPlaysATone) {
  KyugoDriver* d = Open("repulse", RepulseProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), KyugoDriver::kRepulse);
  EXPECT_EQ(d->GetCode()[0x7000], 0x5A);  // the program wrote its own code space
  const uint64_t before = d->GetCpu().ElapsedCycles();
  // Only the low byte is stored, and Play runs the CPU for at least kRequestCycles before
  // returning, so the program can act on the request without waiting for an Update.
  ASSERT_TRUE(d->Play(0x105));
  EXPECT_EQ(d->GetRam()[0xA023], 0x05);
  EXPECT_GE(d->GetCpu().ElapsedCycles() - before, uint64_t(KyugoDriver::kRequestCycles));

  d->Play(0x10);
  const std::vector<double> out = Render(0.6);
  // The first tenth of a second is dropped to keep the tone's onset out of the level.
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);  // its pitch: tests/drivers/families/family_tone_test.cpp
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[0xA023], KyugoDriver::kStopCode);
}

TEST_F(KyugoTest, EachGamesRequestByteAndPorts) {
  const char* types[] = {"repulse", "srdmissn", "flashgala", "legend"};
  // The index serves both as the expected variant and as the row of kBoards, so types must keep
  // the order of that table.
  for (int v = 0; v < 4; ++v) {
    KyugoDriver* d = Open(types[v], boardtest::Z80IdleProgram(0x100));
    ASSERT_NE(d, nullptr) << types[v];
    const KyugoDriver::Board& b = KyugoDriver::kBoards[v];
    EXPECT_EQ(d->GetVariant(), v);
    ASSERT_TRUE(d->Play(0x42));
    EXPECT_EQ(d->GetRam()[b.request], 0x42) << types[v];
    // AY #1 through its ports, read back on its read port.
    KyugoDriver::PortWrite(b.psg1_address, 3);
    KyugoDriver::PortWrite(b.psg1_data, 0x0B);
    EXPECT_EQ(KyugoDriver::PortRead(b.psg1_read), 0x0B) << types[v];
    // Registers 3 and 5 are four-bit coarse tone periods, so 0x0B and 0x07 fit and come back
    // whole.
    KyugoDriver::PortWrite(b.psg2_address, 5);
    KyugoDriver::PortWrite(b.psg2_data, 0x07);
    EXPECT_EQ(d->GetPsg(1)->Read(), 0x07) << types[v];
    // Any other port reads back its last write: on S.R.D. Mission port 84h,
    // AY #2's address port, gives the latch, not the chip.
    EXPECT_EQ(KyugoDriver::PortRead(b.psg2_address), 5) << types[v];
  }
}

TEST_F(KyugoTest, NoArchiveFailsOpen) {
  Entry("kyugo", "legend", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  // A failed start still leaves the driver in the task, which is where the error text is read
  // from.
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

TEST(KyugoList, DriversXmlListsEveryGame) {
  const std::string path = ::testing::TempDir() + "kyugo_drivers.xml";
  ASSERT_TRUE(app::link_write_driver_list(path));
  std::ifstream in(path);
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  // The search for each subtype starts at this entry and must hit before its closing tag, so a
  // game listed under another driver doesn't count. A missing name gives npos, the largest size_t,
  // and fails the comparison too.
  const size_t driver = xml.find("<driver><name>kyugo</name>");
  ASSERT_NE(driver, std::string::npos);
  for (const char* type : {"repulse", "srdmissn", "flashgala", "legend"})
    EXPECT_LT(xml.find(std::string("<subtype><name>") + type + "</name>", driver), xml.find("</driver>", driver))
        << type;
}

}  // namespace
