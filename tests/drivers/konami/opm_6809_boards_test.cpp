// The Konami 6809 boards with a YM2151: Contra, Jackal and Rock'n Rage.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/konami/contra_driver.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/rocknrage_driver.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x12;

// Where a fixture program keeps its state: `ram` counts the IRQ handler's
// entries, ram + 1 holds the last code it read; the stack sits above.
struct Layout {
  uint16_t cell;  // the code cell the handler reads
  uint16_t ram;
  uint16_t opm;   // the YM2151's register port (data at opm + 1)
};

// 6809 code: LDA #reg / STA opm / LDA #value / STA opm+1 for each write.
std::vector<uint8_t> OpmWrites(uint16_t opm) {
  std::vector<uint8_t> code;
  const uint16_t data = static_cast<uint16_t>(opm + 1);
  for (const auto& [reg, value] : boardtest::OpmToneWrites())
    code.insert(code.end(), {0x86, reg, 0xB7, uint8_t(opm >> 8), uint8_t(opm), 0x86, value, 0xB7, uint8_t(data >> 8),
                             uint8_t(data)});
  return code;
}

// Unmasked idle; the IRQ handler counts, keeps the code and keys the YM2151
// tone for the tone code.
std::vector<uint8_t> Program(const Layout& l) {
  Image p(0x10000);
  const uint16_t stack = static_cast<uint16_t>(l.ram + 0x700);
  p.at(0x8000).emit({0x10, 0xCE, uint8_t(stack >> 8), uint8_t(stack), 0x1C, 0xEF, 0x20, 0xFE});
  const std::vector<uint8_t> body = OpmWrites(l.opm);
  const uint16_t last = static_cast<uint16_t>(l.ram + 1);
  const uint16_t done = static_cast<uint16_t>(0x8100 + 3 + 3 + 3 + 2 + 2 + 3 + body.size());
  p.at(0x8100).emit({0x7C, uint8_t(l.ram >> 8), uint8_t(l.ram),       // INC count
                     0xB6, uint8_t(l.cell >> 8), uint8_t(l.cell),     // LDA cell
                     0xB7, uint8_t(last >> 8), uint8_t(last),         // STA last
                     0x81, kToneCode, 0x27, 0x03,                     // CMPA / BEQ +3
                     0x7E, uint8_t(done >> 8), uint8_t(done)});       // JMP done
  p.emit(body).emit({0x3B});
  p.at(0xFFF8).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

constexpr Layout kContra = {0x0000, 0x6000, 0x2000};
constexpr Layout kRocknRage = {0x5000, 0x7000, 0x6000};

struct Opm6809Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_konami); }
  bool StartAs(const char* type, const std::vector<uint8_t>& program) {
    MakeArchive("opm6809", {{"sound.bin", program}});
    Entry("konami", type, "opm6809", {{"code", "sound.bin"}});
    return Start();
  }
};

TEST_F(Opm6809Test, ContraStoresTheLowByteAndRunsTheIrq) {
  ASSERT_TRUE(StartAs("contra", Program(kContra)));
  auto* d = driver<ContraDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), ContraDriver::kContra);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CONTRA");
  ASSERT_TRUE(d->Play(0x100 | kToneCode));
  EXPECT_EQ(d->GetImage()[0x0000], kToneCode);
  EXPECT_EQ(d->GetImage()[kContra.ram + 1], kToneCode);
  EXPECT_GE(d->GetImage()[kContra.ram], 1);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(d->GetRememberedLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  // Stop is Play(0), IRQ and all.
  const uint8_t count = d->GetImage()[kContra.ram];
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[kContra.ram + 1], 0);
  EXPECT_GT(d->GetImage()[kContra.ram], count);
  // The YM2151's timers reach no line.
  d->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
}

TEST_F(Opm6809Test, JackalTakesItsCodeInRamAndAnswersTheHandshakeOnce) {
  Image p(0x10000);
  p.at(0x8000).emit({0x20, 0xFE});
  p.at(0xFFFE).emit({0x80, 0x00});
  ASSERT_TRUE(StartAs("jackal", p.bytes));
  auto* d = driver<ContraDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), ContraDriver::kJackal);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "JACKAL");
  ASSERT_TRUE(d->Play(0x105));
  EXPECT_EQ(d->GetImage()[0x7C06], 0x05);
  EXPECT_EQ(d->GetImage()[0x7C07], 1);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);

  struct Step {
    uint16_t a;
    uint8_t v;
    int state;
    uint16_t check;
    uint8_t want;
  };
  const Step steps[] = {
      {0x7C20, 0x00, 0, 0x7C1A, 0x00},  // out of order: nothing
      {0x7C01, 0x99, 1, 0x7C01, 0x31},  // answered over the value written
      {0x7C01, 0x77, 1, 0x7C01, 0x77},  // once only
      {0x7C20, 0x05, 1, 0x7C1A, 0x00},  // the second step wants 0
      {0x7C20, 0x00, 2, 0x7C1A, 0xC0},
      {0x7C01, 0x55, 2, 0x7C01, 0x55},
  };
  for (const Step& s : steps) {
    cpumem_write8(s.a, s.v);
    EXPECT_EQ(d->GetHandshake(), s.state) << std::hex << s.a;
    EXPECT_EQ(d->GetImage()[s.check], s.want) << std::hex << s.a;
  }
  EXPECT_EQ(d->GetImage()[0x7C00], 0x06);
  // RAM at 0x4000-0x43FF; the YM2151 at 0x2000/0x2001.
  cpumem_write8(0x4321, 0xAB);
  EXPECT_EQ(cpumem_read8(0x4321), 0xAB);
  cpumem_write8(0x2000, 0x28);
  cpumem_write8(0x2001, 0x3C);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x3C);
}

TEST_F(Opm6809Test, RocknRageHasPlayedFiftyNineWhenOpenReturns) {
  ASSERT_TRUE(StartAs("rocknrage", Program(kRocknRage)));
  auto* d = driver<RocknRageDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "ROCK'N RAGE");
  EXPECT_EQ(d->GetImage()[0x5000], 59);
  EXPECT_EQ(d->GetImage()[kRocknRage.ram + 1], 59);
  EXPECT_GE(d->GetImage()[kRocknRage.ram], 1);
  EXPECT_EQ(d->GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Play(0x200 | kToneCode));
  EXPECT_EQ(d->GetImage()[0x5000], kToneCode);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(cpumem_read8(0x3000), 0);  // the VLM5030 idle
  cpumem_write8(0x7123, 0x42);         // RAM
  EXPECT_EQ(cpumem_read8(0x7123), 0x42);
}

}  // namespace

#include "tests/drivers/catalogue_play.h"

namespace {

// Contra from the catalogue: its YM2151 runs at 3.582071 MHz.
TEST(ContraCatalogue, TheToneCodePlaysTheYm2151Tone) {
  boardtest::ExpectCatalogueTone({.family = "konami", .type = "contra", .archive = "contra",
                                  .members = {{"prog.bin", Program(kContra)}},
                                  .roms = {{"code", "prog.bin"}}, .code = kToneCode},
                                 {.hz = boardtest::OpmToneHz(3582071.0)});
}

}  // namespace
