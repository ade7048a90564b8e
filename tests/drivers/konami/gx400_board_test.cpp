// Konami GX400 and Bubble System: the speech status with its tick count,
// the bubble program moved into RAM once after the first status read, the
// 005289 pitch latched from the address bus, and the code latch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/gx400_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/k005289.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint16_t kNmiCount = 0x7F00;

// Idles; the NMI handler counts at 0x7F00.
std::vector<uint8_t> Gx400Program() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x7F, 0x18, 0xFE});  // DI / LD SP,7F00h / JR $
  // 0066: PUSH HL / LD HL,7F00h / INC (HL) / POP HL / RETN
  p.at(0x0066).emit({0xE5, 0x21, uint8_t(kNmiCount), uint8_t(kNmiCount >> 8), 0x34, 0xE1, 0xED, 0x45});
  return p.bytes;
}

// Polls the speech status as the Bubble System's boot program does:
// LD A,0Eh / LD (E006h),A / LD A,(E086h) / JR back.
std::vector<uint8_t> StatusPollingProgram() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x7F});
  p.emit({0x3E, 0x0E, 0x32, 0x06, 0xE0, 0x3A, 0x86, 0xE0, 0x18, 0xF6});
  p.at(0x0066).emit({0xED, 0x45});  // RETN
  return p.bytes;
}

struct Gx400Test : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  std::vector<uint8_t> even = boardtest::Pattern(0x20000, 0x11);
  std::vector<uint8_t> odd = boardtest::Pattern(0x20000, 0x5C);

  Gx400Driver* Open(const std::vector<std::pair<std::string, int>>& options, int odd_offset = 1,
                    std::vector<boardtest::Rom> extra = {}) {
    Restart();
    std::vector<uint8_t> wave(0x100, 0);
    for (int i = 0; i < 16; ++i) wave[i] = 0x0F;  // waveform 0: a square
    MakeArchive("gxfix", {{"prog.bin", Gx400Program()}, {"even.bin", even}, {"odd.bin", odd}, {"wave.bin", wave}});
    std::vector<boardtest::Rom> roms = {{"code", "prog.bin"}, {"wave0", "wave.bin", 0x40}};
    if (odd_offset >= 0) {
      roms.push_back({"bubble", "even.bin", 0});
      roms.push_back({"bubble", "odd.bin", odd_offset});
    }
    roms.insert(roms.end(), extra.begin(), extra.end());
    Entry("konami", "gx400", "gxfix", roms, options);
    if (!Start()) return nullptr;
    return driver<Gx400Driver>();
  }
  static uint8_t SpeechStatus() {
    cpumem_write8(0xE006, 14);
    return cpumem_read8(0xE086);
  }
  // The bubble image byte at `at`: even and odd halves interleaved.
  uint8_t BubbleByte(size_t at) const { return (at & 1) ? odd[at / 2] : even[at / 2]; }
};

TEST_F(Gx400Test, Gx400ModeHasNoSpeechChipAndTheStatusCountsTicks) {
  Gx400Driver* d = Open({});
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsBubbleSystem());
  EXPECT_EQ(d->GetSpeech(), nullptr);
  EXPECT_EQ(SpeechStatus(), 0xD0);
  for (int i = 0; i < 5; ++i) d->OnTimer(Gx400Driver::kTickId);
  EXPECT_EQ(SpeechStatus(), 0xD5);
  // Speech addresses change nothing in this mode.
  const std::vector<uint8_t> before(d->GetCode(), d->GetCode() + 0x10000);
  for (uint16_t a : {0xE000, 0xE008, 0xE020, 0xE040}) cpumem_write8(a, 0x55);
  EXPECT_EQ(std::vector<uint8_t>(d->GetCode(), d->GetCode() + 0x10000), before);
  // Reads of the control block other than the chips and the latch.
  EXPECT_EQ(cpumem_read8(0xE002), 0xFF);
  EXPECT_EQ(cpumem_read8(0xE100), 0xFF);
}

// Both modes move the bubble once, after the first status read, at the
// next 60.6 Hz tick; only the Bubble System gets the NMI.
TEST_F(Gx400Test, BubbleMovesOnceAfterTheFirstStatusRead) {
  for (int bubble : {1, 0}) {
    SCOPED_TRACE(bubble);
    Gx400Driver* d = Open({{"bubble_system", bubble}, {"bubble_offset", 0x100}});
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->IsBubbleLoaded());
    EXPECT_EQ(d->GetSpeech() != nullptr, bubble == 1);
    for (size_t at : {size_t(0), size_t(1), size_t(0x2345), size_t(0x3FFFF)})
      EXPECT_EQ(d->GetBubble()[at], BubbleByte(at)) << at;
    d->OnTimer(Gx400Driver::kFrameId);  // no status read yet
    EXPECT_FALSE(d->IsBubbleMoved());
    EXPECT_EQ(d->GetCode()[0x4001], 0);
    SpeechStatus();
    d->OnTimer(Gx400Driver::kFrameId);
    ASSERT_TRUE(d->IsBubbleMoved());
    EXPECT_EQ(d->GetCode()[0x4000], 1);
    for (size_t i : {size_t(1), size_t(2), size_t(0x1000), size_t(0x3DFF)})
      EXPECT_EQ(d->GetCode()[0x4000 + i], BubbleByte(0x100 + i)) << i;
    EXPECT_EQ(d->GetCode()[0x7E00], 0);
    cpumem_write8(0x4001, 0xEE);
    d->OnTimer(Gx400Driver::kFrameId);
    EXPECT_EQ(d->GetCode()[0x4001], 0xEE);  // never again
    d->GetCpu().Execute(2000);
    EXPECT_EQ(cpumem_read8(kNmiCount), bubble == 1 ? 3 : 0);  // one per tick
  }
}

// The same through the scheduler: the program's own status reads, then the
// 60.6 Hz tick of the sound task moves the program.
TEST_F(Gx400Test, RunningBootProgramGetsTheBubbleMoved) {
  Restart();
  ASSERT_TRUE(StartTitle("konami", "gx400", "gxrun",
                         {{"prog.bin", StatusPollingProgram()}, {"even.bin", even}, {"odd.bin", odd}},
                         {{"code", "prog.bin"}, {"bubble", "even.bin", 0}, {"bubble", "odd.bin", 1}},
                         {{"bubble_system", 1}, {"bubble_offset", 0x200}}));
  auto* d = driver<Gx400Driver>();
  ASSERT_NE(d, nullptr);
  Render(0.05);
  EXPECT_TRUE(d->WasSpeechPolled());
  ASSERT_TRUE(d->IsBubbleMoved());
  EXPECT_EQ(d->GetCode()[0x4000], 1);
  EXPECT_EQ(d->GetCode()[0x4123], BubbleByte(0x200 + 0x123));
  EXPECT_GT(d->GetTicks(), 100u);  // 3.5 kHz
}

// An item at offset 3 is the odd half; without a bubble item nothing moves.
TEST_F(Gx400Test, BubbleHalvesAndAMissingBubble) {
  Gx400Driver* d = Open({}, 3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetBubble()[1], odd[0]);
  EXPECT_EQ(d->GetBubble()[3], odd[1]);
  d = Open({}, -1);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsBubbleLoaded());
  SpeechStatus();
  d->OnTimer(Gx400Driver::kFrameId);
  EXPECT_FALSE(d->IsBubbleMoved());
  EXPECT_EQ(d->GetCode()[0x4000], 0);
}

// An offset that leaves no room for the whole copy copies only the bytes
// inside the 256 KB image.
TEST_F(Gx400Test, BubbleOffsetNearOrOutsideTheImageEnd) {
  struct Case {
    int offset;
    size_t inside_from, inside_to;  // copy indexes that come from the image
  };
  const Case cases[] = {
      {0x3C200, 1, 0x3E00},
      {0x3C300, 1, 0x3D00},
      {0x40000, 0, 0},
      {-0x10, 0x10, 0x3E00},
      {-0x7FFFFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Gx400Driver* d = Open({{"bubble_offset", c.offset}});
    ASSERT_NE(d, nullptr);
    SpeechStatus();
    d->OnTimer(Gx400Driver::kFrameId);
    ASSERT_TRUE(d->IsBubbleMoved());
    EXPECT_EQ(d->GetCode()[0x4000], 1);
    for (size_t i = 1; i < Gx400Driver::kBubbleCopy; ++i) {
      const bool inside = i >= c.inside_from && i < c.inside_to;
      const uint8_t want = inside ? BubbleByte(size_t(int64_t(c.offset) + int64_t(i))) : 0;
      ASSERT_EQ(d->GetCode()[0x4000 + i], want) << i;
    }
    EXPECT_EQ(d->GetCode()[0x7E00], 0);
  }
}

// The pitch latched from the address of a write at 0xA000 + n (4096 - n),
// the trigger at 0xE003, the waveform and volume through the secondary AY's
// port A: the wave plays at (clock + 1000) / (32 x period).
TEST_F(Gx400Test, WaveChannelPlaysAtTheLatchedPitch) {
  Gx400Driver* d = Open({});
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xE005, 14);
  cpumem_write8(0xE405, 0x0F);  // volume 15, waveform 0
  cpumem_write8(0xA000 + 0xF00, 0x00);
  EXPECT_EQ(d->GetWave()->GetChannel(0).period, 0);  // latched only
  cpumem_write8(0xE003, 0x00);
  EXPECT_EQ(d->GetWave()->GetChannel(0).period, 0x100);
  const std::vector<double> out = Render(1.0);
  const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50.0, 0.0), 3580545.0 / (32.0 * 0x100), 2.0);
}

TEST_F(Gx400Test, TheLastCodeWaitsWithTheLineUpUntilRead) {
  Gx400Driver* d = Open({});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x123));
  ASSERT_TRUE(d->Play(0x45));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(cpumem_read8(0xE001), 0x45);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0);
}

}  // namespace
