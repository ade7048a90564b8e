// Sega Model 1 and Model 2 sound board: the word-swapped program in its two
// halves, the command FIFO and its level-2 interrupt, the board registers,
// a banked multi-PCM sample, and the YM3438 tone through the player.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_model2_driver.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/segapcm2.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/model2_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using model2test::FirstHalf;
using model2test::ProgramMembers;
using model2test::ProgramRoms;
using model2test::SecondHalf;
using model2test::Stored;
using model2test::YmWrite;
using model2test::kCommand;
using model2test::kIdle;
using model2test::kLog;
using model2test::kMarker;
using model2test::kToneCode;

struct Model2Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  void Open(std::vector<std::pair<std::string, int>> options = {}, std::vector<boardtest::Member> extra = {},
            std::vector<boardtest::Rom> extra_roms = {}) {
    task().OpenDriver(nullptr);
    std::vector<boardtest::Member> members = ProgramMembers();
    members.insert(members.end(), extra.begin(), extra.end());
    std::vector<boardtest::Rom> roms = ProgramRoms();
    roms.insert(roms.end(), extra_roms.begin(), extra_roms.end());
    ASSERT_TRUE(StartTitle("sega", "model2", "model2fix", members, roms, options));
    ASSERT_NE(d(), nullptr);
  }
  Model2Driver* d() { return driver<Model2Driver>(); }
  // Every byte waiting in the FIFO, taken through the command port.
  std::vector<uint8_t> Drain() {
    std::vector<uint8_t> out;
    while (d()->GetFifoCount() > 0) out.push_back(static_cast<uint8_t>(Model2Driver::Read(kCommand)));
    return out;
  }
  std::vector<uint8_t> Log(size_t n) { return {d()->GetRam() + kLog, d()->GetRam() + kLog + n}; }
  uint8_t View(int i) { return d()->GetView()->GetView()[i]; }
};

TEST_F(Model2Test, OpenLoadsTheSwappedProgramIntoBothHalvesAndRunsIt) {
  const std::vector<uint8_t> samples = boardtest::Pattern(0x100, 5);
  Open({}, {{"pcm.bin", samples}}, {{"pcm0", "pcm.bin", 0x10}, {"pcm1", "pcm.bin", 0x3FFFF0}});
  ssDriverInfo* info = task().GetDriverInfo();
  EXPECT_EQ(info->GetTitle(), "SEGA MODEL2");
  EXPECT_EQ(info->GetCpuCode(0), driver_cpu::kM68000);
  EXPECT_EQ(info->GetChipName(0), "315-5560");
  EXPECT_EQ(info->GetChipName(1), "YM3438");
  // The classic engine, though the setting's default picks another.
  EXPECT_NE(dynamic_cast<ssym2612_classic*>(d()->GetOpn()), nullptr);
  // The area holds the program high byte first; the samples as stored.
  const Image first = FirstHalf();
  for (uint32_t a : {0x000u, 0x005u, 0x068u, 0x501u, 0x600u})
    EXPECT_EQ(d()->GetProgram()[a], first.bytes[a]) << std::hex << a;
  EXPECT_EQ(d()->GetProgram()[0x20000], 0x13);
  EXPECT_EQ(d()->GetSamples(0)[0x10], samples[0]);
  EXPECT_EQ(d()->GetSamples(0)[0x10 + 0xFF], samples[0xFF]);
  EXPECT_EQ(d()->GetSamples(1)[0x3FFFF0], samples[0]);
  EXPECT_EQ(d()->GetSamples(1)[0x3FFFFF], samples[0xF]);  // the rest past the area is dropped

  Render(0.02);
  EXPECT_EQ(d()->GetRam()[kMarker], 0x5A);  // the routine at 080000h ran
  // The register view's first long follows the program counter.
  const uint8_t* v = d()->GetView()->GetView();
  const uint32_t pc = uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | v[3];
  EXPECT_EQ(pc, kIdle);
}

TEST_F(Model2Test, CommandPortAndTimerDriveLevelTwo) {
  Open();
  ssBoardCpu& cpu = d()->GetCpu();
  // An empty FIFO: the timer leaves the line as it is; a read gives 0xFF and
  // still clears it.
  d()->OnTimer(Model2Driver::kCommandTimerId);
  EXPECT_EQ(cpu.GetLine(2), CPU_LINE_CLEAR);
  cpu.SetLine(2, CPU_LINE_ASSERT);
  d()->OnTimer(Model2Driver::kCommandTimerId);
  EXPECT_EQ(cpu.GetLine(2), CPU_LINE_ASSERT);
  EXPECT_EQ(Model2Driver::Read(kCommand), 0xFFu);
  EXPECT_EQ(cpu.GetLine(2), CPU_LINE_CLEAR);

  // A waiting byte: only the command timer raises the line; the YM3438's
  // timers reach nothing.
  ASSERT_TRUE(d()->Play(0x0102));
  for (int id : {1, 2}) d()->OnTimer(id);
  EXPECT_EQ(cpu.GetLine(2), CPU_LINE_CLEAR);
  d()->OnTimer(Model2Driver::kCommandTimerId);
  EXPECT_EQ(cpu.GetLine(2), CPU_LINE_ASSERT);
  EXPECT_EQ(Model2Driver::Read(kCommand), 0x01u);
  EXPECT_EQ(cpu.GetLine(2), CPU_LINE_CLEAR);
  // Other widths and neighbours do not take a byte.
  EXPECT_EQ(Model2Driver::Read(kCommand - 1), 0u);
  EXPECT_EQ(Model2Driver::Read(kCommand + 2), 0u);
  EXPECT_EQ(d()->GetFifoCount(), 1);
}

TEST_F(Model2Test, PlayQueuesPrefixAndCodeBytes) {
  struct Case {
    int pre_cmd;
    int code;  // -1: Stop
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {5, 0x1234, {0x05, 0x12, 0x34}},
      {0x105, 0x1234, {0x05, 0x12, 0x34}},  // the prefix's low byte
      {0, 0x1234, {0x12, 0x34}},
      {-1, 0x1234, {0x12, 0x34}},
      {-1, 0x123456, {0x34, 0x56}},  // bits 0-15 only
      {-1, -1, {0x00, 0x00}},        // the default stop code
      {5, -1, {0x05, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pre_cmd << " " << std::hex << c.code);
    Open({{"pre_cmd", c.pre_cmd}});
    ASSERT_TRUE(c.code < 0 ? d()->Stop() : d()->Play(c.code));
    EXPECT_EQ(Drain(), c.bytes);
  }
  Open({{"stop", 0xABCD}});
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST_F(Model2Test, TheProgramsHandlerReadsTheBytesInOrder) {
  Open({{"pre_cmd", 5}});
  Render(0.01);
  ASSERT_TRUE(d()->Play(0x1234));
  // One byte per interrupt, one interrupt per 50 ms tick.
  Render(0.2);
  EXPECT_EQ(Log(4), (std::vector<uint8_t>{0x05, 0x12, 0x34, 0x00}));
  EXPECT_EQ(d()->GetFifoCount(), 0);
}

TEST_F(Model2Test, APlayThatDoesNotFitIsRefusedWhole) {
  // The ring holds 31 bytes: ten three-byte plays fit, the eleventh would
  // make the FIFO look empty and is refused without touching the rest.
  Open({{"pre_cmd", 7}});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(d()->Play(0x0100 + i)) << i;
  EXPECT_EQ(d()->GetFifoCount(), 30);
  EXPECT_FALSE(d()->Play(0x0AAA));
  EXPECT_FALSE(d()->Stop());
  EXPECT_EQ(d()->GetFifoCount(), 30);
  const std::vector<uint8_t> bytes = Drain();
  ASSERT_EQ(bytes.size(), 30u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(bytes[3 * i], 7);
    EXPECT_EQ(bytes[3 * i + 1], 0x01);
    EXPECT_EQ(bytes[3 * i + 2], i);
  }
  // Room again once the program has read.
  EXPECT_TRUE(d()->Play(0x0203));
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{7, 0x02, 0x03}));

  // Without a prefix the ring fills to its last byte: 15 plays, 30 bytes,
  // then one more read makes room for exactly one more.
  Open();
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(d()->Play(i)) << i;
  EXPECT_FALSE(d()->Play(0x77));
  Model2Driver::Read(kCommand);
  EXPECT_TRUE(d()->Play(0x77));
  EXPECT_EQ(d()->GetFifoCount(), 31);
}

TEST_F(Model2Test, BoardRegistersReachTheChipsAndTheView) {
  Open();
  Model2Driver::Write(0xC10001, 0x0A);
  EXPECT_EQ(std::vector<uint8_t>(d()->GetView()->GetView() + 12, d()->GetView()->GetView() + 16),
            (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0xFF}));
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const uint32_t base = n ? 0xC60001 : 0xC40001;
    Model2Driver::Write(base + 2, 9);  // slot code 9: slot 8
    Model2Driver::Write(base + 4, 2);
    Model2Driver::Write(base, 0x40 + n);
    EXPECT_EQ(d()->GetPcm(n)->GetRegister(8, 2), 0x40 + n);
    EXPECT_EQ(d()->GetPcm(1 - n)->GetRegister(8, 2), n ? 0x40 : 0x00);
    Model2Driver::Write(n ? 0xC70001 : 0xC50001, 3 + n);
    EXPECT_EQ(d()->GetPcm(n)->GetBank(0), 3 + n);
    EXPECT_EQ(View(n ? 32 : 16), 3 + n);
    EXPECT_EQ(Model2Driver::Read(base), 0u);  // the chip's status
  }
  Model2Driver::Write(0xD00001, 0xB4);
  Model2Driver::Write(0xD00003, 0xC0);
  Model2Driver::Write(0xD00005, 0x30);
  Model2Driver::Write(0xD00007, 0x11);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0xB4), 0xC0);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x130), 0x11);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x30), 0x00);
  Model2Driver::Write(0xD00000, 0x28);  // even addresses reach nothing
  Model2Driver::Write(0xC40000, 0x55);
  EXPECT_EQ(d()->GetPcm(0)->GetRegister(8, 2), 0x40);
}

TEST_F(Model2Test, ABankedSampleInTheLastMegabyteSounds) {
  // pcm1: header 0 starts at 1 MB + 0x1000, which bank 3 puts at 3 MB +
  // 0x1000, and loops 256 samples: a square wave of +-64 there.
  const std::vector<uint8_t> header = {0x10, 0x10, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x00, 0xF0, 0xF0, 0x0F, 0x00};
  std::vector<uint8_t> square(0x100);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 16) % 2 ? 0xC0 : 0x40;
  Open({}, {{"header.bin", header}, {"square.bin", square}},
       {{"pcm1", "header.bin", 0}, {"pcm1", "square.bin", 0x301000}});
  auto reg = [](uint32_t r, uint32_t v) {
    Model2Driver::Write(0xC60003, 0);  // slot 0
    Model2Driver::Write(0xC60005, r);
    Model2Driver::Write(0xC60001, v);
  };
  Model2Driver::Write(0xC70001, 3);
  for (const auto& [r, v] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x00}, {1, 0}, {2, 0}, {3, 0x10}, {5, 0}})
    reg(r, v);
  EXPECT_LT(sigtest::AcRms(Render(0.05)), 1.0);
  reg(4, 0x80);
  EXPECT_EQ(d()->GetPcm(1)->GetSlot(0).start, 0x301000u);
  EXPECT_GT(sigtest::AcRms(Render(0.1)), 100.0);
}

TEST_F(Model2Test, ToneAndStop) {
  Open();
  Render(0.01);
  ASSERT_TRUE(d()->Play(kToneCode));
  Render(0.15);
  const std::vector<double> tone = Render(0.5);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 200.0), segatest::Ym3438ToneHz(), 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_LT(boardtest::TailPeak(Render(1.0)), 2.0);
}

}  // namespace
