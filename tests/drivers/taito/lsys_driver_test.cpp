// The L-System boards: the stub over the game's program per variant, the
// code through ports 2 and 3, the slice ended by the idle loop, the bank at
// 0x6000 and the factory's two families.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/lsys_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// Cachat's routines in miniature: init (0x59D5) marks 0x8002, play
// (0x59AD) keeps A at 0x8000 and counts at 0x8001, the tick (0x5A4C)
// counts at 0x8003. Bank markers E0h + bank at 0x1FF0 of each 8 KB bank.
std::vector<uint8_t> CachatProgram() {
  // 256 KB makes 32 banks of 8 KB, enough for the widest bank mask tested, 31. The last marker is
  // E0h + 31 = FFh, so the markers still fit in a byte.
  Image p(0x40000);
  for (int bank = 0; bank < 32; ++bank) p.at(bank * 0x2000 + 0x1FF0).emit({uint8_t(0xE0 + bank)});
  // Each routine ends in RET because the stub reaches it by CALL. Their traces lie at separate RAM
  // addresses, so a test can tell which one ran and, for play and the tick, how often.
  p.at(0x59D5).emit({0x3E, 0x01, 0x32, 0x02, 0x80, 0xC9});
  p.at(0x59AD).emit({0x32, 0x00, 0x80, 0x21, 0x01, 0x80, 0x34, 0xC9});
  p.at(0x5A4C).emit({0x21, 0x03, 0x80, 0x34, 0xC9});
  return p.bytes;
}

struct LsysTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  TaitoLsysZ80Driver* Open(const std::string& family, const std::string& type) {
    return OpenTitle<TaitoLsysZ80Driver>(family, type, "lsysfix", {{"prog.bin", CachatProgram()}},
                                         {{"code", "prog.bin"}});
  }
  // Reads through the CPU's map, so the stub is compared as the Z80 sees it rather than as the
  // archive holds it.
  std::vector<uint8_t> Bytes(uint16_t at, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(cpumem_read8(at + i));
    return out;
  }
};

TEST_F(LsysTest, StubPerVariant) {
  using V = std::vector<uint8_t>;
  // EI, then IN A,(2) / OR A / JR Z back to the IN until port 2 is nonzero. The code is then taken
  // from port 3, and DI keeps the tick out while the play routine runs.
  const V loop_head = {0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xDB, 0x03, 0xF3, 0xCD};
  // XOR A / OUT (2),A clears the flag after the play call, EI lets the tick in again, and the JR
  // of -17 lands on the IN, one byte past the loop's first EI.
  const V loop_tail = {0xAF, 0xD3, 0x02, 0xFB, 0x18, 0xEF};
  const V saves = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5};
  // The pops mirror the pushes in reverse order, and EI comes just before RET because the handler
  // was entered with a DI.
  const V restores = {0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};
  struct Case {
    const char* family;
    const char* type;
    int variant;
    uint16_t init, first, play, tick;  // first 0: no first call
    int tick_bank;
    uint32_t mask;
    const char* title;
  };
  const Case cases[] = {
      {"taito", "flipull2", 1, 0x0B89, 0x0B48, 0x0B48, 0x0C00, -1, 7, "FLIPULL"},
      {"taito", "flipull", 1, 0x0B89, 0x0B48, 0x0B48, 0x0C00, -1, 7, "FLIPULL"},
      {"taito", "puzznic", 2, 0x01BA, 0, 0x42EF, 0x43A1, -1, 15, "PUZZNIC"},
      {"taito", "palamed", 3, 0x0101, 0x3D12, 0x4500, 0x0321, -1, 15, "PALAMEDES"},
      {"taito", "horshoes", 5, 0x016B, 0, 0x44B5, 0x4582, -1, 15, "HORSESHOES"},
      {"hotb", "cubybop", 6, 0x0A4D, 0x0A38, 0x0A38, 0x4149, 0x16, 31, "CUBY BOP"},
      {"hotb", "plgirls2", 8, 0x03DF, 0x03FB, 0x03FB, 0x40B8, 0x03, 31, "PLAY GIRLS2"},
  };
  auto le = [](uint16_t w) { return V{uint8_t(w), uint8_t(w >> 8)}; };
  auto cat = [](V a, const V& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    SetUpBoard(&ssRegisterFamily_taito);
    TaitoLsysZ80Driver* d = Open(c.family, c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetVariant(), c.variant);
    EXPECT_EQ(d->GetBankMask(), c.mask);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string(c.title));
    // DI / IM 1 / LD SP,9FFFh / CALL init. IM 1 sends interrupts to 0038h, where the second half
    // of the stub is checked. With a first call the reset part is 32 bytes long, so it ends at
    // 001Fh, clear of that entry.
    V reset = cat(cat({0xF3, 0xED, 0x56, 0x31, 0xFF, 0x9F, 0xCD}, le(c.init)), {});
    if (c.first) reset = cat(cat(reset, {0x3E, 0xEF, 0xCD}), le(c.first));
    reset = cat(cat(cat(reset, loop_head), le(c.play)), loop_tail);
    EXPECT_EQ(Bytes(0x0000, reset.size()), reset);
    V irq = saves;
    // LD A,bank / LD (FF08h),A selects the tick routine's bank before the call. Variants with -1
    // call the tick without touching the bank register.
    if (c.tick_bank >= 0) irq = cat(irq, {0x3E, uint8_t(c.tick_bank), 0x32, 0x08, 0xFF});
    irq = cat(cat(cat(irq, {0xCD}), le(c.tick)), restores);
    EXPECT_EQ(Bytes(0x0038, irq.size()), irq);
    // The fixture's program puts nothing at 0109h, so a RET there comes from the driver, and only
    // variants 1 and 3 get it.
    EXPECT_EQ(cpumem_read8(0x0109) == 0xC9, c.variant == 1 || c.variant == 3);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(LsysTest, FactoryKeepsEachFamilysSubtypes) {
  const std::pair<const char*, const char*> none[] = {{"hotb", "puzznic"}, {"taito", "cubybop"}, {"hotb", "flipull"}};
  for (const auto& [family, type] : none) {
    SCOPED_TRACE(std::string(family) + "/" + type);
    SetUpBoard(&ssRegisterFamily_taito);
    Entry(family, type, "lsysfix", {{"code", "prog.bin"}});
    EXPECT_FALSE(Start());
    EXPECT_EQ(task().GetDriver(), nullptr);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(LsysTest, CodesThroughThePortsAndTheTick) {
  TaitoLsysZ80Driver* d = Open("taito", "cachat");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run
  // Nothing has executed before this render, so init, the first call with EFh and about 30 ticks
  // (60 Hz for half a second) all happen inside it.
  Render(0.5);
  EXPECT_EQ(cpumem_read8(0x8002), 1);     // init
  EXPECT_EQ(cpumem_read8(0x8000), 0xEF);  // the first call
  EXPECT_EQ(cpumem_read8(0x8001), 1);
  EXPECT_NEAR(cpumem_read8(0x8003), 30, 2);
  // The idle loop ends each slice at its read of port 2.
  EXPECT_LT(double(d->GetCpu().ElapsedCycles()), 0.5 * TaitoLsysZ80Driver::kCpuClock / 10);

  // Play puts the code in port 3 and raises port 2 as a separate flag. That separation is what
  // lets code 0 be delivered as well.
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(d->GetPorts()[2], 1);
  Render(0.05);
  EXPECT_EQ(cpumem_read8(0x8000), 0x21);
  EXPECT_EQ(cpumem_read8(0x8001), 2);
  EXPECT_EQ(d->GetPorts()[2], 0);
  // Two codes before the stub looks: only the second is played.
  ASSERT_TRUE(d->Play(0x31));
  // This overwrites the code in port 3 while the flag is still up, so the play counter rises by
  // one, from 2 to 3, and not by two.
  ASSERT_TRUE(d->Play(0x32));
  Render(0.05);
  EXPECT_EQ(cpumem_read8(0x8000), 0x32);
  EXPECT_EQ(cpumem_read8(0x8001), 3);
  cpumem_write8(0x8000, 0x99);
  // Stop sends code 0 through the same ports, and the stub picks it up only when the CPU next
  // runs, hence the render before the checks.
  ASSERT_TRUE(d->Stop());
  Render(0.05);
  EXPECT_EQ(cpumem_read8(0x8000), 0x00);
  EXPECT_EQ(cpumem_read8(0x8001), 4);
}

TEST_F(LsysTest, BankRegisterAndChipAddresses) {
  TaitoLsysZ80Driver* d = Open("taito", "flipull2");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xE3);  // image offset 0x6000 before any bank write
  // flipull2 keeps three bits of the value: 0Fh & 7 = 7 and 10h & 7 = 0.
  for (const auto& [value, bank] : std::vector<std::pair<uint8_t, int>>{{0x05, 5}, {0x0F, 7}, {0x10, 0}}) {
    cpumem_write8(0xFF08, value);
    EXPECT_EQ(d->GetBank(), bank);
    EXPECT_EQ(cpumem_read8(0x7FF0), 0xE0 + bank);
  }
  cpumem_write8(0xA002, 0x2D);  // the chip's address port at 0xA000-0xA003
  cpumem_write8(0xA003, 0x00);
  cpumem_write8(0xA000, 0xB0);
  cpumem_write8(0xA001, 0x05);
  EXPECT_EQ(d->GetOpn()->GetRegister(0xB0), 0x05);
  EXPECT_EQ(cpumem_read8(0xC000), 0xFF);
  cpumem_write8(0xC000, 0x12);
  EXPECT_EQ(cpumem_read8(0xC000), 0xFF);  // dropped

  SetUpBoard(&ssRegisterFamily_taito);
  d = Open("hotb", "plgirls");
  ASSERT_NE(d, nullptr);
  // The hotb boards keep five bits: 3Eh & 1Fh = 1Eh, bank 30. A mask of 15 would give 14 instead.
  cpumem_write8(0xFF08, 0x3E);
  EXPECT_EQ(d->GetBank(), 30);
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xE0 + 30);
}

}  // namespace
