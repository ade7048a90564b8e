// The Legend of Kage and Volfied (the code in the image with an NMI,
// Volfied's code counter), Gladiator (the answers on its ports, the latch
// read 32 times, line 0's edges) and Ashita no Joe (ports 4 and 6, the bank
// on SSG port B, the 4 kHz NMI).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/taito/ashnojoe_driver.h"
#include "drivers/taito/gladiatr_driver.h"
#include "drivers/taito/kage_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct OpnNmiTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program, const std::vector<boardtest::Rom>& roms,
          const std::vector<boardtest::Member>& extra = {}) {
    std::vector<boardtest::Member> members = {{"prog.bin", program}};
    members.insert(members.end(), extra.begin(), extra.end());
    return OpenTitle<D>("taito", type, "nmifix", members, roms);
  }
};

// The NMI reads the code at `latch`; 0x10 writes register 0xB0 of the
// YM2203 at 0x9000 and register 0xB1 of the one at 0xA000.
std::vector<uint8_t> KageProgram(uint16_t latch) {
  std::vector<uint8_t> body = boardtest::Z80WritesStore({{0xB0, 0x07}}, 0x9000, 0x9001);
  const std::vector<uint8_t> second = boardtest::Z80WritesStore({{0xB1, 0x05}}, 0xA000, 0xA001);
  body.insert(body.end(), second.begin(), second.end());
  return boardtest::Z80NmiProgram(0x10000, 0x8700, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10, body);
}

TEST_F(OpnNmiTest, LegendOfKageAndVolfiedTakeTheCodeWithAnNmi) {
  struct Case {
    const char* type;
    uint16_t latch;
    bool second_chip;
    const char* chips;
  };
  const Case cases[] = {{"kage", 0xB000, true, "YM2203 x2"}, {"volfied", 0x8782, false, "YM2203"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_taito);
    LegendKageDriver* d = Open<LegendKageDriver>(c.type, KageProgram(c.latch), {{"code", "prog.bin", 0x800}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetImage()[c.latch], 0xEF);
    EXPECT_EQ(d->GetOpn(1) != nullptr, c.second_chip);
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), std::string(c.chips));
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 250000.0, 30.0);
    ASSERT_TRUE(d->Play(0x10));
    Render(0.05);
    EXPECT_EQ(d->GetOpn(0)->GetRegister(0xB0), 0x07);
    if (c.second_chip) {
      EXPECT_EQ(d->GetOpn(1)->GetRegister(0xB1), 0x05);
    }
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetImage()[c.latch], 0);
    ssSoundTask::DestroyInstance();
  }
  // Volfied counts every code, a repeated one too.
  SetUpBoard(&ssRegisterFamily_taito);
  LegendKageDriver* d = Open<LegendKageDriver>("volfied", KageProgram(0x8782), {{"code", "prog.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x8781], 1);  // the first code
  ASSERT_TRUE(d->Play(5));
  ASSERT_TRUE(d->Play(5));
  EXPECT_EQ(d->GetImage()[0x8781], 3);
  EXPECT_EQ(d->GetImage()[0x8782], 5);
  cpumem_write8(0x9800, 0x44);  // a write-only window onto the image
  EXPECT_EQ(d->GetImage()[0x9800], 0x44);
}

TEST_F(OpnNmiTest, GladiatorAnswersItsPortsAndRearmsTheLatch) {
  Image idle(0x10000);
  idle.emit({0xF3, 0x18, 0xFE});
  GladiatorDriver* d = Open<GladiatorDriver>("gladiatr", idle.bytes, {{"code", "prog.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run
  EXPECT_EQ(GladiatorDriver::PortRead(0x20), 0);  // nothing played yet
  const std::pair<uint8_t, uint8_t> fixed[] = {{0x21, 1}, {0x61, 1}, {0x81, 1}, {0x60, 0x48}, {0x80, 0x66}, {0x42, 0xFF}};
  for (const auto& [port, value] : fixed) EXPECT_EQ(GladiatorDriver::PortRead(port), value) << int(port);
  GladiatorDriver::PortWrite(0x42, 0x17);
  EXPECT_EQ(GladiatorDriver::PortRead(0x42), 0x17);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(d->Play(0x133));
    for (int i = 0; i < 32; ++i) ASSERT_EQ(GladiatorDriver::PortRead(0x20), 0x33) << i;
    EXPECT_EQ(GladiatorDriver::PortRead(0x20), 0);
  }
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(GladiatorDriver::PortRead(0x20), 128);
}

TEST_F(OpnNmiTest, GladiatorLineTogglesEveryHundredTwentiethAfterTheFirstSixtieth) {
  Image idle(0x10000);
  idle.emit({0xF3, 0x18, 0xFE});
  GladiatorDriver* d = Open<GladiatorDriver>("gladiatr", idle.bytes, {{"code", "prog.bin"}});
  ASSERT_NE(d, nullptr);
  ssTimer* tick = d->GetTick();
  EXPECT_NEAR(tick->due - tick->current, 1.0 / 60.0, 1e-9);
  Render(1.0 / 60.0 + 0.002);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_NEAR(tick->period, 1.0 / 120.0, 1e-12);
  Render(1.0 / 120.0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  Render(1.0 / 120.0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

// Ashita no Joe: DI / LD SP,7F00h / JR $ (short: the driver marks 0x000E);
// the NMI counts 16-bit at 0x6000.
std::vector<uint8_t> JoeProgram() {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x7F, 0x18, 0xFE});
  p.at(0x0066).emit({0xE5, 0x2A, 0x00, 0x60, 0x23, 0x22, 0x00, 0x60, 0xE1, 0xED, 0x45});
  return p.bytes;
}
std::vector<uint8_t> JoeBanks() {
  std::vector<uint8_t> pcm(0x80000, 0);
  for (int bank = 0; bank < 16; ++bank) pcm[bank * 0x8000 + 0x10] = uint8_t(0xA0 + bank);
  return pcm;
}

TEST_F(OpnNmiTest, AshitaNoJoePortsBankAndNmi) {
  AshitanoJoeDriver* d = Open<AshitanoJoeDriver>("ashnojoe", JoeProgram(),
                                                 {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, {{"pcm.bin", JoeBanks()}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0x000E], 1);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 8000000.0, 30.0);
  EXPECT_EQ(d->GetPorts()[4], 0x7F);
  EXPECT_EQ(d->GetPorts()[6], 1);
  EXPECT_EQ(AshitanoJoeDriver::PortRead(4), 0x7F);
  EXPECT_EQ(d->GetPorts()[6], 0);  // reading the code clears the flag
  ASSERT_TRUE(d->Play(0x22));
  EXPECT_EQ(d->GetPorts()[6], 1);
  EXPECT_EQ(AshitanoJoeDriver::PortRead(4), 0x22);
  EXPECT_EQ(AshitanoJoeDriver::PortRead(6), 0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[4], 255);

  EXPECT_EQ(cpumem_read8(0x8010), 0xA0);
  AshitanoJoeDriver::PortWrite(0, 0x07);
  AshitanoJoeDriver::PortWrite(1, 0xC0);  // both SSG ports as outputs
  for (const auto& [value, bank] : std::vector<std::pair<uint8_t, int>>{{0x03, 3}, {0x1F, 15}, {0x40, 0}}) {
    AshitanoJoeDriver::PortWrite(0, 0x0F);
    AshitanoJoeDriver::PortWrite(1, value);
    EXPECT_EQ(d->GetBank(), bank);
    EXPECT_EQ(cpumem_read8(0x8010), 0xA0 + bank);
  }

  Render(0.1);
  const int nmis = cpumem_read8(0x6000) | cpumem_read8(0x6001) << 8;
  // Half the 8 kHz ticks of 0.1 s.
  EXPECT_NEAR(nmis, 400, 3);
}

}  // namespace
