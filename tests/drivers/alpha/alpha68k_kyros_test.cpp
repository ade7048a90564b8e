// The Alpha 68K-II sound board and the Kyros family of boards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/alpha/alpha68k_driver.h"
#include "drivers/alpha/alpha_family.h"
#include "drivers/alpha/kyros_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// A program that idles and returns from every NMI:
//   0000  DI / JR $
//   0066  RETN
Image IdleImage(size_t size) {
  Image p(size);
  p.emit({0xF3, 0x18, 0xFE});
  p.at(0x0066).emit({0xED, 0x45});
  return p;
}

struct AlphaBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_alpha); }
  template <typename D>
  D* Open(const std::string& family, const std::string& type, const std::vector<uint8_t>& program) {
    return OpenTitle<D>(family, type, "alphafix", {{"sound.bin", program}}, {{"code", "sound.bin"}});
  }
};

// ---- Alpha 68K-II ----------------------------------------------------------------

// The code region filled with a pattern, with the idle program at its start.
std::vector<uint8_t> BankedCode() {
  Image p(Alpha68kDriver::kCodeSize);
  p.bytes = boardtest::Pattern(Alpha68kDriver::kCodeSize, 7);
  p.at(0).emit({0xF3, 0x18, 0xFE});
  p.at(0x0066).emit({0xED, 0x45});
  return p.bytes;
}

TEST_F(AlphaBoardTest, Alpha68kStartCodeStaysUntilThePortIsWritten) {
  auto* d = Open<Alpha68kDriver>("alpha", "68k2", IdleImage(0x8000).bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Alpha68kDriver::PortRead(0x00), 0xA0);
  // The SSG's port A reads the same code.
  d->GetOpn()->Write(0, 0x0E);
  EXPECT_EQ(d->GetOpn()->Read(1), 0xA0);
  d->OnTimer(2);
  Alpha68kDriver::PortWrite(0x00, 0x5A);
  EXPECT_EQ(Alpha68kDriver::PortRead(0x00), 0x00);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Play(0x133));
  EXPECT_EQ(Alpha68kDriver::PortRead(0x00), 0x33);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(Alpha68kDriver::PortRead(0x00), 0x10);
  Alpha68kDriver::PortWrite(0x1234, 0x77);  // other ports keep the byte
  EXPECT_EQ(Alpha68kDriver::PortRead(0x34), 0x77);
}

// Port 0x0E maps a 16 KB bank at 0xC000; the 32 banks of the region wrap.
TEST_F(AlphaBoardTest, Alpha68kBankPortMapsTheWindow) {
  const std::vector<uint8_t> code = BankedCode();
  auto* d = Open<Alpha68kDriver>("alpha", "68k2", code);
  ASSERT_NE(d, nullptr);
  struct Case {
    int write;  // -1: the bank at start
    int bank;
  } cases[] = {{-1, 2}, {3, 3}, {0, 0}, {31, 31}, {35, 3}, {0xFF, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    if (c.write >= 0) Alpha68kDriver::PortWrite(0x0E, uint8_t(c.write));
    EXPECT_EQ(d->GetBank(), c.bank);
    for (uint32_t a : {0xC000u, 0xC001u, 0xE123u, 0xFFFFu})
      EXPECT_EQ(cpumem_read8(a), code[c.bank * 0x4000 + (a - 0xC000)]) << std::hex << a;
  }
  EXPECT_EQ(cpumem_read8(0x4000), code[0x4000]);  // the fixed half
}

// The YM2203's timer raises line 0; the chip's release (a flag reset)
// clears it.
TEST_F(AlphaBoardTest, Alpha68kOpnTimerRaisesLineZeroUntilItsRelease) {
  auto* d = Open<Alpha68kDriver>("alpha", "68k2", IdleImage(0x8000).bytes);
  ASSERT_NE(d, nullptr);
  auto opn = [](uint8_t reg, uint8_t value) {
    Alpha68kDriver::PortWrite(0x0C, reg);
    Alpha68kDriver::PortWrite(0x0D, value);
  };
  opn(0x24, 0xFF);  // timer A at its shortest
  opn(0x25, 0x03);
  opn(0x27, 0x05);  // load and enable A
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  Render(0.01);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  opn(0x27, 0x15);  // reset flag A
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(4);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}
// ---- Kyros family ----------------------------------------------------------------------

TEST_F(AlphaBoardTest, KyrosLatchAddressesReadAndClearTheCode) {
  struct Case {
    const char* type;
    uint16_t latch, clear;
  } cases[] = {{"kyros", 0xE000, 0xE002}, {"sstingry", 0xC100, 0xC102}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_alpha);
    auto* d = Open<KyrosDriver>("alpha", c.type, IdleImage(0x8000).bytes);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Play(0x142));
    EXPECT_EQ(cpumem_read8(c.latch), 0x42);
    EXPECT_EQ(cpumem_read8(c.latch + 1), 0);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // a code is no interrupt
    cpumem_write8(c.latch, 0x99);                       // only the clear address clears
    EXPECT_EQ(cpumem_read8(c.latch), 0x42);
    cpumem_write8(c.clear, 0x99);
    EXPECT_EQ(cpumem_read8(c.latch), 0);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetLatch(), 0x10);
    EXPECT_NE(d->GetOpn(), nullptr);
    EXPECT_NE(d->GetPsg(1), nullptr);
  }
}

// Jongbou's program reads the code through the PSG's port A and clears it
// with a write to port 0x02.
TEST_F(AlphaBoardTest, JongbouReadsTheCodeThroughPortA) {
  auto* d = Open<KyrosDriver>("snk", "jongbou", IdleImage(0x8000).bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetOpn(), nullptr);
  EXPECT_EQ(d->GetDac(), nullptr);
  ASSERT_TRUE(d->Play(0x37));
  KyrosDriver::PortWrite(0x00, 14);
  EXPECT_EQ(KyrosDriver::PortRead(0x01), 0x37);
  KyrosDriver::PortWrite(0x02, 0xAB);
  EXPECT_EQ(KyrosDriver::PortRead(0x01), 0);
  EXPECT_EQ(KyrosDriver::PortRead(0x02), 0xAB);  // stored as well
  cpumem_write8(0x83FF, 0x11);                    // 1 KB of RAM
  EXPECT_EQ(cpumem_read8(0x83FF), 0x11);
}

// 0x80/0x81 reach the first PSG as 0x01/0x00 do, with the roles swapped;
// 0x90/0x91 the second PSG the same way.
TEST_F(AlphaBoardTest, KyrosPsgPortsSwapRolesAtEightyAndNinety) {
  auto* d = Open<KyrosDriver>("alpha", "kyros", IdleImage(0x8000).bytes);
  ASSERT_NE(d, nullptr);
  struct Case {
    uint8_t reg_port, data_port;
    int psg;
    uint8_t reg, value;
  } cases[] = {{0x00, 0x01, 0, 8, 0x0A}, {0x81, 0x80, 0, 9, 0x0B}, {0x91, 0x90, 1, 10, 0x0C}};
  for (const Case& c : cases) {
    KyrosDriver::PortWrite(c.reg_port, c.reg);
    KyrosDriver::PortWrite(c.data_port, c.value);
    EXPECT_EQ(d->GetPsg(c.psg)->GetRegister(c.reg), c.value) << int(c.reg_port);
  }
  KyrosDriver::PortWrite(0x81, 9);
  EXPECT_EQ(KyrosDriver::PortRead(0x01), 0x0B);  // the first PSG's selected register
  EXPECT_EQ(d->GetPsg(1)->GetRegister(9), 0);
}

}  // namespace
