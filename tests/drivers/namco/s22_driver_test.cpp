/*
 * Checks the M37710 board driver in its System 22, System 11 and NB-1 variants with small BIOS
 * images built in the tests. Each test opens a board through the fixture, acts on the driver
 * directly or through the MCU's memory map, and reads the outcome in shared RAM, ports or chip
 * state. The BIOS id text decides much of what is expected, such as where requests go and whether
 * the NB-1 timer interrupts. MCU code gets its time from Update calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/s22_driver.h"
#include "sound/chips/c352.h"
#include "tests/drivers/namco/m37710_asm.h"
#include "tests/drivers/namco/s22_fixture.h"

namespace {

using boardtest::Image;

using namcotest::M37710Stores;
using s22test::Bios;
using s22test::ToneProgram;
using s22test::VoiceStores;
using s22test::kPeriod;
using s22test::kPitch;
using s22test::kToneCode;

struct S22Test : boardtest::BoardTest {
  // Keeps the result of Start in opened instead of asserting it, so that a test can expect a
  // refusal. Tests that need a running board must assert opened before they use the driver.
  void Open(const std::string& type, const std::vector<uint8_t>& bios, const std::vector<uint8_t>& code = {},
            const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_namco);
    std::vector<boardtest::Member> members = {{"bios.bin", bios}};
    std::vector<boardtest::Rom> roms = {{"bios", "bios.bin", 0}};
    if (!code.empty()) {
      members.push_back({"code.bin", code});
      roms.push_back({"code", "code.bin", 0});
    }
    MakeArchive("s22fix", members);
    Entry("namco", type, "s22fix", roms, options);
    opened = Start();
  }
  NamcoS22Driver* d() { return driver<NamcoS22Driver>(); }
  bool opened = false;
};

TEST_F(S22Test, PlayAndStopGoWhereTheBiosLooks) {
  struct Case {
    const char* type;
    std::string id;
    int base;
    bool port4;
  } cases[] = {
      {"system22", "NSTX7702", 0x1000, true},
      {"system11", "NSTX7702", 0x1000, true},
      {"system22", "NSTX7701", 0, false},
      {"nb1", "NB-BIOS  ver1.50", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.id);
    Open(c.type, Bios(c.id, {0x80, 0xFE}));
    ASSERT_TRUE(opened);
    EXPECT_EQ(d()->HasNstx(), c.base != 0);
    // The low byte goes to base and the high byte, with 0x40 set, to the one after it: 0x0123
    // gives 0x23 and 0x41, and 0xC05 gives 0x05 and 0x4C.
    EXPECT_TRUE(d()->Play(0x0123));
    EXPECT_EQ(d()->GetShared()[c.base], 0x23);
    EXPECT_EQ(d()->GetShared()[c.base + 1], 0x41);
    EXPECT_TRUE(d()->Play(0xC05));
    EXPECT_EQ(d()->GetShared()[c.base], 0x05);
    EXPECT_EQ(d()->GetShared()[c.base + 1], 0x4C);
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(d()->GetShared()[c.base + 0x480], 0x5A);
    // These reads come after Stop and still find the last request, so Stop must leave the request
    // word alone. The MCU reads words low byte first: 0x05 and 0x4C make 0x4C05.
    if (std::string(c.type) != "nb1") {
      // The MCU sees the request at 0x4000 + base.
      EXPECT_EQ(cpumem_read8(uint32_t(0x4000 + c.base)), 0x05);
      EXPECT_EQ(cpumem_read16(uint32_t(0x4000 + c.base)), 0x4C05u);
    }
    EXPECT_EQ((NamcoS22Driver::PortRead(4) & 0x10) != 0, c.port4);
    // Port 0x104 reaches port 4. With NSTX7702 bit 0x10 reads as set even when the written value
    // lacks it, so 0x21 comes back as 0x31.
    NamcoS22Driver::PortWrite(0x104, 0x21);
    EXPECT_EQ(NamcoS22Driver::PortRead(4), c.port4 ? 0x31 : 0x21);
  }
}

TEST_F(S22Test, ProgramStartIsBlankedWhenTheBiosIsMissing) {
  const std::vector<uint8_t> code = boardtest::Pattern(0x1000, 7);
  // Zeros apart from the first 256 bytes, which equal the program's. This image carries no known
  // id, so only that match can keep the program from being blanked.
  std::vector<uint8_t> same_start(NamcoS22Driver::kBiosSize);
  std::memcpy(same_start.data(), code.data(), 256);
  struct Case {
    const char* type;
    std::vector<uint8_t> bios;
    bool blanked;
  } cases[] = {
      {"nb1", Bios("NB-BIOS  ver1.50", {}), false},
      {"nb1", Bios("NB-BIOS ver1.50 ", {}), true},
      {"system22", Bios("NSTX7702", {}), false},
      {"system22", Bios("XXXX7702", {}), true},
      {"system11", same_start, false},  // no NSTX, but the program begins as the BIOS does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Open(c.type, c.bios, code);
    ASSERT_TRUE(opened);
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(d()->GetCode()[i], c.blanked ? 0xFF : code[i]) << i;
    EXPECT_EQ(d()->GetCode()[256], code[256]);
  }
}

TEST_F(S22Test, Nb1TimerPulsesInt2OnlyWithItsBios) {
  // INT2 at level 7, interrupts on, then wait; INT2 counts at 0x4100.
  const std::vector<uint8_t> program = [] {
    std::vector<uint8_t> p = M37710Stores({{0x007E, 0x0700}});
    p.push_back(0x58);  // CLI
    p.insert(p.end(), {0x80, 0xFE});
    return p;
  }();
  const std::vector<uint8_t> handler = {0xEE, 0x00, 0x41, 0x40};  // INC 4100h / RTI
  for (bool with_bios : {true, false}) {
    SCOPED_TRACE(with_bios);
    Open("nb1", Bios(with_bios ? "NB-BIOS  ver1.50" : "NB-BIOS  ver1.51", program, handler));
    ASSERT_TRUE(opened);
    EXPECT_EQ(d()->HasNbBios(), with_bios);
    d()->Update(0.001, Rate());
    for (int i = 0; i < 3; ++i) {
      d()->OnTimer(NamcoS22Driver::kTimerId);
      // The MCU runs after each timer call so that it can take the pulse. Three pulses then leave
      // 3 at 0x4100, which is byte 0x100 of the shared RAM.
      d()->Update(0.001, Rate());
    }
    EXPECT_EQ(d()->GetShared()[0x100], with_bios ? 3 : 0);
  }
}

TEST_F(S22Test, IdleLoopEndsTheExecuteCall) {
  // LDA 81h (or 87h) / BEQ back: the idle loop waits on a zero RAM byte.
  for (uint8_t address : {uint8_t(0x81), uint8_t(0x85), uint8_t(0x87)}) {
    SCOPED_TRACE(address);
    // The branch operand 0xFC is -4, counted from the byte after the branch, which leads back to
    // the LDA.
    Open("system22", Bios("NSTX7702", {0xA5, address, 0xF0, 0xFC}));
    ASSERT_TRUE(opened);
    d()->Update(0.001, Rate());
    const uint64_t ran = d()->GetCpu().ElapsedCycles();
    // The loop on 87h is not taken for an idle loop and uses up its cycles, while the loops on 81h
    // and 85h stop almost at once.
    if (address == 0x87)
      EXPECT_GE(ran, 8192u);
    else
      EXPECT_LT(ran, 100u);
  }
}

TEST_F(S22Test, MapOfTheVariants) {
  Open("nb1", Bios("NB-BIOS  ver1.50", {0x80, 0xFE}));
  ASSERT_TRUE(opened);
  cpumem_write8(0x3000, 0x77);
  EXPECT_EQ(cpumem_read8(0x3000), 0u);
  cpumem_write16(0x4010, 0xBEEF);
  EXPECT_EQ(d()->GetShared()[0x10], 0xEF);
  EXPECT_EQ(cpumem_read16(0x4010), 0xBEEFu);
  // The answer word at 0xA47C is stored as written.
  cpumem_write16(0xA47C, 0x1234);
  EXPECT_EQ(cpumem_read16(0xA47C), 0x1234u);
  EXPECT_EQ(cpumem_read8(0xC000), uint32_t('N'));
  cpumem_write8(0xC000, 0);
  EXPECT_EQ(cpumem_read8(0xC000), uint32_t('N'));
  // Word writes reach the C352's flags word; reads give the live flags.
  cpumem_write16(0x2006, ssC352::kLoop);
  EXPECT_EQ(d()->GetChip()->GetFlags(0), ssC352::kLoop);
  EXPECT_EQ(cpumem_read16(0x2006), uint32_t(ssC352::kLoop));

  Open("system11", Bios("NSTX7702", {0x80, 0xFE}), boardtest::Pattern(0x1000, 3));
  ASSERT_TRUE(opened);
  EXPECT_EQ(NamcoS22Driver::Clock(NamcoS22Driver::kSystem11), 8467125);
  // Byte 5 of the program must show at 0x80005, 0x200005 and 0x280005, since System 11 maps the
  // program at all three bases.
  for (uint32_t a : {0x80000u, 0x200000u, 0x280000u}) EXPECT_EQ(cpumem_read8(a + 5), d()->GetCode()[5]) << a;
  cpumem_write16(0x2006, ssC352::kLoop);
  EXPECT_EQ(d()->GetChip()->GetFlags(0), ssC352::kLoop);
}

// Zero, a negative size and one byte more than 16 MB (0x1000000) must each keep the board from
// starting, with an error that names the option.
TEST_F(S22Test, PcmSizeOutsideTheChipIsRefused) {
  for (int size : {0, -1, 0x1000001}) {
    SCOPED_TRACE(size);
    Open("system22", Bios("NSTX7702", {}), {}, {{"pcm_size", size}});
    EXPECT_FALSE(opened);
    EXPECT_NE(task().GetDriverErrorText().find("pcm_size"), std::string::npos) << task().GetDriverErrorText();
  }
}

}  // namespace
