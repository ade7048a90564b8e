/*
 * Starts a Namco "system12" or "nd1" board on a small H8 image and checks it from two sides: the
 * driver's own buffers, and the memory and ports as the CPU sees them. Open builds the archive and
 * entry and starts the board, after which d() gives the driver. Three tests open both variants in
 * one body, so the static port functions and the cpumem calls apply to the board opened last. Only
 * the final test calls Update to let the program run.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/namco/h8c352_driver.h"
#include "drivers/namco/namco_family.h"
#include "sound/chips/c352.h"
#include "tests/drivers/namco/h8c352_fixture.h"
#include "tests/drivers/namco/m37710_asm.h"

namespace {

using boardtest::Image;

using h8c352test::H8Stores;
using h8c352test::Swapped;
using h8c352test::ToneProgram;
using h8c352test::kPeriod;
using h8c352test::kPitch;
using h8c352test::kToneCode;

struct H8C352Test : boardtest::BoardTest {
  void Open(const std::string& type, const std::vector<uint8_t>& code,
            const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_namco);
    MakeArchive("h8fix", {{"code.bin", code}});
    Entry("namco", type, "h8fix", {{"code", "code.bin", 0}}, options);
    // Stored and not asserted, because the pcm_size test expects the start to fail. The other
    // tests check it before they use d().
    opened = Start();
  }
  NamcoH8C352Driver* d() { return driver<NamcoH8C352Driver>(); }
  bool opened = false;
};

TEST_F(H8C352Test, PortsAndRequests) {
  for (const char* type : {"system12", "nd1"}) {
    SCOPED_TRACE(type);
    Open(type, ToneProgram(0, 0));
    ASSERT_TRUE(opened);
    const bool s12 = std::string(type) == "system12";
    const uint8_t first = s12 ? 0xD0 : 0x80;
    // Successive reads of port 6 flip bit 7: 0xD0, 0x50, 0xD0 on System 12, the third through
    // 0x206, which reaches the same port. The order matters, and each newly opened board has to
    // begin with the bit set again.
    EXPECT_EQ(NamcoH8C352Driver::PortRead(6), first);
    EXPECT_EQ(NamcoH8C352Driver::PortRead(6), first ^ 0x80);
    EXPECT_EQ(NamcoH8C352Driver::PortRead(0x206), first);
    EXPECT_EQ(NamcoH8C352Driver::PortRead(3), 2);
    NamcoH8C352Driver::PortWrite(0x203, 9);
    EXPECT_EQ(NamcoH8C352Driver::PortRead(3), 2);
    NamcoH8C352Driver::PortWrite(0x105, 9);
    EXPECT_EQ(NamcoH8C352Driver::PortRead(0x105), 9);

    EXPECT_TRUE(d()->Play(0x0203));
    // Code 0x0203 is posted as 0x40 joined with its high byte 2, then its low byte 3. The CPU
    // reads the pair high byte first, as 0x4203.
    EXPECT_EQ(d()->GetShared()[0x100], 0x42);
    EXPECT_EQ(d()->GetShared()[0x101], 0x03);
    const uint32_t shared = NamcoH8C352Driver::SharedBase(d()->GetVariant());
    EXPECT_EQ(cpumem_read16(shared + 0x100), 0x4203u);
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(d()->GetShared()[0x580], 0x5A);
  }
}

TEST_F(H8C352Test, System12SwapsItsProgramAndNd1KeepsIt) {
  const std::vector<uint8_t> program = boardtest::Pattern(0x400, 5);
  for (const char* type : {"system12", "nd1"}) {
    SCOPED_TRACE(type);
    const bool s12 = std::string(type) == "system12";
    Open(type, s12 ? Swapped(program) : program);
    ASSERT_TRUE(opened);
    for (size_t i = 0; i < program.size(); ++i) ASSERT_EQ(d()->GetCode()[i], program[i]) << i;
    EXPECT_EQ(cpumem_read16(0x10), uint32_t(program[0x10] << 8 | program[0x11]));
  }
}

TEST_F(H8C352Test, MapOfTheVariants) {
  for (const char* type : {"system12", "nd1"}) {
    SCOPED_TRACE(type);
    Open(type, ToneProgram(0, 0));
    ASSERT_TRUE(opened);
    const bool s12 = std::string(type) == "system12";
    const uint32_t chip = NamcoH8C352Driver::ChipBase(d()->GetVariant());
    // On-chip RAM: words high byte first.
    cpumem_write8(0xFFFD10, 0x12);
    cpumem_write8(0xFFFD11, 0x34);
    EXPECT_EQ(cpumem_read16(0xFFFD10), 0x1234u);
    cpumem_write16(0xFFFF0E, 0xABCD);
    EXPECT_EQ(d()->GetOnChipRam()[0x1FE], 0xAB);
    EXPECT_EQ(cpumem_read8(0xFFFF0F), 0xCDu);
    // A byte write to the chip's flags word reaches it only on System 12.
    cpumem_write8(chip + 6, ssC352::kLoop);
    // ND-1 drops the byte write, so the flags are still 0. The word write that follows replaces
    // the flags on both boards: kReverse stands alone, without kLoop.
    EXPECT_EQ(d()->GetChip()->GetFlags(0), s12 ? ssC352::kLoop : 0);
    cpumem_write16(chip + 6, ssC352::kReverse);
    EXPECT_EQ(d()->GetChip()->GetFlags(0), ssC352::kReverse);
    EXPECT_EQ(cpumem_read16(chip + 6), uint32_t(ssC352::kReverse));
    EXPECT_EQ(cpumem_read8(0xFF8000), 0xFFu);
    if (s12) {
      EXPECT_EQ(cpumem_read16(0x300010), 0u);
      EXPECT_EQ(cpumem_read8(0x300002), 0u);
      EXPECT_EQ(cpumem_read16(0x300040), 0xFFu);
    }
  }
}

TEST_F(H8C352Test, PcmSizeOutsideTheChipIsRefused) {
  // Zero, a negative size, and one byte more than 16 MB.
  for (int size : {0, -5, 0x1000001}) {
    SCOPED_TRACE(size);
    Open("nd1", ToneProgram(0, 0), {{"pcm_size", size}});
    EXPECT_FALSE(opened);
    EXPECT_NE(task().GetDriverErrorText().find("pcm_size"), std::string::npos);
  }
}

TEST_F(H8C352Test, Nd1ProgramKeysTheVoiceOnItsRequest) {
  // The two addresses are the ND-1's request word and C352 window. The first Update shows that the
  // voice stays off without a request; Play then posts 0x4010, the value the program's loop
  // compares with, and the second Update lets it key the voice.
  Open("nd1", ToneProgram(0x200100, 0xA00000));
  ASSERT_TRUE(opened);
  d()->Update(0.002, Rate());
  EXPECT_FALSE(d()->GetChip()->GetFlags(0) & ssC352::kBusy);
  d()->Play(kToneCode);
  d()->Update(0.002, Rate());
  EXPECT_TRUE(d()->GetChip()->GetFlags(0) & ssC352::kBusy);
}

}  // namespace
