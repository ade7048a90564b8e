// Konami Double Dribble: requests in the shared RAM, the flag the program
// acknowledges, the SSG ports' step counter and speech ROM half, and the
// YM2203 heard through the catalogue.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/konami/ddribble_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/vlm5030.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"

namespace {

using konamitest::DoubleDribbleProgram;
using boardtest::Image;

constexpr uint8_t kToneCode = konamitest::kDdribbleToneCode;
constexpr uint16_t kLastCode = 0x0010;

// 128 KB of speech data whose 64 KB halves differ.
std::vector<uint8_t> SpeechRom() {
  std::vector<uint8_t> rom(0x20000);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i < 0x10000 ? i : 0xFF - (i & 0x7F));
  return rom;
}

struct DoubleDribbleTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  DoubleDribbleDriver* Open() {
    Restart();
    return OpenTitle<DoubleDribbleDriver>("konami", "ddribble", "ddribble",
                                          {{"prog.bin", DoubleDribbleProgram()}, {"speech.bin", SpeechRom()}},
                                          {{"code", "prog.bin"}, {"pcm", "speech.bin"}});
  }
  static void Ssg(uint8_t reg, uint8_t value) {
    cpumem_write8(0x1000, reg);
    cpumem_write8(0x1001, value);
  }
  static uint8_t SsgRead(uint8_t reg) {
    cpumem_write8(0x1000, reg);
    return cpumem_read8(0x1001);
  }
};

TEST_F(DoubleDribbleTest, PlayWritesTheRequestCellsTheProgramPolls) {
  DoubleDribbleDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DOUBLE DRIBBLE");
  ASSERT_TRUE(d->Play(0x105));
  EXPECT_EQ(d->GetImage()[0x0003], 0x05);
  EXPECT_EQ(d->GetImage()[0x0002], 1);
  EXPECT_EQ(d->GetImage()[0x0000], 0);
  EXPECT_EQ(d->GetImage()[0x0001], 0);
  EXPECT_EQ(d->GetCpu().GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);

  ASSERT_TRUE(d->Play(0x42));
  EXPECT_EQ(d->GetImage()[0x0000], 0x42);
  EXPECT_EQ(d->GetImage()[0x0001], 1);
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetImage()[kLastCode], 0x42);
  EXPECT_EQ(d->GetImage()[0x0001], 0);
  EXPECT_EQ(d->GetImage()[0x0003], 0x05);  // a high request stays until the program takes it

  // The program's acknowledge of a high request: 1 reads back 0, other values
  // as written.
  cpumem_write8(0x0002, 1);
  EXPECT_EQ(cpumem_read8(0x0002), 0);
  cpumem_write8(0x0002, 2);
  EXPECT_EQ(cpumem_read8(0x0002), 2);
  // The YM2203 is also memory; 0x3000 latches the VLM5030's data and keeps it.
  Ssg(0x08, 0x0C);
  EXPECT_EQ(SsgRead(0x08), 0x0C);
  EXPECT_EQ(d->GetImage()[0x1001], 0x0C);
  cpumem_write8(0x3000, 0x77);
  EXPECT_EQ(cpumem_read8(0x3000), 0x77);
}

TEST_F(DoubleDribbleTest, PortBCountsInThreesAcrossTitles) {
  DoubleDribbleDriver* d = Open();
  ASSERT_NE(d, nullptr);
  const int start = DoubleDribbleDriver::GetStepCounter();
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(SsgRead(0x0F), (start + i) % 3) << i;
  // A new title goes on from there.
  d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(SsgRead(0x0F), (start + 5) % 3);
}

TEST_F(DoubleDribbleTest, PortABit3PicksTheSecondSpeechHalf) {
  DoubleDribbleDriver* d = Open();
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t> rom = SpeechRom();
  auto seen = [d] {
    std::vector<uint8_t> dump(16);
    d->GetSpeech()->DumpRegisters(dump.data(), int(dump.size()), 0);
    return dump;
  };
  EXPECT_EQ(seen(), std::vector<uint8_t>(rom.begin(), rom.begin() + 16));
  for (const uint8_t v : {uint8_t(0x08), uint8_t(0xF7), uint8_t(0x0F)}) {
    Ssg(0x0E, v);
    const size_t base = (v & 8) ? 0x10000 : 0;
    EXPECT_EQ(d->GetSpeechBase(), base) << int(v);
    EXPECT_EQ(seen(), std::vector<uint8_t>(rom.begin() + long(base), rom.begin() + long(base) + 16)) << int(v);
  }
}

}  // namespace
