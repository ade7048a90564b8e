// Daisenpuu's stop runs with the memory state put back, Dark Mist's command
// block and shared interrupt (under "taito" and "seibu"), and Cyber Tank's
// two Y8950s with their ADPCM memories.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/seibu/seibu_family.h"
#include "drivers/taito/cybertnk_driver.h"
#include "drivers/taito/daisenpuu_driver.h"
#include "drivers/taito/darkmist_driver.h"
#include "drivers/taito/taito_family.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

void RegisterTaitoAndSeibu(ssDriverRegistry& registry) {
  ssRegisterFamily_taito(registry);
  ssRegisterFamily_seibu(registry);
}

struct OpmOplTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&RegisterTaitoAndSeibu); }
  template <typename D>
  D* Open(const std::string& family, const std::string& type, const std::vector<boardtest::Member>& members,
          const std::vector<boardtest::Rom>& roms) {
    return OpenTitle<D>(family, type, "oplfix", members, roms);
  }
};

// Daisenpuu: the program waits for FEh in C000h; each pass over it counts in
// B, stores B at C100h and writes FEh to port 10h.
std::vector<uint8_t> DaisenpuuProgram() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0xF0, 0xDF, 0x06, 0x00});
  p.emit({0x3A, 0x00, 0xC0, 0xFE, 0xFE, 0x20, 0xF9});        // 0006: wait for FEh
  p.emit({0x04, 0x78, 0x32, 0x00, 0xC1, 0x3E, 0xFE, 0xD3, 0x10, 0x18, 0xEF});  // count, OUT, loop
  return p.bytes;
}

TEST_F(OpmOplTest, DaisenpuuStopRunKeepsRamAndRestoresTheMemoryState) {
  for (const char* type : {"daisenpu", "daisenpuu"}) {
    SCOPED_TRACE(type);
    SetUpBoard(&RegisterTaitoAndSeibu);
    DaisenpuuDriver* d = Open<DaisenpuuDriver>("taito", type, {{"p.bin", DaisenpuuProgram()}}, {{"code", "p.bin"}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run
    // Port 10h gets a value the program never writes, so the read after the runs can tell a
    // restored port from one left at FEh.
    cpumem_port_write(0x10, 0x11);

    ASSERT_TRUE(d->Play(7));
    EXPECT_EQ(d->GetRam()[0], 7);
    EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);

    // Only the low byte is stored, so 106h leaves 6 in C000h. Neither 7 nor 6 gets the program
    // past its wait loop, so a nonzero C100h proves that FEh stood in C000h during the run and was
    // replaced by the code afterwards.
    ASSERT_TRUE(d->Play(0x106));
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 2000000.0, 50.0);
    EXPECT_EQ(d->GetRam()[0], 6);
    // RAM and the registers keep the runs' work; the port the runs wrote is
    // back as it was.
    EXPECT_NE(d->GetRam()[0x100], 0);
    EXPECT_EQ(d->GetRam()[0x100], d->GetCpu().GetRegister(Z80_B) & 0xFF);
    EXPECT_EQ(cpumem_port_read(0x10), 0x11);

    // The choice goes by the low byte: 306h counts as 6 and takes the run, while 107h counts as 7
    // and does not. The values on both sides of 2-6 and 24-26 pin the ends of the two ranges.
    for (int code : {2, 3, 4, 5, 24, 25, 26, 0x306}) EXPECT_TRUE(DaisenpuuDriver::TakesStopRun(code)) << code;
    for (int code : {0, 1, 7, 0xFE, 27, 0x107}) EXPECT_FALSE(DaisenpuuDriver::TakesStopRun(code)) << code;
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetRam()[0], 254);
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(OpmOplTest, DaisenpuuOpmAddressesAndTimerLine) {
  DaisenpuuDriver* d = Open<DaisenpuuDriver>("taito", "daisenpu", {{"p.bin", DaisenpuuProgram()}}, {{"code", "p.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(InMixer(d->GetOpm()));
  EXPECT_EQ(cpumem_read8(0xE005), 0);
  d->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

TEST_F(OpmOplTest, DarkMistCommandBlockAndSharedLine) {
  // The program is DI / JR $, so it never answers the interrupt; the line and flags change only
  // through the calls made below.
  DarkMistDriver* d = Open<DarkMistDriver>("taito", "darkmist", {{"p.bin", Image(0x2000).emit({0xF3, 0x18, 0xFE}).bytes}},
                                           {{"code", "p.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), DarkMistDriver::kDarkMist);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 3579545.0, 40.0);
  // The boot's 0x1000 waits for the program.
  EXPECT_EQ(d->GetImage()[0x4022], 0x90);
  EXPECT_EQ(cpumem_port_read(0x20), 2);

  // The code is split over two bytes, with 80h set in the upper one: 0123h gives 81h and 23h, as
  // the boot's 1000h gave 90h.
  ASSERT_TRUE(d->Play(0x0123));
  EXPECT_EQ(d->GetImage()[0x4021], 2);
  EXPECT_EQ(d->GetImage()[0x4022], 0x81);
  EXPECT_EQ(d->GetImage()[0x4023], 0x23);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);

  // Command and timer now pend together. The release drops bit 0 alone, 7 to 6, and the line has
  // to stay asserted until both port 13h and port 12h have been written; clearing it after the
  // first would lose the other request.
  d->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d->GetFlags(), 7u);
  d->OnTimer(kBoardFmIrqRelease);  // the chip's flag reset
  EXPECT_EQ(d->GetFlags(), 6u);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  cpumem_port_write(0x13, 0);  // the command taken
  EXPECT_EQ(cpumem_port_read(0x20), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  cpumem_port_write(0x12, 0);  // the timer taken
  EXPECT_EQ(d->GetFlags(), 0u);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);

  cpumem_port_write(0x00, 0x20);
  cpumem_port_write(0x01, 0xC7);
  EXPECT_EQ(cpumem_port_read(0x00), 0x20);  // stored as well
  EXPECT_EQ(cpumem_port_read(0x44), 0);
}

TEST_F(OpmOplTest, DarkMistVariantsByFamily) {
  struct Case {
    const char* family;
    const char* type;
    int variant;  // 0: no driver
    const char* title;
  } cases[] = {
      {"taito", "darkmist", 1, "DARK MIST"},
      {"taito", "panicr", 2, "PANIC ROAD"},
      {"seibu", "mustache", 3, "MUSTACHE BOY"},
      {"seibu", "darkmist", 0, ""},
      {"taito", "mustache", 0, ""},
  };
  // The last two rows pair a known type with the wrong family, which must not start. That is why
  // Start is not asserted here: a failed start counts as variant 0, and the driver is fetched only
  // after a successful one.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    SetUpBoard(&RegisterTaitoAndSeibu);
    MakeArchive("oplfix", {{"p.bin", Image(0x2000).emit({0xF3, 0x18, 0xFE}).bytes}});
    Entry(c.family, c.type, "oplfix", {{"code", "p.bin"}});
    const bool started = Start();
    DarkMistDriver* d = started ? driver<DarkMistDriver>() : nullptr;
    EXPECT_EQ(d ? d->GetVariant() : 0, c.variant);
    if (d) {
      EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    }
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(OpmOplTest, CyberTankChipsSidesAndAdpcmMemory) {
  const std::vector<uint8_t> pcm = boardtest::Pattern(0x2000, 5);
  CyberTankDriver* d = Open<CyberTankDriver>(
      "taito", "cybertnk",
      {{"p.bin", Image(0x8000).emit({0xF3, 0x18, 0xFE}).bytes}, {"a.bin", pcm}, {"b.bin", pcm}},
      {{"code", "p.bin"}, {"pcm1", "a.bin", 0x3F000}, {"pcm2", "b.bin", 0x1000}});
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 40000.0, 30.0);
  EXPECT_EQ(d->GetOpl(0)->GetOutputFormat(0), SS_OUTPUT_MONO32_RIGHT);
  EXPECT_EQ(d->GetOpl(1)->GetOutputFormat(0), SS_OUTPUT_MONO32_LEFT);
  EXPECT_TRUE(InMixer(d->GetOpl(0)));
  EXPECT_TRUE(InMixer(d->GetOpl(1)));
  EXPECT_EQ(d->GetOpl(0)->GetVolume(0, 0), 768);
  // The first item stops at the end of its memory: 0x1000 of its 0x2000.
  EXPECT_EQ(d->GetPcm(0)[0x3F000], pcm[0]);
  EXPECT_EQ(d->GetPcm(0)[0x3FFFF], pcm[0xFFF]);
  // Had the load wrapped round at 40000h instead of stopping, pcm[0x1000] would have landed here.
  EXPECT_EQ(d->GetPcm(0)[0x0000], 0);
  EXPECT_EQ(d->GetPcm(1)[0x1000], pcm[0]);
  EXPECT_EQ(d->GetPcm(1)[0x2FFF], pcm[0x1FFF]);

  EXPECT_EQ(cpumem_read8(0xA001), 0);
  // The code appears at A001h and the interrupt is raised in the same call. The program keeps
  // interrupts disabled, so the line is still held when it is checked.
  ASSERT_TRUE(d->Play(0x5A));
  EXPECT_EQ(cpumem_read8(0xA001), 0x5A);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_HOLD);
  cpumem_write8(0xB000, 0x33);
  EXPECT_EQ(cpumem_read8(0xB000), 0x33);
  ASSERT_TRUE(d->Stop());
  // This RAM is indexed by the full CPU address, unlike Daisenpuu's, where index 0 is C000h.
  EXPECT_EQ(d->GetRam()[0xA001], 246);
}

TEST_F(OpmOplTest, CyberTankWithoutItsArchiveDoesNotOpen) {
  // This test makes no archive before adding the entry, so the code item has nothing to load from.
  Entry("taito", "cybertnk", "nosuch", {{"code", "p.bin"}});
  EXPECT_FALSE(Start());
}

}  // namespace
