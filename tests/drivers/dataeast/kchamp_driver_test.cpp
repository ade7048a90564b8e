#include <gtest/gtest.h>

#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/dataeast/dataeast_family.h"
#include "drivers/dataeast/kchamp_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm5205.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kNmiCount = 0xE000;
constexpr uint16_t kIrqCount = 0xE001;
constexpr uint16_t kLatchCopy = 0xE002;
constexpr uint16_t kEnableIrq = 0xE010;  // the test sets it to let the program EI

// Z80 program (RAM at 0xE000 on kchamp; 0x6000 and up is RAM on kchampvs):
//   0000  DI / LD SP,0E200h / IM 1 / LD A,80h / OUT (5),A
//   0009  wait: LD A,(0E010h) / OR A / JR Z,wait / EI / JR $
//   0038  IRQ: PUSH AF / IN A,(6) / LD (0E002h),A / LD A,(0E001h) / INC A /
//         LD (0E001h),A / POP AF / EI / RET
//   0066  NMI: PUSH AF / LD A,(0E000h) / INC A / LD (0E000h),A / POP AF / RETN
Image Program() {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xE2, 0xED, 0x56, 0x3E, 0x80, 0xD3, 0x05});
  p.emit({0x3A, 0x10, 0xE0, 0xB7, 0x28, 0xFA, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0xDB, 0x06, 0x32, 0x02, 0xE0, 0x3A, 0x01, 0xE0, 0x3C, 0x32, 0x01, 0xE0, 0xF1, 0xFB, 0xC9});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xE0, 0x3C, 0x32, 0x00, 0xE0, 0xF1, 0xED, 0x45});
  return p;
}

// The VS sample area: code 48's entry at 0x3A77 holds a length of 0x0800,
// code 49's entry at 0x5E6A one that reaches far past the image.
std::vector<uint8_t> VsImage() {
  Image p = Program();
  for (size_t a = 0x2000; a < 0x6000; ++a) p.bytes[a] = 0x00;
  p.at(0x3A77).word_le(0x0800);
  p.at(0x5E6A).word_le(0xFFFF);
  for (size_t a = 0x3A79; a < 0x3A79 + 0x800; ++a) p.bytes[a] = 0x71;
  p.bytes.resize(0x6000);  // ROM only
  return p.bytes;
}

struct KchampTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_dataeast);
    std::vector<uint8_t> rom = Program().bytes;
    rom.resize(0xE000);
    MakeArchive("kchfix", {{"kchamp.bin", rom}, {"vs.bin", VsImage()}});
  }
  bool StartAs(const char* type) {
    ssSoundTask::DestroyInstance();
    const bool vs = std::string(type) == "kchampvs";
    Entry("dataeast", type, "kchfix", {{"code", vs ? "vs.bin" : "kchamp.bin"}});
    return Start();
  }
  KchampDriver* d() { return driver<KchampDriver>(); }
};

TEST_F(KchampTest, Port5BitSevenRunsTheNmiEvery8ms) {
  ASSERT_TRUE(StartAs("kchamp"));
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetNmiEnable(), 1);  // the boot run wrote 0x80 to port 5
  EXPECT_NEAR(d()->GetNmiTimer()->period, 0.008, 1e-12);
  Render(0.5);
  const int before = cpumem_read8(kNmiCount);
  Render(1.0);
  EXPECT_NEAR(cpumem_read8(kNmiCount) - before, 125, 1);

  KchampDriver::PortWrite(0x0005, 0x7F);
  Render(0.1);  // what already ran ahead
  const int stopped = cpumem_read8(kNmiCount);
  Render(0.5);
  EXPECT_EQ(cpumem_read8(kNmiCount), stopped);
}

TEST_F(KchampTest, NmiEnableBitDependsOnTheBoard) {
  struct Case {
    const char* type;
    uint8_t value;
    int enabled;
  } cases[] = {{"kchamp", 0x80, 1}, {"kchamp", 0x7F, 0}, {"kchamp", 0x02, 0},
               {"kchampvs", 0x02, 1}, {"kchampvs", 0x80, 0}, {"kchampvs", 0xFD, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    if (!d() || std::string(c.type) != (d()->GetSubtype() ? "kchampvs" : "kchamp")) {
      ASSERT_TRUE(StartAs(c.type));
    }
    KchampDriver::PortWrite(5, c.value);
    EXPECT_EQ(d()->GetNmiEnable(), c.enabled);
  }
  EXPECT_NEAR(d()->GetNmiTimer()->period, 0.00048, 1e-12);
}

TEST_F(KchampTest, PlayInterruptsOnlyWhenTheProgramAllowsIt) {
  ASSERT_TRUE(StartAs("kchamp"));
  ASSERT_TRUE(d()->Play(0x21));  // the program waits under DI
  EXPECT_EQ(KchampDriver::PortRead(0x0106), 0x21);
  Render(0.1);
  EXPECT_EQ(cpumem_read8(kIrqCount), 0);

  cpumem_write8(kEnableIrq, 1);
  Render(0.1);
  ASSERT_TRUE(d()->Play(0x22));
  Render(0.1);
  EXPECT_EQ(cpumem_read8(kIrqCount), 1);
  EXPECT_EQ(cpumem_read8(kLatchCopy), 0x22);
  ASSERT_TRUE(d()->Stop());
  Render(0.1);
  EXPECT_EQ(cpumem_read8(kIrqCount), 2);
  EXPECT_EQ(cpumem_read8(kLatchCopy), 0x80);
  EXPECT_EQ(KchampDriver::PortRead(0x0005), 0xFF);
}

TEST_F(KchampTest, VsSamplesStartAfterTheirLengthAndStayInTheImage) {
  ASSERT_TRUE(StartAs("kchampvs"));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "Karate Champ VS");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "MSM5205");
  ASSERT_TRUE(InMixer(d()->GetAdpcm()));
  EXPECT_EQ(KchampDriver::PortRead(1), 0x00);

  struct Case {
    int code;
    uint32_t offset, length;
  } cases[] = {
      {48, 0x3A79 - 0x2000, 0x0800},
      {49, 0x5E6C - 0x2000, 0x10000 - 0x5E6C},  // bounded by the image
      {35, 0, 0}, {44, 0, 0}, {31, 0, 0}, {50, 0, 0},
      {32, 2, 0},  // entry 0x2000 holds length 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const KchampDriver::SampleStart s = d()->FindSample(c.code);
    EXPECT_EQ(s.length, c.length);
    if (c.length) {
      EXPECT_EQ(s.offset, c.offset);
    }
  }
  ASSERT_TRUE(d()->Play(35));
  EXPECT_FALSE(d()->GetAdpcm()->IsPlaying(0));
  EXPECT_EQ(KchampDriver::PortRead(1), 35);
  ASSERT_TRUE(d()->Play(48));
  EXPECT_TRUE(d()->GetAdpcm()->IsPlaying(0));
  // 0x800 bytes of two nibbles at 3906 Hz.
  double t = 0;
  while (d()->GetAdpcm()->IsPlaying(0) && t < 3) {
    Render(0.01);
    t += 0.01;
  }
  EXPECT_NEAR(t, 0x800 * 2 / 3906.0, 0.02);
}

TEST_F(KchampTest, PortsReachTheChips) {
  ASSERT_TRUE(StartAs("kchamp"));
  KchampDriver::PortWrite(1, 8);
  KchampDriver::PortWrite(0, 0x0A);
  KchampDriver::PortWrite(3, 9);
  KchampDriver::PortWrite(2, 0x0B);
  EXPECT_EQ(d()->GetPsg(0)->GetRegister(8), 0x0A);
  EXPECT_EQ(d()->GetPsg(1)->GetRegister(9), 0x0B);
  const uint8_t pending = d()->GetDac()->GetPendingCount();
  KchampDriver::PortWrite(0x0104, 0x90);
  EXPECT_EQ(d()->GetDac()->GetPendingCount(), uint8_t(pending + 1));
  EXPECT_EQ(KchampDriver::PortRead(6), 0x00);
  EXPECT_EQ(KchampDriver::PortRead(1), 0xFF);

  ASSERT_TRUE(StartAs("kchampvs"));
  EXPECT_EQ(d()->GetDac(), nullptr);
  KchampDriver::PortWrite(4, 0x90);  // no DAC on the VS board: ignored
  EXPECT_EQ(KchampDriver::PortRead(6), 0xFF);
}

}  // namespace
