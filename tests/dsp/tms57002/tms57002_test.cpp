// TMS57002: host port and load modes, the coefficient read and the
// coefficient-to-host operation, the sample exchange, the execution cycle
// with the mode and control instructions, the decoded-program cache, the
// multiplier-output and external-transfer services, and the register views.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "dsp/tms57002/tms57002.h"
#include "tests/dsp/tms57002/harness.h"

namespace {

using namespace tms57002;
using namespace tms57002_test;
using T = TMS57002;

// The callback takes only the state and no core pointer, so its record is shared by every core in
// the process. Entries stay in call order, which lets a test check both how often the line changed
// and to what.
std::vector<int> empty_line;
void record_empty(int state) { empty_line.push_back(state); }

// Clears the shared record before building the core, so a second MakeCore in one test also wipes
// what the first core logged. The callback is attached after construction, so only later line
// changes are recorded.
std::unique_ptr<T> MakeCore() {
  empty_line.clear();
  auto t = std::make_unique<T>();
  t->SetEmptyLineCallback(record_empty);
  return t;
}

// Collects four port reads with the most significant byte first, so 0x11, 0x22, 0x33, 0x44 give
// 0x11223344. The reads use up the pending word. With nothing pending each read returns 0xFF, and
// the result would be 0xFFFFFFFF.
uint32_t HostWord(T& t) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | t.DataRead();
  return v;
}

// Coefficient operand forms of a category-1/2 word's bits 10-7.
constexpr uint16_t kDirectCoef = 0x500;  // bits 10 and 8: address = bits 7-0
constexpr uint32_t kNop = kNopWord;

// ---- host port ---------------------------------------------------------------------

TEST(TMS57002Host, ProgramLoadFillsST0ST1AndProgram) {
  auto t = MakeCore();
  t->SetProgramLoadLine(0);
  // Nine bytes make three big-endian 24-bit words: the first goes to ST0, the second to ST1, and
  // from the third on they go to program memory at PC, which moves from 0 to 1.
  Bytes(*t, {0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x12, 0x34, 0x56});
  EXPECT_EQ(t->ST0, 1u);
  EXPECT_EQ(t->ST1, 2u);
  EXPECT_EQ(t->ProgramMemory[0], 0x123456u);
  EXPECT_EQ(t->PC, 1);
  EXPECT_EQ(t->GetPc0Line(), 1);

  t->SetProgramLoadLine(0);  // already low: no second reset of PC or stage
  Bytes(*t, {0xAB, 0xCD, 0xEF});
  EXPECT_EQ(t->ProgramMemory[1], 0xABCDEFu);
  EXPECT_EQ(t->PC, 2);
  // The line has to go up before it can fall again, because the restart happens on the falling
  // edge and not on the low level.
  t->SetProgramLoadLine(1);
  t->SetProgramLoadLine(0);  // a new load starts at ST0 again
  EXPECT_EQ(t->PC, 0);
  Bytes(*t, {0x00, 0x00, 0x07});
  EXPECT_EQ(t->ST0, 7u);
}

TEST(TMS57002Host, CoefficientLoadQueuesForTheUpdateAddress) {
  auto t = MakeCore();
  t->SetCoefficientLoadLine(0);
  // The first byte is the address and the next four are the value, high byte first. The value
  // waits in the FIFO instead of going to coefficient memory, and HIDX returns to 1, just past the
  // address byte, not to 0.
  Bytes(*t, {0x05, 0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(t->UpdateAddress, 5);
  EXPECT_EQ(t->UpdateFifo[0], 0x11223344u);
  EXPECT_EQ(t->FifoWrite, 1);
  EXPECT_EQ(t->HIDX, 1);
  EXPECT_EQ(t->GetEmptyLine(), 0);
  EXPECT_EQ(empty_line, std::vector<int>{0});
}

TEST(TMS57002Host, BothLinesLoadWordsAtCA) {
  auto t = MakeCore();
  t->SetProgramLoadLine(0);
  t->SetCoefficientLoadLine(0);
  // With both lines low there is no address byte: each group of four bytes is a whole word, stored
  // directly at CA, which then steps. Program memory is left alone although its load line is low
  // too.
  Bytes(*t, {0x01, 0x02, 0x03, 0x04, 0xA1, 0xA2, 0xA3, 0xA4});
  EXPECT_EQ(t->CoefficientMemory[0], 0x01020304u);
  EXPECT_EQ(t->CoefficientMemory[1], 0xA1A2A3A4u);
  EXPECT_EQ(t->CA, 2);
  EXPECT_EQ(t->ProgramMemory[0], 0u);
}

TEST(TMS57002Host, ReadsAndResetLines) {
  auto t = MakeCore();
  EXPECT_EQ(t->DataRead(), 0xFF);
  EXPECT_EQ(t->GetDataReadyLine(), 1);
  // Both registers start with all bits set, so whatever Reset clears shows up as a zero in the
  // expected masks.
  t->ST1 = 0xFFFFFF;
  t->ST0 = 0xFFFFFF;
  t->Reset();
  EXPECT_EQ(empty_line, std::vector<int>{1});
  EXPECT_EQ(t->ST0, 0xFFC010u) << "bits 4 and 14 up stay";
  // Bits 23-21, 14, 13, 10, 9 and 4 of ST1 are still set after the reset; the others are cleared.
  EXPECT_EQ(t->ST1, 0xE06610u);
  EXPECT_TRUE(t->CoreFlags & T::kIdle);
  Bytes(*t, {1, 2, 3});  // outside the load modes: dropped
  EXPECT_EQ(t->HIDX, 0);
}

// Three bytes of a 4-byte word are collected when the coefficient line goes
// up and leaves program load alone: the next word starts at HST0.
TEST(TMS57002Host, HostIndexStaysInsideTheBufferWhenModesChangeMidWord) {
  auto t = MakeCore();
  t->SetProgramLoadLine(0);
  t->SetCoefficientLoadLine(0);
  Bytes(*t, {0xEE, 0xEE, 0xEE});
  // Index 3 is a valid position inside a four-byte word but already the full length of a
  // three-byte one. If it were carried over into program load, the next byte would not start a
  // word and the index could run past the buffer.
  ASSERT_EQ(t->HIDX, 3);
  t->SetCoefficientLoadLine(1);
  for (uint8_t b : {0x00, 0x00, 0x09}) {
    t->DataWrite(b);
    EXPECT_LE(t->HIDX, 3);
  }
  EXPECT_EQ(t->ST0, 9u);

  // And the other way: a program word begun, then coefficient load alone.
  t->SetProgramLoadLine(1);
  t->SetCoefficientLoadLine(0);
  Bytes(*t, {0x02, 0x10, 0x20, 0x30, 0x40});
  EXPECT_EQ(t->UpdateFifo[0], 0x10203040u);
}

// ---- coefficient to host ------------------------------------------------------------

TEST(TMS57002Coefficients, QueuedValueReachesMemoryAndHostUnshaped) {
  auto t = MakeCore();
  HostLoad(*t, {word(0, kCoefToHost, kDirectCoef | 5), kIdleWord});
  t->SetCoefficientLoadLine(0);
  Bytes(*t, {0x05, 0x11, 0x22, 0x33, 0x44});
  t->SetCoefficientLoadLine(1);
  // Drops the 0 logged when the value was queued, so the check below sees only what the pass
  // itself reports.
  empty_line.clear();
  Pass(*t);
  // The queued value gets into memory only when the program reads the coefficient at the update
  // address, here 5. That same read empties the FIFO, raises the empty line and hands the word to
  // the host.
  EXPECT_EQ(t->CoefficientMemory[5], 0x11223344u);
  EXPECT_EQ(t->GetEmptyLine(), 1);
  EXPECT_EQ(empty_line, std::vector<int>{1});
  EXPECT_EQ(t->GetDataReadyLine(), 0);
  EXPECT_EQ(HostWord(*t), 0x11223344u);
  EXPECT_EQ(t->GetDataReadyLine(), 1);
  EXPECT_EQ(t->DataRead(), 0xFF);
  EXPECT_EQ(t->HST[0], 0x11) << "the bytes stay visible";
}

TEST(TMS57002Coefficients, ReadModeShapesAPlainRead) {
  auto t = MakeCore();
  // Post-operation 74: CoefReadMode 2 for the words after it.
  HostLoad(*t, {word(0, 74), word(0, kCoefToHost, kDirectCoef | 7), kIdleWord});
  t->CoefficientMemory[7] = 0x00ABCDEF;
  Pass(*t);
  EXPECT_EQ(t->CoefReadMode(), 2u);
  // Read mode 2 moves the low 16 bits to the upper half and clears the rest, so 0x00ABCDEF arrives
  // as 0xCDEF0000.
  EXPECT_EQ(HostWord(*t), 0xCDEF0000u);
}

TEST(TMS57002Coefficients, PendingWordBlocksTheRead) {
  auto t = MakeCore();
  // Both words offer a coefficient to the host, but the host reads nothing during the pass. The
  // second word therefore finds the first result still pending and has to leave the queue,
  // coefficient 5 and the host bytes untouched.
  HostLoad(*t, {word(0, kCoefToHost, kDirectCoef | 3), word(0, kCoefToHost, kDirectCoef | 5), kIdleWord});
  t->CoefficientMemory[3] = 0x33333333;
  t->SetCoefficientLoadLine(0);
  Bytes(*t, {0x05, 0x11, 0x22, 0x33, 0x44});
  t->SetCoefficientLoadLine(1);
  Pass(*t);
  EXPECT_EQ(t->GetEmptyLine(), 0) << "the queued value was not taken";
  EXPECT_EQ(t->CoefficientMemory[5], 0u);
  EXPECT_EQ(HostWord(*t), 0x33333333u);
}

// The coefficient operand goes through CA unless bits 10 and 8 are set; CA
// steps by bit 9 (bit 10 clear) or bit 7 (bit 10 set).
TEST(TMS57002Coefficients, CaStepsByTheOperandRule) {
  // The awkward rows are 0x600, where bit 9 is set but ignored because bit 10 is set too, and
  // 0x589, where bit 7 belongs to the address 0x89 and so must not step CA.
  struct Case {
    uint16_t low11;
    uint8_t read_address;
    uint8_t ca_after;
  } cases[] = {
      {0x200, 0, 1}, {0x000, 0, 0}, {0x080, 0, 0},  // bit 10 clear: bit 9 steps CA
      {0x480, 0, 1}, {0x400, 0, 0}, {0x600, 0, 0},  // bit 10 set, bit 8 clear: bit 7
      {0x589, 0x89, 0},  // direct: bits 7-0 are the address, CA stays
  };
  for (const Case& c : cases) {
    auto t = MakeCore();
    HostLoad(*t, {word(0, kCoefToHost, c.low11), kIdleWord});
    // The address is built into the value, for example 0xC0FFEE89 for address 0x89, so a read from
    // a wrong address cannot match.
    t->CoefficientMemory[c.read_address] = 0xC0FFEE00u + c.read_address;
    Pass(*t);
    EXPECT_EQ(t->CA, c.ca_after) << std::hex << c.low11;
    EXPECT_EQ(HostWord(*t), 0xC0FFEE00u + c.read_address) << std::hex << c.low11;
  }
}

// ---- sample exchange -------------------------------------------------------------------

TEST(TMS57002Samples, InputsOutputsAndPassStart) {
  auto t = MakeCore();
  t->ST0 = T::kInput16;
  t->SerialOut[0] = 0x123456;
  t->SerialOut[1] = 0x800000;
  // The two base pointers start at opposite ends of their 8-bit range, so this one pass start
  // checks both wraps: BA0 counts down from 0 to 255 and BA1 counts up from 255 to 0.
  t->BA0 = 0;
  t->BA1 = 255;
  t->PC = 77;
  t->CA = t->ID = 9;
  t->ST1 = T::kAccOverflow | T::kMacOverflow | T::kAccSaturate;
  // In 16-bit mode the low half of each input is moved up by 8 bits: 0xFFFF8000 gives 0x800000,
  // without sign extension, and 0x12345678 gives 0x567800.
  const int32_t a = int32_t(0xFFFF8000), b = 0x12345678;
  const int32_t* in[4] = {&a, &b, &a, &b};
  int32_t out[4];
  t->ProcessSample(in, out);
  EXPECT_EQ(t->SerialIn[0], 0x800000);
  EXPECT_EQ(t->SerialIn[1], 0x567800);
  // Outputs come from the values already in SerialOut, reduced to their top 16 bits with the sign
  // kept: 0x123456 gives 0x1234, and 0x800000 gives -32768.
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(t->PC, 0);
  EXPECT_EQ(t->CA, 0);
  EXPECT_EQ(t->BA0, 255);
  EXPECT_EQ(t->BA1, 0);
  // XBA started at 0 and counts down within 19 bits, so it wraps to 0x7FFFF.
  EXPECT_EQ(t->XBA, 0x7FFFFu);
  // A pass start clears the two overflow flags but keeps mode bits such as kAccSaturate.
  EXPECT_EQ(t->ST1, T::kAccSaturate);
  EXPECT_FALSE(t->CoreFlags & T::kIdle);

  t->ST0 = T::kBaseHold;
  t->ProcessSample(in, out);
  EXPECT_EQ(t->SerialIn[1], 0x345678) << "24-bit inputs";
  EXPECT_EQ(t->BA0, 255) << "held";

  // The previous call cleared the idle flag, so it is set again by hand to show that a call during
  // program load does not start a pass.
  t->CoreFlags |= T::kIdle;
  t->SetProgramLoadLine(0);
  t->ProcessSample(in, out);
  EXPECT_TRUE(t->CoreFlags & T::kIdle) << "program load only exchanges samples";
  // Only one step below 0x7FFFF after two more calls: the kBaseHold call holds BA0 but still steps
  // XBA, while the program-load call does not.
  EXPECT_EQ(t->XBA, 0x7FFFEu);
}

// ---- execution and control -----------------------------------------------------------

TEST(TMS57002Execute, RepeatRunsTheNextWordNPlusOneTimes) {
  auto t = MakeCore();
  std::vector<uint32_t> program(10, kNop);
  program.push_back(cat3(REP, 3));
  program.push_back(word(0, kCoefToHost, 0x200));  // steps CA once a run
  program.push_back(kIdleWord);
  HostLoad(*t, program);
  Pass(*t, 10);
  ASSERT_EQ(t->PC, 10);
  // One cycle goes to REP and three to the first runs of word 11, so PC still points at that word.
  // The fourth run, in the next call, moves PC on and brings CA to 4, which is 3 + 1.
  t->Execute(4);
  EXPECT_EQ(t->PC, 11);
  t->Execute(1);
  EXPECT_EQ(t->PC, 12);
  EXPECT_EQ(t->CA, 4);
  EXPECT_EQ(t->RPT, 0);

  auto u = MakeCore();
  // Twelve cycles cover ten empty words, REP and a single run of the next word, so CA ends at 1.
  program[10] = cat3(REP, 0);  // no effect
  HostLoad(*u, program);
  Pass(*u, 12);
  EXPECT_EQ(u->CA, 1);
  EXPECT_EQ(u->PC, 12);
}

TEST(TMS57002Execute, JumpsIdleAndCycleBudget) {
  auto t = MakeCore();
  std::vector<uint32_t> program(64, kNop);
  program[20] = cat3(JMP, 40);
  program[42] = kIdleWord;
  HostLoad(*t, program);
  Pass(*t, 20);
  ASSERT_EQ(t->PC, 20);
  t->Execute(1);
  EXPECT_EQ(t->PC, 40);
  EXPECT_FALSE(t->CoreFlags & T::kBranchTaken);

  t->Execute(0);
  EXPECT_EQ(t->PC, 40) << "no cycles";
  // IDLE is fetched like any other word, so PC ends one past it at 43. The rest of the 256 cycles
  // is dropped and not saved for a later call.
  t->Execute(256);  // 40, 41, IDLE at 42
  EXPECT_EQ(t->PC, 43);
  EXPECT_TRUE(t->CoreFlags & T::kIdle);
  EXPECT_EQ(t->CyclesLeft, 0);
  t->Execute(100);
  EXPECT_EQ(t->CyclesLeft, 0);
  EXPECT_EQ(t->PC, 43) << "idle runs no word";

  // A pass cut short resumes at the next call.
  Pass(*t, 5);
  EXPECT_EQ(t->PC, 5);
  // Continues from PC 5 without a new sample exchange, so ten more cycles end at 15.
  t->Execute(10);
  EXPECT_EQ(t->PC, 15);
}

TEST(TMS57002Execute, ConditionsOnTheAccumulator) {
  struct Case {
    int32_t aac;
    bool jgt, jlt, jnz, ldcage;
  } cases[] = {
      {0, false, false, false, true},
      {int32_t(0x80000000), false, true, true, false},
      {1, true, false, true, true},
      {-1, false, true, true, false},
  };
  for (const Case& c : cases) {
    const struct {
      uint8_t op;
      bool taken;
    } ops[] = {{JGT, c.jgt}, {JLT, c.jlt}, {JNZ, c.jnz}, {LDCAGE, c.ldcage}};
    for (const auto& o : ops) {
      auto t = MakeCore();
      HostLoad(*t, {cat3(o.op, 40), kIdleWord});
      // Starts the pass without running a word, so the accumulator set next is what word 0 tests.
      Pass(*t, 0);
      t->AAC = c.aac;
      t->Execute(1);
      // LDCAGE is a conditional load and not a jump: for an accumulator of zero or more it puts 40
      // in CA, and PC moves to 1 either way.
      if (o.op == LDCAGE) {
        EXPECT_EQ(t->CA, o.taken ? 40 : 0) << "LDCAGE aac " << c.aac;
        EXPECT_EQ(t->PC, 1);
      } else {
        EXPECT_EQ(t->PC, o.taken ? 40 : 1) << "op " << int(o.op) << " aac " << c.aac;
      }
    }
  }
}

TEST(TMS57002Execute, JovJumpsOnceAndClearsTheFlag) {
  auto t = MakeCore();
  std::vector<uint32_t> program(16, kNop);
  program[0] = cat3(JOV, 5);
  program[5] = cat3(JOV, 9);
  program[6] = kIdleWord;
  HostLoad(*t, program);
  Pass(*t, 0);
  // Set after the pass has started, because a pass start clears the overflow flags.
  t->ST1 |= T::kAccOverflow;
  t->Execute(1);
  // The taken jump also clears the flag, so the second JOV, at word 5, falls through to 6 instead
  // of reaching 9.
  EXPECT_EQ(t->PC, 5);
  EXPECT_FALSE(t->ST1 & T::kAccOverflow);
  t->Execute(1);
  EXPECT_EQ(t->PC, 6);
}

TEST(TMS57002Execute, PointerLoads) {
  auto t = MakeCore();
  HostLoad(*t, {cat3(LDCA, 0x81), cat3(LDID, 0x42), kIdleWord});
  Pass(*t);
  EXPECT_EQ(t->CA, 0x81);
  EXPECT_EQ(t->ID, 0x42);
}

TEST(TMS57002Execute, ModePostOperationsSetTheirField) {
  // The nonzero starting values show that an operation replaces its field and does not OR into it:
  // 75 turns read mode 1 into 3, and 90 turns input shift 3 into 2. Operation 58 clears the
  // multiplier overflow and must leave the accumulator's alone.
  struct Case {
    uint8_t op2;
    uint32_t before, after;
  } cases[] = {
      {58, T::kMacOverflow | T::kAccOverflow, T::kAccOverflow},
      {60, T::kAccSaturate, 0},
      {61, 0, T::kAccSaturate},
      {64, T::kMacSaturate, 0},
      {65, 0, T::kMacSaturate},
      {68, T::kDataBank, 0},
      {69, 0, T::kDataBank},
      {73, 0, 1u << T::kCoefReadModeShift},
      {75, 1u << T::kCoefReadModeShift, 3u << T::kCoefReadModeShift},
      {80, T::kAccOutShift, 0},
      {81, 0, T::kAccOutShift},
      {84, T::kAccInShift, 0},
      {85, 0, T::kAccInShift},
      {90, 3u << T::kMacInShiftShift, 2u << T::kMacInShiftShift},
      {97, 0, 1u << T::kMacOutShiftShift},
      {104, 7u << T::kMacRoundShift, 0},
      {111, 0, 7u << T::kMacRoundShift},
  };
  for (const Case& c : cases) {
    auto t = MakeCore();
    HostLoad(*t, {word(0, c.op2), kIdleWord});
    const int32_t zero = 0;
    const int32_t* in[4] = {&zero, &zero, &zero, &zero};
    int32_t out[4];
    t->ProcessSample(in, out);
    // Written between the exchange and the execution: earlier, the pass start would clear the
    // overflow bits; later, the word would already have run.
    t->ST1 = c.before;
    t->Execute(256);
    EXPECT_EQ(t->ST1, c.after) << "op2 " << int(c.op2);
  }
}

// ---- decoded-program cache -------------------------------------------------------------

TEST(TMS57002Decode, EmptyWordIsItsEndStepAndAdvancesPc) {
  auto t = MakeCore();
  HostLoad(*t, {kNop, kNop, kIdleWord});
  const int first = t->DecodeAt(0);
  EXPECT_EQ(t->DecodeCache.steps[first].code, kEndNone);
  EXPECT_EQ(t->DecodeCache.nodes_used, 3u);
  Pass(*t);
  EXPECT_EQ(t->PC, 3);
}

TEST(TMS57002Decode, RunStopsAtAWordCachedUnderItsKey) {
  auto t = MakeCore();
  std::vector<uint32_t> program(256, kNop);
  program[7] = kIdleWord;
  HostLoad(*t, program);
  t->DecodeAt(5);  // 5, 6 and the IDLE at 7
  EXPECT_EQ(t->DecodeCache.nodes_used, 3u);
  const int first = t->DecodeAt(0);  // 0-4, then linked to 5's chain
  EXPECT_EQ(t->DecodeCache.nodes_used, 8u);
  // Each empty word is a single step, so following next five times passes words 0-4 and must
  // arrive at the very step already decoded for word 5.
  int s = first;
  for (int w = 0; w < 5; ++w) s = t->DecodeCache.steps[s].next;
  EXPECT_EQ(s, t->DecodeCache.nodes[t->DecodeCache.heads[5]].first);

  // No IDLE at all: one run of 256 words that closes on its first word.
  auto u = MakeCore();
  HostLoad(*u, std::vector<uint32_t>(256, kNop));
  u->DecodeAt(0);
  EXPECT_EQ(u->DecodeCache.nodes_used, 256u);
  Pass(*u, 1000);
  EXPECT_EQ(u->DecodeCache.nodes_used, 256u) << "later laps decode nothing";
  EXPECT_EQ(u->PC, 1000 % 256);
}

TEST(TMS57002Decode, ModeAfterAJumpChangesTheKeyOfTheTarget) {
  auto t = MakeCore();
  std::vector<uint32_t> program(16, kNop);
  // Decoding goes straight on past the jump to the IDLE at 2, and the mode set by word 1 is
  // applied to ST1 on the way. When the jump reaches 10, that word is therefore looked up and
  // decoded under the changed mode.
  program[0] = cat3(JMP, 10);
  program[1] = word(0, 74);  // never runs, but is decoded in the run of word 0
  program[2] = kIdleWord;
  program[10] = kIdleWord;
  HostLoad(*t, program);
  Pass(*t);
  EXPECT_EQ(t->PC, 11);
  EXPECT_EQ(t->CoefReadMode(), 2u) << "applied while decoding";
  const T::Node& target = t->DecodeCache.nodes[t->DecodeCache.heads[10]];
  EXPECT_EQ(target.key, t->ST1 & T::kDecodeKeyMask);
  EXPECT_EQ(target.key, 2u << T::kCoefReadModeShift);
}

TEST(TMS57002Decode, CachedPassChangesST1OnlyWhenTheModeStepRuns) {
  auto t = MakeCore();
  HostLoad(*t, {kNop, word(0, 74), kIdleWord});
  Pass(*t, 1);  // decodes the run: ST1 changes at once
  EXPECT_EQ(t->CoefReadMode(), 2u);
  t->Execute(256);
  // Restores the mode the run was first decoded under. With read mode 2 left in ST1, word 0 would
  // miss the cache and be decoded afresh, which would change ST1 at once and hide what this test
  // checks.
  t->ST1 = 0;
  Pass(*t, 1);  // cached under key 0: word 0 only
  EXPECT_EQ(t->CoefReadMode(), 0u);
  t->Execute(1);
  EXPECT_EQ(t->CoefReadMode(), 2u);
}

TEST(TMS57002Decode, FullCacheFlushesAtTheNextMiss) {
  // Each limit is tested on both sides: 7424 used steps leave 768 free and pass, while one more
  // leaves 767 and flushes. A zero leaves that counter at its real use.
  struct Case {
    uint32_t nodes, steps;
    bool flushes;
  } cases[] = {{3840, 0, false}, {3841, 0, true}, {0, 7424, false}, {0, 7425, true}};
  for (const Case& c : cases) {
    auto t = MakeCore();
    std::vector<uint32_t> program(256, kNop);
    program[101] = kIdleWord;
    program[1] = kIdleWord;
    HostLoad(*t, program);
    // Word 100 serves as a marker: its head stays valid until a flush makes it negative.
    t->DecodeAt(100);
    ASSERT_GE(t->DecodeCache.heads[100], 0);
    // Only the counters are raised, to imitate a nearly full cache without decoding thousands of
    // words. Taking the maximum keeps them from falling below what is really in use.
    t->DecodeCache.nodes_used = std::max(c.nodes, t->DecodeCache.nodes_used);
    t->DecodeCache.steps_used = std::max(c.steps, t->DecodeCache.steps_used);
    t->DecodeAt(0);
    EXPECT_EQ(t->DecodeCache.heads[100] < 0, c.flushes) << c.nodes << " " << c.steps;
  }
}

// Word 255 switches the rounding mode, so the run comes back to word 0
// under a new key and decodes a second lap: 512 words of two steps, more
// than the room the free-space test keeps.
TEST(TMS57002Decode, RunLongerThanTheReservedRoomFlushesAndDecodesAgain) {
  auto t = MakeCore();
  std::vector<uint32_t> program(256, word(0, 72));
  program[255] = word(0, 105);
  HostLoad(*t, program);
  t->DecodeCache.steps_used = 7424;  // 768 free: no flush before the run
  const uint32_t st1 = t->ST1;
  const int first = t->DecodeAt(0);
  // The 1024 steps do not fit in the 768 free, so the cache is flushed in the second lap, when the
  // rounding mode has already changed. Finding 512 nodes again shows that the retry starts from
  // the mode held before the run; from the changed mode a single lap of 256 would close.
  EXPECT_EQ(t->DecodeCache.nodes_used, 512u);
  EXPECT_EQ(t->DecodeCache.steps_used, 1024u);
  EXPECT_EQ(first, 0);
  EXPECT_NE(t->ST1, st1);
  Pass(*t, 2000);
  EXPECT_EQ(t->DecodeCache.nodes_used, 512u);
}

TEST(TMS57002Decode, ProgramReloadedWithoutResetRunsTheOldChains) {
  auto t = MakeCore();
  HostLoad(*t, {cat3(LDCA, 5), kIdleWord});
  Pass(*t);
  EXPECT_EQ(t->CA, 5);
  // Loading a program changes program memory but not the decoded chains, and the lookup goes by
  // address and mode, not by the word itself. A Reset is needed before a new program takes effect
  // at addresses already decoded.
  HostLoad(*t, {cat3(LDCA, 9), kIdleWord});
  Pass(*t);
  EXPECT_EQ(t->CA, 5);
  t->Reset();
  HostLoad(*t, {cat3(LDCA, 9), kIdleWord});
  Pass(*t);
  EXPECT_EQ(t->CA, 9);
}

// ---- services --------------------------------------------------------------------------

TEST(TMS57002Services, RoundedMultiplierOutput) {
  auto t = MakeCore();
  t->ST1 = 3u << T::kMacOutShiftShift | 1u << T::kMacRoundShift;
  t->MacDelay2 = 0x12345678;
  // Output shift 3 moves the value right by 8, giving 0x123456, and rounding mode 1 leaves the low
  // 16 bits of that clear.
  EXPECT_EQ(t->MacOutputRounded(), 0x120000);
  t->ST1 = 6u << T::kMacRoundShift;  // 5-7 act as 0
  t->MacDelay2 = 0x12345678;
  EXPECT_EQ(t->MacOutputRounded(), 0x12345678);
}

TEST(TMS57002Services, OverflowAndSaturationByShiftMode) {
  // The limits of a signed 48-bit result. The shift mode decides which inputs exceed them: at mode
  // 1 the value is multiplied by 4, so 2^45 becomes 2^47 and overflows, while -2^45 lands exactly
  // on the minimum and fits.
  constexpr int64_t kMax = (int64_t(1) << 47) - 1, kMin = -(int64_t(1) << 47);
  struct Case {
    uint32_t shift;
    int64_t x;
    bool saturate;
    int64_t result;
    bool overflow;
  } cases[] = {
      {0, int64_t(1) << 46, true, int64_t(1) << 46, false},
      {0, int64_t(1) << 47, true, kMax, true},
      {0, int64_t(1) << 47, false, int64_t(1) << 47, true},
      {1, int64_t(1) << 45, true, kMax, true},
      {1, -(int64_t(1) << 45), true, kMin, false},
      {2, -(int64_t(1) << 43) - 1, true, kMin, true},
      {3, int64_t(1) << 55, true, kMax, true},
      {3, -(int64_t(1) << 54), false, -(int64_t(1) << 46), false},
  };
  for (const Case& c : cases) {
    auto t = MakeCore();
    t->ST1 = c.shift << T::kMacOutShiftShift | (c.saturate ? T::kMacSaturate : 0u);
    t->MacDelay2 = c.x;
    EXPECT_EQ(t->MacOutputRounded(), c.result) << "shift " << c.shift << " x " << c.x;
    // The overflow flag is set whether or not saturation is on; saturation only decides if the
    // value is clamped.
    EXPECT_EQ(bool(t->ST1 & T::kMacOverflow), c.overflow) << "shift " << c.shift << " x " << c.x;
  }
  // The plain form keeps the value and tests by the shift mode.
  auto t = MakeCore();
  t->ST1 = 3u << T::kMacOutShiftShift | T::kMacSaturate;
  // Shifted right by 8 this would be 2^42, which is in range, so no overflow is flagged and the
  // value comes back unshifted.
  t->MacDelay2 = int64_t(1) << 50;
  EXPECT_EQ(t->MacOutputPlain(), int64_t(1) << 50);
  EXPECT_FALSE(t->ST1 & T::kMacOverflow);
  t->ST1 = 1u << T::kMacOutShiftShift | T::kMacSaturate;
  // Multiplied by 4 this is -2^48, below the minimum, so the plain form clamps it as well and sets
  // the flag.
  t->MacDelay2 = -(int64_t(1) << 46);
  EXPECT_EQ(t->MacOutputPlain(), kMin);
  EXPECT_TRUE(t->ST1 & T::kMacOverflow);
}

TEST(TMS57002Services, MultiplierDelayIsTwoCyclesAcrossRepeats) {
  auto t = MakeCore();
  HostLoad(*t, {cat3(REP, 2), kNop, kIdleWord});
  Pass(*t, 0);
  t->MAC = 7;
  t->MacDelay1 = 5;
  t->MacDelay2 = 3;
  // Each cycle moves MAC into MacDelay1 and MacDelay1 into MacDelay2. The 7 present now reaches
  // MacDelay2 after two cycles, and the 9 written next does so two cycles after that write.
  t->Execute(1);  // REP
  EXPECT_EQ(t->MacDelay2, 5);
  EXPECT_EQ(t->MacDelay1, 7);
  t->MAC = 9;
  t->Execute(1);  // first run of the repeated word
  EXPECT_EQ(t->MacDelay2, 7);
  EXPECT_EQ(t->PC, 1);
  t->Execute(1);  // second run: a cycle of its own
  EXPECT_EQ(t->MacDelay2, 9);
}

TEST(TMS57002Services, ExternalTransfersOneUnitPerCycle) {
  auto t = MakeCore();
  HostLoad(*t, std::vector<uint32_t>(16, kNop));
  Pass(*t, 0);
  // 24-bit words in 8-bit memory: three bytes in three cycles.
  t->ST0 = T::kExtWord24 | T::kExtByteWide;
  t->XOA = 1;
  t->XBA = 0;
  t->XWR = 0xABCDEF;
  t->StartExtWrite();
  // A 24-bit word takes four byte addresses though it fills only three, so word offset 1 starts at
  // 4. The bytes go out with the most significant first.
  EXPECT_EQ(t->ExtAddress, 4);
  t->Execute(2);
  EXPECT_TRUE(t->CoreFlags & T::kExtWriteBusy);
  t->Execute(1);
  EXPECT_FALSE(t->CoreFlags & T::kExtWriteBusy);
  EXPECT_EQ(t->ExternalMemory[4], 0xAB);
  EXPECT_EQ(t->ExternalMemory[5], 0xCD);
  EXPECT_EQ(t->ExternalMemory[6], 0xEF);
  EXPECT_EQ(t->ExtAddress, 0);

  // 16-bit word in 4-bit memory at 0x100, while a write waits.
  t->ST0 = 0;
  const uint8_t nibbles[4] = {0xA, 0xB, 0xC, 0xD};
  for (int i = 0; i < 4; ++i) t->ExternalMemory[0x100 + i] = nibbles[i];
  // Stale ones in the assembly register must not leak into the result: the 16 bits read end up
  // left-aligned in XRD with the low 8 bits zero.
  t->ExtReadAssembly = 0xFFFFFFFF;
  t->ExtAddress = 0x100;
  // The flags are set by hand so that both transfers are pending at once. The finished read
  // returns ExtAddress to 0, so the waiting write puts the top 16 bits of XWR, 0x1234, into
  // addresses 0-3 one nibble at a time.
  t->CoreFlags |= T::kExtReadBusy | T::kExtWriteBusy;
  t->XWR = 0x123456;
  t->Execute(4);
  EXPECT_EQ(t->XRD, 0xABCD00u);
  EXPECT_TRUE(t->CoreFlags & T::kExtWriteBusy) << "the read went first";
  EXPECT_EQ(t->ExternalMemory[0], 0);
  t->Execute(4);
  EXPECT_FALSE(t->CoreFlags & T::kExtWriteBusy);
  EXPECT_EQ(t->ExternalMemory[0], 0x1);
  EXPECT_EQ(t->ExternalMemory[3], 0x4);
}

TEST(TMS57002Services, ExternalAddressBeyondTheStoreWraps) {
  auto t = MakeCore();
  HostLoad(*t, std::vector<uint32_t>(16, kNop));
  Pass(*t, 0);
  t->ST0 = T::kExtWord24 | T::kExtByteWide | 2u << T::kExtSizeShift;  // 1M address units
  t->XOA = 0x3FFFF;
  t->XBA = 0;
  // The computed address is not reduced: 0x3FFFF times 4 is 0xFFFFC. The wrap happens when memory
  // is accessed, where the first byte lands at 0x3FFFC, and the read back goes through the same
  // mapping.
  EXPECT_EQ(t->ComputeExtAddress(), 0xFFFFCu);
  t->XWR = 0x112233;
  t->StartExtWrite();
  t->Execute(3);
  EXPECT_EQ(t->ExternalMemory[0x3FFFC], 0x11);
  EXPECT_EQ(t->ExternalMemory[0x3FFFE], 0x33);
  t->StartExtRead();
  t->Execute(3);
  EXPECT_EQ(t->XRD, 0x112233u);
}

// ---- register views ------------------------------------------------------------------

void fake_host(uint32_t code, cpu_info_value* value) {
  // Each host register answers with 0x1000 plus its own index, so a value in the panel tells which
  // register a row asked for. Other codes leave the value untouched.
  if (code >= CPU_INFO_REGISTER && code < CPU_INFO_REGISTER + 64) value->i = 0x1000 + int64_t(code - CPU_INFO_REGISTER);
}

TEST(TMS57002View, NamesAndCountsByVariant) {
  auto t = MakeCore();
  EXPECT_EQ(t->GetName(1), "68000, TMS57002");
  EXPECT_EQ(t->GetName(2), "MN10200, TMS57002");
  EXPECT_EQ(t->GetName(3), "");
  for (const auto& [v, count] : {std::pair{1, 48}, {2, 42}, {0, 0}, {7, 0}}) {
    t->variant = v;
    EXPECT_EQ(t->GetRegisterCount(), count) << v;
  }
}

TEST(TMS57002View, RowsThroughTheDriverPanel) {
  cpu_core_register(CPU_CORE_M68000, fake_host);
  cpu_core_register(CPU_CORE_MN10200, fake_host);
  auto t = MakeCore();
  t->MAC = int64_t(0x1122334455667788);
  t->MacDelay2 = 0;
  t->ST0 = 0xABC;
  t->PC = 0x42;
  t->HST[3] = 0x99;
  // The width is in bytes. A row with an empty name, width 0 and value 0 is a blank line, and it
  // still counts towards the total.
  struct Row {
    int row;
    const char* name;
    int width;
    uint32_t value;
  };
  const struct {
    int variant;
    const char* title;
    int count;
    std::vector<Row> rows;
  } views[] = {
      {1, "68000, TMS57002", 48,
       {{0, "D0", 4, 0x1000 + 14}, {1, "A0", 4, 0x1000 + 22}, {15, "A7", 4, 0x1000 + 29},
        {16, "PC", 3, 0x1000 + 1}, {17, "", 0, 0}, {18, "SR", 2, 0x1000 + 6}, {21, "", 0, 0},
        {22, "ST0", 4, 0xABC}, {26, "MCH", 4, 0x11223344}, {27, "MCL", 4, 0x55667788},
        {33, "", 0, 0}, {43, "HST3", 1, 0x99}, {44, "PC", 1, 0x42}, {45, "", 0, 0},
        {46, "", 0, 0}, {47, "", 0, 0}}},
      {2, "MN10200, TMS57002", 42,
       {{0, "D0", 3, 0x1000 + 3}, {1, "A0", 3, 0x1000 + 7}, {7, "A3", 3, 0x1000 + 10},
        {8, "PC", 3, 0x1000 + 0}, {9, "", 0, 0}, {10, "PSW", 2, 0x1000 + 1}, {11, "MDR", 2, 0x1000 + 2},
        {12, "NMICR", 1, 0x1000 + 11}, {13, "IAGR", 1, 0x1000 + 12}, {15, "", 0, 0},
        {16, "ST0", 4, 0xABC}, {20, "MCH", 4, 0x11223344}, {38, "PC", 1, 0x42}, {40, "", 0, 0},
        {41, "", 0, 0}}},
  };
  for (const auto& v : views) {
    ssDriverInfo panel;
    panel.SetCpuView(t.get(), v.variant);
    EXPECT_EQ(panel.GetCpuText(), v.title);
    ASSERT_EQ(panel.GetRegisterCount(), v.count);
    ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS];
    uint32_t values[DRIVER_INFO_MAX_REGISTERS] = {};  // as the screen prepares them
    panel.UpdateRegisters(defs);
    panel.GetRegisterValues(values);
    for (const Row& r : v.rows) {
      // A blank row may carry either a null or an empty name, so null is turned into an empty
      // string before the comparison.
      EXPECT_STREQ(defs[r.row].name ? defs[r.row].name : "", r.name) << "variant " << v.variant << " row " << r.row;
      EXPECT_EQ(defs[r.row].width, r.width) << "variant " << v.variant << " row " << r.row;
      EXPECT_EQ(values[r.row], r.value) << "variant " << v.variant << " row " << r.row;
    }
  }
  // The fake hosts were registered outside the core and would outlast it, so both are taken out
  // again for the tests that follow.
  cpu_core_register(CPU_CORE_M68000, nullptr);
  cpu_core_register(CPU_CORE_MN10200, nullptr);
}

}  // namespace
