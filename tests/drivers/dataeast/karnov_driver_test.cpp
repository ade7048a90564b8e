/*
 * Exercises the Karnov driver over the boards it serves, from the program's answer to a code down
 * to which chips exist and which of them interrupts the CPU. StartAs builds an entry from a shared
 * archive and starts the board. The tests then send codes with Play and Stop, deliver timer events
 * by hand with OnTimer, or access the bus through karnov_read and karnov_write. Results are taken
 * from the CPU's IRQ line, the latch byte in the image, chip registers and rendered sound. The bus
 * functions take no driver argument, so they need a started board.
 */
#include <gtest/gtest.h>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/dataeast/dataeast_family.h"
#include "drivers/dataeast/karnov_driver.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/opl_chip.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/drivers/dataeast/karnov_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using karnovtest::KarnovProgram;

// The MSM5205 boards run from image 10000h at 8000h-FFFFh: the same idle
// program with an IRQ counter.
std::vector<uint8_t> BankedProgram() {
  const std::vector<uint8_t> program = KarnovProgram();
  std::vector<uint8_t> image(0x18000);
  // CPU address 8000h lands at image 10000h, so the NMI handler at 8100h is found at 10100h. The
  // buffer has 8000h bytes from there, exactly the upper half of a 64 KB program.
  std::copy(program.begin() + 0x8000, program.end(), image.begin() + 0x10000);
  return image;
}

struct KarnovTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_dataeast);
    // Both program layouts go into one archive, so StartAs merely has to name the file that suits
    // the board.
    MakeArchive("karnovfix", {{"code.bin", KarnovProgram()},
                              {"banked.bin", BankedProgram()},
                              {"pcm.bin", boardtest::Pattern(0x20000, 3)}});
  }
  // Replaces any running sound task with a new one for the given board, so state from an earlier
  // case cannot leak into the next. The sample item is listed for boards without a sample chip
  // too.
  bool StartAs(const char* family, const char* type, const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    const std::string t = type;
    // These two boards run their program from image 10000h; the others take the flat 64 KB file at
    // offset 0.
    const bool banked = t == "csilver" || t == "pcktgal";
    Entry(family, type, "karnovfix", {{"code", banked ? "banked.bin" : "code.bin", 0}, {"pcm", "pcm.bin", 0}},
          options);
    return Start();
  }
  KarnovDriver* d() { return driver<KarnovDriver>(); }
};

TEST_F(KarnovTest, ToneOnCode10hAndStopKeysItOff) {
  ASSERT_TRUE(StartAs("dataeast", "karnov"));
  EXPECT_EQ(d()->GetLatchAddress(), 0x0800);
  // Gives the reset code time to run before the first code arrives.
  Render(0.05);
  // Just the low byte reaches the latch: 0x110 becomes 10h, the code the NMI handler answers with
  // a tone.
  ASSERT_TRUE(d()->Play(0x110));
  EXPECT_EQ(d()->GetImage()[0x0800], 0x10);
  const std::vector<double> tone = Render(0.5);
  // Dropping the first quarter, 0.125 s, keeps the attack out of the level and pitch measurements.
  const std::vector<double> steady(tone.begin() + tone.size() / 4, tone.end());
  EXPECT_GT(sigtest::AcRms(steady), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(steady, Rate(), 8192, 50, 4000), capcomtest::OpnToneHz(1500000.0), 3.0);
  // Stop sends code 1, on which the handler keys the tone off. The half second rendered below lets
  // the release fade before the level is taken.
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetImage()[0x0800], 0x01);
  Render(0.5);
  EXPECT_LT(boardtest::TailPeak(Render(0.1)), 50.0);
}

// Having a chip does not mean its timers interrupt: karnov carries a YM2203 as well but answers to
// the OPL, while bandit has both and answers to the YM2203.
TEST_F(KarnovTest, InterruptSourceByBoard) {
  struct Case {
    const char* family;
    const char* type;
    bool from_opn;  // the YM2203's timers (ids 1, 2; release 5) drive line 0
    bool from_opl;  // the OPL's timers (ids 3, 4; release 6)
  } cases[] = {{"dataeast", "shootout", true, false}, {"woodplace", "thedeep", true, false},
               {"dataeast", "bandit", true, false},   {"dataeast", "karnov", false, true},
               {"dataeast", "drgninja", false, true}, {"woodplace", "firetrap", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.family, c.type));
    d()->OnTimer(1);
    EXPECT_EQ(d()->GetCpu().GetLine(0), c.from_opn ? 1 : 0);
    // The release has to leave the line low whether or not the expiry raised it, so the OPL check
    // that follows starts from 0.
    d()->OnTimer(5);
    EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
    d()->OnTimer(4);
    EXPECT_EQ(d()->GetCpu().GetLine(0), c.from_opl ? 1 : 0);
    d()->OnTimer(6);
    EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
  }
  // Captain Silver and Pocket Gal: the chips report no timers; the sample
  // clock (4 kHz) interrupts.
  for (const char* type : {"csilver", "pcktgal"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(StartAs("dataeast", type));
    EXPECT_EQ(d()->GetOpl()->GetTimerA()->id, 0);
    EXPECT_EQ(d()->GetOpl()->GetTimerB()->id, 0);
    ASSERT_NE(d()->GetSampleClock(), nullptr);
    EXPECT_NEAR(d()->GetSampleClock()->period, 0.00025, 1e-12);
    const uint8_t irqs = cpumem_read8(0x20);
    Render(0.01);
    // 0.01 s at 4 kHz gives 40 interrupts, counted by the handler in 20h. The cast keeps the
    // difference right when the byte wraps: from 250 to 34 is still 40.
    EXPECT_NEAR(uint8_t(cpumem_read8(0x20) - irqs), 40, 2);
  }
}

TEST_F(KarnovTest, CaptainSilverSampledCodesPlayFromTheImage) {
  ASSERT_TRUE(StartAs("dataeast", "csilver"));
  ssMSM5205* adpcm = d()->GetAdpcm();
  ASSERT_NE(adpcm, nullptr);
  // Code 65 reaches the latch like any other but starts no sample, in contrast to 62 and 63 below.
  ASSERT_TRUE(d()->Play(65));
  EXPECT_FALSE(adpcm->IsPlaying(0));
  EXPECT_EQ(d()->GetImage()[0x3000], 65);
  ASSERT_TRUE(d()->Play(62));  // 2,048 bytes = 4,096 samples at 7,680 Hz
  EXPECT_TRUE(adpcm->IsPlaying(0));
  EXPECT_EQ(d()->GetImage()[0x3000], 62);
  // The sample lasts 4,096 / 7,680 = 0.533 s, so it is still sounding at 0.45 s and has ended by
  // 0.65 s.
  Render(0.45);
  EXPECT_TRUE(adpcm->IsPlaying(0));
  Render(0.2);
  EXPECT_FALSE(adpcm->IsPlaying(0));
  // A read of 3400h stops the voice.
  ASSERT_TRUE(d()->Play(63));
  EXPECT_TRUE(adpcm->IsPlaying(0));
  karnov_read(0x3400);
  EXPECT_FALSE(adpcm->IsPlaying(0));
  // The bank window at 4000h: image 8000h or C000h by bit 3 of 2000h.
  karnov_write(0x2000, 0x08);
  EXPECT_EQ(cpumem_read8(0x4000), d()->GetImage()[0xC000]);
}

// The same write to OPL register 4 is sent three times: before an expiry, while one is pending,
// and after its release. While it is pending, the driver replaces the value with 80h, whose bit 7
// is the OPL's timer flag reset.
TEST_F(KarnovTest, SidePocketTimerResetWhileAnExpiryIsUnreleased) {
  ASSERT_TRUE(StartAs("dataeast", "sidepckt"));
  ssOPLChip* opl = d()->GetOpl();
  karnov_write(0x2000, 0x04);
  karnov_write(0x2001, 0x40);
  EXPECT_EQ(opl->GetRegister(4), 0x40);
  // Id 3 is an OPL timer expiry and sets the flag; id 6 further down is the release that clears
  // it.
  d()->OnTimer(3);
  EXPECT_TRUE(d()->GetOplTimerFlag());
  karnov_write(0x2000, 0x04);
  karnov_write(0x2001, 0x40);
  EXPECT_EQ(opl->GetRegister(4), 0x80);
  d()->OnTimer(6);
  EXPECT_FALSE(d()->GetOplTimerFlag());
  karnov_write(0x2000, 0x04);
  karnov_write(0x2001, 0x40);
  EXPECT_EQ(opl->GetRegister(4), 0x40);
  // Other registers pass unchanged even with the flag set.
  d()->OnTimer(3);
  karnov_write(0x2000, 0x08);
  karnov_write(0x2001, 0x40);
  EXPECT_EQ(opl->GetRegister(8), 0x40);
}

// The code a board stops with can come from its default or from the "stop" option. Karnov takes
// the option, 7 in place of 1, while pcktgal sends 50 either way.
TEST_F(KarnovTest, StopCodes) {
  struct Case {
    const char* family;
    const char* type;
    int stop_option;  // -1: not given
    int stop_code;
  } cases[] = {{"dataeast", "karnov", -1, 1},   {"dataeast", "karnov", 7, 7},     {"dataeast", "sidepckt", -1, 29},
               {"dataeast", "pcktgal", 7, 50}, {"dataeast", "pcktgal", -1, 50}, {"woodplace", "firetrap", -1, 16},
               {"dataeast", "csilver", -1, 46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.stop_option));
    std::vector<std::pair<std::string, int>> options;
    // -1 marks a case without the option. It is left out of the list, so the driver's own default
    // applies.
    if (c.stop_option >= 0) options.push_back({"stop", c.stop_option});
    ASSERT_TRUE(StartAs(c.family, c.type, options));
    ASSERT_TRUE(d()->Stop());
    // The latch address differs between boards, 0800h on karnov and 3000h on csilver, so the
    // driver is asked for it.
    EXPECT_EQ(d()->GetImage()[d()->GetLatchAddress()], c.stop_code);
  }
}

TEST_F(KarnovTest, LogStartsOnCodesOtherThanTheStopCode) {
  // The profile and the hooks are set up before the board starts, because the log is expected to
  // exist as soon as StartAs returns.
  user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
  ssInstallS98Hooks();
  ASSERT_TRUE(StartAs("dataeast", "sidepckt"));
  S98Writer* log = d()->GetLog();
  ASSERT_NE(log, nullptr);
  // 29 is this board's default stop code, so playing it leaves the log waiting. Code 5 starts it,
  // and Stop closes it.
  ASSERT_TRUE(d()->Play(29));
  EXPECT_FALSE(log->IsStarted());
  ASSERT_TRUE(d()->Play(5));
  EXPECT_TRUE(log->IsStarted());
  ASSERT_TRUE(d()->Stop());
  EXPECT_FALSE(log->IsOpen());
}

TEST_F(KarnovTest, ItemsStopAtTheEndOfTheirMemory) {
  std::vector<uint8_t> big(0x100, 0x5A);
  // Both items are 100h bytes of 5Ah placed to run past the end of their memory. The last byte of
  // each must be loaded, while 1FFEFh, one below the sample item's start, must stay 0.
  ASSERT_TRUE(StartTitle("dataeast", "drgninja", "karnovbig", {{"big.bin", big}},
                         {{"code", "big.bin", 0x17FF0}, {"pcm", "big.bin", 0x1FFF0}}));
  EXPECT_EQ(d()->GetImage()[KarnovDriver::kImageSize - 1], 0x5A);
  EXPECT_EQ(d()->GetSampleRom()[KarnovDriver::kSampleRomSize - 1], 0x5A);
  EXPECT_EQ(d()->GetSampleRom()[0x1FFEF], 0x00);
  // No archive: Open fails and names it.
  Entry("dataeast", "karnov", "nosuch", {{"code", "code.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
}

// The flags tell which chip pointers must be set; a chip the board lacks has to come back null.
TEST_F(KarnovTest, BoardsAndTheirChips) {
  struct Case {
    const char* family;
    const char* type;
    const char* title;
    bool opn, opl, oki, adpcm;
  } cases[] = {
      {"dataeast", "karnov", "KARNOV", true, true, false, false},
      {"dataeast", "lastmisn", "LAST MISSION", true, true, false, false},
      {"dataeast", "cobracom", "COBRA COMMAND", true, true, false, false},
      {"dataeast", "makyosen", "MAKYOU SENSHI", true, true, false, false},
      {"dataeast", "drgninja", "DRAGONNINJA", true, true, true, false},
      {"dataeast", "triothep", "TRIO THE PUNCH", true, true, true, false},
      {"dataeast", "shootout", "SHOOT OUT", true, false, false, false},
      {"dataeast", "bandit", "BANDIT", true, true, true, false},
      {"woodplace", "firetrap", "FIRE TRAP", false, true, false, true},
      {"woodplace", "thedeep", "THE DEEP", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.family, c.type));
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    EXPECT_EQ(task().GetDriverInfo()->GetCpuCode(0), driver_cpu::kM6502);
    EXPECT_EQ(d()->GetOpn() != nullptr, c.opn);
    EXPECT_EQ(d()->GetOpl() != nullptr, c.opl);
    EXPECT_EQ(d()->GetOki() != nullptr, c.oki);
    EXPECT_EQ(d()->GetAdpcm() != nullptr, c.adpcm);
    // Port 3800h is compared with the chip's own status, so it is read just on boards that have
    // the MSM6295.
    if (c.oki) {
      EXPECT_EQ(karnov_read(0x3800), d()->GetOki()->ReadStatus());
    }
  }
  // Each tag only with its own subtypes.
  Entry("woodplace", "karnov", "karnovfix", {{"code", "code.bin", 0}});
  EXPECT_FALSE(Start());
  Entry("dataeast", "thedeep", "karnovfix", {{"code", "code.bin", 0}});
  EXPECT_FALSE(Start());
}

}  // namespace
