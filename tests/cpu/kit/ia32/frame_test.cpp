// The glue: execute and its clock accounting, the slice rules, reset and
// the A20 mask, one host call per access, the FLAGS image, interrupt entry,
// the BIOS hook and the register block.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "drivers/base/register_sources.h"
#include "tests/cpu/kit/ia32/ia32_host.h"

namespace {

using namespace ia32_test;

IA32State& S = ia32_state;

std::vector<uint8_t> nops(int n) { return std::vector<uint8_t>(static_cast<size_t>(n), 0x90); }

TEST(IA32Frame, RegisterBlockStartsWithTheHostRecord) {
  static_assert(sizeof(IA32State) == 592);
  static_assert(offsetof(IA32State, eax) == offsetof(ia32_register_record, eax));
  static_assert(offsetof(IA32State, edi) == offsetof(ia32_register_record, edi));
  static_assert(offsetof(IA32State, es) == offsetof(ia32_register_record, es));
  static_assert(offsetof(IA32State, gs) == offsetof(ia32_register_record, gs));
  static_assert(offsetof(IA32State, eip) == offsetof(ia32_register_record, eip));
  static_assert(offsetof(IA32State, eflags) == offsetof(ia32_register_record, eflags));
  static_assert(offsetof(IA32State, cr) == offsetof(ia32_register_record, cr0));
  machine m;
  m.code({0x66, 0xB8, 0x78, 0x56, 0x34, 0x12, 0x0F, 0x20, 0xC3});  // MOV EAX,0x12345678; MOV EBX,CR0
  S.cr[0] = 0x10;
  machine::step();
  machine::step();
  const auto* record = reinterpret_cast<const ia32_register_record*>(&ia32_state);
  EXPECT_EQ(record->eax, 0x12345678u);
  EXPECT_EQ(record->ebx, 0x10u);
  EXPECT_EQ(record->cs, machine::kCodeSegment);
  EXPECT_EQ(record->eip, 9u);
}

TEST(IA32Frame, WordWritesLeaveTheUpperHalf) {
  machine m;
  m.code({0xB8, 0x34, 0x12, 0xB4, 0x77, 0x89, 0xC6});  // MOV AX,0x1234; MOV AH,0x77; MOV SI,AX
  S.eax = 0xAAAA0000;
  S.esi = 0xBBBB0000;
  for (int i = 0; i < 3; ++i) machine::step();
  EXPECT_EQ(S.eax, 0xAAAA7734u);
  EXPECT_EQ(S.esi, 0xBBBB7734u);
  // A host that sets the low halves, as the DOS layers do.
  S.dx = 0x5555;
  S.di = 0x6666;
  EXPECT_EQ(S.edx >> 16, 0u);
  S.edi = 0xFFFF0000;
  S.di = 0x6666;
  EXPECT_EQ(S.edi, 0xFFFF6666u);
}

TEST(IA32Frame, ExecuteWithNoClocksChangesNothing) {
  machine m;
  m.code(nops(10));
  S.clocks_left = 7;
  S.slice_clocks = 11;
  S.past_clocks = 13;
  for (int n : {0, -1, -100}) {
    EXPECT_EQ(ia32_execute(n), 0);
    EXPECT_EQ(S.clocks_left, 7);
    EXPECT_EQ(S.slice_clocks, 11);
    EXPECT_EQ(S.past_clocks, 13);
    EXPECT_EQ(S.eip, 0u);
  }
}

TEST(IA32Frame, SlicesAccountAndCarryTheOverrun) {
  machine m;
  m.code(nops(200));
  // NOP is 3 clocks: a 10-clock slice runs 4 of them and overruns by 2.
  EXPECT_EQ(ia32_execute(10), 10);
  EXPECT_EQ(S.eip, 4u);
  EXPECT_EQ(S.clocks_left, -2);
  EXPECT_EQ(ia32_clocks(), 12);
  // The next slice pays the overrun first: 8 clocks left run 3 NOPs.
  EXPECT_EQ(ia32_execute(10), 10);
  EXPECT_EQ(S.eip, 7u);
  EXPECT_EQ(ia32_clocks(), 21);
}

// A near JMP to its own first byte (8 clocks) takes the rest of a slice in
// whole loops at once and ends it as loops run one by one would: after
// slices adding up to B clocks the count stands at ceil(B / 8) jumps, the
// overrun paid by the next slice. A two-instruction loop is not touched.
TEST(IA32Frame, AJumpToItselfTakesTheSliceInWholeLoops) {
  const std::vector<std::vector<uint8_t>> jumps = {
      {0xEB, 0xFE},                          // JMP SHORT $
      {0xE9, 0xFD, 0xFF},                    // JMP NEAR $
      {0x66, 0xE9, 0xFA, 0xFF, 0xFF, 0xFF},  // JMP NEAR $ with a 32-bit displacement
  };
  for (const auto& jump : jumps) {
    SCOPED_TRACE(jump.size());
    machine m;
    m.code(jump);
    int64_t budget = 0;
    for (const int32_t slice : {8, 100, 1000, 80001, 3}) {
      SCOPED_TRACE(slice);
      budget += slice;
      EXPECT_EQ(ia32_execute(slice), slice);
      EXPECT_EQ(ia32_clocks64(), (budget + 7) / 8 * 8);
      EXPECT_EQ(S.eip, 0u);
    }
  }
  machine m;
  m.code({0x90, 0xEB, 0xFD});  // NOP; JMP back to the NOP: 11 clocks a turn
  EXPECT_EQ(ia32_execute(1100), 1100);
  EXPECT_EQ(ia32_clocks64(), 1100);
  EXPECT_EQ(S.eip, 0u);
}

TEST(IA32Frame, ResetStartsAtF000FFF0WithA20Off) {
  machine m;
  S.eax = 5;
  S.cr[0] = 1;
  S.a20_mask = IA32_A20_ON;
  ia32_reset();
  EXPECT_EQ(S.eax, 0u);
  EXPECT_EQ(S.cr[0], 0u);
  EXPECT_EQ(S.cs, 0xF000);
  EXPECT_EQ(ia32_cs_base(), 0xF0000u);
  EXPECT_EQ(S.eip, 0xFFF0u);
  EXPECT_EQ(ia32_a20_mask(), 0xFFFFFu);
  EXPECT_EQ(ia32_flags(), 0x0002);
  m.trace = true;
  machine::step();
  ASSERT_FALSE(m.memory.empty());
  EXPECT_EQ(m.memory[0].address, 0xFFFF0u);
}

TEST(IA32Frame, A20MaskAppliesToEveryLinearAddress) {
  // MOV AL,[0010] with DS = FFFF reaches linear 0x100000 or, wrapped, 0.
  struct Case {
    uint32_t mask;
    uint8_t expected;
  };
  for (const Case& c : {Case{IA32_A20_OFF, 0x11}, Case{IA32_A20_ON, 0x22}}) {
    machine m;
    m.code({0xA0, 0x10, 0x00});
    machine::segment(IA32_DS, 0xFFFF);
    m.ram[0] = 0x11;
    m.ram[0x100000] = 0x22;
    ia32_set_a20_mask(c.mask);
    machine::step();
    EXPECT_EQ(S.eax & 0xFF, c.expected) << std::hex << c.mask;
  }
}

TEST(IA32Frame, EveryAccessIsOneCallOfItsWidth) {
  machine m;
  m.code({
      0x66, 0x8B, 0x07,        // MOV EAX,[BX]      one read32 (unaligned)
      0x66, 0x89, 0x47, 0x10,  // MOV [BX+10],EAX   one write32
      0x89, 0x47, 0x20,        // MOV [BX+20],AX    one write16
      0x66, 0xED,              // IN EAX,DX         one in32
      0xEF,                    // OUT DX,AX         one out16
  });
  S.ebx = 0x0101;
  S.edx = 0x1234;
  m.poke(0x30101, 4, 0xCAFEBABE);
  m.trace = true;
  machine::step();
  machine::step();
  machine::step();
  std::vector<bus_access> data;
  for (const bus_access& a : m.memory)
    if (a.address >= 0x30000 && a.address < 0x40000) data.push_back(a);
  EXPECT_EQ(data, (std::vector<bus_access>{{0x30101, 4, false, 0xCAFEBABE},
                                           {0x30111, 4, true, 0xCAFEBABE},
                                           {0x30121, 2, true, 0xBABE}}));
  machine::step();
  machine::step();
  EXPECT_EQ(m.ports, (std::vector<bus_access>{{0x1234, 4, false, 0x5A5A5A5A}, {0x1234, 2, true, 0x5A5A}}));
}

TEST(IA32Frame, InstructionBytesAreFetchedOnceEach) {
  // Prefixes, 0F, ModR/M, SIB, displacement and immediate: one read8 each.
  for (const std::vector<uint8_t>& code : {std::vector<uint8_t>{0x0F, 0xBA, 0x27, 0x05},  // BT [BX],5
                                           std::vector<uint8_t>{0x64, 0x66, 0x67, 0xC7, 0x44, 0x8B, 0x10, 0x78,
                                                                0x56, 0x34, 0x12}}) {  // MOV FS:[EBX+ECX*4+10h],imm32
    machine m;
    m.code(code);
    m.trace = true;
    machine::step();
    int fetches = 0, data = 0;
    for (const bus_access& a : m.memory) {
      if (a.address >= 0x10000 && a.address < 0x10100) {
        EXPECT_EQ(a.width, 1);
        EXPECT_FALSE(a.write);
        ++fetches;
      } else {
        ++data;
      }
    }
    EXPECT_EQ(fetches, static_cast<int>(code.size()));
    EXPECT_EQ(data, 1);
    EXPECT_EQ(S.eip, code.size());
  }
}

TEST(IA32Frame, DefaultWideEntriesAreByteCallsLowFirst) {
  machine m(false);
  m.code({0x66, 0x89, 0x07, 0x66, 0xE7, 0x40});  // MOV [BX],EAX; OUT 40h,EAX
  S.eax = 0x44332211;
  m.trace = true;
  machine::step();
  machine::step();
  std::vector<bus_access> data;
  for (const bus_access& a : m.memory)
    if (a.write) data.push_back(a);
  EXPECT_EQ(data, (std::vector<bus_access>{{0x30000, 1, true, 0x11},
                                           {0x30001, 1, true, 0x22},
                                           {0x30002, 1, true, 0x33},
                                           {0x30003, 1, true, 0x44}}));
  ASSERT_EQ(m.ports.size(), 4u);
  EXPECT_EQ(m.ports[0], (bus_access{0x40, 1, true, 0x11}));
  EXPECT_EQ(m.ports[3], (bus_access{0x43, 1, true, 0x44}));
  // Without any callbacks reads are open bus.
  ia32_set_host_callbacks(nullptr);
  EXPECT_EQ(ia32_host_read32(0x1000), 0xFFFFFFFFu);
  EXPECT_EQ(ia32_host_read16(0x1000), 0xFFFF);
}

TEST(IA32Frame, FlagsImageKeepsOfAtBit11) {
  machine m;
  m.code({0x9C});  // PUSHF
  ia32_load_flags(0x08C5);
  EXPECT_TRUE(S.eflags & IA32_OF);
  EXPECT_EQ(ia32_flags(), 0x08C7);  // bit 1 always reads 1
  // Bits 12-15 do not load.
  ia32_load_flags(0xF000);
  EXPECT_EQ(ia32_flags(), 0x0002);
  ia32_load_flags(0x0801);
  machine::step();
  EXPECT_EQ(m.stack_word(0), 0x0803);
}

TEST(IA32Frame, LoadFlagsThatEnableInterruptsEndsTheSlice) {
  machine m;
  m.code(nops(50));
  S.clocks_left = 30;
  S.slice_clocks = 30;
  ia32_load_flags(IA32_IF);
  EXPECT_EQ(S.clocks_left, 0);
  EXPECT_EQ(S.slice_clocks, 0);
  // Already enabled: nothing ends.
  S.clocks_left = 30;
  ia32_load_flags(IA32_IF);
  EXPECT_EQ(S.clocks_left, 30);
}

TEST(IA32Frame, StiLetsExactlyOneMoreInstructionRun) {
  machine m;
  m.code({0xFB, 0x90, 0x90, 0x90});
  ia32_execute(100);
  EXPECT_EQ(S.eip, 2u);  // STI, then one NOP
  EXPECT_EQ(ia32_clocks(), 3 + 3);
  // With IF already set STI changes nothing.
  m.code({0xFB, 0x90, 0x90, 0x90});
  EXPECT_EQ(ia32_execute(9), 9);
  EXPECT_EQ(S.eip, 3u);
}

TEST(IA32Frame, PopfAndIretThatSetIfEndTheSlice) {
  machine m;
  m.code({0x9D, 0x90});  // POPF
  m.poke(linear(machine::kStackSegment, 0x1000), 2, IA32_IF);
  EXPECT_EQ(ia32_execute(100), 5);
  EXPECT_EQ(S.eip, 1u);
  m.code({0xCF});  // IRET to 1000:0010
  m.poke(linear(machine::kStackSegment, 0x1000), 2, 0x0010);
  m.poke(linear(machine::kStackSegment, 0x1002), 2, machine::kCodeSegment);
  m.poke(linear(machine::kStackSegment, 0x1004), 2, IA32_IF);
  S.eflags = 2;
  EXPECT_EQ(ia32_execute(100), 22);
  EXPECT_EQ(S.eip, 0x10u);
}

TEST(IA32Frame, MovSsAndPopSsGuaranteeOneMore) {
  for (const std::vector<uint8_t>& prog : {std::vector<uint8_t>{0x8E, 0xD0, 0x90, 0x90},  // MOV SS,AX
                                           std::vector<uint8_t>{0x17, 0x90, 0x90}}) {     // POP SS
    machine m;
    m.code(prog);
    S.eax = machine::kStackSegment;
    m.poke(linear(machine::kStackSegment, 0x1000), 2, machine::kStackSegment);
    ia32_execute(1);
    EXPECT_EQ(S.eip, prog.size() - 1) << "the instruction after the SS load ran";
  }
}

TEST(IA32Frame, HltEndsTheSliceAndStaysOnItsByte) {
  machine m;
  m.code({0x90, 0xF4, 0x90});
  EXPECT_EQ(ia32_execute(100), 3 + 5);
  EXPECT_EQ(S.eip, 1u);
  EXPECT_EQ(ia32_execute(100), 5);
  EXPECT_EQ(S.eip, 1u);
  // An interrupt taken on HLT returns past it.
  m.vector(0x10, 0x4000, 0x0100);
  S.eflags |= IA32_IF | IA32_TF;
  const int64_t before = ia32_clocks64();
  ia32_interrupt(0x10);
  EXPECT_EQ(ia32_clocks64() - before, 20);  // charged to the slice (left -= 20)
  EXPECT_EQ(S.cs, 0x4000);
  EXPECT_EQ(ia32_cs_base(), 0x40000u);
  EXPECT_EQ(S.eip, 0x100u);
  EXPECT_EQ(S.eflags & (IA32_IF | IA32_TF), 0u);
  EXPECT_EQ(m.stack_word(0), 2);  // return IP past the HLT
  EXPECT_EQ(m.stack_word(1), machine::kCodeSegment);
  EXPECT_EQ(m.stack_word(2), 0x0302);
}

TEST(IA32Frame, InterruptFarAndPush16) {
  machine m;
  m.code(nops(4));
  S.eip = 3;
  ia32_interrupt_far(0xFD80, 0x0008);
  EXPECT_EQ(S.cs, 0xFD80);
  EXPECT_EQ(S.eip, 8u);
  EXPECT_EQ(m.stack_word(0), 3);
  ia32_push16(0xBEEF);
  EXPECT_EQ(S.esp, 0x1000u - 8);
  EXPECT_EQ(m.stack_word(0), 0xBEEF);
}

TEST(IA32Frame, NopHookCallsTheHostAndReloadsTheBases) {
  struct Case {
    uint32_t at;
    bool called;
  };
  for (const Case& c : {Case{0xF8000, true}, Case{0xFFFFF, true}, Case{0xFD808, true}, Case{0xF7FFF, false}}) {
    for (bool result : {false, true}) {
      machine m;
      m.code({});
      m.ram[c.at] = 0x90;
      machine::segment(IA32_CS, static_cast<uint16_t>((c.at - 0xF) >> 4));
      S.eip = c.at - (static_cast<uint32_t>(S.cs) << 4);
      m.hook_result = result;
      // The service changes ES and DS behind the core's back.
      m.on_hook = [] {
        ia32_state.es = 0x1234;
        ia32_state.ds = 0x4321;
      };
      machine::step();
      if (c.called) {
        EXPECT_EQ(m.hooks, std::vector<uint32_t>{c.at});
        EXPECT_EQ(S.seg[IA32_ES].base, 0x12340u);
        EXPECT_EQ(S.seg[IA32_DS].base, 0x43210u);
      } else {
        EXPECT_TRUE(m.hooks.empty());
        EXPECT_EQ(S.seg[IA32_DS].base, 0x30000u);
      }
    }
  }
}

}  // namespace
