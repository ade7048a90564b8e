// The boards without a sound processor whose main program plays the PSGs:
// Arkanoid's mailbox loop, Chack'n Pop's forced restarts, and the request
// bytes Emerald Hall and Tinkle Tinkle leave for their own interrupt code.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/arkanoid_driver.h"
#include "drivers/taito/chaknpop_driver.h"
#include "drivers/taito/emeraldhall_driver.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/tinkle2_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_z80_fixture.h"

namespace {

using boardtest::Image;

struct MainPsgTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program,
          const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<D>("taito", type, "mainfix", {{"prog.bin", program}}, {{"code", "prog.bin"}}, options);
  }
};


using taitotest::ArkanoidProgram;

TEST_F(MainPsgTest, ArkanoidMailboxLoop) {
  ArkanoidDriver* d = Open<ArkanoidDriver>("arkanoid", ArkanoidProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetData()[ArkanoidDriver::kMailbox], 0xFF);
  EXPECT_EQ(d->GetData()[0xC001], 2);  // EFh, then 0
  EXPECT_EQ(d->GetData()[0xC000], 0);
  // The boot run idled on D081h: it stopped far short of its 600,000.
  const uint64_t booted = d->GetCpu().ElapsedCycles();
  EXPECT_LT(booted, 2000u);

  ASSERT_TRUE(d->Play(0x105));
  EXPECT_EQ(d->GetData()[ArkanoidDriver::kMailbox], 5);
  d->Update(0.01, 44100);
  EXPECT_EQ(d->GetData()[0xC000], 5);
  EXPECT_EQ(d->GetData()[ArkanoidDriver::kMailbox], 0xFF);
  const uint64_t after = d->GetCpu().ElapsedCycles();
  EXPECT_LT(after - booted, 600u);  // the write to D081h ended the slice
  d->Update(0.01, 44100);
  EXPECT_GT(d->GetCpu().ElapsedCycles(), after);  // and the loop goes on
  EXPECT_LT(d->GetCpu().ElapsedCycles() - after, 200u);

  cpumem_write8(0xD000, 8);
  cpumem_write8(0xD001, 0x0C);
  EXPECT_EQ(d->GetPsg()->GetRegister(8), 0x0C);
  EXPECT_EQ(cpumem_read8(0xD001), 0x0C);  // the stored byte
  cpumem_write8(0xD001, 0x3C);
  EXPECT_EQ(cpumem_read8(0xD001), 0x3C);
  EXPECT_EQ(cpumem_read8(0xD000), d->GetPsg()->Read());
  EXPECT_EQ(d->GetPsg()->GetRegister(8), 0x3C);

  Render(0.5);
  EXPECT_GT(d->GetData()[0xC002], 20);  // the 60 Hz interrupt reaches 6792h
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetData()[ArkanoidDriver::kMailbox], 0);
}

// Chack'n Pop: 0000h jumps to the patched idle loop. RST 20h keeps A at
// 8000h, counts at 8001h and writes A to port 10h, then for 77h spins for
// good; RST 38h counts at 8002h.
std::vector<uint8_t> ChacknPopProgram() {
  Image p(0x8000);
  p.emit({0xC3, 0x95, 0x06});
  p.at(0x0020).emit({0x32, 0x00, 0x80, 0xC3, 0x40, 0x00});
  p.at(0x0038).emit({0xF5, 0x3A, 0x02, 0x80, 0x3C, 0x32, 0x02, 0x80, 0xF1, 0xC9});
  p.at(0x0040).emit({0x21, 0x01, 0x80, 0x34, 0xD3, 0x10, 0xFE, 0x77, 0x28, 0xFE, 0xC9});
  return p.bytes;
}

TEST_F(MainPsgTest, ChacknPopCodesRunAsForcedRestarts) {
  ChacknPopDriver* d = Open<ChacknPopDriver>("chaknpop", ChacknPopProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0x0695], 0xED);
  cpumem_port_write(0x10, 0x5A);

  const uint64_t before = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Play(0x112));
  EXPECT_EQ(d->GetData()[0], 0x12);
  EXPECT_EQ(d->GetData()[1], 1);
  EXPECT_EQ(cpumem_port_read(0x10), 0x5A);  // the memory state is put back
  // The handler returned to the idle loop, whose write ended the run.
  EXPECT_LT(d->GetCpu().ElapsedCycles() - before, 1000u);

  const uint64_t spin = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Play(0x77));
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - spin), 100000.0, 20.0);
  EXPECT_EQ(d->GetData()[1], 2);

  EXPECT_EQ(cpumem_read8(0x8804), 0xFF);
  cpumem_write8(0x8806, 9);
  cpumem_write8(0x8807, 0x0D);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(9), 0x0D);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(9), 0);
  EXPECT_EQ(cpumem_read8(0x8807), 0x0D);
  EXPECT_EQ(cpumem_read8(0x880A), 0xFF);

  // The tick forces RST 38h even with interrupts off.
  d->OnTimer(ChacknPopDriver::kTickId);
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetData()[2], 1);
}

TEST_F(MainPsgTest, ChacknPopStopRunsTheProgramWithCodeZero) {
  ChacknPopDriver* d = Open<ChacknPopDriver>("chaknpop", ChacknPopProgram(), {{"psg1_mix", 10}, {"psg2_mix", 20}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPsg(0)->GetVolume(0, 0), 10);
  EXPECT_EQ(d->GetPsg(1)->GetVolume(0, 0), 20);
  ASSERT_TRUE(d->Play(0x40));
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetData()[0], 0);
  EXPECT_EQ(d->GetData()[1], 2);
}

// The game's own interrupt code as Emerald Hall and Tinkle Tinkle have it:
// IM 1, and at 0038h, when the request flag is set, the code is copied to
// `copy` and the flag cleared.
std::vector<uint8_t> RequestProgram(uint16_t ram_top, uint16_t code, uint16_t flag, uint16_t copy) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, uint8_t(ram_top), uint8_t(ram_top >> 8), 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, uint8_t(flag), uint8_t(flag >> 8), 0xB7, 0x28, 0x0A,
                     0x3A, uint8_t(code), uint8_t(code >> 8), 0x32, uint8_t(copy), uint8_t(copy >> 8),
                     0xAF, 0x32, uint8_t(flag), uint8_t(flag >> 8),
                     0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

TEST_F(MainPsgTest, EmeraldHallRequestIsTakenByTheInterrupt) {
  EmeraldHallDriver* d =
      Open<EmeraldHallDriver>("emeraldhall", RequestProgram(0x0000, 0xEA82, 0xEA98, 0xE000), {{"ssg_mix", 90}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPsg()->GetVolume(0, 0), 90);
  ASSERT_TRUE(d->Play(0x133));
  EXPECT_EQ(d->RamAt(0xEA80), 0x00);
  EXPECT_EQ(d->RamAt(0xEA81), 0x0F);
  EXPECT_EQ(d->RamAt(0xEA82), 0x33);
  EXPECT_EQ(d->RamAt(0xEA98), 0x01);
  Render(0.05);
  EXPECT_EQ(d->RamAt(0xE000), 0x33);
  EXPECT_EQ(d->RamAt(0xEA98), 0x00);

  EXPECT_EQ(cpumem_read8(0xD200), 0xFF);
  cpumem_write8(0xD200, 7);
  cpumem_write8(0xD201, 0x3E);
  EXPECT_EQ(d->GetPsg()->GetRegister(7), 0x3E);
  EXPECT_EQ(cpumem_read8(0xD201), 0x3E);
}

TEST_F(MainPsgTest, TinkleRequestPatchesAndOneLevelForBothChips) {
  Tinkle2Driver* d = Open<Tinkle2Driver>("tinkle2", RequestProgram(0xA000, 0x8F02, 0x8F1B, 0x8000), {{"ssg_mix", 99}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPsg(0)->GetVolume(0, 0), 99);
  EXPECT_EQ(d->GetPsg(1)->GetVolume(0, 0), 99);
  EXPECT_EQ(d->GetProgram()[0x013E], 0x00);
  EXPECT_EQ(d->GetProgram()[0x02A7], 0xC9);
  EXPECT_EQ(d->GetProgram()[0x02BF], 0xC9);

  ASSERT_TRUE(d->Play(0x244));
  EXPECT_EQ(d->RamAt(0x8F00), 0x00);
  EXPECT_EQ(d->RamAt(0x8F01), 0x0F);
  EXPECT_EQ(d->RamAt(0x8F02), 0x44);
  EXPECT_EQ(d->RamAt(0x8F1B), 0x01);
  Render(0.05);
  EXPECT_EQ(d->RamAt(0x8000), 0x44);
  EXPECT_EQ(d->RamAt(0x8F1B), 0x00);

  cpumem_write8(0xB000, 10);
  cpumem_write8(0xB001, 0x0E);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(10), 0x0E);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(10), 0);
  EXPECT_EQ(cpumem_read8(0xB001), 0x0E);
  EXPECT_EQ(cpumem_read8(0xA000), 0xFF);
  EXPECT_EQ(cpumem_read8(0xC001), 0xFF);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->RamAt(0x8F02), 0x00);
}

}  // namespace
