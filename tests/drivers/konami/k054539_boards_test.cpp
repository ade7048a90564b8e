// The 054539 boards: latch layouts, the five maps of the single-chip board,
// the idle loop, the bank windows, the chip timer on the NMI, the chip's
// tone and the sample-area size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/k054539_driver.h"
#include "drivers/konami/k054539x2_driver.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/xmen_driver.h"
#include "sound/chips/k054539.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/konami/k054539_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

struct K054539BoardTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  bool StartAs(const char* type, const std::vector<uint8_t>& program,
               const std::vector<std::pair<std::string, int>>& options = {},
               const std::vector<uint8_t>& pcm = k054539test::SquarePcm()) {
    MakeArchive("k54fix", {{"sound.bin", program}, {"pcm.bin", pcm}});
    Entry("konami", type, "k54fix", {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}, options);
    return Start();
  }
  int Line0() {
    if (auto* one = driver<K054539Driver>()) return one->GetLine(0);
    if (auto* two = driver<K054539x2Driver>()) return two->GetLine(0);
    if (auto* xmen = driver<XmenDriver>()) return xmen->GetLine(0);
    return -1;
  }
  uint16_t Count() { return uint16_t(cpumem_read8(0xC100) | cpumem_read8(0xC101) << 8); }
};

std::vector<uint8_t> IdleProgram(size_t size = 0x8000) {
  Image p(size);
  p.emit({0xF3, 0x18, 0xFE});
  return p.bytes;
}

// The RMS of the sample-to-sample steps: large for a square wave, near 0
// for silence or a slow decay.
double EdgeRms(const std::vector<double>& x) {
  double sum = 0;
  for (size_t i = 1; i < x.size(); ++i) sum += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
  return x.size() > 1 ? std::sqrt(sum / double(x.size() - 1)) : 0.0;
}

// Whatever the driver class, the latch pair after Play.
template <typename D>
void ExpectLatch(D* d, uint16_t first, uint8_t a, uint8_t b) {
  EXPECT_EQ(d->GetImage()[first], a);
  EXPECT_EQ(d->GetImage()[first + 1], b);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
}

TEST_F(K054539BoardTest, LatchLayoutsFollowTheGame) {
  struct Case {
    const char* type;
    int code;
    uint16_t cell;
    uint8_t first, second;
  };
  const Case cases[] = {
      {"mtlchamp", 0x1234, 0xF002, 0x34, 0x12}, {"polycomm", 0x1234, 0xF002, 0x34, 0x00},
      {"lethal", 0x0105, 0xFC02, 0x05, 0x00},   {"gaiapolis", 0x05, 0xF002, 0xF9, 0x05},
      {"gaiapolis", 0x0105, 0xF002, 0x01, 0x05}, {"mystwarr", 0x0105, 0xF002, 0x01, 0x05},
      {"mystwarr", 0x05, 0xF002, 0x05, 0x00},   {"054539x2", 0x05, 0xF002, 0x05, 0x00},
      {"dadandan", 0x05, 0xF002, 0x05, 0x80},   {"dadandan", 0x0105, 0xF002, 0x05, 0x01},
      {"054539", 0x0123, 0xF002, 0x23, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.code));
    ASSERT_TRUE(StartAs(c.type, IdleProgram()));
    ssSoundDriver* d = task().GetDriver();
    ASSERT_TRUE(d->Play(c.code));
    if (auto* one = driver<K054539Driver>()) ExpectLatch(one, c.cell, c.first, c.second);
    if (auto* two = driver<K054539x2Driver>()) ExpectLatch(two, c.cell, c.first, c.second);
    if (auto* xmen = driver<XmenDriver>()) ExpectLatch(xmen, c.cell, c.first, c.second);
    // The latch read gives the cell and releases the interrupt.
    EXPECT_EQ(cpumem_read8(c.cell), c.first);
    EXPECT_EQ(Line0(), CPU_LINE_CLEAR);
  }
}

TEST_F(K054539BoardTest, GaiapolisStopZeroesBothCellsAndInterrupts) {
  ASSERT_TRUE(StartAs("gaiapolis", IdleProgram()));
  auto* d = driver<K054539x2Driver>();
  ASSERT_TRUE(d->Play(0x0105));
  cpumem_read8(0xF002);
  ASSERT_TRUE(d->Stop());
  ExpectLatch(d, 0xF002, 0x00, 0x00);
  ASSERT_TRUE(StartAs("mystwarr", IdleProgram()));
  ASSERT_TRUE(driver<K054539x2Driver>()->Play(0x0105));
  ASSERT_TRUE(driver<K054539x2Driver>()->Stop());  // plays code 0
  ExpectLatch(driver<K054539x2Driver>(), 0xF002, 0x00, 0x00);
}

TEST_F(K054539BoardTest, ReadingALatchClearsTheLineEvenWithNoCode) {
  ASSERT_TRUE(StartAs("prmrsocr", IdleProgram()));
  auto* d = driver<K054539Driver>();
  d->Play(3);
  cpumem_read8(0xF003);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
}

// LD A,(idle) / LD HL,(C100h) / INC HL / LD (C100h),HL / JR loop: the count
// grows once per slice when the idle read ends it.
TEST_F(K054539BoardTest, IdleReadEndsTheSliceOnlyWithoutTheMaskBits) {
  struct Case {
    const char* type;
    uint16_t idle;
    uint8_t busy, idle_value;
  };
  const Case cases[] = {{"prmrsocr", 0xC010, 0x02, 0x04}, {"polycomm", 0xD015, 0x01, 0x02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Image p(0x8000);
    p.emit({0xF3, 0x3A, uint8_t(c.idle), uint8_t(c.idle >> 8), 0x2A, 0x00, 0xC1, 0x23, 0x22, 0x00, 0xC1, 0x18,
            0xF4});
    ASSERT_TRUE(StartAs(c.type, p.bytes));
    auto* d = driver<K054539Driver>();
    cpumem_write8(c.idle, c.busy);
    d->Update(0.001, 48000);
    const uint16_t busy = Count();
    EXPECT_GT(busy, 50);
    cpumem_write8(c.idle, c.idle_value);
    d->Update(0.001, 48000);
    d->Update(0.001, 48000);
    EXPECT_LE(Count() - busy, 3);
  }
}

// Bank n's first byte holds n + 1, so the window shows which bank it maps.
TEST_F(K054539BoardTest, BankWindowsCountTheirOwnBits) {
  struct Case {
    const char* type;
    uint8_t shown;  // after 0x0A to 0xF800
  };
  const Case cases[] = {{"polycomm", 3}, {"mtlchamp", 3}, {"054539x2", 11}, {"054539", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<uint8_t> code = IdleProgram(0x40000);
    for (size_t bank = 2; bank < 16; ++bank) code[bank * 0x4000] = uint8_t(bank + 1);
    ASSERT_TRUE(StartAs(c.type, code));
    EXPECT_EQ(cpumem_read8(0x8000), 3);  // offset 0x8000 at first
    cpumem_write8(0xF800, 0x05);
    EXPECT_EQ(cpumem_read8(0x8000), 6);
    cpumem_write8(0xF800, 0x0A);
    EXPECT_EQ(cpumem_read8(0x8000), c.shown);
  }
}

TEST_F(K054539BoardTest, TwoChipBoardStoresBetweenTheChipsAndReadsTheChips) {
  ASSERT_TRUE(StartAs("054539x2", IdleProgram()));
  auto* d = driver<K054539x2Driver>();
  cpumem_write8(0xE300, 0x5A);
  EXPECT_EQ(cpumem_read8(0xE300), 0x5A);
  cpumem_write8(0xE010, 0x11);
  cpumem_write8(0xE410, 0x33);
  EXPECT_EQ(d->GetChip(0)->Read(0x10), 0x11);
  EXPECT_EQ(d->GetChip(1)->Read(0x10), 0x33);
  EXPECT_EQ(cpumem_read8(0xE410), 0x33);
  // The data port reads 0 with port reads off, whatever the image holds.
  cpumem_write8(0xE22D, 0x77);
  EXPECT_EQ(d->GetImage()[0xE22D], 0x77);
  EXPECT_EQ(cpumem_read8(0xE22D), 0x00);
  EXPECT_NE(d->GetChip(0)->GetTimer(), nullptr);
  EXPECT_EQ(d->GetChip(1)->GetTimer(), nullptr);
}

// The X-Men board: the 054539's external pan registers set the YM2151's
// level, left gain then right gain (0x81 is the leftmost position, 0x8F the
// rightmost); the YM2151 keeps one level, the one set last.
TEST_F(K054539BoardTest, XmenPanRegistersSetTheYm2151Level) {
  ASSERT_TRUE(StartAs("054539", IdleProgram(), {{"opm_mix", 200}}));
  auto* d = driver<XmenDriver>();
  EXPECT_EQ(d->GetOpm()->GetVolume(0, 0), 200);
  cpumem_write8(0xE13F, 0x81);  // right gain 0
  EXPECT_EQ(d->GetOpm()->GetVolume(0, 0), 0);
  cpumem_write8(0xE17F, 0x8F);  // right gain 1
  EXPECT_EQ(d->GetOpm()->GetVolume(0, 0), 200);
}

TEST_F(K054539BoardTest, MapsOfTheSingleChipBoardDiffer) {
  // prmrsocr: 0xE100-0xE12F reach registers 0x200-0x22F.
  ASSERT_TRUE(StartAs("prmrsocr", IdleProgram()));
  auto* d = driver<K054539Driver>();
  cpumem_write8(0xE101, 0x01);
  EXPECT_EQ(d->GetChip()->Read(0x201), 0x01);
  // lethal: the chip at 0xF800, RAM at 0xF000.
  ASSERT_TRUE(StartAs("lethal", IdleProgram()));
  d = driver<K054539Driver>();
  cpumem_write8(0xF805, 0x88);
  EXPECT_EQ(d->GetChip()->Read(0x05), 0x88);
  cpumem_write8(0xF123, 0x42);
  EXPECT_EQ(cpumem_read8(0xF123), 0x42);
  // gijoe: 0xFD00-0xFFFF read and write "code" at the same offset.
  std::vector<uint8_t> code = IdleProgram(0x10000);
  code[0xFE00] = 0x99;
  ASSERT_TRUE(StartAs("gijoe", code));
  d = driver<K054539Driver>();
  EXPECT_EQ(cpumem_read8(0xFE00), 0x99);
  cpumem_write8(0xFE01, 0x12);
  EXPECT_EQ(d->GetCode()[0xFE01], 0x12);
  EXPECT_EQ(cpumem_read8(0xE123), code[0xE123]);  // code up to 0xEFFF
}

// The chip's timer pulses the NMI at 480 Hz; a new rate in register 0x227
// (with the timer on) moves it: 14400 / (48000 x (82 + 38)) s is 400 Hz.
TEST_F(K054539BoardTest, ChipTimerDrivesTheNmiUntilReprogrammed) {
  for (const char* type : {"polycomm", "054539x2"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(StartAs(type, k054539test::Program(0xE000, 0xF002)));
    Render(0.5);
    const int first = Count();
    EXPECT_NEAR(first, 240, 3);
    cpumem_write8(0xE22F, 0x21);
    cpumem_write8(0xE227, 82);
    Render(0.5);
    EXPECT_NEAR(Count() - first, 200, 3);
  }
  ASSERT_TRUE(StartAs("054539", k054539test::Program(0xE000, 0xF002)));
  Render(0.2);
  EXPECT_EQ(Count(), 0);  // the X-Men board's 054539 has no timer
}

TEST_F(K054539BoardTest, ProgramKeysTheSquareWaveAtItsPitch) {
  for (const char* type : {"polycomm", "054539x2", "054539"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(StartAs(type, k054539test::Program(0xE000, 0xF002)));
    ASSERT_TRUE(task().GetDriver()->Play(1));
    const std::vector<double> tone = Render(0.5);
    const std::vector<double> tail(tone.begin() + tone.size() / 4, tone.end());
    EXPECT_GT(sigtest::AcRms(tail), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 8192, 100.0), k054539test::kToneHz, 8.0);
    // Keyed off (code 0), the channel stops; only the chip's reverb echo of
    // the square wave, dying away, is left.
    ASSERT_TRUE(task().GetDriver()->Stop());
    Render(0.6);
    EXPECT_LT(EdgeRms(Render(0.2)), EdgeRms(tail) / 2.0);
  }
}

// The sample area follows "pcm_size": none for 0 or less (the chip stays
// silent), at most the chip's 16 MB.
TEST_F(K054539BoardTest, PcmSizeIsBounded) {
  struct Case {
    int option;
    size_t size;
  };
  const Case cases[] = {{0, 0}, {-5, 0}, {0x1000, 0x1000}, {0x7FFFFFFF, 0x1000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ASSERT_TRUE(StartAs("polycomm", k054539test::Program(0xE000, 0xF002), {{"pcm_size", c.option}}));
    EXPECT_EQ(driver<K054539Driver>()->GetPcmSize(), c.size);
    if (c.size == 0) {
      task().GetDriver()->Play(1);
      EXPECT_LT(boardtest::TailPeak(Render(0.2)), 1.0);
    }
  }
}

TEST_F(K054539BoardTest, FactoriesAnswerTheirSubtypes) {
  const std::pair<const char*, int> cases[] = {{"polycomm", 1}, {"lethal", 2}, {"prmrsocr", 3},
                                               {"gijoe", 4},    {"mtlchamp", 5}};
  for (const auto& [type, variant] : cases) {
    ASSERT_TRUE(StartAs(type, IdleProgram())) << type;
    ASSERT_NE(driver<K054539Driver>(), nullptr) << type;
    EXPECT_EQ(driver<K054539Driver>()->GetVariant(), variant) << type;
  }
  const std::pair<const char*, int> pairs[] = {{"054539x2", 0}, {"dadandan", 1}, {"gaiapolis", 2}, {"mystwarr", 3}};
  for (const auto& [type, variant] : pairs) {
    ASSERT_TRUE(StartAs(type, IdleProgram())) << type;
    ASSERT_NE(driver<K054539x2Driver>(), nullptr) << type;
    EXPECT_EQ(driver<K054539x2Driver>()->GetVariant(), variant) << type;
  }
  ASSERT_TRUE(StartAs("054539", IdleProgram()));
  EXPECT_NE(driver<XmenDriver>(), nullptr);
  EXPECT_FALSE(StartAs("054540", IdleProgram()));
}

}  // namespace
