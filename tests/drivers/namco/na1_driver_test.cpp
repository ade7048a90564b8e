#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "cpu/kit/m37710/m37710.h"
#include "drivers/namco/na1_driver.h"
#include "drivers/namco/namco_family.h"
#include "sound/chips/c140.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/namco/m37710_asm.h"

namespace {

using boardtest::Image;

// The sample area the fixture's "pcm" items build: every byte of the 64 KB
// block b holds b + 1.
uint8_t BlockMark(uint32_t x) { return uint8_t((x >> 16) + 1); }

// One lane item: byte i lands at (offset XOR 1) + 2i.
std::vector<uint8_t> LaneItem(uint32_t offset, size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = BlockMark(uint32_t((offset ^ 1) + 2 * i));
  return out;
}

// The program: INT0 and INT1 at level 7, interrupts on, then the idle loop
// at 0xC108 (LDA 85h / BEQ back, with the branch at 0xC10A). Interrupts
// return at once.
std::vector<uint8_t> Program(uint16_t idle_at = 0xC108) {
  Image p(0x10000);
  p.at(0xC000).emit(namcotest::M37710Stores({{0x007C, 0x0700}, {0x007E, 0x0007}}));
  p.emit({0x58, 0x4C, uint8_t(idle_at), uint8_t(idle_at >> 8)});  // CLI / JMP idle
  p.at(idle_at).emit({0xA5, 0x85, 0xF0, 0xFC});
  p.at(0xC400).emit({0x40});  // RTI
  p.at(0xFFF4).emit({0x00, 0xC4, 0x00, 0xC4});
  p.at(0xFFFE).emit({0x00, 0xC0});
  p.bytes.erase(p.bytes.begin(), p.bytes.begin() + 0xC000);
  return p.bytes;
}

struct NA1Test : boardtest::BoardTest {
  // `lanes`: pcm items covering the first 8 MB of the sample area.
  void Open(int subtype, bool lanes = true, std::vector<boardtest::Member> extra = {},
            std::vector<boardtest::Rom> extra_roms = {}, uint16_t idle_at = 0xC108) {
    SetUpBoard(&ssRegisterFamily_namco);
    std::vector<boardtest::Member> members = {{"code.bin", Program(idle_at)}};
    std::vector<boardtest::Rom> roms = {{"code", "code.bin", 0xC000}};
    if (lanes)
      for (uint32_t o : {0u, 1u, 0x400000u, 0x400001u}) {
        const std::string name = "pcm" + std::to_string(o) + ".bin";
        members.push_back({name, LaneItem(o, NamcoNA1Driver::kStagingSize)});
        roms.push_back({"pcm", name, int32_t(o)});
      }
    members.insert(members.end(), extra.begin(), extra.end());
    roms.insert(roms.end(), extra_roms.begin(), extra_roms.end());
    ASSERT_TRUE(StartTitle("namco", "na1", "na1fix", members, roms, {{"subtype", subtype}}));
    ASSERT_NE(d(), nullptr);
  }
  NamcoNA1Driver* d() { return driver<NamcoNA1Driver>(); }
  uint8_t Shared(uint32_t i) { return d()->GetShared()[i]; }
  // The shared RAM from `dest` for `length` bytes holds the sample area from
  // `source`.
  void ExpectCopied(uint32_t dest, uint32_t source, uint32_t length) {
    SCOPED_TRACE(std::to_string(dest) + " <- " + std::to_string(source));
    EXPECT_EQ(Shared(dest), BlockMark(source));
    EXPECT_EQ(Shared(dest + length - 1), BlockMark(source + length - 1));
  }
};

TEST_F(NA1Test, PcmItemsFillTheTwoLanesOfOneRom) {
  Open(0, false, {{"even.bin", {0xA1, 0xA2}}, {"odd.bin", {0xB1}}, {"far.bin", {0xC1, 0xC2, 0xC3}}},
       {{"pcm", "even.bin", 0}, {"pcm", "odd.bin", 1}, {"pcm", "far.bin", 0xFFFFFE}});
  const uint8_t* s = d()->GetSamples();
  EXPECT_EQ(s[1], 0xA1);
  EXPECT_EQ(s[3], 0xA2);
  EXPECT_EQ(s[0], 0xB1);
  EXPECT_EQ(s[2], 0);
  // A spread that would pass the sample area's end stops there.
  EXPECT_EQ(s[0xFFFFFF], 0xC1);
}

TEST_F(NA1Test, CopySchemesOfTheSubtypes) {
  Open(8);
  EXPECT_TRUE(d()->Play(79));  // past the scheme's codes: nothing posted
  EXPECT_EQ(Shared(0x8F1), 7);
  EXPECT_EQ(Shared(0x8F3), 1);
  EXPECT_EQ(Shared(0x891), 0);
  EXPECT_EQ(Shared(0x890), 0);
  EXPECT_EQ(Shared(0x20000), 0);
  EXPECT_TRUE(d()->Play(26));
  ExpectCopied(0x20000, 0x360000, 0x20000);
  ExpectCopied(0x40000, 0x460000, 0x20000);
  ExpectCopied(0x60000, 0x3A0000, 0x10000);
  ExpectCopied(0x70000, 0xC0000, 0x10000);
  EXPECT_EQ(Shared(0x891), 26);
  EXPECT_EQ(Shared(0x890), 0x40);
  EXPECT_TRUE(d()->Stop());
  EXPECT_EQ(Shared(0x890), 0);

  Open(9);
  EXPECT_TRUE(d()->Play(8));
  ExpectCopied(0x20000, 0x3E0000, 0x20000);
  ExpectCopied(0x40000, 0x300000, 0x20000);
  ExpectCopied(0x60000, 0x320000, 0x10000);
  ExpectCopied(0x70000, 0xE0000, 0x10000);
  EXPECT_EQ(Shared(0x891), 8);
}

TEST_F(NA1Test, FirstPlayCopiesOnlyOnce) {
  Open(3);
  EXPECT_TRUE(d()->Play(5));
  ExpectCopied(0x20000, 0x0, 0x50000);
  ExpectCopied(0x70000, 0xC0000, 0x10000);
  cpumem_write16(0x220000, 0);
  cpumem_write16(0x270000, 0);
  EXPECT_TRUE(d()->Play(6));
  EXPECT_EQ(Shared(0x20000), 0);
  EXPECT_EQ(Shared(0x70000), 0);
  EXPECT_EQ(Shared(0x891), 6);
}

TEST_F(NA1Test, CopiesStayInsideTheAreas) {
  // Subtype 10 below code 48 reads its sources from the sample data (here
  // 0x02020202-like values far past the area's end): those copies are cut;
  // the fixed one is made.
  Open(10);
  EXPECT_TRUE(d()->Play(3));
  EXPECT_EQ(Shared(0x8F1), 1);
  ExpectCopied(0x10000, 0x1F0000, 0x10000);
  EXPECT_EQ(Shared(0x20000), 0);
  EXPECT_EQ(Shared(0x891), 3);
  // Table values of 0x800000 give source 0: copied from the area's start.
  EXPECT_TRUE(d()->Play(60));
  ExpectCopied(0x20000, 0x0, 0x20000);
  // Direct copies at the edges: the source's end and the shared RAM's end.
  d()->CopyToShared(0x7FFF0, 0xFFFFF8, 0x100);
  d()->CopyToShared(0x0, -0x10, 0x100);
  d()->CopyToShared(0x80000, 0, 0x100);
}

// A subtype without a copy scheme would post songs without their sample
// banks: the title does not open, and the error names the option.
TEST_F(NA1Test, SubtypeWithoutACopySchemeIsRefused) {
  SetUpBoard(&ssRegisterFamily_namco);
  MakeArchive("na1fix", {{"code.bin", Program(0xC108)}});
  for (int subtype : {11, -1}) {
    SCOPED_TRACE(subtype);
    Entry("namco", "na1", "na1fix", {{"code", "code.bin", 0xC000}}, {{"subtype", subtype}});
    EXPECT_FALSE(Start());
    EXPECT_EQ(task().GetDriverErrorText(), "Option subtype=" + std::to_string(subtype) + " is outside 0..10");
  }
}

TEST_F(NA1Test, McuSeesSharedRamPortsAndTheC219) {
  Open(0, false);
  cpumem_write8(0x2001, 0x12);
  EXPECT_EQ(Shared(0), 0x12);
  EXPECT_EQ(cpumem_read16(0x2000) >> 8, 0x12u);
  cpumem_write16(0x200102, 0xABCD);
  EXPECT_EQ(Shared(0x102), 0xAB);
  EXPECT_EQ(Shared(0x103), 0xCD);
  EXPECT_EQ(cpumem_read8(0x200103), 0xABu);

  for (uint8_t latch : {uint8_t(0x20), uint8_t(0xDF), uint8_t(0x80), uint8_t(0x00)}) {
    SCOPED_TRACE(latch);
    NamcoNA1Driver::PortWrite(2, latch);
    EXPECT_EQ(NamcoNA1Driver::PortRead(0x13), (latch & 0x20) ? 0xFF : 0);
    EXPECT_EQ(NamcoNA1Driver::PortRead(0x1E), (latch & 0x80) ? 0xFF : 0);
    EXPECT_EQ(NamcoNA1Driver::PortRead(0x1F), (latch & 0x80) ? 0xFF : 0);
  }
  NamcoNA1Driver::PortWrite(5, 0x02);
  EXPECT_EQ(d()->GetPort(5), 0x03);
  NamcoNA1Driver::PortWrite(0x105, 0x01);
  EXPECT_EQ(d()->GetPort(5), 0x00);
  EXPECT_EQ(NamcoNA1Driver::PortRead(5), 0x00);

  d()->GetChip()->Write(0x000, 0x11);
  d()->GetChip()->Write(0x001, 0x22);
  EXPECT_EQ(cpumem_read8(0x1001), d()->GetChip()->Read(0x000));
  EXPECT_EQ(cpumem_read8(0x1000), d()->GetChip()->Read(0x001));
  EXPECT_EQ(cpumem_read16(0x1000), uint32_t(d()->GetChip()->Read(0) << 8 | d()->GetChip()->Read(1)));
  EXPECT_EQ(cpumem_read8(0x0300), 0u);
  EXPECT_EQ(cpumem_read16(0x0800), 0xFFFFu);
}

TEST_F(NA1Test, IdleLoopAndInterruptLines) {
  Open(0, false);
  // The boot run ended at the idle loop.
  EXPECT_LT(d()->GetCpu().ElapsedCycles(), 2000u);
  d()->GetCpu().SetLine(M37710_LINE_IRQ0, CPU_LINE_ASSERT);
  d()->OnTimer(NamcoNA1Driver::kTimerId);
  EXPECT_EQ(d()->GetCpu().GetLine(M37710_LINE_IRQ1), CPU_LINE_HOLD);
  for (int i = 0; i < 4; ++i) d()->Update(0.001, Rate());
  EXPECT_EQ(d()->GetCpu().GetLine(M37710_LINE_IRQ0), CPU_LINE_CLEAR);
  EXPECT_EQ(d()->GetCpu().GetLine(M37710_LINE_IRQ1), CPU_LINE_CLEAR);

  // The same loop anywhere else is not the idle loop: the boot run runs on.
  Open(0, false, {}, {}, 0xC200);
  EXPECT_GE(d()->GetCpu().ElapsedCycles(), uint64_t(2 * NamcoNA1Driver::kClock) - 100);
}

}  // namespace
