// The Kunio-kun and Dodgeball boards: the 6809's IRQ and FIRQ pulses, the
// Kunio-kun sample triggers and the Dodgeball MSM5205 registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/technos/kunio_driver.h"
#include "drivers/technos/technos_family.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/opl_chip.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kIrqCount = 0x0200;
constexpr uint16_t kFirqCount = 0x0201;
constexpr uint16_t kCodeCopy = 0x0202;

// Both interrupts unmasked; the IRQ handler counts and copies the latch,
// the FIRQ handler counts.
std::vector<uint8_t> CountingProgram() {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, 0x0F, 0x00, 0x1C, 0xAF, 0x20, 0xFE});
  p.at(0x8100).emit({0x7C, 0x02, 0x00, 0xB6, 0x10, 0x00, 0xB7, 0x02, 0x02, 0x3B});
  p.at(0x8200).emit({0x7C, 0x02, 0x01, 0x3B});
  p.at(0xFFF6).emit({0x82, 0x00, 0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

struct KunioTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_technos); }
  KunioDriver* Open(const char* type, const std::vector<uint8_t>& pcm = std::vector<uint8_t>(0x20000, 0x11)) {
    return OpenTitle<KunioDriver>("technos", type, "kuniofix", {{"prog.bin", CountingProgram()}, {"pcm.bin", pcm}},
                                  {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}});
  }
};

TEST_F(KunioTest, PlayPulsesTheIrqOnceAndEachTimerOverflowTheFirq) {
  for (const char* type : {"kuniokun", "nkdodge"}) {
    SCOPED_TRACE(type);
    KunioDriver* d = Open(type);
    ASSERT_NE(d, nullptr);
    Render(0.2);  // the program unmasks both lines
    ASSERT_TRUE(d->Play(0x123));
    EXPECT_EQ(cpumem_read8(0x1000), 0x23);
    EXPECT_EQ(d->GetCpu().GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
    Render(0.2);
    EXPECT_EQ(d->GetImage()[kIrqCount], 1);
    EXPECT_EQ(d->GetImage()[kCodeCopy], 0x23);
    // The chip's placeholder timers pulse the FIRQ while rendering; here
    // each overflow is taken alone, and the chip's own interrupt output
    // (id 3) reaches no line.
    const int ids[] = {kBoardFmTimerA, kBoardFmTimerB, 3};
    const int gains[] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
      const uint8_t before = d->GetImage()[kFirqCount];
      d->OnTimer(ids[i]);
      EXPECT_EQ(d->GetCpu().GetLine(M6809_FIRQ_LINE), CPU_LINE_CLEAR);
      d->GetCpu().Execute(200);
      EXPECT_EQ(d->GetImage()[kFirqCount] - before, gains[i]) << ids[i];
    }
    // Stop plays the board's stop code.
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(cpumem_read8(0x1000), std::string(type) == "kuniokun" ? 0xA0 : 0x00);
    // Any other handler address is plain memory.
    cpumem_write8(0x1800, 0x6C);
    EXPECT_EQ(cpumem_read8(0x1800), 0x6C);
  }
}

TEST_F(KunioTest, SampleTriggersPlayWindowsOfTheFirst128K) {
  KunioDriver* d = Open("kuniokun");
  ASSERT_NE(d, nullptr);
  KunioDriver::ssRenegadeSample* s = d->GetSample();
  EXPECT_STREQ(s->GetChannelInfo(0)->name, "CUSTOM ADPCM #0");
  EXPECT_EQ(s->GetChannelCount(), 1);
  EXPECT_EQ(s->GetVoiceVolume(0), 181);
  struct Case {
    uint8_t code;
    bool plays;
    uint32_t offset;
    uint32_t length;
  };
  const Case cases[] = {
      {43, false, 0, 0},       {60, false, 0, 0},      {255, false, 0, 0},
      {44, true, 0, 0x2000},   {58, true, 0x1C000, 0x2000}, {59, true, 0x1E000, 0x800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    cpumem_write8(0x2000, c.code);
    EXPECT_EQ(d->GetImage()[0x2000], 0);  // the trigger is not stored
    EXPECT_EQ(s->IsPlaying(0), c.plays);
    if (!c.plays) continue;
    EXPECT_EQ(s->GetData(), d->GetPcm() + c.offset);
    EXPECT_EQ(s->GetLength(), c.length);
    EXPECT_EQ(s->GetChannelInfo(0)->status, 0xFF);
    s->Stop(0);
    s->ResetVoices();
  }
  // The YM3526 answers at 0x2800/0x2801.
  cpumem_write8(0x2800, 0x20);
  cpumem_write8(0x2801, 0x21);
  EXPECT_EQ(d->GetFm()->GetRegister(0x20), 0x21);
  // MSM5205 registers do not exist on this board.
  cpumem_write8(0x3805, 0x10);
  EXPECT_EQ(d->GetImage()[0x3805], 0);
}

TEST_F(KunioTest, DodgeballRegistersPlayEachMsm5205FromItsOwn64K) {
  KunioDriver* d = Open("nkdodge", std::vector<uint8_t>(0x80000, 0x11));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DODGEBALL BU");
  cpumem_write8(0x2800, 0x20);
  EXPECT_EQ(cpumem_read8(0x2800), 0xFF);
  EXPECT_EQ(cpumem_read8(0x2801), 0xFF);
  cpumem_write8(0x3805, 0x10);
  cpumem_write8(0x3803, 0x20);
  cpumem_write8(0x3801, 0x99);
  EXPECT_EQ(d->GetPlayedOffset(1), 0x12000u);
  EXPECT_EQ(d->GetPlayedLength(1), 0x2000u);
  EXPECT_TRUE(d->GetAdpcm(1)->IsPlaying(0));
  EXPECT_FALSE(d->GetAdpcm(0)->IsPlaying(0));
  // An end at or below the start plays nothing; bit 7 is dropped.
  cpumem_write8(0x3804, 0x85);
  cpumem_write8(0x3802, 0x05);
  cpumem_write8(0x3800, 0);
  EXPECT_EQ(d->GetStart(0), 5u * 512);
  EXPECT_FALSE(d->GetAdpcm(0)->IsPlaying(0));
  EXPECT_EQ(d->GetPlayedLength(0), 0u);
  // The sample trigger does nothing here.
  cpumem_write8(0x2000, 44);
  EXPECT_EQ(d->GetImage()[0x2000], 0);
}

TEST_F(KunioTest, OversizedMembersStopAtTheirMemories) {
  KunioDriver* d = Open("nkdodge", std::vector<uint8_t>(0x90000, 0x22));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPcm()[KunioDriver::kPcmSize - 1], 0x22);
}

}  // namespace
