/*
 * Checks a board whose sound code is driven by a small stub that the driver adds to the game's
 * program. Play and Stop leave a flag and a code in the port array; the stub polls them during
 * Update and copies the code to the RAM address where the game's routine looks for requests. A
 * poll ends the slice, so a request takes one Update to be seen and another to be carried out. The
 * tests therefore call Update in pairs after a request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/dooyong/dooyong_family.h"
#include "drivers/dooyong/gundealr_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/drivers/dooyong/gundealr_fixture.h"

namespace {

using namespace gundealrtest;

struct GundealrTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_dooyong);
    MakeArchive("gdfix", {{"gd.bin", GunDealerProgram()}, {"yy.bin", YamYamProgram()}});
  }
  // Any type but yamyam gets the Gun Dealer program; both images sit in the one archive made in
  // SetUp.
  bool StartAs(const char* type) {
    Entry("dooyong", type, "gdfix", {{"code", std::string(type) == "yamyam" ? "yy.bin" : "gd.bin", 0}});
    return Start();
  }
  GundealrDriver* d() { return driver<GundealrDriver>(); }
};

TEST_F(GundealrTest, TheStubMovesRequestsIntoTheGame) {
  struct Case {
    const char* type;
    uint16_t request;
  };
  for (const Case& c : {Case{"gundealr", 0xEDD6}, Case{"yamyam", 0xE9AA}}) {
    ASSERT_TRUE(StartAs(c.type)) << c.type;
    EXPECT_EQ(d()->ElapsedCycles(), 0u) << c.type;  // no boot run
    // The second Play overwrites the first before the stub has run, and 0x122 is cut to 0x22. The
    // miniature Gun Dealer routine clears request 0x10 alone, so 0x22 stays in RAM to be read.
    d()->Play(0x21);
    d()->Play(0x122);  // only the last one counts
    EXPECT_EQ(d()->GetPorts()[GundealrDriver::kRequestFlag], 1);
    EXPECT_EQ(d()->GetPorts()[GundealrDriver::kRequestCode], 0x22);
    d()->Update(0.001, 0);
    d()->Update(0.001, 0);
    EXPECT_EQ(d()->GetRam()[c.request], 0x22) << c.type;
    EXPECT_EQ(d()->GetPorts()[GundealrDriver::kRequestFlag], 0) << c.type;  // cleared by the stub
    d()->Stop();
    d()->Update(0.001, 0);  // the poll that sees the flag
    d()->Update(0.001, 0);
    EXPECT_EQ(d()->GetRam()[c.request], 0x80) << c.type;
  }
}

TEST_F(GundealrTest, EveryPollEndsTheSlice) {
  ASSERT_TRUE(StartAs("gundealr"));
  d()->Update(0.001, 0);  // the stub's start, then its first poll
  const uint64_t before = d()->ElapsedCycles();
  // Without the early end this call would run all 120,000 cycles, which is 0.01 s at 12 MHz.
  d()->Update(0.01, 0);   // 120,000 cycles asked for
  EXPECT_LT(d()->ElapsedCycles() - before, 64u);
  EXPECT_EQ(GundealrDriver::PortRead(0x10F0), 0);  // the upper lines do not matter
  d()->Play(5);
  EXPECT_EQ(GundealrDriver::PortRead(0x33F0), 1);
  EXPECT_EQ(GundealrDriver::PortRead(0x00F1), 5);
}

TEST_F(GundealrTest, PortsLatchWritesButReadOnlyTheRequest) {
  ASSERT_TRUE(StartAs("yamyam"));
  // The low address byte picks the port, so 0x1255 lands in entry 0x55. Reading that port still
  // gives 0xFF, not the latched value.
  GundealrDriver::PortWrite(0x1255, 0x12);
  EXPECT_EQ(d()->GetPorts()[0x55], 0x12);
  EXPECT_EQ(GundealrDriver::PortRead(0x0055), 0xFF);
  GundealrDriver::PortWrite(0x0000, 0x0B);  // the YM2203, also latched
  GundealrDriver::PortWrite(0x0001, 0x5A);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x0B), 0x5A);
  EXPECT_EQ(d()->GetPorts()[0x01], 0x5A);
}

TEST_F(GundealrTest, TheYamYamStubAndHelperAreInPlace) {
  ASSERT_TRUE(StartAs("yamyam"));
  EXPECT_EQ(d()->GetCode()[0x01E8], 0xC9);
  const std::vector<uint8_t> helper = {0xC5, 0x01, 0x00, 0x00, 0x4F, 0x09, 0xC1, 0xC9};
  EXPECT_EQ(std::vector<uint8_t>(d()->GetRam() + 0xE020, d()->GetRam() + 0xE028), helper);
  EXPECT_EQ(d()->GetCode()[0x0038 + 10], 0xB3);  // the interrupt block calls 0x01B3
  // High byte of the same call address, stored low byte first as the Z80 does.
  EXPECT_EQ(d()->GetCode()[0x0038 + 11], 0x01);
  // The frame interrupt runs the routine once the stub has enabled it.
  d()->Play(1);
  // Lets the stub start up before the first frame interrupt is raised.
  d()->Update(0.001, 0);
  for (int i = 0; i < 3; ++i) {
    d()->OnTimer(GundealrDriver::kFrameTimerId);
    d()->Update(0.001, 0);
  }
  EXPECT_EQ(d()->GetRam()[0xE000], 3);
  EXPECT_EQ(d()->GetLine(0), 0);  // cleared when taken
}

TEST_F(GundealrTest, NoArchiveFailsTheOpen) {
  // Fills the entry directly because StartAs fixes the archive name.
  Entry("dooyong", "gundealr", "nosuch", {{"code", "gd.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
}

}  // namespace

