// Konami Iron Horse: the latch and its INT, the YM2203 on the I/O ports,
// the SSG part level and the FM tone through the catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/ironhors_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint8_t kFmCode = 0x31;
constexpr uint8_t kSsgCode = 0x32;
constexpr uint16_t kLastCode = 0x4010;
constexpr uint16_t kEntries = 0x4011;

// IM 1 with INT enabled; the handler counts, reads the latch into 0x4010 and
// keys the YM2203 FM tone or an SSG tone (ports 0/1) for their codes.
std::vector<uint8_t> Program() {
  Image p(0x4000);
  p.at(0x0000).emit({0xF3, 0x31, 0x00, 0x44, 0xED, 0x56, 0xFB, 0x18, 0xFE});  // DI / LD SP / IM 1 / EI / JR $
  p.at(0x0038).emit({0x21, uint8_t(kEntries), uint8_t(kEntries >> 8), 0x34,  // LD HL,count / INC (HL)
                     0x3A, 0x00, 0x80,                                     // LD A,(8000h)
                     0x32, uint8_t(kLastCode), uint8_t(kLastCode >> 8)});  // LD (last),A
  p.emit(boardtest::Z80IfA(kSsgCode, boardtest::Z80WritesOut(boardtest::AyToneWrites(0x80), 0x00, 0x01)));
  // The FM writes are longer than a relative jump: CP / JP NZ,end.
  const std::vector<uint8_t> fm = boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01);
  const auto end = static_cast<uint16_t>(p.pc + 3 + 2 + 3 + fm.size());
  p.emit({0x3A, uint8_t(kLastCode), uint8_t(kLastCode >> 8), 0xFE, kFmCode, 0xC2, uint8_t(end), uint8_t(end >> 8)});
  p.emit(fm).emit({0xFB, 0xED, 0x4D});  // end: EI / RETI
  return p.bytes;
}

struct IronHorseTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_konami); }
  IronHorseDriver* Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_konami);
    MakeArchive("ironhors", {{"prog.bin", Program()}});
    Entry("konami", "ironhors", "ironhors", {{"code", "prog.bin"}}, options);
    if (!Start()) return nullptr;
    return driver<IronHorseDriver>();
  }
};

TEST_F(IronHorseTest, IntStaysUpUntilTheProgramReadsTheLatch) {
  IronHorseDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "IRON HORSE");
  ASSERT_TRUE(d->Play(0x1A5));
  ASSERT_TRUE(d->Play(0x107));  // before the program runs: replaces the code
  EXPECT_EQ(d->GetImage()[IronHorseDriver::kLatch], 0x07);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetImage()[kLastCode], 0x07);
  EXPECT_EQ(d->GetImage()[kEntries], 1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetImage()[kLastCode], 0);
  EXPECT_EQ(d->GetImage()[kEntries], 2);

  // Writes to the latch are dropped; ports keep what is written, ports 0
  // and 1 also reach the YM2203, and port 0 reads its status.
  cpumem_write8(0x8000, 0x99);
  cpumem_write8(0x8001, 0x99);
  EXPECT_EQ(d->GetImage()[0x8000], 0);
  EXPECT_EQ(d->GetImage()[0x8001], 0);
  cpumem_write8(0x4123, 0x42);
  EXPECT_EQ(cpumem_read8(0x4123), 0x42);
  cpumem_port_write(0x1234, 0x5A);
  EXPECT_EQ(cpumem_port_read(0x0034), 0x5A);
  EXPECT_EQ(d->GetPorts()[0x34], 0x5A);
  cpumem_port_write(0x00, 0x08);
  cpumem_port_write(0x01, 0x0D);
  EXPECT_EQ(d->GetPorts()[0x01], 0x0D);
  EXPECT_EQ(d->GetOpn()->Read(1), 0x0D);
  EXPECT_EQ(cpumem_port_read(0x00), d->GetOpn()->Read(0));
}

// The SSG part at its listed -10 half-decibel steps is 5 dB below 0.
TEST_F(IronHorseTest, TheSsgOptionLowersTheSsgByHalfDecibels) {
  auto peak = [this](int ssg_mix) {
    IronHorseDriver* d = Open({{"ssg_mix", ssg_mix}});
    EXPECT_NE(d, nullptr);
    if (!d) return 0.0;
    d->Play(kSsgCode);
    return boardtest::TailPeak(Render(0.4));
  };
  const double loud = peak(0);
  const double listed = peak(-10);
  ASSERT_GT(loud, 100.0);
  EXPECT_NEAR(20.0 * std::log10(listed / loud), -5.0, 0.5);
}

}  // namespace

#include "tests/drivers/catalogue_play.h"

namespace {

// Iron Horse from the catalogue: its YM2203 runs at 3.072 MHz.
TEST(IronHorseCatalogue, TheToneCodePlaysTheYm2203Tone) {
  boardtest::ExpectCatalogueTone({.family = "konami", .type = "ironhors", .archive = "ironhors",
                                  .members = {{"prog.bin", Program()}},
                                  .roms = {{"code", "prog.bin"}}, .code = kFmCode},
                                 {.hz = boardtest::OpnToneHz(3072000.0)});
}

}  // namespace
