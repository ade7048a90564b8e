// The MUCOM88-family players (SchemeDriver, Mucom88Driver, Ed2Driver)
// through the registry and the sound task.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/pc88/ed2_driver.h"
#include "drivers/pc88/mucom88_driver.h"
#include "drivers/pc88/pc88_family.h"
#include "drivers/pc88/scheme_driver.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2608.h"
#include "tests/drivers/pc88/pc88_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Member;
using boardtest::Rom;

// Address the mailbox program is told to use as its interrupt counter, read back as a 16-bit word.
// The counter grows while timer interrupts are being taken, so its value tells the tests how many
// got through.
constexpr uint16_t kSchemeCounter = 0x8F00;

// Every test starts a title through Open, which packs the members into the archive "mucfix",
// describes them with Entry and starts the sound task. d<D>() then hands back the running driver
// as the class under test. Calling Open again starts another title, so a driver pointer from
// before it must be fetched anew.
struct MucomTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_pc88); }
  template <typename D>
  D* d() {
    return driver<D>();
  }
  bool Open(const std::string& family, const std::string& type, const std::vector<Member>& members,
            const std::vector<Rom>& roms, const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("mucfix", members);
    Entry(family, type, "mucfix", roms, options);
    return Start();
  }
  // The program sits at 0x9000 with its mailbox at 0x9010 and wants songs at 0xC000; the tone goes
  // into slot 2. The extra items are appended after the program and the song, and their order
  // matters to callers: a sample table has to be in RAM before the ADPCM items that look
  // themselves up in it.
  bool OpenScheme(std::vector<Rom> extra = {}, std::vector<Member> more = {}) {
    std::vector<Member> members = {{"prog.bin", pc88test::MailboxProgram(0x9000, 0x9010, 0xC000, kSchemeCounter)},
                                   {"tone.bin", pc88test::ToneSong()}};
    members.insert(members.end(), more.begin(), more.end());
    std::vector<Rom> roms = {{"code", "prog.bin", 0x9000}, {"bgm", "tone.bin", 2}};
    roms.insert(roms.end(), extra.begin(), extra.end());
    return Open("mucom88", "scheme", members, roms);
  }
};

// ---- SchemeDriver ----------------------------------------------------------

TEST_F(MucomTest, FactoriesTakeOnlyTheirOwnFamilyAndSubtype) {
  // Matching is exact and case-sensitive on both strings: "Scheme" is refused, and so is "scheme"
  // under "pc88". An empty kind means that none of the three classes was made.
  const struct {
    const char* family;
    const char* subtype;
    const char* kind;  // "" none
  } cases[] = {
      {"mucom88", "scheme", "scheme"}, {"mucom88", "yk-2disk", "scheme"}, {"pc88", "scheme", ""},
      {"mucom88", "Scheme", ""},       {"mucom88", "generic", "mucom"},   {"mucom88", "ys3", "mucom"},
      {"mucom88", "yk-2opn", "mucom"}, {"mucom88", "ed2", "ed2"},         {"mucom88", "sorcva", "ed2"},
      {"pc88", "ed2", ""},             {"mucom88", "opn", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.subtype);
    Entry(c.family, c.subtype, "none", {});
    ssSoundDriver* made = ssDriverRegistry::GetInstance().CreateDriver(entry);
    // dynamic_cast of a null pointer gives null, so a refused entry falls through to "" without a
    // separate check, and the delete below is harmless for it.
    const std::string kind = dynamic_cast<SchemeDriver*>(made)    ? "scheme"
                             : dynamic_cast<Mucom88Driver*>(made) ? "mucom"
                             : dynamic_cast<Ed2Driver*>(made)     ? "ed2"
                                                                  : "";
    EXPECT_EQ(kind, c.kind);
    delete made;
  }
}

TEST_F(MucomTest, SchemeMailboxKeysTheYm2608AndStopKeysOff) {
  ASSERT_TRUE(OpenScheme());
  auto* s = d<SchemeDriver>();
  ASSERT_TRUE(s->Play(0x0102));
  // The code is split over the mailbox: 0x0102 puts its low byte 2, the song, at 0x9011 and its
  // high byte 1 at 0x9013, while 0x9010 gets the request flag. The program sees none of this until
  // Render runs the CPU.
  EXPECT_EQ(s->Ram()[0x9011], 2);
  EXPECT_EQ(s->Ram()[0x9013], 1);
  EXPECT_EQ(s->Ram()[0x9010], 1);
  Render(0.1);
  EXPECT_EQ(s->Ram()[0x9012], 0xFF);  // the request copied song 2
  EXPECT_EQ(s->Ram()[0xC000], 0xB0);
  const std::vector<double> tone = Render(1.0);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 100, 4000), pc88test::ToneHz(), 2.0);
  // Timer B interrupts reach the program at the timer's rate.
  const double period = s->GetOpna()->GetPeriodB();
  // The two renders so far make 1.1 seconds, so about 1.1 / period interrupts are due. The margin
  // is 5 percent plus two counts.
  EXPECT_NEAR(pc88::Word(s->Ram(), kSchemeCounter), 1.1 / period, 1.1 / period * 0.05 + 2);
  s->Stop();
  Render(0.3);
  // Register 0x28 is the chip's key on/off register; 0 releases all operators of the first
  // channel. The 0.3 seconds before it let the program act on the stop and the note die away
  // before the silence is measured.
  EXPECT_EQ(s->GetOpna()->GetRegister(0x28), 0);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 1.0);
}

TEST_F(MucomTest, SchemeMaskBitDropsTimerInterrupts) {
  ASSERT_TRUE(OpenScheme());
  auto* s = d<SchemeDriver>();
  Render(0.2);
  const uint16_t before = pc88::Word(s->Ram(), kSchemeCounter);
  // A counter that already moved proves that interrupts were arriving before the mask, so the
  // unchanged value further down can only come from bit 7 of port 0x32.
  EXPECT_GT(before, 0);
  SchemeDriver::PortWrite(0xAA, 0x80);  // the second board's port mirrors 0x32
  EXPECT_EQ(s->Port(0x32), 0x80);
  EXPECT_EQ(SchemeDriver::PortRead(0xAA), 0x80);
  Render(0.2);
  EXPECT_EQ(pc88::Word(s->Ram(), kSchemeCounter), before);
  SchemeDriver::PortWrite(0x32, 0x00);  // dropped, not deferred
  EXPECT_EQ(pc88::Word(s->Ram(), kSchemeCounter), before);
}

TEST_F(MucomTest, SchemePortsAndSongRequests) {
  ASSERT_TRUE(OpenScheme());
  auto* s = d<SchemeDriver>();
  // Form 1: port 0xED reads 0 and Play leaves the ports alone.
  s->Play(7);
  EXPECT_EQ(SchemeDriver::PortRead(0xED), 0);
  EXPECT_EQ(s->Port(0xEE), 0);
  // A slot without a song changes nothing but the cell; slots past the
  // array too.
  std::vector<uint8_t> before(s->Ram(), s->Ram() + 0x10000);
  // Slot 9 is inside the array but empty, and 200 lies past its end. Nothing is rendered between
  // the snapshot and the comparison, so the CPU cannot disturb the RAM and any difference would
  // come from these two writes.
  SchemeDriver::PortWrite(0x00, 9);
  SchemeDriver::PortWrite(0x00, 200);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), s->Ram()));
  EXPECT_EQ(s->Port(0x00), 200);
  // The second board's ports reach the chip as ports 0-3.
  SchemeDriver::PortWrite(0xA8, 0xB4);
  // Port 0xA8 selected register 0xB4 and 0xA9 now carries its data, the same pair as ports 0 and
  // 1.
  SchemeDriver::PortWrite(0xA9, 0x80);
  EXPECT_EQ(s->GetOpna()->GetRegister(0xB4), 0x80);
}

TEST_F(MucomTest, AdpcmBeforeCodeLoadsThreeBytesAtZero) {
  const std::vector<uint8_t> sample(64, 0x11);
  ASSERT_TRUE(StartTitle("mucom88", "scheme", "mucfix", {{"s.bin", sample}}, {{"adpcm", "s.bin", 0}}));
  const uint8_t* a = d<SchemeDriver>()->AdpcmRam();
  // No sample table was loaded, so start and end are both 0. The length rule 4 x (end - start) + 3
  // then gives three bytes at address 0, which is why offset 3 still holds the fill.
  EXPECT_EQ(a[0], 0x11);
  EXPECT_EQ(a[2], 0x11);
  EXPECT_EQ(a[3], 0x80);  // the rest keeps its fill
}

TEST_F(MucomTest, SampleTableRangesStayInsideTheAdpcmMemory) {
  // Sample 0: 0x10-0x11 (4 x 1 + 3 = 7 bytes at 0x40); sample 1 ends before
  // it starts; sample 2 starts at the memory's last unit and claims 0xFFFF.
  boardtest::Image table(0x10, 0);
  // Each entry is a start word and an end word in units of four bytes. Sample 0 starts at 0x10 x 4
  // = 0x40 and sample 1 at 0x100 x 4 = 0x400.
  table.at(0).word_le(0x0010).word_le(0x0011).word_le(0x0100).word_le(0x0050).word_le(0xFFFF).word_le(0xFFFF);
  const std::vector<uint8_t> sample(0x400, 0x22);
  // The table precedes the samples because an item's range is looked up as it loads. Index 0x4000
  // would have its entry 0x10000 bytes into the table, beyond the 64 KB RAM, and must not stop the
  // title from starting.
  ASSERT_TRUE(OpenScheme({{"code", "table.bin", 0xEF00}, {"adpcm", "s.bin", 0}, {"adpcm", "s.bin", 1},
                          {"adpcm", "s.bin", 2}, {"adpcm", "s.bin", 0x4000}},
                         {{"table.bin", table.bytes}, {"s.bin", sample}}));
  const uint8_t* a = d<SchemeDriver>()->AdpcmRam();
  EXPECT_EQ(a[0x40 + 6], 0x22);
  EXPECT_EQ(a[0x40 + 7], 0x80);
  EXPECT_EQ(a[0x400], 0x22);  // sample 1: the three bytes of an empty range
  EXPECT_EQ(a[0x403], 0x80);
}

// ---- Mucom88Driver ---------------------------------------------------------

std::vector<uint8_t> Filled(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

TEST_F(MucomTest, GenericMailboxKeysTheYm2203AndTimerAIsIgnored) {
  ASSERT_TRUE(Open("mucom88", "generic",
                   {{"prog.bin", pc88test::MailboxProgram(0xC000, 0xC010, 0x4000, 0x8F00)},
                    {"tone.bin", pc88test::ToneSong()}},
                   {{"code", "prog.bin", 0xC000}, {"bgm", "tone.bin", 3}}));
  auto* m = d<Mucom88Driver>();
  m->Play(3);
  EXPECT_EQ(m->Ram()[0xC010], 1);
  EXPECT_EQ(m->Ram()[0xC011], 3);
  Render(0.1);
  EXPECT_EQ(m->Ram()[0xC012], 0xFF);
  const std::vector<double> tone = Render(1.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 100, 4000), pc88test::ToneHz(), 2.0);
  // Timer A never interrupts; timer B does.
  const uint16_t count = pc88::Word(m->Ram(), 0x8F00);
  EXPECT_GT(count, 0);
  // The line stays asserted until port 0xE4 is written, so it is cleared first; otherwise the
  // timer A check could see a leftover from timer B. Timer ids belong to the driver: 3 is timer B
  // here.
  Mucom88Driver::PortWrite(0xE4, 0);  // clears the line
  m->OnTimer(2);
  EXPECT_EQ(m->Cpu().GetLine(0), CPU_LINE_CLEAR);
  m->OnTimer(3);
  EXPECT_EQ(m->Cpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(m->GetVector(), 8);
  // Codes 0x100-0x1FF go to 0x005A; 0x200 and above do nothing.
  m->Ram()[0xC010] = 0x55;
  // Only the low byte of 0x105 is stored, as 5. The 0x55 planted in the mailbox would be
  // overwritten if this code took the ordinary request path.
  m->Play(0x105);
  EXPECT_EQ(m->Ram()[0x005A], 5);
  EXPECT_EQ(m->Ram()[0xC010], 0x55);
  m->Play(0x207);
  EXPECT_EQ(m->Ram()[0x005A], 5);
  m->Stop();
  EXPECT_EQ(m->Ram()[0xC010], 0xFF);
}

TEST_F(MucomTest, YsAssemblesPartSongAndStubAndRunsTheStub) {
  boardtest::Image prog1(0x8000, 0x11);
  std::vector<uint8_t> stub = {0x18, 0xFE};  // JR $ at 0xC000
  std::vector<uint8_t> song = Filled(0x2000, 0x23);
  ASSERT_TRUE(Open("mucom88", "ys",
                   {{"p1.bin", prog1.bytes}, {"p0.bin", Filled(0x8000, 0x00)}, {"song.bin", song},
                    {"stub.bin", stub}},
                   {{"prog", "p1.bin", 1}, {"prog", "p0.bin", 0}, {"bgm", "song.bin", 0x23},
                    {"code", "stub.bin", 0xC000}, {"prog", "p1.bin", 4}, {"bgm", "song.bin", 200}}));
  auto* m = d<Mucom88Driver>();
  uint8_t* ram = m->Ram();
  // The code splits by hex digits: 0x1234 is part 1, song slot 0x23 and number 4, which ends up at
  // 0x2481.
  m->Play(0x1234);
  EXPECT_EQ(ram[0x0100], 0x11);
  EXPECT_EQ(ram[0x80FF], 0x11);
  // The song's place lies inside the 0x0100-0x80FF range the part fills, so the part has to be
  // copied first or it would wipe out the song.
  EXPECT_EQ(ram[0x4D00], 0x23);
  EXPECT_EQ(pc88::Word(ram, 0xC012), 0x2BC3);
  EXPECT_EQ(pc88::Word(ram, 0xC014), 0x293E);
  EXPECT_EQ(ram[0x2481], 4);
  EXPECT_EQ(ram[0xC010], 1);
  EXPECT_EQ(ram[0xC016], 0x01);
  EXPECT_GE(m->GetStubCycles(), 1000);

  // Part 0 without DI at both entries: the alternative row.
  m->Play(0x0015);
  // Part 0 is all zeros here, so neither entry holds 0xF3, the DI opcode, and the driver picks the
  // other set of addresses. Code 0x0015 is part 0, song 1, number 5.
  EXPECT_EQ(pc88::Word(ram, 0xC012), 0x9DC2);
  EXPECT_EQ(pc88::Word(ram, 0xC014), 0x9AE3);
  EXPECT_EQ(ram[0x95BE], 5);
  EXPECT_EQ(ram[0xC016], 0x90);
  // Parts past the table play nothing and touch nothing.
  std::vector<uint8_t> before(ram, ram + 0x10000);
  m->Play(0x4012);
  m->Play(0xFF012);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ram));
  m->Stop();
  EXPECT_EQ(ram[0xC010], 0);
}

TEST_F(MucomTest, Ys2AndYs3AndYk2OpnForms) {
  ASSERT_TRUE(Open("mucom88", "ys2", {{"p.bin", Filled(0x8000, 0x31)}, {"song.bin", Filled(0x2000, 0x42)}},
                   {{"prog", "p.bin", 2}, {"bgm", "song.bin", 1}}));
  auto* m = d<Mucom88Driver>();
  m->Play(0x2013);
  EXPECT_EQ(m->Ram()[0x0100], 0x31);
  EXPECT_EQ(pc88::Word(m->Ram(), 0xC012), 0x18D5);
  EXPECT_EQ(pc88::Word(m->Ram(), 0xC014), 0x15FC);
  EXPECT_EQ(m->Ram()[0x2000], 0x42);
  EXPECT_EQ(m->Ram()[0x1197], 3);
  m->Play(0x3013);  // no row for part 3
  EXPECT_EQ(m->Ram()[0x1197], 3);

  ASSERT_TRUE(Open("mucom88", "ys3", {{"song.bin", Filled(0x2000, 0x42)}}, {{"bgm", "song.bin", 4}}));
  m = d<Mucom88Driver>();
  // The digits above the low byte choose the path: 0xF07 only stores 7 at 0x52EE, while 0x1207
  // raises the mailbox request and puts 0x12 at 0x52EC.
  m->Play(0xF07);
  EXPECT_EQ(m->Ram()[0x52EE], 7);
  m->Play(0x1207);
  EXPECT_EQ(m->Ram()[0xF010], 1);
  EXPECT_EQ(m->Ram()[0xF011], 7);
  EXPECT_EQ(m->Ram()[0x52EC], 0x12);
  Mucom88Driver::PortWrite(0x00, 4);
  EXPECT_EQ(m->Ram()[0xD200], 0x42);
  // The song file has 0x2000 bytes but only 0x1000 are copied, so 0xD200 + 0x1000 = 0xE200 is the
  // first byte left alone.
  EXPECT_EQ(m->Ram()[0xE1FF], 0x42);
  EXPECT_EQ(m->Ram()[0xE200], 0x00);
  EXPECT_EQ(m->Ram()[0xF012], 0xFF);

  ASSERT_TRUE(Open("mucom88", "yk-2opn", {{"song.bin", Filled(0x2000, 0x42)}}, {{"bgm", "song.bin", 4}}));
  m = d<Mucom88Driver>();
  m->Play(9);
  EXPECT_EQ(Mucom88Driver::PortRead(0xEE), 9);
  // Port 0xED is a one-shot flag, so these two reads depend on their order.
  EXPECT_EQ(Mucom88Driver::PortRead(0xED), 1);
  EXPECT_EQ(Mucom88Driver::PortRead(0xED), 0);  // the read clears it
  // A DE near the top of RAM: the copy stops at 0xFFFF.
  cpu_set_int(m->Cpu().Info(), CPU_INFO_REGISTER + 12, 0xFFF0);
  // From 0xFFF0 only 16 bytes fit. A copy that wrapped round would put 0x42 at 0x0000.
  Mucom88Driver::PortWrite(0x00, 4);
  EXPECT_EQ(m->Ram()[0xFFFF], 0x42);
  EXPECT_EQ(m->Ram()[0x0000], 0x00);
}

// ---- Ed2Driver -------------------------------------------------------------

TEST_F(MucomTest, Ed2CopiesUnchangedAndSorcvaRewritesTheHeader) {
  boardtest::Image song(0x4000, 0x00);
  // Nine distinct words make any reordering visible, and 0xBEEF after them marks the tenth word,
  // which sorcva replaces.
  for (uint16_t i = 0; i < 9; ++i) song.at(2 * i).word_le(0x1000 + i);
  song.at(18).word_le(0xBEEF);
  for (const char* type : {"ed2", "sorcva"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(Open("mucom88", type, {{"song.bin", song.bytes}}, {{"bgm", "song.bin", 1}}, {{"fm_mix", -20}}));
    auto* e = d<Ed2Driver>();
    e->Play(1);
    EXPECT_EQ(e->Ram()[0x4010], 1);
    EXPECT_EQ(e->Ram()[0x4011], 1);
    Ed2Driver::PortWrite(0x00, 1);
    const uint8_t* ram = e->Ram();
    if (std::string(type) == "ed2") {
      EXPECT_EQ(std::memcmp(ram + 0xC000, song.bytes.data(), 0x4000), 0);
    } else {
      // The last three of the nine words move to the front and the other six follow. The tenth
      // becomes 0xFFFD; added to the song's base, 0xC000 + 0xFFFD wraps to 0xBFFD, the byte
      // expected to be 0xFF below.
      const uint16_t want[] = {0x1006, 0x1007, 0x1008, 0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0xFFFD};
      for (int i = 0; i < 10; ++i) EXPECT_EQ(pc88::Word(ram, 0xC000 + 2 * i), want[i]) << i;
      EXPECT_EQ(ram[0xBFFD], 0xFF);
    }
    e->Stop();
    EXPECT_EQ(e->Ram()[0x4010], 0xFF);
    EXPECT_EQ(e->Ram()[0x4011], 0xFF);
  }
}

}  // namespace
