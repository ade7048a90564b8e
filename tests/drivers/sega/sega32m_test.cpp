#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega32_interrupts.h"
#include "drivers/sega/sega32m_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/chips/segapcm2.h"
#include "sound/fm/ym2612.h"
#include "tests/sound/chips/sample_player_util.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

TEST(Sega32Interrupts, LowestUnmaskedChipInputGivesTheVector) {
  struct Case {
    uint8_t control[4];
    bool raised;
    uint8_t inputs;
    uint8_t vector;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, true, 0x07, 0},   // every input follows the chip
      {{1, 0, 0, 0}, true, 0x06, 2},   // input 0 driven by another source
      {{1, 2, 0, 0}, true, 0x04, 4},
      {{0, 0, 0, 1}, true, 0x07, 2},   // input 0 masked
      {{3, 3, 3, 0}, false, 0x00, 0},  // the chip reaches no input
      {{0, 0, 0, 7}, false, 0x07, 0},  // every input masked: the line clears though set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.control[0]) << int(c.control[1]) << int(c.control[2]) << int(c.control[3]));
    Sega32Interrupts irq;
    for (int n = 0; n < 4; ++n) irq.SetControl(n, c.control[n]);
    irq.SetChipInterrupt(true);
    EXPECT_EQ(irq.GetInputs(), c.inputs);
    EXPECT_EQ(irq.Evaluate(), c.raised);
    if (c.raised) {
      EXPECT_EQ(irq.GetVector(), c.vector);
    }
  }
}

TEST(Sega32Interrupts, ReleaseAndAcknowledgeClearOnlyTheirInputs) {
  Sega32Interrupts irq;
  irq.SetChipInterrupt(true);
  irq.SetControl(1, 5);  // input 1 now belongs to another source
  irq.SetChipInterrupt(false);
  EXPECT_EQ(irq.GetInputs(), 0x02);  // the chip cannot clear it either
  EXPECT_TRUE(irq.Evaluate());
  EXPECT_EQ(irq.GetVector(), 2);
  irq.AndInputs(0xFD);
  EXPECT_FALSE(irq.Evaluate());
}

// Z80 boot program: DI / LD SP,0 / OUT 90h,B4h / OUT 91h,C0h / OUT A0h,05h
// / OUT B0h,07h / JR $.
std::vector<uint8_t> BootProgram() {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0x00, 0x00});
  p.emit(boardtest::Z80WritesOut({{0xB4, 0xC0}}, 0x90, 0x91));
  p.emit({0x3E, 0x05, 0xD3, 0xA0, 0x3E, 0x07, 0xD3, 0xB0, 0x18, 0xFE});
  return p.bytes;
}

struct Sega32mTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    MakeArchive("s32fix", {{"main.bin", BootProgram()}, {"pcm.bin", boardtest::Pattern(0x8000, 3)}});
  }
  void Open(const std::string& family, const std::string& type, bool with_code = true) {
    task().OpenDriver(nullptr);
    std::vector<boardtest::Rom> roms = {{"pcm", "pcm.bin"}};
    if (with_code) roms.push_back({"code", "main.bin"});
    Entry(family, type, "s32fix", roms);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  Sega32mDriver* d() { return driver<Sega32mDriver>(); }
};

TEST_F(Sega32mTest, SlipStreamBootsAsItsOwnBoardThenPlaysAsSystem32) {
  Open("capcom", "slipstrm");
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SLIP STREAM");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM3438x2");
  // The boot run's ports 90h-93h reached no chip, A0h/B0h only stored.
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0xB4), 0x00);
  EXPECT_EQ(d()->GetPort(0x91), 0xC0);
  EXPECT_EQ(d()->GetPort(0xA0), 0x05);
  EXPECT_EQ(d()->GetPort(0xB0), 0x07);
  EXPECT_EQ(d()->GetBank(), 0);
  EXPECT_EQ(d()->GetBankWindow(), d()->GetCodeArea().data() + 0x10000);
  EXPECT_EQ(d()->GetRam()[0xFF], 0xFF);
  // From here on the board is a System 32.
  EXPECT_EQ(d()->GetVariant(), Sega32mDriver::kSystem32);
  Sega32mDriver::PortWrite(0x90, 0xB4);
  Sega32mDriver::PortWrite(0x91, 0x80);
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0xB4), 0x80);
  ASSERT_TRUE(d()->Play(0x123456));
  EXPECT_EQ(d()->GetRam()[0x001], 0x56);
  EXPECT_EQ(d()->GetRam()[0x00F], 0x34);
  EXPECT_EQ(d()->GetRam()[0x000], 0x12);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetRam()[0x001], 0x00);
  EXPECT_EQ(d()->GetRam()[0x00F], 0x00);
  EXPECT_EQ(d()->GetRam()[0x000], 0xFF);
}

TEST_F(Sega32mTest, Multi32PlaceTheCodeByItsHighByte) {
  Open("sega", "system_multi");
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM MULTI32");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "315-5560");
  const uint64_t cycles = d()->GetCpu().ElapsedCycles();
  d()->Play(0x0123);
  EXPECT_EQ(d()->GetRam()[0x800], 0x23);
  EXPECT_EQ(d()->GetRam()[0x700], 0x00);
  d()->Play(0x45);
  EXPECT_EQ(d()->GetRam()[0x700], 0x45);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), cycles);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // Bank ports: A0h moves the window over the program area, stopping at its end.
  Sega32mDriver::PortWrite(0xA0, 0x01);
  EXPECT_EQ(d()->GetBankWindow(), d()->GetCodeArea().data() + 0x2000);
  Sega32mDriver::PortWrite(0xA0, 0xFF);
  const uint8_t* w = d()->GetBankWindow();
  EXPECT_EQ(std::count(w, w + 0x2000, 0), 0x2000);
  EXPECT_EQ(Sega32mDriver::ChipRead(0xC000), 0x00u);
  EXPECT_EQ(Sega32mDriver::ChipRead(0xC001), 0xFFu);
}

TEST_F(Sega32mTest, System32BankReadsProgramOrPcm) {
  Open("sega", "system32");
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM32");
  const std::vector<uint8_t> pcm = boardtest::Pattern(0x8000, 3);
  Sega32mDriver::PortWrite(0xA0, 0x00);  // the boot program left bank 0x1C5
  Sega32mDriver::PortWrite(0xB0, 0x01);  // bank 0x80: the PCM area
  EXPECT_EQ(d()->GetBank(), 0x80);
  const uint8_t* w = d()->GetBankWindow();
  EXPECT_TRUE(std::equal(w, w + 0x2000, pcm.begin()));
  Sega32mDriver::PortWrite(0xA0, 0x02);  // bank 0x82
  w = d()->GetBankWindow();
  EXPECT_TRUE(std::equal(w, w + 0x2000, pcm.begin() + 0x4000));
  // Bank 1 wraps at the 8 KB program read: window at 0.
  Sega32mDriver::PortWrite(0xB0, 0x00);
  Sega32mDriver::PortWrite(0xA0, 0x01);
  EXPECT_EQ(d()->GetBankWindow(), d()->GetCodeArea().data());
  // Ports of the controller are not stored; control 3 masking every input
  // clears the line while they are set.
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(Sega32mDriver::AcknowledgeIrq(0), 0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  Sega32mDriver::PortWrite(0xD3, 0x07);
  EXPECT_EQ(d()->GetPort(0xD3), 0x00);
  EXPECT_EQ(d()->GetInterrupts().GetInputs(), 0x07);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  Sega32mDriver::PortWrite(0xD3, 0x01);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(Sega32mDriver::AcknowledgeIrq(0), 2);
  Sega32mDriver::PortWrite(0xC1, 0x00);  // acknowledge every input
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(Sega32mTest, System32BankWithoutProgramShowsZeros) {
  Open("sega", "system32", false);
  Sega32mDriver::PortWrite(0xA0, 0x05);
  const uint8_t* w = d()->GetBankWindow();
  EXPECT_EQ(std::count(w, w + 0x2000, 0), 0x2000);
}

TEST_F(Sega32mTest, Multi32BankedSamplesPastTheFirstBankSound) {
  // Sample 0 starts in the banked range; bank 3 puts it at 0x181000.
  std::vector<uint8_t> pcm(0x190000, 0);
  const uint8_t header[12] = {0x10, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xBF, 0x00, 0xF0, 0xF0, 0x0F, 0x00};
  std::copy(header, header + 12, pcm.begin());
  std::fill(pcm.begin() + 0x181000, pcm.begin() + 0x181040, uint8_t(0x40));
  MakeArchive("s32fix", {{"main.bin", BootProgram()}, {"pcm.bin", pcm}});
  Open("sega", "system_multi");
  Sega32mDriver::PortWrite(0xB0, 0x03);  // the right-hand bank
  ssSEGAPCM2& chip = *d()->GetMultiPcm();
  const uint8_t regs[][2] = {{0, 0x00}, {1, 0}, {2, 0}, {3, 0x10}, {5, 0}, {4, 0x80}};
  chip.SelectChannel(0);
  for (const auto& r : regs) {
    chip.SetRegisterIndex(r[0]);
    chip.WriteData(r[1]);
  }
  EXPECT_EQ(chip.GetSlot(0).start, 0x181000u);
  playertest::UseOutputRate();
  EXPECT_FALSE(playertest::AllZero(playertest::RenderSides(chip, 32).left));
}

}  // namespace
