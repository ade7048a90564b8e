/*
 * Runs a Z80 and 8039 test program pair on the System 16A driver and checks the tone from the
 * YM2151, the sample stream to the DAC and the ports that join the two processors. Each test opens
 * the board through the fixture. It then either renders audio and measures it, or calls the
 * driver's static port handlers as the processors would and reads the result back through getters.
 * The handlers take no driver argument, so a board has to be open before they are called. The last
 * test repeats a play and stop with S98 logging on and searches the finished log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpu_info.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_s16a_driver.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sega/s16a_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

// The archive is built once per test, so a test can open the board several times from it with
// different ROM lists or options.
struct S16ATest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    MakeArchive("s16afix", s16atest::Members());
  }
  // Leaving out the "sub" ROM gives a board without the 8039. A failed ASSERT returns from this
  // helper only, not from the test that called it.
  void Open(bool with_sub, std::vector<std::pair<std::string, int>> options = {}) {
    std::vector<boardtest::Rom> roms = {{"code", "main.bin"}, {"adpcm", "adpcm.bin"}};
    if (with_sub) roms.push_back({"sub", "sub.bin"});
    Entry("sega", "system16a", "s16afix", roms, options);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  SegaS16ADriver* d() { return driver<SegaS16ADriver>(); }
  // Writes YM2151 register 0x1B as the Z80 program does.
  void OutputPort(uint8_t v) {
    // Port 0x00 selects the register and port 0x01 writes its data, so the order matters. Bits 6
    // and 7 of the value are the ones that act on the 8039.
    SegaS16ADriver::Z80PortWrite(0x00, 0x1B);
    SegaS16ADriver::Z80PortWrite(0x01, v);
  }
};

TEST_F(S16ATest, ToneCodeKeysTheYm2151AndStreamsTheSampleRomToTheDac) {
  Open(true);
  Render(0.05);
  ASSERT_TRUE(d()->Play(s16atest::kToneCode));
  const std::vector<double> out = Render(0.5);
  // Register 0x28 is channel 0's key code: 0x4A is octave 4, note code 0xA.
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(d()->GetSubCommand(), 1);
  EXPECT_NEAR(sigtest::PeakFrequency(out, Rate(), 16384, 200.0), s16atest::ToneHz(), 4.0);

  // The last DAC bytes are consecutive sample-ROM bytes.
  const std::vector<uint8_t> rom = s16atest::SampleRom();
  const std::vector<uint8_t> log = d()->DacLog();
  ASSERT_EQ(log.size(), SegaS16ADriver::kDacLog);
  EXPECT_GT(d()->GetDacWrites(), 1000u);  // about 13,800 a second
  // The log keeps only the newest bytes, so its oldest entry is write number (writes - log size),
  // taken round the ROM. With 1,500 writes and a 256-byte log, that would be stream byte 1,244.
  // This holds because the stream starts at ROM byte 0 and writes each byte once.
  const size_t first = static_cast<size_t>((d()->GetDacWrites() - log.size()) % rom.size());
  for (size_t i = 0; i < log.size(); ++i) ASSERT_EQ(log[i], rom[(first + i) % rom.size()]) << i;
}

TEST_F(S16ATest, StopSendsCodeZeroWithAnNmiAndSilences) {
  Open(true);
  d()->Play(s16atest::kToneCode);
  Render(0.2);
  // Counted before Stop, so that the check after the tail sees only what the 8039 wrote from then
  // on.
  const uint64_t writes = d()->GetDacWrites();
  ASSERT_TRUE(d()->Stop());
  // The NMI handler ran inside Stop as far as its write of 0x1B, which ends
  // the Z80's run so that the 8039 answers.
  EXPECT_EQ(d()->GetPort(0x40), 0);
  EXPECT_EQ(d()->GetPort(0xC0), 0);
  EXPECT_EQ(d()->GetSubCommand(), 0);
  // Both control bits are high: the 8039 runs and its interrupt input is released.
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x1B), 0xC0);
  const std::vector<double> tail = Render(1.0);
  EXPECT_LT(d()->GetDacWrites() - writes, 50u);  // the 8039 waits again
  // Only the second half of the tail is measured, which leaves half a second for the note's
  // release to die away.
  EXPECT_LT(sigtest::AcRms(std::vector<double>(tail.begin() + tail.size() / 2, tail.end())), 1.0);
}

TEST_F(S16ATest, DriverInformationWithAndWithoutTheSubProgram) {
  for (bool with_sub : {true, false}) {
    SCOPED_TRACE(with_sub);
    Open(with_sub);
    const ssDriverInfo* info = task().GetDriverInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetTitle(), "SEGA SYSTEM16A");
    EXPECT_EQ(info->GetCpuCode(0), driver_cpu::kZ80);
    EXPECT_EQ(info->GetCpuCode(1), with_sub ? driver_cpu::kUPD7751 : driver_cpu::kNone);
    EXPECT_EQ(info->GetChipName(0), "YM2151");
    EXPECT_EQ(info->GetChipName(1), with_sub ? "uPD7751" : "");
    EXPECT_EQ(d()->HasSub(), with_sub);
    EXPECT_EQ(InMixer(d()->GetDac()), with_sub);
    // Closes the board so that the next pass starts from a new driver.
    task().OpenDriver(nullptr);
  }
}

TEST_F(S16ATest, ControlPortWithoutTheSubProgramOnlyStores) {
  Open(false);
  // With the 8039 present, 0xE1 would give command 7 (0xE1 >> 5) and set address bit 14. Both
  // staying 0 shows that the value is stored without being decoded.
  SegaS16ADriver::Z80PortWrite(0x80, 0xE1);
  EXPECT_EQ(d()->GetPort(0x80), 0xE1);
  EXPECT_EQ(d()->GetSampleAddress(), 0u);
  EXPECT_EQ(d()->GetSubCommand(), 0);
  EXPECT_EQ(SegaS16ADriver::Z80PortRead(0x80), 0xE1);
}

TEST_F(S16ATest, ControlPortBankBitsFollowThePcmSize) {
  struct Case {
    int pcm_size;
    uint8_t value;
    uint32_t address;
  };
  // Bits 2 to 4 are bank selects that act when low, so 0x1C picks the first bank. A select counts
  // only if the area is large enough for its bank: value 0x00 pulls all three low and gives
  // 0x18000 with 0x40000 bytes, but 0x08000 with 0x10000.
  const Case cases[] = {
      {0x20000, 0x1D, 0x04000},  // bit 0: address bit 14
      {0x20000, 0x1C, 0x00000},
      {0x20000, 0x18, 0x08000},  // bit 2 low
      {0x20000, 0x14, 0x10000},  // bit 3 low
      {0x20000, 0x0C, 0x18000},  // bit 4 low: the fourth 32 KB ROM
      {0x1FFFF, 0x0C, 0x00000},  // which a smaller area does not have
      {0x40000, 0x00, 0x18000},
      {0x10000, 0x00, 0x08000},  // only bit 2 applies
      {0x8000, 0x01, 0x04000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pcm_size);
    SCOPED_TRACE(c.value);
    Open(true, {{"pcm_size", c.pcm_size}});
    // Past what the sample address reaches, the area stops there.
    EXPECT_EQ(d()->GetPcmSize(), static_cast<size_t>(std::min(c.pcm_size, SegaS16ADriver::kMaxPcmSize)));
    // The low nibble is set first to show that the bank write leaves it alone: a bank of 0x18000
    // must read back as 0x1800F.
    SegaS16ADriver::SubPortWrite(0x104, 0x0F);  // expander bits stay
    SegaS16ADriver::Z80PortWrite(0x80, c.value);
    EXPECT_EQ(d()->GetSampleAddress(), c.address | 0x0F);
    EXPECT_EQ(d()->GetSubCommand(), c.value >> 5);
    task().OpenDriver(nullptr);
  }
}

TEST_F(S16ATest, SubPortsBuildTheAddressAndReadTheCommand) {
  Open(true);
  // Each port supplies one nibble, lowest first, and the upper bits of the value are dropped: 0xA5
  // gives 5, then 0xB, 0xC and 0x0F & 3 = 3, which makes 0x3CB5.
  SegaS16ADriver::SubPortWrite(0x104, 0xA5);
  SegaS16ADriver::SubPortWrite(0x105, 0x0B);
  SegaS16ADriver::SubPortWrite(0x106, 0x0C);
  SegaS16ADriver::SubPortWrite(0x107, 0x0F);  // only bits 12-13
  EXPECT_EQ(d()->GetSampleAddress(), 0x3CB5u);
  SegaS16ADriver::SubPortWrite(0x104, 0x02);
  SegaS16ADriver::SubPortWrite(0x105, 0x00);
  SegaS16ADriver::SubPortWrite(0x106, 0x00);
  SegaS16ADriver::SubPortWrite(0x107, 0x00);
  EXPECT_EQ(SegaS16ADriver::SubPortRead(0x120), s16atest::SampleRom()[2]);
  // The command travels in bits 5-7 of the Z80's write and arrives in bits 4-6 of the 8039's read,
  // with bit 7 set. Command 5 is written as 0xBC and read as 0xD0. The 0x1C keeps the bank at 0.
  for (int command = 0; command < 8; ++command) {
    SegaS16ADriver::Z80PortWrite(0x80, static_cast<uint8_t>(command << 5 | 0x1C));
    EXPECT_EQ(SegaS16ADriver::SubPortRead(0x102), (command << 4) | 0x80);
  }
  EXPECT_EQ(SegaS16ADriver::SubPortRead(0x111), 0);
  EXPECT_EQ(SegaS16ADriver::SubPortRead(0x101), 0xFF);
  EXPECT_EQ(SegaS16ADriver::SubPortRead(0x020), 0xFF);
}

TEST_F(S16ATest, SampleAddressPastTheAreaReadsZero) {
  Open(true, {{"pcm_size", 0x4000}});
  SegaS16ADriver::Z80PortWrite(0x80, 0x1D);  // address 0x4000: the area's end
  EXPECT_EQ(d()->GetSampleAddress(), 0x4000u);
  EXPECT_EQ(SegaS16ADriver::SubPortRead(0x120), 0);
  task().OpenDriver(nullptr);
  Open(true, {{"pcm_size", 0}});
  EXPECT_EQ(SegaS16ADriver::SubPortRead(0x120), 0);
  d()->Play(s16atest::kToneCode);
  Render(0.05);  // the 8039 streams from an empty area
  EXPECT_GT(d()->GetDacWrites(), 0u);
}

TEST_F(S16ATest, OutputPortHoldsAndReleasesThe8039) {
  Open(true);
  Render(0.01);      // past the program's own write of 0x1B
  OutputPort(0x80);  // bit 6 low: held
  EXPECT_TRUE(d()->IsSubHeld());
  const uint64_t cycles = d()->GetSub().ElapsedCycles();
  d()->Update(0.01, Rate());
  EXPECT_EQ(d()->GetSub().ElapsedCycles(), cycles);
  OutputPort(0xC0);  // released: reset once
  EXPECT_FALSE(d()->IsSubHeld());
  // A reset is counted only on the change from held to released, so repeating 0xC0 below adds
  // none.
  EXPECT_EQ(d()->GetSubResets(), 1u);
  OutputPort(0xC0);
  EXPECT_EQ(d()->GetSubResets(), 1u);
  d()->Update(0.01, Rate());
  // 0.01 s at the 8039's 400,000 cycles a second is 4,000 cycles; the last instruction may run
  // past that.
  EXPECT_GE(d()->GetSub().ElapsedCycles(), 4000u);
  // Bit 7 drives the 8039's interrupt input, low = asserted.
  OutputPort(0x40);
  EXPECT_EQ(d()->GetSub().GetLine(0), CPU_LINE_ASSERT);
  OutputPort(0xC0);
  EXPECT_EQ(d()->GetSub().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(S16ATest, ShortUpdatesRunOnlyTheProcessorWithCycles) {
  Open(true);
  const uint64_t z80 = d()->GetZ80().ElapsedCycles();
  const uint64_t sub = d()->GetSub().ElapsedCycles();
  // Three Z80 cycles at 4 MHz last only 0.3 of an 8039 cycle, which rounds down to none, so the
  // 8039 must not be run at all.
  d()->Update(3.0 / 4000000.0, Rate());  // z = 3, s = 0
  EXPECT_GT(d()->GetZ80().ElapsedCycles(), z80);
  EXPECT_EQ(d()->GetSub().ElapsedCycles(), sub);
  d()->Update(0.001, Rate());  // z = 4000, s = 400
  EXPECT_GE(d()->GetSub().ElapsedCycles() - sub, 400u);
}

struct S16ALogTest : S16ATest {
  void SetUp() override {
    // The log settings and hooks go in before the board is set up, so that the driver opened later
    // has a log writer.
    user.Config("s98enable", "1").Config("wave_dir", user.root());
    ssInstallS98Hooks();
    S16ATest::SetUp();
  }
};

TEST_F(S16ALogTest, S98LogHoldsTheToneAndStopClosesItFirst) {
  Open(true);
  S98Writer* log = d()->GetS98();
  ASSERT_NE(log, nullptr);
  Render(0.02);
  d()->Play(s16atest::kToneCode);
  Render(0.1);
  ASSERT_TRUE(d()->Stop());
  EXPECT_FALSE(log->IsOpen());
  // Register 0x08 is the key-on register, and 0x00 keys off channel 0. The chip holds this value
  // while the log must lack it, which proves that the log was closed before the silencing writes.
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x08), 0x00);  // keyed off after the close
  const std::vector<uint8_t> bytes = S98Log();
  ASSERT_GE(bytes.size(), 0x20u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "S983");
  // A log entry is the device byte, the register and the value.
  EXPECT_TRUE(mirl_test::S98Contains(bytes, {0x00, 0x28, 0x4A}));  // KC
  EXPECT_TRUE(mirl_test::S98Contains(bytes, {0x00, 0x1B, 0x40}));  // the 8039's interrupt through the output port
  EXPECT_FALSE(mirl_test::S98Contains(bytes, {0x00, 0x08, 0x00}));
}

}  // namespace
