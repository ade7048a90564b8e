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
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// The mix after its first tenth of a second holds a tone of `hz`.
void ExpectTone(const std::vector<double>& out, int rate, double hz) {
  const std::vector<double> tone(out.begin() + rate / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, rate, 16384, 100), hz, 4.0);
}

// ---- M62 ---------------------------------------------------------------------

// 6803 code for one PSG A write through the ports: the byte on port 1, then
// port 2 from strobe-high to strobe-low with the register (bit 2) or data
// choice and PSG A's select (bit 3).
void M62PsgWrite(Image& p, uint8_t byte, bool reg) {
  const uint8_t high = reg ? 0x0D : 0x09;
  p.emit({0x86, byte, 0x97, 0x02, 0x86, high, 0x97, 0x03, 0x86, uint8_t(high & ~1), 0x97, 0x03});
}

constexpr uint16_t kM62TonePeriod = 0x40;

// Reset: SEI / LDS #$00FF / both ports output / CLI / BRA *. The IRQ reads
// the code through PSG A's port A (register 14, port 1 as input), starts a
// PSG A tone for code 10h and returns; the NMI only returns.
std::vector<uint8_t> M62Program() {
  Image p(0x10000);
  p.at(0x4000).emit({0x0F, 0x8E, 0x00, 0xFF, 0x86, 0xFF, 0x97, 0x00, 0x97, 0x01, 0x0E, 0x20, 0xFE});
  p.at(0x4100);
  M62PsgWrite(p, 14, true);
  p.emit({0x86, 0x00, 0x97, 0x00,    // port 1 input
          0x86, 0x08, 0x97, 0x03,    // PSG A selected, strobe low
          0x96, 0x02,                // LDAA port 1: the code
          0xC6, 0xFF, 0xD7, 0x00,    // port 1 output again
          0x81, 0x10, 0x26, 0x00});  // CMPA #$10 / BNE done
  const size_t branch = p.pc - 1;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kM62TonePeriod)) {
    M62PsgWrite(p, reg, true);
    M62PsgWrite(p, value, false);
  }
  p.bytes[branch] = uint8_t(p.pc - (branch + 1));
  p.emit({0x3B});
  p.at(0x4200).emit({0x3B});
  p.at(0xFFF8).emit({0x41, 0x00});  // IRQ
  p.at(0xFFFC).emit({0x42, 0x00});  // NMI
  p.at(0xFFFE).emit({0x40, 0x00});  // reset
  return p.bytes;
}

struct IremM62Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_irem); }
  IremM62Driver* Open(const std::vector<uint8_t>& program) {
    MakeArchive("m62fix", {{"prog.bin", program}});
    Entry("irem", "m62", "m62fix", {{"code", "prog.bin", 0}});
    if (!Start()) return nullptr;
    return driver<IremM62Driver>();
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
  ExpectTone(Render(0.6), Rate(), 894886.0 / (16 * kM62TonePeriod));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_GT(d->GetNmiPulses(), 300);  // the 2 ms timer and the slices
}

// ---- M63 ---------------------------------------------------------------------

constexpr uint16_t kM63TonePeriod = 0x100;

// 8039: reset jumps to EN I / JMP $; the interrupt (003h) reads the code
// with port 2 = 60h, takes it with 50h, and for code 10h writes the tone to
// PSG 1: port 2 = E0h, then a MOVX whose address is the register; port 2 =
// A0h, then one whose address is the value.
std::vector<uint8_t> M63Program() {
  Image p(0x1000);
  p.emit({0x24, 0x00});                              // JMP 100h
  p.at(0x003).emit({0x04, 0x80});                    // JMP 080h
  p.at(0x080).emit({0x23, 0x60, 0x3A, 0x80, 0xA9,   // MOV A,#60h / OUTL P2,A / MOVX A,@R0 / MOV R1,A
                    0x23, 0x50, 0x3A, 0xF9,         // MOV A,#50h / OUTL P2,A / MOV A,R1
                    0xD3, 0x10, 0x96, 0x00});       // XRL A,#10h / JNZ done
  const size_t branch = p.pc - 1;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kM63TonePeriod))
    p.emit({0x23, 0xE0, 0x3A, 0xB8, reg, 0x90, 0x23, 0xA0, 0x3A, 0xB8, value, 0x90});
  p.bytes[branch] = uint8_t(p.pc);
  p.emit({0x93});                                    // RETR
  p.at(0x100).emit({0x05, 0x24, 0x01});              // EN I / JMP 101h
  return p.bytes;
}

struct IremM63Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_irem); }
  IremM63Driver* Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    std::vector<uint8_t> user(IremM63Driver::kUserSize);
    for (size_t i = 0; i < user.size(); ++i) user[i] = uint8_t(i * 7 + (i >> 8));
    MakeArchive("m63fix", {{"prog.bin", M63Program()}, {"user.bin", user}});
    Entry("irem", "m63", "m63fix", {{"code", "prog.bin", 0}, {"user", "user.bin", 0}}, options);
    if (!Start()) return nullptr;
    return driver<IremM63Driver>();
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
  ExpectTone(Render(0.6), Rate(), 1500000.0 / (16 * kM63TonePeriod));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(IremM63Test, NoArchiveFailsOpen) {
  Entry("irem", "m63", "nothere", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

}  // namespace
