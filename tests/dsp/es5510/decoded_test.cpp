// ES5510: the decoded and specialised program (Execute) against the
// word-by-word interpreter
// (Interpret). Two processors get the same random program, registers and
// delay memory, and the same serial inputs every sample; one runs each call
// decoded, the other interpreted, and every sample's outputs and, at the
// end of each program, every field of the state must agree. The programs
// use every operation, routing, RAM mode and condition, internal registers
// as operands and destinations (serial channels, MAC halves, memory size,
// bases, CCR, CMR), run with and without END and are changed through the
// host port between samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dsp/es5510/es5510.h"

namespace {

using namespace es5510;

// A register number: mostly general, sometimes internal. The internal
// ones MACL-CMR take the general step.
uint8_t RandomRegister(std::mt19937& rng) {
  static constexpr uint8_t kInternal[] = {
      ES5510::kSer0R,     ES5510::kSer0R + 1, ES5510::kSer0R + 2, ES5510::kSer0R + 6, ES5510::kSer0R + 7,
      ES5510::kMacL,      ES5510::kMacH,      ES5510::kDil,       ES5510::kDlength,   ES5510::kAbase,
      ES5510::kBbase,     ES5510::kDbase,     ES5510::kSigreg,    ES5510::kCcr,       ES5510::kCmr,
      ES5510::kMinusOne,  ES5510::kMin,       ES5510::kMax,       ES5510::kZero,      200,
  };
  if (rng() % 8 == 0) return kInternal[rng() % std::size(kInternal)];
  return uint8_t(rng() % 24);  // a few registers, so that results are read again
}

uint64_t RandomWord(std::mt19937& rng) {
  const uint8_t op = uint8_t(rng() % 15);  // END placed by the caller
  return word(RandomRegister(rng), RandomRegister(rng), RandomRegister(rng), RandomRegister(rng), op,
              uint8_t(rng() % 16), rng() % 4 == 0, rng() % 2 == 0, uint8_t(rng() % 8));
}

// The same start on both: registers, memory size, ring, bases, delay
// memory, condition mask and program.
void Prepare(ES5510& a, ES5510& b, std::mt19937& rng, bool with_end) {
  for (ES5510* dsp : {&a, &b}) dsp->Reset();
  const uint32_t memory_size = rng() % 3 == 0 ? 0 : 0xF;  // MemShift 0 or 4
  const uint32_t length = rng() % 0x40000;
  std::uniform_int_distribution<uint32_t> any24(0, 0xFFFFFF);
  uint32_t regs[ES5510::kRegisters];
  for (uint32_t& r : regs) r = rng() % 2 ? any24(rng) : any24(rng) & 0x3FFF0;
  const uint8_t cmr = uint8_t(rng());
  const int end_at = with_end ? int(20 + rng() % 140) : -1;
  uint64_t program[ES5510::kInstructions];
  // Runs of one word now and then, as a program's padding repeats its
  // word; some of them on constants and registers that settle.
  for (int i = 0; i < ES5510::kInstructions; ++i) {
    if (i == end_at)
      program[i] = word(RandomRegister(rng), RandomRegister(rng), 0, 0, END, uint8_t(rng() % 16));
    else if (i > 0 && i - 1 != end_at && rng() % 3 == 0)
      program[i] = program[i - 1];
    else if (rng() % 8 == 0)
      program[i] = word(uint8_t(rng() % 4), uint8_t(rng() % 4), uint8_t(rng() % 4), uint8_t(rng() % 4),
                        uint8_t(rng() % 15), 0, rng() % 4 == 0, rng() % 2 == 0, uint8_t(2 * (rng() % 4)) & 6);
    else
      program[i] = RandomWord(rng);
  }
  for (ES5510* dsp : {&a, &b}) {
    dsp->WriteRegister(ES5510::kDil, memory_size);
    dsp->WriteRegister(ES5510::kDlength, length);
    dsp->WriteRegister(ES5510::kAbase, 0x1000);
    dsp->WriteRegister(ES5510::kBbase, 0x20000);
    dsp->WriteRegister(ES5510::kDbase, length / 2);
    dsp->CMR = cmr;
    std::memcpy(dsp->GeneralRegisters, regs, sizeof regs);
    for (int i = 0; i < ES5510::kInstructions; ++i) dsp->WriteInstruction(uint32_t(i), program[i]);
  }
  std::mt19937 fill(rng());
  for (uint32_t i = 0; i < 0x40000; ++i) a.DelayMemory[i] = b.DelayMemory[i] = int16_t(fill());
}

// Every field of the state.
void ExpectSameState(const ES5510& a, const ES5510& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.StepsLeft, b.StepsLeft);
  EXPECT_EQ(a.PC, b.PC);
  EXPECT_EQ(a.RunState, b.RunState);
  EXPECT_EQ(0, std::memcmp(a.Serial, b.Serial, sizeof a.Serial));
  EXPECT_EQ(a.MacAccumulator, b.MacAccumulator);
  EXPECT_EQ(a.MacSaturated, b.MacSaturated);
  EXPECT_EQ(a.DelayIn, b.DelayIn);
  EXPECT_EQ(a.MemShift, b.MemShift);
  EXPECT_EQ(a.MemHighMask, b.MemHighMask);
  EXPECT_EQ(a.MemIncrement, b.MemIncrement);
  EXPECT_EQ(a.DelayLength, b.DelayLength);
  EXPECT_EQ(a.ABASE, b.ABASE);
  EXPECT_EQ(a.BBASE, b.BBASE);
  EXPECT_EQ(a.DBASE, b.DBASE);
  EXPECT_EQ(a.SignalRegister, b.SignalRegister);
  EXPECT_EQ(a.CCR, b.CCR);
  EXPECT_EQ(a.CMR, b.CMR);
  EXPECT_EQ(a.HostControl, b.HostControl);
  EXPECT_EQ(a.DelayOut.count, b.DelayOut.count);
  EXPECT_EQ(a.DelayOut.value[0], b.DelayOut.value[0]);
  EXPECT_EQ(a.DelayOut.value[1], b.DelayOut.value[1]);
  EXPECT_EQ(0, std::memcmp(a.GeneralRegisters, b.GeneralRegisters, sizeof a.GeneralRegisters));
  EXPECT_EQ(0, std::memcmp(a.DelayMemory, b.DelayMemory, sizeof a.DelayMemory));
  EXPECT_EQ(a.Alu.op, b.Alu.op);
  EXPECT_EQ(a.Alu.a, b.Alu.a);
  EXPECT_EQ(a.Alu.b, b.Alu.b);
  EXPECT_EQ(a.Alu.dest, b.Alu.dest);
  EXPECT_EQ(a.Alu.kind, b.Alu.kind);
  EXPECT_EQ(a.Alu.enabled, b.Alu.enabled);
  EXPECT_EQ(a.Alu.update_ccr, b.Alu.update_ccr);
  EXPECT_EQ(a.Mul.c, b.Mul.c);
  EXPECT_EQ(a.Mul.d, b.Mul.d);
  EXPECT_EQ(a.Mul.dest, b.Mul.dest);
  EXPECT_EQ(a.Mul.kind, b.Mul.kind);
  EXPECT_EQ(a.Mul.accumulate, b.Mul.accumulate);
  EXPECT_EQ(a.Mul.enabled, b.Mul.enabled);
  const ES5510::MemStage* sa[] = {&a.MemCurrent, &a.MemPrevious, &a.MemSecondPrevious};
  const ES5510::MemStage* sb[] = {&b.MemCurrent, &b.MemPrevious, &b.MemSecondPrevious};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sa[i]->address, sb[i]->address) << "memory stage " << i;
    EXPECT_EQ(sa[i]->io, sb[i]->io) << "memory stage " << i;
    EXPECT_EQ(sa[i]->kind, sb[i]->kind) << "memory stage " << i;
  }
}

TEST(ES5510Decoded, RandomProgramsRunAsTheInterpreterRunsThem) {
  constexpr int kPrograms = 24;
  constexpr int kSamples = 1500;
  auto decoded = std::make_unique<ES5510>();
  auto interpreted = std::make_unique<ES5510>();
  std::mt19937 rng(5510);
  for (int program = 0; program < kPrograms; ++program) {
    const bool with_end = program % 3 != 2;
    Prepare(*decoded, *interpreted, rng, with_end);
    for (int sample = 0; sample < kSamples; ++sample) {
      for (int ch = 0; ch < 6; ++ch) {
        const int32_t v = int32_t(rng() % 0x10000) - 0x8000;
        decoded->SetSerial(ch, v);
        interpreted->SetSerial(ch, v);
      }
      // Between samples, as the host does: now and then a program word, a
      // register, the hold bit or the halt line changes.
      switch (rng() % 64) {
        case 0: {
          const uint64_t w = RandomWord(rng);
          const uint8_t at = uint8_t(rng() % ES5510::kInstructions);
          for (ES5510* dsp : {decoded.get(), interpreted.get()}) {
            for (int i = 0; i < 6; ++i) dsp->HostWrite(3 + uint32_t(i), uint32_t(w >> (40 - 8 * i)));
            dsp->HostWrite(192, at);
          }
          break;
        }
        case 1: {
          const uint8_t reg = RandomRegister(rng);
          const uint32_t v = rng() & 0xFFFFFF;
          decoded->WriteRegister(reg, v);
          interpreted->WriteRegister(reg, v);
          break;
        }
        case 2:
          decoded->HaltLine = interpreted->HaltLine = uint8_t(!decoded->HaltLine);
          break;
        case 3:
          decoded->HostWrite(18, 1);
          interpreted->HostWrite(18, 1);
          break;
        default: break;
      }
      // Mostly whole passes; sometimes a pass cut short, to be finished by
      // the next calls.
      const int32_t steps = rng() % 8 == 0 ? int32_t(1 + rng() % 200) : 256;
      decoded->Execute(steps);
      interpreted->Interpret(steps);
      ASSERT_EQ(decoded->GetSerial(6), interpreted->GetSerial(6))
          << "program " << program << " sample " << sample;
      ASSERT_EQ(decoded->GetSerial(7), interpreted->GetSerial(7))
          << "program " << program << " sample " << sample;
      ASSERT_EQ(decoded->PC, interpreted->PC) << "program " << program << " sample " << sample;
      ASSERT_EQ(decoded->DelayIn, interpreted->DelayIn) << "program " << program << " sample " << sample;
      ASSERT_EQ(decoded->MacAccumulator, interpreted->MacAccumulator) << "program " << program << " sample " << sample;
      ASSERT_EQ(decoded->CCR, interpreted->CCR) << "program " << program << " sample " << sample;
      ASSERT_EQ(decoded->MemCurrent.address, interpreted->MemCurrent.address)
          << "program " << program << " sample " << sample;
    }
    ExpectSameState(*decoded, *interpreted, "program " + std::to_string(program));
    if (HasFailure()) return;
  }
}

// The program of zeros a board runs before its sound program loads one (no
// END: every pass runs through the words past the program), and a program
// that ends early, compared step by step over calls of every length.
TEST(ES5510Decoded, EveryCallLengthLeavesTheSameState) {
  for (const bool with_end : {false, true}) {
    auto decoded = std::make_unique<ES5510>();
    auto interpreted = std::make_unique<ES5510>();
    if (with_end)
      for (ES5510* dsp : {decoded.get(), interpreted.get()}) dsp->WriteInstruction(40, word(0, 0, 0, 0, END));
    for (ES5510* dsp : {decoded.get(), interpreted.get()}) {
      // Each word's read at its own address (MemShift 0, offsets 1-191),
      // each address a different value.
      dsp->WriteRegister(ES5510::kDil, 0);
      dsp->WriteRegister(ES5510::kDlength, 0xFFFF);
      for (int r = 1; r < ES5510::kRegisters; ++r) dsp->GeneralRegisters[r] = uint32_t(r);
      for (int a = 0; a < 0x100; ++a) dsp->DelayMemory[a] = int16_t(a * 0x101);
      dsp->WriteRegister(ES5510::kMacH, 0x7FFFFF);
    }
    for (int32_t steps = 1; steps <= 300; ++steps) {
      decoded->Execute(steps);
      interpreted->Interpret(steps);
      ExpectSameState(*decoded, *interpreted, "steps " + std::to_string(steps) + (with_end ? " with END" : ""));
      if (HasFailure()) return;
    }
  }
}

TEST(ES5510Decoded, ProgramWordsChangedThroughTheHostAreRunAtTheNextStep) {
  auto dsp = std::make_unique<ES5510>();
  dsp->GeneralRegisters[5] = 0x111111;
  dsp->GeneralRegisters[6] = 0x222222;
  dsp->WriteInstruction(0, word(255, 255, 5, 7, MOV));  // r7 = r5
  dsp->WriteInstruction(1, word(255, 255, 255, 255, END));
  dsp->Execute(1);  // the halted step starts the program
  dsp->Execute(256);
  EXPECT_EQ(dsp->GeneralRegisters[7], 0x111111u);
  // The host's transfer of word 0: r7 = r6 from the next pass on.
  const uint64_t w = word(255, 255, 6, 7, MOV);
  for (int i = 0; i < 6; ++i) dsp->HostWrite(3 + uint32_t(i), uint32_t(w >> (40 - 8 * i)));
  dsp->HostWrite(192, 0);
  dsp->Execute(256);
  EXPECT_EQ(dsp->GeneralRegisters[7], 0x222222u);
  dsp->Reset();
  EXPECT_TRUE(dsp->ProgramChanged) << "Reset clears the program";
}

// Long programs whose words go through every combination of operation,
// routing, RAM control, condition and accumulation, over registers that
// include the serial channels, the constants and the ignored numbers, run
// specialised against the interpreter, comparing the whole state after
// every sample. Between samples the host
// changes registers, the condition mask and the halt line, and calls are
// now and then cut short. The programs must reach every specialised step:
// each ALU operation with and without its flags, each delay read and write
// of the words before and each multiplier use, dropped or not.
uint8_t CoveringRegister(std::mt19937& rng) {
  static constexpr uint8_t kOthers[] = {
      ES5510::kSer0R,    ES5510::kSer0R + 3, ES5510::kSer0R + 6, ES5510::kSer0R + 7, ES5510::kMinusOne,
      ES5510::kMin,      ES5510::kMax,       ES5510::kZero,      ES5510::kZero,      200,
      ES5510::kMacH,     ES5510::kCcr,
  };
  const uint32_t pick = rng() % 16;
  if (pick < 3) return kOthers[rng() % std::size(kOthers)];
  if (pick < 5) return ES5510::kZero;  // products and moves that go nowhere
  return uint8_t(rng() % 12);
}

// With `compiled` a whole pass takes the compiled code; without, the
// specialised steps.
void RunLongProgramsOfEveryWordKind(bool compiled) {
  constexpr int kCombinations = 16 * 16 * 8 * 2 * 2;  // op, routing, RAM control, condition, accumulate
  constexpr int kWords = 150;
  constexpr int kSamples = 60;
  std::mt19937 rng(0x5510);
  std::vector<int> order(kCombinations);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  auto decoded = std::make_unique<ES5510>();
  auto interpreted = std::make_unique<ES5510>();
  decoded->SkipSettledRuns = false;
  decoded->UseCompiledPass = compiled;
  std::set<int> variants, reads, writes, products;
  bool general = false;
  for (int first = 0, program = 0; first < kCombinations; first += kWords, ++program) {
    for (ES5510* dsp : {decoded.get(), interpreted.get()}) {
      dsp->Reset();
      dsp->WriteRegister(ES5510::kDil, program % 3 == 0 ? 0 : 0xF);
      dsp->WriteRegister(ES5510::kDlength, 0x3FFF0);
      dsp->WriteRegister(ES5510::kAbase, 0x1000);
      dsp->WriteRegister(ES5510::kBbase, 0x20000);
      dsp->WriteRegister(ES5510::kDbase, 0x8000);
    }
    std::uniform_int_distribution<uint32_t> any24(0, 0xFFFFFF);
    for (int r = 0; r < ES5510::kRegisters; ++r)
      decoded->GeneralRegisters[r] = interpreted->GeneralRegisters[r] = rng() % 2 ? any24(rng) : any24(rng) & 0x3FFF0;
    decoded->CMR = interpreted->CMR = uint8_t(rng());
    for (int i = 0; i < kWords && first + i < kCombinations; ++i) {
      // END only closes the program: its combinations go to the last word.
      const int c = order[size_t(first + i)];
      const uint8_t op = c % 16 == END ? uint8_t(rng() % 15) : uint8_t(c % 16);
      const uint64_t w = word(CoveringRegister(rng), CoveringRegister(rng), CoveringRegister(rng),
                              CoveringRegister(rng), op, uint8_t(c / 16 % 16), (c / 2048) % 2 != 0,
                              (c / 4096) % 2 != 0, uint8_t(c / 256 % 8));
      for (ES5510* dsp : {decoded.get(), interpreted.get()}) dsp->WriteInstruction(uint32_t(i), w);
    }
    const uint64_t end = word(CoveringRegister(rng), CoveringRegister(rng), 0, CoveringRegister(rng), END,
                              uint8_t(rng() % 16), rng() % 2 == 0, rng() % 2 == 0, uint8_t(rng() % 8));
    for (ES5510* dsp : {decoded.get(), interpreted.get()}) dsp->WriteInstruction(kWords, end);
    std::mt19937 fill(rng());
    for (uint32_t i = 0; i < 0x40000; ++i) decoded->DelayMemory[i] = interpreted->DelayMemory[i] = int16_t(fill());
    decoded->Execute(1);
    interpreted->Interpret(1);
    for (int pc = 0; pc < 256; ++pc) {
      const ES5510::Specialised& step = decoded->Steps[pc];
      if (step.kind == ES5510::kGenericStep) {
        general = true;
        continue;
      }
      for (const uint16_t kind : {step.kind, step.exact}) {
        variants.insert(kind / 27);
        reads.insert(kind / 9 % 3);
        writes.insert(kind / 3 % 3);
        products.insert(kind % 3);
      }
    }
    for (int sample = 0; sample < kSamples; ++sample) {
      const std::string where = "program " + std::to_string(program) + " sample " + std::to_string(sample);
      for (int ch = 0; ch < 6; ++ch) {
        const int32_t v = int32_t(rng() % 0x10000) - 0x8000;
        decoded->SetSerial(ch, v);
        interpreted->SetSerial(ch, v);
      }
      switch (rng() % 16) {
        case 0: {
          const uint8_t reg = CoveringRegister(rng);
          const uint32_t v = rng() & 0xFFFFFF;
          decoded->WriteRegister(reg, v);
          interpreted->WriteRegister(reg, v);
          break;
        }
        case 1: decoded->CMR = interpreted->CMR = uint8_t(rng()); break;
        case 2: decoded->HaltLine = interpreted->HaltLine = uint8_t(!decoded->HaltLine); break;
        default: break;
      }
      const int32_t steps = rng() % 4 == 0 ? int32_t(1 + rng() % 200) : 256;
      decoded->Execute(steps);
      interpreted->Interpret(steps);
      ASSERT_EQ(decoded->GetSerial(6), interpreted->GetSerial(6)) << where;
      ASSERT_EQ(decoded->GetSerial(7), interpreted->GetSerial(7)) << where;
      ExpectSameState(*decoded, *interpreted, where);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_EQ(variants.size(), 24u) << "ALU operations with and without flags";
  EXPECT_EQ(reads.size(), 3u) << "delay reads";
  EXPECT_EQ(writes.size(), 3u) << "delay writes";
  EXPECT_EQ(products.size(), 3u) << "multiplier uses";
  EXPECT_TRUE(general) << "the general step";
}

TEST(ES5510Decoded, LongProgramsOfEveryWordKindRunSpecialisedAsInterpreted) { RunLongProgramsOfEveryWordKind(false); }

TEST(ES5510Decoded, LongProgramsOfEveryWordKindRunCompiledAsInterpreted) { RunLongProgramsOfEveryWordKind(true); }

// A program without END whose words all settle, as a board runs before its
// sound program loads one: a pass that finds the state the last one left
// is skipped. Serial inputs the program reads, registers and delay memory
// change now and then between samples; every sample's state must be the
// interpreter's.
TEST(ES5510Decoded, SettledPassesAreSkippedOnlyWhileNothingTheyReadChanged) {
  auto decoded = std::make_unique<ES5510>();
  auto interpreted = std::make_unique<ES5510>();
  for (ES5510* dsp : {decoded.get(), interpreted.get()}) {
    dsp->WriteRegister(ES5510::kDil, 0xF);
    dsp->WriteRegister(ES5510::kDlength, 0xFFF0);
    for (int i = 0; i < 80; ++i) dsp->WriteInstruction(uint32_t(i), word(6, 5, ES5510::kSer0R, 7, MOV));
    for (int i = 80; i < ES5510::kInstructions; ++i)
      dsp->WriteInstruction(uint32_t(i), word(ES5510::kMacH, ES5510::kZero, 7, 8, ADD, 0, false, true, 4));
    for (int r = 0; r < ES5510::kRegisters; ++r) dsp->GeneralRegisters[r] = uint32_t(r * 0x1111) & 0xFFFF0;
    dsp->GeneralRegisters[6] = 0x400000;
  }
  std::mt19937 rng(55);
  bool skipped = false;
  for (int sample = 0; sample < 3000; ++sample) {
    const std::string where = "sample " + std::to_string(sample);
    switch (rng() % 24) {
      case 0: {
        const int16_t v = int16_t(rng());
        decoded->SetSerial(0, v);
        interpreted->SetSerial(0, v);
        break;
      }
      case 1: {
        const uint8_t reg = uint8_t(rng() % 12);
        const uint32_t v = rng() & 0xFFFFFF;
        decoded->WriteRegister(reg, v);
        interpreted->WriteRegister(reg, v);
        break;
      }
      case 2: {
        const uint32_t at = rng() % ES5510::kDelayWords;
        decoded->DelayMemory[at] = interpreted->DelayMemory[at] = int16_t(rng());
        break;
      }
      case 3: decoded->CCR = interpreted->CCR = uint8_t(rng()); break;
      default: break;
    }
    const int32_t steps = rng() % 16 == 0 ? int32_t(1 + rng() % 600) : 256;
    decoded->Execute(steps);
    interpreted->Interpret(steps);
    skipped |= decoded->SettledImageValid;
    ExpectSameState(*decoded, *interpreted, where);
    if (HasFailure()) return;
  }
  EXPECT_TRUE(skipped) << "passes reached a settled state";
}

// The compiled pass stopped after each of its steps in turn (as a call of
// that many steps stops) against the interpreter from the same state: a
// fault in any step's code shows at that step. Programs of every word kind
// over a few registers, the internal ones among them, after some samples
// have filled the pipeline, the queue and the accumulator.
TEST(ES5510Decoded, EveryStepOfTheCompiledPassLeavesTheInterpretersState) {
  constexpr int kPrograms = 60;
  std::mt19937 rng(0x5511);
  auto base = std::make_unique<ES5510>();
  auto compiled = std::make_unique<ES5510>();
  auto interpreted = std::make_unique<ES5510>();
  int compiled_steps = 0;
  for (int program = 0; program < kPrograms; ++program) {
    base->Reset();
    base->WriteRegister(ES5510::kDil, program % 3 == 0 ? 0 : 0xF);
    base->WriteRegister(ES5510::kDlength, program % 2 ? 0x3FFF0 : 0xFFFFF0);
    base->WriteRegister(ES5510::kAbase, 0x1000);
    base->WriteRegister(ES5510::kBbase, 0x20000);
    base->WriteRegister(ES5510::kDbase, 0x8000);
    std::uniform_int_distribution<uint32_t> any24(0, 0xFFFFFF);
    for (uint32_t& r : base->GeneralRegisters) r = rng() % 2 ? any24(rng) : any24(rng) & 0x3FFF0;
    base->CMR = uint8_t(rng());
    // Fields that are also destinations take the registers a compiled
    // program may write; the others read any register.
    auto destination = [&rng] {
      const uint8_t r = CoveringRegister(rng);
      return rng() % 10 == 0 ? uint8_t(ES5510::kMacL) : r;
    };
    auto any = [&rng] { return rng() % 4 == 0 ? uint8_t(192 + rng() % 64) : CoveringRegister(rng); };
    const int words = int(2 + rng() % 60);
    for (int i = 0; i < words; ++i)
      base->WriteInstruction(uint32_t(i), word(any(), destination(), any(), destination(), uint8_t(rng() % 15),
                                               uint8_t(rng() % 16), rng() % 3 == 0, rng() % 2 == 0,
                                               uint8_t(rng() % 8)));
    base->WriteInstruction(uint32_t(words), word(any(), destination(), 0, destination(), END, uint8_t(rng() % 16),
                                                 rng() % 2 == 0, rng() % 2 == 0, uint8_t(rng() % 8)));
    std::mt19937 fill(rng());
    for (uint32_t i = 0; i < 0x40000; ++i) base->DelayMemory[i] = int16_t(fill());
    base->UseCompiledPass = false;
    base->Execute(1);
    for (int sample = 0; sample < 3; ++sample) base->Execute(256);
    for (int steps = 1; steps <= words + 1; ++steps) {
      *compiled = *base;
      *interpreted = *base;
      compiled->UseCompiledPass = true;
      compiled->CompiledSteps = steps;
      compiled->Execute(steps);
      interpreted->Interpret(steps);
      compiled_steps += std::any_of(std::begin(compiled->Compiled), std::end(compiled->Compiled),
                                    [](const auto& pass) { return pass != nullptr; });
      ExpectSameState(*compiled, *interpreted,
                      "program " + std::to_string(program) + " after step " + std::to_string(steps - 1));
      if (HasFailure()) {
        for (int i = std::max(0, steps - 4); i < steps; ++i)
          ADD_FAILURE() << "word " << i << ": " << std::hex << base->InstructionMemory[i];
        return;
      }
    }
  }
  EXPECT_GT(compiled_steps, kPrograms * 20) << "calls that ran compiled";
}

}  // namespace
