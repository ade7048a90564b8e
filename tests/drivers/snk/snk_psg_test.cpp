// The SNK PSG and wave boards: HAL21 / Jumping Cross, Main Event and the
// Vanguard II family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/snk/hal21_driver.h"
#include "drivers/snk/mainsnk_driver.h"
#include "drivers/snk/marvins_driver.h"
#include "drivers/snk/snk_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/snkwave.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct SnkPsgTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program,
          const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<D>("snk", type, "psgfix", {{"sound.bin", program}}, {{"code", "sound.bin"}}, options);
  }
  int Word(const uint8_t* m, uint16_t a) { return m[a] | (m[a + 1] << 8); }
};

// ---- HAL21 ---------------------------------------------------------------------

// HAL21 program: the NMI counts into 8000h and keeps the latch at 8001h
// without letting the line fall; the timer's interrupt counts (16 bits)
// into 8002h.
//   0000  DI / LD SP,8800h / IM 1 / EI / JR $
//   0038  PUSH HL / LD HL,(8002h) / INC HL / LD (8002h),HL / POP HL / EI / RETI
//   0066  PUSH AF / LD A,(8000h) / INC A / LD (8000h),A / LD A,(0A000h) / LD (8001h),A / POP AF / RETN
std::vector<uint8_t> Hal21Program() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x88, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xE5, 0x2A, 0x02, 0x80, 0x23, 0x22, 0x02, 0x80, 0xE1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0x80, 0x3C, 0x32, 0x00, 0x80, 0x3A, 0x00, 0xA0, 0x32, 0x01, 0x80, 0xF1,
                     0xED, 0x45});
  return p.bytes;
}

// A command while the line still stands is no new NMI, but the latch takes
// it; once the program reads 0xC000 the next command is one.
TEST_F(SnkPsgTest, Hal21CommandWhileTheNmiStandsIsNoNewNmi) {
  auto* d = Open<Hal21Driver>("hal21", Hal21Program());
  ASSERT_NE(d, nullptr);
  const uint8_t* m = d->GetMemory();
  ASSERT_EQ(m[0x8000], 0);
  ASSERT_TRUE(d->Play(0x21));
  d->GetCpu().Execute(500);
  EXPECT_EQ(m[0x8000], 1);  // code 3 only
  EXPECT_EQ(m[0x8001], 3);
  EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_ASSERT);
  EXPECT_EQ(d->GetLatch(), 0x21u);
  EXPECT_EQ(cpumem_read8(0xA000), 0x21);
  EXPECT_EQ(d->GetStatus(), 0x08);  // reading the latch cleared 0x04

  EXPECT_EQ(cpumem_read8(0xC000), 0xFF);
  EXPECT_EQ(d->GetStatus(), 0x00);
  EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  d->GetCpu().Execute(500);
  EXPECT_EQ(m[0x8000], 2);
  EXPECT_EQ(m[0x8001], 4);
  EXPECT_EQ(cpumem_read8(0xB000), 0xFF);
}

TEST_F(SnkPsgTest, Hal21TimerRateByVariant) {
  struct Case {
    const char* type;
    int rate;
  } cases[] = {{"hal21", 220}, {"jcross", 244}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_snk);
    auto* d = Open<Hal21Driver>(c.type, Hal21Program());
    ASSERT_NE(d, nullptr);
    Render(0.25);
    const int before = Word(d->GetMemory(), 0x8002);
    Render(1.0);
    EXPECT_NEAR(Word(d->GetMemory(), 0x8002) - before, c.rate, 3);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // the acknowledge cleared it
  }
}

TEST_F(SnkPsgTest, Hal21PsgAddressesAndPorts) {
  auto* d = Open<Hal21Driver>("hal21", Hal21Program());
  ASSERT_NE(d, nullptr);
  struct Case {
    uint16_t reg, data;
    int psg;
  } cases[] = {{0xE000, 0xE001, 0}, {0xE004, 0xE005, 1}, {0xE008, 0xE009, 1}};
  uint8_t value = 1;
  for (const Case& c : cases) {
    cpumem_write8(c.reg, 8);
    cpumem_write8(c.data, value);
    EXPECT_EQ(d->GetPsg(c.psg)->GetRegister(8), value) << std::hex << c.reg;
    ++value;
  }
  cpumem_write8(0x4000, 0x55);  // ROM: not written
  EXPECT_EQ(cpumem_read8(0x4000), 0);
  cpumem_write8(0x8010, 0x66);
  EXPECT_EQ(cpumem_read8(0x8010), 0x66);
}

// ---- Main Event ------------------------------------------------------------------

// The NMI appends the code byte at 0A000h to a list at 8100h (HL); the
// timer's interrupt counts (16 bits) into 8200h.
//   0000  DI / LD SP,8800h / LD HL,8100h / IM 1 / EI / JR $
//   0038  PUSH HL / LD HL,(8200h) / INC HL / LD (8200h),HL / POP HL / EI / RETI
//   0066  LD A,(0A000h) / LD (HL),A / INC L / RETN
std::vector<uint8_t> MainEventProgram() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0x88, 0x21, 0x00, 0x81, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xE5, 0x2A, 0x00, 0x82, 0x23, 0x22, 0x00, 0x82, 0xE1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0x3A, 0x00, 0xA0, 0x77, 0x2C, 0xED, 0x45});
  return p.bytes;
}

TEST_F(SnkPsgTest, MainEventTimerInterruptsAt244Hz) {
  auto* d = Open<SNKMainEvent>("mainsnk", MainEventProgram());
  ASSERT_NE(d, nullptr);
  Render(0.25);
  const int before = Word(d->GetMemory(), 0x8200);
  Render(1.0);
  EXPECT_NEAR(Word(d->GetMemory(), 0x8200) - before, 244, 3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // each one a pulse
}

TEST_F(SnkPsgTest, MainEventStopSendsFourThreeZero) {
  auto* d = Open<SNKMainEvent>("mainsnk", MainEventProgram());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Stop());
  d->GetCpu().Execute(200);
  const uint8_t* m = d->GetMemory();
  EXPECT_EQ(m[0x8100], 4);
  EXPECT_EQ(m[0x8101], 3);
  EXPECT_EQ(m[0x8102], 0);
  EXPECT_EQ(d->GetCpu().GetRegister(Z80_L), 0x03);  // three NMIs
  ASSERT_TRUE(d->Play(0x40));
  d->GetCpu().Execute(200);
  EXPECT_EQ(m[0x8105], 0x40);
}

TEST_F(SnkPsgTest, MainEventMemoryCellsPsgsAndPorts) {
  auto* d = Open<SNKMainEvent>("mainsnk", MainEventProgram());
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xC000, 0x12);
  EXPECT_EQ(d->GetMemory()[0xC000], 0x12);
  EXPECT_EQ(cpumem_read8(0xC000), 0xFF);
  cpumem_write8(0xC001, 0x34);
  EXPECT_EQ(cpumem_read8(0xC001), 0x34);
  cpumem_write8(0xA000, 0x56);  // the program may rewrite the code byte
  EXPECT_EQ(cpumem_read8(0xA000), 0x56);
  cpumem_write8(0xE000, 8);
  cpumem_write8(0xE001, 0x0A);
  cpumem_write8(0xE008, 8);
  cpumem_write8(0xE009, 0x0B);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(8), 0x0A);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(8), 0x0B);
  EXPECT_EQ(d->GetMemory()[0xE001], 0x0A);  // stored as well
  EXPECT_EQ(d->GetPsg(0)->GetType(), ssAY8910::kAY8910);
}

// ---- Vanguard II family --------------------------------------------------------------

// The interrupt appends the latch at 4000h to a list at 0E100h (HL) when it
// differs from the last one kept (E):
//   0000  DI / LD SP,0E800h / LD HL,0E100h / LD E,0 / IM 1 / EI / JR $
//   0038  LD A,(4000h) / CP E / JR Z,+4 / LD (HL),A / INC L / LD E,A / EI / RETI
//   0066  RETN
std::vector<uint8_t> MarvinsProgram() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0xE8, 0x21, 0x00, 0xE1, 0x1E, 0x00, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0x3A, 0x00, 0x40, 0xBB, 0x28, 0x03, 0x77, 0x2C, 0x5F, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xED, 0x45});
  return p.bytes;
}

std::vector<int> Codes(MarvinsDriver* d) {
  const uint8_t* m = d->GetMemory();
  const int n = d->GetCpu().GetRegister(Z80_L);
  return std::vector<int>(m + 0xE100, m + 0xE100 + n);
}

TEST_F(SnkPsgTest, VanguardPlayLeadsWithThreeUnlessTheStopCodeIsChanged) {
  struct Case {
    std::vector<std::pair<std::string, int>> options;
    std::vector<int> codes;
  } cases[] = {
      {{}, {3, 0x21, 3, 0x22, 3, 4}},
      {{{"stop", 3}}, {3, 0x21, 0x22, 3}},
  };
  for (const Case& c : cases) {
    SetUpBoard(&ssRegisterFamily_snk);
    auto* d = Open<MarvinsDriver>("vangrd2", MarvinsProgram(), c.options);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);  // the boot's line stands
    ASSERT_TRUE(d->Play(0x21));
    d->GetCpu().Execute(1000);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // held, and acknowledged
    ASSERT_TRUE(d->Play(0x22));
    d->GetCpu().Execute(1000);
    ASSERT_TRUE(d->Stop());
    d->GetCpu().Execute(1000);
    EXPECT_EQ(Codes(d), c.codes);
  }
}

TEST_F(SnkPsgTest, MarvinsStopCodesByVariant) {
  struct Case {
    const char* type;
    int stop;
  } cases[] = {{"vangrd2", 4}, {"marvins", 3}, {"tangramq", 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_snk);
    auto* d = Open<MarvinsDriver>(c.type, MarvinsProgram());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStopCode(), c.stop);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetLatch(), uint32_t(c.stop));
  }
}

TEST_F(SnkPsgTest, MarvinsBusReachesPsgsAndWaveRegisters) {
  auto* d = Open<MarvinsDriver>("marvins", MarvinsProgram());
  ASSERT_NE(d, nullptr);
  cpumem_write8(0x8005, 0x5A);
  uint8_t image[ssSNKWave::kRegisters] = {};
  d->GetWave()->DumpRegisters(image, sizeof(image), 0);
  EXPECT_EQ(image[3], 0x5A);
  cpumem_write8(0x8000, 8);
  cpumem_write8(0x8001, 0x0C);
  cpumem_write8(0x8008, 8);
  cpumem_write8(0x8009, 0x0D);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(8), 0x0C);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(8), 0x0D);
  EXPECT_EQ(cpumem_read8(0x4001), 0xFF);
  EXPECT_EQ(cpumem_read8(0xE000), 0);
  EXPECT_TRUE(InMixer(d->GetWave()));
}

TEST_F(SnkPsgTest, MarvinsWithoutAnArchiveFailsOpenNamingTheArchive) {
  Entry("snk", "marvins", "nothere", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

}  // namespace
