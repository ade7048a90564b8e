#include "drivers/face/sandscorpion_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/face/face_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr uint16_t kCount = 0xC000;
constexpr uint16_t kLog = 0xC100;

// Sound program: the NMI handler logs the byte of the code port from C100h
// up (count at C000h) and, for 21h on Sand Scorpion, keys the YM2203 tone
// (ports 2/3). Each 16 KB bank carries the marker C0h + bank at 3FF0h.
//   0000  DI / LD SP,E000h / JR $
//   0066  PUSH AF / PUSH HL / PUSH DE / IN A,(port) / LD HL,C000h /
//         LD E,(HL) / INC (HL) / LD D,C1h / LD (DE),A / CP 21h /
//         CALL Z,0100h / POP DE / POP HL / POP AF / RETN
std::vector<uint8_t> Program(uint8_t code_port, bool tone) {
  boardtest::Image p(0x40000);
  p.emit({0xF3, 0x31, 0x00, 0xE0, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xE5, 0xD5, 0xDB, code_port, 0x21, 0x00, 0xC0, 0x5E, 0x34, 0x16, 0xC1, 0x12, 0xFE, 0x21,
                     0xCC, 0x00, 0x01, 0xD1, 0xE1, 0xF1, 0xED, 0x45});
  p.at(0x0100);
  if (tone) p.emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x02, 0x03));
  p.emit({0xC9});
  for (int bank = 0; bank < 16; ++bank) p.at(bank * 0x4000 + 0x3FF0).emit({uint8_t(0xC0 + bank)});
  return p.bytes;
}

struct SandScorpionTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_face); }
  SandScorpionDriver* Open(const std::string& family, const std::string& type) {
    ssSoundTask::DestroyInstance();
    const uint8_t port = type == "sandscrp" ? 0x07 : 0x80;
    std::vector<uint8_t> code = Program(port, type == "sandscrp");
    code.resize(0x3FFF1);  // the last bytes stay unloaded
    return OpenTitle<SandScorpionDriver>(family, type, "facefix",
                                         {{"snd.bin", code}, {"adpcm.bin", boardtest::Pattern(0x800, 8)}},
                                         {{"code", "snd.bin"}, {"adpcm", "adpcm.bin", 0x10}});
  }
  void Finish(SandScorpionDriver* d) { ASSERT_TRUE(d->FinishStart()); }
  int Logged() { return cpumem_read8(kCount); }
  int Log(int i) { return cpumem_read8(kLog + i); }
  // The bank whose marker shows at `address` (3FF0h of a 16 KB window).
  int Marker(uint16_t address) { return cpumem_read8(address) - 0xC0; }
};

TEST_F(SandScorpionTest, SubtypesAnswerOnlyUnderTheirOwnTag) {
  struct Case {
    const char* family;
    const char* type;
    int variant;  // 0: no driver
  } cases[] = {{"face", "sandscrp", 1}, {"face", "nost", 2}, {"wintechno", "mcatadv", 3},
               {"wintechno", "nost", 0}, {"face", "mcatadv", 0}, {"wintechno", "sandscrp", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    SandScorpionDriver* d = Open(c.family, c.type);
    EXPECT_EQ(d ? d->GetVariant() : 0, c.variant);
  }
}

TEST_F(SandScorpionTest, SandScorpionLatchByte7WithAnNmiAndTheDeferredBoot) {
  SandScorpionDriver* d = Open("face", "sandscrp");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsDeferredStart(nullptr));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SAND SCOPION");
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // Open runs nothing
  EXPECT_TRUE(InMixer(d->GetOpn()) && InMixer(d->GetOki()));
  EXPECT_EQ(d->GetOpnb(), nullptr);
  // Memories start cleared; the items land at their offsets.
  EXPECT_EQ(d->GetCode()[0], 0xF3);
  EXPECT_EQ(d->GetCode()[0x3FFF1], 0x00);
  EXPECT_EQ(d->GetAdpcm()[0x0F], 0x00);
  EXPECT_EQ(d->GetAdpcm()[0x10], boardtest::Pattern(0x800, 8)[0]);
  Finish(d);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 300000.0, 40.0);
  EXPECT_EQ(Logged(), 0);
}

TEST_F(SandScorpionTest, SandScorpionCodeKeysTheToneAndPortsActOnTheChips) {
  SandScorpionDriver* d = Open("face", "sandscrp");
  ASSERT_NE(d, nullptr);
  Finish(d);
  ASSERT_TRUE(d->Play(0x121));
  EXPECT_EQ(d->GetLatch(0x07), 0x21);
  Render(0.2);
  ASSERT_EQ(Logged(), 1);
  EXPECT_EQ(Log(0), 0x21);
  const std::vector<double> tone = Render(0.5);
  const double hz = boardtest::OpnToneHz(SandScorpionDriver::kOpnClock);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), hz, hz * 0.01);
  ASSERT_TRUE(d->Stop());
  Render(0.2);
  ASSERT_EQ(Logged(), 2);
  EXPECT_EQ(Log(1), 0x80);

  // Port 3 reads the SSG register latched at port 2; port 80h reads 0
  // until written.
  SandScorpionDriver::PortWrite(0x02, 0x07);
  SandScorpionDriver::PortWrite(0x03, 0x3A);
  EXPECT_EQ(d->GetOpn()->GetRegister(0x07), 0x3A);
  EXPECT_EQ(SandScorpionDriver::PortRead(0x03), 0x3A);
  EXPECT_EQ(SandScorpionDriver::PortRead(0x80), 0x00);
  EXPECT_EQ(SandScorpionDriver::PortRead(0x81), 0xFF);
  SandScorpionDriver::PortWrite(0x80, 0x12);
  EXPECT_EQ(SandScorpionDriver::PortRead(0x80), 0x12);
  // Bank 2 at 8000h after Open; port 0 picks v AND 7.
  EXPECT_EQ(Marker(0xBFF0), 2);
  for (uint8_t v : {0, 5, 7, 0x0B}) {
    SandScorpionDriver::PortWrite(0x00, v);
    EXPECT_EQ(Marker(0xBFF0), v & 7) << int(v);
  }
}

TEST_F(SandScorpionTest, NostradamusLatchKeepsTheCodeAndBanksSixteen) {
  SandScorpionDriver* d = Open("face", "nost");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "NOSTRADAMUS");
  ASSERT_NE(d->GetOpnb(), nullptr);
  EXPECT_EQ(d->GetOpnb()->GetChipName(), "YMF286");
  EXPECT_EQ(d->GetOpn(), nullptr);
  EXPECT_EQ(d->GetOki(), nullptr);
  Finish(d);
  EXPECT_EQ(Logged(), 0);
  ASSERT_TRUE(d->Play(0x44));
  SandScorpionDriver::PortWrite(0x0080, 0x99);  // the program's own write
  EXPECT_EQ(SandScorpionDriver::PortRead(0x80), 0x44);
  Render(0.2);
  ASSERT_EQ(Logged(), 1);
  EXPECT_EQ(Log(0), 0x44);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(SandScorpionDriver::PortRead(0x80), 0x10);
  // Bank v AND 15 at 8000h.
  for (uint8_t v : {0x1F, 0x03, 0x0E}) {
    SandScorpionDriver::PortWrite(0x40, v);
    EXPECT_EQ(Marker(0xBFF0), v & 0x0F) << int(v);
  }
  SandScorpionDriver::PortWrite(0x40, 0x1F);
  EXPECT_EQ(cpumem_read8(0x8000), d->GetCode()[0x3C000]);
  SandScorpionDriver::PortWrite(0x00, 0x07);
  SandScorpionDriver::PortWrite(0x01, 0x3C);
  EXPECT_EQ(d->GetOpnb()->GetRegister(0x07), 0x3C);
}

TEST_F(SandScorpionTest, MagicalCatStartsWithEFAndBanksThroughF000) {
  SandScorpionDriver* d = Open("wintechno", "mcatadv");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MAGICAL CAT ADV");
  // Bank 1 at 4000h-BFFFh after Open.
  EXPECT_EQ(Marker(0x7FF0), 1);
  EXPECT_EQ(Marker(0xBFF0), 2);
  Finish(d);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 300000.0, 40.0);
  ASSERT_EQ(Logged(), 1);
  EXPECT_EQ(Log(0), 0xEF);
  // 5 to F000h shows program bytes 14000h-1BFFFh at 4000h-BFFFh.
  cpumem_write8(0xF000, 0x05);
  EXPECT_EQ(Marker(0x7FF0), 5);
  EXPECT_EQ(Marker(0xBFF0), 6);
  EXPECT_EQ(cpumem_read8(0x4000), d->GetCode()[0x14000]);
  cpumem_write8(0xF000, 0x0F);
  EXPECT_EQ(Marker(0x7FF0), 7);
  // The chip at E000h-E003h; other handler addresses read FFh.
  cpumem_write8(0xE000, 0x07);
  cpumem_write8(0xE001, 0x3C);
  EXPECT_EQ(d->GetOpnb()->GetRegister(0x07), 0x3C);
  EXPECT_EQ(cpumem_read8(0xE004), 0xFF);
  ASSERT_TRUE(d->Play(0x3E));
  Render(0.2);
  ASSERT_EQ(Logged(), 2);
  EXPECT_EQ(Log(1), 0x3E);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(SandScorpionDriver::PortRead(0x80), 0x00);
}

TEST_F(SandScorpionTest, MissingArchiveFailsTheTitle) {
  Entry("face", "sandscrp", "nowhere", {{"code", "snd.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_NE(task().GetDriverErrorText().find("nowhere"), std::string::npos) << task().GetDriverErrorText();
}

}  // namespace
