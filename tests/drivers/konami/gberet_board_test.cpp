// Green Beret and Mr. Goemon: the NMI pattern of the 960 Hz tick, the
// request posted in RAM and Mr. Goemon's bank window; Circus Charlie: the
// latch with its interrupt and the timer of the slice's cycles.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/gberet_driver.h"
#include "drivers/konami/konami_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/konami_log_program.h"

namespace {

using boardtest::Image;

constexpr uint16_t kNmiCount = 0xC100;

// The game's program in miniature: it idles; the NMI handler counts at
// 0xC100.
std::vector<uint8_t> GameProgram() {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xD0, 0x18, 0xFE});  // DI / LD SP,D000h / JR $
  // 0066: PUSH HL / LD HL,C100h / INC (HL) / POP HL / RETN
  p.at(0x0066).emit({0xE5, 0x21, uint8_t(kNmiCount), uint8_t(kNmiCount >> 8), 0x34, 0xE1, 0xED, 0x45});
  for (size_t a = 0xC000; a < 0x10000; ++a) p.bytes[a] = uint8_t(a >> 8);  // each page shows its number
  return p.bytes;
}

struct GreenBeretTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  GreenBeretDriver* Open(const std::string& type, const std::vector<uint8_t>& program) {
    Restart();
    return OpenTitle<GreenBeretDriver>("konami", type, "gbfix", {{"prog.bin", program}}, {{"code", "prog.bin"}});
  }
};

// With the NMI enabled, the ticks where the counter is odd give one: 16 of
// every 31 on Green Beret, two back to back around the reload; 8 of 15 on
// Mr. Goemon. Without the enable none.
TEST_F(GreenBeretTest, TickNmiPattern) {
  struct Case {
    const char* type;
    int period;
    int per_period;
  };
  for (const Case& c : {Case{"gberet", 31, 16}, Case{"mrgoemon", 15, 8}}) {
    SCOPED_TRACE(c.type);
    GreenBeretDriver* d = Open(c.type, GameProgram());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetTickCounter(), c.period);
    auto tick = [d] {
      const uint8_t before = cpumem_read8(kNmiCount);
      d->OnTimer(GreenBeretDriver::kTickId);
      d->GetCpu().Execute(200);
      return cpumem_read8(kNmiCount) != before;
    };
    EXPECT_FALSE(tick());  // not enabled yet
    cpumem_write8(0xE044, 0x01);
    EXPECT_TRUE(d->IsNmiEnabled());
    std::vector<bool> nmis;
    for (int i = 0; i < 2 * c.period; ++i) nmis.push_back(tick());
    int count = 0;
    for (int i = 0; i < c.period; ++i) count += nmis[i];
    EXPECT_EQ(count, c.per_period);
    // The counter ran c.period - 1 first (the disabled tick); the tick
    // that reaches 1 and the first one after the reload both give one.
    const int reload = c.period - 2;  // index of the tick at counter 1
    EXPECT_TRUE(nmis[reload]);
    EXPECT_TRUE(nmis[reload + 1]);
    EXPECT_FALSE(nmis[reload + 2]);
  }
}

TEST_F(GreenBeretTest, RequestsInRamAndTheBankWindow) {
  GreenBeretDriver* d = Open("gberet", GameProgram());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(cpumem_read8(0xD81A), 1);
  EXPECT_EQ(cpumem_read8(0xD81B), 0xA5);
  cpumem_write8(0xE044, 0x04);
  EXPECT_TRUE(d->IsIrqEnabled());
  EXPECT_FALSE(d->IsNmiEnabled());

  d = Open("mrgoemon", GameProgram());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x33));
  EXPECT_EQ(cpumem_read8(0xD819), 1);
  EXPECT_EQ(cpumem_read8(0xD81A), 0);
  EXPECT_EQ(cpumem_read8(0xD81B), 0x33);
  cpumem_write8(0xE044, 0x02);
  EXPECT_TRUE(d->IsIrqEnabled());
  EXPECT_EQ(cpumem_read8(0xF800), 0xC0);
  cpumem_write8(0xF000, 0xE0);
  EXPECT_EQ(cpumem_read8(0xF800), 0xF8);
  EXPECT_EQ(cpumem_read8(0xFFFF), 0xFF);
  cpumem_write8(0xF000, 0x00);
  EXPECT_EQ(cpumem_read8(0xFFFF), 0xC7);
  EXPECT_EQ(cpumem_read8(0xF200), 0);
  EXPECT_EQ(cpumem_read8(0xF400), 0);
}

// Two codes in one slice: the program reads the later one; the timer port
// counts the cycles of the current slice only.
TEST_F(GreenBeretTest, CircusCharlieLatchAndSliceTimer) {
  GreenBeretDriver* d = Open("circusc", konamitest::LoggingProgram(0x6000));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x21));
  ASSERT_TRUE(d->Play(0x22));
  d->GetCpu().Execute(300);
  ASSERT_FALSE(konamitest::Log().empty());
  EXPECT_EQ(konamitest::Log().back(), 0x22);
  EXPECT_EQ(cpumem_read8(0x6001), 0xFF);
  d->Update(3000.0 / GreenBeretDriver::kCircusClock, 44100);
  EXPECT_EQ(cpumem_read8(0x8000), (3000 * 4 / 2330) & 0x0F);
  d->Update(5000.0 / GreenBeretDriver::kCircusClock, 44100);
  EXPECT_EQ(cpumem_read8(0x8000), (5000 * 4 / 2330) & 0x0F);
  d->Update(100.0 / GreenBeretDriver::kCircusClock, 44100);
  EXPECT_EQ(cpumem_read8(0x8000), 0);  // from 0 again
}

}  // namespace
