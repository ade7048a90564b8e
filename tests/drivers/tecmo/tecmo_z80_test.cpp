// The Tecmo Z80 boards opened as the player opens a title: the latch and
// NMI of Play, the stop codes, the sample registers and a tone the sound
// program keys, and the same title played from the catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/tecmo/gemini_driver.h"
#include "drivers/tecmo/tecmo_family.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/opl_chip.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/tecmo/tecmo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using tecmotest::GeminiProgram;
using tecmotest::kOplToneHz;
using tecmotest::kToneCode;

// Opens Gemini and Rygar titles from a small archive built in the test and checks what the driver
// does with codes, memory writes and port writes. Open packs the given program, starts the title
// and hands back its driver. A test then calls Play or Stop, or writes through the static handlers
// or cpumem, and reads the result from RAM, the chips or the rendered sound. The static handlers
// take no driver argument, so a title has to be open before they are called.
struct TecmoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_tecmo); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& code, const std::vector<uint8_t>& pcm = {}) {
    std::vector<boardtest::Member> members = {{"prog.bin", code}};
    std::vector<boardtest::Rom> roms = {{"code", "prog.bin", 0}};
    if (!pcm.empty()) {
      members.push_back({"pcm.bin", pcm});
      roms.push_back({"pcm", "pcm.bin", 0});
    }
    return OpenTitle<D>("tecmo", type, "tecmofix", members, roms);
  }
};

TEST_F(TecmoTest, GeminiNmiHandlerKeysTheOplToneAtFourMegahertz) {
  auto* d = Open<GeminiDriver>("gemini", GeminiProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u) << "no boot run";
  // 0x110 needs nine bits, so the latch check below also shows that the code is cut to its low
  // byte.
  ASSERT_TRUE(d->Play(0x110));
  EXPECT_EQ(d->GetRam()[GeminiDriver::kLatch], kToneCode);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u) << "Play runs nothing";
  const std::vector<double> out = Render(0.6);
  // Leave out the first 0.1 s so that the start of the tone does not disturb the level and pitch;
  // 0.5 s remains.
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 100), kOplToneHz, 4.0);
}

TEST_F(TecmoTest, StopCodesOfGeminiAndRygar) {
  struct Case {
    const char* type;
    int stop;
    uint16_t latch;
  } cases[] = {{"gemini", 255, 0xC000}, {"rygar", 0, 0xC000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each pass ends by destroying the task, so the next title needs the board set up afresh.
    SetUpBoard(&ssRegisterFamily_tecmo);
    auto* d = Open<GeminiDriver>(c.type, boardtest::Z80IdleProgram(0x100));
    ASSERT_NE(d, nullptr);
    // Rygar's stop code is 0, which an untouched byte could match, so a different code is played
    // first.
    ASSERT_TRUE(d->Play(0x42));
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetRam()[c.latch], c.stop);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(TecmoTest, GeminiWithoutItsArchiveFailsOpen) {
  Entry("tecmo", "gemini", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  // A failed open still leaves the driver in the task, which is where its error text is read.
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

TEST_F(TecmoTest, GeminiSampleBlocksPlayOnlyWhenStartIsBelowEnd) {
  auto* d = Open<GeminiDriver>("gemini", boardtest::Z80IdleProgram(0x100), std::vector<uint8_t>(0x8000, 0x71));
  ASSERT_NE(d, nullptr);
  // A separate chip turns the same volume number into the expected level, so no level is written
  // into the test.
  ssMSM5205 reference;
  // The end block is counted whole: start 0x10 gives 0x1000, but end 0x20 gives (0x20 + 1) * 0x100
  // = 0x2100.
  GeminiDriver::MemoryWrite(0xC000, 0x10);
  GeminiDriver::MemoryWrite(0xC400, 0x20);
  GeminiDriver::MemoryWrite(0xC800, 0x05);
  EXPECT_EQ(d->GetPcmStart(), 0x1000u);
  EXPECT_EQ(d->GetPcmEnd(), 0x2100u);
  EXPECT_EQ(d->GetRam()[0xC000], 0x10) << "the write also lands in RAM over the code";
  reference.SetVolume(5);
  EXPECT_EQ(d->GetPcm()->GetVoiceVolume(0), reference.GetVoiceVolume(0));
  ASSERT_TRUE(d->GetPcm()->IsPlaying(0));
  // 0x1100 bytes are 8,704 nibbles: 1.088 s at 8 kHz.
  Render(1.0);
  EXPECT_TRUE(d->GetPcm()->IsPlaying(0));
  // 1.2 s in total passes the end of the block by 0.112 s.
  Render(0.2);
  EXPECT_FALSE(d->GetPcm()->IsPlaying(0));

  GeminiDriver::MemoryWrite(0xC000, 0x30);  // start 3000h
  GeminiDriver::MemoryWrite(0xC400, 0x10);  // end 1100h
  GeminiDriver::MemoryWrite(0xC800, 0x07);
  EXPECT_FALSE(d->GetPcm()->IsPlaying(0));
  reference.SetVolume(7);
  EXPECT_EQ(d->GetPcm()->GetVoiceVolume(0), reference.GetVoiceVolume(0));
}

TEST_F(TecmoTest, GeminiMapsAndPortsOfBothBoards) {
  auto* d = Open<GeminiDriver>("gemini", boardtest::Z80IdleProgram(0x100));
  ASSERT_NE(d, nullptr);
  cpumem_write8(0x2010, 0x5A);  // the one writable page of the program
  cpumem_write8(0x3010, 0x5A);
  EXPECT_EQ(d->GetProgram()[0x2010], 0x5A);
  EXPECT_EQ(d->GetProgram()[0x3010], 0x00);
  cpumem_write8(0xA000, 0x20);  // OPL register select, then data
  cpumem_write8(0xA001, 0x21);
  EXPECT_EQ(d->GetOpl()->GetRegister(0x20), 0x21);
  EXPECT_EQ(cpumem_read8(0xA001), 0x21) << "RAM keeps the byte";
  EXPECT_EQ(GeminiDriver::PortRead(0x33), 0xFF);
  // Only the low eight bits select the port, so 0x133 writes port 0x33, which read 0xFF until now.
  GeminiDriver::PortWrite(0x133, 0x12);
  EXPECT_EQ(GeminiDriver::PortRead(0x33), 0x12);
  ssSoundTask::DestroyInstance();

  SetUpBoard(&ssRegisterFamily_tecmo);
  auto* r = Open<GeminiDriver>("rygar", boardtest::Z80IdleProgram(0x100));
  ASSERT_NE(r, nullptr);
  cpumem_write8(0x8000, 0xB0);
  cpumem_write8(0x8001, 0x12);
  EXPECT_EQ(r->GetOpl()->GetRegister(0xB0), 0x12);
  cpumem_write8(0xC000, 0x41);  // 6 block bits: 01h
  // 0x43 loses its top two bits and leaves 3; the end block is counted whole here too, so (3 + 1)
  // * 0x100 = 0x400.
  cpumem_write8(0xD000, 0x43);  // end 400h
  EXPECT_EQ(r->GetPcmStart(), 0x100u);
  EXPECT_EQ(r->GetPcmEnd(), 0x400u);
  cpumem_write8(0x4010, 0x77);
  EXPECT_EQ(cpumem_read8(0x4010), 0x77);
}

}  // namespace
