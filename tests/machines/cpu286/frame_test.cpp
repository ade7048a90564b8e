// The frame: execute and its clock accounting, slice endings and
// extensions, interrupt entry, the BIOS hook, the selector-base rule and
// the 64-bit clock count.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/base/register_sources.h"
#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

I286State& S = i286_state;

std::vector<uint8_t> nops(int n) { return std::vector<uint8_t>(static_cast<size_t>(n), 0x90); }

TEST(I286Frame, RegisterRecordLeadsTheState) {
  static_assert(offsetof(I286State, ax) == offsetof(i286_register_record, ax));
  static_assert(offsetof(I286State, di) == offsetof(i286_register_record, di));
  static_assert(offsetof(I286State, es) == offsetof(i286_register_record, es));
  static_assert(offsetof(I286State, ds) == offsetof(i286_register_record, ds));
  static_assert(offsetof(I286State, flags) == offsetof(i286_register_record, flags));
  static_assert(offsetof(I286State, ip) == offsetof(i286_register_record, ip));
  machine m;
  S.bx = 0x1234;
  S.ip = 0xBEEF;
  const auto* record = reinterpret_cast<const i286_register_record*>(&i286_state);
  EXPECT_EQ(record->bx, 0x1234);
  EXPECT_EQ(record->ip, 0xBEEF);
}

TEST(I286Frame, ExecuteWithNoClocksChangesNothing) {
  machine m;
  m.code(nops(10));
  S.clocks_left = 7;
  S.slice_clocks = 11;
  S.past_clocks = 13;
  for (int n : {0, -1, -100}) {
    EXPECT_EQ(i286_execute(n), 0);
    EXPECT_EQ(S.clocks_left, 7);
    EXPECT_EQ(S.slice_clocks, 11);
    EXPECT_EQ(S.past_clocks, 13);
    EXPECT_EQ(S.ip, 0);
  }
}

TEST(I286Frame, ResetStartsAtFFFF0WithClearFlags) {
  machine m;
  S.ax = 5;
  S.flags = 0x0203;
  S.overflow = 1;
  S.msw = 1;
  i286_execute(50);
  i286_reset();
  EXPECT_EQ(i286_clocks(), 0);
  EXPECT_EQ(S.ax, 0);
  EXPECT_EQ(S.msw, 0);
  EXPECT_EQ(S.cs, 0xF000);
  EXPECT_EQ(S.ip, 0xFFF0);
  m.trace = true;
  machine::step();
  ASSERT_FALSE(m.memory.empty());
  EXPECT_EQ(m.memory[0].address, 0xFFFF0u);
  // PUSHF of the reset state: FLAGS reads 0x0000.
  m.ram[0xFFFF0] = 0x9C;
  i286_reset();
  S.ss_base = 0x20000;
  S.sp = 0x100;
  machine::step();
  EXPECT_EQ(m.peek16(0x200FE), 0x0000);
}

TEST(I286Frame, OverrunIsPaidByTheNextSlice) {
  machine m;
  m.code(nops(200));
  S.clocks_left = -3;
  const int64_t before = i286_clocks64();
  EXPECT_EQ(i286_execute(100), 100);
  // 97 owed clocks run as 33 NOPs (99 clocks), two over.
  EXPECT_EQ(S.ip, 33);
  EXPECT_EQ(i286_clocks64() - before, 99);
  EXPECT_EQ(S.clocks_left, -2);
}

TEST(I286Frame, InterruptBetweenSlicesChargesTwentyAtOnce) {
  machine m;
  m.code(nops(100));
  m.vector(0x40, 0x1000, 0x0010);
  EXPECT_EQ(i286_execute(30), 30);
  const int32_t before = i286_clocks();
  i286_interrupt(0x40);
  EXPECT_EQ(i286_clocks(), before + 20);
  EXPECT_EQ(S.ip, 0x0010);
  EXPECT_EQ(i286_execute(30), 30);
  EXPECT_EQ(S.ip, 0x0010 + 4);  // 30 - 20 = 10 clocks: four NOPs
}

TEST(I286Frame, StiLetsExactlyOneMoreInstructionRun) {
  machine m;
  // 16 NOPs (48) and MOV AX,imm (2) leave 50 clocks for STI in a slice of 100.
  std::vector<uint8_t> code = nops(40);
  const uint8_t mov_sti[] = {0xB8, 0x34, 0x12, 0xFB};  // MOV AX,0x1234; STI
  std::copy(std::begin(mov_sti), std::end(mov_sti), code.begin() + 16);
  m.code(code);
  EXPECT_EQ(i286_execute(100), 100 - 47);
  EXPECT_EQ(S.ip, 16 + 3 + 1 + 1);
  EXPECT_EQ(S.clocks_left, -2);

  // STI with IF already set costs its clocks only.
  m.code({0xFB, 0x90, 0x90, 0x90});
  S.flags |= I286_IF;
  S.clocks_left = 0;
  S.slice_clocks = 0;
  EXPECT_EQ(i286_execute(8), 8);
  EXPECT_EQ(S.ip, 3);
}

TEST(I286Frame, SliceEndingsAndExtensions) {
  struct row {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t flags_before;
    uint16_t pushed_flags;  // the word POPF takes
    int slice;
    int returned;
    uint16_t ip_after;
  };
  const row rows[] = {
      // PUSH imm (3) then POPF (5): 92 clocks left when IF comes on.
      {"POPF that sets IF ends the slice", {0x68, 0x00, 0x02, 0x9D, 0x90, 0x90}, 0, 0, 100, 8, 4},
      {"POPF that keeps IF clear runs on", {0x68, 0x00, 0x00, 0x9D, 0x90, 0x90, 0x90}, 0, 0, 14, 14, 6},
      {"POPF that keeps IF set runs on", {0x68, 0x00, 0x02, 0x9D, 0x90, 0x90, 0x90}, I286_IF, 0, 14, 14, 6},
      // MOV SS,AX (2) as the last instruction lets the NOP run too.
      {"MOV SS as the last instruction", {0x8E, 0xD0, 0x90, 0x90}, 0, 0, 2, 2, 3},
      {"POP SS as the last instruction", {0x17, 0x90, 0x90}, 0, 0, 5, 5, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    machine m;
    m.code(r.code);
    S.ax = machine::kStackSegment;
    m.poke16(linear(machine::kStackSegment, 0x1000), machine::kStackSegment);
    S.flags = r.flags_before;
    EXPECT_EQ(i286_execute(r.slice), r.returned);
    EXPECT_EQ(S.ip, r.ip_after);
  }
}

TEST(I286Frame, HltTakesEverySliceUntilAnInterrupt) {
  machine m;
  m.code({0x90, 0xF4, 0x90});
  m.vector(8, 0x1000, 0x0100);
  m.ram[linear(0x1000, 0x100)] = 0xCF;  // IRET
  EXPECT_EQ(i286_execute(100), 100);
  EXPECT_EQ(S.ip, 1);  // on the HLT
  for (int i = 0; i < 3; ++i) {
    const int64_t before = i286_clocks64();
    EXPECT_EQ(i286_execute(100), 100);
    EXPECT_EQ(i286_clocks64() - before, 100);
    EXPECT_EQ(S.ip, 1);
  }
  i286_interrupt(8);
  EXPECT_EQ(m.stack_word(0), 2);  // returns past the HLT
  machine::step();                // IRET
  EXPECT_EQ(S.ip, 2);
}

// JMP $ (7 clocks) takes the rest of a slice in whole loops at once and
// ends it as loops run one by one would: after slices adding up to B clocks
// the count stands at ceil(B / 7) jumps, the overrun paid by the next slice.
TEST(I286Frame, AJumpToItselfTakesTheSliceInWholeLoops) {
  machine m;
  m.code({0xEB, 0xFE});
  int64_t budget = 0;
  for (const int32_t slice : {7, 100, 1000, 70001, 3}) {
    SCOPED_TRACE(slice);
    budget += slice;
    EXPECT_EQ(i286_execute(slice), slice);
    EXPECT_EQ(i286_clocks64(), (budget + 6) / 7 * 7);
    EXPECT_EQ(S.ip, 0);
  }
}

TEST(I286Frame, PushedFlagsKeepBits12To15ClearAndOfAsBit11) {
  machine m;
  m.code(nops(4));
  m.vector(0x10, 0x1000, 0x0002);
  struct row {
    uint16_t flags;
    uint32_t overflow;
    uint16_t pushed;
  };
  for (const row& r : {row{0xFFFF, 0x80, 0x0FFF}, row{0x0203, 0, 0x0203}, row{0x0000, 0x8000, 0x0800}}) {
    S.flags = r.flags;
    S.overflow = r.overflow;
    i286_interrupt(0x10);
    EXPECT_EQ(m.stack_word(2), r.pushed);
    EXPECT_EQ(S.flags & (I286_IF | I286_TF), 0);
  }
}

TEST(I286Frame, InterruptFarEntersWithoutTheVectorTable) {
  machine m;
  m.code(nops(4));
  S.flags = I286_IF | I286_CF;
  S.ip = 2;
  i286_interrupt_far(0xFD80, 0x0008);
  EXPECT_EQ(S.cs, 0xFD80);
  EXPECT_EQ(S.cs_base, 0xFD800u);
  EXPECT_EQ(S.ip, 0x0008);
  EXPECT_EQ(m.stack_word(0), 2);
  EXPECT_EQ(m.stack_word(1), machine::kCodeSegment);
  EXPECT_EQ(m.stack_word(2), I286_IF | I286_CF);
  EXPECT_EQ(S.flags, I286_CF);
}

TEST(I286Frame, LoadFlagsEndsTheSliceWhenIfComesOn) {
  machine m;
  S.clocks_left = 40;
  S.slice_clocks = 100;
  i286_load_flags(0x0A01);
  EXPECT_EQ(S.flags, 0x0201);
  EXPECT_NE(S.overflow, 0u);
  EXPECT_EQ(S.clocks_left, 0);
  EXPECT_EQ(S.slice_clocks, 60);
  i286_load_flags(0xF200);  // bits 12-15 dropped; IF stays on: nothing more
  EXPECT_EQ(S.flags, 0x0200);
  EXPECT_EQ(S.overflow, 0u);
}

TEST(I286Frame, SelectorBaseReadsTheDescriptorTable) {
  machine m;
  S.gdtr_base = 0x1000;
  S.ldt_base = 0x2000;
  m.load(0x1008 + 2, {0x34, 0x12, 0x05});  // GDT entry 1: base 0x051234
  m.load(0x2008 + 2, {0x78, 0x56, 0x0A});  // LDT entry 1: base 0x0A5678
  EXPECT_EQ(i286_selector_base(0x0008), 0x051234u);
  EXPECT_EQ(i286_selector_base(0x000C), 0x0A5678u);
  EXPECT_EQ(i286_selector_base(0x000F), 0x0A5678u);  // RPL bits ignored
}

TEST(I286Frame, OnlyByteCallbacksComposeWordAccesses) {
  machine m;
  m.code({0xA1, 0x10, 0x00});  // MOV AX,[0x10]
  m.load(linear(machine::kDataSegment, 0x10), {0xCD, 0xAB});
  m.trace = true;
  machine::step();
  EXPECT_EQ(S.ax, 0xABCD);
  const uint32_t a = linear(machine::kDataSegment, 0x10);
  const std::vector<bus_access> last(m.memory.end() - 2, m.memory.end());
  EXPECT_EQ(last, (std::vector<bus_access>{{a, false, 0xCD}, {a + 1, false, 0xAB}}));

  // With no callbacks at all, memory reads 0xFF and ports 0xFFFF.
  i286_set_host_callbacks(nullptr);
  S.ax = 0;
  S.ip = 0;
  i286_state.host.read8 = read8;  // keep the code readable
  m.code({0xED});                 // IN AX,DX
  machine::step();
  EXPECT_EQ(S.ax, 0xFFFF);
}

// ---- The BIOS hook -------------------------------------------------------------------------------

TEST(I286Frame, BiosHookCallsOnlyInTheFirmwareArea) {
  struct row {
    uint16_t segment, offset;
    bool calls;
  };
  const row rows[] = {{0xF000, 0xFFFF, true}, {0xF800, 0x0000, true}, {0xF000, 0x7FFF, false}, {0xEFFF, 0x8010, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.segment << ":" << r.offset);
    machine m;
    m.hooks.clear();
    const uint32_t at = linear(r.segment, r.offset);
    m.ram[at] = 0x90;
    machine::segment(I286_CS, r.segment);
    S.ip = r.offset;
    EXPECT_EQ(machine::step(), 3);
    EXPECT_EQ(m.hooks, r.calls ? std::vector<uint32_t>{at} : std::vector<uint32_t>{});
  }
}

TEST(I286Frame, BiosHookResultDecidesWhetherBasesFollowTheRegisters) {
  struct row {
    uint32_t result;
    bool reloaded;
  };
  for (const row& r : {row{0, false}, row{0x100, false}, row{1, true}, row{0x1FF, true}}) {
    SCOPED_TRACE(r.result);
    machine m;
    m.ram[0xFFF00] = 0x90;
    machine::segment(I286_CS, 0xFFF0);
    machine::segment(I286_DS, 0x1234);
    S.ip = 0;
    m.hook_result = r.result;
    m.on_hook = [] {
      i286_state.ds = 0x4000;
      i286_state.es = 0x5000;
      i286_state.cs = 0x1000;
      i286_state.ip = 0x0020;
    };
    machine::step();
    EXPECT_EQ(S.ip, 0x0020);
    EXPECT_EQ(S.ds_base, r.reloaded ? 0x40000u : 0x12340u);
    EXPECT_EQ(S.ea_ds_base, r.reloaded ? 0x40000u : 0x12340u);
    EXPECT_EQ(S.es_base, r.reloaded ? 0x50000u : 0u);
    EXPECT_EQ(S.cs_base, r.reloaded ? 0x10000u : 0xFFF00u);
  }
}

TEST(I286Frame, NopClocksComeAfterTheHook) {
  machine m;
  m.ram[0xF8000] = 0x90;
  machine::segment(I286_CS, 0xF800);
  S.ip = 0;
  static int32_t seen;
  m.on_hook = [] { seen = i286_clocks(); };
  const int32_t before = i286_clocks();
  machine::step();
  EXPECT_EQ(seen, before);
  EXPECT_EQ(i286_clocks(), before + 3);
}

// ---- Clock count past 2^31 -------------------------------------------------------------------

TEST(I286Frame, ClockCountRunsPast2To31) {
  machine m;
  m.code({0xF4});  // HLT: every slice passes whole
  constexpr int32_t kSlice = 0x40000000;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(i286_execute(kSlice), kSlice);
  EXPECT_EQ(i286_clocks64(), 3LL * kSlice);
  EXPECT_EQ(i286_clocks(), static_cast<int32_t>(0xC0000000u));  // the 32-bit count wraps
  for (int i = 0; i < 5; ++i) i286_execute(kSlice);
  EXPECT_EQ(i286_clocks64(), 8LL * kSlice);
  EXPECT_EQ(i286_clocks(), 0);
}

}  // namespace
