// Sega System E and the YM3438 UFO Catcher boards: the resident routines,
// the CRC-32 game table of System E, the code hand-over of both, and their
// tones through the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_systeme_driver.h"
#include "drivers/sega/sega_ufo_catcher_driver.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/systeme_ufo_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;
using systemeufotest::OpnOut;
using systemeufotest::PsgOut;
using systemeufotest::SysEImage;
using systemeufotest::UfoProgram;
using systemeufotest::kGame6Crc;
using systemeufotest::kPsgHz;
using systemeufotest::kPsgPeriod;
using systemeufotest::kToneCode;

struct SysETest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  void Open(const std::vector<uint8_t>& code, int32_t offset = 0) {
    task().OpenDriver(nullptr);
    ASSERT_TRUE(StartTitle("sega", "systeme", "sysefix", {{"main.bin", code}}, {{"code", "main.bin", offset}}));
    ASSERT_NE(d(), nullptr);
  }
  SegaSysEDriver* d() { return driver<SegaSysEDriver>(); }
  uint8_t At(int address) { return d()->GetImage()[address]; }
};

TEST_F(SysETest, CrcSelectsTheGameAndItsRelocation) {
  struct Case {
    uint32_t crc;
    int game;
    uint16_t routine;
    int copy_from;  // -1: 8000h keeps the file's bytes
  };
  const Case cases[] = {
      {0xD63925A7, 1, 0x512F, -1},     {0xA231DC85, 2, 0x817F, 0xC000}, {0x28B550BF, 3, 0x8000, 0x0000},
      {0x4404C7E7, 4, 0x7792, -1},     {0x35964109, 4, 0x7792, -1},     {0x0052165D, 5, 0x8004, 0x0000},
      {0x6BC41D6E, 6, 0x8000, -1},     {0x894ADB04, 7, 0x54D4, -1},     {0x490D0059, 8, 0x0D40, -1},
      {0x278CABA8, 8, 0x0D40, -1},     {0x12345678, 0, 0x004D, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.crc);
    // A pattern over the whole 64 KB shows where the relocation copied from.
    std::vector<uint8_t> file = boardtest::Pattern(0x10000, 3);
    mirl_test::ForgeCrc(file, file.size(), c.crc);
    Open(file);
    EXPECT_EQ(d()->GetGameNumber(), c.game);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM E");
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "SN76489 x2");
    // The resident routines, with the game's routine as the call target.
    EXPECT_EQ(At(0x0000), 0xF3);
    EXPECT_EQ(At(0x0017), 0xFC);
    EXPECT_EQ(At(0x0041), 0xCD);
    EXPECT_EQ(At(0x0042) | At(0x0043) << 8, c.routine);
    EXPECT_EQ(At(0x004D), 0xC9);
    const int from = c.copy_from < 0 ? 0x8000 : c.copy_from;
    for (int k : {0x0100, 0x1234, 0x3FFF}) EXPECT_EQ(At(0x8000 + k), file[from + k]) << k;
    // The boot run cleared the RAM.
    EXPECT_EQ(At(0xC000), 0);
    EXPECT_EQ(At(0xFFFF), 0);
  }
}

TEST_F(SysETest, CrcCoversTheLastItemWhereItLies) {
  // An item of 0x8000 bytes at 4000h: its own CRC names game 6.
  Open(SysEImage(0x8000, kGame6Crc), 0x4000);
  EXPECT_EQ(d()->GetGameNumber(), 6);
  // A missing program member: the board does not open, and says which.
  task().OpenDriver(nullptr);
  Entry("sega", "systeme", "sysefix", {{"code", "absent.bin", 0xFFF0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: absent.bin");
}

TEST_F(SysETest, QueueGamesAppendAndOthersStoreTheCode) {
  Open(SysEImage(0x9000, 0x4404C7E7));
  for (int code : {0x101, 0x22, 0x33}) ASSERT_TRUE(d()->Play(code));
  EXPECT_EQ(At(0xF900), 0x01);
  EXPECT_EQ(At(0xF901), 0x22);
  EXPECT_EQ(At(0xF902), 0x33);
  EXPECT_EQ(At(0xF820), 3);

  Open(SysEImage(0x9000, 0xD63925A7));
  const uint64_t cycles = d()->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d()->Play(0x45));
  EXPECT_EQ(At(0xCA00), 0x45);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), cycles);  // no cycles run by Play
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(At(0xCA00), 0xFF);

  // No game: codes go nowhere.
  Open(SysEImage(0x9000, 0x0BADF00D));
  const std::vector<uint8_t> before(d()->GetImage(), d()->GetImage() + SegaSysEDriver::kImageSize);
  ASSERT_TRUE(d()->Play(0x45));
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(std::vector<uint8_t>(d()->GetImage(), d()->GetImage() + SegaSysEDriver::kImageSize), before);
}

TEST_F(SysETest, FrameInterruptCallsTheRoutineSixtyTimesASecond) {
  Open(SysEImage(0x9000, kGame6Crc));
  Render(1.0);
  const int frames = At(0xC100) | At(0xC101) << 8;
  EXPECT_NEAR(frames, 60, 2);
  // Only the listed ports reach the chips; every write is kept.
  SegaSysEDriver::PortWrite(0x1255, 0x5A);
  EXPECT_EQ(SegaSysEDriver::PortRead(0x55), 0x5A);
}

TEST_F(SysETest, ToneAndStop) {
  Open(SysEImage(0x9000, kGame6Crc));
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 100.0), kPsgHz, 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_LT(boardtest::TailPeak(Render(0.5)), 2.0);
}

// ---- UFO Catcher -------------------------------------------------------

struct UfoTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    MakeArchive("ufofix", {{"main.bin", UfoProgram()}, {"pcm.bin", boardtest::Pattern(0x1000, 5)}});
  }
  void Open(const std::string& subtype, std::vector<std::pair<std::string, int>> options = {}) {
    task().OpenDriver(nullptr);
    Entry("sega", subtype, "ufofix", {{"code", "main.bin"}, {"pcm", "pcm.bin", 0x100}}, options);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  SegaUfoCatcherDriver* d() { return driver<SegaUfoCatcherDriver>(); }
  uint8_t Ram(int address) { return d()->GetRam()[address - 0xE000]; }
};

TEST_F(UfoTest, VariantsSetUpTheirChips) {
  Open("newufo");
  EXPECT_EQ(d()->GetVariant(), 1);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "UFO CATCHER");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM3438");
  EXPECT_EQ(d()->GetPcm(), nullptr);
  EXPECT_EQ(d()->GetSamples()[0x100], 0);  // no sample chip: "pcm" items are not read
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x29), 0x83);
  EXPECT_EQ(d()->GetImage()[0x0000], 0xF3);
  EXPECT_EQ(d()->GetImage()[0x004D], 0xC9);
  EXPECT_EQ(d()->GetImage()[0x4000], 0xC3);

  Open("ufo21", {{"pcm_mix", 0}});
  EXPECT_EQ(d()->GetVariant(), 2);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "UFO CATCHER21");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "uPD7759");
  ASSERT_NE(d()->GetPcm(), nullptr);
  EXPECT_TRUE(InMixer(d()->GetPcm()));
  EXPECT_EQ(d()->GetPcm()->GetVolume(0, 0), 256);  // whatever pcm_mix says
  // The samples at the item's offset; the rest of the area is zero.
  const std::vector<uint8_t> pcm = boardtest::Pattern(0x1000, 5);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), d()->GetSamples().begin() + 0x100));
  EXPECT_EQ(d()->GetSamples()[0x00FF], 0);
  EXPECT_EQ(d()->GetSamples()[0x3FFFF], 0);
  // Port 0x61: the uPD7759's busy line, idle.
  EXPECT_EQ(SegaUfoCatcherDriver::PortRead(0x61), 0xFF);
}

TEST_F(UfoTest, EveryPollOfTheRequestEndsTheSlice) {
  for (const char* subtype : {"newufo", "ufo21"}) {
    SCOPED_TRACE(subtype);
    Open(subtype);
    Render(0.2);  // past the game's initialisation and its first interrupts
    EXPECT_EQ(Ram(0xF009), 0);
    // Idle: each execute call stops at the next poll.
    for (int k = 0; k < 3; ++k) {
      const uint64_t before = d()->GetCpu().ElapsedCycles();
      d()->GetCpu().Execute(100000);
      EXPECT_LT(d()->GetCpu().ElapsedCycles() - before, 200u);
    }
  }
  // Variant 1 reads port 0x61 as the request.
  Open("newufo");
  d()->Play(0x21);
  EXPECT_EQ(SegaUfoCatcherDriver::PortRead(0x61), 1);
}

TEST_F(UfoTest, PlayHandsTheCodeOverThroughThePorts) {
  Open("newufo");
  Render(0.2);
  const uint64_t cycles = d()->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d()->Play(0x1F0));  // only the low byte
  EXPECT_EQ(d()->GetPort(0x02), 1);
  EXPECT_EQ(d()->GetPort(0x03), 0xF0);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), cycles);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // no interrupt raised
  d()->GetCpu().Execute(200);
  d()->GetCpu().Execute(200);
  EXPECT_EQ(Ram(0xF009), 0x70);  // 0F0h + 80h, modulo 256
  EXPECT_EQ(d()->GetPort(0x02), 0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPort(0x03), SegaUfoCatcherDriver::kStopCode);
  EXPECT_EQ(d()->GetPort(0x02), 1);
}

TEST_F(UfoTest, TimerInterruptsDriveTheGameAndStopSilences) {
  Open("newufo");
  Render(0.2);
  const int before = Ram(0xE100) | Ram(0xE101) << 8;
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  // Timer A: 100 ticks of 144 / 8 MHz, one interrupt each.
  const int irqs = (Ram(0xE100) | Ram(0xE101) << 8) - before;
  EXPECT_NEAR(irqs, 0.5 * 8000000.0 / 144.0 / 100.0, 5.0);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x28), 0xF0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 200.0), segatest::Ym3438ToneHz(), 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_LT(boardtest::TailPeak(Render(1.0)), 2.0);
  // The chip's release clears the line.
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

}  // namespace
