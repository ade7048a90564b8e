// Macross Plus: a program whose level-2 handler stores every latch word it
// reads in RAM, in order; and one that never reads the latch.
#include "drivers/banpresto/macrossp_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/banpresto/banpresto_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

constexpr uint32_t kLog = 0x201000;  // where the handler stores the words

// Reset: SSP 207F00h, PC 400h. Main: LEA log,A0 / MOVE #2000h,SR / BRA *.
// Level 2 (68h) at 500h: MOVE.W 600000h,(A0)+ / RTE, or with `reads`
// false only RTE.
Image Program(bool reads) {
  Image p(0x1000);
  p.at(0).long_be(0x00207F00).long_be(0x00000400);
  p.at(0x68).long_be(0x500);
  p.at(0x400).words({0x41F9}).long_be(kLog).words({0x46FC, 0x2000, 0x60FE});
  if (reads) p.at(0x500).words({0x30F9}).long_be(0x600000);
  p.words({0x4E73});
  return p;
}

struct MacrossPlusTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_banpresto); }
  MacrossPlusDriver* Open(const std::string& type, bool reads = true, std::vector<mirl_test::Member> extra = {},
                          std::vector<boardtest::Rom> extra_roms = {}) {
    const Image p = Program(reads);
    std::vector<mirl_test::Member> members = {{"c0.bin", p.Half(true, 0x800)}, {"c1.bin", p.Half(false, 0x800)}};
    members.insert(members.end(), extra.begin(), extra.end());
    std::vector<boardtest::Rom> roms = {{"code0", "c0.bin", 0x100}, {"code1", "c1.bin", 0}};
    roms.insert(roms.end(), extra_roms.begin(), extra_roms.end());
    return OpenTitle<MacrossPlusDriver>("banpresto", type, "macrossp", members, roms);
  }
  // The words the handler stored since `from` (RAM offset of the next one).
  static std::vector<uint16_t> Words(const MacrossPlusDriver& d, uint32_t from, uint32_t to) {
    std::vector<uint16_t> out;
    for (uint32_t a = from; a < to; a += 2) out.push_back(uint16_t(d.GetRam()[a] << 8 | d.GetRam()[a + 1]));
    return out;
  }
  static uint32_t Next(MacrossPlusDriver& d) {
    return uint32_t(d.GetCpu().GetRegister(M68K_REG_A0)) - 0x200000;
  }
};

TEST_F(MacrossPlusTest, CodesBecomeCommandWordsEachWithItsInterrupt) {
  MacrossPlusDriver* d = Open("macrossp");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), MacrossPlusDriver::kMacrossp);
  EXPECT_EQ(d->GetProgram()[0x401], 0xF9) << "code0 and code1 from the start, whatever their offsets";
  struct Case {
    int code;
    std::vector<uint16_t> words;
    uint32_t last;  // the latch after the call
  } cases[] = {
      {3, {0x0005, 0x0204, 0xFE03, 0x0601}, 0x0601},
      {0x123, {0x0014, 0xFE13, 0x0015, 0x4611}, 0x24611},
      {0xFFFF, {0x0000}, 0},
      {0x10000, {}, 0},
      {-1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const uint32_t from = Next(*d);
    const uint64_t cycles = d->GetCpu().ElapsedCycles();
    EXPECT_TRUE(d->Play(c.code));
    EXPECT_EQ(Words(*d, from, Next(*d)), c.words);
    EXPECT_EQ(d->GetLatch(), c.last);
    EXPECT_GE(d->GetCpu().ElapsedCycles() - cycles, uint64_t(c.words.size()) * MacrossPlusDriver::kStepCycles);
  }
  d->Stop();
  EXPECT_EQ(d->GetLatch(), 0u);
}

TEST_F(MacrossPlusTest, LatchReadClearsTheInterruptAndTheWaitCodeIsBounded) {
  MacrossPlusDriver* d = Open("macrossp", false);
  ASSERT_NE(d, nullptr);
  const uint64_t cycles = d->GetCpu().ElapsedCycles();
  EXPECT_TRUE(d->Play(MacrossPlusDriver::kWaitCode)) << "gives up on a program that never reads";
  EXPECT_FALSE(d->GetTaken());
  EXPECT_EQ(d->GetCpu().ElapsedCycles() - cycles,
            uint64_t(MacrossPlusDriver::kWaitSteps) * MacrossPlusDriver::kStepCycles);

  d->Play(3);
  d->GetCpu().SetLine(MacrossPlusDriver::kIrqLine, CPU_LINE_ASSERT);
  EXPECT_EQ(cpumem_read16(0x600000), 0x0601);
  EXPECT_TRUE(d->GetTaken());
  EXPECT_EQ(d->GetCpu().GetLine(MacrossPlusDriver::kIrqLine), CPU_LINE_CLEAR);
  EXPECT_EQ(cpumem_read16(0x600000), 0x0601) << "a second read gives the same word";
  EXPECT_EQ(cpumem_read16(0x600002), 0xFFFF);
}

TEST_F(MacrossPlusTest, SampleRomsAndTheChipsRegionsPerTitle) {
  const std::vector<uint8_t> lo = boardtest::Pattern(0x100, 1), hi = boardtest::Pattern(0x100, 2);
  for (const char* type : {"macrossp", "quizmoon"}) {
    SCOPED_TRACE(type);
    MacrossPlusDriver* d = Open(type, true, {{"lo.bin", lo}, {"hi.bin", hi}},
                                {{"pcm0", "lo.bin", 0x400000}, {"pcm1", "hi.bin", 0x400000}});
    ASSERT_NE(d, nullptr);
    const std::vector<uint8_t>& s = d->GetSamples();
    EXPECT_EQ(s[0x400000], lo[0]);
    EXPECT_EQ(s[0x400001], hi[0]);
    EXPECT_EQ(s[0x400002], lo[1]);
    EXPECT_EQ(d->GetRom(1).data, s.data() + 0x400000);
    const bool quiz = std::string(type) == "quizmoon";
    EXPECT_EQ(d->GetRom(2).data != nullptr, quiz);
    EXPECT_EQ(d->GetRom(3).data != nullptr, quiz);
    if (quiz) {
      EXPECT_EQ(d->GetRom(3).data, s.data() + 0xC00000);
    }
  }
}

// One ES5506 register from the 68000: MOVE.W #byte,(address).L for its four
// byte lanes, the highest first; the last lane's write commits it.
void ChipRegister(Image& p, int reg, uint32_t value) {
  for (int lane = 0; lane < 4; ++lane)
    p.words({0x33FC, uint16_t((value >> (24 - 8 * lane)) & 0xFF)}).long_be(0x400000 + 2 * (4 * reg + lane));
}

constexpr int kSinePeriod = 64;  // sample words of one cycle

// Reset: SSP 207F00h, PC 400h, interrupts masked. Voice 0 loops a sine of
// bank 0 at one word per chip sample, both volumes and both filters wide
// open, on output pair 0; then BRA *.
Image VoiceProgram() {
  Image p(0x1000);
  p.at(0).long_be(0x00207F00).long_be(0x00000400);
  p.at(0x400);
  ChipRegister(p, 15, 0x20);                       // page 32: voice 0's addresses
  ChipRegister(p, 1, 0);                           // start
  ChipRegister(p, 2, uint32_t(16 * kSinePeriod) << 11);  // end: 16 cycles
  ChipRegister(p, 3, 0);                           // accumulator
  ChipRegister(p, 15, 0);                          // page 0: voice 0
  ChipRegister(p, 1, 0x800);                       // one word per chip sample
  ChipRegister(p, 2, 0xFFFF);                      // left volume
  ChipRegister(p, 4, 0xFFFF);                      // right volume
  ChipRegister(p, 7, 0xFFFF);                      // K2
  ChipRegister(p, 9, 0xFFFF);                      // K1
  ChipRegister(p, 0, 0x0308);                      // loop, both filters lowpass, pair 0, bank 0
  p.words({0x60FE});
  return p;
}

// Voice 0 at full volume on a full-scale sine (the high bytes from "pcm1"):
// the chip gives it 1/32 of full scale (the headroom of its 32 voices), the
// board its "es5506_mix" of 1024/256. It used to clip on nearly every sample.
TEST(MacrossPlusCatalogue, OneVoiceAtFullVolumeStaysBelowFullScale) {
  const Image p = VoiceProgram();
  std::vector<uint8_t> sine(0x2000);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = uint8_t(int8_t(std::lround(127 * std::sin(2 * M_PI * double(i) / kSinePeriod))));
  boardtest::ExpectOneFullVoiceBelowFullScale(
      {.family = "banpresto",
       .type = "macrossp",
       .archive = "macrosspfull",
       .members = {{"c0.bin", p.Half(true, 0x800)}, {"c1.bin", p.Half(false, 0x800)}, {"hi.bin", sine}},
       .roms = {{"code0", "c0.bin", 0}, {"code1", "c1.bin", 0}, {"pcm1", "hi.bin", 0}},
       .code = 1},
      32767.0 / 32 * 1024 / 256);
}

}  // namespace
