/*
 * Runs a tiny hand-assembled 6502 program on the BurgerTime driver and checks how codes,
 * interrupts and chip writes reach it. A test starts one board with StartAs, sends codes through
 * Play and Stop or pokes the static handlers, and lets the CPU run with Update. The program leaves
 * its results in three low memory bytes, which the tests read back from the driver's image. The
 * handlers are called without an instance, so a board has to be started before they are used.
 */
#include <gtest/gtest.h>

#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/dataeast/burgertime_driver.h"
#include "drivers/dataeast/dataeast_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// Low RAM bytes written by the interrupt handlers in Rom(). The two counts are single bytes and
// wrap after 255.
constexpr uint16_t kNmiCount = 0x0010;
constexpr uint16_t kLatchCopy = 0x0011;
constexpr uint16_t kIrqCount = 0x0012;

// The 4 KB ROM at 0xF000 (6502):
//   F000  SEI / LDX #FFh / TXS / CLI / JMP F005h
//   F010  NMI: INC 10h / RTI
//   F020  IRQ: PHA / LDA latch+123h / STA 11h / INC 12h / PLA / RTI
//   vectors: NMI F010, reset F000, IRQ F020
std::vector<uint8_t> Rom(uint16_t latch) {
  const uint16_t read = latch + 0x123;  // anywhere in the latch's page
  Image p(0x1000);
  p.emit({0x78, 0xA2, 0xFF, 0x9A, 0x58, 0x4C, 0x05, 0xF0});
  p.at(0x010).emit({0xE6, 0x10, 0x40});
  p.at(0x020).emit({0x48, 0xAD, uint8_t(read), uint8_t(read >> 8), 0x85, 0x11, 0xE6, 0x12, 0x68, 0x40});
  // The ROM is loaded at 0xF000, so offset 0xFFA is address 0xFFFA, where the 6502 fetches its
  // NMI, reset and IRQ vectors.
  p.at(0xFFA).emit({0x10, 0xF0, 0x00, 0xF0, 0x20, 0xF0});
  return p.bytes;
}

struct BurgerTimeTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_dataeast);
    MakeArchive("btfix", {{"a000.bin", Rom(0xA000)}, {"8000.bin", Rom(0x8000)}});
  }
  // Starts the board named by `type`. The previous sound task is destroyed first, so one test can
  // start several boards in turn. Disco gets the program that polls page 0x8000, the others the
  // one for 0xA000.
  bool StartAs(const char* type) {
    ssSoundTask::DestroyInstance();
    const bool disco = std::string(type) == "disco";
    Entry("dataeast", type, "btfix", {{"code", disco ? "8000.bin" : "a000.bin", 0xF000}});
    return Start();
  }
  BurgerTimeDriver* d() { return driver<BurgerTimeDriver>(); }
  uint8_t At(uint16_t a) { return d()->GetImage()[a]; }
  // One NMI period of the timer, then a little of the program.
  void Tick() {
    // The timer expiry is delivered by hand, so the NMI count depends on the calls made here and
    // not on rendered time.
    d()->OnTimer(0);
    d()->Update(0.001, Rate());
  }
};

TEST_F(BurgerTimeTest, NmiWaitsForTheProgramsEnable) {
  ASSERT_TRUE(StartAs("btime"));
  ASSERT_NE(d(), nullptr);
  EXPECT_NEAR(d()->GetTimer()->period, 1.0 / 912, 1e-12);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(At(kNmiCount), 0);
  // In page 0xD000 the values with bit 7 clear enable the NMI, while in page 0xC000 a nonzero
  // value does. 0xD123 and 0xDFFF show that the whole page decodes alike.
  struct Case {
    uint16_t address;
    uint8_t value;
    bool enabled;
  } cases[] = {{0xD000, 0x7F, true}, {0xD000, 0x80, false}, {0xD123, 0x00, true},
               {0xC000, 0x00, false}, {0xC000, 0x05, true},  {0xDFFF, 0xFF, false}};
  int nmis = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    BurgerTimeDriver::WriteHandler(c.address, c.value);
    Tick();
    // The expected total is cumulative: 1, 1, 2, 2, 3, 3 over the six cases.
    nmis += c.enabled;
    EXPECT_EQ(At(kNmiCount), nmis);
  }
}

TEST_F(BurgerTimeTest, ReadingTheLatchPageReturnsTheCodeAndClearsTheIrq) {
  ASSERT_TRUE(StartAs("btime"));
  // The latch holds the low byte, so 0x142 arrives as 0x42. The two checks below come before
  // Update, while the CPU has not yet answered the IRQ.
  ASSERT_TRUE(d()->Play(0x142));
  EXPECT_EQ(At(0xA000), 0x42);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 1);
  d()->Update(0.001, Rate());
  EXPECT_EQ(At(kLatchCopy), 0x42);  // read at 0xA123
  EXPECT_EQ(At(kIrqCount), 1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
  // A line still held would re-enter the handler after each RTI, so an unchanged count over this
  // longer run proves that the latch read released it.
  d()->Update(0.01, Rate());
  EXPECT_EQ(At(kIrqCount), 1);

  ASSERT_TRUE(d()->Stop());  // code 0, announced like any code
  EXPECT_EQ(At(0xA000), 0x00);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 1);
  d()->Update(0.001, Rate());
  EXPECT_EQ(At(kIrqCount), 2);
  EXPECT_EQ(At(kLatchCopy), 0x00);
  EXPECT_EQ(BurgerTimeDriver::ReadHandler(0xAFFF), 0x00u);
}

TEST_F(BurgerTimeTest, DiscoHasItsLatchAt0x8000AndNoNmiEnable) {
  ASSERT_TRUE(StartAs("disco"));
  ASSERT_TRUE(d()->Play(0x21));
  EXPECT_EQ(At(0x8000), 0x21);
  d()->Update(0.001, Rate());
  EXPECT_EQ(At(kLatchCopy), 0x21);
  BurgerTimeDriver::WriteHandler(0xC000, 0x01);  // an ordinary memory write here
  BurgerTimeDriver::WriteHandler(0xD000, 0x00);
  EXPECT_EQ(d()->GetNmiEnable(), 0);
  EXPECT_EQ(At(0xC000), 0x01);
  Tick();
  EXPECT_EQ(At(kNmiCount), 0);
  // PSG pages 0x4000-0x7000: data, select, data, select.
  BurgerTimeDriver::WriteHandler(0x5000, 8);
  BurgerTimeDriver::WriteHandler(0x4000, 0x0A);
  BurgerTimeDriver::WriteHandler(0x7000, 9);
  BurgerTimeDriver::WriteHandler(0x6000, 0x0B);
  EXPECT_EQ(d()->GetPsg(0)->GetRegister(8), 0x0A);
  EXPECT_EQ(d()->GetPsg(1)->GetRegister(9), 0x0B);
}

TEST_F(BurgerTimeTest, CounterSteerFeedsTheDacThroughRegister14) {
  ASSERT_TRUE(StartAs("cntsteer"));
  EXPECT_EQ(At(kLatchCopy), 0x30);  // the boot run's code
  ssDAC* dac = d()->GetDac();
  ASSERT_NE(dac, nullptr);
  EXPECT_TRUE(InMixer(dac));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "COUNTER STEER");
  // The boot run may already have queued DAC writes, so the test compares differences. The cast
  // below lets the sum wrap as the 8-bit count does.
  const uint8_t before = dac->GetPendingCount();
  BurgerTimeDriver::WriteHandler(0x4000, 14);
  BurgerTimeDriver::WriteHandler(0x2000, 0xC0);
  BurgerTimeDriver::WriteHandler(0x2000, 0x40);
  EXPECT_EQ(dac->GetPendingCount(), uint8_t(before + 2));
  EXPECT_EQ(d()->GetPsg(0)->GetRegister(14), 0x40);
  BurgerTimeDriver::WriteHandler(0x4000, 15);
  BurgerTimeDriver::WriteHandler(0x2000, 0x80);
  BurgerTimeDriver::WriteHandler(0x8000, 14);  // PSG 2's register 14 is not the DAC
  BurgerTimeDriver::WriteHandler(0x6000, 0x80);
  EXPECT_EQ(dac->GetPendingCount(), uint8_t(before + 2));
}

TEST_F(BurgerTimeTest, TitlesRatesAndMaps) {
  struct Case {
    const char* type;
    const char* board_title;
    double nmi_rate;
  } cases[] = {{"btime", "BURGUR TIME", 912}, {"disco", "DISCO NO.1", 912},
               {"zerotrgt", "ZERO TARGET", 496}, {"cntsteer", "COUNTER STEER", 912}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.type));
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.board_title);
    EXPECT_EQ(task().GetDriverInfo()->GetCpuCode(0), driver_cpu::kM6502);
    EXPECT_NEAR(d()->GetTimer()->period, 1.0 / c.nmi_rate, 1e-12);
  }
  // The registry record carries its own title, separate from the one the running driver reports
  // above.
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("dataeast", "btime");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->titles[0], "BURGER TIME");
  EXPECT_EQ(record->options[1].value, 48);

  // BurgerTime: 0x0400-0x0FFF shows the top of the ROM.
  ASSERT_TRUE(StartAs("btime"));
  // 0x0FFA stands for 0xFFFA, the low byte of the NMI vector, hence 0x10. cpumem_read8 goes
  // through the CPU's map, while At() reads the image directly.
  EXPECT_EQ(cpumem_read8(0x0FFA), 0x10);
  EXPECT_EQ(cpumem_read8(0x0400), At(0xF400));
}

TEST_F(BurgerTimeTest, CodeItemsStopAtTheEndOfTheImage) {
  // From 0xE000 only 0x2000 of the 0x3000 bytes fit below 0x10000, so the last one loaded is
  // big[0x1FFF], which is 0xFC.
  std::vector<uint8_t> big(0x3000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 5 + 1);
  ASSERT_TRUE(StartTitle("dataeast", "btime", "btbig", {{"big.bin", big}}, {{"code", "big.bin", 0xE000}}));
  EXPECT_EQ(At(0xE000), big[0]);
  EXPECT_EQ(At(0xFFFF), big[0x1FFF]);
}

}  // namespace
