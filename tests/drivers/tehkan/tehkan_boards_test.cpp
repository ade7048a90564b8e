// The Tehkan boards: Bomb Jack, Pinball Action, Au, Star Force, Swimmer and
// World Cup.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/tehkan/bombjack_driver.h"
#include "drivers/tehkan/starforce_driver.h"
#include "drivers/tehkan/swimmer_driver.h"
#include "drivers/tehkan/tehkan_family.h"
#include "drivers/tehkan/worldcup_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm5205.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/tehkan/starforce_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// Opens Bomb Jack, Pinball Action, Au, Star Force, Swimmer and World Cup titles from archives made
// in memory and checks their latches, ports, interrupt vectors, timers and sample playback. The
// fixtures pack the ROM images, write the entry and start the title; the test then acts as the
// sound program by calling the port handlers and cpumem itself. Most programs here come from
// Z80Idle, which is DI followed by a jump to itself, so the CPU takes no interrupt and leaves the
// latches and chip registers to the test. Pinball Action and the Star Force tone test run real
// code instead.
std::vector<uint8_t> Z80Idle(size_t size = 0x4000) {
  Image p(size);
  p.emit({0xF3, 0x18, 0xFE});
  return p.bytes;
}

// Holds the family's setup and two ways to open a title. The board-specific fixtures below derive
// from it and add their own Open.
struct TehkanTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_tehkan); }
  // The archive has to exist before Start looks for it. A false result still leaves the driver in
  // the task, so a test can ask it for the error.
  bool OpenAs(const char* type, const std::vector<boardtest::Member>& members, const std::vector<boardtest::Rom>& roms,
              const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("tehkanfix", members);
    Entry("tehkan", type, "tehkanfix", roms, options);
    return Start();
  }
  // For boards that need nothing but a program: one code item, loaded at offset 0.
  bool OpenCode(const char* type, const std::vector<uint8_t>& program,
                const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenAs(type, {{"prog.bin", program}}, {{"code", "prog.bin", 0}}, options);
  }
};

// ---- Bomb Jack, Pinball Action, Au -------------------------------------------------

TEST_F(TehkanTest, BombJackReadsACommandOnce) {
  ASSERT_TRUE(OpenCode("bombjack", Z80Idle()));
  auto* d = driver<BombjackDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), BombjackDriver::kBombjack);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BOMB JACK");
  ASSERT_TRUE(d->Play(7));
  // Reading the latch returns the code and leaves 0 behind, so one Play gives the sound program
  // one command however often it polls.
  EXPECT_EQ(cpumem_read8(0x6000), 7);
  EXPECT_EQ(cpumem_read8(0x6000), 0);
  cpumem_write8(0x6000, 9);  // the latch is also written
  EXPECT_EQ(cpumem_read8(0x6000), 9);
  EXPECT_NEAR(d->GetTimer()->period, 1.0 / 60, 1e-12);
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(InMixer(d->GetPsg(n))) << n;
  // AY #2 at ports 0x10/0x11.
  BombjackDriver::PortWrite(0x10, 8);
  BombjackDriver::PortWrite(0x11, 0x0C);
  EXPECT_EQ(BombjackDriver::PortRead(0x10), 0x0C);
  EXPECT_EQ(BombjackDriver::PortRead(0x42), 0);  // an unlisted port reads its array byte
  // Bomb Jack's stop code is 1. The check below looks at the image directly, because a read
  // through cpumem would also empty the latch.
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x6000], 1);
}

// Pinball Action in IM 2: vector 0 counts a command at 0x4100 and keeps it
// at 0x4102; vector 2 counts timer ticks at 0x4101.
std::vector<uint8_t> PinballProgram() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x50, 0x3E, 0x10, 0xED, 0x47, 0xED, 0x5E, 0xFB, 0x18, 0xFE});
  // This handler reads the latch exactly once, since that read empties it, and stores the code
  // before raising the count. It ends with EI and RETI so that the next interrupt can be taken.
  p.at(0x0200).emit({0xF5, 0x3A, 0x00, 0x80, 0x32, 0x02, 0x41, 0x3A, 0x00, 0x41, 0x3C, 0x32, 0x00, 0x41,
                     0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0300).emit({0xF5, 0x3A, 0x01, 0x41, 0x3C, 0x32, 0x01, 0x41, 0xF1, 0xFB, 0xED, 0x4D});
  // Vector 0 finds 0x0200, the command handler, at 0x1000; vector 2 finds 0x0300, the tick
  // handler, at 0x1002.
  p.at(0x1000).word_le(0x0200).word_le(0x0300);
  return p.bytes;
}

TEST_F(TehkanTest, PinballActionInterruptsWithItsTwoVectors) {
  ASSERT_TRUE(OpenCode("pbaction", PinballProgram()));
  auto* d = driver<BombjackDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), BombjackDriver::kPbaction);
  EXPECT_NEAR(d->GetTimer()->period, 1.0 / 120, 1e-12);
  // Half a second at 120 Hz is about 60 ticks, which fits the one-byte counter and leaves room
  // above the limit of 40.
  Render(0.5);
  const int ticks = d->GetImage()[0x4101];
  EXPECT_GT(ticks, 40);  // 120 Hz
  EXPECT_EQ(d->GetImage()[0x4100], 0);
  ASSERT_TRUE(d->Play(0x55));
  // Check the vector before rendering, because the next timer tick replaces it.
  EXPECT_EQ(d->GetVector(), BombjackDriver::kPlayVector);
  Render(0.2);
  // The count must be exactly 1: ticks keep arriving during the 0.2 s, but they use the other
  // vector and must not repeat the command.
  EXPECT_EQ(d->GetImage()[0x4100], 1);
  EXPECT_EQ(d->GetImage()[0x4102], 0x55);
  EXPECT_EQ(d->GetImage()[0x8000], 0);  // the handler's read emptied the latch
  d->OnTimer(BombjackDriver::kTimerId);
  EXPECT_EQ(d->GetVector(), BombjackDriver::kTimerVector);
}

TEST_F(TehkanTest, AuHasOneAyWithDataOnPortZeroAndAStopOption) {
  ASSERT_TRUE(OpenCode("au", Z80Idle()));
  auto* d = driver<BombjackDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), BombjackDriver::kAu);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "AU");
  EXPECT_EQ(d->GetClock(), BombjackDriver::kAuClock);
  EXPECT_EQ(d->GetPsg(1), nullptr);
  // The register number goes to port 1 and its data to port 0, yet the data is read back from port
  // 1.
  BombjackDriver::PortWrite(0x01, 7);
  BombjackDriver::PortWrite(0x00, 0x38);
  EXPECT_EQ(BombjackDriver::PortRead(0x01), 0x38);
  uint8_t regs[16];
  // The register dump shows that the byte reached register 7 of the chip and was not merely echoed
  // by the port.
  d->GetPsg(0)->DumpRegisters(regs, 16, 0);
  EXPECT_EQ(regs[7], 0x38);
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(cpumem_read8(0x3000), 0x21);
  EXPECT_EQ(cpumem_read8(0x3000), 0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x3000], 2);
  // Without the option the stop code was 2; this second open sets it to 9. The driver is fetched
  // anew, because d belongs to the earlier open.
  ASSERT_TRUE(OpenCode("au", Z80Idle(), {{"stop", 9}}));
  ASSERT_TRUE(driver<BombjackDriver>()->Stop());
  EXPECT_EQ(driver<BombjackDriver>()->GetImage()[0x3000], 9);
}

TEST_F(TehkanTest, BombJackFailsNamingItsMissingArchive) {
  Entry("tehkan", "bombjack", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

// ---- Star Force ------------------------------------------------------------------

using tehkantest::SquareWave;
using tehkantest::TonerProgram;

struct StarforceTest : TehkanTest {
  // Both ROMs are packed, so a test that wants dac.bin missing has to call OpenAs itself. A failed
  // start gives nullptr, which the tests assert on before using the driver.
  StarforceDriver* Open(const std::vector<uint8_t>& program, const std::vector<uint8_t>& dac = SquareWave()) {
    if (!OpenAs("starforce", {{"prog.bin", program}, {"dac.bin", dac}},
                {{"code", "prog.bin", 0}, {"dac", "dac.bin", 0}}))
      return nullptr;
    return driver<StarforceDriver>();
  }
};

TEST_F(StarforceTest, TheCounterChannelTakesOnlyTheByteAfter0x17) {
  StarforceDriver* d = Open(Z80Idle());
  ASSERT_NE(d, nullptr);
  struct Case {
    std::vector<uint8_t> bytes;
    int tc;
  };
  const Case cases[] = {
      {{0x17, 0x40}, 0x40},
      {{0x17, 0x40, 0x30}, 0x40},  // 0x30 follows 0x40, not 0x17
      {{0x17, 0x40, 0x13}, 0},     // stop
      {{0x17, 0x40, 0x37}, 0},
      {{0x05}, 0x40},              // nothing
  };
  for (const Case& c : cases) {
    // Bring every case to the same state: 0x17 then 0x40 sets the constant to 0x40, and the
    // closing 0x00 is not taken as a constant because it does not follow 0x17. A final 0x40 in the
    // {0x05} case therefore means the byte changed nothing, while 0 means the counter was stopped.
    StarforceDriver::PortWrite(0x0A, 0x00);
    StarforceDriver::PortWrite(0x0A, 0x17);
    StarforceDriver::PortWrite(0x0A, 0x40);
    StarforceDriver::PortWrite(0x0A, 0x00);
    for (uint8_t b : c.bytes) StarforceDriver::PortWrite(0x0A, b);
    // The cast makes a failure print the byte as a number rather than as a character.
    EXPECT_EQ(d->GetTimeConstant(), c.tc) << int(c.bytes.back());
    // The tone must advance exactly when the counter runs, so its step is zero whenever the
    // constant is.
    EXPECT_EQ(d->GetTone()->GetStep() != 0, c.tc != 0) << int(c.bytes.back());
  }
}

TEST_F(StarforceTest, TheToneLoopsTheWholeWaveformAtTheTimeConstant) {
  // With 16 as the constant, the pitch is 125000 / (32 * 16), about 244 Hz.
  constexpr uint8_t kTc = 0x10;
  StarforceDriver* d = Open(TonerProgram(kTc));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "STAR FORCE");
  // The pitch, 125 kHz / (32 x the constant), is the family tone table's
  // tehkan_starforce row.
  const std::vector<double> out = Render(0.4);
  const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
  EXPECT_EQ(d->GetTimeConstant(), kTc);
  EXPECT_GT(sigtest::AcRms(tone), 50.0);
  // 0xE000 bit 0 switches the tone between its mixing level and mute.
  EXPECT_EQ(d->GetToneOutputLevel(), 96);
  // The program wrote 0xE000 once and now idles, so nothing undoes the value set here.
  cpumem_write8(0xE000, 0x00);
  EXPECT_EQ(d->GetToneOutputLevel(), 0);
  // Throw away 0.3 s after muting, so that what remains of the tone does not count in the silence
  // check.
  Render(0.3);
  EXPECT_LT(sigtest::AcRms(Render(0.3)), 1.0);
  cpumem_write8(0xE000, 0x01);
  EXPECT_EQ(d->GetToneOutputLevel(), 96);
}

TEST_F(StarforceTest, PlayLatchesTheCodeWithVectorZero) {
  StarforceDriver* d = Open(Z80Idle(), std::vector<uint8_t>(100, 0x42));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetWaveform()[31], 0x42);  // the 32 bytes it holds
  ASSERT_TRUE(d->Play(0x1AB));
  EXPECT_EQ(d->GetLatch(), 0xAB);
  EXPECT_EQ(StarforceDriver::PortRead(0x00), 0xAB);
  EXPECT_EQ(d->GetVector(), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);  // interrupts off: it waits
  // Acknowledging returns the vector of the pending interrupt and releases the line. It is called
  // by hand here, since the idle program has interrupts disabled and the CPU would never do it.
  EXPECT_EQ(StarforceDriver::Acknowledge(0), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(StarforceDriver::kTimerId);
  EXPECT_EQ(d->GetVector(), StarforceDriver::kTimerVector);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0);
}

TEST_F(StarforceTest, MissingFilesAreReported) {
  // The archive opens but lacks a listed file, which is error kind 4; an archive that cannot be
  // opened at all is kind 3, below.
  ASSERT_FALSE(OpenAs("starforce", {{"prog.bin", Z80Idle()}}, {{"code", "prog.bin", 0}, {"dac", "dac.bin", 0}}));
  EXPECT_EQ(task().GetDriver()->GetErrorKind(), 4);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive not found: dac.bin");
  Entry("tehkan", "starforce", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

// ---- Swimmer ------------------------------------------------------------------

TEST_F(TehkanTest, SwimmerKeepsItsLatchAndStopsWith160) {
  ASSERT_TRUE(OpenCode("swimmer", Z80Idle(0x2400)));
  auto* d = driver<SwimmerDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SWIMMER");
  ASSERT_TRUE(d->Play(0x133));
  EXPECT_EQ(cpumem_read8(0x3000), 0x33);
  // Unlike Bomb Jack's latch, this one keeps its value: the second read still gives 0x33, the low
  // byte of 0x133.
  EXPECT_EQ(cpumem_read8(0x3000), 0x33);
  // AY #2: data on 0x80, register select on 0x81.
  SwimmerDriver::PortWrite(0x81, 2);
  SwimmerDriver::PortWrite(0x80, 0x5D);
  EXPECT_EQ(SwimmerDriver::PortRead(0x80), 0x5D);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x3000], 160);
  ASSERT_TRUE(OpenCode("swimmer", Z80Idle(0x2400), {{"stop", 3}}));
  ASSERT_TRUE(driver<SwimmerDriver>()->Stop());
  EXPECT_EQ(driver<SwimmerDriver>()->GetImage()[0x3000], 3);
}

// ---- World Cup -------------------------------------------------------------------

struct WorldCupTest : TehkanTest {
  // The sample image is 32 KB, so addresses from 0x8000 up lie outside it; the bounds test below
  // depends on that size.
  WorldCupDriver* Open() {
    if (!OpenAs("worldcup", {{"prog.bin", Z80Idle()}, {"pcm.bin", std::vector<uint8_t>(0x8000, 0x19)}},
                {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}}))
      return nullptr;
    return driver<WorldCupDriver>();
  }
  // YM2149 #0: I/O ports as outputs, then port A and port B.
  static void SetAddress(uint8_t low, uint8_t high) {
    // Register 7 comes first because its bits 6 and 7 make ports A and B outputs; the address
    // bytes in registers 14 and 15 are meant to leave through those ports.
    const uint8_t writes[][2] = {{7, 0xFF}, {14, low}, {15, high}};
    for (const auto& w : writes) {
      WorldCupDriver::PortWrite(0x01, w[0]);
      WorldCupDriver::PortWrite(0x00, w[1]);
    }
  }
  // The end address is written low byte first: 0x2000 puts 0x00 at 0x4086 and 0x20 at 0x4087.
  static void SetEnd(uint16_t end) {
    cpumem_write8(0x4086, uint8_t(end));
    cpumem_write8(0x4087, uint8_t(end >> 8));
  }
};

TEST_F(WorldCupTest, PortsSetTheSampleAddressAnd0x8000PlaysToTheEnd) {
  WorldCupDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "TEHKAN WORLD CUP");
  SetAddress(0x34, 0x12);
  EXPECT_EQ(d->GetSampleAddress(), 0x1234u);
  SetEnd(0x2000);
  // The write to 0x8000 starts playback, so start and end must both be set by now.
  cpumem_write8(0x8000, 0);
  EXPECT_EQ(d->GetPlayedOffset(), 0x1234u);
  // The end byte is included: 0x2000 - 0x1234 + 1 = 0x0DCD.
  EXPECT_EQ(d->GetPlayedLength(), 0x0DCDu);
  EXPECT_TRUE(d->GetAdpcm()->IsPlaying(0));
  // YM2149 #1's ports read the playing position back into the address.
  Render(0.2);
  // The block lasts about 0.88 s at 8 kHz with two samples a byte, so after 0.2 s it is still
  // playing and has a moving position to read.
  WorldCupDriver::PortWrite(0x03, 14);
  const uint8_t low = WorldCupDriver::PortRead(0x02);
  EXPECT_EQ(low, uint8_t(d->GetAdpcm()->GetPosition()));
  EXPECT_EQ(d->GetSampleAddress(), d->GetAdpcm()->GetPosition());
  // The latch at 0xC000; the rest of the handler range reads 0xFF.
  ASSERT_TRUE(d->Play(0x44));
  EXPECT_EQ(cpumem_read8(0xC000), 0x44);
  EXPECT_EQ(cpumem_read8(0xC000), 0x44);
  EXPECT_EQ(cpumem_read8(0xC001), 0xFF);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(cpumem_read8(0xC000), 0xF2);
}

TEST_F(WorldCupTest, PlaysBelowTheStartOrPastTheImageStayInside) {
  WorldCupDriver* d = Open();
  ASSERT_NE(d, nullptr);
  d->GetAdpcm()->Stop();
  SetAddress(0x00, 0x30);
  SetEnd(0x1000);  // below the start
  // The end lies below the start, and an unsigned subtraction would wrap to a huge length; the
  // length must be 0 and the voice must stay silent.
  cpumem_write8(0x8000, 0);
  EXPECT_EQ(d->GetPlayedLength(), 0u);
  EXPECT_FALSE(d->GetAdpcm()->IsPlaying(0));
  SetAddress(0x00, 0x90);  // beyond the 32 KB image
  SetEnd(0xFFFF);
  cpumem_write8(0x8000, 0);
  Render(0.2);
  EXPECT_FALSE(d->GetAdpcm()->IsPlaying(0));
  SetAddress(0x00, 0x7F);  // runs off its end
  // The end is still 0xFFFF, but only 0x7F00 to 0x7FFF remain in the image, so playback must stop
  // after those 256 bytes.
  cpumem_write8(0x8000, 0);
  EXPECT_TRUE(d->GetAdpcm()->IsPlaying(0));
  Render(0.3);  // 256 bytes: 64 ms
  EXPECT_FALSE(d->GetAdpcm()->IsPlaying(0));
  // Line 0 is cleared through 0x8002.
  d->GetCpu().SetLine(0, CPU_LINE_ASSERT);
  cpumem_write8(0x8002, 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

}  // namespace

#include "tests/drivers/catalogue_play.h"

namespace {

}  // namespace
