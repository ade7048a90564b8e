/*
 * Checks the RaidenDriver board through a running sound task: titles and chips, interrupt
 * acknowledges, command latches, the banked code window, the PCM buffers and the tone a command
 * gives. Apart from the missing-archive case, a test packs an archive and starts it with StartAs,
 * then often plays the sound program's part through the static handlers (HandlerRead,
 * HandlerWrite, PortWrite, AcknowledgeIrq). Those take no driver argument, so a successful start
 * has to come first. Except in the tone test the program idles with interrupts off, which leaves
 * the latches and the interrupt state to the test alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/seibu/raiden_driver.h"
#include "drivers/seibu/seibu_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/seibu/seibu_program.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using seibutest::kToneCode;

using boardtest::OplToneHz;
using boardtest::OplToneWrites;

// The command handler acknowledges at 0x4001, the FM one at 0x4002; code 0
// keys the tone off with the fastest release.
std::vector<uint8_t> CommandProgram() {
  // 0x83 holds the release rate of the first channel's carrier, so it goes out before 0xB0, whose
  // value 0x12 has the key-on bit 0x20 clear and carries block 4 and high F-number bits 2.
  return seibutest::CommandProgram(OplToneWrites(), {{0x83, 0x0F}, {0xB0, 0x12}}, 0x4001, 0x4002);
}
using seibutest::Idle;

struct RaidenTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_seibu); }
  bool StartAs(const char* family, const char* type, const std::vector<boardtest::Member>& members,
               const std::vector<boardtest::Rom>& roms, const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("rdfix", members);
    Entry(family, type, "rdfix", roms, options);
    return Start();
  }
  bool StartAs(const char* family, const char* type, const std::vector<uint8_t>& program,
               const std::vector<std::pair<std::string, int>>& options = {}) {
    return StartAs(family, type, {{"sound.bin", program}}, {{"code", "sound.bin"}}, options);
  }
  RaidenDriver* d() { return driver<RaidenDriver>(); }
  static std::pair<int, int> Latches() { return seibutest::Latches<RaidenDriver>(); }
};

TEST_F(RaidenTest, BoardsTakeTheirTitleAndChips) {
  struct Case {
    const char* family;
    const char* type;
    const char* title;
    const char* chips[2];
    bool opm;
    bool second_oki;
  };
  const Case cases[] = {
      {"seibu", "raiden", "RAIDEN", {"YM3812", "MSM6295"}, false, false},
      {"seibu", "raiden2", "RAIDEN II", {"YM2151", "MSM6295 x2"}, true, true},
      {"seibu", "zeroteam", "ZERO TEAM", {"YM3812", "MSM6295"}, false, false},
      {"banpresto", "godzilla", "GODZILLA", {"YM2151", "MSM6295"}, true, false},
      {"banpresto", "sdgndmps", "SDGUNDAM PS", {"YM2151", "MSM6295"}, true, false},
      {"tad", "toki", "TOKI", {"YM3812", "MSM6295"}, false, false},
      {"sigma", "sengokmj", "SENGOKU MAHJONG", {"YM3812", "MSM6295"}, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartAs(c.family, c.type, Idle())) << c.type;
    ssDriverInfo* info = task().GetDriverInfo();
    EXPECT_EQ(info->GetTitle(), c.title) << c.type;
    EXPECT_EQ(info->GetChipName(0), c.chips[0]) << c.type;
    EXPECT_EQ(info->GetChipName(1), c.chips[1]) << c.type;
    EXPECT_EQ(info->GetChipName(2), "") << c.type;
    EXPECT_EQ(d()->GetOpm() != nullptr, c.opm) << c.type;
    EXPECT_EQ(d()->GetOpl() != nullptr, !c.opm) << c.type;
    EXPECT_EQ(d()->GetOki(1) != nullptr, c.second_oki) << c.type;
    EXPECT_TRUE(InMixer(d()->GetOki(0))) << c.type;
  }
}

TEST_F(RaidenTest, AcknowledgesTakeTheCommandThenTheFmSource) {
  ASSERT_TRUE(StartAs("seibu", "raiden", Idle()));
  EXPECT_EQ(d()->GetLine(0), 0);
  d()->Play(0x05);
  d()->OnTimer(RaidenDriver::kFmTimerA);
  EXPECT_EQ(d()->GetLine(0), 1);
  EXPECT_EQ(RaidenDriver::AcknowledgeIrq(0), 0xDF);
  EXPECT_EQ(RaidenDriver::AcknowledgeIrq(0), 0xD7);
  EXPECT_EQ(d()->GetLine(0), 0);
  EXPECT_EQ(RaidenDriver::AcknowledgeIrq(0), 0);
  RaidenDriver::HandlerWrite(0x4002, 0);  // FM service ends; still pending
  EXPECT_EQ(d()->GetLine(0), 1);
  EXPECT_EQ(RaidenDriver::AcknowledgeIrq(0), 0xD7);
  d()->Play(0x06);  // waits until the last command's service ends
  // The command 0x06 is pending but 0x05 is still in service, and the FM source was acknowledged
  // again just above, so there is no vector to give.
  EXPECT_EQ(RaidenDriver::AcknowledgeIrq(0), 0);
  RaidenDriver::HandlerWrite(0x4003, 0);
  EXPECT_EQ(RaidenDriver::AcknowledgeIrq(0), 0xDF);
  RaidenDriver::HandlerWrite(0x4001, 0);
  RaidenDriver::HandlerWrite(0x4002, 0);
  // Both services have ended by now, so a pending FM source would raise the line again; the 0 that
  // follows therefore shows that the release removed it.
  d()->OnTimer(RaidenDriver::kFmRelease);
  EXPECT_EQ(d()->GetLine(0), 0);
  EXPECT_EQ(RaidenDriver::AcknowledgeIrq(0), 0);
}

TEST_F(RaidenTest, PlayFillsBothLatchesByBoard) {
  struct Case {
    const char* family;
    const char* type;
    int code;
    int latch0, latch1;
  };
  // On raiden bits 8-10 choose latch 1's value: 0x0A12 & 0x0700 is 0x0200, so it gives 0x81 just
  // as 0x0212 does. sdgndmps passes the high byte to latch 1 unchanged, and sengokmj puts the high
  // byte in latch 0, so 0x0102 gives 0x01 and 0x02.
  const Case cases[] = {
      {"seibu", "raiden", 0x0212, 0x12, 0x81},
      {"seibu", "raiden", 0x0712, 0x12, 0x90},
      {"seibu", "raiden", 0x0A12, 0x12, 0x81},  // bits 8-10 only
      {"seibu", "raiden", 1023, 0xFF, 0x82},    // the stop code
      {"seibu", "raiden2", 0x0212, 0x12, 0x84},
      {"seibu", "raiden2", 0x0712, 0x12, 0xA1},
      {"banpresto", "godzilla", 0x0112, 0x12, 0x84},
      {"banpresto", "sdgndmps", 0x1234, 0x34, 0x12},
      {"sigma", "sengokmj", 0x0102, 0x01, 0x02},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartAs(c.family, c.type, Idle())) << c.type;
    EXPECT_TRUE(d()->Play(c.code));
    EXPECT_EQ(Latches(), std::make_pair(c.latch0, c.latch1)) << c.type << " " << c.code;
    EXPECT_EQ(RaidenDriver::HandlerRead(0x4012), 0u);
  }
}

TEST_F(RaidenTest, StopPlaysTheBoardsStopCode) {
  // The third board shows that a stop option sets the code: 0x0345 is split low byte first into
  // 0x45 and 0x03. For sengokmj 0x8000 is split high byte first, giving 0x80 and 0x00.
  const std::tuple<const char*, const char*, int, std::vector<std::pair<std::string, int>>, std::pair<int, int>>
      cases[] = {
          {"seibu", "raiden", 1023, {}, {0xFF, 0x82}},
          {"sigma", "sengokmj", 0x8000, {}, {0x80, 0x00}},
          {"banpresto", "sdgndmps", 0x0345, {{"stop", 0x0345}}, {0x45, 0x03}},
      };
  for (const auto& [family, type, stop, options, latches] : cases) {
    ASSERT_TRUE(StartAs(family, type, Idle(), options)) << type;
    EXPECT_EQ(d()->GetStopCode(), stop) << type;
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(Latches(), latches) << type;
    EXPECT_EQ(d()->GetLine(0), 1) << type;
  }
}

TEST_F(RaidenTest, BankSelectsMoveTheWindow) {
  struct Case {
    const char* family;
    const char* type;
    uint32_t port;
    uint32_t bank1;  // the image offset bit 0 selects; 0x8000 when the port is not one
  };
  // zeroteam takes its bank bit at either port, raiden2 at 0x401A, and raiden and toki at 0x4007.
  // Setting the bit selects image offset 0x0000, except on toki, where it selects 0x10000.
  const Case cases[] = {
      {"seibu", "zeroteam", 0x4007, 0x0000}, {"seibu", "zeroteam", 0x401A, 0x0000},
      {"seibu", "raiden2", 0x401A, 0x0000},  {"seibu", "raiden2", 0x4007, 0x8000},
      {"seibu", "raiden", 0x4007, 0x0000},   {"seibu", "raiden", 0x401A, 0x8000},
      {"tad", "toki", 0x4007, 0x10000},
  };
  std::vector<uint8_t> image = boardtest::Pattern(RaidenDriver::kCodeSize, 3);
  // The pattern would otherwise run as code from address 0, so its first three bytes become an
  // idle loop; the bytes compared, at 0x123, 0x8123 and 0x10123, stay untouched.
  image[0] = 0xF3;  // DI / JR $
  image[1] = 0x18;
  image[2] = 0xFE;
  for (const Case& c : cases) {
    ASSERT_TRUE(StartAs(c.family, c.type, image)) << c.type;
    EXPECT_EQ(cpumem_read8(0x8123), image[0x8123]) << c.type;
    RaidenDriver::HandlerWrite(c.port, 0x01);
    EXPECT_EQ(d()->GetBankOffset(), c.bank1) << c.type << " " << c.port;
    // The window starts at 0x8000, so address 0x8123 is 0x123 into the bank: on toki it reads
    // image[0x10123]. For a port that is not a bank select, bank1 is 0x8000 and the same check
    // shows that nothing moved.
    EXPECT_EQ(cpumem_read8(0x8123), image[c.bank1 + 0x123]) << c.type << " " << c.port;
    RaidenDriver::HandlerWrite(c.port, 0x02);  // bit 0 clear: back to 0x8000
    EXPECT_EQ(cpumem_read8(0x8123), image[0x8123]) << c.type << " " << c.port;
  }
}

TEST_F(RaidenTest, GodzillaCopiesPcmBanksInsideItsBuffer) {
  const std::vector<uint8_t> pcm = boardtest::Pattern(0xC0000, 7);
  ASSERT_TRUE(StartAs("banpresto", "godzilla", {{"sound.bin", Idle()}, {"pcm.bin", pcm}},
                      {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}));
  const std::vector<uint8_t>& buf = d()->GetPcm(0);
  ASSERT_EQ(buf.size(), 0xC0000u);
  // Start-up: the first quarter-megabyte also stands in the second.
  EXPECT_TRUE(std::equal(buf.begin() + 0x40000, buf.begin() + 0x80000, pcm.begin()));
  // A write to port 0 copies 0x40000 bytes to the buffer's start, from 0x80000 for the value 0 and
  // from 0x40000 for 1.
  RaidenDriver::PortWrite(0x0000, 0x00);  // from 0x80000
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 0x40000, pcm.begin() + 0x80000));
  RaidenDriver::PortWrite(0x1200, 0x01);  // low byte 0: from 0x40000 (the start-up copy)
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 0x40000, pcm.begin()));
  RaidenDriver::PortWrite(0x0001, 0x00);  // another port: nothing
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 0x40000, pcm.begin()));

  // A smaller buffer: only what lies inside it moves.
  ASSERT_TRUE(StartAs("banpresto", "godzilla", {{"sound.bin", Idle()}, {"pcm.bin", pcm}},
                      {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}, {{"pcm_size", 0x50000}}));
  const std::vector<uint8_t>& small = d()->GetPcm(0);
  ASSERT_EQ(small.size(), 0x50000u);
  EXPECT_TRUE(std::equal(small.begin() + 0x40000, small.end(), pcm.begin()));
  RaidenDriver::PortWrite(0x0000, 0x00);  // 0x80000 lies outside: nothing
  EXPECT_TRUE(std::equal(small.begin(), small.begin() + 0x40000, pcm.begin()));
  RaidenDriver::PortWrite(0x0000, 0x01);  // the 0x10000 bytes there
  EXPECT_TRUE(std::equal(small.begin(), small.begin() + 0x10000, pcm.begin()));
}

TEST_F(RaidenTest, AnEmptyPcmSizeLeavesTheVoicesSilent) {
  for (int size : {0, -5}) {
    ASSERT_TRUE(StartAs("seibu", "raiden", Idle(), {{"pcm_size", size}})) << size;
    EXPECT_TRUE(d()->GetPcm(0).empty());
    RaidenDriver::HandlerWrite(0x6000, 0x81);  // phrase 1 on voice 0
    // The high nibble picks voice 0 and the low nibble 0 asks for no attenuation, so the silence
    // comes from the empty buffer and not from the volume.
    RaidenDriver::HandlerWrite(0x6000, 0x10);
    EXPECT_EQ(boardtest::TailPeak(Render(0.2)), 0.0) << size;
  }
}

TEST_F(RaidenTest, ItemsLoadAtTheirOffsetsInsideTheirRegions) {
  const std::vector<uint8_t> pcm2 = boardtest::Pattern(0x100, 11);
  ASSERT_TRUE(StartAs("seibu", "raiden2",
                      {{"sound.bin", Idle()}, {"bank.bin", boardtest::Pattern(0x10000, 5)}, {"pcm2.bin", pcm2}},
                      {{"code", "sound.bin"}, {"code", "bank.bin", 0x10000}, {"pcm2", "pcm2.bin", 0x7FF80}}));
  EXPECT_EQ(d()->GetCode()[0x10000], boardtest::Pattern(0x10000, 5)[0]);
  EXPECT_EQ(d()->GetCode()[0x17FFF], boardtest::Pattern(0x10000, 5)[0x7FFF]);
  const std::vector<uint8_t>& buf = d()->GetPcm(1);
  ASSERT_EQ(buf.size(), 0x80000u);
  // Only 0x80000 - 0x7FF80 = 0x80 of the item's 0x100 bytes fit; the rest is cut off at the
  // region's end and must not enlarge the buffer.
  EXPECT_TRUE(std::equal(buf.begin() + 0x7FF80, buf.end(), pcm2.begin()));
}

TEST_F(RaidenTest, OpenFailsWithoutAnArchive) {
  Entry("seibu", "raiden", "nosuch", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
}

// The program takes the command through RST 18h and keys the YM3812 tone;
// code 0 keys it off.
TEST_F(RaidenTest, CommandInterruptKeysTheToneAndCodeZeroStopsIt) {
  ASSERT_TRUE(StartAs("seibu", "raiden", CommandProgram()));
  d()->Play(kToneCode);
  const std::vector<double> out = Render(0.6);
  // The first third, 0.2 s, is dropped so that the start of the tone does not blur the level and
  // the peak measured below.
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), OplToneHz(3579545.0), 3.0);
  // The command was taken and its service ended (the line itself may be
  // the FM timer's at the moment the render stops).
  EXPECT_FALSE(d()->CommandOutstanding());
  d()->Play(0x00);
  EXPECT_LT(boardtest::TailPeak(Render(1.0)), 50.0);
}

}  // namespace
