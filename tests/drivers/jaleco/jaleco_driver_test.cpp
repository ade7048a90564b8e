/*
 * Checks the Jaleco MegaSystem 1 and Cisco Heat drivers on one 68000 test program that polls a
 * sound latch for its codes. A test builds the program for a latch address, opens it as a title
 * and sends codes through Play. The program acts on a code only while Render runs the machine, so
 * tests that look at the latch or the interrupt lines skip Render and see the state just as the
 * driver left it. Tables of cases run the same steps on several boards to show where they differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/jaleco/cischeat_driver.h"
#include "drivers/jaleco/jaleco_family.h"
#include "drivers/jaleco/megasys1_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/jaleco/jaleco_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

// StartAs passes the latch address to the program and not to the driver, whose own address depends
// on the subtype. The two have to agree only where a test needs the program to see the code.
struct JalecoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_jaleco); }

  // A title of `subtype` whose program polls `latch`; the halves are `half`
  // bytes each.
  bool StartAs(const std::string& subtype, uint32_t latch, size_t half, uint32_t table = 0,
               const std::vector<std::pair<std::string, int>>& options = {}) {
    MakeArchive("jalecofix", jalecotest::Members(jalecotest::Program(latch), half, table));
    Entry("jaleco", subtype, "jalecofix", jalecotest::Items(half), options);
    return Start();
  }
  bool StartMegasys1(const std::string& subtype = "megasys1",
                     const std::vector<std::pair<std::string, int>>& options = {}) {
    return StartAs(subtype, 0x40000, 0x10000, 0, options);
  }
  static int Line(int line) { return cpu_input_state(&m68000_info, line); }
  // The size of each program half the board's loader expects.
  static size_t HalfOf(const std::string& subtype) {
    // These three boards take program halves of 64 KB, and the others used here 128 KB.
    for (const char* s : {"megasys1", "jitsupro", "cybattlr"})
      if (subtype == s) return 0x10000;
    return 0x20000;
  }
};

TEST_F(JalecoTest, MegaSystem1PlaysTheToneAtThreeAndAHalfMegahertz) {
  ASSERT_TRUE(StartMegasys1());
  auto* d = driver<Megasys1Driver>();
  ASSERT_NE(d, nullptr);
  // The output has to be perfectly flat before the first code, so whatever is heard later comes
  // from Play.
  EXPECT_EQ(sigtest::PeakToPeak(Render(0.05)), 0.0);

  ASSERT_TRUE(d->Play(0x10));
  Render(0.02);
  EXPECT_EQ(d->GetChips().opm->GetRegister(0x08), 0x78);
  EXPECT_EQ(d->GetChips().oki[0]->ReadStatus() & 0x01, 0x01);  // phrase 1 on voice 0
  EXPECT_EQ(d->GetLatch(), 0x10);  // the code stays until the next one
  // A command byte with bit 7 clear stops the voices named in bits 3 to 6, so 78h stops all four.
  // A sample still playing could otherwise win the search for the strongest frequency.
  d->GetChips().oki[0]->Write(0, 0x78);  // the phrase out of the way of the pitch
  const std::vector<double> tone = Render(1.0);
  // YM2151 pitch is proportional to the chip's clock, so the expected pitch is worked out from the
  // clock, and the 1% band would show one that is off by more.
  const double hz = boardtest::OpmToneHz(jaleco::kOpmClock);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate()), hz, hz * 0.01);

  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0);
  Render(0.3);
  EXPECT_EQ(d->GetChips().opm->GetRegister(0x08), 0x00);
  EXPECT_LT(sigtest::AcRms(Render(0.1)), sigtest::AcRms(tone) * 0.001);
}

TEST_F(JalecoTest, CiscoHeatBoardsPollTheirOwnLatchAddress) {
  struct Case {
    const char* subtype;
    uint32_t latch;
    double clock;
    const char* title;
  } cases[] = {
      {"cischeat", 0x60004, 5000000.0, "CISCO HEAT"},
      {"bigrun", 0x40000, 4000000.0, "BIG RUN"},
      {"f1gpstar", 0x60000, 4000000.0, "F1GP STAR"},
      {"f1gpstr2", 0x60004, 5000000.0, "F1GP STAR2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    // The program is built to poll this board's own latch address. If the driver put the latch
    // elsewhere, the code would never reach the program and the key-on check would fail.
    ASSERT_TRUE(StartAs(c.subtype, c.latch, 0x20000));
    auto* d = driver<CiscoHeatDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetBoard().clock, c.clock);
    EXPECT_STREQ(d->GetBoard().title, c.title);
    EXPECT_EQ(d->GetBoard().latch, c.latch);
    ASSERT_TRUE(d->Play(0x10));
    Render(0.02);
    EXPECT_EQ(d->GetChips().opm->GetRegister(0x08), 0x78);
    EXPECT_EQ(d->GetChips().oki[0]->ReadStatus() & 0x01, 0x01);
    ASSERT_TRUE(d->Stop());
    Render(0.02);
    EXPECT_EQ(d->GetChips().opm->GetRegister(0x08), 0x00);
  }
}

TEST_F(JalecoTest, LatchBytesComeInOppositeOrders) {
  struct Case {
    const char* subtype;
    uint32_t latch;
    uint8_t low_address_byte, high_address_byte;
  } cases[] = {
      {"megasys1", 0x40000, 0x34, 0x12},
      {"jitsupro", 0x60000, 0x34, 0x12},
      {"cischeat", 0x60004, 0x12, 0x34},
      {"bigrun", 0x40000, 0x12, 0x34},
  };
  // Code 1234h reads the same as a word on both families. Read by bytes, the Cisco Heat boards
  // give the 68000's usual order, 12h at the lower address, while the MegaSystem 1 boards give 34h
  // there. No Render comes between Play and the reads, so the program cannot change the latch
  // first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    ASSERT_TRUE(StartAs(c.subtype, 0x40000, HalfOf(c.subtype)));
    ASSERT_TRUE(task().GetDriver()->Play(0x1234));
    EXPECT_EQ(cpumem_read8(c.latch), c.low_address_byte);
    EXPECT_EQ(cpumem_read8(c.latch + 1), c.high_address_byte);
    EXPECT_EQ(cpumem_read16(c.latch), 0x1234);
  }
}

TEST_F(JalecoTest, MegaSystem1ProgramClearsTheLatchOnJitsuproAndCybattler) {
  struct Case {
    const char* subtype;
    int after_word_write;
  } cases[] = {{"megasys1", 0x21}, {"jitsupro", 0}, {"cybattlr", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    ASSERT_TRUE(StartMegasys1(c.subtype));
    auto* d = driver<Megasys1Driver>();
    ASSERT_TRUE(d->Play(0x21));
    // On jitsupro and cybattlr a word written to 60000h clears the latch whatever its value, so
    // FFFFh leaves 0. On megasys1 the same write leaves code 21h in place.
    cpumem_write16(0x60000, 0xFFFF);
    EXPECT_EQ(d->GetLatch(), c.after_word_write);
  }
  // Jitsuryoku Pro Yakyu writes the latch a byte at a time.
  ASSERT_TRUE(StartMegasys1("jitsupro"));
  // Byte writes store their value instead of clearing: the lower address sets the high byte and
  // the next one the low byte, giving ABCDh.
  cpumem_write8(0x60000, 0xAB);
  cpumem_write8(0x60001, 0xCD);
  EXPECT_EQ(driver<Megasys1Driver>()->GetLatch(), 0xABCD);
}

TEST_F(JalecoTest, Ym2151InterruptLineOfEachBoard) {
  struct Case {
    const char* subtype;
    bool cisco;
    int line;  // -1: none
  } cases[] = {
      {"megasys1", false, 4}, {"jitsupro", false, 4}, {"cybattlr", false, 2},
      {"cischeat", true, 4},  {"bigrun", true, -1},   {"f1gpstr2", true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    ASSERT_TRUE(StartAs(c.subtype, 0x40000, HalfOf(c.subtype)));
    // The two driver families number their timer events differently, so the ids are chosen by
    // family. The base class pointer is enough, as only OnTimer is called.
    ssSoundDriver* d = task().GetDriver();
    const int timer_a = c.cisco ? CiscoHeatDriver::kTimerA : kBoardFmTimerA;
    const int release = c.cisco ? CiscoHeatDriver::kIrqRelease : kBoardFmIrqRelease;
    d->OnTimer(timer_a);
    // Both lines are checked on each board, so an interrupt on the wrong line fails too. A line of
    // -1 matches neither, which means that both have to stay clear.
    for (int line : {2, 4}) EXPECT_EQ(Line(line), line == c.line ? CPU_LINE_ASSERT : CPU_LINE_CLEAR) << line;
    d->OnTimer(release);
    for (int line : {2, 4}) EXPECT_EQ(Line(line), CPU_LINE_CLEAR) << line;
  }
}

TEST_F(JalecoTest, CiscoHeatBankWriteMovesPhrasesToTheSecondQuarterMegabyte) {
  struct Case {
    const char* subtype;
    uint32_t table;      // where the archive holds the banked phrase table
    uint32_t bank0, bank1;
    bool both;           // one write banks both chips
  } cases[] = {
      {"cischeat", 0x40000, 0x40002, 0x40004, false},
      {"f1gpstar", 0x40000, 0x40004, 0x40008, false},
      {"bigrun", 0x20000, 0x40000, 0, true},  // quarters 2 and 3 change places on load
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    ASSERT_TRUE(StartAs(c.subtype, 0x60000, 0x20000, c.table));
    auto* d = driver<CiscoHeatDriver>();
    ASSERT_NE(d, nullptr);
    // Tries to start phrase 1 on voice 0 of chip n and returns whether it plays. 81h selects the
    // phrase and 10h names the voice. The voices are stopped first, or one left from an earlier
    // call would count as a success.
    auto phrase = [&](int n) {
      const uint32_t port = n == 0 ? 0xA0000 : 0xC0000;
      cpumem_write16(port, 0x78);  // stop every voice
      cpumem_write16(port, 0x81);
      cpumem_write16(port, 0x10);
      return (d->GetChips().oki[n]->ReadStatus() & 1) != 0;
    };
    EXPECT_FALSE(phrase(0));  // the first 256 KB has no phrase 1
    EXPECT_FALSE(phrase(1));
    cpumem_write16(c.bank0, 1);
    EXPECT_TRUE(phrase(0));
    // On bigrun the one write has moved the second chip as well. On the other boards that chip
    // still sees the first 256 KB until its own bank is written.
    EXPECT_EQ(phrase(1), c.both);
    if (c.bank1) {
      cpumem_write8(c.bank1, 1);
      EXPECT_TRUE(phrase(1));
    }
    // The value 2 is not zero but has bit 0 clear, which shows that the bank follows that bit
    // alone.
    cpumem_write16(c.bank0, 2);  // bit 0 clear: back to the first half
    EXPECT_FALSE(phrase(0));
  }
}

TEST_F(JalecoTest, CodeSizeFillsOnlyWhatItsHalvesCover) {
  // The halves: code_size bytes of even and of odd program bytes. The image
  // here is the program plus a marker word at 1FFFEh and one at 20000h.
  jalecotest::Image program = jalecotest::Program(0x40000);
  // The words sit on both sides of the 128 KB boundary. With code_size 10000h the halves cover 2 x
  // 10000h = 20000h bytes, so A5A5h is the last word loaded and 5A5Ah the first one left out.
  program.at(0x1FFFE).words({0xA5A5, 0x5A5A});
  struct Case {
    int code_size;
    bool first_128k, past_128k;
  } cases[] = {
      {0x10000, true, false},  // the default: 128 KB
      {0x20000, true, true},
      {0x7FFFFFFF, true, true},  // clamped to 0x20000
      {0, false, false},         // not positive: no program
      {-5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_size);
    // For sizes outside the range the archive still holds full 128 KB halves. An empty program for
    // 0 or -5 therefore comes from the option and not from short ROMs.
    const size_t half = c.code_size > 0 && c.code_size <= 0x20000 ? size_t(c.code_size) : 0x20000;
    ASSERT_TRUE(StartTitle("jaleco", "megasys1", "jalecosize", jalecotest::Members(program, half),
                           jalecotest::Items(half), {{"code_size", c.code_size}}));
    const uint8_t* code = driver<Megasys1Driver>()->GetCode();
    EXPECT_EQ(code[0x1FFFE] == 0xA5 && code[0x1FFFF] == 0xA5, c.first_128k);
    EXPECT_EQ(code[0x20000] == 0x5A && code[0x20001] == 0x5A, c.past_128k);
  }
  // One step past each end of the range: 20001h comes down to the 128 KB limit and -1 up to 0.
  EXPECT_EQ(Megasys1Driver::ClampCodeSize(0x20001), 0x20000);
  EXPECT_EQ(Megasys1Driver::ClampCodeSize(-1), 0);
}

}  // namespace
