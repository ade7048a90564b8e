#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_enduro_driver.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_hangon_driver.h"
#include "drivers/sega/sega_sharrier_driver.h"
#include "sound/chips/segapcm.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kIrqCount = 0xC100;
constexpr uint16_t kNmiCount = 0xC102;
constexpr uint16_t kNmiCode = 0xC104;

// Timer A of the YM2203 at 4 MHz: (1024 - 924) ticks of 72 / 4 MHz.
constexpr double kTimerAHz = 4000000.0 / 72.0 / 100.0;

// Z80 (Hang On map: YM2203 at D000h/D001h, RAM from 4000h):
//   0000  DI / LD SP,0000h / IM 1 / timer A = 924, reg 27h = 05h / EI / JR $
//   0038  IRQ: PUSH AF / PUSH HL / count at C100h + 1 / reg 27h = 15h (flag A
//         reset, which releases the line) / POP HL / POP AF / EI / RETI
//   0066  NMI: PUSH AF / PUSH HL / count at C102h + 1 / (C104h) = (C000h)
//         POP HL / POP AF / RETN
std::vector<uint8_t> HangOnProgram() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0xED, 0x56})
      .emit(boardtest::Z80WritesStore({{0x24, 0xE7}, {0x25, 0x00}, {0x27, 0x05}}, 0xD000, 0xD001))
      .emit({0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0xE5, 0x2A, 0x00, 0xC1, 0x23, 0x22, 0x00, 0xC1});
  p.emit(boardtest::Z80WritesStore({{0x27, 0x15}}, 0xD000, 0xD001)).emit({0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0xE5, 0x2A, 0x02, 0xC1, 0x23, 0x22, 0x02, 0xC1, 0x3A, 0x00, 0xC0, 0x32, 0x04, 0xC1});
  p.emit({0xE1, 0xF1, 0xED, 0x45});
  return p.bytes;
}

struct HangOnFamilyTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  void Open(const std::string& type, const std::vector<uint8_t>& code) {
    task().OpenDriver(nullptr);
    MakeArchive("hofix", {{"main.bin", code}});
    Entry("sega", type, "hofix", {{"code", "main.bin"}});
    ASSERT_TRUE(Start()) << type;
  }
  static uint16_t Word(const uint8_t* m, uint16_t a) { return static_cast<uint16_t>(m[a] | m[a + 1] << 8); }
};

TEST_F(HangOnFamilyTest, HangOnTimerHoldsTheLineUntilTheFlagReset) {
  Open("hangon", HangOnProgram());
  HangOnDriver* d = driver<HangOnDriver>();
  ASSERT_NE(d, nullptr);
  d->OnTimer(1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(HangOnDriver::AcknowledgeIrq(0), 0xFF);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);  // through the acknowledge
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // The program's handler resets the flag: one interrupt per timer period.
  Render(0.5);
  const uint16_t before = Word(d->GetMemory(), kIrqCount);
  EXPECT_GT(before, 100);
  Render(1.0);
  EXPECT_NEAR(Word(d->GetMemory(), kIrqCount) - before, kTimerAHz, 3.0);
}

TEST_F(HangOnFamilyTest, HangOnPlayWritesTheCodeAndPulsesTheNmi) {
  Open("hangon", HangOnProgram());
  HangOnDriver* d = driver<HangOnDriver>();
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "HANG ON");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM2203");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "SEGAPCM");
  EXPECT_EQ(d->GetPcm().chip()->GetType(), 0);
  Render(0.01);
  d->Play(0x1A5);
  EXPECT_EQ(d->GetMemory()[0xC000], 0xA5);
  EXPECT_EQ(d->GetPort(0x40), 0xA5);
  d->Update(0.001, Rate());
  EXPECT_EQ(Word(d->GetMemory(), kNmiCount), 1);
  EXPECT_EQ(d->GetMemory()[kNmiCode], 0xA5);
  d->Stop();
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetMemory()[0xC000], 0);
  EXPECT_EQ(Word(d->GetMemory(), kNmiCount), 2);
  // Ports no chip uses keep what was written.
  HangOnDriver::PortWrite(0x1234, 0x5A);
  EXPECT_EQ(HangOnDriver::PortRead(0x34), 0x5A);
}

TEST_F(HangOnFamilyTest, SpaceHarrierKeepsMemoryAroundTheYm2203) {
  Open("sharrier", HangOnProgram());
  ShrDriver* d = driver<ShrDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SPACE HARRIER");
  ShrDriver::OpnWindowWrite(0xD000, 0x07);
  ShrDriver::OpnWindowWrite(0xD001, 0x3E);
  EXPECT_EQ(d->GetOpn()->GetRegister(0x07), 0x3E);
  ShrDriver::OpnWindowWrite(0xD002, 0x99);
  ShrDriver::OpnWindowWrite(0xD0FF, 0x66);
  EXPECT_EQ(ShrDriver::OpnWindowRead(0xD002), 0x99u);
  EXPECT_EQ(ShrDriver::OpnWindowRead(0xD0FF), 0x66u);
  EXPECT_EQ(d->GetMemory()[0xD002], 0x99);
  EXPECT_EQ(d->GetMemory()[0xD000], 0);  // the chip's ports are not memory
  // Its timers never reach the Z80.
  d->OnTimer(1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  Render(0.01);
  d->Play(0x42);
  EXPECT_EQ(d->GetPort(0x40), 0x42);
  EXPECT_EQ(d->GetPort(0xC0), 0x42);
  EXPECT_EQ(d->GetMemory()[0xC000], 0);
  d->Update(0.001, Rate());
  EXPECT_EQ(Word(d->GetMemory(), kNmiCount), 1);
}

TEST_F(HangOnFamilyTest, EnduroRacerBoardsPollTheirCode) {
  struct Case {
    const char* type;
    uint16_t code_address;
    const char* chips;
    int pcm_type;
    size_t area;
  };
  for (const Case& c : {Case{"eropn", 0xC000, "YM2203", 0, 0x10000}, Case{"eropnx2", 0xF800, "YM2203 x2", 1, 0x18000}}) {
    SCOPED_TRACE(c.type);
    Open(c.type, HangOnProgram());
    EnduroRacerDriver* d = driver<EnduroRacerDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "ENDURO RACER");
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), c.chips);
    EXPECT_EQ(d->GetPcm().chip()->GetType(), c.pcm_type);
    EXPECT_EQ(d->GetPcmArea().size(), c.area);
    Render(0.01);
    const uint64_t cycles = d->GetCpu().ElapsedCycles();
    d->Play(0x37);
    EXPECT_EQ(d->GetMemory()[c.code_address], 0x37);
    EXPECT_EQ(d->GetCpu().ElapsedCycles(), cycles);  // no interrupt, no cycles
    EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
    d->Stop();
    EXPECT_EQ(d->GetMemory()[c.code_address], 0);
    // Ports: 00h/01h the first YM2203, C0h/C1h the second on the two-chip board.
    EnduroRacerDriver::PortWrite(0x00, 0x08);
    EnduroRacerDriver::PortWrite(0x01, 0x0F);
    EnduroRacerDriver::PortWrite(0xC0, 0x09);
    EnduroRacerDriver::PortWrite(0xC1, 0x0E);
    EXPECT_EQ(d->GetOpn(0)->GetRegister(0x08), 0x0F);
    EXPECT_EQ(d->GetPort(0xC1), 0x0E);
    if (d->GetVariant() == EnduroRacerDriver::kTwoOpn) {
      ASSERT_NE(d->GetOpn(1), nullptr);
      EXPECT_EQ(d->GetOpn(1)->GetRegister(0x09), 0x0E);
      EXPECT_TRUE(InMixer(d->GetOpn(1)));
    } else {
      EXPECT_EQ(d->GetOpn(1), nullptr);
      EXPECT_EQ(EnduroRacerDriver::PortRead(0xC1), 0x0E);
    }
  }
}

}  // namespace
