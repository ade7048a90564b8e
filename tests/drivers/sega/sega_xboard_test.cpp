/*
 * Opens the Sega boards that pair a Z80 with a SEGAPCM chip, using a small test program and a sine
 * sample ROM, and checks how each variant differs. Codes given to Play are followed into the
 * ports, the Z80's memory and its NMI counter, and rendered sound is measured for level and pitch.
 * Further tests cover the bank copy ports, the mirrored bootleg samples, the memory view and the
 * PCM low-pass filter. Super Monaco GP has its own driver class and is paced by regular NMIs. The
 * last test goes through the catalogue player instead of the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_smgp_driver.h"
#include "drivers/sega/sega_xboard_driver.h"
#include "sound/chips/lowpass.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/segapcm.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sega/xboard_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

struct XBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }
  void Open(const std::string& family, const std::string& type, std::vector<std::pair<std::string, int>> options = {},
            std::vector<boardtest::Member> extra = {}, std::vector<boardtest::Rom> extra_roms = {}) {
    task().OpenDriver(nullptr);
    std::vector<boardtest::Member> members = {{"main.bin", xboardtest::Z80Program()},
                                              {"pcm.bin", xboardtest::SineRom()}};
    members.insert(members.end(), extra.begin(), extra.end());
    MakeArchive("xbfix", members);
    std::vector<boardtest::Rom> roms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}};
    // Extra items come after the standard two, so an extra "pcm" item is laid over the sine ROM.
    // The bootleg sample test relies on this to find its pattern in the area.
    roms.insert(roms.end(), extra_roms.begin(), extra_roms.end());
    Entry(family, type, "xbfix", roms, options);
    ASSERT_TRUE(Start()) << family << "/" << type;
  }
  SegaDriver* d() { return driver<SegaDriver>(); }
  SuperMonacoGPDriver* smgp() { return driver<SuperMonacoGPDriver>(); }
  // Low byte first, as the Z80 stores words: 9E 02 gives 0x029E, or 670. The address must stay
  // below 0xFFFF because the byte after it is read too.
  uint16_t Memory16(const uint8_t* m, uint16_t a) { return static_cast<uint16_t>(m[a] | m[a + 1] << 8); }
};

struct VariantCase {
  const char* family;
  const char* type;
  int bootleg;
  int variant;
  size_t area;
  int bank_size;
  int bank_mask;
  int chip_type;
  const char* title;
};
// The subtype alone does not settle the setup. The "bootleg" option keeps shangon at variant 2 but
// changes its bank size and mask, while the family "bootleg" turns outrun from variant 4 into
// variant 5 with a larger area.
const VariantCase kVariants[] = {
    {"sega", "eropm", 0, 1, 0x30000, 0x1000, 16, 1, "ENDURO RACER"},
    {"sega", "shangon", 0, 2, 0x30000, 0x800, 48, 2, "OUT RUN"},
    {"sega", "shangon", 1, 2, 0x30000, 0x1000, 16, 2, "OUT RUN"},
    {"sega", "aburner", 0, 3, 0x80000, 0x1000, 112, 2, "SEGA X-BOARD"},
    {"sega", "outrun", 0, 4, 0x40000, 0x800, 112, 2, "OUT RUN"},
    {"bootleg", "outrun", 0, 5, 0x60000, 0x1000, 112, 2, "OUT RUN"},
    {"sega", "toutrun", 0, 6, 0x80000, 0x1000, 112, 2, "OUT RUN"},
    {"sega", "gforce", 0, 7, 0x200000, 0x2000, 248, 2, "SEGA Y-BOARD"},
    {"sega", "pdrift", 0, 8, 0x100000, 0x2000, 120, 2, "SEGA Y-BOARD"},
};

TEST_F(XBoardTest, EachVariantSetsUpItsPcmChip) {
  for (const VariantCase& c : kVariants) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type + " bootleg " + std::to_string(c.bootleg));
    Open(c.family, c.type, {{"bootleg", c.bootleg}});
    ASSERT_NE(d(), nullptr);
    EXPECT_EQ(d()->GetVariant(), c.variant);
    EXPECT_EQ(d()->GetPcmArea().size(), c.area);
    ssSEGAPCM* pcm = d()->GetPcm().chip();
    EXPECT_EQ(pcm->GetType(), c.chip_type);
    EXPECT_EQ(pcm->GetChipRate(), 16000000u / 512);
    // The bank byte's bits under the mask, times the bank size.
    pcm->Write(pcm->BlockOf(3) + ssSEGAPCM::kFlags, 0xFE);
    // For aburner, 0xFE & 112 is 112, and 112 * 0x1000 gives 0x70000. For pdrift, 0xFE & 120 is
    // 120, and 120 * 0x2000 gives 0xF0000.
    EXPECT_EQ(pcm->GetBankOffset(3), (0xFE & c.bank_mask) * c.bank_size);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), c.variant == 1 ? "SEGAPCM" : "315-5218");
    EXPECT_TRUE(InMixer(pcm));
  }
}

TEST_F(XBoardTest, PlayPollsOrInterruptsByVariant) {
  for (const VariantCase& c : kVariants) {
    // This test does not pass the option, so the bootleg row would only repeat the shangon row
    // before it.
    if (c.bootleg) continue;
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    Open(c.family, c.type);
    Render(0.01);
    const uint64_t cycles = d()->GetCpu().ElapsedCycles();
    ASSERT_TRUE(d()->Play(0x2A5));
    EXPECT_EQ(d()->GetPort(0x40), 0xA5);
    EXPECT_EQ(d()->GetPort(0xC0), 0xA5);
    // Variants 3, 6, 7 and 8 raise an NMI and run the Z80 for about 3000 cycles inside Play. The
    // others only store the code, run no cycles and leave it to the program to poll for it.
    const bool nmi = c.variant == 3 || c.variant >= 6;
    EXPECT_EQ(d()->GetMemory()[0xF800], nmi ? 0x80 : 0xA5);
    const uint64_t ran = d()->GetCpu().ElapsedCycles() - cycles;
    if (nmi) {
      EXPECT_GE(ran, 3000u);
      EXPECT_LT(ran, 3030u);  // the last instruction may run past
    } else {
      EXPECT_EQ(ran, 0u);
    }
    EXPECT_EQ(Memory16(d()->GetMemory(), xboardtest::kNmiCount), nmi ? 1 : 0);
  }
  // A type outside the table still opens, as variant 0 without a sample area. Here the code itself
  // lands at 0xF800 and an NMI is taken as well, a mix that no variant in the table shows.
  Open("sega", "other");
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetVariant(), 0);
  EXPECT_TRUE(d()->GetPcmArea().empty());
  d()->Play(0x33);
  EXPECT_EQ(d()->GetMemory()[0xF800], 0x33);
  EXPECT_EQ(Memory16(d()->GetMemory(), xboardtest::kNmiCount), 1);
  // Its 315-5218 is mixed without a sample area: silent, and nothing read.
  EXPECT_TRUE(InMixer(d()->GetPcm().chip()));
  EXPECT_LT(sigtest::AcRms(Render(0.1)), 1.0);
  // The "stop" option is the code that Stop sends, and it arrives at 0xF800 just as a played code
  // does on this polling variant.
  Open("sega", "outrun", {{"stop", 0x44}});
  d()->Stop();
  EXPECT_EQ(d()->GetMemory()[0xF800], 0x44);
}

TEST_F(XBoardTest, CopyPortsStayInsideTheBankArea) {
  const std::vector<uint8_t> bank = boardtest::Pattern(SegaDriver::kBankAreaSize, 7);
  for (const char* type : {"aburner", "pdrift"}) {
    SCOPED_TRACE(type);
    Open("sega", type, {}, {{"bank.bin", bank}}, {{"bank", "bank.bin"}});
    const uint8_t* m = d()->GetMemory();
    SegaDriver::PortWrite(0xF0, 2);
    EXPECT_EQ(d()->GetPort(0xF0), 2);
    // A value of 2 on port 0xF0 picks bank offset 0x10000, and 0x7000 bytes from there fill 0x8000
    // to 0xEFFF.
    EXPECT_EQ(m[0x8000], bank[0x10000]);
    EXPECT_EQ(m[0xEFFF], bank[0x16FFF]);
    EXPECT_EQ(m[0xF000], 0);  // past the copy
    SegaDriver::PortWrite(0xF0, 9);  // wholly outside: nothing
    EXPECT_EQ(m[0x8000], bank[0x10000]);
    const uint8_t before = m[0x5000];
    // The copy to 0x5000 is cut at the end of the bank area, so it fills only 0x5000 to 0x8FFF. Of
    // the two types only pdrift copies on this port.
    SegaDriver::PortWrite(0xF1, 6);  // 0x3C000: the last 0x4000 bytes are inside
    EXPECT_EQ(d()->GetPort(0xF1), 6);
    if (std::string(type) == "pdrift") {
      EXPECT_EQ(m[0x5000], bank[0x3C000]);
      EXPECT_EQ(m[0x8FFF], bank[0x3FFFF]);
      EXPECT_EQ(m[0x9000], bank[0x11000]);  // beyond it the earlier copy stays
    } else {
      EXPECT_EQ(m[0x5000], before);  // only stored
    }
  }
}

TEST_F(XBoardTest, BootlegSetMirrorsItsSampleBanks) {
  const std::vector<uint8_t> pcm = boardtest::Pattern(0x60000, 11);
  Open("bootleg", "outrun", {}, {{"samples.bin", pcm}}, {{"pcm", "samples.bin"}});
  const std::vector<uint8_t>& area = d()->GetPcmArea();
  // Each 32 KB block is repeated in the 32 KB behind it: 0x08000 also appears at 0x10000. The two
  // checks look at the first and the last byte of the copy.
  for (size_t from : {0x08000u, 0x28000u, 0x48000u}) {
    EXPECT_EQ(area[from + 0x8000], pcm[from]) << std::hex << from;
    EXPECT_EQ(area[from + 0xFFFF], pcm[from + 0x7FFF]) << std::hex << from;
  }
  EXPECT_EQ(area[0x18000], pcm[0x18000]);  // the others stay
}

TEST_F(XBoardTest, DumpOptionMakesTheMemoryView) {
  struct Case {
    int dump;
    uint32_t size;
  };
  // A view exists only for offsets 1 to 0xFFFF and runs to the end of the 64 KB: 0x10000 - 0xF000
  // = 0x1000 bytes. It points into the driver's live memory, so it is no copy.
  for (const Case& c : {Case{0, 0}, Case{0x10000, 0}, Case{-1, 0}, Case{0xF000, 0x1000}, Case{1, 0xFFFF}}) {
    SCOPED_TRACE(c.dump);
    Open("sega", "outrun", {{"dump", c.dump}});
    if (c.size == 0) {
      EXPECT_EQ(d()->GetView(), nullptr);
      continue;
    }
    ASSERT_NE(d()->GetView(), nullptr);
    EXPECT_EQ(d()->GetView()->GetViewSize(), c.size);
    EXPECT_EQ(d()->GetView()->GetView(), d()->GetMemory() + c.dump);
    EXPECT_TRUE(InMixer(d()->GetView()));
  }
}

TEST_F(XBoardTest, PcmToneIsHeardAndTheFilterDampsIt) {
  double plain = 0;
  struct Case {
    int freq, order;
    bool damped;
  };
  // The filter needs both a frequency and an order; with either at 0 it stays off. The unfiltered
  // case must come first, because its level is the reference for the others.
  for (const Case& c : {Case{0, 0, false}, Case{200, 4, true}, Case{0, 4, false}, Case{200, 0, false}}) {
    SCOPED_TRACE(c.freq);
    SCOPED_TRACE(c.order);
    Open("sega", "aburner", {{"pcm_lpf_freq", c.freq}, {"pcm_lpf_order", c.order}});
    Render(0.01);
    d()->Play(xboardtest::kToneCode);
    const std::vector<double> out = Render(0.5);
    const double rms = sigtest::AcRms(out);
    EXPECT_EQ(d()->GetPcm().filter()->IsEnabled(), c.damped);
    if (!c.damped) {
      EXPECT_NEAR(sigtest::PeakFrequency(out, Rate(), 16384, 100.0), xboardtest::ToneHz(), 4.0);
      if (plain == 0) plain = rms;
      // Equal to the last bit, not just close: a half-set pair of options must leave the samples
      // untouched.
      EXPECT_DOUBLE_EQ(rms, plain);
    } else {
      EXPECT_LT(rms, plain * 0.3);
    }
  }
  // Guards the comparisons above, which say little if the reference itself is near silence.
  EXPECT_GT(plain, 1000.0);
}

TEST_F(XBoardTest, SuperMonacoGpPacesItsProgramWithNmis) {
  Open("sega", "spmonaco");
  ASSERT_NE(smgp(), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA X-BOARD");
  Render(0.5);
  const int before = Memory16(smgp()->GetMemory(), xboardtest::kNmiCount);
  // About 335 NMIs would fit in half a second at 670 a second; the loose bound leaves room for the
  // start. The exact rate is then taken as a difference over a full second.
  EXPECT_GT(before, 300);
  Render(1.0);
  EXPECT_NEAR(Memory16(smgp()->GetMemory(), xboardtest::kNmiCount) - before, 670, 2);
  smgp()->Play(0x1C);
  // The code and the 0x80 at 0xF81E are read with no Render in between, so Play itself must have
  // put them in place.
  EXPECT_EQ(smgp()->GetMemory()[0xF810], 0x1C);
  EXPECT_EQ(smgp()->GetMemory()[0xF81E], 0x80);
  smgp()->Stop();
  EXPECT_EQ(smgp()->GetMemory()[0xF810], 0x7F);
  // The program's port 40h holds nothing: the code goes only to memory.
  EXPECT_EQ(smgp()->GetPort(0x40), 0);
}

// The PCM filter of a title's "pcm_lpf_freq" and "pcm_lpf_order", with its
// corner just below, at and far past half the output rate and up to the
// deepest cascade: the tone an octave and more below the corner comes out
// at its level and pitch, never louder. Such corners used to turn the chip
// into full-scale noise from the fourth order on.
TEST(XBoardCatalogue, PcmFilterNearAndPastHalfTheRatePassesTheTone) {
  auto play = [](int freq, int order) {
    boardtest::CatalogueTitle t{.family = "sega", .type = "aburner", .archive = "xblpf",
                                .members = {{"main.bin", xboardtest::Z80Program()}, {"pcm.bin", xboardtest::SineRom()}},
                                .roms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}}, .code = xboardtest::kToneCode};
    // With freq 0 both options are left out, which gives the unfiltered reference play.
    if (freq) t.options = {{"pcm_lpf_freq", freq}, {"pcm_lpf_order", order}};
    return boardtest::PlayThroughCatalogue(t);
  };
  const boardtest::CataloguePlay plain = play(0, 0);
  ASSERT_TRUE(plain.opened) << plain.error;
  const std::vector<double> plain_tone = plain.From(0.2);
  const double level = sigtest::AcRms(plain_tone);
  // The level is a divisor further down, so a silent reference has to end the test here.
  ASSERT_GT(level, 1000.0);
  double plain_peak = 0;
  for (double v : plain_tone) plain_peak = std::max(plain_peak, std::fabs(v));
  struct Case {
    int freq, order;
  };
  const int half = int(plain.rate / 2);
  for (const Case& c : {Case{22000, 16}, Case{half, 16}, Case{1000000, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.freq << " Hz, order " << c.order);
    const boardtest::CataloguePlay p = play(c.freq, c.order);
    ASSERT_TRUE(p.opened) << p.error;
    const std::vector<double> tone = p.From(0.2);
    // The level may differ by 1 dB either way, roughly 12 percent in amplitude.
    EXPECT_NEAR(20 * std::log10(sigtest::AcRms(tone) / level), 0.0, 1.0);
    double peak = 0;
    for (double v : tone) peak = std::max(peak, std::fabs(v));
    // The peak is checked on its own because short spikes can hide in an RMS level that still
    // looks right.
    EXPECT_LE(peak, plain_peak * 1.05);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, p.rate, 16384, 100.0, 0.0), xboardtest::ToneHz(),
                xboardtest::ToneHz() * boardtest::kTonePitchError);
  }
}

}  // namespace
