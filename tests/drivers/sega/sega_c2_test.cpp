// Sega System C and C2: the program halves on the 16-bit bus, the resident
// program's code hand-over (stored byte or routine call), the I/O chip, the
// uPD7759's bank and reset, the interrupts, and the tone through the player.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_c2_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/c2_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using c2test::GameOptions;
using c2test::Program;
using c2test::ToneHz;
using c2test::YmWrite;
using c2test::kCodeByte;
using c2test::kInit;
using c2test::kInitCount;
using c2test::kIrq;
using c2test::kIrqCount;
using c2test::kLogD0;
using c2test::kProc;
using c2test::kProcCount;
using c2test::kToneCode;

// The family is registered once per test, while Open may run several times within it. The memory
// helpers read the driver of the latest Open, so pointers taken before a second Open must not be
// kept.
struct SegaC2Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  // Without members the title gets the fixture program split into its two halves; a test passes
  // its own list to add samples or to use odd sizes. A failed ASSERT here leaves only this
  // function, and the calling test goes on.
  void Open(const std::string& subtype, std::vector<std::pair<std::string, int>> options = GameOptions(),
            std::vector<boardtest::Member> members = {}) {
    // Tests open several titles in turn, so the task is handed no driver before the next one
    // starts.
    task().OpenDriver(nullptr);
    const Image p = Program();
    if (members.empty()) members = {{"even.bin", p.Half(true, 0x2000)}, {"odd.bin", p.Half(false, 0x2000)}};
    std::vector<boardtest::Rom> roms;
    // The file name decides the placing: pcm.bin is sample data, the rest is code, and only
    // odd.bin gets offset 1, which puts its bytes on the odd addresses.
    for (size_t i = 0; i < members.size(); ++i)
      roms.push_back({members[i].name == "pcm.bin" ? "pcm" : "code", members[i].name,
                      members[i].name == "odd.bin" ? 1 : 0});
    ASSERT_TRUE(StartTitle("sega", subtype, "c2fix", members, roms, options));
    ASSERT_NE(d(), nullptr);
  }
  SegaC2Driver* d() { return driver<SegaC2Driver>(); }
  // Takes an offset from the RAM's start at 0xE00000, not a CPU address, and joins the bytes high
  // one first: 0x12, 0x34 gives 0x1234.
  uint32_t Ram(uint32_t offset, int bytes = 2) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | d()->GetRam()[offset + i];
    return v;
  }
  // Each byte is widened before its shift, since a set top bit shifted by 24 would not fit a
  // signed int.
  uint32_t Program32(uint32_t address) {
    const uint8_t* m = d()->GetProgram() + address;
    return uint32_t(m[0]) << 24 | uint32_t(m[1]) << 16 | uint32_t(m[2]) << 8 | m[3];
  }
};

TEST_F(SegaC2Test, VariantsSetUpTheirChips) {
  Open("systemc");
  EXPECT_EQ(d()->GetVariant(), 1);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM C");
  EXPECT_EQ(d()->GetPcm(), nullptr);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x29), 0x83);
  Open("systemc2", {{"pcm_size", 0x40000}},
       {{"even.bin", Program().Half(true, 0x2000)}, {"pcm.bin", boardtest::Pattern(0x1000, 3)}});
  EXPECT_EQ(d()->GetVariant(), 2);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM C2");
  ASSERT_NE(d()->GetPcm(), nullptr);
  EXPECT_EQ(d()->GetBankCount(), 2);
  // The area's size comes from pcm_size, not from the 0x1000-byte file; at 0x20000 bytes a bank
  // that makes the two banks above.
  ASSERT_EQ(d()->GetSamples().size(), 0x40000u);
  EXPECT_EQ(d()->GetSamples()[0], boardtest::Pattern(0x1000, 3)[0]);
  EXPECT_EQ(d()->GetSamples()[0x1000], 0);  // where no file lands: cleared
}

TEST_F(SegaC2Test, HalvesFillAlternateBytesUnderTheDriversVectors) {
  Open("systemc");
  const Image p = Program();
  for (uint32_t a : {kProc, kProc + 1, kProc + 0x21, kIrq, kInit + 3})
    EXPECT_EQ(d()->GetProgram()[a], p.bytes[a]) << std::hex << a;
  // The 68000 takes its stack pointer from 0x000 and its start address from 0x004; 0x078 is the
  // level 6 autovector. The last two point into RAM, at offsets 0x22 and 0 of the resident program
  // checked below.
  EXPECT_EQ(Program32(0x000), 0x00FFFFFEu);
  EXPECT_EQ(Program32(0x004), 0x00E00022u);
  EXPECT_EQ(Program32(0x078), 0x00E00000u);
  const std::vector<uint8_t>& resident = SegaC2Driver::ResidentProgram();
  ASSERT_EQ(resident.size(), 214u);
  EXPECT_EQ(std::vector<uint8_t>(d()->GetRam(), d()->GetRam() + resident.size()), resident);
}

TEST_F(SegaC2Test, OversizedAndLateHalvesStopAtTheirLimits) {
  // 600 KB from offset 0: only the 512 KB staging buffer is spread.
  Open("systemc", {}, {{"even.bin", std::vector<uint8_t>(600 * 1024, 0xAA)}});
  // Staged byte n lands at 2 * n, so the last of 0x80000 bytes lies at 0xFFFFE and the next even
  // address, 0x100000, stays clear.
  EXPECT_EQ(d()->GetProgram()[2 * (0x80000 - 1)], 0xAA);
  EXPECT_EQ(d()->GetProgram()[2 * 0x80000], 0x00);
  // A half near the program area's end stops at it.
  task().OpenDriver(nullptr);
  // From 0x1FFFF1 in steps of two, only 8 of the 256 bytes fit before the area ends; the last one
  // lands on 0x1FFFFF.
  ASSERT_TRUE(StartTitle("sega", "systemc", "c2late", {{"late.bin", std::vector<uint8_t>(0x100, 0x55)}},
                         {{"code", "late.bin", 0x1FFFF1}}));
  EXPECT_EQ(d()->GetProgram()[0x1FFFF1], 0x55);
  EXPECT_EQ(d()->GetProgram()[0x1FFFFF], 0x55);
}

TEST_F(SegaC2Test, CodesReachTheGameByteOrRoutine) {
  Open("systemc");
  // Gives the program time to run its initialisation before a code is sent.
  Render(0.05);
  EXPECT_EQ(Ram(kInitCount), 1u);  // initialisation once
  ASSERT_TRUE(d()->Play(0x12345678));
  Render(0.05);
  // The request is back at 0 once the code has been taken, and the count of one shows that the
  // routine did not run again for it.
  EXPECT_EQ(d()->GetRequest(), 0);
  EXPECT_EQ(Ram(kProcCount), 1u);
  // D0-D3: the code's bytes 0 to 3, D0 the lowest.
  for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(Ram(kLogD0 + 4 * r, 4), (0x12345678u >> (8 * r)) & 0xFF) << r;

  // With code_addr set only the code's low byte is stored and no routine runs.
  auto options = GameOptions();
  options.push_back({"code_addr", kCodeByte});
  Open("systemc", options);
  Render(0.05);
  ASSERT_TRUE(d()->Play(0x1234));
  Render(0.05);
  // kCodeByte is a CPU address, hence the subtraction to get a RAM offset. 0x1234 leaves 0x34
  // there.
  EXPECT_EQ(Ram(kCodeByte - 0xE00000, 1), 0x34u);
  EXPECT_EQ(Ram(kProcCount), 0u);
}

TEST_F(SegaC2Test, FrameInterruptArrivesSixtyTimesASecond) {
  Open("systemc");
  Render(1.0);
  // The count is read after one rendered second, with slack for frames cut off at either end.
  EXPECT_NEAR(static_cast<double>(Ram(kIrqCount)), 60.0, 2.0);
}

TEST_F(SegaC2Test, FmInterruptReachesLevelTwoOnlyWhenAsked) {
  for (int use : {0, 1}) {
    SCOPED_TRACE(use);
    auto options = GameOptions();
    options.push_back({"useIRQ2", use});
    Open("systemc", options);
    // The timer callback is called directly and nothing is rendered before the line is read, so
    // the program cannot change it in between. Event 1 raises the line if useIRQ2 is set, and
    // event 3 lowers it.
    d()->OnTimer(1);
    EXPECT_EQ(d()->GetCpu().GetLine(2), use ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
    d()->OnTimer(3);
    EXPECT_EQ(d()->GetCpu().GetLine(2), CPU_LINE_CLEAR);
  }
}

TEST_F(SegaC2Test, IoChipRegisters) {
  Open("systemc2", {{"pcm_size", 0x20000}});
  // Registers sit on every other byte, so register 7 is at 0x84000E and register 15 at 0x84001E.
  // Each gets 0x10 plus its number, which tells the registers apart when read back.
  for (uint32_t i = 0; i < 16; ++i) SegaC2Driver::WriteByte(0x840000 + 2 * i, 0x10 + i);
  // 8-11 read "SEGA"; 12 and 14 read register 14, 13 and 15 register 15.
  const char* sega = "SEGA";
  // These four were just written with 0x18 to 0x1B, so reading the letters shows that the writes
  // do not replace them.
  for (uint32_t i = 8; i < 12; ++i) EXPECT_EQ(SegaC2Driver::ReadByte(0x840000 + 2 * i), uint32_t(sega[i - 8]));
  EXPECT_EQ(SegaC2Driver::ReadByte(0x840000 + 2 * 12), 0x1Eu);
  EXPECT_EQ(SegaC2Driver::ReadByte(0x840000 + 2 * 13), 0x1Fu);
  // Register 15's bit 2 is set (0x1F): register 2 reads as written; clear it
  // and bit 6 shows the idle uPD7759.
  EXPECT_EQ(SegaC2Driver::ReadByte(0x840004), 0x12u);
  SegaC2Driver::WriteByte(0x84001E, 0x00);
  // The 0x12 written earlier with bit 6 added: 0x12 + 0x40 = 0x52.
  EXPECT_EQ(SegaC2Driver::ReadByte(0x840004), 0x52u);
}

TEST_F(SegaC2Test, OneBankMakesBankAndResetInert) {
  struct Case {
    int pcm_size;
    size_t bank;  // after register 7 = 0FCh
  };
  // 0x20000 is a single bank, so the bank stays 0. 0x80000 holds four, and the value written picks
  // the fourth, at 3 * 0x20000 = 0x60000.
  for (const Case& c : {Case{0x20000, 0}, Case{0x80000, 0x60000}}) {
    SCOPED_TRACE(c.pcm_size);
    Open("systemc2", {{"pcm_size", c.pcm_size}},
         {{"even.bin", Program().Half(true, 0x2000)}, {"pcm.bin", boardtest::Pattern(0x1000, 7)}});
    SegaC2Driver::WriteByte(0x84000E, 0xFC);
    EXPECT_EQ(d()->GetPcm()->GetBank(), c.bank);
    SegaC2Driver::WriteByte(0x84001C, 0x00);  // reset bit clear: the chip held in reset when it counts
    SegaC2Driver::WriteByte(0x880000, 0x00);  // data, then a start pulse
    // With one bank the reset write has no effect and the data byte starts the chip; with four the
    // chip is held in reset and stays idle.
    EXPECT_EQ(d()->GetPcm()->GetState() != upd7759::kIdle, c.pcm_size == 0x20000);
  }
}

TEST_F(SegaC2Test, WithoutSamplesTheChipTakesNoData) {
  Open("systemc2", {});
  // No pcm_size leaves the sample area empty although the chip itself exists. The same data write
  // that starts the chip in the one-bank case must then leave it idle.
  EXPECT_TRUE(d()->GetSamples().empty());
  SegaC2Driver::WriteByte(0x880000, 0x00);
  EXPECT_EQ(d()->GetPcm()->GetState(), upd7759::kIdle);
}

TEST_F(SegaC2Test, ToneAndStop) {
  auto options = GameOptions();
  options.push_back({"stop", 0x20});
  Open("systemc", options);
  Render(0.05);
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 200.0), ToneHz(), 4.0);
  ASSERT_TRUE(d()->Stop());
  // Stop goes out as an ordinary code, the title's stop option, so the program itself has to
  // silence the tone.
  EXPECT_EQ(d()->GetCode(), 0x20);
  // Only the end of the second is measured, which leaves the note time to fade.
  EXPECT_LT(boardtest::TailPeak(Render(1.0)), 2.0);
}

}  // namespace
