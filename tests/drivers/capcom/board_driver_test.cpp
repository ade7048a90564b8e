/*
 * Checks the helpers that board drivers share: running a processor for a time, acknowledging and
 * relaying interrupts, and loading ROM regions. The processor tests plug a fake core into
 * ssBoardCpu through its info function and then read what the helpers asked of it. The loading
 * test writes a real archive, loads a region through a bare driver and compares the bytes and the
 * error left on that driver.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"
#include "tests/drivers/capcom/cps1_fixture.h"
#include "titles/driver_config.h"

namespace {

namespace fs = std::filesystem;

// A processor core that records what the helpers ask of it.
struct FakeCore {
  // The core is reached through plain function pointers, so its records are static and outlive
  // each test. A test must therefore set or clear what it is about to check.
  static inline std::vector<int> executed;
  static inline int line0 = 0;
  static inline cpu_irq_callback ack = nullptr;
  // Returning the full request reports that no cycles were left over or overrun.
  static int Execute(int cycles) {
    executed.push_back(cycles);
    return cycles;
  }
  static void Init(int, int, const void*, cpu_irq_callback cb) { ack = cb; }
  static void Set(uint32_t code, const cpu_info_value* v) {
    if (code == CPU_INFO_INPUT_STATE) line0 = static_cast<int>(v->i);
    if (code == CPU_INFO_IRQ_CALLBACK) ack = v->irq_callback;
  }
  // The core's single entry point: ssBoardCpu asks here for the execute, init and set-info
  // functions and for the line state. Other codes leave the value untouched.
  static void Info(uint32_t code, cpu_info_value* v) {
    switch (code) {
      case CPU_INFO_EXECUTE: v->execute = &Execute; break;
      case CPU_INFO_INIT: v->init = &Init; break;
      case CPU_INFO_SET_INFO: v->set_info = &Set; break;
      case CPU_INFO_INPUT_STATE: v->i = line0; break;
      default: break;
    }
  }
};

int Ack(int) { return 0; }

// It has no base class; the relay needs nothing from a chip beyond these two timer methods.
struct FakeOpm {
  int a = 0, b = 0;
  void OnTimerA() { ++a; }
  void OnTimerB() { ++b; }
};

// The least a concrete driver must define. The loader uses it to carry the error kind and text.
class PlainDriver final : public ssSoundDriver {
 public:
  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {}
  void OnTimer(int) override {}
  bool Play(int) override { return true; }
  bool Stop() override { return Play(0); }
};

TEST(BoardCpu, StandardUpdateTruncatesTheCycleCount) {
  ssBoardCpu cpu;
  cpu.Init(&FakeCore::Info, &Ack);
  EXPECT_EQ(FakeCore::ack, &Ack);
  FakeCore::executed.clear();
  cpu.RunFor(0.001, 4000000.0);        // 4000 cycles
  cpu.RunFor(0.00100005, 4000000.0);   // 4000.2: the fraction is dropped
  cpu.RunFor(0.0000001, 4000000.0);    // 0.4: nothing runs
  cpu.RunFor(1.0 / 44100, 3579545.0);  // 81.17
  // Three entries for four calls: the 0.4-cycle request must not reach the core even as a run of
  // zero cycles.
  EXPECT_EQ(FakeCore::executed, (std::vector<int>{4000, 4000, 81}));
}

TEST(BoardCpu, HoldAcknowledgeClearsOnlyAHeldLine) {
  ssBoardCpu cpu;
  cpu.Init(&FakeCore::Info, nullptr);
  struct Case {
    int before, after;
  } cases[] = {{CPU_LINE_HOLD, CPU_LINE_CLEAR}, {CPU_LINE_ASSERT, CPU_LINE_ASSERT}, {CPU_LINE_CLEAR, CPU_LINE_CLEAR}};
  for (const Case& c : cases) {
    FakeCore::line0 = c.before;
    // The second argument comes back unchanged whatever the line state, so it can serve as the
    // acknowledge's return value.
    EXPECT_EQ(cpu.AcknowledgeHold(0, 0xD7), 0xD7);
    EXPECT_EQ(FakeCore::line0, c.after) << c.before;
  }
}

TEST(BoardCpu, FmInterruptRelay) {
  ssBoardCpu cpu;
  cpu.Init(&FakeCore::Info, nullptr);
  FakeOpm opm;
  FakeCore::line0 = CPU_LINE_CLEAR;
  EXPECT_TRUE(ssBoardFmInterruptRelay(cpu, &opm, kBoardFmTimerA));
  EXPECT_EQ(FakeCore::line0, CPU_LINE_ASSERT);
  EXPECT_TRUE(ssBoardFmInterruptRelay(cpu, &opm, kBoardFmIrqRelease));
  EXPECT_EQ(FakeCore::line0, CPU_LINE_CLEAR);
  EXPECT_TRUE(ssBoardFmInterruptRelay(cpu, &opm, kBoardFmTimerB));
  EXPECT_EQ(FakeCore::line0, CPU_LINE_ASSERT);
  EXPECT_FALSE(ssBoardFmInterruptRelay(cpu, &opm, 4));  // not the relay's
  // Timer B left the line asserted, and a refused code must not change that.
  EXPECT_EQ(FakeCore::line0, CPU_LINE_ASSERT);
  EXPECT_EQ(opm.a, 1);
  EXPECT_EQ(opm.b, 1);
}

TEST(BoardFiles, ErrorStyles) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("mirl_board_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(cps1test::WriteZip((dir / "board.zip").string(), {{"a.bin", {1, 2, 3, 4}}}));
  ssUnZip::SetSearchDirs({dir.string() + "/"});

  struct Case {
    const char* archive;
    const char* member;
    ssBoardErrorStyle style;
    bool result;
    int kind;
    const char* text;
  } cases[] = {
      {"none", "a.bin", ssBoardErrorStyle::kStrict, false, 3, "Archive open error: none"},
      // Whatever the style, no archive and a program of nothing do not open.
      {"none", "a.bin", ssBoardErrorStyle::kQuiet, false, 3, "Archive open error: none"},
      {"none", "a.bin", ssBoardErrorStyle::kLenient, false, 3, "Archive open error: none"},
      {"board", "b.bin", ssBoardErrorStyle::kStrict, false, 4, "Archive not found: b.bin"},
      {"board", "b.bin", ssBoardErrorStyle::kQuiet, false, 4, "Archive not found: b.bin"},
      {"board", "b.bin", ssBoardErrorStyle::kLenient, false, 4, "Archive not found: b.bin"},
      {"board", "a.bin", ssBoardErrorStyle::kStrict, true, 0, "Unknown driver error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + "/" + c.member + " style " + std::to_string(int(c.style)));
    ssDriverConfig entry;
    entry.archive = c.archive;
    entry.roms = {{"code", 2, 0, c.member}};
    // The 0xEE fill shows which bytes the loader wrote.
    uint8_t code[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const ssBoardRegion regions[] = {{"code", code, sizeof(code), false}};
    // A fresh driver for each case, so an earlier error cannot pass for this one's.
    PlainDriver driver;
    EXPECT_EQ(ssBoardLoadRegions(driver, &entry, regions, 1, c.style), c.result);
    EXPECT_EQ(driver.GetErrorKind(), c.kind);
    EXPECT_EQ(driver.GetErrorText(), c.text);
    if (std::string(c.archive) == "board" && std::string(c.member) == "a.bin") {
      // Offset 2 of a 4-byte region: two bytes land, the rest is not written.
      EXPECT_EQ(code[1], 0xEE);
      // The file's bytes 1 and 2 land at offsets 2 and 3; its 3 and 4 would fall past the region's
      // end and are dropped.
      EXPECT_EQ(code[2], 1);
      EXPECT_EQ(code[3], 2);
    }
  }
  // The search list is static and would otherwise still name the removed directory in later tests.
  ssUnZip::SetSearchDirs({});
  fs::remove_all(dir);
}

}  // namespace
