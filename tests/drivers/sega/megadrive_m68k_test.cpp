/*
 * Checks the two-processor Mega Drive driver in two ways: through the sound task with small
 * made-up cartridges, and through its static helpers on plain buffers. The fixture's Open builds
 * an archive, starts a title and lets the driver boot it; a test then pokes ports, timers, Play or
 * Stop and reads back main memory, work RAM, Z80 RAM, interrupt lines and cycle counts. CPU 0 is
 * the 68000 and CPU 1 the Z80, and tests that release the Z80 bus by hand select CPU 0 again
 * before going on. Loops that open several titles drop each driver before the next one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sega/megadrive_m68k_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sega/megadrive_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using Driver = MegaDriveM68kAndZ80Driver;

struct MegaDriveTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  // Opens `type` over the cartridge through the sound task.
  bool Open(const std::string& type, const std::vector<uint8_t>& cart,
            const std::vector<std::pair<std::string, int>>& options = {}) {
    // The archive has to be in place before Start, which looks for cart.bin in it. On a false
    // return the reason is in the task's GetDriverErrorText.
    MakeArchive("mdfix", {{"cart.bin", cart}});
    Entry("megadrive", type, "mdfix", {{"code", "cart.bin"}}, options);
    return Start();
  }
  Driver* d() { return driver<Driver>(); }
  // Joins two bytes high byte first, as the 68000 stores a word. The address is a plain offset
  // into main memory, so a + 1 must still lie inside it.
  uint16_t MainWord(uint32_t a) { return uint16_t(d()->GetMain()[a] << 8 | d()->GetMain()[a + 1]); }
  // Keeps the low 16 bits, so a full 68000 address can be passed: 0xFFF26E reads offset 0xF26E.
  uint8_t Work(uint32_t a) { return d()->GetWork()[a & 0xFFFF]; }
  uint16_t WorkWord(uint32_t a) { return uint16_t(Work(a) << 8 | Work(a + 1)); }
};

// An empty cartridge whose reset code parks the 68000 (interrupts masked).
std::vector<uint8_t> Parked(size_t size = 0x10000) {
  Image p(size);
  // The 68000 takes its stack pointer from long 0 and its start address, 0x200, from long 4.
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  // MOVE #$2700,SR masks the interrupts; BRA.S then jumps to itself, as 0xFE is -2 counted from
  // 0x206 and gives 0x204.
  p.at(0x200).words({0x46FC, 0x2700, 0x60FE});
  return p.bytes;
}

// ---- End to end ------------------------------------------------------------

TEST_F(MegaDriveTest, AburnerBootsThroughItsPatchAndStopSilences) {
  ASSERT_TRUE(Open("aburner", mdtest::AburnerCartridge())) << task().GetDriverErrorText();
  ASSERT_NE(d(), nullptr);
  // The patch: level-1 vector, stub, idle loop in place of the masked loop.
  EXPECT_EQ(MainWord(0x66), 0x0000);
  EXPECT_EQ(MainWord(0x64 + 2), 0x0000);
  // 0x2F00 is MOVE.L D0,-(SP), the stub's first instruction. The level-1 vector at 0x64 leads
  // here, which is why its low word is 0x0000.
  EXPECT_EQ(MainWord(0x080000), 0x2F00);
  EXPECT_EQ(MainWord(0x005CC2), 0x46FC);
  // The cartridge had 0x2700 here. 0x2000 keeps supervisor mode but lowers the mask to 0; under
  // the old mask a level-1 interrupt would never reach the stub.
  EXPECT_EQ(MainWord(0x005CC4), 0x2000);
  EXPECT_TRUE(d()->IsZ80Running());
  // The Z80 program arrived and runs.
  EXPECT_EQ(0, std::memcmp(d()->GetZ80Ram(), mdtest::Z80Program().data(), mdtest::Z80Program().size()));

  d()->Play(1);
  // Play writes the code into the stub itself. By the end of the render its low byte must have
  // travelled on to the mailbox the Z80 polls.
  EXPECT_EQ(MainWord(0x080004), 0x0001);
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(d()->GetZ80Ram()[mdtest::kMailbox], 1);
  // The first 4000 samples are skipped so that the moment of key-on stays out of the measured
  // window.
  EXPECT_NEAR(sigtest::PeakFrequency(std::vector<double>(tone.begin() + 4000, tone.end()), Rate(), 16384, 50, 0),
              mdtest::ToneHz(), 3.0);
  d()->Stop();
  EXPECT_EQ(d()->GetRequestCode(), 0);
  const std::vector<double> quiet = Render(0.5);
  EXPECT_EQ(d()->GetZ80Ram()[mdtest::kMailbox], 0);
  // Only the second half is measured, since the tone sounds on until the Z80 has seen the new
  // code.
  const std::vector<double> tail(quiet.begin() + quiet.size() / 2, quiet.end());
  EXPECT_LT(sigtest::AcRms(tail), 50.0);  // the fmx engine keeps a DC level
}

TEST_F(MegaDriveTest, RecordsListTheTitlesWithTheirOptions) {
  const auto& records = ssDriverRegistry::GetInstance().GetRecords();
  auto family = records.find("megadrive");
  ASSERT_NE(family, records.end());
  EXPECT_EQ(family->second.size(), 251u + 63u);  // the 68000 player's and the Z80-only player's
  const ssDriverTypeRecord* ps4 = family->second.at("ps4");
  EXPECT_STREQ(ps4->titles[0], "PHANTASY STAR  - The end of the millennium - (Genesis)");
  EXPECT_STREQ(ps4->files[0].name, "code");
  EXPECT_STREQ(ps4->files[0].description, "main memory");
  // Options are looked up by position, so indexes 0 and 6 also pin their order.
  EXPECT_STREQ(ps4->options[0].name, "opn_mix");
  EXPECT_EQ(ps4->options[0].value, 304);
  EXPECT_STREQ(ps4->options[6].name, "pcm_lpf_order");
  EXPECT_STREQ(family->second.at("aburner")->titles[0], "AFTER BURNER (Genesis)");
  // This type is listed in the family, yet the 68000 driver's Create turns it down, as the next
  // test shows.
  EXPECT_NE(family->second.find("god"), family->second.end());
}

// ---- Factory and loading ---------------------------------------------------

TEST_F(MegaDriveTest, SubtypesOutsideTheTitleTableGetNoDriver) {
  // The name has to match in full and in case: "god" gets no driver although "gods" is title 77,
  // and "ABURNER" fails where "aburner" works.
  for (const char* type : {"god", "davidbaske", "nosuchgame", "ABURNER"}) {
    Entry("megadrive", type, "mdfix", {});
    EXPECT_EQ(Driver::Create(entry), nullptr) << type;
  }
  // A known title under another family name is refused too.
  Entry("megadriv", "aburner", "mdfix", {});
  EXPECT_EQ(Driver::Create(entry), nullptr);
  EXPECT_EQ(Driver::FindTitle("ultrcore"), 252);
  EXPECT_EQ(Driver::FindTitle("gods"), 77);
}

// Behind a 0x200-byte header, each 0x4000-byte block holds its odd bytes first and its even bytes
// in the second half. For block 0, source 0x2200 lands at main 0 and source 0x200 at main 1.
TEST(MegaDriveImage, InterleavedBlocksFillExactlyTheirLength) {
  for (int blocks : {1, 3}) {
    std::vector<uint8_t> buffer(Driver::kLoadSize, 0);
    buffer[0] = uint8_t(blocks);
    buffer[8] = 0xAA;
    buffer[9] = 0xBB;
    buffer[10] = 0x06;
    // Fills one block more than the header's count, so that a copy running past the count would
    // show up in main memory.
    for (int b = 0; b < blocks + 1; ++b)
      for (size_t i = 0; i < 0x4000; ++i) buffer[0x200 + b * 0x4000 + i] = uint8_t(i * 7 + b + 1);
    std::vector<uint8_t> main(Driver::kMainSize, 0);
    Driver::PlaceImage(buffer.data(), buffer.size(), main.data());
    for (int b = 0; b < blocks; ++b)
      for (size_t i = 0; i < 0x2000; i += 0x3FF) {
        EXPECT_EQ(main[b * 0x4000 + 2 * i], buffer[0x200 + b * 0x4000 + 0x2000 + i]);
        EXPECT_EQ(main[b * 0x4000 + 2 * i + 1], buffer[0x200 + b * 0x4000 + i]);
      }
    // The extra block must not arrive: the 0x4000 bytes after the last counted block stay zero.
    for (size_t a = size_t(blocks) * 0x4000; a < size_t(blocks + 1) * 0x4000; ++a) ASSERT_EQ(main[a], 0) << a;
  }
}

TEST(MegaDrivePatches, OneEntryPerTitleNumber) {
  size_t count = 0;
  const MegaDrivePatchEntry* table = Driver::PatchTable(count);
  ASSERT_EQ(count, 252u);
  std::set<int> seen;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_GE(table[i].title, 1);
    EXPECT_LE(table[i].title, 252);
    seen.insert(table[i].title);
  }
  // 252 entries, all from 1 to 252 and all different, leave no number missing or doubled.
  EXPECT_EQ(seen.size(), 252u);
}

// For gunstar the header text at 0x100 decides which address is patched: 0xBBA without it, 0xBEC
// with it. ORing the two bytes gives nonzero if either was written.
TEST(MegaDrivePatches, RevisionChoiceFollowsTheHeader) {
  std::vector<uint8_t> main(Driver::kMainSize, 0), work(Driver::kWorkSize, 0);
  Driver::ApplyPatches(Driver::FindTitle("gunstar"), main.data(), work.data());
  EXPECT_NE(main[0xBBA] | main[0xBBB], 0);
  EXPECT_EQ(main[0xBEC] | main[0xBED], 0);
  // A fresh buffer, or the first run's bytes at 0xBBA would still be there.
  std::vector<uint8_t> main2(Driver::kMainSize, 0);
  std::memcpy(&main2[0x100], "SEGA MEGA DRIVE", 15);
  Driver::ApplyPatches(Driver::FindTitle("gunstar"), main2.data(), work.data());
  EXPECT_EQ(main2[0xBBA] | main2[0xBBB], 0);
  EXPECT_NE(main2[0xBEC] | main2[0xBED], 0);
  // ps2: the work-RAM preset.
  Driver::ApplyPatches(Driver::FindTitle("ps2"), main.data(), work.data());
  EXPECT_EQ(work[0xD012], 0xFF);
}

// The titles whose frame vector is pointed at another of the game's own
// routines: the vector holds the routine's address, big-endian.
TEST(MegaDrivePatches, FrameVectorOfTheTitlesThatMoveIt) {
  const struct {
    const char* title;
    uint32_t target;
  } cases[] = {
      {"ps4", 0x00050A},       {"vectorman", 0x00080A}, {"vectorman2", 0x00080A},
      {"coolspot", 0x0D30BA},  {"batrobin", 0x007734},  {"sonickukls", 0x0005E4},
      {"crudebster", 0x000AD6}, {"mickmania", 0x005C80}, {"alien3", 0x011100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<uint8_t> main(Driver::kMainSize, 0), work(Driver::kWorkSize, 0);
    // Title numbers start at 1, so 0 means the name was not found; stopping here keeps that apart
    // from a wrong vector.
    ASSERT_NE(Driver::FindTitle(c.title), 0);
    Driver::ApplyPatches(Driver::FindTitle(c.title), main.data(), work.data());
    // The vector of interrupt level n lies at 0x60 + 4n, so 0x78 belongs to level 6.
    const uint32_t vector = uint32_t(main[0x78]) << 24 | uint32_t(main[0x79]) << 16 | uint32_t(main[0x7A]) << 8 | main[0x7B];
    EXPECT_EQ(vector, c.target);
  }
}

TEST_F(MegaDriveTest, ArchiveErrorsNameWhatIsMissing) {
  Entry("megadrive", "aburner", "nosuch", {{"code", "cart.bin"}});
  EXPECT_FALSE(Start());
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(task().GetDriverErrorText().rfind("Archive open error: ", 0), 0u) << task().GetDriverErrorText();
  MakeArchive("mdfix", {{"other.bin", Parked()}});
  Entry("megadrive", "aburner", "mdfix", {{"code", "cart.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: cart.bin");
}

TEST_F(MegaDriveTest, TruncatedImageReadsZeroAndFarOffsetsReadNothing) {
  MakeArchive("mdfix", {{"cart.bin", Parked(0x300)}, {"far.bin", std::vector<uint8_t>(16, 0x55)}});
  // The second file's 16 bytes would end at 0x80000000, just past the signed 32-bit range and far
  // beyond main memory. Opening must still succeed, and none of its 0x55 bytes may turn up.
  Entry("megadrive", "bk1", "mdfix", {{"code", "cart.bin"}, {"code", "far.bin", 0x7FFFFFF0}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  for (uint32_t a = 0x300; a < 0x800000; a += 0x1111) ASSERT_EQ(d()->GetMain()[a], 0) << a;
}

// ---- Bus and ports ---------------------------------------------------------

TEST_F(MegaDriveTest, PortsOfTheIoRange) {
  ASSERT_TRUE(Open("bk1", Parked()));
  EXPECT_GE(d()->GetM68k().ElapsedCycles(), 24000000u);  // the whole boot run
  // Bit 3 flips on each read, so a game waiting for either state gets on. The order of these three
  // reads matters.
  EXPECT_EQ(Driver::ReadIo(0xC00005), 0x08u);
  EXPECT_EQ(Driver::ReadIo(0xC00005), 0x00u);
  EXPECT_EQ(Driver::ReadIo(0xC00005), 0x08u);
  EXPECT_EQ(Driver::ReadIo(0xC00004), 0u);
  EXPECT_EQ(Driver::ReadIo(0xA11200), 0xFFu);
  EXPECT_EQ(Driver::ReadIo(0xA10001), 0u);
  EXPECT_EQ(Driver::ReadIo(0xA11100), 0u);  // held since construction
  // Play sets the request flag at 0xB00000 and the code at 0xB00002; writing 0 to the flag takes
  // the request back.
  d()->Play(0x1234);
  EXPECT_EQ(Driver::ReadIo(0xB00000), 1u);
  EXPECT_EQ(Driver::ReadIo(0xB00002), 0x1234u);
  Driver::WriteIo(0xB00000, 0);
  EXPECT_EQ(Driver::ReadIo(0xB00000), 0u);
  EXPECT_EQ(Driver::ReadIo(0xB00004), 0u);
}

TEST_F(MegaDriveTest, BusReleaseRunsTheZ80TwoHundredCycles) {
  ASSERT_TRUE(Open("bk1", Parked()));
  // The loop has to be in Z80 RAM before the release, because the release runs the Z80 at once.
  d()->GetZ80Ram()[0] = 0x18;  // JR $
  d()->GetZ80Ram()[1] = 0xFE;
  const uint64_t before = d()->GetZ80().ElapsedCycles();
  Driver::WriteIo(0xA11100, 0);
  cpumem_select_cpu(0);
  EXPECT_TRUE(d()->IsZ80Running());
  EXPECT_GE(d()->GetZ80().ElapsedCycles() - before, 200u);
  // JR $ takes 12 cycles a turn, so a run of 200 can only overshoot by part of a turn: 17 turns
  // make 204.
  EXPECT_LT(d()->GetZ80().ElapsedCycles() - before, 220u);
  Driver::WriteIo(0xA11100, 0x100);
  EXPECT_FALSE(d()->IsZ80Running());
}

TEST_F(MegaDriveTest, BankRegisterMovesAfterNineBitsAndStaysInsideMainMemory) {
  ASSERT_TRUE(Open("bk1", Parked()));
  // The bits go in lowest first: 1 + 4 + 8 + 64 = 0x4D. The offset must stay at 0 until the ninth
  // write.
  const int bits[9] = {1, 0, 1, 1, 0, 0, 1, 0, 0};  // 0x4D
  for (int i = 0; i < 8; ++i) d()->Z80Write(0x6000, uint8_t(bits[i]));
  EXPECT_EQ(d()->GetBankOffset(), 0);
  d()->Z80Write(0x6000, uint8_t(bits[8]));
  EXPECT_EQ(d()->GetBankOffset(), 0x4D * 0x8000);
  // 0x1FF x 0x8000 = 0xFF8000 lies past the end. The offset then becomes -1, and the Z80 reads
  // 0xFF in its window.
  for (int i = 0; i < 9; ++i) d()->Z80Write(0x6000, 1);  // 0x1FF: past the 8 MiB image
  EXPECT_EQ(d()->GetBankOffset(), -1);
  cpumem_select_cpu(1);
  EXPECT_EQ(cpumem_plain_read8(0x8000), 0xFFu);
  cpumem_select_cpu(0);
}

TEST_F(MegaDriveTest, ConsoleKindAndClocksFollowTheTitle) {
  struct Case {
    const char* type;
    const char* serial;  // at 0x180, or null
    uint32_t port;
    int clock;
    int rate;
  };
  // The port value, clock and frame rate all come from the title. For hyperdunk the serial in the
  // header picks between two sets, and sf2tb shows that the NTSC clock does not fix the rate at
  // 60.
  const Case cases[] = {
      {"bk1", nullptr, 0x00, Driver::kNtscClock, 60},
      {"punisher", nullptr, 0x80, Driver::kNtscClock, 60},
      {"timetrax", nullptr, 0xC0, Driver::kPalClock, 50},
      {"hyperdunk", "GM T-95083", 0x00, Driver::kNtscClock, 60},
      {"hyperdunk", "GM T-00000", 0xC0, Driver::kPalClock, 50},
      {"sf2tb", nullptr, 0x00, Driver::kNtscClock, 72},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> cart = Parked();
    if (c.serial) std::memcpy(&cart[0x180], c.serial, 10);
    ASSERT_TRUE(Open(c.type, cart)) << c.type;
    EXPECT_EQ(Driver::ReadIo(0xA10001), c.port) << c.type;
    EXPECT_EQ(d()->GetMasterClock(), c.clock) << c.type;
    EXPECT_NEAR(d()->GetFrameTimer()->period, 1.0 / c.rate, 1e-12) << c.type;
    task().ChangeDriver(nullptr, nullptr);
  }
}

TEST_F(MegaDriveTest, TimersOfTheTitle) {
  ASSERT_TRUE(Open("ed1", Parked()));
  EXPECT_EQ(d()->GetPacingTimer(), nullptr);
  EXPECT_EQ(d()->GetTitleTimer(), nullptr);
  task().ChangeDriver(nullptr, nullptr);
  ASSERT_TRUE(Open("starcruiser", Parked()));
  ASSERT_NE(d()->GetPacingTimer(), nullptr);
  // 0.000125 s is 8000 ticks a second.
  EXPECT_DOUBLE_EQ(d()->GetPacingTimer()->period, 0.000125);
  ASSERT_NE(d()->GetTitleTimer(), nullptr);
  EXPECT_DOUBLE_EQ(d()->GetTitleTimer()->period, 1.0 / 241.0);
}

TEST_F(MegaDriveTest, UpdateStepsAndSubDivisor) {
  ASSERT_TRUE(Open("bk1", Parked(), {{"sub_divs", 0}}));
  EXPECT_EQ(d()->GetSubDivs(), 20);  // no division by zero
  Driver::WriteIo(0xA11100, 0);
  cpumem_select_cpu(0);
  struct Case {
    int m, z, m_steps, z_steps;
  };
  // The expected counts fit steps of a quarter of the budget, rounded down but at least 1: 400
  // gives 4 steps of 100, 8 gives 4 of 2, and 7 gives 7 of 1. A budget of 0 takes no step.
  for (const Case& c : {Case{3, 2, 3, 2}, Case{0, 0, 0, 0}, Case{400, 0, 4, 0}, Case{0, 8, 0, 4}, Case{7, 3, 7, 3}}) {
    int ms = 0, zs = 0;
    d()->RunBudgets(c.m, c.z, &ms, &zs);
    EXPECT_EQ(ms, c.m_steps) << c.m;
    EXPECT_EQ(zs, c.z_steps) << c.z;
  }
  EXPECT_EQ(cpumem_current_cpu(), 0);
}

TEST_F(MegaDriveTest, SliceEndsOnTheDriverPortsAndTheZ80GoesOn) {
  // The loop writes 0xF01000 at once: the 68000's steps end early.
  Image p(0x10000);
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  // MOVE #$2000,SR / CLR.B $F01000 / BRA.S back: 0xF4 is -12 from 0x20C, which is 0x200.
  p.at(0x200).words({0x46FC, 0x2000, 0x4239, 0x00F0, 0x1000, 0x60F4});
  ASSERT_TRUE(Open("bk1", p.bytes));
  Driver::WriteIo(0xA11100, 0);
  cpumem_select_cpu(0);
  const uint64_t m0 = d()->GetM68k().ElapsedCycles(), z0 = d()->GetZ80().ElapsedCycles();
  d()->RunBudgets(4000, 4000, nullptr, nullptr);
  // The write cuts each of the 68000's steps short, so it stays far below its 4000 cycles while
  // the Z80 still gets its whole budget.
  EXPECT_LT(d()->GetM68k().ElapsedCycles() - m0, 400u);
  EXPECT_GE(d()->GetZ80().ElapsedCycles() - z0, 4000u);
}

TEST_F(MegaDriveTest, FrameInterruptOfAZ80WithInterruptsOff) {
  // goldenaxe3: level 6 and the Z80 frame interrupt; the Z80 keeps DI.
  Image p(0x10000);
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  p.at(0x78).long_be(0x300);
  p.at(0x200).words({0x46FC, 0x2000, 0x60FA});  // mask 0, loop
  p.at(0x300).words({0x52B9, 0x00FF, 0x0000, 0x4E73});  // ADDQ.L #1,$FF0000 / RTE
  ASSERT_TRUE(Open("goldenaxe3", p.bytes));
  uint8_t* z = d()->GetZ80Ram();
  const uint8_t prog[] = {0xF3, 0x31, 0x00, 0x1F, 0x18, 0xFE};  // DI / LD SP / JR $
  std::memcpy(z, prog, sizeof prog);
  z[0x38] = 0x3C;  // INC A at the interrupt (never reached)
  // The reset comes after the copy, so the Z80 starts at 0 with the new program in place.
  d()->GetZ80().Reset();
  cpumem_select_cpu(0);
  // Frames may have been counted during boot, so the test compares with this value. The handler
  // counts in a long, whose low word is at 0xFF0002.
  const uint32_t frames_before = uint32_t(WorkWord(0xFF0002));
  d()->OnTimer(Driver::kFrameTimerId);
  EXPECT_EQ(cpumem_current_cpu(), 0);
  d()->RunBudgets(1000, 0, nullptr, nullptr);
  EXPECT_EQ(uint32_t(WorkWord(0xFF0002)), frames_before + 1);  // level 6 taken
  EXPECT_EQ(d()->GetZ80().GetRegister(Z80_IFF1), 0);
  // DI takes one byte and LD SP three, so the loop is at 4. With a Z80 budget of 0 above, the Z80
  // can only have got there inside OnTimer.
  EXPECT_EQ(d()->GetZ80().GetRegister(Z80_PC), 4);  // still in its loop, no RST 38h
}

// ---- Per-title deliveries --------------------------------------------------

TEST_F(MegaDriveTest, PlayAndStopDeliveries) {
  struct Case {
    const char* type;
    bool stop;      // Stop instead of Play
    int code;
    uint32_t address;
    int bytes;      // 1 or 2
    uint16_t value;
    bool line1;     // 68000 line 1 raised
  };
  // Titles differ in how they pack the code. bk2 puts 1 in the high byte, so 5 becomes 0x0105;
  // tetrismn keeps only the low byte, so 0x0203 becomes 0x0103, while 0 is sent as plain 0; crying
  // stores the complement, so 0x12 becomes 0xED.
  const Case cases[] = {
      {"bk2", false, 5, 0x1FC006, 2, 0x0105, true},
      {"bk2", true, 0, 0x1FC006, 2, 0x0000, true},
      {"bk3", false, 5, 0x1FC006, 2, 0x0105, true},
      {"thor", false, 5, 0x2FF808, 2, 0x0105, true},
      {"thor", true, 0, 0x2FF808, 2, 0x0000, true},
      {"tetrismn", false, 0, 0x300006, 2, 0x0000, true},
      {"tetrismn", false, 0x0203, 0x300006, 2, 0x0103, true},
      {"crying", false, 0x12, 0xFFF26E, 1, 0xED, false},
      {"sonic1", false, 0x81, 0xFFF009, 1, 0x81, false},
      {"ed1", true, 0, 0x1FFF06, 2, 0x0FFF, true},
      {"gunstar", true, 0, 0xFFF809, 1, 0x01, false},
      {"ps2", false, 0x1234, 0xFFD003, 1, 0x34, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Open(c.type, Parked(0x400000))) << c.type;
    if (c.stop)
      d()->Stop();
    else
      d()->Play(c.code);
    // Addresses from 0xFF0000 up are work RAM, and those below are main memory.
    const uint16_t got = c.address >= 0xFF0000 ? (c.bytes == 2 ? WorkWord(c.address) : Work(c.address))
                                               : (c.bytes == 2 ? MainWord(c.address) : d()->GetMain()[c.address]);
    EXPECT_EQ(got, c.value) << c.type << (c.stop ? " stop" : " play");
    EXPECT_EQ(d()->GetM68k().GetLine(1) != 0, c.line1) << c.type;
    // The mailbox is checked only after Play; a Stop that fills it too has its own test below.
    if (!c.stop) {
      EXPECT_EQ(d()->GetRequestFlag(), 1) << c.type;
      EXPECT_EQ(d()->GetRequestCode(), uint16_t(c.code)) << c.type;
    }
    task().ChangeDriver(nullptr, nullptr);
  }
}

TEST_F(MegaDriveTest, StopAsPlayFillsTheMailbox) {
  ASSERT_TRUE(Open("gauntlet", Parked(0x400000)));
  d()->Play(0x0102);
  // Clears the flag Play left, so the 1 seen afterwards can only come from Stop, which here acts
  // like Play(0x13).
  Driver::WriteIo(0xB00000, 0);
  d()->Stop();
  EXPECT_EQ(d()->GetRequestFlag(), 1);
  EXPECT_EQ(d()->GetRequestCode(), 0x13);
  EXPECT_EQ(MainWord(0x0FFF06), 0x0013);
  EXPECT_NE(d()->GetM68k().GetLine(1), 0);
}

TEST_F(MegaDriveTest, FantasiaKeysOffOnlyBelowItsLimit) {
  for (int code : {0x0D, 0x0E, 0x20}) {
    ASSERT_TRUE(Open("fantasia", Parked(0x400000)));
    d()->GetFm()->Write(0, 0x28);
    d()->GetFm()->Write(1, 0xF1);  // key on channel 2
    d()->Play(code);
    // Code 0x0D changes the key register, while 0x0E and 0x20 leave the 0xF1 written above. The
    // code reaches main memory either way.
    EXPECT_EQ(d()->GetFm()->GetRegister(0x28) == 0xF1, code >= 0x0E) << code;
    EXPECT_EQ(MainWord(0x300014), uint16_t(code));
    task().ChangeDriver(nullptr, nullptr);
  }
}

TEST_F(MegaDriveTest, TimerBTitlesRaiseLevelFourOnTimerB) {
  ASSERT_TRUE(Open("chelnov", Parked()));
  // Calls the timer entry directly with id 2. The line must go up for chelnov and stay down for
  // bk1.
  d()->OnTimer(2);
  EXPECT_NE(d()->GetM68k().GetLine(4), 0);
  task().ChangeDriver(nullptr, nullptr);
  ASSERT_TRUE(Open("bk1", Parked()));
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetM68k().GetLine(4), 0);
}

TEST_F(MegaDriveTest, DynabrosWindowFromZ80RamStaysInsideMainMemory) {
  struct Case {
    uint8_t high, mid;
    int64_t offset;
  };
  // The two bytes form bits 16 to 23 and 8 to 15 of the offset of a 0x8000-byte window: 0x01, 0x02
  // gives 0x10200. 0x7F8000 still fits, ending exactly at 0x800000; 0x7F8100 would end at 0x800100
  // and gives -1.
  for (const Case& c : {Case{0x01, 0x02, 0x10200}, Case{0x7F, 0x80, 0x7F8000}, Case{0x7F, 0x81, -1}, Case{0xFF, 0xFF, -1}}) {
    ASSERT_TRUE(Open("dynabros", Parked(0x400000)));
    d()->GetZ80Ram()[0x1C00] = c.high;
    d()->GetZ80Ram()[0x1C01] = c.mid;
    d()->Play(3);
    EXPECT_EQ(d()->GetBankOffset(), c.offset) << int(c.high) << " " << int(c.mid);
    EXPECT_EQ(MainWord(0x3FFF06), 3);
    EXPECT_EQ(cpumem_current_cpu(), 0);
    task().ChangeDriver(nullptr, nullptr);
  }
}

TEST_F(MegaDriveTest, RequestFlagClearEndsTheSlice) {
  // MOVE.W #0,$B00000 / BRA back: every step stops at the write.
  Image p(0x10000);
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  p.at(0x200).words({0x33FC, 0x0000, 0x00B0, 0x0000, 0x60F6});
  ASSERT_TRUE(Open("bk1", p.bytes));
  // Sets the flag first, so that the program's write has something to clear.
  d()->Play(7);
  const uint64_t m0 = d()->GetM68k().ElapsedCycles();
  d()->RunBudgets(4000, 0, nullptr, nullptr);
  EXPECT_LT(d()->GetM68k().ElapsedCycles() - m0, 400u);
  EXPECT_EQ(d()->GetRequestFlag(), 0);
}

}  // namespace
