// The System GX and ZR107 sound board: the 68000's map of the two 054539s,
// the command registers and the DSP ports; the DSP's start on the control
// port's bit 4 and its place in filter group 0; Play's command and level-1
// pulse on both boards; and the System GX tone through the catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/gx_mother_driver.h"
#include "drivers/konami/konami_family.h"
#include "dsp/tms57002/tms57002.h"
#include "sound/chips/k054539.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/drivers/konami/k054539_fixture.h"
#include "tests/dsp/tms57002/harness.h"

namespace {

using boardtest::Image;

using konamitest::kChip1;
using konamitest::kCommand8;
using konamitest::kDspControl;
using konamitest::kDspData;
using konamitest::kPlayCount;
using konamitest::kTimerCount;
using konamitest::ProgramFiles;
using konamitest::ProgramRoms;

struct GxMotherTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  GxMotherDriver* StartAs(const std::string& type, std::vector<std::pair<std::string, int>> options = {}) {
    std::vector<boardtest::Member> files = ProgramFiles(type);
    files.push_back({"pcm.bin", k054539test::SquarePcm()});
    MakeArchive("gxfix", files);
    options.push_back({"pcm_size", 0x1000});
    Entry("konami", type, "gxfix", ProgramRoms(type), options);
    return Start() ? driver<GxMotherDriver>() : nullptr;
  }
  static int Word(GxMotherDriver* d, uint32_t address) {
    const uint8_t* ram = d->GetRam() + (address - 0x100000);
    return ram[0] << 8 | ram[1];
  }
};

TEST_F(GxMotherTest, BusReachesBothChipsTheCommandsAndNothingElse) {
  GxMotherDriver* d = StartAs("systemgx");
  ASSERT_NE(d, nullptr);
  // Both halves of the program were laid out: the reset vector is read.
  EXPECT_EQ(d->GetProgram()[7], 0x00);
  EXPECT_EQ(d->GetProgram()[6], 0x04);
  // Byte writes: even addresses to #1, odd to #2, register (a >> 1) & 0x3FF.
  cpumem_write8(kChip1 + 2 * 0x20, 0x11);
  cpumem_write8(kChip1 + 2 * 0x20 + 1, 0x22);
  EXPECT_EQ(d->GetChip(0)->Read(0x20), 0x11);
  EXPECT_EQ(d->GetChip(1)->Read(0x20), 0x22);
  EXPECT_EQ(cpumem_read8(kChip1 + 2 * 0x20), 0x11);
  EXPECT_EQ(cpumem_read8(kChip1 + 2 * 0x20 + 1), 0x22);
  // A word carries #1 in its high byte and #2 in its low byte.
  cpumem_write16(kChip1 + 2 * 0x21, 0x3344);
  EXPECT_EQ(d->GetChip(0)->Read(0x21), 0x33);
  EXPECT_EQ(d->GetChip(1)->Read(0x21), 0x44);
  EXPECT_EQ(cpumem_read16(kChip1 + 2 * 0x21), 0x3344);
  // Command registers: bytes only; a word reads 0 and writes nothing.
  cpumem_write8(0x400005, 0x5A);
  EXPECT_EQ(d->GetCommand(2), 0x5A);
  EXPECT_EQ(cpumem_read8(0x400004), 0x5A);
  EXPECT_EQ(cpumem_read16(0x400004), 0);
  cpumem_write16(0x400006, 0x1234);
  EXPECT_EQ(d->GetCommand(3), 0);
  // DSP status: EMPTY, PC0 clear, data ready, after the reset.
  EXPECT_EQ(cpumem_read8(kDspControl), 0x05);
  EXPECT_EQ(cpumem_read8(kDspData), 0xFF);
  // Unclaimed addresses of the handled area.
  EXPECT_EQ(cpumem_read8(0x200600), 0);
  EXPECT_EQ(cpumem_read16(0x450000), 0);
  cpumem_write8(0x300003, 0x12);
  cpumem_write16(0x500000, 0x0000);  // a word at the control port is ignored
  EXPECT_EQ(d->GetControl(), 0xFF);
}

TEST_F(GxMotherTest, DspJoinsGroupZeroOnlyAfterBitFourFalls) {
  GxMotherDriver* d = StartAs("systemgx");
  ASSERT_NE(d, nullptr);
  constexpr unsigned kFrames = 6;
  std::vector<int32_t> bufs[4];
  for (int i = 0; i < 4; ++i) bufs[i].assign(kFrames, 0x1000 * (i + 1));
  auto run = [&](int group) {
    for (int i = 0; i < 4; ++i) bufs[i].assign(kFrames, 0x1000 * (i + 1));
    void* out[4] = {bufs[0].data(), bufs[1].data(), bufs[2].data(), bufs[3].data()};
    d->FilterOutput(group, out, kFrames);
  };
  auto untouched = [&] {
    for (int i = 0; i < 4; ++i)
      for (int32_t s : bufs[i]) ASSERT_EQ(s, 0x1000 * (i + 1)) << "buffer " << i;
  };
  run(0);
  untouched();
  // The stored byte repeated, then bit 4 kept set: no start.
  cpumem_write8(kDspControl, 0xFF);
  cpumem_write8(kDspControl, 0x1C);
  run(0);
  untouched();
  EXPECT_FALSE(d->IsDspStarted());

  // Bit 4 falls: started (and reset). Then the pass-through program goes in
  // through the data port under the program-load line, and the DSP runs.
  cpumem_write8(kDspControl, 0x0C);
  EXPECT_TRUE(d->IsDspStarted());
  cpumem_write8(kDspControl, 0x08);
  using namespace tms57002_test;
  const uint32_t words[] = {TMS57002::kInput16, 0, ins(LDMHD, STSI0D, data_at(0)), ins(0, STMSO0), kIdleWord};
  for (uint32_t w : words)
    for (int shift : {16, 8, 0}) cpumem_write8(kDspData, uint8_t(w >> shift));
  cpumem_write8(kDspControl, 0x1C);
  EXPECT_TRUE(d->IsDspStarted());  // never goes back
  EXPECT_EQ(d->GetDsp()->ProgramMemory[1], ins(0, STMSO0));
  run(0);
  // Output 0 is input 0 one sample late, added >> 3; the others are silent.
  EXPECT_EQ(bufs[0][0], 0x1000);
  for (unsigned f = 1; f < kFrames; ++f) EXPECT_EQ(bufs[0][f], 0x1000 + (0x1000 >> 3)) << f;
  for (int i = 1; i < 4; ++i)
    for (int32_t s : bufs[i]) EXPECT_EQ(s, 0x1000 * (i + 1));
  // The low-pass groups are off by default and leave their samples.
  run(1);
  run(2);
  untouched();
}

TEST_F(GxMotherTest, LowPassGroupsFollowTheOptions) {
  GxMotherDriver* d = StartAs("systemgx", {{"pcm_lpf_order", 40}, {"pcm_lpf_freq", 2000}});
  ASSERT_NE(d, nullptr);
  for (int n = 0; n < 2; ++n) {
    EXPECT_TRUE(d->GetFilter(n).IsEnabled());
    EXPECT_EQ(d->GetFilter(n).GetSectionCount(), 16);  // orders above 16 count as 16
  }
  std::vector<int32_t> left(64, 20000), right(64, 20000);
  void* out[2] = {left.data(), right.data()};
  d->FilterOutput(1, out, 64);
  EXPECT_LT(left[0], 20000);  // a step is smoothed
}

TEST_F(GxMotherTest, PlayPostsTheCodeWithALevelOnePulse) {
  struct Case {
    const char* type;
    int code;
    uint32_t left;  // what bytes 8-11 hold after Play
  };
  const Case cases[] = {{"systemgx", 0x12345678, 0x12345678}, {"cryptklr", 0x21, 0x21}, {"zr107", 0x0342, 0x0542}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    GxMotherDriver* d = StartAs(c.type);
    ASSERT_NE(d, nullptr);
    d->Update(0.001, 48000);
    const int before = Word(d, kPlayCount);
    ASSERT_TRUE(d->Play(c.code));
    d->Update(0.001, 48000);
    uint32_t posted = 0;
    for (int n = 0; n < 4; ++n) posted |= uint32_t(d->GetCommand(8 + n)) << (8 * n);
    EXPECT_EQ(posted, c.left);
    // ZR107 runs its handler inside Play (code + 0x100), then once more.
    EXPECT_EQ(Word(d, kPlayCount), before + (std::string(c.type) == "zr107" ? 2 : 1));
    EXPECT_EQ(d->GetLine(1), 0);
  }
}

TEST_F(GxMotherTest, ChipTimerRaisesLevelTwo) {
  GxMotherDriver* d = StartAs("systemgx");
  ASSERT_NE(d, nullptr);
  const int before = Word(d, kTimerCount);
  Render(0.1);
  EXPECT_NEAR(Word(d, kTimerCount) - before, 48, 3);  // 480 Hz
}

TEST_F(GxMotherTest, FactoryAnswersOnlyItsSubtypes) {
  MakeArchive("gxfix", ProgramFiles("zr107"));
  Entry("konami", "systemgx2", "gxfix", {{"code", "prog.bin", 0}});
  EXPECT_EQ(GxMotherDriver::Create(entry), nullptr);
  for (const char* type : {"systemgx", "zr107", "cryptklr"}) {
    Entry("konami", type, "gxfix", {{"code", "prog.bin", 0}});
    ssSoundDriver* made = GxMotherDriver::Create(entry);
    ASSERT_NE(made, nullptr) << type;
    delete made;
  }
}

}  // namespace
