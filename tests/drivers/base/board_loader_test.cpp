/*
 * Checks how a board fills its memory regions from a ROM archive, how it runs its processors for a
 * span of time, and how it arms timers and bounds options. The loader tests write a real zip to a
 * temporary folder, point the archive search there and compare whole regions byte by byte, so
 * stray writes inside a region show too. The processor tests hand ssBoardCpu fake cores that
 * record what they are asked. Those records and the archive search list are static and outlive a
 * test, so they have to be cleared or set before a test relies on them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

namespace fs = std::filesystem;

// The smallest driver that can be instantiated. The loader and the option helpers need one only as
// the place where they leave the error text and the warnings that the tests read back.
class NullDriver final : public ssSoundDriver {
 public:
  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {}
  void OnTimer(int) override {}
  bool Play(int) override { return true; }
  bool Stop() override { return Play(0); }
};

// One archive "items" in a private folder: a four-byte and an eight-byte
// member, an empty one and one of a whole 256-byte page.
struct BoardLoader : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // The process id keeps test processes that run side by side apart; with a shared name, one's
    // TearDown would delete the archive another is still reading.
    dir = fs::temp_directory_path() / ("mirl_board_loader_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a missing
    // archive. TearDown still runs and removes the folder.
    ASSERT_TRUE(mirl_test::WriteZip((dir / "items.zip").string(),
                                    {{"four.bin", {1, 2, 3, 4}},
                                     {"eight.bin", {11, 12, 13, 14, 15, 16, 17, 18}},
                                     {"empty.bin", {}},
                                     {"page.bin", std::vector<uint8_t>(256, 7)}}));
    ssUnZip::SetSearchDirs({dir.string() + "/"});
  }
  void TearDown() override {
    // The search list is static state of ssUnZip; left as it was, it would send later tests to a
    // folder that the next line removes.
    ssUnZip::SetSearchDirs({});
    fs::remove_all(dir);
  }
  // Loads the items into a 6-byte region "data" filled with 0xEE.
  std::vector<uint8_t> Load(const std::vector<ssRomEntry>& items, ssBoardSpread spread, size_t item_limit = 0) {
    ssDriverConfig entry;
    entry.archive = "items";
    entry.roms = items;
    // 0xEE occurs in none of the archive's members, so a byte that still holds it was not written
    // by the load.
    std::vector<uint8_t> region(6, 0xEE);
    ssBoardRegion r{"data", region.data(), region.size(), false};
    r.spread = spread;
    // A limit of 0 means no limit: the first case below passes 0 and still gets four bytes of its
    // item.
    r.item_limit = item_limit;
    NullDriver driver;
    // The load must succeed even when no byte was read, because "data" is not the program region.
    // EXPECT rather than ASSERT lets the function go on and return the region.
    EXPECT_TRUE(ssBoardLoadRegions(driver, &entry, &r, 1, ssBoardErrorStyle::kLenient));
    return region;
  }
};

// An item gets at most the bytes between its offset and the region's end: offset 2 of 6 leaves
// room for 4, so eight.bin gives 11 to 14. With alternate bytes the step is 2, so from offset 2
// only positions 2 and 4 are left and two bytes go in. The offset 0x7FFFFFFF is the largest 32-bit
// signed value, where adding a length in that type would overflow.
TEST_F(BoardLoader, ItemsStopAtTheRegionEnd) {
  using V = std::vector<uint8_t>;
  const uint8_t E = 0xEE;
  struct Case {
    const char* what;
    std::vector<ssRomEntry> items;
    ssBoardSpread spread;
    size_t item_limit;
    V expected;
  } cases[] = {
      {"longer than the rest fills to the end", {{"data", 2, 0, "eight.bin"}}, ssBoardSpread::kContiguous, 0,
       V{E, E, 11, 12, 13, 14}},
      {"offset at the end reads nothing", {{"data", 6, 0, "eight.bin"}}, ssBoardSpread::kContiguous, 0,
       V{E, E, E, E, E, E}},
      {"offset past the end reads nothing", {{"data", 0x7FFFFFFF, 0, "eight.bin"}}, ssBoardSpread::kContiguous, 0,
       V{E, E, E, E, E, E}},
      {"negative offset reads nothing", {{"data", -2, 0, "four.bin"}}, ssBoardSpread::kContiguous, 0,
       V{E, E, E, E, E, E}},
      {"several items at their offsets", {{"data", 0, 0, "four.bin"}, {"data", 4, 0, "eight.bin"}},
       ssBoardSpread::kContiguous, 0, V{1, 2, 3, 4, 11, 12}},
      {"other regions are skipped", {{"pcm", 0, 0, "four.bin"}}, ssBoardSpread::kContiguous, 0,
       V{E, E, E, E, E, E}},
      {"an item limit bounds each item", {{"data", 0, 0, "eight.bin"}, {"data", 3, 0, "four.bin"}},
       ssBoardSpread::kContiguous, 3, V{11, 12, 13, 1, 2, 3}},
      {"alternate bytes from an even offset", {{"data", 0, 0, "four.bin"}}, ssBoardSpread::kAlternate, 0,
       V{1, E, 2, E, 3, E}},
      {"alternate bytes from an odd offset", {{"data", 1, 0, "four.bin"}}, ssBoardSpread::kAlternate, 0,
       V{E, 1, E, 2, E, 3}},
      {"alternate bytes stop at the end", {{"data", 2, 0, "eight.bin"}}, ssBoardSpread::kAlternate, 0,
       V{E, E, 11, E, 12, E}},
  };
  for (const Case& c : cases) {
    // Adds the case's description to a failure message, since all cases fail on the same line.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.items, c.spread, c.item_limit), c.expected);
  }
}

// Both strict styles read the rest of the list past a missing member; only
// kStrictGoOn notes it. Neither opens without the archive.
TEST_F(BoardLoader, StrictStylesReadPastAMissingMember) {
  struct Case {
    ssBoardErrorStyle style;
    // The error text after a load that succeeded. "Unknown driver error" is what the driver
    // answers under kStrictArchive, where the missing member appears only among the warnings.
    const char* missing_text;
  } cases[] = {{ssBoardErrorStyle::kStrictGoOn, "Archive not found: missing.bin"},
               {ssBoardErrorStyle::kStrictArchive, "Unknown driver error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing_text);
    ssDriverConfig entry;
    entry.archive = "items";
    // The missing member comes first, so the bytes 1 to 4 at offset 2 prove that the loader did
    // not stop there.
    entry.roms = {{"code", 0, 0, "missing.bin"}, {"code", 2, 0, "four.bin"}};
    std::vector<uint8_t> region(6, 0xEE);
    const ssBoardRegion r{"code", region.data(), region.size(), false};
    NullDriver driver;
    // True although a "code" member is missing, because another "code" item gave bytes.
    EXPECT_TRUE(ssBoardLoadRegions(driver, &entry, &r, 1, c.style));
    EXPECT_EQ(driver.GetErrorText(), c.missing_text);
    // The missing member is the only warning: four.bin fills the 4 bytes from offset 2 to the
    // region's end, so it is not reported as short.
    EXPECT_EQ(driver.GetWarnings(), std::vector<std::string>{"Archive not found: missing.bin"});
    EXPECT_EQ(region, (std::vector<uint8_t>{0xEE, 0xEE, 1, 2, 3, 4}));
    // The same driver is used again, so the archive error must replace the text the first load
    // left.
    entry.archive = "nothere";
    EXPECT_FALSE(ssBoardLoadRegions(driver, &entry, &r, 1, c.style));
    EXPECT_EQ(driver.GetErrorText(), "Archive open error: nothere");
  }
}

// Byte i of the first half goes to image[2 * i] and byte i of the second half to image[2 * i + 1].
// With halves of 4, staging[1] = 0xA1 lands at 2 and staging[5] = 0xB1 at 3.
TEST(BoardInterleave, HalvesBecomeEvenAndOddBytes) {
  const uint8_t staging[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3};
  uint8_t image[10];
  std::fill(std::begin(image), std::end(image), 0xEE);
  // The result counts the bytes taken from each half, not those written: 4 here for 8 bytes of
  // image.
  EXPECT_EQ(ssBoardInterleaveHalves(image, sizeof(image), staging, sizeof(staging), 4), 4u);
  const uint8_t want[10] = {0xA0, 0xB0, 0xA1, 0xB1, 0xA2, 0xB2, 0xA3, 0xB3, 0xEE, 0xEE};
  EXPECT_TRUE(std::equal(std::begin(want), std::end(want), image));
  // A half larger than either buffer interleaves only what both hold.
  std::fill(std::begin(image), std::end(image), 0xEE);
  // An image of 4 bytes has room for 2 pairs. The next line looks at the first byte past the size
  // given, which must stay untouched.
  EXPECT_EQ(ssBoardInterleaveHalves(image, 4, staging, sizeof(staging), 4), 2u);
  EXPECT_EQ(image[4], 0xEE);
  // A half of 9 would put the second half's start beyond the 8 staging bytes, so no pair exists
  // and the result is 0.
  EXPECT_EQ(ssBoardInterleaveHalves(image, sizeof(image), staging, sizeof(staging), 9), 0u);
}

// A core that records the cycle counts it is asked for and the slot that was
// active when it ran; it keeps line states and a cycle counter.
struct RecordingCore {
  // The members are static because a core is reached through plain function pointers that carry no
  // object. Every ssBoardCpu set up with this core therefore shares one record.
  static inline std::vector<int> runs;
  static inline std::vector<int> slots;
  static inline int lines[64] = {};
  static inline int32_t icount = 0;
  static inline int init_index = -1;
  static inline cpu_irq_callback init_ack = nullptr;
  static inline const void* init_config = nullptr;
  static inline int set_info_acks = 0;
  // Reports exactly the cycles asked for, so no overrun disturbs the counts. The slot is read
  // during the run because that is when the core's memory accesses depend on it.
  static int Execute(int cycles) {
    runs.push_back(cycles);
    slots.push_back(cpumem_current_cpu());
    return cycles;
  }
  static void Init(int index, int, const void* config, cpu_irq_callback cb) {
    init_index = index;
    init_config = config;
    init_ack = cb;
  }
  static void Set(uint32_t code, const cpu_info_value* v) {
    // The range matches the 64 entries of lines, so the index below stays inside the array.
    if (code >= CPU_INFO_INPUT_STATE && code < CPU_INFO_INPUT_STATE + 64)
      lines[code - CPU_INFO_INPUT_STATE] = static_cast<int>(v->i);
    // Counts callbacks installed through set-info, as opposed to those passed to Init, so a test
    // can tell which way was taken.
    if (code == CPU_INFO_IRQ_CALLBACK) ++set_info_acks;
  }
  static void Info(uint32_t code, cpu_info_value* v) {
    if (code >= CPU_INFO_INPUT_STATE && code < CPU_INFO_INPUT_STATE + 64) {
      v->i = lines[code - CPU_INFO_INPUT_STATE];
      return;
    }
    // Codes without a case leave the caller's value as it was.
    switch (code) {
      case CPU_INFO_EXECUTE: v->execute = &Execute; break;
      case CPU_INFO_INIT: v->init = &Init; break;
      case CPU_INFO_SET_INFO: v->set_info = &Set; break;
      // Hands out the counter's address, not its value, so that EndSlice can change the counter in
      // place.
      case CPU_INFO_CYCLE_COUNTER: v->icount = &icount; break;
      default: break;
    }
  }
  // Leaves icount and the init_ members alone; the tests that read them set them first, directly
  // or through Init.
  static void Clear() {
    runs.clear();
    slots.clear();
    set_info_acks = 0;
    std::fill(std::begin(lines), std::end(lines), 0);
  }
};

// Only its address matters here: the tests compare the pointer, and RecordingCore does not call
// it.
int Ack(int) { return 0x38; }

TEST(BoardCpuRuns, RoundedUpdateAddsAHalfCycle) {
  RecordingCore::Clear();
  ssBoardCpu cpu;
  cpu.Init(&RecordingCore::Info, nullptr);
  cpu.RunForRounded(0.001, 4000000.0);          // 4000.0
  cpu.RunForRounded(1.0 / 44100, 3579545.0);    // 81.17 -> 81
  cpu.RunForRounded(1.0 / 48000, 4000000.0);    // 83.33 -> 83
  cpu.RunForRounded(0.0001249, 4000.0);         // 0.4996 + 0.5 -> nothing
  cpu.RunForRounded(0.000125, 4000.0);          // 0.5 + 0.5 -> 1
  cpu.RunFor(0.0001249, 4000.0);                // truncating: nothing
  // Six calls leave four runs, since a count of 0 never reaches Execute. Each call rounds on its
  // own: had the 0.17 left from 81.17 been carried, 83.33 would have become 83.50 and rounded to
  // 84.
  EXPECT_EQ(RecordingCore::runs, (std::vector<int>{4000, 81, 83, 1}));
}

// A core whose instructions take 4 cycles: it runs past a count that is
// not a multiple of 4.
struct FourCycleCore {
  static inline std::vector<int> asked;
  static int Execute(int cycles) {
    asked.push_back(cycles);
    // Rounds up to whole instructions: 10 gives 13 / 4 * 4 = 12, while 8 stays 8.
    return (cycles + 3) / 4 * 4;
  }
  static void Info(uint32_t code, cpu_info_value* v) {
    // Execute is the only code answered, so the exact test also covers Init and Reset on a core
    // that offers nothing else.
    if (code == CPU_INFO_EXECUTE) v->execute = &Execute;
  }
};

TEST(BoardCpuRuns, ExactUpdateCarriesTheFractionAndTheOverrun) {
  FourCycleCore::asked.clear();
  ssBoardCpu cpu;
  cpu.Init(&FourCycleCore::Info, nullptr);
  cpu.RunForExact(0.001, 10000.0);     // 10: runs 12, 2 ahead
  cpu.RunForExact(0.001, 10000.0);     // 8
  cpu.RunForExact(0.00105, 10000.0);   // 10.5: runs 12, 1.5 ahead
  cpu.RunForExact(0.00005, 10000.0);   // -1: nothing
  cpu.RunForExact(0.001, 10000.0);     // 9: runs 12, 3 ahead
  // Five calls leave four requests. The fourth call finds 0.5 - 1.5 = -1 cycles due and runs
  // nothing, but the debt is kept, so the fifth asks for 10 - 1 = 9.
  EXPECT_EQ(FourCycleCore::asked, (std::vector<int>{10, 8, 10, 9}));
  EXPECT_EQ(cpu.ElapsedCycles(), 44u);  // 41.5 due

  // A thousand output frames of a 3.58 MHz processor: the cycles run stay
  // within an instruction of the clock's (the truncating Update loses the
  // fraction and keeps every overrun).
  cpu.Reset();
  for (int i = 0; i < 1000; ++i) cpu.RunForExact(1.0 / 44100, 3579545.0);
  // About 81169 cycles are due. Asking for 81 every time would run 84 each, or 84000 in all. The
  // narrow bound also needs Reset to have zeroed the elapsed count, as the 44 cycles from before
  // would exceed it.
  EXPECT_NEAR(double(cpu.ElapsedCycles()), 1000 * 3579545.0 / 44100, 4.0);
}

TEST(BoardCpuRuns, EndOfSliceZeroesTheRemainingCycles) {
  ssBoardCpu cpu;
  cpu.Init(&RecordingCore::Info, nullptr);
  // Set after Init, so the zero below can only come from EndSlice.
  RecordingCore::icount = 1234;
  cpu.EndSlice();
  EXPECT_EQ(RecordingCore::icount, 0);
}

TEST(BoardCpuRuns, AcknowledgeAtInitMakesNoSetInfoCall) {
  RecordingCore::Clear();
  ssBoardCpu m68k;
  m68k.InitWithAck(&RecordingCore::Info, &Ack);
  EXPECT_EQ(RecordingCore::init_ack, &Ack);
  // Without a configuration argument, the core's init receives a null pointer.
  EXPECT_EQ(RecordingCore::init_config, nullptr);
  EXPECT_EQ(RecordingCore::set_info_acks, 0);
  // A core's own configuration goes to init as its third argument.
  const int config = 3;
  ssBoardCpu upd7810;
  upd7810.InitWithAck(&RecordingCore::Info, &Ack, &config);
  EXPECT_EQ(RecordingCore::init_config, &config);
  EXPECT_EQ(RecordingCore::set_info_acks, 0);
  ssBoardCpu z80;
  // For contrast, plain Init installs the callback through set-info, which raises the count to 1.
  z80.Init(&RecordingCore::Info, &Ack);
  EXPECT_EQ(RecordingCore::set_info_acks, 1);
}

TEST(BoardCpuRuns, SecondProcessorRunsInItsOwnSlot) {
  RecordingCore::Clear();
  ssBoardCpu first, second;
  // The slot is set before Init because Init passes it to the core as its index.
  first.SetSlot(0);
  second.SetSlot(1);
  first.Init(&RecordingCore::Info, nullptr);
  EXPECT_EQ(RecordingCore::init_index, 0);
  second.Init(&RecordingCore::Info, nullptr);
  EXPECT_EQ(RecordingCore::init_index, 1);
  // Alternating runs show that the slot is selected on each Execute. If only Init selected it, all
  // three runs would see slot 1, the last one initialised.
  first.Execute(10);
  second.Execute(20);
  first.Execute(30);
  EXPECT_EQ(RecordingCore::slots, (std::vector<int>{0, 1, 0}));
  // The current slot is global state; slot 0 is selected again so that later tests don't inherit
  // another.
  cpumem_select_cpu(0);
}

// SetRememberedLine passes the state to the core and also keeps the board's own copy.
// AcknowledgeRemembered consults that copy: a hold is cleared in both places, an assert stays in
// both.
TEST(BoardCpuRuns, RememberedLinesClearOnlyAKeptHold) {
  RecordingCore::Clear();
  ssBoardCpu cpu;
  cpu.Init(&RecordingCore::Info, nullptr);
  struct Case {
    int line, set, after_ack;
  } cases[] = {{0, CPU_LINE_HOLD, CPU_LINE_CLEAR},
               {1, CPU_LINE_ASSERT, CPU_LINE_ASSERT},
               {CPU_INPUT_LINE_NMI, CPU_LINE_HOLD, CPU_LINE_CLEAR}};
  for (const Case& c : cases) {
    cpu.SetRememberedLine(c.line, c.set);
    EXPECT_EQ(RecordingCore::lines[c.line], c.set);
    // The second argument comes back unchanged whatever the line's state, for the asserted line
    // too.
    EXPECT_EQ(cpu.AcknowledgeRemembered(c.line, 0xD7), 0xD7);
    EXPECT_EQ(cpu.GetRememberedLine(c.line), c.after_ack) << c.line;
    EXPECT_EQ(RecordingCore::lines[c.line], c.after_ack) << c.line;
  }
  // The core's own state does not count: a line the core holds but the board
  // asserted stays as it is.
  cpu.SetRememberedLine(2, CPU_LINE_ASSERT);
  // Written straight into the core, behind the processor object's back, so that the two states
  // differ.
  RecordingCore::lines[2] = CPU_LINE_HOLD;
  cpu.AcknowledgeRemembered(2, 0);
  EXPECT_EQ(RecordingCore::lines[2], CPU_LINE_HOLD);
  cpu.SetRememberedLine(3, CPU_LINE_HOLD);
  cpu.ForgetLines();
  EXPECT_EQ(cpu.GetRememberedLine(3), CPU_LINE_CLEAR);
}

TEST(BoardPacing, TimerFirstDueOnePeriodAfterItsCurrentTime) {
  // A local type can be passed only because ssBoardArmTimer is a template; what it works on here
  // are the members period, due and current.
  struct FakeTimer {
    double period = 0.1, due = 0.1, current = 2.0;
  } t;
  ssBoardArmTimer(t, 1.0 / 480);
  EXPECT_DOUBLE_EQ(t.period, 1.0 / 480);
  // Counted from the timer's current time of 2.0. The old due time of 0.1 already lies behind it
  // and must not survive.
  EXPECT_DOUBLE_EQ(t.due, 2.0 + 1.0 / 480);
}

}  // namespace

namespace {

// The count belongs to one item: it is neither a sum nor an end address. After eight.bin gives 6
// bytes, four.bin at offset 2 sets it to 4, although the filled part still ends at 6. Items that
// give nothing do not reset it.
TEST_F(BoardLoader, LoadedCountsTheLastItemThatGaveBytes) {
  struct Case {
    const char* what;
    std::vector<ssRomEntry> items;
    size_t loaded;
  } cases[] = {
      {"one item, cut at the region's end", {{"data", 0, 0, "eight.bin"}}, 6},
      {"the last of two", {{"data", 0, 0, "eight.bin"}, {"data", 2, 0, "four.bin"}}, 4},
      {"an item past the end leaves the count", {{"data", 0, 0, "four.bin"}, {"data", 9, 0, "eight.bin"}}, 4},
      {"a missing member leaves the count", {{"data", 0, 0, "four.bin"}, {"data", 0, 0, "none.bin"}}, 4},
      {"nothing read", {{"pcm", 0, 0, "four.bin"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ssDriverConfig entry;
    entry.archive = "items";
    entry.roms = c.items;
    std::vector<uint8_t> region(6, 0);
    size_t loaded = 0;
    ssBoardRegion r{"data", region.data(), region.size(), false};
    // The count is optional: the other loader tests leave this pointer unset.
    r.loaded = &loaded;
    NullDriver driver;
    EXPECT_TRUE(ssBoardLoadRegions(driver, &entry, &r, 1, ssBoardErrorStyle::kLenient));
    EXPECT_EQ(loaded, c.loaded);
  }
}

}  // namespace

namespace {

// One name loaded two ways by address: items from offset 4 on are byte
// lanes, those below a swapped image.
TEST_F(BoardLoader, FromOffsetSplitsOneNameBetweenRegions) {
  ssDriverConfig entry;
  entry.archive = "items";
  // Offset 0 lies below 4 and goes to the swapped image, giving 2, 1, 4, 3. Offset 5 goes to the
  // lanes and fills 5, 7, 9 and 11.
  entry.roms = {{"code", 0, 0, "four.bin"}, {"code", 5, 0, "four.bin"}};
  std::vector<uint8_t> memory(12, 0xEE);
  ssBoardRegion lanes{"code", memory.data(), memory.size(), false};
  lanes.spread = ssBoardSpread::kAlternate;
  // Bounds the items the region takes but does not move its base: the item at 5 lands at
  // memory[5], not memory[9].
  lanes.from_offset = 4;
  const ssBoardRegion image{"code", memory.data(), memory.size(), false, true};
  const ssBoardRegion regions[] = {lanes, image};
  NullDriver driver;
  EXPECT_TRUE(ssBoardLoadRegions(driver, &entry, regions, 2, ssBoardErrorStyle::kLenient));
  // Bytes 6, 8 and 10 still hold 0xEE, so the second item was written by the lanes alone and not
  // by the image as well.
  EXPECT_EQ(memory, (std::vector<uint8_t>{2, 1, 4, 3, 0xEE, 1, 0xEE, 2, 0xEE, 3, 0xEE, 4}));
}

}  // namespace

namespace {

// What a title's items did not give is said: the board's program decides
// whether Open goes on, every other member is named among the warnings, in
// every style.
TEST_F(BoardLoader, WhatIsMissingOrShortIsNamed) {
  // Both regions hold 512 bytes. An item of 256 leaves half of its region empty without a warning,
  // while one of 4 is reported as short. Opening is refused when the list names program items and
  // none of them gives a byte; a short program or a list without one still opens.
  struct Case {
    const char* what;
    std::vector<ssRomEntry> items;
    const char* archive;
    bool opens;
    std::string error;                  // when it does not open
    std::vector<std::string> warnings;  // when it does
  } cases[] = {
      {"the program whole", {{"code", 0, 0, "page.bin"}}, "items", true, "", {}},
      {"a smaller ROM of whole pages is not short", {{"code", 0, 0, "page.bin"}, {"data", 0, 0, "page.bin"}},
       "items", true, "", {}},
      {"a data member missing, empty and cut",
       {{"code", 0, 0, "page.bin"}, {"data", 0, 0, "none.bin"}, {"data", 0, 0, "empty.bin"},
        {"data", 0, 0, "four.bin"}},
       "items",
       true,
       "",
       {"Archive not found: none.bin", "File read error: empty.bin (0 of 512 bytes)",
        "File read error: four.bin (4 of 512 bytes)"}},
      {"a program cut short still plays, and says so", {{"code", 0, 0, "four.bin"}}, "items", true, "",
       {"File read error: four.bin (4 of 512 bytes)"}},
      {"an item outside its region", {{"code", 0, 0, "page.bin"}, {"data", -2, 0, "four.bin"}}, "items", true, "",
       {"four.bin: offset -2 lies outside region \"data\""}},
      {"no program listed: the board runs what it has without one", {{"data", 0, 0, "page.bin"}}, "items", true, "",
       {}},
      {"the program missing", {{"code", 0, 0, "none.bin"}, {"data", 0, 0, "page.bin"}}, "items", false,
       "Archive not found: none.bin", {}},
      {"the program empty", {{"code", 0, 0, "empty.bin"}}, "items", false,
       "File read error: empty.bin (0 of 512 bytes)", {}},
      {"the program outside its region", {{"code", 600, 0, "page.bin"}}, "items", false,
       "page.bin: offset 600 lies outside region \"code\"", {}},
      {"no archive", {{"code", 0, 0, "page.bin"}}, "nothere", false, "Archive open error: nothere", {}},
  };
  // These styles must agree on the result and on the texts, so one table serves them all.
  for (ssBoardErrorStyle style : {ssBoardErrorStyle::kLenient, ssBoardErrorStyle::kQuiet,
                                  ssBoardErrorStyle::kStrictArchive}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ssDriverConfig entry;
      entry.archive = c.archive;
      entry.roms = c.items;
      // Fresh buffers for each case; their content is not compared, only the result and the
      // messages.
      std::vector<uint8_t> code(512), data(512);
      const ssBoardRegion regions[] = {{"code", code.data(), code.size(), false},
                                       {"data", data.data(), data.size(), false}};
      NullDriver driver;
      EXPECT_EQ(ssBoardLoadRegions(driver, &entry, regions, 2, style), c.opens);
      // Only one text is compared: after a refusal the warnings are not looked at, and after
      // success the error text is not.
      if (c.opens)
        EXPECT_EQ(driver.GetWarnings(), c.warnings);
      else
        EXPECT_EQ(driver.GetErrorText(), c.error);
    }
  }
}

// A region marked as the program counts as "code" does.
TEST_F(BoardLoader, AMarkedRegionIsTheProgram) {
  ssDriverConfig entry;
  entry.archive = "items";
  entry.roms = {{"sub1", 0, 0, "none.bin"}};
  std::vector<uint8_t> lanes(512);
  // Two neighbouring halves of one buffer, each a region with its own name.
  ssBoardRegion regions[] = {{"sub0", lanes.data(), 256, false}, {"sub1", lanes.data() + 256, 256, false}};
  regions[0].program = regions[1].program = true;
  NullDriver driver;
  EXPECT_FALSE(ssBoardLoadRegions(driver, &entry, regions, 2, ssBoardErrorStyle::kLenient));
  EXPECT_EQ(driver.GetErrorText(), "Archive not found: none.bin");
  // One marked region with bytes is enough: sub0 is marked as well, but no item is listed for it.
  entry.roms = {{"sub1", 0, 0, "page.bin"}};
  EXPECT_TRUE(ssBoardLoadRegions(driver, &entry, regions, 2, ssBoardErrorStyle::kLenient));
  // With an empty list no program item can be missing, so the load succeeds.
  entry.roms = {};
  EXPECT_TRUE(ssBoardLoadRegions(driver, &entry, regions, 2, ssBoardErrorStyle::kLenient));
}

// Options held to what the board addresses: clamped with a warning, or
// refused with the error; a value inside passes untouched.
TEST(BoardOptions, OutOfRangeIsClampedOrRefusedAndSaidSo) {
  ssDriverConfig entry;
  entry.SetOption("size", -1);
  entry.SetOption("big", INT32_MAX);
  entry.SetOption("fine", 7);
  NullDriver driver;
  // The numbers are the default, the lowest and the highest value. The default of 16 is returned
  // only for "unset", and without a warning.
  EXPECT_EQ(ssBoardOption(driver, &entry, "size", 16, 0, 100), 0);
  EXPECT_EQ(ssBoardOption(driver, &entry, "big", 16, 0, 100), 100);
  EXPECT_EQ(ssBoardOption(driver, &entry, "fine", 16, 0, 100), 7);
  EXPECT_EQ(ssBoardOption(driver, &entry, "unset", 16, 0, 100), 16);
  // Two warnings for four calls, in the order of the calls; each names the value found, the range
  // and the value used instead.
  EXPECT_EQ(driver.GetWarnings(), (std::vector<std::string>{"Option size=-1 is outside 0..100; 0 is used",
                                                            "Option big=2147483647 is outside 0..100; 100 is used"}));
  int32_t value = 0;
  EXPECT_TRUE(ssBoardOptionInRange(driver, &entry, "fine", 16, 0, 100, &value));
  EXPECT_EQ(value, 7);
  // The refusing form returns false and leaves its message as the driver's error instead of a
  // warning. What value holds afterwards is not checked.
  EXPECT_FALSE(ssBoardOptionInRange(driver, &entry, "big", 16, 0, 100, &value));
  EXPECT_EQ(driver.GetErrorText(), "Option big=2147483647 is outside 0..100");
}

}  // namespace
