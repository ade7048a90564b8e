// The Sunsoft boards: Ikki, The Guiness and Pettanpyuu (table entries and
// flag bytes posted into the sound RAM), Markham (one flag byte per code)
// and Shanghai III (the game's own 68000 program under two stubs).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "core/timer.h"
#include "drivers/sunsoft/ikki_driver.h"
#include "drivers/sunsoft/markham_driver.h"
#include "drivers/sunsoft/shanghai3_driver.h"
#include "drivers/sunsoft/sunsoft_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sunsoft/markham_fixture.h"
#include "tests/drivers/sunsoft/shanghai3_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint16_t kPsgPeriod = 200;
std::vector<uint8_t> PsgToneStores(uint16_t port) {
  return boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kPsgPeriod), port);
}

// Ikki in miniature: IM 1 idling with interrupts on; the 60 Hz routine sets
// the tone on the first chip once the request's first byte at CEADh is 01h.
std::vector<uint8_t> IkkiProgram() {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0x00, 0xC7, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0xAD, 0xCE});
  p.emit(boardtest::Z80IfA(0x01, PsgToneStores(0xD801)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

struct SunsoftTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sunsoft); }
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_sunsoft);
  }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program,
          const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<D>("sunsoft", type, "sunfix", {{"prog.bin", program}}, {{"code", "prog.bin"}}, options);
  }
  double TonePeak(double seconds) {
    const std::vector<double> out = Render(seconds);
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    return sigtest::PeakFrequency(tone, Rate(), 16384, 50.0, 0.0);
  }
};

// The levels arrive under the names the driver list gives them; the second
// chip of The Guiness and Pettanpyuu takes twice its option.
TEST_F(SunsoftTest, IkkiLevelsComeFromTheListedOptions) {
  struct Case {
    const char* type;
    int second;
    const char* title;
  };
  for (const Case& c : {Case{"ikki", 50, "IKKI"}, Case{"guiness", 100, "THE GUINESS"}, Case{"pettanp", 100, "PETTANPYU"}}) {
    SCOPED_TRACE(c.type);
    Restart();
    IkkiDriver* d = Open<IkkiDriver>(c.type, IkkiProgram(), {{"ssg1_mix", 70}, {"ssg2_mix", 50}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string(c.title));
    EXPECT_EQ(d->GetPsg(0)->GetVolume(0, 0), 70);
    EXPECT_EQ(d->GetPsg(1)->GetVolume(0, 0), c.second);
  }
}

TEST_F(SunsoftTest, IkkiRequestsByVariant) {
  IkkiDriver* d = Open<IkkiDriver>("guiness", IkkiProgram());
  ASSERT_NE(d, nullptr);
  const uint8_t* ram = d->GetRam();
  ASSERT_TRUE(d->Play(3));
  EXPECT_EQ(ram[0xCEC2], 0x03);
  EXPECT_EQ(ram[0xCEC3], 0x00);  // one byte of the entry only
  ASSERT_TRUE(d->Play(8));
  EXPECT_EQ(ram[0xCEA0], 15);
  ASSERT_TRUE(d->Play(39));
  EXPECT_EQ(ram[0xCEBF], 15);
  const std::vector<uint8_t> before(ram, ram + IkkiDriver::kMemorySize);
  ASSERT_TRUE(d->Play(40));
  ASSERT_TRUE(d->Play(-1));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ram));

  Restart();
  d = Open<IkkiDriver>("ikki", IkkiProgram());
  ASSERT_NE(d, nullptr);
  ram = d->GetRam();
  ASSERT_TRUE(d->Play(5));
  EXPECT_EQ(ram[0xCEAD], 0x0B);
  EXPECT_EQ(ram[0xCEAE], 0x08);
  EXPECT_EQ(ram[0xCEAF], 0x0F);
  ASSERT_TRUE(d->Play(9));  // the first flag
  EXPECT_EQ(ram[0xCEB0], 15);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(ram[0xCEAD], 0);
}

TEST_F(SunsoftTest, IkkiBumpedAddresses) {
  IkkiDriver* d = Open<IkkiDriver>("ikki", IkkiProgram());
  ASSERT_NE(d, nullptr);
  struct Case {
    uint16_t address;
    uint8_t written, read;
  };
  for (const Case& c : {Case{0xC800, 0x41, 0x42}, Case{0xC800, 0xFF, 0x00}, Case{0xC801, 0x10, 0x11},
                        Case{0xC810, 0x7F, 0x80}, Case{0xC802, 0x41, 0x41}}) {
    cpumem_write8(c.address, c.written);
    EXPECT_EQ(cpumem_read8(c.address), c.read) << std::hex << c.address << " " << int(c.written);
  }
  cpumem_write8(0xD802, 0x83);  // the second chip, not the RAM
  cpumem_write8(0xD802, 0x04);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(0), 0x43);
  EXPECT_EQ(d->GetRam()[0xD802], 0);
}

// The program's two waits at CD40h, told apart by the program counter as the
// core reports it during the read (just past the three-byte load): the one
// reading with 003Ch is answered 1, the one with 013Ah ends the slice.
TEST_F(SunsoftTest, IkkiWaitAddressByProgramCounter) {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0x00, 0xC7, 0xC3, 0x39, 0x00});
  p.at(0x0039).emit({0x3A, 0x40, 0xCD, 0x32, 0x00, 0xC9, 0xC3, 0x37, 0x01});  // LD A,(CD40h) / LD (C900h),A
  p.at(0x0137).emit({0x3A, 0x40, 0xCD, 0x18, 0xFB});                          // wait: LD A,(CD40h) / JR wait
  IkkiDriver* d = Open<IkkiDriver>("ikki", p.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRam()[0xC900], 1);
  EXPECT_LT(d->GetCpu().ElapsedCycles(), 1000u);  // the boot run ended at the wait
  const uint64_t before = d->GetCpu().ElapsedCycles();
  d->Update(0.01, 44100.0);
  EXPECT_LT(d->GetCpu().ElapsedCycles() - before, 100u);
}

TEST_F(SunsoftTest, MarkhamFlagsReachTheProgram) {
  MarkhamDriver* d = Open<MarkhamDriver>("markham", markhamtest::Program());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRam()[0x8062], 0x01);
  EXPECT_EQ(d->GetRam()[0x8063], 0x04);
  ASSERT_TRUE(d->Play(37));  // the same flag as code 5
  EXPECT_EQ(d->GetRam()[0x81E5], 1);
  Render(0.05);  // the program sees the flag (the family tone table hears the tone)
  EXPECT_EQ(d->GetPsg(0)->GetRegister(0), markhamtest::kTonePeriod);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[0x81FF], 1);
  cpumem_write8(0xC001, 0x83);
  cpumem_write8(0xC001, 0x04);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(0), 0x43);
  cpumem_write8(0xC123, 0x5A);
  EXPECT_EQ(d->GetRam()[0xC123], 0x5A);
}

TEST_F(SunsoftTest, MarkhamReportsMissingFiles) {
  ASSERT_TRUE(StartTitle("sunsoft", "markham", "sunfix", {{"prog.bin", markhamtest::Program()}},
                         {{"code", "prog.bin"}, {"code", "missing.bin", 0x4000}}));  // plays what it has
  EXPECT_EQ(task().GetDriver()->GetErrorKind(), 4);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive not found: missing.bin");

  Restart();
  Entry("sunsoft", "markham", "nothere", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
  EXPECT_NE(task().GetDriver()->GetErrorText().find("nothere"), std::string::npos);
}

struct Shanghai3Test : SunsoftTest {
  Shanghai3Driver* OpenLanes(const std::vector<boardtest::Rom>& roms) {
    Image full(0);
    full.bytes = shanghai3test::Game();
    return OpenTitle<Shanghai3Driver>("sunsoft", "shangha3", "sh3fix",
                                      {{"even.bin", full.Half(true, 0x40000)}, {"odd.bin", full.Half(false, 0x40000)}},
                                      roms);
  }
};

TEST_F(Shanghai3Test, StubsRunTheGameAndTheTuneFlagPlays) {
  Shanghai3Driver* d = OpenLanes({{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRam(0x307BE2 + 3), 1);  // the start-up stub ran
  EXPECT_EQ(d->GetRam(0x307BEC + 1), 2);
  // Idle: each run ends at the loop's first write to 210000h.
  const uint64_t before = d->GetCpu().ElapsedCycles();
  d->Update(0.001, 44100.0);
  EXPECT_LT(d->GetCpu().ElapsedCycles() - before, 200u);
  EXPECT_DOUBLE_EQ(d->GetSliceTimer()->period, 4.0 / Rate());

  ASSERT_TRUE(d->Play(23));
  EXPECT_EQ(d->GetRam(0x308000), 23);
  EXPECT_EQ(d->GetRam(0x308001), 1);
  EXPECT_NEAR(TonePeak(0.6), shanghai3test::kToneHz, 3.0);
  EXPECT_EQ(d->GetRam(0x308001), 0);  // taken by the tick
  EXPECT_EQ(d->GetCpu().GetLine(4), CPU_LINE_CLEAR);
}

TEST_F(Shanghai3Test, PlayCodesAndStop) {
  Shanghai3Driver* d = OpenLanes({{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(24));
  EXPECT_EQ(d->GetRam(0x307C8F), 1);
  EXPECT_EQ(d->GetRam(0x307C91), 1);
  ASSERT_TRUE(d->Play(0x33));
  EXPECT_EQ(d->GetRam(0x307C8F), 0x33 - 23);
  ASSERT_TRUE(d->Play(0x15));
  ASSERT_TRUE(d->Play(0x34));  // past the last code: code 0
  EXPECT_EQ(d->GetRam(0x308000), 0);
  EXPECT_EQ(d->GetRam(0x308001), 1);
  ASSERT_TRUE(d->Play(0x24));
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam(0x308000), 0);
  EXPECT_EQ(d->GetRam(0x308001), 1);
  EXPECT_EQ(d->GetRam(0x307C8F), 0);
  EXPECT_EQ(d->GetRam(0x307C91), 0x24 - 23);
}

TEST_F(Shanghai3Test, OddLaneAloneFillsOnlyOddAddresses) {
  Shanghai3Driver* d = OpenLanes({{"code", "odd.bin", 1}});
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t> game = shanghai3test::Game();
  const uint8_t* program = d->GetProgram();
  for (uint32_t a : {0x0u, 0x2u, 0x70000u, 0x1B22u}) EXPECT_EQ(program[a], 0) << a;
  for (uint32_t a : {0x3u, 0x7u, 0x70001u, 0x1B23u, 0x1B25u}) EXPECT_EQ(program[a], game[a]) << a;
  EXPECT_EQ(program[0x0658AA], 0x4E);  // the stubs are written over whatever loaded
  EXPECT_EQ(program[0x0017E5], 0xE7);
}

// Items longer than their areas stop at the end: a lane of 1 MB at offset 1
// reaches only the odd bytes of the 1 MB image, the ADPCM ROM keeps 512 KB.
TEST_F(Shanghai3Test, OversizedItemsStopAtTheirAreas) {
  ASSERT_TRUE(
      StartTitle("sunsoft", "shangha3", "sh3big",
                 {{"lane.bin", std::vector<uint8_t>(0x100000, 0xAB)}, {"pcm.bin", std::vector<uint8_t>(0x90000, 0x11)}},
                 {{"code", "lane.bin", 1}, {"pcm", "pcm.bin"}}));
  auto* d = driver<Shanghai3Driver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[Shanghai3Driver::kProgramSize - 1], 0xAB);
  EXPECT_EQ(d->GetProgram()[Shanghai3Driver::kProgramSize - 2], 0);
}

}  // namespace
