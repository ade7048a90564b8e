// The System 1 sound board: a Z80 program that reads the code at 0xE000 in
// its NMI handler and writes two SN76489A at 0xA000 and 0xC000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_sys1_driver.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/sys1_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/driver_list.h"

namespace {

using boardtest::Image;

using segasys1test::Program;
using segasys1test::ToneHz;
using segasys1test::kBootLatch;
using segasys1test::kFetchSeen;
using segasys1test::kIrqCount;
using segasys1test::kMirrorSeen;
using segasys1test::kNmiLatch;
using segasys1test::kNmiMirror;
using segasys1test::kToneCode;
using segasys1test::kTonePeriod;

struct SegaSys1Test : boardtest::BoardTest {
  SegaSys1Driver* Open(const std::string& subtype, const std::vector<mirl_test::Member>& members,
                       const std::vector<boardtest::Rom>& roms) {
    SetUpBoard(&ssRegisterFamily_sega);
    return OpenTitle<SegaSys1Driver>("sega", subtype, "sys1", members, roms);
  }
  SegaSys1Driver* Open() { return Open("system1", {{"sound.bin", Program()}}, {{"code", "sound.bin", 0x4000}}); }
};

// The boot run: the RAM's mirror, an opcode fetch of 0xE000 from the image
// while data reads there give the latch; the panel view shows the RAM.
TEST_F(SegaSys1Test, BootRunSeesTheMirrorAndTheLatch) {
  SegaSys1Driver* d = Open();
  ASSERT_NE(d, nullptr);
  const uint8_t* image = d->GetImage();
  EXPECT_EQ(image[0x8000], 0x55);
  EXPECT_EQ(image[kMirrorSeen], 0x55);
  EXPECT_EQ(image[kFetchSeen], 0x77);
  EXPECT_EQ(image[kBootLatch], 0x00);
  EXPECT_GE(d->GetCpu().ElapsedCycles(), uint64_t{SegaSys1Driver::kBootCycles});
  EXPECT_EQ(d->GetView()->GetView(), image + 0x8000);
  EXPECT_EQ(d->GetView()->GetViewSize(), uint32_t{SegaSys1Driver::kViewSize});
  EXPECT_TRUE(InMixer(d->GetPsg(0)));
  EXPECT_TRUE(InMixer(d->GetPsg(1)));
  EXPECT_EQ(d->GetPsg(0)->GetVariant(), ssSN76496::kSN76489A);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM1");
}

// Play puts the code in the latch and under it in the image, and the NMI
// handler reads it at both addresses; no cycles run in Play itself.
TEST_F(SegaSys1Test, PlayLatchesTheCodeAndRaisesTheNmi) {
  SegaSys1Driver* d = Open();
  ASSERT_NE(d, nullptr);
  const uint64_t before = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), before);
  EXPECT_EQ(d->GetLatch(), 0xA5);
  EXPECT_EQ(d->GetImage()[0xE000], 0xA5);
  d->GetCpu().Execute(200);
  EXPECT_EQ(d->GetImage()[kNmiLatch], 0xA5);
  EXPECT_EQ(d->GetImage()[kNmiMirror], 0xA5);
}

// The 240 Hz timer pulses line 0: the program's IM 1 routine counts it.
TEST_F(SegaSys1Test, TimerInterruptsAt240Hz) {
  SegaSys1Driver* d = Open();
  ASSERT_NE(d, nullptr);
  Render(0.5);
  EXPECT_NEAR(d->GetImage()[kIrqCount], 120, 2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// The tone the code keys stops at Stop: every channel of both chips at
// attenuation 15, and the program rerun from reset for the boot cycles.
TEST_F(SegaSys1Test, StopSilencesBothChipsAndRestarts) {
  SegaSys1Driver* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(kToneCode));
  const std::vector<double> tone = Render(0.4);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 8192, 50.0, 0.0), ToneHz(2000000), 6.0);
  ASSERT_TRUE(d->Stop());
  for (int chip = 0; chip < 2; ++chip)
    for (int reg : {1, 3, 5, 7}) EXPECT_EQ(d->GetPsg(chip)->GetRegister(reg), 0x0F) << chip << " " << reg;
  EXPECT_GE(d->GetCpu().ElapsedCycles(), uint64_t{SegaSys1Driver::kBootCycles});
  EXPECT_LT(d->GetCpu().ElapsedCycles(), uint64_t{SegaSys1Driver::kBootCycles} + 32);
  EXPECT_LT(boardtest::TailPeak(Render(0.2)), 1.0);
}

// Every code item is read at the image's start whatever its offset; the
// later one overwrites the earlier.
TEST_F(SegaSys1Test, CodeItemsLandAtTheStartAndTheLaterWins) {
  SegaSys1Driver* d = Open("system1", {{"a.bin", {0xAA, 0xBB, 0xCC}}, {"b.bin", {0x11}}},
                           {{"code", "a.bin", 0x100}, {"code", "b.bin", 0x2000}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0], 0x11);
  EXPECT_EQ(d->GetImage()[1], 0xBB);
  EXPECT_EQ(d->GetImage()[2], 0xCC);
  EXPECT_EQ(d->GetImage()[0x100], 0x00);
  EXPECT_EQ(d->GetImage()[0x2000], 0x00);
}

// The four subtypes: the title and each chip's clock, heard as the pitch of
// one tone written to it.
TEST_F(SegaSys1Test, VariantsSetTitleAndChipClocks) {
  struct Case {
    const char* subtype;
    const char* title;
    double psg1_clock;
    double psg2_clock;
  };
  const Case cases[] = {
      {"system1", "SEGA SYSTEM1", 2000000, 4000000},
      {"suprloco", "SUPER LOCOMOTIVE", 4000000, 2000000},
      {"starjack", "STAR JACKER", 2500000, 1250000},
      {"gardia", "GARDIA", 2000000, 2000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    // DI / JR $: the tests write the chips through the board's handlers.
    SegaSys1Driver* d = Open(c.subtype, {{"idle.bin", {0xF3, 0x18, 0xFE}}}, {{"code", "idle.bin"}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    const double clocks[2] = {c.psg1_clock, c.psg2_clock};
    // The last address of each chip's window reaches it too.
    const cpumem_write_handler writes[2] = {&SegaSys1Driver::Psg1Write, &SegaSys1Driver::Psg2Write};
    const uint16_t addresses[2] = {0xA003, 0xC003};
    for (int chip = 0; chip < 2; ++chip) {
      for (uint8_t b : boardtest::Sn76489ToneBytes(kTonePeriod)) writes[chip](addresses[chip], b);
      EXPECT_NEAR(sigtest::PeakFrequency(Render(0.4), Rate(), 8192, 50.0, 0.0), ToneHz(clocks[chip]), 8.0) << chip;
      writes[chip](addresses[chip], 0x9F);
    }
  }
}

// Ports hold what the program last wrote, by the port's low byte.
TEST_F(SegaSys1Test, PortsReadBackTheLastWrite) {
  ASSERT_NE(Open(), nullptr);
  SegaSys1Driver::PortWrite(0x1234, 0x5A);
  EXPECT_EQ(SegaSys1Driver::PortRead(0x0034), 0x5A);
  EXPECT_EQ(SegaSys1Driver::PortRead(0x0035), 0x00);
}

TEST_F(SegaSys1Test, NoArchiveFailsNamingTheArchive) {
  SetUpBoard(&ssRegisterFamily_sega);
  Entry("sega", "system1", "nothere", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

TEST(SegaPsgBoardsList, DriverListHasThePsgBoards) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  const std::vector<mirl_test::ListedOption> mixes = {{"dcsg1_mix", "0xaa(170)", "SN76489A mixing level"},
                                                      {"dcsg2_mix", "0xaa(170)", "SN76489A mixing level"}};
  for (const mirl_test::ListedRow& row : std::vector<mirl_test::ListedRow>{
           {"sega", "system1", "SEGA SYSTEM-1", {"code"}, mixes},
           {"sega", "suprloco", "SUPER LOCOMOTIVE", {"code"}, mixes},
           {"sega", "starjack", "STAR JACKER", {"code"}, mixes},
           {"sega", "gardia", "GARDIA", {"code"}, mixes},
           {"sega", "ufocatch", "UFO CATCHER", {"code"},
            {{"dcsg1_mix", "0x80(128)", "SN76489A#0 mixing level"},
             {"dcsg2_mix", "0x80(128)", "SN76489A#1 mixing level"}}},
           {"sega", "congo", "CONGO BONGO", {"code"},
            {{"dcsg1_mix", "0xc0(192)", "SN76489 #1 mixing level"},
             {"dcsg2_mix", "0xc0(192)", "SN76489 #2 mixing level"}}},
           {"sega", "sindbadm", "SINDBAD MYSTERY", {"code"},
            {{"dcsg1_mix", "0xc0(192)", "SN76489 #1 mixing level"},
             {"dcsg2_mix", "0xc0(192)", "SN76489 #2 mixing level"}}},
           {"sega", "119", "119", {"code"},
            {{"psg_mix", "0x50(80)", "AY-3-8910 mixing level"}, {"dac_mix", "0x50(80)", "DAC mixing level"}}},
           {"sega", "calorie", "Calorie Kun vs Moguranian", {"code"}, {}},
           {"sega", "yamato", "YAMATO", {"code"},
            {{"psg1_mix", "0x50(80)", "AY-3-8910 #1 mixing level"},
             {"psg2_mix", "0x50(80)", "AY-3-8910 #2 mixing level"}}},
       })
    mirl_test::ExpectListedRow(list, row);
}

}  // namespace
