#include <gtest/gtest.h>

#include <vector>

#include "drivers/nichibutsu/dacholer_driver.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

constexpr uint16_t kNmiCount = 0xE000;  // RAM on both boards
constexpr uint16_t kIrqCount = 0xE001;

// The program counts its NMIs and its interrupts (IM 1) in RAM:
//   0000  DI / LD SP,0E800h / IM 1 / EI / JR $
//   0038  PUSH AF / LD A,(irq) / INC A / LD (irq),A / POP AF / EI / RETI
//   0066  PUSH AF / LD A,(nmi) / INC A / LD (nmi),A / POP AF / RETN
std::vector<uint8_t> CountingProgram() {
  Image p(0x100);
  p.emit({0xF3, 0x31, 0x00, 0xE8, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x38).emit({0xF5, 0x3A, 0x01, 0xE0, 0x3C, 0x32, 0x01, 0xE0, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x66).emit({0xF5, 0x3A, 0x00, 0xE0, 0x3C, 0x32, 0x00, 0xE0, 0xF1, 0xED, 0x45});
  return p.bytes;
}

struct DacholerTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nichibutsu); }
  DachokerDriver* Open(const char* type) {
    ssSoundTask::DestroyInstance();
    MakeArchive("dacho", {{"sound.bin", CountingProgram()}});
    Entry("nichibutsu", type, "dacho", {{"code", "sound.bin"}});
    return Start() ? driver<DachokerDriver>() : nullptr;
  }
};

// Port 0 reads 0xFF until the first code; a code is latched with one NMI and
// the program's write to port 0 clears it; Stop plays the board's code.
TEST_F(DacholerTest, LatchNmiAndStop) {
  struct Case {
    const char* type;
    uint8_t stop;
  };
  for (const Case& c : {Case{"dacholer", 0}, Case{"itaten", 156}}) {
    SCOPED_TRACE(c.type);
    DachokerDriver* d = Open(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DachokerDriver::PortRead(0), 0xFF);
    EXPECT_EQ(DachokerDriver::PortRead(0x40), 0xFF);
    EXPECT_EQ(d->GetImage()[kNmiCount], 0);
    ASSERT_TRUE(d->Play(0x112));
    EXPECT_EQ(DachokerDriver::PortRead(0x0100), 0x12);
    d->GetCpu().Execute(200);
    EXPECT_EQ(d->GetImage()[kNmiCount], 1);
    d->GetCpu().Execute(200);
    EXPECT_EQ(d->GetImage()[kNmiCount], 1);
    DachokerDriver::PortWrite(0, 0x55);
    EXPECT_EQ(DachokerDriver::PortRead(0), 0);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetLatch(), c.stop);
  }
}

// Dacholer's 60 Hz interrupt (vector 30h) runs only while port 4 holds
// exactly 1; Itazura Tenshi's timer never interrupts.
TEST_F(DacholerTest, FrameInterruptFollowsPort4) {
  DachokerDriver* d = Open("dacholer");
  ASSERT_NE(d, nullptr);
  auto tick = [&] {
    d->OnTimer(DachokerDriver::kFrameTimerId);
    d->GetCpu().Execute(200);
    return d->GetImage()[kIrqCount];
  };
  EXPECT_EQ(tick(), 0);
  DachokerDriver::PortWrite(4, 3);
  EXPECT_EQ(tick(), 0);
  DachokerDriver::PortWrite(4, 1);
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(d->GetVector(), DachokerDriver::kFrameVector);
  EXPECT_EQ(tick(), 2);
  DachokerDriver::PortWrite(4, 3);
  EXPECT_EQ(tick(), 2);
  EXPECT_EQ(DachokerDriver::PortRead(4), 3);

  d = Open("itaten");
  ASSERT_NE(d, nullptr);
  DachokerDriver::PortWrite(4, 1);
  for (int id : {DachokerDriver::kFrameTimerId, DachokerDriver::kStepTimerId}) d->OnTimer(id);
  d->GetCpu().Execute(200);
  EXPECT_EQ(d->GetImage()[kIrqCount], 0);
  EXPECT_EQ(d->GetVector(), 0xFF);
}

// Each AY takes its register number on the odd port and its data on the
// even one; the bytes stay readable in the port shadow.
TEST_F(DacholerTest, PsgPortsAreSwapped) {
  DachokerDriver* d = Open("dacholer");
  ASSERT_NE(d, nullptr);
  const int select[] = {0x87, 0x8B, 0x8F};
  for (int n = 0; n < DachokerDriver::kPsgCount; ++n) {
    SCOPED_TRACE(n);
    DachokerDriver::PortWrite(select[n], 8);
    DachokerDriver::PortWrite(select[n] - 1, 0x0A + n);
    EXPECT_EQ(d->GetPsg(n)->GetRegister(8), 0x0A + n);
    for (int other = 0; other < DachokerDriver::kPsgCount; ++other) {
      if (other == n) continue;
      EXPECT_NE(d->GetPsg(other)->GetRegister(8), 0x0A + n);
    }
    EXPECT_EQ(DachokerDriver::PortRead(select[n]), 8);
    EXPECT_TRUE(InMixer(d->GetPsg(n)));
  }
  EXPECT_NE(d->GetAdpcm(), nullptr);
  EXPECT_EQ(Open("itaten")->GetAdpcm(), nullptr);
}

}  // namespace
