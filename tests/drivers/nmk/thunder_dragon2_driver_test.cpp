/*
 * Runs a small Z80 program on the Thunder Dragon 2 driver and checks how codes, ports, paging,
 * timers and sound work together. Most tests call the static bus and port handlers directly after
 * StartBoard, which act on the running board. The last one goes the whole way: Play sets the code,
 * the program polls it at 0xF000 and writes to the chips, and the rendered output is measured.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/nmk/nmk_family.h"
#include "drivers/nmk/thunder_dragon2_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using nmktest::kToneCode;

// PhraseBlock repeats every 8 bytes, which is 16 four-bit samples, so a 24242 Hz sample rate gives
// about 1515 Hz.
constexpr double kPhraseHz = 24242.0 / 16.0;

struct ThunderDragon2Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nmk); }
  // The program, with a code pattern past the first 32 KB, and the phrase
  // block at 0x50000 of PCM1.
  bool StartBoard() {
    std::vector<uint8_t> code = nmktest::ThunderDragon2Program();
    const std::vector<uint8_t> pattern = boardtest::Pattern(0x18000, 3);
    // The pattern fills 0x8000-0x1FFFF exactly. The program's own code ends well below 0x8000 and
    // is left intact.
    std::copy(pattern.begin(), pattern.end(), code.begin() + 0x8000);
    MakeArchive("td2fix", {{"code.bin", code}, {"pcm1.bin", nmktest::PhraseBlock()}});
    // Offset 0x50000 is the start of 64 KB block 5, the one the program selects by writing 0x25 to
    // port 0x91.
    Entry("nmk", "tdragon2", "td2fix", {{"code", "code.bin", 0}, {"pcm1", "pcm1.bin", 0x50000}});
    return Start();
  }
  ThunderDragon2Driver* d() { return driver<ThunderDragon2Driver>(); }
};

TEST_F(ThunderDragon2Test, CodeAndPortsAsTheProgramSeesThem) {
  ASSERT_TRUE(StartBoard());
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "THUNDER DRAGON 2");
  d()->Play(0x1234);
  EXPECT_EQ(ThunderDragon2Driver::HandlerRead(0xF000), 0x34u);
  d()->Stop();
  EXPECT_EQ(ThunderDragon2Driver::HandlerRead(0xF000), 0u);
  // Ports: a plain port reads back its last byte, one never written 0.
  EXPECT_EQ(ThunderDragon2Driver::PortRead(0x42), 0u);
  // Only the low byte of the port number counts. The Z80 puts A on the upper address lines during
  // OUT (n),A, so writing 0x17 to port 0x42 shows up as 0x1742.
  ThunderDragon2Driver::PortWrite(0x1742, 0x17);
  EXPECT_EQ(ThunderDragon2Driver::PortRead(0x42), 0x17u);
  // Each of the four ports of a chip selects its block.
  const std::vector<std::tuple<uint16_t, uint8_t, int, int>> banks = {
      {0x91, 0x25, 0, 5}, {0x93, 0x3F, 0, 31}, {0x94, 0x02, 1, 2}, {0x97, 0x21, 1, 1}};
  // The block is the low five bits, so 0x25 selects 5 and 0x3F selects 31, while reading the port
  // returns the whole byte.
  for (const auto& [port, data, chip, block] : banks) {
    ThunderDragon2Driver::PortWrite(port, data);
    EXPECT_EQ(d()->GetBlock(chip), block) << std::hex << port;
    EXPECT_EQ(ThunderDragon2Driver::PortRead(port), data) << std::hex << port;
  }
}

TEST_F(ThunderDragon2Test, PageWriteRemapsTheWindowAtOnce) {
  ASSERT_TRUE(StartBoard());
  const std::vector<uint8_t> pattern = boardtest::Pattern(0x18000, 3);  // code bytes 0x8000 on
  auto window = [] { return cpumem_read8(0x8000); };
  EXPECT_EQ(d()->GetPage(), 2);
  EXPECT_EQ(window(), pattern[0x0000]);  // page 2: code byte 0x8000
  // The page is the low three bits: 0x0A gives 2 and 0x0E gives 6. Page 7 starts at code byte
  // 0x1C000, which is pattern index 0x14000; a page below 2 would make that index wrap.
  for (const auto& [data, page] : std::vector<std::pair<uint8_t, int>>{{0x0A, 2}, {0x03, 3}, {0x07, 7}, {0x0E, 6}}) {
    ThunderDragon2Driver::HandlerWrite(0xE001, data);
    EXPECT_EQ(d()->GetPage(), page);
    EXPECT_EQ(window(), pattern[size_t(page) * 0x4000 - 0x8000]) << int(data);
  }
  ThunderDragon2Driver::HandlerWrite(0xE000, 0x05);  // only 0xE001 pages
  EXPECT_EQ(d()->GetPage(), 6);
}

TEST_F(ThunderDragon2Test, FmTimersHoldLineZeroUntilTheRelease) {
  ASSERT_TRUE(StartBoard());
  // Timers 1 and 2 raise the line and timer 3 releases it. Timers 4 and 0 leave it as it was,
  // still raised by timer 2.
  const std::vector<std::pair<int, int>> steps = {{1, 1}, {3, 0}, {2, 1}, {4, 1}, {0, 1}, {3, 0}};
  for (const auto& [id, line] : steps) {
    d()->OnTimer(id);
    EXPECT_EQ(d()->GetLine(0), line) << "after timer " << id;
  }
}

// The program keys the FM tone and starts phrase 1 of block 5; Stop silences
// both.
TEST_F(ThunderDragon2Test, ToneAndPhraseThenSilence) {
  ASSERT_TRUE(StartBoard());
  d()->Play(kToneCode);
  const std::vector<double> out = Render(0.6);
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
  EXPECT_EQ(d()->GetBlock(0), 5);
  // The two searches split at 1000 Hz, so the FM tone and the phrase are each found while both
  // sound.
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 1000.0), capcomtest::OpnToneHz(1500000.0), 3.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 1000.0, 3000.0), kPhraseHz, 4.0);
  d()->Stop();
  // Discarded, so that the program can notice code 0 and the FM release can fade first.
  Render(0.3);
  EXPECT_LT(boardtest::TailPeak(Render(0.3)), 2.0);
}

}  // namespace

