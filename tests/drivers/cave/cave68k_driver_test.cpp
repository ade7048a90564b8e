#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/cave/cave68k_driver.h"
#include "drivers/cave/cave_family.h"
#include "drivers/cave/donpachi_driver.h"
#include "sound/chips/ymz280b.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/cave/cave68k_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using namespace cave68ktest;

struct Call {
  uint16_t id;
  uint32_t d0;
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.id << ", 0x" << std::hex << c.d0 << std::dec << "}";
}

struct Cave68kTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_cave); }
  void Open(const Board& b) {
    std::vector<boardtest::Rom> roms;
    ASSERT_TRUE(StartTitle("cave", b.name, b.name, Files(b, Game(b, LoopAddress(b.name)), roms), roms));
    ASSERT_NE(d(), nullptr);
    Step();
  }
  Cave68kDriver* d() { return driver<Cave68kDriver>(); }
  void Step() { d()->Update(0.002, Rate()); }
  // The calls logged since the last Take.
  std::vector<Call> Take() {
    std::vector<Call> calls;
    const uint32_t end = d()->GetWorkLong(kLogPointer) - d()->GetRamWindow().first;
    for (uint32_t at = taken_; at + 6 <= end; at += 6) calls.push_back({d()->GetWorkWord(at), d()->GetWorkLong(at + 2)});
    taken_ = end;
    return calls;
  }
  uint32_t taken_ = kLog;
};

TEST_F(Cave68kTest, EveryBoardHandsCodesToItsRoutines) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.name);
    ssSoundTask::DestroyInstance();
    taken_ = kLog;
    Open(b);
    if (HasFatalFailure()) return;
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CAVE HARDWARE");
    const std::string name = b.name;
    const bool gaia = name == "gaia", ddonpach = name == "ddonpach";
    const std::vector<Call> boot = gaia ? std::vector<Call>{{4, 0}} : std::vector<Call>{};
    EXPECT_EQ(Take(), boot);
    if (gaia) {
      EXPECT_EQ(d()->GetMain()[0x29CA], 0x4E);
      EXPECT_EQ(d()->GetMain()[0x29CB], 0x75);
    }

    auto first = [&](uint32_t code) { return Call{1, b.first_d0 == kCode ? code : b.first_d0}; };
    const uint16_t second_id = b.second == b.first ? 1 : 2;
    const uint32_t marked = ddonpach ? 4 * ((5 + 0x37) & 0xFF) : (5 | b.mark_or) + b.mark_add;
    ASSERT_TRUE(d()->Play(5));
    Step();
    const std::vector<Call> both = {first(5), {second_id, marked}};
    EXPECT_EQ(Take(), both);
    // The last routine's code reached the chip through the board's window.
    EXPECT_EQ(d()->GetChip()->GetMirror(0x84), marked & 0xFF);

    ASSERT_TRUE(d()->Stop());
    Step();
    EXPECT_EQ(Take(), std::vector<Call>{first(0xFFFF)});

    // Idle, the loop's write to 7F0000h ends each slice at once.
    const uint64_t before = d()->GetCpu().ElapsedCycles();
    Step();
    EXPECT_LT(d()->GetCpu().ElapsedCycles() - before, 200u);

    // Two codes before an Update: the last one counts.
    ASSERT_TRUE(d()->Play(3));
    ASSERT_TRUE(d()->Play(4));
    Step();
    const std::vector<Call> four = Take();
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four[0], first(4));

    // Mailbox 2: only ddonpach's loop reads it.
    ASSERT_TRUE(d()->Play(256 + 7));
    EXPECT_EQ(d()->GetFlag(1), 1);
    EXPECT_EQ(d()->GetValue(1), 7);
    Step();
    const std::vector<Call> flag2 = ddonpach ? std::vector<Call>{{1, 7}, {3, 7}} : std::vector<Call>{};
    EXPECT_EQ(Take(), flag2);
    if (ddonpach) {
      ASSERT_TRUE(d()->Play(256 + 0x40));
      Step();
      EXPECT_EQ(Take(), (std::vector<Call>{{1, 0x40}}));
      ASSERT_TRUE(d()->Play(256));
      EXPECT_EQ(d()->GetValue(1), 0);
    }
    if (name == "dfeveron") {
      for (int code : {0x6E, 0xFF}) {
        ASSERT_TRUE(d()->Play(code));
        Step();
        EXPECT_EQ(Take(), std::vector<Call>{first(uint32_t(code))});
      }
    }

    // The frame interrupt on the board's line, its handler reading the cause
    // register through the board's window.
    EXPECT_EQ(d()->GetInterruptLine(), b.line);
    Render(0.2);
    const uint16_t mine = d()->GetWorkWord(b.line == 1 ? kLevel1Count : kLevel2Count);
    const uint16_t other = d()->GetWorkWord(b.line == 1 ? kLevel2Count : kLevel1Count);
    EXPECT_NEAR(mine, 0.2 / Cave68kDriver::kFramePeriod, 2);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(d()->GetWorkWord(kCauseSeen), 3);
  }
}

TEST_F(Cave68kTest, MailboxAndCauseRegister) {
  // No program: the 68000 stays at its reset mask, so a request stays
  // pending until the board withdraws it.
  ASSERT_TRUE(StartTitle("cave", "dfeveron", "empty", {{"x.bin", {0}}}, {}));
  ASSERT_TRUE(d()->Play(0x42));
  EXPECT_EQ(Cave68kDriver::Read16(0x7F0000), 1u);
  EXPECT_EQ(Cave68kDriver::Read16(0x7F0000), 0u);
  EXPECT_EQ(Cave68kDriver::Read16(0x7F0004), 0x42u);
  EXPECT_EQ(Cave68kDriver::Read16(0x7F0004), 0x42u);
  EXPECT_EQ(Cave68kDriver::Read16(0x7F0002), 0u);
  EXPECT_EQ(Cave68kDriver::Read8(0x7F0004), 0u);  // the mailbox answers words only

  ssBoardCpu& cpu = d()->GetCpu();
  auto pending = [&] { return cpu.GetLine(1) != 0; };
  Cave68kDriver::YmzIrq(0);  // a clearing call marks it too
  EXPECT_TRUE(d()->GetInterruptStatus());
  struct Case {
    uint32_t offset;
    bool stays;
  } cases[] = {{0, true}, {2, true}, {4, false}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Cave68kDriver::YmzIrq(1);
    cpu.SetLine(1, CPU_LINE_ASSERT);
    EXPECT_EQ(Cave68kDriver::Read16(0x800000 + c.offset), 3u);
    EXPECT_EQ(d()->GetInterruptStatus(), c.stays);
    EXPECT_EQ(pending(), c.stays);
  }
  // No sound interrupt: any read withdraws the request.
  cpu.SetLine(1, CPU_LINE_ASSERT);
  EXPECT_EQ(Cave68kDriver::Read8(0x800001), 3u);
  EXPECT_FALSE(pending());
  EXPECT_EQ(Cave68kDriver::Read16(0x700000), 0u);
}

TEST_F(Cave68kTest, FilesStayInsideTheirAreas) {
  // An item past the load buffer, an offset that would interleave past main
  // memory, a sample file crossing the end of the sample area.
  std::vector<uint8_t> big = boardtest::Pattern(0x90000, 1);
  ASSERT_TRUE(StartTitle("cave", "esprade", "bounds", {{"big.bin", big}, {"tail.bin", boardtest::Pattern(64, 7)}},
                         {{"code", "big.bin", 0}, {"code", "tail.bin", 0xFFFF0}, {"pcm", "tail.bin", 0xFFFFF0}}));
  const uint8_t* main = d()->GetMain();
  EXPECT_EQ(main[0xFFFFE - 0x20], big[0x7FFFF - 0x10]);
  EXPECT_EQ(main[0xFFFF0], 7);  // Pattern(64, 7)[0], then every other byte
  EXPECT_EQ(main[0xFFFFE], boardtest::Pattern(64, 7)[7]);
  EXPECT_EQ(d()->GetSamples()[0xFFFFFF], boardtest::Pattern(64, 7)[15]);

  // Korokoro: one image, swapped, from the start whatever the offset.
  ssSoundTask::DestroyInstance();
  Entry("cave", "korokoro", "bounds", {{"code", "big.bin", 0x1234}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetMain()[0], big[1]);
  EXPECT_EQ(d()->GetMain()[1], big[0]);
  EXPECT_EQ(d()->GetMain()[0x7FFFE], big[0x7FFFF]);
  EXPECT_EQ(d()->GetMain()[0x80000], 0);
  EXPECT_EQ(d()->GetInterruptLine(), 2);

  // No code at all: Open still succeeds.
  ssSoundTask::DestroyInstance();
  Entry("cave", "uopoko", "bounds", {});
  EXPECT_TRUE(Start());
  Render(0.05);
}

TEST_F(Cave68kTest, DonpachiFallsThroughAndMixingLevelComesFromTheTitle) {
  ASSERT_TRUE(StartTitle("cave", "donpachi", "none", {{"x.bin", {0}}}, {}));
  EXPECT_NE(driver<DonPachiDriver>(), nullptr);
  ssSoundTask::DestroyInstance();
  Entry("cave", "gaia", "none", {}, {{"pcm_mix", 100}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetChip()->GetVolume(0, 0), 100);
  EXPECT_TRUE(InMixer(d()->GetChip()));
}

TEST_F(Cave68kTest, StopSilencesTheVoice) {
  const Board& b = kBoards[0];
  std::vector<boardtest::Rom> roms;
  ASSERT_TRUE(StartTitle("cave", "dfeveron", "tone", Files(b, Game(b, 0x8CBC, true), roms), roms));
  ASSERT_TRUE(d()->Play(0x10));
  const std::vector<double> on = Render(0.5);
  EXPECT_GT(boardtest::TailPeak(on), 1000.0);
  EXPECT_NEAR(sigtest::PeakFrequency(on, Rate(), 16384, 50, 4000), kSquareHz, 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_LT(boardtest::TailPeak(Render(0.5)), 50.0);
}

}  // namespace
