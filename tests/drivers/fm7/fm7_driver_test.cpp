// The FM-7 player and the FM-7 Falcom player on hand-assembled 6809
// programs, zipped into a user's ROM folder and chosen through the registry
// as the player chooses a title.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/families/driver_families.h"
#include "drivers/fm7/fm7_driver.h"
#include "drivers/fm7/fm7_family.h"
#include "drivers/fm7/mucom_fmav_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/fm7/fm7_fixture.h"
#include "tests/drivers/fm7/m6809_asm.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"

namespace {

using boardtest::Rom;
using fm7test::Asm;

// Starts the two players on tiny 6809 programs and compares their RAM, latches, interrupt line,
// chip registers and rendered sound with expected values. Most tests build an archive, describe it
// with Entry, call Start and then fetch the running player as one of the two driver types. Some
// let the program answer a Play request; others keep the CPU in an idle loop and act as the
// program themselves through the static ReadIo and WriteIo. Those handlers take no player argument
// and reach the one started last, so the pointer has to be fetched again after each start.
// PsgRegister dumps all sixteen AY registers to return one, so reg must be 0 to 15.
uint8_t PsgRegister(ssAY8910* psg, int reg) {
  uint8_t regs[16] = {};
  psg->DumpRegisters(regs, 16, 0);
  return regs[reg];
}

using fm7test::FalcomProgram;
using fm7test::Fm77avProgram;
using fm7test::Fm7PsgProgram;
using fm7test::kBlock;
using fm7test::kFnum;

// Registers the FM-7 family for each test. The two accessors ask the fixture for the same running
// player as one type or the other, so a test has to use the one that matches its family and
// subtype.
struct Fm7Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_fm7); }
  FM7Driver* fm7() { return driver<FM7Driver>(); }
  MucomFMAVDriver* falcom() { return driver<MucomFMAVDriver>(); }
  // A program that only idles (BRA *) with the given items and options.
  void StartIdle(const std::string& family, const std::string& subtype, const std::vector<boardtest::Member>& extra,
                 const std::vector<Rom>& roms, const std::vector<std::pair<std::string, int>>& options = {}) {
    // The bytes 1A 50 are ORCC #$50, which masks IRQ and FIRQ, so an asserted line does not pull
    // the CPU out of the loop into memory that holds no handler. The two vector bytes are high
    // byte first: 0x1000.
    std::vector<boardtest::Member> members = {{"idle.bin", {0x1A, 0x50, 0x20, 0xFE}}, {"vec.bin", {0x10, 0x00}}};
    members.insert(members.end(), extra.begin(), extra.end());
    MakeArchive("fm7idle", members);
    std::vector<Rom> all = {{"code", "idle.bin", 0x1000}, {"code", "vec.bin", 0xFFFE}};
    // The caller's ROMs go in after the idle code and the vector, so a later one may cover 0xFFFE.
    // The start address does not depend on the vector, because init_pc gives it as well.
    all.insert(all.end(), roms.begin(), roms.end());
    std::vector<std::pair<std::string, int>> opts = {{"init_pc", 0x1000}};
    opts.insert(opts.end(), options.begin(), options.end());
    Entry(family, subtype, "fm7idle", all, opts);
    // A fatal failure here returns from StartIdle only; the calling test carries on with its next
    // line.
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  }
};

TEST_F(Fm7Test, Fm77avProgramKeysTheOpnAtItsClock) {
  MakeArchive("fm77av", {{"prog.bin", Fm77avProgram()}});
  Entry("fm77av", "generic", "fm77av", {{"code", "prog.bin", 0x1000}}, {{"init_pc", 0x1000}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  FM7Driver* d = fm7();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetModel(), FM7Driver::kFM77AV);
  EXPECT_TRUE(InMixer(d->GetOpn()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "FM77AV");
  EXPECT_EQ(task().GetDriverInfo()->GetCpuCode(0), driver_cpu::kM6809);
  ASSERT_TRUE(d->Play(0x04030201));
  // The play code is spread low byte first over 0xFD59 to 0xFD5C: 0x04030201 leaves 0x01 at the
  // first address and 0x04 at the last. The command stays 1 until the program answers, and nothing
  // has been rendered yet.
  EXPECT_EQ(d->GetRam()[0xFD59], 0x01);
  EXPECT_EQ(d->GetRam()[0xFD5C], 0x04);
  EXPECT_EQ(d->GetCommand(), 1);
  // The tone itself, at the half prescaler Open selects (0x2D, then 0x2E),
  // is the family tone table's fm77av row.
  Render(0.2);
  // In the OPN's key register the upper four bits are the operators and the low bits the channel,
  // so 0x10 keys a single operator of the first channel.
  EXPECT_EQ(d->GetOpn()->GetRegister(0x28), 0x10);
}

TEST_F(Fm7Test, Fm7ProgramPlaysThePsgAtItsClock) {
  MakeArchive("fm7psg", {{"prog.bin", Fm7PsgProgram()}});
  Entry("fm7", "generic", "fm7psg", {{"code", "prog.bin", 0x1000}}, {{"init_pc", 0x1000}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  FM7Driver* d = fm7();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(InMixer(d->GetPsg()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "FM-7");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "AY-3-8910");
  d->Play(1);
  // The square at 1,228,800 Hz / (16 x 256) is the family tone table's fm7
  // row.
  Render(0.2);
  EXPECT_EQ(PsgRegister(d->GetPsg(), 8), 0x0F);
  // Register 1 is the upper part of channel A's tone period, so 1 stands for 256. With a lower
  // part of 0 the square is 1,228,800 / 4096 = 300 Hz.
  EXPECT_EQ(PsgRegister(d->GetPsg(), 1), 0x01);
}

TEST_F(Fm7Test, BootAreaWritesByModel) {
  StartIdle("fm7", "generic", {}, {});
  FM7Driver* d = fm7();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPsg() != nullptr, true);
  EXPECT_EQ(d->GetOpn(), nullptr);
  // The four addresses bracket the protected block. 0xFE00 and 0xFFEF are its two ends and must
  // keep 0x39, the value they hold before any write; 0xFFF0 and 0xFFFF lie above it and take
  // theirs.
  FM7Driver::WriteIo(0xFFF0, 0x12);
  FM7Driver::WriteIo(0xFFFF, 0x34);
  FM7Driver::WriteIo(0xFE00, 0x56);
  FM7Driver::WriteIo(0xFFEF, 0x78);
  EXPECT_EQ(d->GetRam()[0xFFF0], 0x12);
  EXPECT_EQ(d->GetRam()[0xFFFF], 0x34);
  EXPECT_EQ(d->GetRam()[0xFE00], 0x39);
  EXPECT_EQ(d->GetRam()[0xFFEF], 0x39);
  FM7Driver::WriteIo(0xFD93, 0x81);  // model 0 has no switch
  FM7Driver::WriteIo(0xFE00, 0x56);
  EXPECT_EQ(d->GetRam()[0xFE00], 0x39);
  EXPECT_DOUBLE_EQ(d->GetClock(), 2000000.0);

  StartIdle("fm77av", "generic", {}, {});
  d = fm7();
  FM7Driver::WriteIo(0xFE10, 0x56);
  EXPECT_EQ(d->GetRam()[0xFE10], 0x39);
  // Bit 0 of 0xFD93 opens the block on this model: the same write that was dropped two steps
  // earlier now lands.
  FM7Driver::WriteIo(0xFD93, 0x01);
  FM7Driver::WriteIo(0xFE10, 0x56);
  EXPECT_EQ(d->GetRam()[0xFE10], 0x56);
  EXPECT_DOUBLE_EQ(d->GetClock(), 2000000.0);
  // Bit 7 lowers the clock, and because bit 0 is clear in 0x80 the block closes again. The next
  // write goes to 0xFE11 since 0xFE10 already holds 0x56 and could not show a dropped write.
  FM7Driver::WriteIo(0xFD93, 0x80);
  EXPECT_DOUBLE_EQ(d->GetClock(), 1600000.0);
  FM7Driver::WriteIo(0xFE11, 0x56);
  EXPECT_EQ(d->GetRam()[0xFE11], 0x39);
}

TEST_F(Fm7Test, CommandPortsTakeTheirLowBits) {
  StartIdle("fm77av", "generic", {}, {});
  FM7Driver* d = fm7();
  // The data byte has to come first: the address command takes what the data port holds as the
  // register number.
  FM7Driver::WriteIo(0xFD0E, 0x21);
  FM7Driver::WriteIo(0xFD0D, 0x07);  // two bits: 3, the address command
  EXPECT_EQ(d->GetMode(), 3);
  EXPECT_EQ(d->GetRegisterLatch(), 0x21);
  // The mode is shared by both command ports, so the 3 set through 0xFD0D is what an ignored value
  // on 0xFD15 leaves behind.
  FM7Driver::WriteIo(0xFD15, 0x05);  // 5 changes nothing
  EXPECT_EQ(d->GetMode(), 3);
  FM7Driver::WriteIo(0xFD15, 0x04);
  EXPECT_EQ(d->GetMode(), 4);
  // Mode 4 reads the OPN status; other reads of the I/O page.
  EXPECT_EQ(FM7Driver::ReadIo(0xFD16) & 0x7C, 0);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD04), 3u);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD15), 0xFFu);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD17), 0xFFu);  // status FFh OR F7h
  // The PSG of model 0: a register written through 0xFD0D / 0xFD0E, then
  // read back with command 1.
  StartIdle("fm7", "generic", {}, {});
  d = fm7();
  FM7Driver::WriteIo(0xFD0E, 0x08);
  FM7Driver::WriteIo(0xFD0D, 0x03);
  FM7Driver::WriteIo(0xFD0E, 0x09);  // in the address mode the data port sets the register
  EXPECT_EQ(d->GetRegisterLatch(), 0x09);
  // The latch was moved to 9 just above. It goes back to 8 while the address mode still holds,
  // since after command 0 the data port carries values again.
  FM7Driver::WriteIo(0xFD0E, 0x08);
  FM7Driver::WriteIo(0xFD0D, 0x00);
  FM7Driver::WriteIo(0xFD0E, 0x0B);
  FM7Driver::WriteIo(0xFD0D, 0x02);
  EXPECT_EQ(PsgRegister(d->GetPsg(), 8), 0x0B);
  FM7Driver::WriteIo(0xFD0D, 0x00);
  // Clears the data port before the read command, so that the 0x0B read back can only come from
  // the PSG's register.
  FM7Driver::WriteIo(0xFD0E, 0x00);
  FM7Driver::WriteIo(0xFD0D, 0x01);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD0E), 0x0Bu);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD16), 0xFFu);  // no OPN
}

// Status bits are active low: 0xFF means nothing is pending, 0xFB is the step timer (bit 2) and
// 0xF7 the OPN (bit 3). The test calls OnTimer itself to place each event exactly.
TEST_F(Fm7Test, StepTimerInterruptFollowsTheMaskAndHoldsUntilTheStatusRead) {
  StartIdle("fm77av", "generic", {}, {});
  FM7Driver* d = fm7();
  EXPECT_NEAR(d->GetStepTimer()->period, 1.0 / 491.52, 1e-15);
  d->OnTimer(FM7Driver::kStepTimerId);
  EXPECT_EQ(d->GetStatus(), 0xFF);
  EXPECT_FALSE(d->IsLineAsserted());
  // Bit 2 of 0xFD02 lets the step timer through; the same tick before this write left the status
  // and the line untouched.
  FM7Driver::WriteIo(0xFD02, 0x04);
  d->OnTimer(FM7Driver::kStepTimerId);
  EXPECT_EQ(d->GetStatus(), 0xFB);
  EXPECT_TRUE(d->IsLineAsserted());
  // Covers about five periods of 1/491.52 s. The idle program never reads the status, so the line
  // must still be up afterwards.
  Render(0.01);
  EXPECT_TRUE(d->IsLineAsserted());
  // This port shows only the OPN's bit: 0xFB OR 0xF7 is 0xFF, so a pending step timer is invisible
  // here, and reading it does not release the line.
  EXPECT_EQ(FM7Driver::ReadIo(0xFD17), 0xFFu);
  // This read does acknowledge: it returns the pending 0xFB, and afterwards the status is back at
  // 0xFF with the line down.
  EXPECT_EQ(FM7Driver::ReadIo(0xFD03), 0xFBu);
  EXPECT_EQ(d->GetStatus(), 0xFF);
  EXPECT_FALSE(d->IsLineAsserted());
  // The OPN's timers and its release.
  d->OnTimer(FM7Driver::kOpnTimerA);
  EXPECT_EQ(d->GetStatus(), 0xF7);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD17), 0xF7u);
  d->OnTimer(FM7Driver::kOpnRelease);
  EXPECT_EQ(d->GetStatus(), 0xFF);
  EXPECT_FALSE(d->IsLineAsserted());
  // The retrace signal alternates with its two periods.
  EXPECT_EQ(FM7Driver::ReadIo(0xFD12), 0xFFu);
  d->OnTimer(FM7Driver::kRetraceTimerId);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD12), 0xFEu);
  EXPECT_DOUBLE_EQ(d->GetRetraceTimer()->period, FM7Driver::kRetraceOn);
}

TEST_F(Fm7Test, SongRequestsCopyInsideTheirAreas) {
  // The song is as long as mdata_size, 0x2000 bytes, yet from 0xF000 only 0xFD00 - 0xF000 = 0xD00
  // of them fit below the I/O page.
  const std::vector<uint8_t> song = boardtest::Pattern(0x2000, 1);
  StartIdle("fm7", "generic", {{"s3.bin", song}}, {{"bgm", "s3.bin", 3}},
            {{"mdata_addr", 0xF000}, {"mdata_size", 0x2000}});
  FM7Driver* d = fm7();
  d->Play(3);
  // The test plays the program's part here: writing the song number back to 0xFD59 triggers the
  // copy and turns the command from 1 to 0.
  FM7Driver::WriteIo(0xFD59, 3);
  EXPECT_EQ(d->GetCommand(), 0);
  EXPECT_EQ(d->GetRam()[0xF000], song[0]);
  EXPECT_EQ(d->GetRam()[0xFCFF], song[0xCFF]);  // 0xD00 bytes, below the I/O page
  EXPECT_EQ(d->GetRam()[0xFE00], 0x39);
  // Unloaded and out-of-table numbers leave the command.
  for (uint8_t n : {uint8_t(4), uint8_t(64), uint8_t(0xFE)}) {
    d->Play(n);
    FM7Driver::WriteIo(0xFD59, n);
    EXPECT_EQ(d->GetCommand(), 1) << int(n);
  }
  // 0xFF answers the request without naming a song, so the command left at 1 by the loop's last
  // Play is cleared.
  FM7Driver::WriteIo(0xFD59, 0xFF);
  EXPECT_EQ(d->GetCommand(), 0);
  d->Stop();
  EXPECT_EQ(d->GetCommand(), 2);
  EXPECT_EQ(FM7Driver::ReadIo(0xFD58), 2u);

  // mdata_addr in the I/O page copies nothing but answers the request.
  StartIdle("fm7", "generic", {{"s3.bin", song}}, {{"bgm", "s3.bin", 3}}, {{"mdata_addr", 0xFE00}});
  d = fm7();
  d->Play(3);
  FM7Driver::WriteIo(0xFD59, 3);
  EXPECT_EQ(d->GetCommand(), 0);
  EXPECT_EQ(d->GetRam()[0xFE00], 0x39);
}

TEST_F(Fm7Test, InitiateRomMapsAt6000AndCodeStopsAtTheTop) {
  // Only 16 of the 64 bytes of top.bin fit from 0xFFF0, which makes top[15] the last one loaded.
  // The second copy, at 0x12345, lies wholly outside the 64 KiB, and the start must still succeed.
  const std::vector<uint8_t> rom = boardtest::Pattern(8192, 5), top = boardtest::Pattern(64, 9);
  StartIdle("fm77av", "generic", {{"irom.bin", rom}, {"top.bin", top}},
            {{"irom", "irom.bin", 0}, {"code", "top.bin", 0xFFF0}, {"code", "top.bin", 0x12345}});
  FM7Driver* d = fm7();
  EXPECT_EQ(d->GetRam()[0xFFFF], top[15]);
  const uint8_t ram = d->GetRam()[0x6000];
  // Writing 0 lays the 8 KiB ROM over 0x6000 to 0x7FFF and writing 1 uncovers the RAM again. The
  // reads go through cpumem_read8 because GetRam looks at the RAM array and not at what the CPU
  // sees.
  FM7Driver::WriteIo(0xFD10, 0);
  EXPECT_EQ(cpumem_read8(0x6000), rom[0]);
  EXPECT_EQ(cpumem_read8(0x7FFF), rom[0x1FFF]);
  FM7Driver::WriteIo(0xFD10, 1);
  EXPECT_EQ(cpumem_read8(0x6000), ram);
}

TEST_F(Fm7Test, LoadFailuresAndBadOptionsAreReported) {
  MakeArchive("fm7bad", {{"idle.bin", {0x20, 0xFE}}});
  Entry("fm7", "generic", "fm7bad", {{"code", "idle.bin", 0}, {"code", "missing.bin", 0x100}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: missing.bin");
  Entry("fm7", "generic", "nowhere", {{"code", "idle.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nowhere");
  // Negative counts and sizes, and a count at the top of the int range, must end in an error text
  // and not in a start.
  for (const auto& [name, value] : std::vector<std::pair<std::string, int>>{
           {"mdata_num", -1}, {"mfile_size", -2}, {"mdata_num", 0x7FFFFFFF}}) {
    Entry("fm7", "generic", "fm7bad", {{"code", "idle.bin", 0}}, {{name, value}});
    EXPECT_FALSE(Start()) << name;
    EXPECT_NE(task().GetDriverErrorText().find("Invalid option"), std::string::npos);
  }
  // Another subtype of the tags is not this player's.
  Entry("fm7", "other", "fm7bad", {});
  EXPECT_EQ(FM7Driver::Create(entry), nullptr);
  EXPECT_EQ(MucomFMAVDriver::Create(entry), nullptr);
}

// ---- The Falcom player -----------------------------------------------------

// The fmsyn OPN engine (the default) plays 16 cents sharp at this clock with
// the /6 prescaler; the mailbox path is checked on the fmx engine.
struct FalcomFmxTest : Fm7Test {
  void SetUp() override {
    // The engine choice is written before the base SetUp, so that it is in place before any board
    // is started.
    user.Config("ym2203_type", "4");
    Fm7Test::SetUp();
  }
};

TEST_F(FalcomFmxTest, YsavProgramKeysTheOpnThroughItsMailbox) {
  Asm program = FalcomProgram();
  MakeArchive("ysav", {{"prog.bin", program.Build(0x1000, 0x1200)},
                       {"vec.bin", program.Build(0xFFFE, 0x10000)},
                       {"song1.bin", fm7test::FalcomSong()}});
  // The program and its vector are two slices of one assembly. No init_pc is given, so this start
  // relies on the vector at 0xFFFE.
  Entry("mucomfm", "ysav", "ysav", {{"code", "prog.bin", 0x1000}, {"code", "vec.bin", 0xFFFE}, {"bgm", "song1.bin", 1}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  MucomFMAVDriver* d = falcom();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetForm(), MucomFMAVDriver::kYsAv);
  EXPECT_EQ(d->GetPsg(), nullptr);
  EXPECT_TRUE(InMixer(d->GetOpn()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MUCOM FM");
  ASSERT_TRUE(d->Play(0x1010));  // part 1, song 1
  Render(0.2);
  EXPECT_EQ(d->GetMailbox()[0], 0);  // the program took the request
  EXPECT_EQ(d->GetRam()[0x4000], 0xB0);
  const std::vector<double> tone = Render(1.6);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  // A tolerance of 5 cents is narrower than the 16 cents by which the default engine is off, so
  // this check depends on the engine set in SetUp.
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, Rate(), 65536, 50.0), fm7test::FalcomHz()), 0.0, 5.0);
  // Form 1's step timer never interrupts.
  EXPECT_EQ(d->GetInterruptCount(), 0);
  ASSERT_TRUE(d->Stop());
  // Half a second leaves the voices time to die away; only the tail of it has to be quiet.
  const std::vector<double> after = Render(0.5);
  EXPECT_LT(boardtest::TailPeak(after), 2.0);
}

TEST_F(Fm7Test, FalcomPlayCodeAndPartFiveStopsTheYsTimer) {
  StartIdle("mucomfm", "ys", {}, {});
  MucomFMAVDriver* d = falcom();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->GetPsg(), nullptr);
  EXPECT_NE(d->GetOpn(), nullptr);
  // The play code is read as hex digits: 3 is the part, 45 the song and 6 the last mailbox byte.
  // Byte 0 is the request flag.
  d->Play(0x3456);
  EXPECT_EQ(d->GetMailbox()[0], 1);
  EXPECT_EQ(d->GetMailbox()[1], 3);
  EXPECT_EQ(d->GetMailbox()[2], 0x45);
  EXPECT_EQ(d->GetMailbox()[3], 6);
  EXPECT_EQ(MucomFMAVDriver::ReadIo(0xFD85), 6u);
  EXPECT_EQ(MucomFMAVDriver::ReadIo(0xFD80), 1u);
  // Reading 0xFD80 takes the request: the first read gives 1 and clears it, so a program polling
  // the port sees each request once.
  EXPECT_EQ(MucomFMAVDriver::ReadIo(0xFD80), 0u);

  ssTimer* timer = d->GetStepTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_DOUBLE_EQ(timer->period, 1.0 / 240.0);
  Render(0.1);
  const int before = d->GetInterruptCount();
  // 0.1 s at 240 Hz is 24 interrupts; the margin of 2 allows for where the ticks fall in the
  // rendered blocks.
  EXPECT_NEAR(before, 24, 2);
  d->Play(0x5000);
  EXPECT_EQ(MucomFMAVDriver::ReadIo(0xFD82), 5u);
  Render(0.2);
  // Exact equality is meant: 0.2 s would add 48 interrupts if the timer still ran. The later
  // request for part 2 has to bring the old rate back.
  EXPECT_EQ(d->GetInterruptCount(), before);
  d->Play(0x2000);
  EXPECT_EQ(MucomFMAVDriver::ReadIo(0xFD82), 2u);
  Render(0.1);
  EXPECT_NEAR(d->GetInterruptCount() - before, 24, 2);
}

TEST_F(Fm7Test, FalcomCommandPairsAndCopiesToY) {
  const std::vector<uint8_t> part = boardtest::Pattern(0x8000, 2), song = boardtest::Pattern(0x4000, 4);
  // Part 1 and song 0x23 (35) are the ones requested below. Part 8 and song 128 are numbers past
  // the tables, and the start must get through them.
  StartIdle("fm7", "xanadu2", {{"p1.bin", part}, {"s35.bin", song}}, {{"prog", "p1.bin", 1}, {"bgm", "s35.bin", 0x23},
                                                                     {"prog", "p1.bin", 8}, {"bgm", "s35.bin", 128}});
  MucomFMAVDriver* d = falcom();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetOpn(), nullptr);
  // 3, 0 selects the register in the data latch; 2, 0 writes the value.
  MucomFMAVDriver::WriteIo(0xFD0E, 8);
  MucomFMAVDriver::WriteIo(0xFD0D, 3);
  MucomFMAVDriver::WriteIo(0xFD0D, 0);
  MucomFMAVDriver::WriteIo(0xFD0E, 0x0C);
  MucomFMAVDriver::WriteIo(0xFD0D, 2);
  // The value reaches the PSG on this 0, not on the 2 before it. The other player writes on the 2
  // already, so the two command sequences are not interchangeable.
  MucomFMAVDriver::WriteIo(0xFD0D, 0);
  EXPECT_EQ(PsgRegister(d->GetPsg(), 8), 0x0C);
  // 3, 2 without the 0 only selects the address.
  MucomFMAVDriver::WriteIo(0xFD0E, 9);
  MucomFMAVDriver::WriteIo(0xFD0D, 3);
  MucomFMAVDriver::WriteIo(0xFD0E, 0x05);
  MucomFMAVDriver::WriteIo(0xFD0D, 2);
  EXPECT_EQ(PsgRegister(d->GetPsg(), 9), 0x00);
  EXPECT_EQ(PsgRegister(d->GetPsg(), 8), 0x0C);
  // Without an OPN its port writes nothing and reads FFh.
  MucomFMAVDriver::WriteIo(0xFD15, 3);
  EXPECT_EQ(MucomFMAVDriver::ReadIo(0xFD16), 0xFFu);

  // Copies of the requested part and song to Y; near the top they stop at
  // the end of memory.
  d->Play(0x1230);
  cpu_set_int(&m6809_info, CPU_INFO_REGISTER + M6809_Y, 0x2000);
  MucomFMAVDriver::WriteIo(0xFD83, 0);
  EXPECT_EQ(d->GetRam()[0x2000], part[0]);
  EXPECT_EQ(d->GetRam()[0x9FFF], part[0x7FFF]);
  cpu_set_int(&m6809_info, CPU_INFO_REGISTER + M6809_Y, 0xC000);
  MucomFMAVDriver::WriteIo(0xFD84, 0);
  EXPECT_EQ(d->GetRam()[0xC000], song[0]);
  // The copy runs through to 0xFFFF, past the I/O page at 0xFD00, where the other player's song
  // copy stops.
  EXPECT_EQ(d->GetRam()[0xFFFF], song[0x3FFF]);
  cpu_set_int(&m6809_info, CPU_INFO_REGISTER + M6809_Y, 0xFFF0);
  MucomFMAVDriver::WriteIo(0xFD83, 0);
  // From 0xFFF0 there is room for 16 bytes, so part[15] is the last one copied.
  EXPECT_EQ(d->GetRam()[0xFFFF], part[15]);
  // A part past the eight slots copies nothing.
  d->Play(0x9000);
  cpu_set_int(&m6809_info, CPU_INFO_REGISTER + M6809_Y, 0x2000);
  MucomFMAVDriver::WriteIo(0xFD83, 0);
  EXPECT_EQ(d->GetRam()[0x2000], part[0]);
  // Form 5 interrupts on its step timer.
  d->OnTimer(MucomFMAVDriver::kStepTimerId);
  EXPECT_GT(d->GetInterruptCount(), 0);
}

TEST_F(Fm7Test, FalcomFormsBySubtype) {
  // The timer flag says that a step timer exists, not that it interrupts: ysav has one, yet its
  // interrupt count stays 0 while it plays.
  struct Case {
    const char* family;
    const char* subtype;
    MucomFMAVDriver::Form form;
    bool psg, opn, timer;
  };
  const Case cases[] = {
      {"mucomfm", "ysav", MucomFMAVDriver::kYsAv, false, true, true},
      {"mucomfm", "ys", MucomFMAVDriver::kYs, true, true, true},
      {"fm77av", "xanadu", MucomFMAVDriver::kXanaduAv, false, true, false},
      {"fm7", "xanadu", MucomFMAVDriver::kXanadu, true, false, true},
      {"fm7", "xanadu2", MucomFMAVDriver::kXanadu2, true, false, true},
  };
  // Each pass starts a new board, so the player is fetched inside the loop. The same family tag
  // can lead to either player: fm7 with xanadu gives this one, fm7 with generic the other.
  for (const Case& c : cases) {
    StartIdle(c.family, c.subtype, {}, {});
    MucomFMAVDriver* d = falcom();
    ASSERT_NE(d, nullptr) << c.subtype;
    EXPECT_EQ(d->GetForm(), c.form);
    EXPECT_EQ(d->GetPsg() != nullptr, c.psg);
    EXPECT_EQ(d->GetOpn() != nullptr, c.opn);
    EXPECT_EQ(d->GetStepTimer() != nullptr, c.timer);
    EXPECT_NE(ssDriverRegistry::GetInstance().FindRecord(c.family, c.subtype), nullptr);
  }
}

// The program's own family table lists both players.
TEST(Fm7ProgramDrivers, ProgramTableRegistersTheFm7Family) {
  // The registry is one object for the whole process and may hold what earlier tests registered.
  // It is emptied first so that the factory counts below are those of the program's own table.
  ssDriverRegistry::GetInstance().Clear();
  ssRegisterProgramDrivers();
  const ssDriverRegistry& r = ssDriverRegistry::GetInstance();
  const ssDriverTypeRecord* fm7 = r.FindRecord("fm7", "generic");
  ASSERT_NE(fm7, nullptr);
  EXPECT_STREQ(fm7->titles[0], "Fujitsu FM-7 / FM-77");
  EXPECT_STREQ(fm7->options[5].name, "psg_mix");
  const ssDriverTypeRecord* av = r.FindRecord("fm77av", "generic");
  ASSERT_NE(av, nullptr);
  // Options are looked up by position, so adding or moving one ahead of these shifts the index.
  // The mix option is at 6 here and at 5 in the fm7 record.
  EXPECT_STREQ(av->options[6].name, "ssg_mix");
  EXPECT_EQ(av->options[6].value, 136);
  EXPECT_STREQ(av->files[1].name, "irom");
  EXPECT_NE(r.FindRecord("mucomfm", "ys"), nullptr);
  EXPECT_NE(r.FindRecord("fm7", "xanadu2"), nullptr);
  EXPECT_EQ(r.GetFactories("fm7").size(), 2u);
  EXPECT_EQ(r.GetFactories("mucomfm").size(), 1u);
}

// The command-line renderer plays the zipped FM77AV program into a WAV.
TEST_F(Fm7Test, RendererPlaysTheFm77avProgram) {
  MakeArchive("fm77avdemo", {{"prog.bin", Fm77avProgram()}});
  uint32_t rate = 0;
  const std::vector<double> left = RenderWithTool(
      "--archive fm77avdemo --family fm77av --type generic --rom code:0x1000:prog.bin --option init_pc=0x1000 --code 1",
      2.0, rate);
  ASSERT_GE(left.size(), 32768u);
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  // The divisor is 36, half of the 72 that the /6 prescaler gives. With the prescaler left at /6
  // the tone would be an octave lower, 1200 cents away from the expected pitch.
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(left, rate, 32768, 50.0),
                             fm7test::OpnHz(kBlock, kFnum, 1228800.0, 36.0)),
              0.0, 5.0);
}

}  // namespace
