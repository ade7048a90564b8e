#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_system18_driver.h"
#include "sound/chips/rf5c68.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr int kToneCode = 0x10;
constexpr int kWaveCode = 0x20;
constexpr int kTimerCode = 0x30;
// Timer A of the YM3438 at 8 MHz: (1024 - 924) ticks of 144 / 8 MHz.
constexpr double kTimerAHz = 8000000.0 / 144.0 / 100.0;

// The YM2203 tone of the board fixture with both outputs on (register 0xB4,
// which the YM3438 needs): its pitch at 8 MHz, the YM3438 running at clock
// / 144 where the YM2203 runs at clock / 72.
std::vector<std::pair<uint8_t, uint8_t>> ToneWrites() {
  std::vector<std::pair<uint8_t, uint8_t>> w = {{0xB4, 0xC0}};
  for (const auto& p : boardtest::OpnToneWrites()) w.push_back(p);
  return w;
}
double ToneHz() { return boardtest::OpnToneHz(8000000.0) / 2.0; }

// RF5C68 writes through 0xC000-0xC008.
std::vector<uint8_t> PcmWrites(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes) code.insert(code.end(), {0x3E, value, 0x32, reg, 0xC0});
  return code;
}

// A square wave of 64 samples a period in wave-memory bank 0, written
// through the 0xD000 window, looped by voice 0 at FD 0x0800 (one sample
// every 308 / 8 MHz): 8 MHz / 308 / 64 Hz.
constexpr double kWaveHz = 8000000.0 / 308.0 / 64.0;
std::vector<uint8_t> WaveRoutine() {
  std::vector<uint8_t> code = PcmWrites({{0x07, 0x80}});  // bank mode, bank 0
  code.insert(code.end(), {0x21, 0x00, 0xD0,              // LD HL,D000h
                           0x7D, 0xE6, 0x20, 0x3E, 0xC0,  // loop: LD A,L / AND 20h / LD A,C0h
                           0x28, 0x02, 0x3E, 0x40,        // JR Z,+2 / LD A,40h
                           0x77, 0x23, 0x7C, 0xFE, 0xE0,  // LD (HL),A / INC HL / LD A,H / CP E0h
                           0x20, 0xF0,                    // JR NZ,loop
                           0x3E, 0xFF, 0x32, 0xFF, 0xDF});  // the loop mark at 0FFFh
  const auto regs = PcmWrites({{0x07, 0xC0}, {0x00, 0xFF}, {0x01, 0xFF}, {0x02, 0x00}, {0x03, 0x08},
                               {0x04, 0x00}, {0x05, 0x00}, {0x06, 0x00}, {0x08, 0xFE}});
  code.insert(code.end(), regs.begin(), regs.end());
  code.push_back(0xC9);
  return code;
}

// Z80: DI / LD SP,FFF0h / IM 1 / EI / JR $. IRQ: count at E102h, reset
// timer A's flag (register 27h = 15h); EI / RETI. NMI: count at E100h, IN
// A,(C0h); code 10h calls the tone at 0200h, code 20h the wave at 0400h,
// code 30h starts timer A at 924, code 0 keys channel 0 off; RETN.
std::vector<uint8_t> Program() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0xE5, 0x2A, 0x02, 0xE1, 0x23, 0x22, 0x02, 0xE1});
  p.emit(boardtest::Z80WritesOut({{0x27, 0x15}}, 0x80, 0x81)).emit({0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0x2A, 0x00, 0xE1, 0x23, 0x22, 0x00, 0xE1, 0xDB, 0xC0});
  p.emit(boardtest::Z80IfA(kToneCode, {0xCD, 0x00, 0x02}));
  p.emit(boardtest::Z80IfA(kWaveCode, {0xCD, 0x00, 0x04}));
  p.emit(boardtest::Z80IfA(kTimerCode, boardtest::Z80WritesOut({{0x24, 0xE7}, {0x25, 0x00}, {0x27, 0x05}}, 0x80, 0x81)));
  p.emit(boardtest::Z80IfA(0x00, boardtest::Z80WritesOut({{0x28, 0x00}}, 0x80, 0x81)));
  p.emit({0xF1, 0xED, 0x45});
  p.at(0x0200).emit(boardtest::Z80WritesOut(ToneWrites(), 0x80, 0x81)).emit({0xC9});
  p.at(0x0400).emit(WaveRoutine());
  return p.bytes;
}

std::vector<boardtest::Member> Members() {
  return {{"main.bin", Program()}, {"pcm.bin", boardtest::Pattern(0x4000, 7)}};
}
const std::vector<boardtest::Rom> kRoms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}};

struct System18Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    MakeArchive("s18fix", Members());
  }
  void Open(std::vector<std::pair<std::string, int>> options = {}) {
    task().OpenDriver(nullptr);
    Entry("sega", "system18", "s18fix", kRoms, options);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  System18Driver* d() { return driver<System18Driver>(); }
  uint16_t Count(int at) { return static_cast<uint16_t>(d()->GetRam()[at] | d()->GetRam()[at + 1] << 8); }
  uint16_t NmiCount() { return Count(0x100); }
};

TEST_F(System18Test, ImageAreaFollowsPcmSize) {
  struct Case {
    int pcm_size;
    size_t area;
    bool pcm_read;
  };
  for (const Case& c : {Case{System18Driver::kDefaultPcmSize, 0x280000, true}, Case{0, 0x80000, false}}) {
    SCOPED_TRACE(c.pcm_size);
    Open({{"pcm_size", c.pcm_size}});
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM18");
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM3438 x2");
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "RF5C68");
    const std::vector<uint8_t>& image = d()->GetImage();
    ASSERT_EQ(image.size(), c.area);
    EXPECT_EQ(image[0x0066], 0xF5);
    if (c.pcm_read) {
      const std::vector<uint8_t> pcm = boardtest::Pattern(0x4000, 7);
      EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), image.begin() + 0x80000));
    }
    // Both chips are set up with register 0x29 = 0x83.
    EXPECT_EQ(d()->GetOpn(0)->GetRegister(0x29), 0x83);
    EXPECT_EQ(d()->GetOpn(1)->GetRegister(0x29), 0x83);
  }
}

TEST_F(System18Test, OnlyTheFirstPortOfEachChipReadsItsStatus) {
  Open();
  for (uint8_t base : {uint8_t(0x80), uint8_t(0x90)}) {
    SCOPED_TRACE(int(base));
    for (uint8_t p = 1; p < 4; ++p) System18Driver::PortWrite(base + p, uint8_t(0x50 + p));
    for (uint8_t p = 1; p < 4; ++p) EXPECT_EQ(System18Driver::PortRead(base + p), 0x50 + p);
    EXPECT_EQ(System18Driver::PortRead(base) & 0x7C, 0);  // status: busy and timer flags only
  }
  // The data ports reach their own chip.
  System18Driver::PortWrite(0x90, 0xB4);
  System18Driver::PortWrite(0x91, 0xC0);
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0xB4), 0xC0);
  EXPECT_EQ(d()->GetOpn(0)->GetRegister(0xB4), 0x00);
  // Other ports only store.
  System18Driver::PortWrite(0x1234, 0x5A);
  EXPECT_EQ(System18Driver::PortRead(0x34), 0x5A);
}

TEST_F(System18Test, BankWindowMovesAndStopsAtTheAreaEnd) {
  Open({{"pcm_size", 0x3000}});  // area 0x83000 bytes
  const std::vector<uint8_t>& image = d()->GetImage();
  EXPECT_EQ(d()->GetBankWindow(), image.data() + 0xA000);
  System18Driver::PortWrite(0xA0, 0x40);
  EXPECT_EQ(d()->GetPort(0xA0), 0x40);
  EXPECT_EQ(d()->GetBankWindow(), image.data() + 0x80000);
  // Bank 0x41 covers 0x82000-0x83FFF: the last 4 KB of the area, then zeros.
  System18Driver::PortWrite(0xA0, 0x41);
  const uint8_t* w = d()->GetBankWindow();
  EXPECT_TRUE(std::equal(w, w + 0x1000, image.begin() + 0x82000));
  EXPECT_EQ(std::count(w + 0x1000, w + 0x2000, 0), 0x1000);
  System18Driver::PortWrite(0xA0, 0xFF);  // wholly past the area
  w = d()->GetBankWindow();
  EXPECT_EQ(std::count(w, w + 0x2000, 0), 0x2000);
}

TEST_F(System18Test, PcmRegistersStopAtC008AndTheWindowReachesWaveMemory) {
  Open();
  ssRF5C68* pcm = d()->GetPcm();
  System18Driver::PcmRegisterWrite(0xC007, 0x83);  // bank mode, bank 3
  System18Driver::WaveWrite(0xD123, 0x9C);
  EXPECT_EQ(pcm->GetWaveRam()[0x3123], 0x9C);
  EXPECT_EQ(System18Driver::WaveRead(0xD123), 0x9Cu);
  uint8_t before[ssRF5C68::kMirrorSize], after[ssRF5C68::kMirrorSize];
  pcm->DumpRegisters(before, sizeof before, 0);
  for (uint32_t a = 0xC009; a <= 0xC00F; ++a) System18Driver::PcmRegisterWrite(a, 0x00);
  pcm->DumpRegisters(after, sizeof after, 0);
  EXPECT_TRUE(std::equal(before, before + sizeof before, after));
  System18Driver::PcmRegisterWrite(0xC008, 0xFE);  // channel-off bits
  EXPECT_TRUE(pcm->GetVoice(0).playing);
}

TEST_F(System18Test, InterruptHoldsUntilTheChipReleasesIt) {
  Open();
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(System18Driver::AcknowledgeIrq(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(4);  // not one of the chip's
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

TEST_F(System18Test, FirstChipsTimerInterruptsOncePerPeriod) {
  Open();
  Render(0.01);
  d()->Play(kTimerCode);
  Render(0.5);
  const uint16_t before = Count(0x102);
  EXPECT_GT(before, 100);
  Render(1.0);
  // The handler's flag reset releases the line: one interrupt per period.
  EXPECT_NEAR(Count(0x102) - before, kTimerAHz, 3.0);
}

TEST_F(System18Test, PlayPutsTheCodeAtC0AndStopSilences) {
  Open({{"stop", 0}});
  Render(0.01);
  const uint64_t cycles = d()->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d()->Play(0x110));
  EXPECT_EQ(d()->GetPort(0xC0), kToneCode);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), cycles);  // no cycles run by Play
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(NmiCount(), 1);
  EXPECT_EQ(d()->GetOpn(0)->GetRegister(0x28), 0xF0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 200.0), ToneHz(), 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPort(0xC0), 0);
  const std::vector<double> after = Render(1.0);
  EXPECT_EQ(NmiCount(), 2);
  EXPECT_LT(boardtest::TailPeak(after), 2.0);
}

TEST(System18Catalogue, ToneAndWaveThroughThePlayer) {
  boardtest::ExpectCatalogueTone(
      {.family = "sega", .type = "system18", .archive = "system18", .members = Members(), .roms = kRoms,
       .code = kToneCode},
      {.hz = ToneHz(), .lo_hz = 200.0});
  boardtest::ExpectCatalogueTone(
      {.family = "sega", .type = "system18", .archive = "system18", .members = Members(), .roms = kRoms,
       .code = kWaveCode},
      {.hz = kWaveHz, .lo_hz = 200.0});
}

}  // namespace
