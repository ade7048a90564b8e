// Processor state and elapsed cycles of ssBoardCpu on a board played through
// the sound task: two Z80s on one core, and one Z80 ending its slices early.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/sound_driver.h"
#include "tests/drivers/board_fixture.h"

namespace {

// Processor A counts in RAM: LD HL,8000h / loop: INC (HL) / JR loop
// (11 + 12 = 23 cycles a pass).
constexpr uint8_t kCounter[] = {0x21, 0x00, 0x80, 0x34, 0x18, 0xFD};
constexpr int kCounterSetUp = 10;  // LD HL,nn
constexpr int kCounterPass = 23;
// Processor B toggles port 10h: LD A,0 / loop: XOR 1 / OUT (10h),A / JR loop
// (7 + 11 + 12 = 30 cycles a pass).
constexpr uint8_t kToggler[] = {0x3E, 0x00, 0xEE, 0x01, 0xD3, 0x10, 0x18, 0xFA};
constexpr int kTogglerPass = 30;
// With "nmi" set, A also pulses B's NMI each pass: LD HL,8000h / loop:
// INC (HL) / OUT (20h),A / JR loop (34 cycles), and B counts its NMIs:
//   0000  LD SP,0F000h / LD A,0 / loop: XOR 1 / OUT (10h),A / JR loop
//   0066  PUSH AF / LD A,(9000h) / INC A / LD (9000h),A / POP AF / RETN
constexpr uint8_t kPulsingCounter[] = {0x21, 0x00, 0x80, 0x34, 0xD3, 0x20, 0x18, 0xFB};
constexpr int kPulsingPass = 34;
constexpr uint8_t kCountingToggler[] = {0x31, 0x00, 0xF0, 0x3E, 0x00, 0xEE, 0x01, 0xD3, 0x10, 0x18, 0xFA};
constexpr uint8_t kNmiCounter[] = {0xF5, 0x3A, 0x00, 0x90, 0x3C, 0x32, 0x00, 0x90, 0xF1, 0xED, 0x45};
// An idle loop: loop: IN A,(20h) / JR loop; the port ends the slice.
constexpr uint8_t kIdler[] = {0xDB, 0x20, 0x18, 0xFC};
constexpr int kIdlerPass = 23;

// Uneven slices: each Update gives the processors these counts in turn.
constexpr int kSlicesA[] = {101, 7, 333, 58, 1000, 3};
constexpr int kSlicesB[] = {64, 517, 9, 250, 31};

// A test board with two Z80s in slots 0 and 1.
class TwinZ80Board final : public ssSoundDriver {
 public:
  static inline TwinZ80Board* instance = nullptr;
  static ssSoundDriver* Create(ssIfDriverConfig*) {
    instance = new TwinZ80Board();
    return instance;
  }
  ~TwinZ80Board() override {
    a.Exit();
    b.Exit();
    instance = nullptr;
  }

  bool Open(ssIfDriverConfig* config) override {
    nmi_mode = config && config->GetOption("nmi", 0) != 0;
    if (nmi_mode) {
      std::memcpy(ram_a, kPulsingCounter, sizeof kPulsingCounter);
      std::memcpy(ram_b, kCountingToggler, sizeof kCountingToggler);
      std::memcpy(ram_b + 0x66, kNmiCounter, sizeof kNmiCounter);
    } else {
      std::memcpy(ram_a, kCounter, sizeof kCounter);
      std::memcpy(ram_b, kToggler, sizeof kToggler);
    }
    a.SetSlot(0);
    b.SetSlot(1);
    a.Init(&z80_info, nullptr);
    MapSlot(ram_a);
    b.Init(&z80_info, nullptr);
    MapSlot(ram_b);
    a.Reset();
    b.Reset();
    cpumem_select_cpu(0);
    if (ssDriverInfo* info = ssSoundTask::GetInstance().GetDriverInfo()) {
      info->SetCpus(driver_cpu::kZ80, driver_cpu::kZ80);
      info->SetCpuRegisters(0, a.Registers(), ssBoardCpu::kRegisters);
      info->SetCpuRegisters(1, b.Registers(), ssBoardCpu::kRegisters);
    }
    return true;
  }
  void Update(double, double) override {
    ran_a += a.Execute(kSlicesA[step % std::size(kSlicesA)]);
    ran_b += b.Execute(kSlicesB[step % std::size(kSlicesB)]);
    ++step;
    cpumem_select_cpu(0);
  }
  void OnTimer(int) override {}
  bool Play(int) override { return true; }
  bool Stop() override { return true; }

  ssBoardCpu a, b;
  alignas(4) uint8_t ram_a[0x10000] = {};
  alignas(4) uint8_t ram_b[0x10000] = {};
  std::vector<uint8_t> toggles;
  std::vector<uint64_t> toggle_cycles;
  uint64_t ran_a = 0, ran_b = 0;
  size_t step = 0;
  bool nmi_mode = false;
  int pulses = 0;
  int slot_in_handler = -1;  // the memory slot A's handler found after the pulse

 private:
  static void MapSlot(uint8_t* ram) {
    cpumem_set_bus16_le();
    cpumem_map_fetch(0x0000, 0xFFFF, ram);
    cpumem_map_read(0x0000, 0xFFFF, ram);
    cpumem_map_write(0x0000, 0xFFFF, ram);
    cpumem_finish_map();
    cpumem_set_port_write(&PortWrite);
  }
  static void PortWrite(uint16_t port, uint8_t value) {
    if (instance && (port & 0xFF) == 0x20) {
      // From inside A's run: B's line, then A goes on as it was.
      instance->b.PulseLine(CPU_INPUT_LINE_NMI);
      ++instance->pulses;
      instance->slot_in_handler = cpumem_current_cpu();
      return;
    }
    if (!instance || (port & 0xFF) != 0x10) return;
    instance->toggles.push_back(value);
    instance->toggle_cycles.push_back(instance->b.ElapsedCycles());
  }
};

// A single Z80 whose idle port ends the slice.
class IdleZ80Board final : public ssSoundDriver {
 public:
  static inline IdleZ80Board* instance = nullptr;
  static ssSoundDriver* Create(ssIfDriverConfig*) {
    instance = new IdleZ80Board();
    return instance;
  }
  ~IdleZ80Board() override {
    cpu.Exit();
    instance = nullptr;
  }
  bool Open(ssIfDriverConfig*) override {
    std::memcpy(ram, kIdler, sizeof kIdler);
    cpu.Init(&z80_info, nullptr);
    cpumem_set_bus16_le();
    cpumem_map_fetch(0x0000, 0xFFFF, ram);
    cpumem_map_read(0x0000, 0xFFFF, ram);
    cpumem_map_write(0x0000, 0xFFFF, ram);
    cpumem_finish_map();
    cpumem_set_port_read(&PortRead);
    cpu.Reset();
    return true;
  }
  void Update(double, double) override {}
  void OnTimer(int) override {}
  bool Play(int) override { return true; }
  bool Stop() override { return true; }

  ssBoardCpu cpu;
  alignas(4) uint8_t ram[0x10000] = {};
  std::vector<uint64_t> reads;

 private:
  static uint8_t PortRead(uint16_t port) {
    if (instance && (port & 0xFF) == 0x20) {
      instance->reads.push_back(instance->cpu.ElapsedCycles());
      instance->cpu.EndSlice();
    }
    return 0;
  }
};

void RegisterTestBoards(ssDriverRegistry& registry) {
  registry.Register("twinz80", &TwinZ80Board::Create);
  registry.Register("idlez80", &IdleZ80Board::Create);
}

struct BoardCpuState : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&RegisterTestBoards); }
};

TEST_F(BoardCpuState, TwoZ80sOnOneCoreRunTheirOwnProgramsOverUnevenSlices) {
  Entry("twinz80", "", "none", {});
  Start();
  TwinZ80Board* board = TwinZ80Board::instance;
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->a.SharesCore());
  Render(0.25);
  ASSERT_GT(board->step, 20u);

  // A's count: one for every INC run (a pass ends with the 12-cycle JR).
  const uint64_t count = board->ram_a[0x8000];
  const uint64_t passes = (board->a.ElapsedCycles() - kCounterSetUp + 12) / kCounterPass;
  EXPECT_EQ(count, passes % 256);
  EXPECT_EQ(board->a.ElapsedCycles(), board->ran_a);
  // B alternates 1, 0, 1, ... one pass apart, whatever the slice borders.
  ASSERT_GT(board->toggles.size(), 100u);
  for (size_t i = 0; i < board->toggles.size(); ++i) EXPECT_EQ(board->toggles[i], (i + 1) % 2) << i;
  for (size_t i = 1; i < board->toggle_cycles.size(); ++i)
    EXPECT_EQ(board->toggle_cycles[i] - board->toggle_cycles[i - 1], uint64_t{kTogglerPass}) << i;
  // Neither program wrote into the other's memory.
  EXPECT_EQ(board->ram_b[0x8000], 0);

  // The panel shows each processor's own registers.
  ssDriverInfo* info = task().GetDriverInfo();
  ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS];
  info->UpdateRegisters(defs);
  uint32_t values[DRIVER_INFO_MAX_REGISTERS];
  info->GetRegisterValues(values);
  auto row = [&](int from, const char* name) -> uint32_t {
    for (int r = from; r < info->GetRegisterCount(); ++r)
      if (defs[r].name && std::strcmp(defs[r].name, name) == 0) return values[r];
    ADD_FAILURE() << name;
    return 0;
  };
  const int second = 24;  // 22 rows of the first Z80, then a blank line
  EXPECT_EQ(row(0, "HL"), 0x8000u);
  EXPECT_EQ(row(second, "HL"), static_cast<uint32_t>(board->b.GetRegister(Z80_HL)));
  EXPECT_EQ(row(second, "AF") >> 8, board->toggles.back());
  const uint32_t pc_a = row(0, "PC"), pc_b = row(second, "PC");
  EXPECT_GE(pc_a, 3u);
  EXPECT_LE(pc_a, 5u);
  EXPECT_GE(pc_b, 2u);
  EXPECT_LE(pc_b, 7u);
}

// A board whose second processor ran last leaves slot 0 selected when it
// closes: the next board's processor without a slot of its own maps and runs
// there, where the board's own code reads it.
TEST_F(BoardCpuState, ClosingATwoProcessorBoardSelectsSlotZeroAgain) {
  Entry("twinz80", "", "none", {});
  ASSERT_TRUE(Start());
  Render(0.05);
  TwinZ80Board::instance->a.Exit();
  TwinZ80Board::instance->b.Exit();
  EXPECT_EQ(cpumem_current_cpu(), 0);
  ssSoundTask::DestroyInstance();
  EXPECT_EQ(cpumem_current_cpu(), 0);
}

TEST_F(BoardCpuState, LineOfTheOtherProcessorSetInsideARunLeavesTheRunningOneAlone) {
  Entry("twinz80", "", "none", {}, {{"nmi", 1}});
  Start();
  TwinZ80Board* board = TwinZ80Board::instance;
  ASSERT_NE(board, nullptr);
  Render(0.25);
  // A counted on undisturbed, in its own slot.
  const uint64_t passes = (board->a.ElapsedCycles() - kCounterSetUp + 23) / kPulsingPass;
  EXPECT_EQ(board->ram_a[0x8000], passes % 256);
  EXPECT_EQ(board->slot_in_handler, 0);
  ASSERT_GT(board->pulses, 100);
  // B took the NMIs (several pulses between two of its slices make one) and
  // went on toggling where it was.
  EXPECT_GT(board->ram_b[0x9000], 10);
  EXPECT_EQ(board->ram_a[0x9000], 0);
  ASSERT_GT(board->toggles.size(), 5u) << board->step << " steps, " << int(board->ram_b[0x9000]) << " NMIs";
  for (size_t i = 0; i < board->toggles.size(); ++i) EXPECT_EQ(board->toggles[i], (i + 1) % 2) << i;
}

TEST_F(BoardCpuState, EndOfSliceCountsOnlyWhatRan) {
  Entry("idlez80", "", "none", {});
  Start();
  IdleZ80Board* board = IdleZ80Board::instance;
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(board->cpu.SharesCore());
  std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
  board->cpu.Reset();
  board->reads.clear();
  EXPECT_EQ(board->cpu.ElapsedCycles(), 0u);
  std::vector<uint64_t> after;
  for (int i = 0; i < 4; ++i) {
    board->cpu.Execute(1000);
    after.push_back(board->cpu.ElapsedCycles());
  }
  ASSERT_EQ(board->reads.size(), 4u);
  EXPECT_LT(after[0], uint64_t{kIdlerPass});
  for (size_t i = 1; i < after.size(); ++i) {
    EXPECT_EQ(after[i] - after[i - 1], uint64_t{kIdlerPass}) << i;
    EXPECT_EQ(board->reads[i] - board->reads[i - 1], uint64_t{kIdlerPass}) << i;
  }
  board->cpu.Reset();
  EXPECT_EQ(board->cpu.ElapsedCycles(), 0u);
}

// A board's lines live in the shared core: one left asserted by the last
// title must not reach the next board's program.
TEST_F(BoardCpuState, NextBoardStartsWithEveryLineClear) {
  Entry("idlez80", "", "none", {});
  Start();
  ASSERT_NE(IdleZ80Board::instance, nullptr);
  {
    std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
    IdleZ80Board::instance->cpu.SetLine(0, CPU_LINE_ASSERT);
    IdleZ80Board::instance->cpu.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  }
  ssSoundTask::DestroyInstance();
  ASSERT_EQ(IdleZ80Board::instance, nullptr);

  SetUpBoard(&RegisterTestBoards);
  Entry("idlez80", "", "none", {});
  Start();
  ASSERT_NE(IdleZ80Board::instance, nullptr);
  std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
  EXPECT_EQ(IdleZ80Board::instance->cpu.GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(IdleZ80Board::instance->cpu.GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
}

}  // namespace
