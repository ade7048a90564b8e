#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/namco/namco_family.h"
#include "drivers/namco/s22_driver.h"
#include "sound/chips/c352.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/namco/m37710_asm.h"

namespace {

using boardtest::Image;
using namcotest::M37710Stores;

constexpr uint16_t kToneCode = 0x10;
constexpr uint16_t kPitch = 0x8000;
constexpr size_t kPeriod = 64;

std::vector<std::pair<uint16_t, uint16_t>> VoiceStores() {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  for (const auto& [a, v] : namcotest::C352VoiceWords(0x2000, kPitch, 0x0FFF)) out.push_back({uint16_t(a), v});
  return out;
}

// A BIOS image: `id` at 0xC000, `program` at 0xC010, the reset vector to it
// and INT2 to `int2` (0: none).
std::vector<uint8_t> Bios(const std::string& id, const std::vector<uint8_t>& program,
                          const std::vector<uint8_t>& int2 = {}) {
  Image b(NamcoS22Driver::kBiosSize);
  b.at(0xC000);
  for (char c : id) b.emit({uint8_t(c)});
  b.at(0xC010).emit(program);
  if (!int2.empty()) b.at(0xC800).emit(int2).at(0xFFF0).emit({0x00, 0xC8});
  b.at(0xFFFE).emit({0x10, 0xC0});
  return b.bytes;
}

// The tone program of System 22: waits for the tone code at the NSTX
// request word (0x5000), then keys voice 0 and stays.
std::vector<uint8_t> ToneProgram() {
  std::vector<uint8_t> p = namcotest::M37710WaitFor(0x5000, uint16_t(0x4000 | kToneCode));
  const std::vector<uint8_t> keys = M37710Stores(VoiceStores());
  p.insert(p.end(), keys.begin(), keys.end());
  p.insert(p.end(), std::begin(namcotest::kM37710BraSelf), std::end(namcotest::kM37710BraSelf));
  return p;
}

struct S22Test : boardtest::BoardTest {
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
    EXPECT_TRUE(d()->Play(0x0123));
    EXPECT_EQ(d()->GetShared()[c.base], 0x23);
    EXPECT_EQ(d()->GetShared()[c.base + 1], 0x41);
    EXPECT_TRUE(d()->Play(0xC05));
    EXPECT_EQ(d()->GetShared()[c.base], 0x05);
    EXPECT_EQ(d()->GetShared()[c.base + 1], 0x4C);
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(d()->GetShared()[c.base + 0x480], 0x5A);
    if (std::string(c.type) != "nb1") {
      // The MCU sees the request at 0x4000 + base.
      EXPECT_EQ(cpumem_read8(uint32_t(0x4000 + c.base)), 0x05);
      EXPECT_EQ(cpumem_read16(uint32_t(0x4000 + c.base)), 0x4C05u);
    }
    EXPECT_EQ((NamcoS22Driver::PortRead(4) & 0x10) != 0, c.port4);
    NamcoS22Driver::PortWrite(0x104, 0x21);
    EXPECT_EQ(NamcoS22Driver::PortRead(4), c.port4 ? 0x31 : 0x21);
  }
}

TEST_F(S22Test, ProgramStartIsBlankedWhenTheBiosIsMissing) {
  const std::vector<uint8_t> code = boardtest::Pattern(0x1000, 7);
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
      d()->Update(0.001, Rate());
    }
    EXPECT_EQ(d()->GetShared()[0x100], with_bios ? 3 : 0);
  }
}

TEST_F(S22Test, IdleLoopEndsTheExecuteCall) {
  // LDA 81h (or 87h) / BEQ back: the idle loop waits on a zero RAM byte.
  for (uint8_t address : {uint8_t(0x81), uint8_t(0x85), uint8_t(0x87)}) {
    SCOPED_TRACE(address);
    Open("system22", Bios("NSTX7702", {0xA5, address, 0xF0, 0xFC}));
    ASSERT_TRUE(opened);
    d()->Update(0.001, Rate());
    const uint64_t ran = d()->GetCpu().ElapsedCycles();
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
  for (uint32_t a : {0x80000u, 0x200000u, 0x280000u}) EXPECT_EQ(cpumem_read8(a + 5), d()->GetCode()[5]) << a;
  cpumem_write16(0x2006, ssC352::kLoop);
  EXPECT_EQ(d()->GetChip()->GetFlags(0), ssC352::kLoop);
}

TEST_F(S22Test, PcmSizeOutsideTheChipIsRefused) {
  for (int size : {0, -1, 0x1000001}) {
    SCOPED_TRACE(size);
    Open("system22", Bios("NSTX7702", {}), {}, {{"pcm_size", size}});
    EXPECT_FALSE(opened);
    EXPECT_NE(task().GetDriverErrorText().find("pcm_size"), std::string::npos) << task().GetDriverErrorText();
  }
}

TEST(S22Catalogue, ToneKeyedByTheRequestIsHeard) {
  boardtest::CatalogueTitle t;
  t.family = "namco";
  t.type = "system22";
  t.archive = "s22tone";
  t.members = {{"bios.bin", Bios("NSTX7702", ToneProgram())},
               {"pcm.bin", namcotest::SquarePcm(0x10000, kPeriod)}};
  t.roms = {{"bios", "bios.bin", 0}, {"pcm", "pcm.bin", 0}};
  t.code = kToneCode;
  boardtest::ToneCheck c;
  c.hz = namcotest::C352ToneHz(NamcoS22Driver::Clock(NamcoS22Driver::kSystem22), kPitch, kPeriod);
  boardtest::ExpectCatalogueTone(t, c);
}

}  // namespace
