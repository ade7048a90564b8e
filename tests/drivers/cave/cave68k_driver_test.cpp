#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/cave/cave68k_driver.h"
#include "drivers/cave/cave_family.h"
#include "drivers/cave/donpachi_driver.h"
#include "sound/chips/ymz280b.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using Sub = Cave68kDriver::Subtype;

// What each board's command loop calls, and what the routines receive.
struct Board {
  const char* name;
  uint32_t ram, chip, cause;
  uint32_t first, second;  // the routines the loop calls
  uint32_t first_d0;       // D0 of the first routine when not the code (~0: the code)
  uint32_t mark_or, mark_add;
  int line;
};
constexpr uint32_t kCode = ~0u;
const Board kBoards[] = {
    {"dfeveron", 0x100000, 0x300000, 0x800000, 0x7AE76, 0x7A8DA, kCode, 0x80000000, 0, 1},
    {"ddonpach", 0x100000, 0x300000, 0x800000, 0x6D400, 0x6D49C, kCode, 0, 0, 1},
    {"guwange", 0x200000, 0x800000, 0x300000, 0x92294, 0x92136, kCode, 0x80000000, 0, 1},
    {"esprade", 0x100000, 0x300000, 0x800000, 0x65408, 0x64EBE, kCode, 0x1000, 0, 1},
    {"uopoko", 0x100000, 0x300000, 0x600000, 0x7B56, 0x79F0, kCode, 0x1000, 0x80000500, 1},
    {"gaia", 0x100000, 0x300000, 0x800000, 0x29CE, 0x2A1A, kCode, 0x80000000, 0, 1},
    {"korokoro", 0x300000, 0x240000, 0x1C0000, 0x4D4A, 0x4D4A, 0x2E, 0x80000000, 0, 2},
    {"crusherm", 0x340000, 0x240000, 0x300000, 0x4B1C, 0x4B1C, 0, 0x80000000, 0, 2},
};
constexpr uint32_t kDdonpachFlag2Routine = 0x6D194;
constexpr uint32_t kGaiaInit = 0x292C;

// Work RAM layout of the fixture: the log pointer, the frame counts of
// levels 1 and 2, the cause value the frame handler read, the log.
constexpr uint32_t kLogPointer = 0x0;
constexpr uint32_t kLevel1Count = 0x4;
constexpr uint32_t kLevel2Count = 0x6;
constexpr uint32_t kCauseSeen = 0x8;
constexpr uint32_t kLog = 0x100;

constexpr uint32_t kStub = 0xF000;
constexpr uint32_t kLevel1 = 0xF100;
constexpr uint32_t kLevel2 = 0xF140;
constexpr uint32_t kLogger = 0xF200;

// The 68000 words of a YMZ280B register write through the chip window:
// MOVE.B #reg,chip+1 / MOVE.B #value,chip+3.
void ChipWrite(Image& p, uint32_t chip, uint8_t reg, uint8_t value) {
  p.words({0x13FC, reg}).long_be(chip + 1);
  p.words({0x13FC, value}).long_be(chip + 3);
}

// Voice 0 keyed on the looping square of the sample file.
void KeyVoice(Image& p, uint32_t chip) {
  for (const auto& [reg, value] : boardtest::Ymz280bToneWrites()) ChipWrite(p, chip, reg, value);
}

// A synthetic game for a board, built high byte first:
//   vectors: SSP RAM+8000h, PC the stub; levels 1 and 2 to handlers that
//     count frames (RAM+4, RAM+6), read the cause register at offset 0
//     into RAM+8 and acknowledge at offset 4
//   stub: the log pointer at RAM+100h, then JMP to the command loop
//   each routine: MOVE.W #id,D7 / JMP logger; the logger appends id and
//     D0.L to the log and writes D0's low byte to chip register 84h
// With `tone` (dfeveron), the second routine keys voice 0 instead and the
// first one keys it off for 0FFFFh.
Image Game(const Board& b, uint32_t loop, bool tone = false) {
  Image p(0x100000);
  p.at(0).long_be(b.ram + 0x8000).long_be(kStub);
  p.at(0x64).long_be(kLevel1).long_be(kLevel2);
  p.at(kStub).words({0x23FC}).long_be(b.ram + kLog).long_be(b.ram + kLogPointer);
  p.words({0x7000, 0x4EF9}).long_be(loop);  // MOVEQ #0,D0 / JMP loop
  for (auto [at, count] : {std::pair{kLevel1, kLevel1Count}, std::pair{kLevel2, kLevel2Count}}) {
    p.at(at).words({0x5279}).long_be(b.ram + count);
    p.words({0x33F9}).long_be(b.cause).long_be(b.ram + kCauseSeen);
    p.words({0x4A79}).long_be(b.cause + 4);
    p.words({0x4E73});
  }
  p.at(kLogger).words({0x2079}).long_be(b.ram + kLogPointer);  // MOVEA.L ptr,A0
  p.words({0x30C7, 0x20C0});                                   // MOVE.W D7,(A0)+ / MOVE.L D0,(A0)+
  p.words({0x23C8}).long_be(b.ram + kLogPointer);              // MOVE.L A0,ptr
  p.words({0x13FC, 0x84}).long_be(b.chip + 1);  // MOVE.B #84h,chip+1
  p.words({0x13C0}).long_be(b.chip + 3);        // MOVE.B D0,chip+3
  p.words({0x4E75});
  auto routine = [&](uint32_t at, uint16_t id) { p.at(at).words({0x3E3C, id, 0x4EF9}).long_be(kLogger); };
  routine(b.first, 1);
  if (b.second != b.first) routine(b.second, 2);
  routine(kDdonpachFlag2Routine, 3);
  routine(kGaiaInit, 4);
  p.at(0x29CA).words({0xFFFF});  // the loop makes this an RTS
  if (tone) {
    p.at(b.second);
    KeyVoice(p, b.chip);
    p.words({0x4E75});
    p.at(b.first).words({0x0C40, 0xFFFF, 0x6610});  // CMPI.W #0FFFFh,D0 / BNE.S rts
    ChipWrite(p, b.chip, 0x01, 0x00);
    p.words({0x4E75});
  }
  return p;
}

constexpr double kSquareHz = boardtest::kYmz280bSquareHz;
std::vector<uint8_t> SquarePcm() { return boardtest::Ymz280bSquarePcm(); }

// The code files of a board: two byte-wide halves, or one word-swapped
// 512 KB image.
std::vector<mirl_test::Member> Files(const Board& b, const Image& p, std::vector<boardtest::Rom>& roms) {
  if (b.line == 2) {
    std::vector<uint8_t> image(p.bytes.begin(), p.bytes.begin() + 0x80000);
    for (size_t i = 0; i < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}};
    return {{"prog.bin", image}, {"pcm.bin", SquarePcm()}};
  }
  roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin"}};
  return {{"even.bin", p.Half(true, 0x80000)}, {"odd.bin", p.Half(false, 0x80000)}, {"pcm.bin", SquarePcm()}};
}

uint32_t LoopAddress(const std::string& name) {
  static const std::pair<const char*, uint32_t> kLoops[] = {
      {"dfeveron", 0x8CBC}, {"ddonpach", 0x5300}, {"guwange", 0x6CD4}, {"esprade", 0x5958},
      {"uopoko", 0x05C2},   {"gaia", 0x03BC},     {"korokoro", 0x0B58}, {"crusherm", 0x0D3E}};
  for (const auto& [n, a] : kLoops)
    if (name == n) return a;
  return 0;
}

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
    MakeArchive(b.name, Files(b, Game(b, LoopAddress(b.name)), roms));
    Entry("cave", b.name, b.name, roms);
    ASSERT_TRUE(Start());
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
  MakeArchive("empty", {{"x.bin", {0}}});
  Entry("cave", "dfeveron", "empty", {});
  ASSERT_TRUE(Start());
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
  MakeArchive("bounds", {{"big.bin", big}, {"tail.bin", boardtest::Pattern(64, 7)}});
  Entry("cave", "esprade", "bounds",
        {{"code", "big.bin", 0}, {"code", "tail.bin", 0xFFFF0}, {"pcm", "tail.bin", 0xFFFFF0}});
  ASSERT_TRUE(Start());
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
  MakeArchive("none", {{"x.bin", {0}}});
  Entry("cave", "donpachi", "none", {});
  ASSERT_TRUE(Start());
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
  MakeArchive("tone", Files(b, Game(b, 0x8CBC, true), roms));
  Entry("cave", "dfeveron", "tone", roms);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(d()->Play(0x10));
  const std::vector<double> on = Render(0.5);
  EXPECT_GT(boardtest::TailPeak(on), 1000.0);
  EXPECT_NEAR(sigtest::PeakFrequency(on, Rate(), 16384, 50, 4000), kSquareHz, 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_LT(boardtest::TailPeak(Render(0.5)), 50.0);
}

TEST(Cave68kCatalogue, CodeFromTheTitleListPlaysTheSquare) {
  const Board& b = kBoards[0];
  std::vector<boardtest::Rom> roms;
  const auto members = Files(b, Game(b, 0x8CBC, true), roms);
  boardtest::ExpectCatalogueTone(
      {.family = "cave", .type = "dfeveron", .archive = "dfevcat", .members = members, .roms = roms, .code = 0x10},
      {.hz = kSquareHz, .lo_hz = 50, .hi_hz = 4000});
}

}  // namespace
