/*
 * Exercises the Dynax Z80 driver across its board variants with one made-up program. Open packs
 * that program, and sample data if given, under the title asked for and starts it. The tests then
 * act through Play and Stop, through port handlers called directly, or by rendering audio so that
 * the Z80 code runs. Effects are read from the program's RAM, patched program bytes, port latches,
 * bank windows and the sound itself. The port handlers are static and work on the running title,
 * so Open comes before them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/dynax/dynax_family.h"
#include "drivers/dynax/dynax_opll_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/dynax/hanakanz_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using D = DynaxOpllDriver;

// Every word a title names a Z80 board with.
const char* const kFactoryWords[] = {"hanakanz", "hkagerou", "hginga",   "hgokou",   "hgokbang", "mjmyster",
                                     "mjmyuniv", "mjmyornt", "mjmyorn2", "jongtei",  "mjflove",  "sryudens",
                                     "hparadis", "quizchq",  "rongrong", "mjchuuka", "mjdchuka", "mjschuka",
                                     "mjreach1", "janshinp", "dtoyoken"};

// The hanakanz program in 128 KB; each 32 KB bank has its number at 0x7FF0.
std::vector<uint8_t> BankedProgram() {
  std::vector<uint8_t> p = dynaxtest::HanakanzProgram(0x20000);
  // A bank mapped at 0x8000 shows its mark at 0xFFF0, so reading 0xB3 there means bank 3 is in
  // place.
  for (size_t b = 0; b < 4; ++b) p[b * 0x8000 + 0x7FF0] = uint8_t(0xB0 + b);
  return p;
}

struct DynaxOpllTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_dynax); }
  // The title `type` on the banked program, with `pcm` as its sample item
  // when given.
  bool Open(const std::string& type, const std::vector<uint8_t>& pcm = {}) {
    // The archive name is the same for every title, so opening another one replaces the archive
    // contents. Without `pcm` the entry has no sample item at all, rather than an empty one.
    std::vector<boardtest::Member> members = {{"prog.bin", BankedProgram()}};
    std::vector<boardtest::Rom> roms = {{"code", "prog.bin", 0}};
    if (!pcm.empty()) {
      members.push_back({"pcm.bin", pcm});
      roms.push_back({"pcm", "pcm.bin", 0});
    }
    MakeArchive("dynaxz80", members);
    Entry("dynax", type, "dynaxz80", roms);
    return Start();
  }
  D* d() { return driver<D>(); }
  uint8_t Ram(uint16_t a) { return d()->GetRam()[a]; }
  // Takes the full 16-bit port, since some boards look at the low byte only and mjflove decodes
  // its chips on all sixteen bits.
  static void Out(uint16_t port, uint8_t value) { D::PortWriteHandler(port, value); }
  static uint8_t In(uint16_t port) { return D::PortReadHandler(port); }
};

TEST_F(DynaxOpllTest, HanakanzRequestKeysTheToneAndStopSilencesIt) {
  ASSERT_TRUE(Open("hanakanz"));
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetVariant(), D::kHanakanz);
  // After Open the request entry is a RET and nothing was requested.
  EXPECT_EQ(d()->GetProgram()[dynaxtest::kRequestEntry], D::kRet);
  // The fixture's request routine adds one here on each call, so zero proves that starting the
  // title ran no request.
  EXPECT_EQ(Ram(dynaxtest::kCallsRam), 0);

  ASSERT_TRUE(d()->Play(0x110));  // played by its low 8 bits
  const std::vector<double> tone = Render(0.8);
  EXPECT_EQ(Ram(dynaxtest::kCodeRam), dynaxtest::kToneCode);
  // One call over 0.8 s of frames shows that the entry was opened for a single pass and then
  // closed again by the RET checked next.
  EXPECT_EQ(Ram(dynaxtest::kCallsRam), 1);
  EXPECT_EQ(d()->GetProgram()[dynaxtest::kRequestEntry], D::kRet);
  EXPECT_NEAR(Ram(dynaxtest::kFramesRam), 48, 2);  // the 60 Hz interrupt
  // Drops the first fifth of a second, so the start of the note does not disturb the level and
  // pitch measurements.
  const std::vector<double> keyed(tone.begin() + Rate() / 5, tone.end());
  EXPECT_GT(sigtest::AcRms(keyed), 100.0);
  // F-number 290 in block 4 gives about 440 Hz.
  EXPECT_NEAR(sigtest::PeakFrequency(keyed, Rate(), 16384, 100, 4000), dynaxtest::kToneHz, 3.0);

  ASSERT_TRUE(d()->Stop());
  const std::vector<double> after = Render(0.5);
  // The fixture's interrupt routine keys the note off while this code is in RAM, so the silence
  // below depends on the stop code having arrived.
  EXPECT_EQ(Ram(dynaxtest::kCodeRam), D::kStopCode);
  EXPECT_LT(boardtest::TailPeak(after), 1.0);
}

// The board cases, one fresh title each.
TEST_F(DynaxOpllTest, BoardCases) {
  // Each check is a void function, so a failed ASSERT inside it ends that case only and the later
  // cases still run.
  struct Case {
    const char* what;
    std::function<void(DynaxOpllTest&)> check;
  };
  const Case cases[] = {
      {"the factory answers mjmyster, not the row's mymyster",
       [](DynaxOpllTest& t) {
         EXPECT_FALSE(t.Open("mymyster"));
         // An unknown type yields no driver object, unlike a missing archive, which leaves a
         // driver holding an error text.
         EXPECT_EQ(t.task().GetDriver(), nullptr);
         ASSERT_TRUE(t.Open("mjmyster"));
         EXPECT_EQ(t.d()->GetVariant(), D::kMjmyster);
       }},
      {"of two Plays before an Update only the last is requested, once",
       [](DynaxOpllTest& t) {
         ASSERT_TRUE(t.Open("hanakanz"));
         t.d()->Play(0x22);
         t.d()->Play(0x23);
         t.Render(0.1);
         EXPECT_EQ(t.Ram(dynaxtest::kCodeRam), 0x23);
         // The first code is overwritten before the Z80 runs, so the routine is called once, with
         // 0x23.
         EXPECT_EQ(t.Ram(dynaxtest::kCallsRam), 1);
       }},
      {"the RET patches and the request entry read RET after Open",
       [](DynaxOpllTest& t) {
         struct Patched {
           const char* type;
           std::vector<uint16_t> rets;
         } boards[] = {
             {"hanakanz", {0x0BC8, 0x0209, 0x0221, 0x023B, 0x102A, 0x2A3B}},
             {"hkagerou", {0x0BE2, 0x0209, 0x0221, 0x023B, 0x1045, 0x2A2B}},
             {"hginga", {0x0C20, 0x01E0, 0x01F1, 0x020B, 0x0FC4, 0x2A06, 0x2AB0, 0x2AE1}},
             {"hgokou", {0x0CD2, 0x0265, 0x0276, 0x0290, 0x10CC, 0x2BE6, 0x2C90, 0x2CC1}},
             {"hgokbang", {0x0C5D, 0x0200, 0x0211, 0x022B, 0x1039, 0x2B4E, 0x2BF8, 0x2C29}},
             {"hparadis", {0x0CE4, 0x022B, 0x023C, 0x024D, 0x0267, 0x0FA6, 0x0FCF, 0x1005, 0x1057, 0x1083, 0x10F3}},
             {"quizchq", {0x0EF2, 0x01C1, 0x01D2, 0x01E3, 0x0219, 0x024D, 0x1175, 0x1FB2, 0x1FD5, 0x2005}},
             {"rongrong",
              {0x0DF9, 0x0331, 0x0342, 0x0353, 0x0389, 0x0FB7, 0x2954, 0x3B9B, 0x3BBE, 0x3BEE, 0x3C1A}},
             {"dtoyoken", {0x0D70}},
         };
         for (const Patched& b : boards) {
           ASSERT_TRUE(t.Open(b.type)) << b.type;
           // Reading the opcodes in the program image checks the patches without running the
           // routines behind them. For hanakanz the first address, 0x0BC8, is the request entry
           // itself.
           for (uint16_t a : b.rets) EXPECT_EQ(t.d()->GetProgram()[a], D::kRet) << b.type << " " << std::hex << a;
         }
         // The stub: EI / IM 2 / LD SP,6FFFh / LD A,40h / CALL entry / NOPs /
         // OUT (0FFh),A / JP 0; mjflove's puts BC on the bus in IM 1.
         const uint8_t* p = t.d()->GetProgram();
         // The loop leaves its last board, dtoyoken, open, so the CALL operand 0x70, 0x0D is that
         // board's entry 0x0D70, low byte first. Reordering the table above would change the bytes
         // expected here.
         EXPECT_EQ(std::vector<uint8_t>(p, p + 22),
                   (std::vector<uint8_t>{0xFB, 0xED, 0x5E, 0x31, 0xFF, 0x6F, 0x3E, 0x40, 0xCD, 0x70, 0x0D, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0xD3, 0xFF, 0xC3, 0x00, 0x00}));
         ASSERT_TRUE(t.Open("mjflove"));
         // Fetched again because the title was reopened; a pointer into the previous title's
         // program must not be used after Open.
         p = t.d()->GetProgram();
         // OUT (n),A would put A on the upper half of the port address. Loading BC with 0x00FF and
         // using OUT (C),A gives exactly port 0x00FF, which this board needs to end a request.
         EXPECT_EQ(std::vector<uint8_t>(p, p + 22),
                   (std::vector<uint8_t>{0xFB, 0xED, 0x56, 0x31, 0xFF, 0x6F, 0x3E, 0x40, 0xCD, 0x74, 0x0E, 0x00,
                                         0x00, 0x00, 0x01, 0xFF, 0x00, 0xED, 0x79, 0xC3, 0x00, 0x00}));
         EXPECT_EQ(p[0x01F0], 0x18);
         EXPECT_EQ(p[0x0E74], D::kRet);
       }},
      {"an equal ROM-bank value changes nothing; values equal under the mask map one bank twice",
       [](DynaxOpllTest& t) {
         ASSERT_TRUE(t.Open("hanakanz"));
         EXPECT_EQ(cpumem_read8(0xFFF0), 0xB1);  // bank 1 after Open
         Out(0x30, 0x03);
         EXPECT_EQ(cpumem_read8(0xFFF0), 0xB3);
         // The map count goes up only when the written value differs from the last one. 0x03 twice
         // counts once; 0xF3 counts again although, with four banks, it selects bank 3 as well.
         EXPECT_EQ(t.d()->GetRomBankMaps(), 1);
         Out(0x30, 0x03);
         EXPECT_EQ(t.d()->GetRomBankMaps(), 1);
         Out(0x30, 0xF3);
         EXPECT_EQ(t.d()->GetRomBankMaps(), 2);
         EXPECT_EQ(t.d()->GetRomBank(), 0xF3);
         EXPECT_EQ(cpumem_read8(0xFFF0), 0xB3);
         EXPECT_EQ(t.d()->GetPortLatch(0x30), 0xF3);
       }},
      {"port 0x2C reads 0x80 on every board and a port never written 0",
       [](DynaxOpllTest& t) {
         for (const char* type : kFactoryWords) {
           ASSERT_TRUE(t.Open(type)) << type;
           EXPECT_EQ(In(0x002C), 0x80) << type;
           // The upper port byte is ignored here: 0x122C reads the same as 0x002C.
           EXPECT_EQ(In(0x122C), 0x80) << type;
           EXPECT_EQ(In(0x0037), 0x00) << type;
         }
       }},
      {"hginga has no MSM6295: port 0xC0 only latches",
       [](DynaxOpllTest& t) {
         ASSERT_TRUE(t.Open("hginga"));
         EXPECT_FALSE(t.InMixer(t.d()->GetMsm()));
         ASSERT_NE(t.d()->GetPsg(), nullptr);
         EXPECT_TRUE(t.InMixer(t.d()->GetPsg()));
         Out(0xC0, 0x5A);
         EXPECT_EQ(In(0x00C0), 0x5A);
         // Its YM2149 sits on 28h (register) and 26h (data).
         Out(0x28, 8);
         Out(0x26, 0x0C);
         // Reading back the amplitude just written to register 8 proves that both ports reach the
         // chip.
         EXPECT_EQ(t.d()->GetPsg()->Read(), 0x0C);
       }},
      {"boards 0, 1 and 18 do not latch a 0x2C write; jongtei does; both select the sample bank",
       [](DynaxOpllTest& t) {
         // One megabyte makes four sample banks of 0x40000 bytes, and the pattern lets a single
         // byte tell which bank is in the window.
         const std::vector<uint8_t> pcm = boardtest::Pattern(0x100000, 7);
         for (const char* type : {"hanakanz", "hkagerou", "mjreach1"}) {
           ASSERT_TRUE(t.Open(type, pcm)) << type;
           EXPECT_EQ(t.d()->GetSampleWindow()[5], pcm[5]) << type;  // bank 0 after Open
           Out(0x2C, 0x40);
           EXPECT_EQ(t.d()->GetPortLatch(0x2C), 0) << type;
           // On these three boards 0x40 selects bank 1, whose byte 5 is at 0x40005. The bank
           // changes although the latch stays 0.
           EXPECT_EQ(t.d()->GetSampleWindow()[5], pcm[0x40005]) << type;
         }
         ASSERT_TRUE(t.Open("jongtei", pcm));
         Out(0x2C, 0x30);
         EXPECT_EQ(t.d()->GetPortLatch(0x2C), 0x30);
         // jongtei takes 0x30 as bank 3, so the window's last byte is 3 * 0x40000 + 0x3FFFF =
         // 0xFFFFF.
         EXPECT_EQ(t.d()->GetSampleWindow()[0x3FFFF], pcm[0xFFFFF]);  // bank 3
       }},
      {"mjflove decodes its chips on the full port and ends the request at 00FFh",
       [](DynaxOpllTest& t) {
         const std::vector<uint8_t> pcm = boardtest::Pattern(0x200000, 3);
         ASSERT_TRUE(t.Open("mjflove", pcm));
         D& d = *t.d();
         EXPECT_EQ(d.GetRomBank(), 1);
         EXPECT_EQ(d.GetRam()[0x68E5], 1);
         EXPECT_EQ(d.GetRam()[0x68E4], 1);
         Out(0x0200, 0x10);
         Out(0x0201, 0x55);
         // Going through the chip's register copy shows that 0x0200 selects the register and
         // 0x0201 carries the data.
         EXPECT_EQ(d.GetOpll()->GetRegister(0x10), 0x55);
         Out(0x00A0, 0x20);  // the construction port numbers take no writes
         Out(0x00A1, 0x77);
         EXPECT_EQ(d.GetOpll()->GetRegister(0x20), 0x00);
         EXPECT_EQ(d.GetPortLatch(0xA0), 0);
         Out(0x0300, 2);
         Out(0x0301, 0x99);
         EXPECT_EQ(d.GetPsg()->Read(), 0x99);
         Out(0x0380, 0x78);  // stop every voice: the status reads at 00C0h
         EXPECT_EQ(In(0x00C0), d.GetMsm()->ReadStatus());
         Out(0x01F8, 0x13);  // the ROM bank by the low byte
         EXPECT_EQ(cpumem_read8(0xFFF0), 0xB3);
         Out(0x05FA, 0x07);  // the sample bank
         // Two megabytes hold eight banks; bank 7 begins at 7 * 0x40000 = 0x1C0000.
         EXPECT_EQ(d.GetSampleWindow()[9], pcm[0x1C0009]);

         // Play acts at once on this board: the code goes to RAM and the RET at the request entry
         // becomes a CALL before any rendering.
         d.Play(0x21);
         EXPECT_EQ(d.GetRam()[0x6823], 0x21);
         EXPECT_EQ(d.GetProgram()[0x0E74], D::kCall);
         // The low byte matches the end port but the high byte does not, so the CALL has to stay
         // until 0x00FF is written.
         Out(0x01FF, 0);  // not the full port
         EXPECT_EQ(d.GetProgram()[0x0E74], D::kCall);
         Out(0x00FF, 0);
         EXPECT_EQ(d.GetProgram()[0x0E74], D::kRet);
       }},
      {"a missing member is noted and Open goes on",
       [](DynaxOpllTest& t) {
         t.MakeArchive("dynaxz80", {{"prog.bin", BankedProgram()}});
         // The missing sample item is listed first on purpose: the program after it can only be
         // present if loading went on.
         t.Entry("dynax", "hanakanz", "dynaxz80", {{"pcm", "missing.bin", 0}, {"code", "prog.bin", 0}});
         ASSERT_TRUE(t.Start());
         EXPECT_EQ(t.task().GetDriver()->GetErrorText(), "Archive not found: missing.bin");
         EXPECT_EQ(t.d()->GetProgram()[0x00E0], 0x00);  // the program still loaded
         EXPECT_EQ(t.d()->GetProgram()[0x00E1], 0x01);
       }},
      {"no archive fails Open",
       [](DynaxOpllTest& t) {
         t.Entry("dynax", "hanakanz", "nothere", {{"code", "prog.bin", 0}});
         EXPECT_FALSE(t.Start());
         ASSERT_NE(t.task().GetDriver(), nullptr);
         // Searching backwards from position 0 matches only at the start of the text, so this is a
         // prefix check.
         EXPECT_EQ(t.task().GetDriver()->GetErrorText().rfind("Archive open error: ", 0), 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(*this);
  }
}

// The MSM6295 reads the window: a phrase whose table lies only in sample
// bank 2 plays once the bank is selected.
TEST_F(DynaxOpllTest, MsmPlaysFromTheSelectedSampleBank) {
  // Three banks of 0x40000 bytes, with banks 0 and 1 left all zero so that they hold no phrase to
  // play.
  std::vector<uint8_t> pcm(0xC0000, 0);
  // Phrase 1 of bank 2: start 0x400, end 0x1400, loud ADPCM nibbles.
  const uint8_t entry[] = {0x00, 0x04, 0x00, 0x00, 0x14, 0x00};
  // Phrase table entries are eight bytes each, so phrase 1 starts at offset 8 of the bank. Its
  // addresses are relative to the window, which puts the data filled in below at 0x80000 + 0x400.
  std::copy(std::begin(entry), std::end(entry), pcm.begin() + 0x80000 + 8);
  for (size_t i = 0x80400; i < 0x81400; ++i) pcm[i] = (i & 1) ? 0x77 : 0xF7;
  ASSERT_TRUE(Open("jongtei", pcm));
  auto start = [] {
    Out(0xA0, 0x81);  // phrase 1
    Out(0xA0, 0x10);  // voice 1, full level
  };
  start();
  Render(0.05);
  const double silent = sigtest::AcRms(Render(0.1));
  Out(0x2C, 0x20);  // sample bank 2
  // The phrase is started again after the bank switch, since the first start found only zeros in
  // the table.
  start();
  const double played = sigtest::AcRms(Render(0.1));
  EXPECT_LT(silent, 1.0);
  EXPECT_GT(played, 100.0);
}

}  // namespace
