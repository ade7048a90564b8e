#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/alpha/alpha_family.h"
#include "drivers/alpha/exctsccr_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint16_t kIrqCount = 0xA000;
constexpr uint16_t kNmiCount = 0xA002;  // 16 bits

// Sound program:
//   0000  DI / LD SP,0A800h / IM 1 / EI / JR $
//   0038  IRQ: PUSH AF / LD A,(0A000h) / INC A / LD (0A000h),A / POP AF / EI / RETI
//   0066  NMI: PUSH HL / LD HL,(0A002h) / INC HL / LD (0A002h),HL / POP HL / RETN
std::vector<uint8_t> Program() {
  Image p(0x9000);
  p.emit({0xF3, 0x31, 0x00, 0xA8, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xA0, 0x3C, 0x32, 0x00, 0xA0, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xE5, 0x2A, 0x02, 0xA0, 0x23, 0x22, 0x02, 0xA0, 0xE1, 0xED, 0x45});
  return p.bytes;
}

struct ExctSccrTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_alpha);
    ASSERT_TRUE(StartTitle("alpha", "exctsccr", "exctfix", {{"sound.bin", Program()}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  ExctSccrDriver* d() { return driver<ExctSccrDriver>(); }
  // AY 4's chip clock: twice the tone clock the chip class keeps.
  static int Word(uint16_t a) { return cpumem_read8(a) | (cpumem_read8(a + 1) << 8); }
  int Ay4Clock() { return 2 * d()->GetPsg(3)->GetToneClock(); }
};

TEST_F(ExctSccrTest, TimerOneSweepsTheFourthAyClock) {
  EXPECT_EQ(Ay4Clock(), 1789772);
  for (int expiry = 1; expiry <= 27; ++expiry) {
    d()->OnTimer(1);
    SCOPED_TRACE(expiry);
    const int expected[13] = {0, 59, 105, 127, 120, 85, 31, -31, -85, -120, -127, -105, -59};
    EXPECT_EQ(Ay4Clock(), 1789772 + 180 * expected[expiry % 13]);
  }
  // The other chips keep their clock.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(2 * d()->GetPsg(n)->GetToneClock(), 1789772);
}

TEST_F(ExctSccrTest, InterruptsComeAt65HzAndNmisAt4kHz) {
  // Counted over one second of output (emulation runs a little ahead of it).
  Render(0.5);
  const int irqs = cpumem_read8(kIrqCount);
  const int nmis = Word(kNmiCount);
  Render(1.0);
  EXPECT_NEAR(cpumem_read8(kIrqCount) - irqs, 65, 1);
  EXPECT_NEAR(Word(kNmiCount) - nmis, 4000, 12);  // within a few ms of run-ahead
}

TEST_F(ExctSccrTest, LatchKeepsTheCodeUntilTheProgramClearsIt) {
  Render(0.05);
  const uint8_t irqs = cpumem_read8(kIrqCount);
  ASSERT_TRUE(d()->Play(0x123));
  EXPECT_EQ(ExctSccrDriver::ReadHandler(0xC00D), 0x23u);
  EXPECT_EQ(ExctSccrDriver::ReadHandler(0xC00D), 0x23u);  // reading leaves it
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(ExctSccrDriver::ReadHandler(0xC00D), 0xF0u);
  EXPECT_EQ(cpumem_read8(kIrqCount), irqs);  // no interrupt with the code
  ExctSccrDriver::WriteHandler(0xC00B, 0x00);  // ignored
  EXPECT_EQ(ExctSccrDriver::ReadHandler(0xC00D), 0xF0u);
  ExctSccrDriver::WriteHandler(0xC00C, 0x55);
  EXPECT_EQ(ExctSccrDriver::ReadHandler(0xC00D), 0x00u);
}

TEST_F(ExctSccrTest, PortPairsWriteDataOnTheEvenPort) {
  struct Case {
    uint8_t reg_port, data_port;
    int psg;
  } cases[] = {{0x83, 0x82, 0}, {0x87, 0x86, 1}, {0x8B, 0x8A, 2}, {0x8F, 0x8E, 3}};
  for (const Case& c : cases) {
    ExctSccrDriver::PortWrite(0x1200 | c.reg_port, 8);
    ExctSccrDriver::PortWrite(c.data_port, static_cast<uint8_t>(c.psg + 3));
  }
  for (const Case& c : cases) EXPECT_EQ(d()->GetPsg(c.psg)->GetRegister(8), c.psg + 3) << c.psg;
  ExctSccrDriver::PortWrite(0x84, 8);  // not a chip port
  ExctSccrDriver::PortWrite(0x85, 0x0F);
  for (const Case& c : cases) EXPECT_EQ(d()->GetPsg(c.psg)->GetRegister(8), c.psg + 3) << c.psg;
}

TEST_F(ExctSccrTest, DacValuesFromSixtyFourUpHoldFullScale) {
  struct Case {
    uint8_t data;
    int value;
  } cases[] = {{0, 0}, {1, 4}, {63, 252}, {64, 255}, {100, 255}, {255, 255}};
  for (const Case& c : cases) EXPECT_EQ(ExctSccrDriver::DacValue(c.data), c.value) << int(c.data);

  // Through the board: 64 plays at the top of the DAC's range instead of
  // wrapping to its bottom.
  ssDAC* dac = d()->GetDac(0);
  std::vector<int16_t> out(2 * 64);
  void* outputs[1] = {out.data()};
  dac->Render(outputs, 64, 1);  // flush what the boot run wrote
  ExctSccrDriver::WriteHandler(0xC008, 64);
  dac->Render(outputs, 64, 1);
  EXPECT_GT(out[2 * 63], 16000);
  ExctSccrDriver::WriteHandler(0xC009, 32);  // DAC 2: 128, the middle
  d()->GetDac(1)->Render(outputs, 64, 1);
  d()->GetDac(1)->Render(outputs, 64, 1);
  EXPECT_NEAR(out[2 * 63], 0, 200);
}

}  // namespace
