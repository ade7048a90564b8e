/*
 * Runs the System 24 driver on a made-up disk image and checks what its 68000 code does. The
 * image's song, effect, stop and interrupt routines leave call counts and D0 values in work RAM,
 * where the tests read them back. A test opens the board with the routine addresses as options,
 * posts a code with Play or Stop, and then needs an Update or a Render, since the CPU serves the
 * request only when it is given time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_system24_driver.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/system24_fixture.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;

using system24test::Disk;
using system24test::kEffect;
using system24test::kEffectCount;
using system24test::kEffectD0;
using system24test::kIrq;
using system24test::kIrqCount;
using system24test::kSong;
using system24test::kSongCount;
using system24test::kSongD0;
using system24test::kStopCount;
using system24test::kStopRoutine;

struct System24Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  // Returns Start's result instead of asserting it, so a test can expect a failure. Without
  // with_item the archive still holds disk.bin, but the title's ROM list is empty.
  bool Open(const std::vector<uint8_t>& disk, std::vector<std::pair<std::string, int>> extra = {},
            bool with_item = true) {
    task().OpenDriver(nullptr);
    MakeArchive("s24fix", {{"disk.bin", disk}});
    std::vector<std::pair<std::string, int>> options = {{"sound_addr", kSong},
                                                        {"se_addr", kEffect},
                                                        {"stop_addr", kStopRoutine},
                                                        {"irq_addr", kIrq},
                                                        {"data_addr", 0x5678}};
    options.insert(options.end(), extra.begin(), extra.end());
    std::vector<boardtest::Rom> roms;
    if (with_item) roms.push_back({"disk", "disk.bin"});
    Entry("sega", "system24", "s24fix", roms, options);
    return Start();
  }
  SegaSys24Driver* d() { return driver<SegaSys24Driver>(); }
  // Puts four bytes together high byte first, the 68000's order: 00 00 00 21 gives 0x21. The
  // offset counts from the start of work RAM and is not a CPU address.
  uint32_t Long(uint32_t offset) {
    const uint8_t* m = d()->GetWorkRam() + offset;
    return uint32_t(m[0]) << 24 | uint32_t(m[1]) << 16 | uint32_t(m[2]) << 8 | m[3];
  }
  int Word(uint32_t offset) {
    const uint8_t* m = d()->GetWorkRam() + offset;
    return m[0] << 8 | m[1];
  }
};

TEST_F(System24Test, CodesCallTheSongEffectAndStopRoutines) {
  ASSERT_TRUE(Open(Disk()));
  d()->Update(0.001, Rate());
  struct Case {
    int code;
    uint32_t d0_at, count_at;
    uint32_t d0;
  };
  int songs = 0, effects = 0;
  // D0 gets the code plus one, cut to a byte: 0xFE gives 0xFF, 0x123 gives 0x24, and 0xFF wraps to
  // 0. 0xFE is the last song here; 0xFF and the larger codes go to the effect routine.
  for (const Case& c : {Case{0xFE, kSongD0, kSongCount, 0xFF}, Case{0x00, kSongD0, kSongCount, 0x01},
                        Case{0xFF, kEffectD0, kEffectCount, 0x00}, Case{0x1FF, kEffectD0, kEffectCount, 0x00},
                        Case{0x123, kEffectD0, kEffectCount, 0x24}}) {
    SCOPED_TRACE(c.code);
    d()->Play(c.code);
    EXPECT_EQ(d()->GetRequest(), 1);
    d()->Update(0.001, Rate());
    EXPECT_EQ(d()->GetRequest(), 0);
    EXPECT_EQ(Long(c.d0_at), c.d0);
    (c.count_at == kSongCount ? songs : effects)++;
    EXPECT_EQ(Word(kSongCount), songs);
    EXPECT_EQ(Word(kEffectCount), effects);
  }
  EXPECT_EQ(Word(kStopCount), 0);
  d()->Stop();
  d()->Update(0.001, Rate());
  EXPECT_EQ(Word(kStopCount), 1);
  EXPECT_EQ(Word(kSongCount), songs);
  // The program keeps A5 = data_addr for the game's routines.
  EXPECT_EQ(d()->GetCpu().GetRegister(M68K_REG_A0 + 5), 0x5678);
}

TEST_F(System24Test, ASecondPlayBeforeAnUpdateIsTheOneServed) {
  ASSERT_TRUE(Open(Disk()));
  d()->Update(0.001, Rate());
  d()->Play(0x10);
  d()->Play(0x20);
  d()->Update(0.001, Rate());
  EXPECT_EQ(Word(kSongCount), 1);
  EXPECT_EQ(Long(kSongD0), 0x21u);
}

TEST_F(System24Test, TimerByteByCrcAndTheInterruptRoutine) {
  struct Case {
    uint32_t crc;
    uint8_t timer;
  };
  // A crc of 0 means the disk is left as built, and the timer byte is then 0x7D. The other two
  // values are forged into the CRC of the whole file, whose length stays the same.
  for (const Case& c : {Case{0, 0x7D}, Case{0x179B98E9, 0x88}, Case{0x5C5910F2, 0x79}}) {
    SCOPED_TRACE(c.crc);
    std::vector<uint8_t> disk = Disk();
    if (c.crc) mirl_test::ForgeCrc(disk, disk.size(), c.crc);
    ASSERT_TRUE(Open(disk));
    EXPECT_EQ(d()->GetImageLength(), disk.size());
    EXPECT_EQ(d()->GetTimerByte(), c.timer);
    EXPECT_EQ(d()->GetDisk()[SegaSys24Driver::kTimerByteOffset], c.timer);
    // A request starts timer A; every overflow runs irq_addr at level 6.
    d()->Play(0x01);
    Render(0.5);
    EXPECT_EQ(d()->GetOpm()->GetRegister(0x10), c.timer);
    // Bits 0, 2 and 4 of the YM2151's timer control: run timer A, let it interrupt, and clear its
    // flag.
    EXPECT_EQ(d()->GetOpm()->GetRegister(0x14), 0x15);
    const int before = Word(kIrqCount);
    Render(1.0);
    // Register 0x10 holds the upper eight of timer A's ten bits, hence the factor 4. For 0x7D that
    // is 1024 - 500 = 524 steps of 64 clocks at 4 MHz, about 119.3 interrupts a second.
    const double hz = 4000000.0 / (64.0 * (1024 - 4 * c.timer));
    EXPECT_NEAR(Word(kIrqCount) - before, hz, 2.0);
  }
}

TEST_F(System24Test, ResidentProgramAndMap) {
  ASSERT_TRUE(Open(Disk()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM24");
  EXPECT_EQ(task().GetDriverInfo()->GetCpuCode(0), driver_cpu::kM68000);
  const std::vector<uint8_t> resident = SegaSys24Driver::ResidentProgram(0x7D);
  EXPECT_TRUE(std::equal(resident.begin(), resident.end(), d()->GetDisk()));
  EXPECT_EQ(d()->GetDisk()[kSong], 0x23);  // the image behind it stays
  // Vectors: stack, start, level 6 (vector 30) and the rest to 080h.
  EXPECT_EQ(resident[3], 0xFC);
  EXPECT_EQ(resident[7], 0x84);
  EXPECT_EQ(resident[4 * 30 + 2], 0x01);
  EXPECT_EQ(resident[4 * 30 + 3], 0x26);
  EXPECT_EQ(resident[4 * 29 + 3], 0x80);
  EXPECT_EQ(SegaSys24Driver::ReadWord(0x220004), 0u);
  EXPECT_EQ(SegaSys24Driver::ReadWord(0x220006), kIrq);
  EXPECT_EQ(SegaSys24Driver::ReadWord(0x220016), 0x5678u);
  EXPECT_EQ(SegaSys24Driver::ReadWord(0x220018), 0u);
  EXPECT_EQ(SegaSys24Driver::ReadByte(0x300000), 0u);
  // The idle loop gives its slice back at once.
  d()->Update(0.001, Rate());
  const uint64_t cycles = d()->GetCpu().ElapsedCycles();
  d()->Update(0.01, Rate());
  EXPECT_LT(d()->GetCpu().ElapsedCycles() - cycles, 200u);
}

TEST_F(System24Test, DiskSizeIsBoundedAndNothingMapsPastIt) {
  struct Case {
    int disksize;
    size_t area;
  };
  // The size is held between 0x140 and 0x200000, negative values included, and an odd size in
  // between is kept as it is.
  for (const Case& c : {Case{0x100, 0x140}, Case{0x30001, 0x30001}, Case{-5, 0x140}, Case{0x7FFFFFFF, 0x200000}}) {
    SCOPED_TRACE(c.disksize);
    ASSERT_TRUE(Open(Disk(0x2000), {{"disksize", c.disksize}}));
    EXPECT_EQ(d()->GetDiskSize(), c.area);
    cpumem_select_cpu(0);
    EXPECT_EQ(cpumem_read8(0x84), 0x46);  // the resident program
    EXPECT_EQ(cpumem_read8(0x1FFFFF), 0);
    d()->Update(0.001, Rate());
    d()->Play(0x05);
    d()->Update(0.001, Rate());
    // Only an area that takes in the whole disk is sure to hold the song routine; with 0x140 bytes
    // the update merely has to return.
    if (c.area >= 0x2000) {
      EXPECT_EQ(Word(kSongCount), 1);
    }
  }
}

// The two failures differ: without a ROM item there is no file to read, while an empty member
// fails the read, with the default size as the expected count because no disksize is given.
TEST_F(System24Test, NoDiskImageFailsTheOpen) {
  EXPECT_FALSE(Open(Disk(), {}, false));
  EXPECT_EQ(task().GetDriverErrorText(), "No \"disk\" file in the title's ROM list");
  EXPECT_FALSE(Open({}, {}, true));  // an empty member gives no bytes
  EXPECT_EQ(task().GetDriverErrorText(), "File read error: disk.bin (0 of " + std::to_string(SegaSys24Driver::kDefaultDiskSize) + " bytes)");
}

}  // namespace
