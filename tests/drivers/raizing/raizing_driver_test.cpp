/*
 * Runs miniature Z80 programs on the Raizing boards and checks how commands reach them and how
 * bank writes choose the ADPCM data and the ROM page. The programs copy each command they receive
 * to RAM near 0xC100, where a test reads it from the driver's image. ADPCM banking is checked
 * without listening: BankedPhrases puts a valid phrase entry only in chosen blocks, so PhrasePlays
 * succeeds only while the right block is banked in. Where Play or Stop just latches a command,
 * Update must run before the program's copy can be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/raizing/batrider_driver.h"
#include "drivers/raizing/raizing_driver.h"
#include "drivers/raizing/raizing_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/raizing/raizing_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using raizingtest::kToneCode;
using raizingtest::MahouProgram;

// ADPCM data whose 64 KB block b has an entry only for the phrases listed
// with it: samples 0x8000-0xFFFF of the block.
std::vector<uint8_t> BankedPhrases(size_t size, const std::vector<std::pair<int, int>>& block_phrase) {
  std::vector<uint8_t> rom(size, 0);
  for (const auto& [block, phrase] : block_phrase) {
    const size_t base = size_t(block) * 0x10000;
    // Each phrase has eight bytes in the table at the start of its block: phrase 1 of block 4 sits
    // at 0x40008. Phrases not listed keep a zero entry, which the chip does not start.
    uint8_t* e = rom.data() + base + 8 * size_t(phrase);
    // Start and end address, three bytes each with the high byte first: 0x008000 and 0x00FFFF.
    const uint8_t entry[6] = {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF};
    std::copy(entry, entry + 6, e);
    // Nibble 3 steps the ADPCM signal up and nibble B steps it down by the same code, so the data
    // swings both ways every four bytes instead of running to one limit.
    for (size_t i = 0x8000; i < 0x10000; ++i) rom[base + i] = (i & 4) ? 0xBB : 0x33;
  }
  return rom;
}

// Whether the chip starts `phrase` on voice 0 (stopped again afterwards).
bool PhrasePlays(ssMSM6295* oki, int phrase) {
  // The chip takes a start as two writes: bit 7 with the phrase number, then the voice in the high
  // nibble (0x10 is voice 0) and the attenuation in the low one.
  oki->Write(0, uint8_t(0x80 | phrase));
  oki->Write(0, 0x10);
  const bool playing = (oki->ReadStatus() & 1) != 0;
  // With bit 7 clear, bits 3 to 6 stop the four voices. A voice left running would make the next
  // call report the earlier phrase.
  oki->Write(0, 0x78);
  return playing;
}

// Battle Garegga's program in miniature: interrupt mode 1; RST 38h copies
// the latch (0xE01C) to 0xC100 and counts at 0xC101.
std::vector<uint8_t> GareggaProgram() {
  Image p(0x20000);
  p.emit({0xF3, 0x31, 0xF0, 0xDF, 0xED, 0x56, 0xFB, 0x18, 0xFE});  // DI / LD SP / IM 1 / EI / JR $
  // Reading the latch is what drops the interrupt line. Without that read the line would still be
  // up after EI, and the handler would be entered again on return.
  p.at(0x0038).emit({0xF5, 0x3A, 0x1C, 0xE0, 0x32, 0x00, 0xC1});   // PUSH AF / LD A,(E01Ch) / LD (C100h),A
  p.emit({0x3A, 0x01, 0xC1, 0x3C, 0x32, 0x01, 0xC1});               // INC (C101h) through A
  p.emit({0xF1, 0xFB, 0xED, 0x4D});                                 // POP AF / EI / RETI
  return p.bytes;
}

// Batrider's: the NMI handler copies ports 0x48 and 0x4A to 0xC100/0xC101.
std::vector<uint8_t> BatriderProgram() {
  // 0x40000 bytes make sixteen pages of 0x4000, the number that a four-bit page register can
  // select.
  Image p(0x40000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x18, 0xFE});
  // PUSH AF / IN A,(48h) / LD (C100h),A / IN A,(4Ah) / LD (C101h),A / POP AF / RETN. The DI at the
  // start does not hold off an NMI.
  p.at(0x0066).emit({0xF5, 0xDB, 0x48, 0x32, 0x00, 0xC1, 0xDB, 0x4A, 0x32, 0x01, 0xC1, 0xF1, 0xED, 0x45});
  return p.bytes;
}

// StartAs can be called again within a test, and d() looks the driver up on each call, so no
// pointer is kept across a restart. The region name is a parameter because Batrider calls its
// first ADPCM region "adpcm1".
struct RaizingTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_raizing); }
  bool StartAs(const char* type, const std::vector<uint8_t>& program, const std::vector<uint8_t>& adpcm,
               const char* region = "adpcm") {
    MakeArchive("rzfix", {{"code.bin", program}, {"adpcm.bin", adpcm}});
    Entry("raizing", type, "rzfix", {{"code", "code.bin", 0}, {region, "adpcm.bin", 0}});
    return Start();
  }
  RaizingDriver* d() { return driver<RaizingDriver>(); }
};

TEST_F(RaizingTest, BoardsTakeTheirTitleAndClocks) {
  const std::vector<std::tuple<const char*, const char*, size_t>> cases = {
      {"mahou", "MAHOU DAISAKUSEN", 0x80000}, {"bgaregga", "BATTLE GAREGGA", 0x100000}};
  // The ADPCM file is empty, so the size comes from the board and not from the data.
  for (const auto& [type, title, size] : cases) {
    ASSERT_TRUE(StartAs(type, MahouProgram(), {})) << type;
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), title);
    EXPECT_EQ(d()->GetAdpcmSize(), size);
    EXPECT_TRUE(InMixer(d()->GetOpm()));
    EXPECT_TRUE(InMixer(d()->GetOki()));
  }
}

TEST_F(RaizingTest, MahouPlayRunsTheStopThenWritesTheCommandAndBank) {
  const std::vector<uint8_t> adpcm = BankedPhrases(0x80000, {{4, 1}});  // block 4: offset 0x40000
  ASSERT_TRUE(StartAs("mahou", MahouProgram(), adpcm));
  EXPECT_EQ(d()->GetImage()[0xC001], 0xFE);  // the boot's flag
  const uint64_t before = d()->ElapsedCycles();
  ASSERT_TRUE(d()->Play(0x105));
  // Play itself runs the Z80 for the stop before it places the new command, so the cycle count has
  // moved on by the time it returns.
  EXPECT_GE(d()->ElapsedCycles() - before, uint64_t(RaizingDriver::kStopRunCycles));
  EXPECT_EQ(d()->GetImage()[0xC000], 0x05);
  EXPECT_EQ(d()->GetImage()[0xC001], 0x00);
  // Bit 8 of the code picks the upper half of the ADPCM data: 0x105 leaves command 0x05 and banks
  // in 0x40000, while 0x005 sends the same command with the lower half.
  EXPECT_TRUE(PhrasePlays(d()->GetOki(), 1));  // banked at 0x40000
  ASSERT_TRUE(d()->Play(0x005));
  EXPECT_FALSE(PhrasePlays(d()->GetOki(), 1));
  ASSERT_TRUE(d()->Play(0x100));  // not code 0: byte 0 from the upper bank
  EXPECT_EQ(d()->GetImage()[0xC000], 0x00);
  EXPECT_EQ(d()->GetImage()[0xC001], 0x00);
  EXPECT_TRUE(PhrasePlays(d()->GetOki(), 1));
  ASSERT_TRUE(d()->Play(0));
  // Only a whole code of 0 is the stop: the flag byte becomes 0x01 instead of 0x00, and the lower
  // bank returns.
  EXPECT_EQ(d()->GetImage()[0xC001], 0x01);
  EXPECT_FALSE(PhrasePlays(d()->GetOki(), 1));
  // The program's own bank register: bit 4 of 0xE00E.
  RaizingDriver::HandlerWrite(0xE00E, 0x10);
  EXPECT_TRUE(PhrasePlays(d()->GetOki(), 1));
  EXPECT_EQ(d()->GetImage()[0xE00E], 0x10);
  // The latch address is plain on this board.
  RaizingDriver::HandlerWrite(0xE01C, 0x42);
  EXPECT_EQ(RaizingDriver::HandlerRead(0xE01C), 0x42u);
  EXPECT_EQ(RaizingDriver::HandlerRead(0xE01D), 0u);
}

TEST_F(RaizingTest, GareggaLineStaysUntilTheLatchIsRead) {
  ASSERT_TRUE(StartAs("bgaregga", GareggaProgram(), {}));
  EXPECT_EQ(d()->GetImage()[0xC100], 0x55);  // the boot's command
  ASSERT_TRUE(d()->Play(0x42));
  // Play only latches the command and raises the line; the Z80 takes the interrupt during the
  // Update below.
  EXPECT_EQ(d()->GetLine(0), CPU_LINE_ASSERT);
  d()->Update(0.001, 0);
  EXPECT_EQ(d()->GetImage()[0xC100], 0x42);
  EXPECT_EQ(d()->GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d()->Stop());
  // No Update follows Stop, so the test reads the latch in the handler's place and can see which
  // address clears the line.
  EXPECT_EQ(RaizingDriver::HandlerRead(0xE01D), 0u);
  EXPECT_EQ(d()->GetLine(0), CPU_LINE_ASSERT);  // a read of 0xE01D is not the latch
  EXPECT_EQ(RaizingDriver::HandlerRead(0xE01C), 0xC6u);
  EXPECT_EQ(d()->GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(RaizingTest, GareggaBanksFourPhraseRangesAndTheZ80Window) {
  const std::vector<uint8_t> adpcm = BankedPhrases(0x100000, {{3, 1}, {5, 40}, {7, 70}, {9, 100}});
  std::vector<uint8_t> program = GareggaProgram();
  // A marker at 0x100 of each 16 KB page makes a read of 0x8100 tell which page is in the window.
  for (int page = 0; page < 8; ++page) program[size_t(page) * 0x4000 + 0x100] = uint8_t(0xA0 + page);
  ASSERT_TRUE(StartAs("bgaregga", program, adpcm));
  ssMSM6295* oki = d()->GetOki();
  for (int phrase : {1, 40, 70, 100}) EXPECT_FALSE(PhrasePlays(oki, phrase)) << phrase;
  // Each nibble banks one range of phrases: 0x53 gives phrase 1 block 3 and phrase 40 block 5, and
  // 0x97 gives phrase 70 block 7 and phrase 100 block 9.
  RaizingDriver::HandlerWrite(0xE006, 0x53);
  RaizingDriver::HandlerWrite(0xE008, 0x97);
  for (int phrase : {1, 40, 70, 100}) EXPECT_TRUE(PhrasePlays(oki, phrase)) << phrase;
  EXPECT_EQ(RaizingDriver::HandlerRead(0xE006), 0x53u);
  RaizingDriver::HandlerWrite(0xE008, 0x79);  // the nibbles swapped
  EXPECT_FALSE(PhrasePlays(oki, 70));
  EXPECT_FALSE(PhrasePlays(oki, 100));
  EXPECT_EQ(cpumem_read8(0x8100), 0xA2);  // page 2 after Open
  // The value written is not the page number itself: 0x0D brings in page 5, whose marker is 0xA5.
  RaizingDriver::HandlerWrite(0xE00A, 0x0D);
  EXPECT_EQ(d()->GetPage(), 5);
  EXPECT_EQ(cpumem_read8(0x8100), 0xA5);
}

// Shares the board set-up and StartAs of RaizingTest; its tests reach the driver through b().
struct BatriderTest : RaizingTest {
  BatriderDriver* b() { return driver<BatriderDriver>(); }
};

TEST_F(BatriderTest, CommandsArriveAtTwoPortsWithAnNmi) {
  ASSERT_TRUE(StartAs("batrider", BatriderProgram(), {}, "adpcm1"));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BATRIDER");
  EXPECT_EQ(b()->GetPorts()[0x48], 0x55);  // the boot's command
  EXPECT_EQ(b()->GetImage()[0xC100], 0x55);
  // The low byte goes to port 0x4A and ends up at 0xC101, while port 0x48 reads 0x00. Stop is told
  // apart by 0x01 at port 0x48.
  ASSERT_TRUE(b()->Play(0x1A3));
  b()->Update(0.001, 0);
  EXPECT_EQ(b()->GetImage()[0xC100], 0x00);
  EXPECT_EQ(b()->GetImage()[0xC101], 0xA3);
  ASSERT_TRUE(b()->Stop());
  b()->Update(0.001, 0);
  EXPECT_EQ(b()->GetImage()[0xC100], 0x01);
  EXPECT_EQ(b()->GetImage()[0xC101], 0x00);
}

TEST_F(BatriderTest, PortsBankThePagesAndBothChips) {
  std::vector<uint8_t> program = BatriderProgram();
  for (int page = 0; page < 16; ++page) program[size_t(page) * 0x4000 + 0x200] = uint8_t(0xB0 + page);
  ASSERT_TRUE(StartTitle("raizing", "batrider", "btfix",
                         {{"code.bin", program},
                          {"a1.bin", BankedPhrases(0x100000, {{3, 1}, {6, 100}})},
                          {"a2.bin", BankedPhrases(0x100000, {{2, 33}, {8, 64}})}},
                         {{"code", "code.bin", 0}, {"adpcm1", "a1.bin", 0}, {"adpcm2", "a2.bin", 0}}));
  BatriderDriver::PortWrite(0x88, 0x1B);  // only the low four bits
  EXPECT_EQ(b()->GetPage(), 0x0B);
  EXPECT_EQ(cpumem_read8(0x8200), 0xBB);
  EXPECT_EQ(BatriderDriver::PortRead(0x88), 0x1B);
  // Ports 0xC0 and 0xC2 bank the first chip, 0xC4 and 0xC6 the second, again one nibble per range:
  // 0x60 at 0xC2 gives phrase 100 block 6, and 0x20 at 0xC4 gives phrase 33 block 2.
  BatriderDriver::PortWrite(0xC0, 0x03);
  BatriderDriver::PortWrite(0xC2, 0x60);
  BatriderDriver::PortWrite(0xC4, 0x20);
  BatriderDriver::PortWrite(0xC6, 0x08);
  EXPECT_TRUE(PhrasePlays(b()->GetOki(0), 1));
  EXPECT_TRUE(PhrasePlays(b()->GetOki(0), 100));
  EXPECT_TRUE(PhrasePlays(b()->GetOki(1), 33));
  EXPECT_TRUE(PhrasePlays(b()->GetOki(1), 64));
  // The low nibble of 0xC4 is 0, so phrase 1 of the second chip looks in block 0, which has no
  // entry; the first chip's bank 3 must not leak into it.
  EXPECT_FALSE(PhrasePlays(b()->GetOki(1), 1));
}

}  // namespace
