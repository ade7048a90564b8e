// The UPL boards with AY-3-8910-type PSGs: Mouser (a latch and a held IRQ,
// a 240 Hz NMI the program lowers itself), Ninja-Kun and Raiders 5 (the code
// in polled RAM), Super Elephant (a YM2149 and a patched start), and Nova
// 2001 and Penguin-Kun Wars (the game's own program under a boot program).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/upl/mouser_driver.h"
#include "drivers/upl/ninjakun_driver.h"
#include "drivers/upl/nova2001_driver.h"
#include "drivers/upl/penguinkun_driver.h"
#include "drivers/upl/superelephant_driver.h"
#include "drivers/upl/upl_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/upl/upl_psg_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using boardtest::Z80IfA;

using upltest::AyToneHz;
using upltest::AyToneStores;
using upltest::MouserProgram;
using upltest::NovaGame;
using upltest::PenguinGame;
using upltest::PollingProgram;
using upltest::SuperElephantProgram;
using upltest::kTonePeriod;

// Runs small Z80 programs on the boards and checks what the player and the program can see: RAM,
// latches, ports, chip registers and the pitch of the rendered sound. A test opens a title, then
// moves it on with Play, Stop or OnTimer; nothing the program has to do shows until Update or
// Render has given the processor time. The sound task is a single shared instance, so a test that
// opens several boards must go through Restart between them. The cpumem functions take no board
// argument and reach the one that is open.
struct UplTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_upl); }
  // The old task has to go before the new set-up. Driver pointers taken earlier are of no use
  // afterwards, so callers open and fetch the driver again.
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_upl);
  }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& program,
          const std::vector<std::pair<std::string, int>>& options = {}) {
    return OpenTitle<D>("upl", type, "uplfix", {{"prog.bin", program}}, {{"code", "prog.bin"}}, options);
  }
  // Returns the strongest frequency in the sound once it has settled. The level check comes first
  // because the peak of silence means nothing; it is an EXPECT since gtest's ASSERT macros cannot
  // be used in a function that returns a value.
  double TonePeak(double seconds) {
    const std::vector<double> out = Render(seconds);
    // Drops the first fifth of a second, in which the program is still polling and keying the
    // tone. `seconds` must therefore be above 0.2: a call with 0.6 leaves 0.4 s to measure.
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    return sigtest::PeakFrequency(tone, Rate(), 16384, 50.0, 0.0);
  }
};

TEST_F(UplTest, MouserNmiStaysHighUntilTheProgramLowersIt) {
  MouserDriver* d = Open<MouserDriver>("mouser", MouserProgram());
  ASSERT_NE(d, nullptr);
  auto count = [] { return cpumem_read8(0x2000); };
  EXPECT_EQ(count(), 0);  // the timer starts after the boot run
  // The timer only raises the line. The routine runs during the Update that follows, and as 2001h
  // is still 0 it returns without lowering it.
  d->OnTimer(MouserDriver::kNmiTimerId);
  d->Update(0.001, 44100.0);
  d->OnTimer(MouserDriver::kNmiTimerId);  // still high: no new edge
  d->Update(0.001, 44100.0);
  // Two timer calls but one rising edge, hence one count.
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_ASSERT);
  // The order matters: the flag makes later routines lower the line themselves, and the write to
  // 4000h releases the edge still held from above. Without that release the next timer call would
  // again be no edge.
  cpumem_write8(0x2001, 1);  // from now on the routine writes 4000h
  cpumem_write8(0x4000, 0);
  EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
  // Each pass is now a full raise and lower, so the count goes 1, 2, 3.
  for (int i = 0; i < 2; ++i) {
    d->OnTimer(MouserDriver::kNmiTimerId);
    d->Update(0.001, 44100.0);
  }
  EXPECT_EQ(count(), 3);
}

// Stop restarts the program from reset over silent tone periods.
TEST_F(UplTest, MouserStopResetsTheProgramAndZeroesTheTonePeriods) {
  MouserDriver* d = Open<MouserDriver>("mouser", MouserProgram());
  ASSERT_NE(d, nullptr);
  // Only the low byte reaches the latch: 110h becomes 10h, the code that MouserProgram answers
  // with its tone.
  ASSERT_TRUE(d->Play(0x110));
  EXPECT_EQ(d->GetLatch(), 0x10);
  EXPECT_EQ(cpumem_read8(0x3000), 0x10);
  // 2,000,000 / (16 x 256) is about 488.3 Hz.
  EXPECT_NEAR(TonePeak(0.5), AyToneHz(2000000.0), 4.0);
  ASSERT_TRUE(d->Stop());
  // The cycle counter begins again with the reset, so after Stop it holds the boot run alone. The
  // margin leaves room for the last instruction to run past the target.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), MouserDriver::kBootCycles, 30.0);
  // Registers 0 to 5 are the tone periods of the three channels, two registers each.
  for (int k = 0; k < 2; ++k)
    for (int reg = 0; reg < 6; ++reg) EXPECT_EQ(d->GetPsg(k)->GetRegister(reg), 0) << k << " " << reg;
  EXPECT_EQ(d->GetPsg(0)->GetRegister(8), 0x0F);  // the level stays
  EXPECT_EQ(d->GetLatch(), 0x10);
}

// Tells the two failures apart: kind 3 when the archive itself cannot be opened, kind 4 when it
// opens but lacks a listed file. In both cases Start fails yet leaves the driver in place, so its
// error can be read.
TEST_F(UplTest, MouserAndNinjaKunReportMissingFiles) {
  for (const char* type : {"mouser", "ninjakun"}) {
    SCOPED_TRACE(type);
    Restart();
    Entry("upl", type, "nothere", {{"code", "prog.bin"}});
    EXPECT_FALSE(Start());
    ASSERT_NE(task().GetDriver(), nullptr);
    EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
    // Finding the text at position 0 makes this a prefix test; what follows the prefix is only
    // required to name the archive.
    EXPECT_EQ(task().GetDriver()->GetErrorText().rfind("Archive open error: ", 0), 0u);
    EXPECT_NE(task().GetDriver()->GetErrorText().find("nothere"), std::string::npos);

    Restart();
    MakeArchive("uplfix", {{"prog.bin", MouserProgram()}});
    // The first item is present and only the second is missing, so one absent file is enough to
    // fail the start.
    Entry("upl", type, "uplfix", {{"code", "prog.bin"}, {"code", "missing.bin", 0x1000}});
    EXPECT_FALSE(Start());
    ASSERT_NE(task().GetDriver(), nullptr);
    EXPECT_EQ(task().GetDriver()->GetErrorKind(), 4);
    EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive not found: missing.bin");
  }
}

// Each board finds the code where the main processor leaves it and plays
// the tone at its PSG clock; "psg1_mix" is the chip at 8002h.
TEST_F(UplTest, NinjaKunBoardsPlayAtTheirClocks) {
  struct Case {
    const char* type;
    uint16_t poll;
    uint16_t psg;  // the chip written: 8000h or 8002h
    double clock;
    const char* title;
  };
  // Each program selects a register at `psg` and writes its data at `psg` + 1. Ninja Kun is run
  // once per chip, Raiders 5 on the second chip only.
  const Case cases[] = {
      {"ninjakun", 0xE001, 0x8000, 3000000.0, "NINJA KUN"},
      {"ninjakun", 0xE001, 0x8002, 3000000.0, "NINJA KUN"},
      {"raiders5", 0xA480, 0x8002, 1500000.0, "RAIDERS5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.psg));
    Restart();
    NinjaKunDriver* d = Open<NinjaKunDriver>(c.type, PollingProgram(0xF000, c.poll, AyToneStores(c.psg, c.psg + 1)),
                                             {{"psg1_mix", 40}, {"psg2_mix", 120}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), std::string(c.title));
    // The option numbers and chip indexes cross: "psg1_mix" sets chip 1 and "psg2_mix" chip 0. The
    // values 40 and 120 differ so that a swap would show.
    EXPECT_EQ(d->GetPsg(1)->GetVolume(0, 0), 40);
    EXPECT_EQ(d->GetPsg(0)->GetVolume(0, 0), 120);
    ASSERT_TRUE(d->Play(0x10));
    // 3,000,000 / 4096 is about 732.4 Hz and 1,500,000 / 4096 about 366.2 Hz, far enough apart for
    // a wrong clock to miss the 4 Hz margin.
    EXPECT_NEAR(TonePeak(0.6), AyToneHz(c.clock), 4.0);
    EXPECT_EQ(d->GetPsg(c.psg == 0x8000 ? 0 : 1)->GetRegister(0), kTonePeriod & 0xFF);
    // Stop works through the same byte as Play: it puts 0 where the program polls for its code.
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetImage()[c.poll], 0);
  }
}

TEST_F(UplTest, NinjaKunStatusPatchesAndChipReads) {
  Image program(0x8000);
  // Disables interrupts and jumps to itself, so the program changes no memory and what the image
  // holds comes from loading, patches and Play.
  program.emit({0xF3, 0x18, 0xFE});
  // Marks the addresses the two boards patch with bytes no patch writes. Ninja Kun turns 0140h and
  // 0390h into C9h (RET); Raiders 5 turns the other four into 00h (NOP) and leaves 0140h at 11h.
  program.at(0x0140).emit({0x11}).at(0x0390).emit({0x22}).at(0x0105).emit({0x33, 0x44}).at(0x019D).emit({0x55, 0x66});
  NinjaKunDriver* d = Open<NinjaKunDriver>("ninjakun", program.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x0140], 0xC9);
  EXPECT_EQ(d->GetImage()[0x0390], 0xC9);
  EXPECT_EQ(d->GetImage()[0x0105], 0x33);  // Raiders 5's patch only
  // These addresses answer fixed values, 2 and 0, whatever was written to them.
  cpumem_write8(0xA002, 0x77);
  cpumem_write8(0xA000, 0x77);
  EXPECT_EQ(cpumem_read8(0xA002), 2);
  EXPECT_EQ(cpumem_read8(0xA000), 0);
  EXPECT_EQ(cpumem_read8(0xA003), 0xFF);
  cpumem_write8(0x8002, 3);
  cpumem_write8(0x8003, 0x0A);
  EXPECT_EQ(cpumem_read8(0x8003), 0x0A);
  // Of 1A5h only A5h is passed on, at E001h; the upper 01h does not appear at E000h.
  ASSERT_TRUE(d->Play(0x1A5));
  EXPECT_EQ(d->GetImage()[0xE000], 0);
  EXPECT_EQ(d->GetImage()[0xE001], 0xA5);

  Restart();
  d = Open<NinjaKunDriver>("raiders5", program.bytes);
  ASSERT_NE(d, nullptr);
  for (uint16_t a : {0x0105, 0x0106, 0x019D, 0x019E}) EXPECT_EQ(d->GetImage()[a], 0) << a;
  EXPECT_EQ(d->GetImage()[0x0140], 0x11);
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(d->GetImage()[0xA480], 0x21);
}

// The start patched into the program clears the RAM and jumps to 05C1h,
// where the program polls the code.
TEST_F(UplTest, SuperElephantPatchedStartAndCode) {
  SuperElephantDriver* d = Open<SuperElephantDriver>("superelephant", SuperElephantProgram(), {{"ssg_mix", 100}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetMix(), 100);
  EXPECT_EQ(d->GetPsg()->GetType(), ssAY8910::kYM2149);
  EXPECT_EQ(d->GetCode()[0x036F], 0xC9);
  EXPECT_EQ(d->GetCode()[0x05B0], 0x10);
  EXPECT_EQ(d->GetCode()[0x05B1], 0x00);
  ASSERT_TRUE(d->Play(0x10));
  // The patched start must clear RAM before the code arrives. Were the clearing to come after
  // Play, it would wipe the 10h at 401Ah.
  EXPECT_EQ(d->GetRam(0x4099), 0);
  EXPECT_EQ(d->GetRam(0x401A), 0x10);
  EXPECT_NEAR(TonePeak(0.6), AyToneHz(2000000.0), 4.0);
  EXPECT_EQ(cpumem_read8(0x8001), 0x0F);  // register 8 was the last selected
  EXPECT_EQ(cpumem_read8(0xC123), 0xFF);
}

TEST_F(UplTest, Nova2001BootProgramCallsTheGameAndIdlesOnItsPort) {
  Nova2001Driver* d = Open<Nova2001Driver>("nova2001", NovaGame());
  ASSERT_NE(d, nullptr);
  // NovaGame puts this same pattern at 6000h; the board must show it at 7000h.
  const std::vector<uint8_t> pattern = boardtest::Pattern(0x1000, 7);
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), d->GetImage() + 0x7000));
  // NovaGame writes nothing at 0038h, so F5h (PUSH AF) there belongs to the boot program's
  // interrupt routine.
  EXPECT_EQ(d->GetImage()[0x0038], 0xF5);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run
  d->Update(0.01, 44100.0);
  EXPECT_EQ(d->GetImage()[0xE500], 0x77);  // the set-up ran
  // The idle loop's port read ends the call long before 30,000 cycles.
  const uint64_t before = d->GetCpu().ElapsedCycles();
  // The Update above has already paid for the set-up, so this one measures the idle loop alone.
  d->Update(0.01, 44100.0);
  EXPECT_LT(d->GetCpu().ElapsedCycles() - before, 100u);
  ASSERT_TRUE(d->Play(0x10));
  EXPECT_EQ(d->GetImage()[0xE400], 0x10);
  EXPECT_NEAR(TonePeak(0.6), AyToneHz(2000000.0), 4.0);
  EXPECT_EQ(d->GetImage()[0xC000], 0x0F);  // writes to the chips are kept
  // The game plays on PSG A only, so the other chip's first period register stays 0.
  EXPECT_EQ(d->GetPsg(1)->GetRegister(0), 0);
  cpumem_port_write(0x33, 0x5A);
  EXPECT_EQ(cpumem_port_read(0x33), 0x5A);
}

TEST_F(UplTest, PenguinKunSongTableAndStop) {
  PenguinKunDriver* d = Open<PenguinKunDriver>("pkunwar", PenguinGame());
  ASSERT_NE(d, nullptr);
  // The game has 76h (HALT) here; the board replaces it with a return.
  EXPECT_EQ(d->GetImage()[0x015D], 0xC9);
  EXPECT_EQ(d->GetImage()[0x0332], 0xC9);
  // Gives the boot program time to call 0147h, which points the log at C200h. `logged` means
  // nothing before that.
  Render(0.1);
  const uint8_t* log = d->GetImage() + 0xC200;
  // The game keeps its 16-bit log pointer at C100h, low byte first; less the start of the log it
  // gives the number of codes received so far.
  auto logged = [d] { return (d->GetImage()[0xC100] | d->GetImage()[0xC101] << 8) - 0xC200; };
  EXPECT_EQ(logged(), 0);
  // Play only leaves a request in two ports: 1 in F2h and the song number in F3h. The boot program
  // turns song 6 into the codes 2Ah, 2Bh and 2Ch, and 2Ah is the one that keys the tone.
  ASSERT_TRUE(d->Play(6));
  EXPECT_EQ(d->GetPorts()[0xF2], 1);
  EXPECT_EQ(d->GetPorts()[0xF3], 6);
  EXPECT_NEAR(TonePeak(0.6), AyToneHz(1500000.0), 4.0);
  ASSERT_EQ(logged(), 3);
  EXPECT_EQ(log[0], 0x2A);
  EXPECT_EQ(log[1], 0x2B);
  EXPECT_EQ(log[2], 0x2C);
  EXPECT_EQ(d->GetPorts()[0xF2], 0);  // the request taken
  // While it waits, each execute call ends at the port read.
  const uint64_t before = d->GetCpu().ElapsedCycles();
  d->Update(0.01, 44100.0);
  EXPECT_LT(d->GetCpu().ElapsedCycles() - before, 100u);

  // Stop is request 2. It sends FFh six times, so the log grows from 3 entries to 9, and F2h
  // returns to 0 once the request is taken.
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[0xF2], 2);
  Render(0.1);
  ASSERT_EQ(logged(), 9);
  for (int i = 3; i < 9; ++i) EXPECT_EQ(log[i], 0xFF) << i;
  EXPECT_EQ(d->GetPorts()[0xF2], 0);
}

// Compares the whole message, so the archive has to be named exactly as the entry gives it.
TEST_F(UplTest, PenguinKunWithoutArchiveFailsNamingTheArchive) {
  Entry("upl", "pkunwar", "nothere", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
}

}  // namespace
