// The Tsururin-kun family: the request loop patched into the game's
// program, the stop codes, the bank window and the chip ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/tsururin_driver.h"
#include "sound/chips/upd7759.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct TsururinTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  TsururinKunDriver* StartAs(const char* type, const std::vector<uint8_t>& program, int32_t offset = 0) {
    MakeArchive("tsurufix", {{"sound.bin", program}});
    Entry("konami", type, "tsurufix", {{"code", "sound.bin", offset}});
    return Start() ? driver<TsururinKunDriver>() : nullptr;
  }
};

// DI / LD SP,8800h / JP 170Eh: straight into variant 0's request loop,
// whose call target 0x424B records the code at 0x9000 (LD (9000h),A /
// RET). Bank n of the upper half starts with 0xB0 + n.
std::vector<uint8_t> Variant0Fixture() {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x88, 0xC3, 0x0E, 0x17});
  p.at(0x424B).emit({0x32, 0x00, 0x90, 0xC9});
  for (size_t bank = 0; bank < 4; ++bank) p.bytes[0x8000 + bank * 0x2000] = uint8_t(0xB0 + bank);
  return p.bytes;
}

TEST_F(TsururinTest, RequestLoopConsumesThePlayedCode) {
  TsururinKunDriver* d = StartAs("tsururinkun", Variant0Fixture());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x170E], 0x3A);  // the loop is in place
  EXPECT_EQ(d->GetImage()[0x0049], 0xC3);
  ASSERT_TRUE(d->Play(0x123));
  EXPECT_EQ(d->GetRam()[0x0FFE], 0xFF);
  EXPECT_EQ(d->GetRam()[0x0FFF], 0x23);
  d->Update(0.001, 48000);
  EXPECT_EQ(d->GetRam()[0x1000], 0x23);  // the routine saw the code
  EXPECT_EQ(cpumem_read8(0x8FFE), 0x00);
}

TEST_F(TsururinTest, StopPlaysTheGamesStopCode) {
  const std::pair<const char*, int> cases[] = {{"tsururinkun", 1}, {"shuriboy", 0xF8}, {"fuusenpn", 0xF8},
                                               {"tsupenta", 0},    {"mariorou", 0},    {"slimekun", 0}};
  for (const auto& [type, stop] : cases) {
    SCOPED_TRACE(type);
    TsururinKunDriver* d = StartAs(type, Image(0x8000).bytes);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetRam()[0x0FFE], 0xFF);
    EXPECT_EQ(d->GetRam()[0x0FFF], stop);
  }
}

TEST_F(TsururinTest, BankWindowBusyPinAndLoadOffset) {
  TsururinKunDriver* d = StartAs("tsururinkun", Variant0Fixture(), 0x2000);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x0000], 0xF3);  // loaded at 0 whatever the offset
  EXPECT_EQ(cpumem_read8(0xA000), 0xB0);
  cpumem_write8(0x8C00, 0x03);
  EXPECT_EQ(cpumem_read8(0xA000), 0xB3);  // image 0xE000
  cpumem_write8(0x8C00, 0x04);
  EXPECT_EQ(cpumem_read8(0xA000), 0xB0);
  cpumem_write8(0x8D01, 0x66);
  EXPECT_EQ(cpumem_read8(0x8D01), 0x66);
  EXPECT_EQ(cpumem_read8(0x8D00), d->GetUpd()->ReadBusy());
}

}  // namespace
