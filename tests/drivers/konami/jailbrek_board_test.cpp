// Konami Jail Break: the game's 6809 program under the driver's boot
// program, its gated sound NMI, its request bytes and its memory map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/jailbrek_driver.h"
#include "drivers/konami/konami_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"

namespace {

using konamitest::JailBreakProgram;
using boardtest::Image;

constexpr uint8_t kToneCode = konamitest::kJailBreakToneCode;
constexpr uint16_t kTonePeriod = konamitest::kJailBreakTonePeriod;
constexpr uint16_t kStartMark = 0x1000;  // the start routine's mark
constexpr uint16_t kNmiCount = 0x1001;
constexpr uint16_t kLastCode = 0x1002;

// 16 KB of speech data whose halves differ.
std::vector<uint8_t> SpeechRom() {
  std::vector<uint8_t> rom(0x4000);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i < 0x2000 ? 0x11 : i);
  return rom;
}

struct JailBreakTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  JailBreakDriver* Open(bool second_version) {
    Restart();
    return OpenTitle<JailBreakDriver>("konami", "jailbrek", "jailbrek",
                                      {{"prog.bin", JailBreakProgram(second_version)}, {"speech.bin", SpeechRom()}},
                                      {{"code", "prog.bin"}, {"pcm", "speech.bin"}});
  }
  // One timer tick and the slice after it: the idle write ends the slice
  // once the handler has returned.
  void Tick(JailBreakDriver* d) {
    d->OnTimer(JailBreakDriver::kNmiTimerId);
    d->Update(0.002, 44100);
  }
};

TEST_F(JailBreakTest, TheBootProgramStartsTheSoundCodeAndArmsTheNmi) {
  JailBreakDriver* d = Open(false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "JAIL BREAK");
  const std::vector<uint8_t> boot = {0x86, 0x15, 0x1F, 0x8B, 0x10, 0xCE, 0x17, 0xF0, 0xBD, 0xAF, 0xB1, 0x86,
                                     0x0B, 0xB7, 0x20, 0x44, 0x1C, 0xEF, 0xB7, 0x7F, 0x00, 0x20, 0xFB};
  EXPECT_EQ(std::vector<uint8_t>(d->GetImage() + 0x81A6, d->GetImage() + 0x81BD), boot);
  EXPECT_EQ(d->GetImage()[kStartMark], 0xB1);
  EXPECT_EQ(d->GetImage()[JailBreakDriver::kNmiArm], 0x0B);
  EXPECT_EQ(d->GetImage()[kNmiCount], 0);

  // Disarmed, the ticks give nothing; armed, one NMI each.
  cpumem_write8(JailBreakDriver::kNmiArm, 0x0A);
  Tick(d);
  Tick(d);
  EXPECT_EQ(d->GetImage()[kNmiCount], 0);
  cpumem_write8(JailBreakDriver::kNmiArm, 0x0B);
  Tick(d);
  EXPECT_EQ(d->GetImage()[kNmiCount], 1);
  Tick(d);
  EXPECT_EQ(d->GetImage()[kNmiCount], 2);
  d->OnTimer(2);  // another id does nothing
  d->Update(0.002, 44100);
  EXPECT_EQ(d->GetImage()[kNmiCount], 2);
}

TEST_F(JailBreakTest, PlayLeavesTheRequestForTheNmi) {
  JailBreakDriver* d = Open(false);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(d->GetImage()[JailBreakDriver::kCodeCell], 0xA5);
  EXPECT_EQ(d->GetImage()[JailBreakDriver::kCodeFlag], 1);
  EXPECT_EQ(d->GetImage()[kNmiCount], 0);  // no interrupt of its own
  Tick(d);
  EXPECT_EQ(d->GetImage()[kLastCode], 0xA5);
  EXPECT_EQ(d->GetImage()[JailBreakDriver::kCodeFlag], 0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[JailBreakDriver::kCodeCell], 0);
  EXPECT_EQ(d->GetImage()[JailBreakDriver::kCodeFlag], 1);
  Tick(d);
  EXPECT_EQ(d->GetImage()[kLastCode], 0);
}

TEST_F(JailBreakTest, TheSoundPagesAreNotMemory) {
  JailBreakDriver* d = Open(false);
  ASSERT_NE(d, nullptr);
  struct Case {
    uint16_t address;
    bool stored;     // the write lands in the code image
    uint8_t reads;   // what the 6809 reads back after writing 0x5A
  };
  // 0x6000 reads the VLM5030's busy line: idle until 0x4000 takes ST.
  const Case cases[] = {
      {0x0123, true, 0x5A},  {0x2100, true, 0x5A},  {0x3100, false, 0x00}, {0x31FF, false, 0x00},
      {0x3200, true, 0x00},  {0x33FF, true, 0x00},  {0x3400, true, 0x5A},  {0x6000, true, 0x00},
      {0x5000, false, 0x00}, {0x4000, false, 0x00}, {0x40FF, false, 0x00}, {0x7F00, false, 0x00},
      {0x7E00, true, 0x5A},  {0x9000, false, 0x7C},
  };
  for (const Case& c : cases) {
    const uint8_t before = d->GetImage()[c.address];
    cpumem_write8(c.address, 0x5A);
    EXPECT_EQ(d->GetImage()[c.address], c.stored ? 0x5A : before) << std::hex << c.address;
    EXPECT_EQ(cpumem_read8(c.address), c.reads) << std::hex << c.address;
  }
  // 0x5A has bit 1 set: the write to 0x4000 raised ST and speech began.
  EXPECT_EQ(cpumem_read8(0x6000), 1);
  EXPECT_EQ(cpumem_read8(0x60FF), 1);
}

TEST_F(JailBreakTest, TheSecondProgramVersionStartsElsewhereWithTheSecondSpeechHalf) {
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "0xB4/0x80 version" : "first version");
    JailBreakDriver* d = Open(second);
    ASSERT_NE(d, nullptr);
    const uint8_t start = second ? 0xA5 : 0xB1;
    EXPECT_EQ(d->GetImage()[0x81B0], start);
    EXPECT_EQ(d->GetImage()[kStartMark], start);
    const std::vector<uint8_t> loaded = SpeechRom();
    for (size_t i : {size_t(0), size_t(0x1234), size_t(0x1FFF), size_t(0x2000), size_t(0x3FFF)}) {
      const uint8_t want = (second && i < 0x2000) ? loaded[i + 0x2000] : loaded[i];
      EXPECT_EQ(d->GetSpeechRom()[i], want) << std::hex << i;
    }
  }
}

TEST_F(JailBreakTest, WithoutFilesTheBootProgramIsStillWritten) {
  // An archive that holds none of the title's files, and a title that lists none.
  ASSERT_TRUE(StartTitle("konami", "jailbrek", "nofiles", {{"readme.txt", {0}}}, {}));
  auto* d = driver<JailBreakDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x81A6], 0x86);
  EXPECT_EQ(d->GetImage()[0x81BC], 0xFB);
  EXPECT_EQ(d->GetImage()[0x8000], 0);
}

}  // namespace
