// The Hornet and GTI Club sound board: the host registers, the level-2
// command pulse, the gated timer interrupt and the register mirror.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/hornet_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/memory_dump.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// A 68000 program with its RAM at `ram`: interrupts on, then BRA *; the
// level-2 handler counts in the word at ram + 0, the level-1 handler at
// ram + 2. Returned as the board's files hold it, low byte of each word
// first.
std::vector<uint8_t> CountingProgram(uint32_t ram) {
  Image p(0x1000);
  p.long_be(ram + 0xFF00).long_be(0x400);
  p.at(0x64).long_be(0x600);  // level 1
  p.at(0x68).long_be(0x500);  // level 2
  p.at(0x400).words({0x46FC, 0x2000, 0x60FE});  // MOVE #$2000,SR / BRA *
  // ADDQ.W #1,(ram).L / RTE
  p.at(0x500).words({0x5279}).long_be(ram).words({0x4E73});
  p.at(0x600).words({0x5279}).long_be(ram + 2).words({0x4E73});
  for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) std::swap(p.bytes[i], p.bytes[i + 1]);
  return p.bytes;
}

struct HornetTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  HornetDriver* StartAs(const char* type, const std::vector<std::pair<std::string, int>>& options = {}) {
    const uint32_t ram = std::string(type) == "gticlub" ? 0x200000 : 0x100000;
    MakeArchive("hornetfix", {{"sound.bin", CountingProgram(ram)}});
    Entry("konami", type, "hornetfix", {{"code", "sound.bin"}}, options);
    return Start() ? driver<HornetDriver>() : nullptr;
  }
  int Count(HornetDriver* d, int n) { return d->GetRam()[2 * n] << 8 | d->GetRam()[2 * n + 1]; }
};

TEST_F(HornetTest, PlayFillsTheHostRegistersAndPulsesLevelTwoOnce) {
  for (const char* type : {"hornet", "gticlub"}) {
    SCOPED_TRACE(type);
    HornetDriver* d = StartAs(type, {{"pcm_size", 0x1000}});
    ASSERT_NE(d, nullptr);
    d->Update(0.001, 48000);
    EXPECT_EQ(d->GetHostRegister(0), 0xF7);  // the start command
    const int boot = Count(d, 0);
    EXPECT_EQ(boot, 1);
    ASSERT_TRUE(d->Play(0x11223344));
    d->Update(0.001, 48000);
    EXPECT_EQ(Count(d, 0), boot + 1);
    const uint8_t expected[8] = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 16};
    for (int n = 0; n < 8; ++n) {
      EXPECT_EQ(cpumem_read8(0x300000 + 2 * n), expected[n]) << n;
      cpumem_write8(0x300000 + 2 * n, 0x5A);  // the 68000's writes store nothing
      EXPECT_EQ(cpumem_read8(0x300000 + 2 * n), expected[n]) << n;
    }
  }
}

TEST_F(HornetTest, TimerInterruptWaitsForTheEnableBit) {
  HornetDriver* d = StartAs("hornet", {{"pcm_size", 0x1000}});
  ASSERT_NE(d, nullptr);
  Render(0.1);
  EXPECT_EQ(Count(d, 1), 0);
  cpumem_write16(0x300008, 0x0001);
  EXPECT_TRUE(d->IsTimerEnabled());
  Render(0.29);
  EXPECT_NEAR(Count(d, 1), 100, 2);  // every 128/44100 s
  cpumem_write8(0x300009, 0x00);
  const int stopped = Count(d, 1);
  Render(0.1);
  EXPECT_EQ(Count(d, 1), stopped);
}

TEST_F(HornetTest, OnlyHornetMirrorsTheChipRegisters) {
  const std::pair<const char*, uint32_t> cases[] = {{"hornet", 0x200000}, {"gticlub", 0x400000}};
  for (const auto& [type, chip] : cases) {
    SCOPED_TRACE(type);
    HornetDriver* d = StartAs(type, {{"pcm_size", 0}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPcmSize(), 0u);
    cpumem_write16(chip + 0x10, 0x1234);
    EXPECT_EQ(cpumem_read16(chip + 0x10), 0x1234);  // the chip's own mirror
    uint8_t view[512] = {};
    d->GetView(1)->DumpRegisters(view, 512, 0);
    EXPECT_EQ(view[0x10], std::string(type) == "hornet" ? 0x34 : 0x00);
  }
}

}  // namespace
