/*
 * Starts each JSA board type from a small archive of generated data, then reads and writes its bus
 * addresses and fires its timer callback directly. The archive's program does next to nothing, so
 * a change of interrupt line, volume or sample bank comes from the test's own access and not from
 * 6502 code. Update runs that program for a slice of time when a test needs an interrupt taken.
 * The last test swaps in a program that plays the chips itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/env/cpumem.h"
#include "drivers/atari/atari_family.h"
#include "drivers/atari/jsa_driver.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/msm6295.h"
#include "sound/chips/pokey.h"
#include "sound/chips/tms5220.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/atari/jsa_fixture.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

constexpr uint16_t kNmiCount = 0x0010;

// Reset at 4000h idles; the NMI only counts (INC 10h / RTI) and leaves the
// latch unread; the IRQ returns at once.
std::vector<uint8_t> CountingProgram() {
  boardtest::Image p = m6502test::Program(0x4000, 0x4100, 0x4200, false);
  p.at(0x4100).emit({0xE6, 0x10, 0x40});
  p.at(0x4200).emit({0x40});
  // A recognisable 4 KB in every bank of the code image.
  for (size_t i = 0; i < 0x4000; ++i) p.bytes[i] = static_cast<uint8_t>((i >> 12) * 0x40 + (i & 0x3F));
  return p.bytes;
}

// The sample region: its first 128 KB, its last 128 KB and the rest differ.
std::vector<uint8_t> SampleRegion() {
  std::vector<uint8_t> pcm(0x80000);
  // Each 128 KB block has its own high digit: 60005h lies in block 3 and holds 35h, while 00005h
  // holds 05h. A copy from the wrong block differs at its first byte.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>((i >> 17) * 0x10 + (i & 0x0F));
  return pcm;
}

struct JsaTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_atari);
    MakeArchive("jsafix", {{"code.bin", CountingProgram()}, {"pcm.bin", SampleRegion()}});
  }
  // Destroys the sound task first, so one test can go through several board types; fetch chips
  // again through d() after each call.
  bool StartAs(const char* type, const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    Entry("atari", type, "jsafix", {{"code", "code.bin", 0x4000}, {"pcm", "pcm.bin", 0}}, options);
    return Start();
  }
  AtraiJsaDriver* d() { return driver<AtraiJsaDriver>(); }
  uint8_t Ram(uint16_t a) { return cpumem_read8(a); }
};

TEST_F(JsaTest, LatchRaisesTheNmiUntilTheProgramReadsIt) {
  ASSERT_TRUE(StartAs("jsa1"));
  EXPECT_EQ(d()->GetStatus(), 0x40);
  // From FFh the first INC wraps to 00h, so the expected counts below are cast to uint8_t before
  // the comparison.
  const uint8_t nmis = Ram(kNmiCount);  // the RAM starts at FFh
  ASSERT_TRUE(d()->Play(0x1234));
  EXPECT_EQ(d()->GetLatch(), 0x34);
  d()->Update(0.001, Rate());
  EXPECT_EQ(Ram(kNmiCount), uint8_t(nmis + 1));
  ASSERT_TRUE(d()->Play(0x35));  // the line is still high: no second edge
  d()->Update(0.001, Rate());
  EXPECT_EQ(Ram(kNmiCount), uint8_t(nmis + 1));
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 1);

  // The test does the read that the program leaves out. It lowers the NMI line, and as the 6502
  // takes an NMI on an edge, the next code can then cause a second one.
  EXPECT_EQ(AtraiJsaDriver::BusRead(0x2802), 0x35u);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 0);
  EXPECT_EQ(d()->GetStatus() & 0x40, 0);
  ASSERT_TRUE(d()->Play(0x36));
  d()->Update(0.001, Rate());
  EXPECT_EQ(Ram(kNmiCount), uint8_t(nmis + 2));
}

TEST_F(JsaTest, InterruptLineFromTimerAndYm2151) {
  ASSERT_TRUE(StartAs("jsa2"));
  EXPECT_NEAR(d()->GetTimer()->period, 0.004006, 1e-12);
  struct Step {
    int timer_id;     // -1: a read of 2806h instead
    int line_after;
  } steps[] = {{AtraiJsaDriver::kTimerId, 1}, {3, 0}, {1, 1}, {-1, 0}, {2, 1}, {9, 1}};
  // The rows act on one line in order: the board timer raises it, id 3 lowers it, id 1 raises it,
  // the read lowers it and id 2 raises it. Id 9 comes while the line is high, so its row shows
  // only that it does not lower it.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.timer_id);
    if (s.timer_id < 0) EXPECT_EQ(AtraiJsaDriver::BusRead(0x2806), 0xFFu);
    else d()->OnTimer(s.timer_id);
    EXPECT_EQ(d()->GetCpu().GetLine(0), s.line_after);
  }
  AtraiJsaDriver::BusWrite(0x2806, 0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
}

TEST_F(JsaTest, ControlMapsTheCodeBankAndSwitchesTheSampleRateOnlyOnAChange) {
  ASSERT_TRUE(StartAs("jsa2"));
  const uint8_t* code_at_3000 = nullptr;
  std::vector<uint8_t> image = CountingProgram();
  code_at_3000 = image.data() + 0x3000;
  EXPECT_EQ(std::memcmp(d()->GetBankWindow(), image.data(), 0x1000), 0);  // bank 0 after Open
  // C0h sets the top two bits and brings in bank 3. At 3005h the CPU then reads 3 x 40h + 5 = C5h
  // from the pattern CountingProgram lays down.
  AtraiJsaDriver::BusWrite(0x2A04, 0xC0);
  EXPECT_EQ(std::memcmp(d()->GetBankWindow(), code_at_3000, 0x1000), 0);
  EXPECT_EQ(cpumem_read8(0x3005), code_at_3000[5]);

  ssMSM6295* oki = d()->GetOki(0);
  ASSERT_NE(oki, nullptr);
  // Bit 3 sets the rate when it differs from the last write. C0h left it low, so the first 00h
  // keeps the starting 9039 Hz; 08h followed by 00h is a change and gives 7231 Hz, and a repeated
  // 00h does nothing.
  struct Case {
    uint8_t control;
    uint32_t rate;
  } cases[] = {{0x00, 9039}, {0x08, 9039}, {0x00, 7231}, {0x00, 7231}, {0x08, 9039}};
  for (const Case& c : cases) {
    AtraiJsaDriver::BusWrite(0x2A04, c.control);
    EXPECT_EQ(oki->GetSampleRate(), c.rate) << int(c.control);
  }
}

TEST_F(JsaTest, MixRegisterRescalesTheChips) {
  ASSERT_TRUE(StartAs("jsa1", {{"opm_mix", 280}, {"pokey_mix", 100}}));
  ssYM2151* opm = d()->GetOpm();
  const int16_t full = opm->GetVolume(0, 0);
  EXPECT_EQ(d()->GetPokey()->GetVolume(0, 0), 100);
  AtraiJsaDriver::BusWrite(0x2A06, 0x0E);
  EXPECT_EQ(opm->GetVolume(0, 0), full);
  AtraiJsaDriver::BusWrite(0x2A06, 0x00);
  EXPECT_EQ(opm->GetVolume(0, 0), 0);
  EXPECT_EQ(d()->GetPokey()->GetVolume(0, 0), 0);
  AtraiJsaDriver::BusWrite(0x2A06, 0x30);  // the POKEY's mix level is 256 whatever pokey_mix says
  EXPECT_EQ(d()->GetPokey()->GetVolume(0, 0), 256);
  // Bits 4 and 5 scale the POKEY in thirds: 30h is the whole 256, and 10h is one third, cut to 85.
  AtraiJsaDriver::BusWrite(0x2A06, 0x10);
  EXPECT_EQ(d()->GetPokey()->GetVolume(0, 0), 256 / 3);

  ASSERT_TRUE(StartAs("jsa2", {{"pcm_mix", 301}}));
  EXPECT_EQ(d()->GetOki(0)->GetVolume(0, 0), 301);
  AtraiJsaDriver::BusWrite(0x2A06, 0x00);
  // With bit 0 clear the sample level is halved, and the odd 301 is cut to 150.
  EXPECT_EQ(d()->GetOki(0)->GetVolume(0, 0), 150);
  AtraiJsaDriver::BusWrite(0x2A06, 0x01);
  EXPECT_EQ(d()->GetOki(0)->GetVolume(0, 0), 301);
}

// Fills the speech chip's FIFO in speak-external mode: it is busy.
void MakeSpeechBusy(ssTMS5220* tms) {
  tms->Write(0, 0x60);
  for (int i = 0; i < 16; ++i) tms->Write(0, 0x00);
}

TEST_F(JsaTest, SpeechBitOfTheStatusSticksOnJsa1) {
  // The last two columns are what 2804h reads before and after the speech chip is reset. JSA-1
  // keeps bit 4 once it was read as busy, JSA-2 shows it clear, and Bad Lands shows it set without
  // having a speech chip.
  struct Case {
    const char* type;
    bool busy;
    uint8_t first, later;
  } cases[] = {{"jsa1", true, 0x10, 0x10}, {"jsa1", false, 0x00, 0x00}, {"jsa2", false, 0x00, 0x00},
               {"badlands", false, 0x10, 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.type));
    ASSERT_TRUE(d()->Play(7));  // status bit 6 never reaches the program
    if (c.busy) {
      MakeSpeechBusy(d()->GetTms());
      ASSERT_FALSE(d()->GetTms()->IsReady());
    }
    EXPECT_EQ(AtraiJsaDriver::BusRead(0x2804), c.first);
    if (c.busy) d()->GetTms()->Reset();
    EXPECT_EQ(AtraiJsaDriver::BusRead(0x2804), c.later);
  }
}

TEST_F(JsaTest, Jsa1SpeechTakesTheLatchOnARisingControlBit1) {
  ASSERT_TRUE(StartAs("jsa1"));
  ssTMS5220* tms = d()->GetTms();
  ASSERT_TRUE(tms->IsReady());
  AtraiJsaDriver::BusWrite(0x2A00, 0x60);  // speak external, through the data latch
  // Bit 1 was low until now, so this edge sends the 60h. In the loop the bit must drop before each
  // new edge; 16 more bytes make the chip busy.
  AtraiJsaDriver::BusWrite(0x2A04, 0x02);
  for (int i = 0; i < 16; ++i) {
    AtraiJsaDriver::BusWrite(0x2A00, 0x00);
    AtraiJsaDriver::BusWrite(0x2A04, 0x00);
    AtraiJsaDriver::BusWrite(0x2A04, 0x02);
  }
  EXPECT_FALSE(tms->IsReady());
  EXPECT_EQ(AtraiJsaDriver::BusRead(0x2C00), d()->GetPokey()->Read(0));
}

TEST_F(JsaTest, Jsa3SampleBanksCopyWindowsIntoTheLowerHalf) {
  ASSERT_TRUE(StartAs("jsa3"));
  const std::vector<uint8_t> pcm = SampleRegion();
  // The chip's 256 KB start as two pieces of the region, 00000h-1FFFFh below and 60000h-7FFFFh
  // above. Bank switches copy into this same memory, so the pointer serves all the JSA-3 checks.
  const uint8_t* area = d()->GetPcmArea(0);
  ASSERT_EQ(std::memcmp(area, pcm.data(), 0x20000), 0);
  ASSERT_EQ(std::memcmp(area + 0x20000, pcm.data() + 0x60000, 0x20000), 0);
  // Bank 2 (mix bit 4): the upper window over the lower one.
  AtraiJsaDriver::BusWrite(0x2A06, 0x10);
  EXPECT_EQ(d()->GetPcmBank(), 2);
  EXPECT_EQ(std::memcmp(area, pcm.data() + 0x60000, 0x20000), 0);
  // Bank 3 (and control bit 1): "pcm" 00000h-1FFFFh again.
  AtraiJsaDriver::BusWrite(0x2A04, 0x02);
  // Two registers form the bank number: bit 4 of 2A06h counts 2 and bit 1 of 2A04h counts 1. The
  // first stays in force when the second is written, so 2 becomes 3.
  EXPECT_EQ(d()->GetPcmBank(), 3);
  EXPECT_EQ(std::memcmp(area, pcm.data(), 0x20000), 0);
  // JSA-2 sees the region's first 256 KB and does not bank.
  ASSERT_TRUE(StartAs("jsa2"));
  EXPECT_EQ(std::memcmp(d()->GetPcmArea(0), pcm.data(), 0x40000), 0);
  AtraiJsaDriver::BusWrite(0x2A06, 0x10);
  EXPECT_EQ(d()->GetPcmBank(), 0);
}

TEST_F(JsaTest, ChipsAndTitlesByBoard) {
  struct Case {
    const char* type;
    const char* title;
    bool pokey, tms;
    int okis;
  } cases[] = {{"jsa1", "ATARI JSA-1", true, true, 0},   {"jsa2", "ATARI JSA-2", false, false, 1},
               {"jsa3", "ATARI JSA-3", false, false, 1}, {"jsa3s", "ATARI JSA-3S", false, false, 2},
               {"badlands", "BAD LANDS", false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.type));
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    EXPECT_EQ(task().GetDriverInfo()->GetCpuCode(0), driver_cpu::kM6502);
    EXPECT_TRUE(InMixer(d()->GetOpm()));
    EXPECT_EQ(d()->GetPokey() != nullptr, c.pokey);
    EXPECT_EQ(d()->GetTms() != nullptr, c.tms);
    EXPECT_EQ((d()->GetOki(0) != nullptr) + (d()->GetOki(1) != nullptr), c.okis);
    EXPECT_EQ(AtraiJsaDriver::BusRead(0x2800), c.okis ? d()->GetOki(0)->ReadStatus() : 0xFFu);
  }
}

TEST_F(JsaTest, MissingArchiveIsAnOpenErrorAndAMissingMemberIsNot) {
  Entry("atari", "jsa2", "nosuch", {{"code", "code.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_NE(task().GetDriverErrorText().find("Archive open error: "), std::string::npos);
  Entry("atari", "jsa2", "jsafix", {{"code", "code.bin", 0}, {"pcm", "absent.bin", 0}});
  EXPECT_TRUE(Start());
  // The sample area keeps its fill, and items far past the region read nothing.
  EXPECT_EQ(d()->GetPcmArea(0)[0], 0xFF);
  // The loaded region lies behind the chip's own space in the area, so an item placed at 7FFF0h is
  // found at kChipSpace + 7FFF0h.
  Entry("atari", "jsa2", "jsafix", {{"code", "code.bin", 0}, {"pcm", "pcm.bin", 0x7FFF0}});
  EXPECT_TRUE(Start());
  EXPECT_EQ(d()->GetPcmArea(0)[AtraiJsaDriver::kChipSpace + 0x7FFF0], SampleRegion()[0]);
}

TEST_F(JsaTest, Jsa1FixtureSoundsEveryChip) {
  ASSERT_TRUE(
      StartTitle("atari", "jsa1", "jsaall", {{"code.bin", jsatest::AllChipsProgram()}}, {{"code", "code.bin", 0}}));
  ASSERT_TRUE(d()->Play(jsatest::kToneCode));
  // This is long enough for some 75 of the 4 ms IRQs, whose handler feeds the speech chip a byte
  // each time.
  Render(0.3);
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x08), 0x78);  // keyed on
  uint8_t pokey[16] = {};
  d()->GetPokey()->DumpRegisters(pokey, 16, 0);
  EXPECT_EQ(pokey[1], 0xAF);
  EXPECT_EQ(d()->GetTms()->ReadStatus() & 0x80, 0x80);  // talking
}

}  // namespace
