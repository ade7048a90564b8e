#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "drivers/irem/irem_family.h"
#include "drivers/irem/irem_m62_driver.h"
#include "drivers/irem/irem_m63_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/irem/irem_m62_m63_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using iremm6xtest::M62Program;
using iremm6xtest::M63Program;

// The mix after its first tenth of a second sounds (its pitch is the
// family tone table's irem_m62 and irem_m63 rows).
void ExpectSound(const std::vector<double>& out, int rate) {
  const std::vector<double> tone(out.begin() + rate / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
}

// ---- M62 ---------------------------------------------------------------------

struct IremM62Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_irem); }
  IremM62Driver* Open(const std::vector<uint8_t>& program) {
    return OpenTitle<IremM62Driver>("irem", "m62", "m62fix", {{"prog.bin", program}}, {{"code", "prog.bin", 0}});
  }
  static void Out(uint32_t position, uint8_t value) { IremM62Driver::WriteHandler(position, value); }
  static uint8_t In(uint32_t position) { return uint8_t(IremM62Driver::ReadHandler(position)); }
};

TEST(IremM62Slices, SixPartsWithOnePulseEach) {
  const struct {
    int cycles, part, count;
  } cases[] = {{12, 2, 6}, {13, 2, 7}, {17, 2, 9}, {600, 100, 6}, {0, 0, 0}, {-3, 0, 0},
               // too short for six parts: one part of the whole slice
               {1, 1, 1}, {5, 5, 1}};
  for (const auto& c : cases) {
    const IremM62Driver::SliceParts s = IremM62Driver::SplitSlice(c.cycles);
    EXPECT_EQ(s.part, c.part) << c.cycles;
    EXPECT_EQ(s.count, c.count) << c.cycles;
  }
}

TEST_F(IremM62Test, ShortSlicesEndAndPulseOnce) {
  IremM62Driver* d = Open(M62Program());
  ASSERT_NE(d, nullptr);
  for (int cycles : {1, 5, 12, 13}) {
    const int before = d->GetNmiPulses();
    d->Update((cycles + 0.5) / IremM62Driver::kCpuClock, 44100);
    EXPECT_EQ(d->GetNmiPulses() - before, IremM62Driver::SplitSlice(cycles).count) << cycles;
  }
  EXPECT_DOUBLE_EQ(d->GetNmiTimer()->period, 0.002);
}

TEST_F(IremM62Test, OnlyTheFallingStrobeWritesWithTheOldSelects) {
  IremM62Driver* d = Open(M62Program());
  ASSERT_NE(d, nullptr);
  ssAY8910* a = d->GetPsg(0);
  ssAY8910* b = d->GetPsg(1);
  Out(IremM62Driver::kPort1Ddr, 0xFF);
  Out(IremM62Driver::kPort2Ddr, 0xFF);
  // Register 2 latched on both PSGs (bits 2, 3 and 4 with the strobe high).
  Out(IremM62Driver::kPort1, 2);
  Out(IremM62Driver::kPort2, 0x1D);
  Out(IremM62Driver::kPort2, 0x00);
  // Bit 0 rising, or staying high, writes nothing.
  Out(IremM62Driver::kPort1, 0x55);
  Out(IremM62Driver::kPort2, 0x09);
  Out(IremM62Driver::kPort2, 0x09);
  EXPECT_EQ(a->Read(), 0);
  // Falling: data to PSG A only, as the old value chose; the new value's
  // selects do not count.
  Out(IremM62Driver::kPort2, 0x10);
  EXPECT_EQ(a->Read(), 0x55);
  EXPECT_EQ(b->Read(), 0);
  Out(IremM62Driver::kPort1, 0x66);
  Out(IremM62Driver::kPort2, 0x11);
  Out(IremM62Driver::kPort2, 0x00);
  EXPECT_EQ(a->Read(), 0x55);
  EXPECT_EQ(b->Read(), 0x66);

  // Port 1 reads: output bits from the latch, input bits from the PSG
  // that port 2 selects.
  Out(IremM62Driver::kPort1, 0xF0);
  Out(IremM62Driver::kPort1Ddr, 0xF0);
  Out(IremM62Driver::kPort2, 0x08);
  EXPECT_EQ(In(IremM62Driver::kPort1), 0xF5);
  Out(IremM62Driver::kPort2, 0x10);
  EXPECT_EQ(In(IremM62Driver::kPort1), 0xF6);
  Out(IremM62Driver::kPort2, 0x00);
  EXPECT_EQ(In(IremM62Driver::kPort1), 0xF0);
  // Port 2's input bits keep the old value.
  Out(IremM62Driver::kPort2Ddr, 0x0F);
  Out(IremM62Driver::kPort2, 0xFF);
  EXPECT_EQ(d->GetPort2(), 0x0F);
  EXPECT_EQ(In(IremM62Driver::kPort2Ddr), 0x0F);
}

TEST_F(IremM62Test, CodeReadsThroughPsgPortAAndClearsTheIrq) {
  IremM62Driver* d = Open(M62Program());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x23));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->GetPsg(0)->Write(0, 14);
  EXPECT_EQ(d->GetPsg(0)->Read(), 0x23);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetPsg(0)->Read(), 0x23);  // readable until the next code
  ASSERT_TRUE(d->Play(0x24));
  IremM62Driver::WriteHandler(IremM62Driver::kAcknowledge, 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPsg(0)->Read(), 0x00);
}

TEST_F(IremM62Test, ProgramKeysAPsgTone) {
  IremM62Driver* d = Open(M62Program());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x10));
  ExpectSound(Render(0.6), Rate());
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_GT(d->GetNmiPulses(), 300);  // the 2 ms timer and the slices
}

// ---- M63 ---------------------------------------------------------------------

struct IremM63Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_irem); }
  IremM63Driver* Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    std::vector<uint8_t> user(IremM63Driver::kUserSize);
    for (size_t i = 0; i < user.size(); ++i) user[i] = uint8_t(i * 7 + (i >> 8));
    return OpenTitle<IremM63Driver>("irem", "m63", "m63fix", {{"prog.bin", M63Program()}, {"user.bin", user}},
                                    {{"code", "prog.bin", 0}, {"user", "user.bin", 0}}, options);
  }
};

TEST_F(IremM63Test, T1TicksAtTheTypesRate) {
  IremM63Driver* d = Open({{"type", 1}});
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->GetTickTimer()->period, 1.0 / 30);
  EXPECT_EQ(IremM63Driver::ReadPort(0x111), 0x100u);
  d->OnTimer(1);
  EXPECT_EQ(IremM63Driver::ReadPort(0x111), 0x101u);
  EXPECT_EQ(IremM63Driver::ReadPort(0x111), 0x100u);
  EXPECT_EQ(IremM63Driver::ReadPort(0x110), 0xFFu);

  ASSERT_NE(Open(), nullptr);
  EXPECT_DOUBLE_EQ(driver<IremM63Driver>()->GetTickTimer()->period, 1.0 / 60);
}

TEST_F(IremM63Test, ExternalDataCyclesByPortNibbles) {
  IremM63Driver* d = Open();
  ASSERT_NE(d, nullptr);
  ssAY8910* psg1 = d->GetPsg(0);
  ssAY8910* psg2 = d->GetPsg(1);
  // Port 2's E0h and A0h reach PSG 1 whatever port 1 holds.
  IremM63Driver::WritePort(0x101, 0x60);
  IremM63Driver::WritePort(0x102, 0xE7);
  IremM63Driver::WritePort(0x03, 0);
  IremM63Driver::WritePort(0x101, 0x40);
  IremM63Driver::WritePort(0x102, 0xA0);
  IremM63Driver::WritePort(0x3C, 0);
  EXPECT_EQ(psg1->Read(), 0x3C);
  EXPECT_EQ(psg2->Read(), 0x00);
  // Otherwise port 1's top bits: 60h the register, 40h the data of PSG 2.
  IremM63Driver::WritePort(0x102, 0x00);
  IremM63Driver::WritePort(0x101, 0x7F);
  IremM63Driver::WritePort(0x05, 0);
  IremM63Driver::WritePort(0x101, 0x40);
  IremM63Driver::WritePort(0x0A, 0);
  IremM63Driver::WritePort(0x101, 0x20);  // nothing
  IremM63Driver::WritePort(0x0B, 0);
  EXPECT_EQ(psg2->Read(), 0x0A);
  EXPECT_EQ(psg1->Read(), 0x3C);

  // Reads: 60h the code, 70h the user ROM page of port 1, else FFh.
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  IremM63Driver::WritePort(0x102, 0x60);
  EXPECT_EQ(IremM63Driver::ReadPort(0x33), 0xA5u);
  IremM63Driver::WritePort(0x101, 0xE3);
  IremM63Driver::WritePort(0x102, 0x70);
  EXPECT_EQ(IremM63Driver::ReadPort(0x21), d->GetUser()[0x321]);
  IremM63Driver::WritePort(0x102, 0x80);
  EXPECT_EQ(IremM63Driver::ReadPort(0x21), 0xFFu);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  IremM63Driver::WritePort(0x102, 0x5F);  // the code taken
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(IremM63Test, ProgramKeysAPsgTone) {
  IremM63Driver* d = Open({{"psg1_mix", 256}});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x10));
  ExpectSound(Render(0.3), Rate());
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(IremM63Test, NoArchiveFailsOpen) {
  Entry("irem", "m63", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

}  // namespace
