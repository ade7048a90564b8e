#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/dooyong/dooyong_family.h"
#include "drivers/dooyong/gundealr_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x10;

// The game's pieces the stub calls, in miniature. Gun Dealer: initialisation
// at 0x00BB (RET) and the sound routine at 0x3C50, which counts its calls at
// 0xE000 and, for request 0x10 at 0xEDD6, keys the FM tone once (0x4000)
// and clears the request. Yam Yam: initialisation at 0x6000 and the routine
// at 0x01B3, counting at 0xE000.
std::vector<uint8_t> GunDealerProgram() {
  Image p(0x8000);
  p.at(0x00BB).emit({0xC9});
  // 3C50: LD HL,E000h / INC (HL) / LD A,(EDD6h) / CP 10h / RET NZ / CALL 4000h
  //       / XOR A / LD (EDD6h),A / RET
  p.at(0x3C50).emit({0x21, 0x00, 0xE0, 0x34, 0x3A, 0xD6, 0xED, 0xFE, kToneCode, 0xC0, 0xCD, 0x00, 0x40, 0xAF,
                     0x32, 0xD6, 0xED, 0xC9});
  p.at(0x4000).emit(boardtest::Z80WritesOut(capcomtest::OpnToneWrites(), 0x00, 0x01)).emit({0xC9});
  return p.bytes;
}
std::vector<uint8_t> YamYamProgram() {
  Image p(0x8000);
  p.at(0x6000).emit({0xC9});
  p.at(0x01B3).emit({0x21, 0x00, 0xE0, 0x34, 0xC9});
  return p.bytes;
}

struct GundealrTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_dooyong);
    MakeArchive("gdfix", {{"gd.bin", GunDealerProgram()}, {"yy.bin", YamYamProgram()}});
  }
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
  d()->Update(0.01, 0);   // 120,000 cycles asked for
  EXPECT_LT(d()->ElapsedCycles() - before, 64u);
  EXPECT_EQ(GundealrDriver::PortRead(0x10F0), 0);  // the upper lines do not matter
  d()->Play(5);
  EXPECT_EQ(GundealrDriver::PortRead(0x33F0), 1);
  EXPECT_EQ(GundealrDriver::PortRead(0x00F1), 5);
}

TEST_F(GundealrTest, PortsLatchWritesButReadOnlyTheRequest) {
  ASSERT_TRUE(StartAs("yamyam"));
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
  EXPECT_EQ(d()->GetCode()[0x0038 + 11], 0x01);
  // The frame interrupt runs the routine once the stub has enabled it.
  d()->Play(1);
  d()->Update(0.001, 0);
  for (int i = 0; i < 3; ++i) {
    d()->OnTimer(GundealrDriver::kFrameTimerId);
    d()->Update(0.001, 0);
  }
  EXPECT_EQ(d()->GetRam()[0xE000], 3);
  EXPECT_EQ(d()->GetLine(0), 0);  // cleared when taken
}

TEST_F(GundealrTest, NoArchiveFailsTheOpen) {
  Entry("dooyong", "gundealr", "nosuch", {{"code", "gd.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
}

}  // namespace

#include "tests/drivers/catalogue_play.h"

namespace {

// Gun Dealer from the catalogue: the stub hands code 0x10 to the game's
// routine, whose next frame keys the FM tone at 1.5 MHz.
TEST(GundealrCatalogue, PlaysTheFmTone) {
  boardtest::ExpectCatalogueTone({.family = "dooyong", .type = "gundealr", .archive = "gdcat",
                                  .members = {{"prog.bin", GunDealerProgram()}},
                                  .roms = {{"code", "prog.bin"}}, .code = kToneCode},
                                 {.hz = capcomtest::OpnToneHz(1500000.0)});
}

}  // namespace
