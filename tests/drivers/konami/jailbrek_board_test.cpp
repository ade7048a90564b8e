// Konami Jail Break: the game's 6809 program under the driver's boot
// program, its gated sound NMI, its request bytes and its memory map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/jailbrek_driver.h"
#include "drivers/konami/konami_family.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x21;
constexpr uint16_t kTonePeriod = 64;  // 1536000 / (32 x 64) = 750 Hz
constexpr uint16_t kStartMark = 0x1000;  // the start routine's mark
constexpr uint16_t kNmiCount = 0x1001;
constexpr uint16_t kLastCode = 0x1002;

// A synthetic game program: the reset lands where the boot program goes; two
// start routines mark 0x1000 with the low byte of their address; the NMI
// handler counts, takes a pending request (flag 0x16CB, code 0x16CA) and
// keys an SN76489A tone for the tone code.
std::vector<uint8_t> Program(bool second_version) {
  Image p(0x10000);
  if (second_version) {
    p.at(0x805B).emit({0xB4});
    p.at(0x808F).emit({0x80});
  }
  p.at(0xAFA5).emit({0x86, 0xA5, 0xB7, 0x10, 0x00, 0x39});  // LDA #$A5 / STA $1000 / RTS
  p.at(0xAFB1).emit({0x86, 0xB1, 0xB7, 0x10, 0x00, 0x39});  // LDA #$B1 / STA $1000 / RTS
  std::vector<uint8_t> tone;
  for (uint8_t b : boardtest::Sn76489ToneBytes(kTonePeriod)) tone.insert(tone.end(), {0x86, b, 0xB7, 0x31, 0x00});
  const auto skip = static_cast<uint8_t>(3 + 3 + 2 + 2 + tone.size());  // from after the BEQ to the RTI
  p.at(0x9000).emit({0x7C, 0x10, 0x01,                // INC $1001
                     0xB6, 0x16, 0xCB,                // LDA $16CB
                     0x27, skip,                      // BEQ rti
                     0x7F, 0x16, 0xCB,                // CLR $16CB
                     0xB6, 0x16, 0xCA,                // LDA $16CA
                     0xB7, 0x10, 0x02,                // STA $1002
                     0x81, kToneCode,                 // CMPA #tone
                     0x26, uint8_t(tone.size())});    // BNE rti
  p.emit(tone).emit({0x3B});                          // rti: RTI
  p.at(0xFFFC).emit({0x90, 0x00});
  p.at(0xFFFE).emit({0x81, 0xA6});
  return p.bytes;
}

// 16 KB of speech data whose halves differ.
std::vector<uint8_t> SpeechRom() {
  std::vector<uint8_t> rom(0x4000);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i < 0x2000 ? 0x11 : i);
  return rom;
}

struct JailBreakTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_konami); }
  JailBreakDriver* Open(bool second_version) {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_konami);
    MakeArchive("jailbrek", {{"prog.bin", Program(second_version)}, {"speech.bin", SpeechRom()}});
    Entry("konami", "jailbrek", "jailbrek", {{"code", "prog.bin"}, {"pcm", "speech.bin"}});
    if (!Start()) return nullptr;
    return driver<JailBreakDriver>();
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
  MakeArchive("nofiles", {{"readme.txt", {0}}});
  Entry("konami", "jailbrek", "nofiles", {});
  ASSERT_TRUE(Start());
  auto* d = driver<JailBreakDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x81A6], 0x86);
  EXPECT_EQ(d->GetImage()[0x81BC], 0xFB);
  EXPECT_EQ(d->GetImage()[0x8000], 0);
}

}  // namespace

#include "tests/drivers/catalogue_play.h"

namespace {

// Jail Break from the catalogue: the sound task's timer gives the NMI, which
// takes the request and keys the SN76489A.
TEST(JailBreakCatalogue, TheToneCodePlaysTheSn76489aTone) {
  boardtest::ExpectCatalogueTone({.family = "konami", .type = "jailbrek", .archive = "jailbrek",
                                  .members = {{"prog.bin", Program(false)}},
                                  .roms = {{"code", "prog.bin"}}, .code = kToneCode},
                                 {.hz = 1536000.0 / (32.0 * kTonePeriod)});
}

}  // namespace
