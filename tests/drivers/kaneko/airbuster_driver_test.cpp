#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/kaneko/airbuster_driver.h"
#include "drivers/kaneko/kaneko_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/kaneko/airbuster_fixture.h"

namespace {

using namespace airbustertest;

struct AirbusterTest : boardtest::BoardTest {
  void Open(const std::string& type, std::vector<boardtest::Rom> roms,
            const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_kaneko);
    std::vector<uint8_t> code = boardtest::Pattern(AirbusterDriver::kCodeSize, 7);
    code[0] = 0xF3;  // DI / JR $: the tests play the program's part
    code[1] = 0x18;
    code[2] = 0xFE;
    MakeArchive("kaneko", {{"code.bin", code}, {"pcm.bin", std::vector<uint8_t>(0x100, 0x11)},
                           {"pcm2.bin", std::vector<uint8_t>(0x100, 0x22)}});
    roms.insert(roms.begin(), {"code", "code.bin"});
    Entry("kaneko", type, "kaneko", roms, options);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  AirbusterDriver* d() { return driver<AirbusterDriver>(); }
};

// Each board's chips, code port and MSM6295 ports: the code reads back from
// the code port, a status port gives its chip's status, other ports hold
// the last byte written; ports 2/3 reach the YM2203.
TEST_F(AirbusterTest, PortsByBoard) {
  struct Case {
    const char* type;
    int variant;
    int code_port;
    std::vector<int> status_ports;
    const char* title;
  };
  const Case cases[] = {
      {"airbuster", AirbusterDriver::kAirbuster, 6, {4}, "AirBuster"},
      {"djboy", AirbusterDriver::kDjBoy, 4, {6, 7}, "DJ Boy"},
      {"hvyunit", AirbusterDriver::kHeavyUnit, 4, {}, "HEAVY UNIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Open(c.type, {});
    EXPECT_EQ(d()->GetVariant(), c.variant);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    for (int n = 0; n < 2; ++n) EXPECT_EQ(d()->GetOki(n) != nullptr, n < int(c.status_ports.size()));
    ASSERT_TRUE(d()->Play(0x1A5));
    EXPECT_EQ(AirbusterDriver::PortRead(uint16_t(0x3300 | c.code_port)), 0xA5);
    for (size_t n = 0; n < c.status_ports.size(); ++n) {
      AirbusterDriver::PortWrite(uint16_t(c.status_ports[n]), 0x5A);  // kept, but the status answers
      EXPECT_EQ(AirbusterDriver::PortRead(uint16_t(c.status_ports[n])), d()->GetOki(int(n))->ReadStatus());
      EXPECT_EQ(d()->GetPort(c.status_ports[n]), 0x5A);
    }
    AirbusterDriver::PortWrite(0x40, 0x3C);
    EXPECT_EQ(AirbusterDriver::PortRead(0x40), 0x3C);
    EXPECT_EQ(AirbusterDriver::PortRead(0x41), 0);
    AirbusterDriver::PortWrite(2, 0x27);
    AirbusterDriver::PortWrite(3, 0x15);
    EXPECT_EQ(d()->GetOpn()->GetRegister(0x27), 0x15);
    ASSERT_TRUE(d()->Stop());
    EXPECT_EQ(AirbusterDriver::PortRead(uint16_t(c.code_port)), 0);
    ssSoundTask::DestroyInstance();
  }
}

// Port 0 banks the program into 0x8000-0xBFFF under each board's mask;
// after Open the window shows offset 0x8000.
TEST_F(AirbusterTest, BankMaskByBoard) {
  struct Case {
    const char* type;
    int selected;  // for a bank write of 7
  };
  for (const Case& c : {Case{"airbuster", 7}, Case{"hvyunit", 3}}) {
    SCOPED_TRACE(c.type);
    Open(c.type, {});
    const uint8_t* code = d()->GetCode();
    EXPECT_EQ(d()->GetBank(), 2);
    EXPECT_EQ(cpumem_read8(0x8000), code[0x8000]);
    AirbusterDriver::PortWrite(0, 0x07);
    EXPECT_EQ(d()->GetBank(), c.selected);
    for (uint32_t a : {0x8000u, 0x9234u, 0xBFFFu})
      EXPECT_EQ(cpumem_read8(a), code[uint32_t(c.selected) * 0x4000 + (a - 0x8000)]);
    EXPECT_EQ(cpumem_read8(0x7FFF), code[0x7FFF]);
    EXPECT_EQ(d()->GetPort(0), 0x07);
    ssSoundTask::DestroyInstance();
  }
}

// A program item lands at the start whatever its offset; sample items go
// to their offset in their own region.
TEST_F(AirbusterTest, ItemPlacement) {
  Open("djboy", {{"code", "pcm.bin", 0x4000}, {"pcm", "pcm.bin", 0x100}, {"pcm2", "pcm2.bin", 0}});
  EXPECT_EQ(d()->GetCode()[0], 0x11);
  EXPECT_EQ(d()->GetCode()[0xFF], 0x11);
  EXPECT_EQ(d()->GetCode()[0x4000], boardtest::Pattern(0x4001, 7)[0x4000]);
  EXPECT_EQ(d()->GetPcm(0)[0xFF], 0);
  EXPECT_EQ(d()->GetPcm(0)[0x100], 0x11);
  EXPECT_EQ(d()->GetPcm(1)[0], 0x22);
}

// The sample rate comes from "6295freq"; the rows' "msm6295freq" is not
// read.
TEST_F(AirbusterTest, SampleRateOption) {
  struct Case {
    const char* type;
    std::vector<std::pair<std::string, int>> options;
    uint32_t rate;
  };
  const Case cases[] = {
      {"airbuster", {}, 18000},
      {"djboy", {}, 9000},
      {"airbuster", {{"msm6295freq", 12000}}, 12000},
      {"airbuster", {{"6295freq", 15000}}, 15000},  // the name older title lists use
      {"djboy", {{"6295freq", 8000}}, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Open(c.type, {}, c.options);
    EXPECT_EQ(d()->GetOki(0)->GetSampleRate(), c.rate);
    if (d()->GetOki(1)) {
      EXPECT_EQ(d()->GetOki(1)->GetSampleRate(), c.rate);
    }
    ssSoundTask::DestroyInstance();
  }
}

// The YM2203's timers assert the IRQ until the chip releases it; the
// acknowledge clears only a held line and answers 0xFF.
TEST_F(AirbusterTest, FmTimersDriveTheIrq) {
  Open("airbuster", {});
  d()->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(AirbusterDriver::AcknowledgeIrq(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(4);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

}  // namespace
