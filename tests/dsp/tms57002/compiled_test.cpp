// TMS57002: the compiled words (Execute) against the step-by-step walk of
// the decoded chains (WalkChains). Two cores get the same random program,
// modes, coefficients and inputs; one runs every pass compiled, the other
// walked, and every sample's outputs and, at the end of each program, every
// field of the state must agree. The programs mix every operation with the
// mode instructions, repeats, jumps, external transfers and runs of words
// that do nothing, every other program mostly runs of words that change
// only the modes and pointers, ended by jumps taken and not and by repeated
// jumps; between samples the host queues coefficient updates and now and
// then loads a new program without a reset, so that old chains run.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/tms57002/tms57002.h"
#include "tests/dsp/tms57002/harness.h"

namespace {

using namespace tms57002;
using namespace tms57002_test;
using T = TMS57002;

constexpr uint8_t kOp1[] = {ABS,   NEG,   ADDAD, ADDAC, ADDMD, ADDMC,  ADDCD,  SUBDA,  SUBCA,  SUBDM,
                            SUBCM, SUBDC, LDAD,  LDAC,  ANDAD, ANDAC,  ANDCD,  ORAD,   ORAC,   ORCD,
                            MPYCD, MPYCA, MACCD, MACAD, MACCA, MPYCDU, MACCDU, MACADU, MACCA2, LDMHD,
                            LDMLD, LDMC,  SHLM,  SHRM,  EXTWR, EXTRD};
constexpr uint8_t kOp2[] = {STAC,   STAD,   STMD,   STMC,   STMHD,  STMLD, LDCAA, LDIDA, NOP2, STXD, STSI0D,
                            STSI1D, STSI2D, STSI3D, STMSO0, STMSO1, STMSO2, STMSO3, 49, 58, 60, 61, 64, 65, 68,
                            69,     72,     73,     74,     75,     80,    81,    84,    85,   88,   89,
                            90,     91,     96,     97,     98,     99,    104,   105,   106,  107,  108,
                            109,    110,    111};

constexpr size_t kFirstMode = 19;  // kOp2 from here on: the mode post-operations
static_assert(kOp2[kFirstMode] == 58);

// A word that only changes ST1, CA or ID (a mode post-operation alone, a
// pointer load), or does nothing: runs of these are taken in one move.
uint32_t ControlWord(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return cat3(rng() % 2 ? LDCA : LDID, uint8_t(rng()));
    case 1: return kNopWord;
    default: return word(0, kOp2[kFirstMode + rng() % (std::size(kOp2) - kFirstMode)], uint16_t(rng() & 0x7FF));
  }
}

uint32_t RandomWord(std::mt19937& rng, int pc, bool control_runs) {
  if (control_runs && rng() % 3 != 0) return ControlWord(rng);
  switch (rng() % 16) {
    case 0: case 1: case 2: return kNopWord;
    case 3: {
      static constexpr uint8_t kCat3[] = {REP, LDCA, LDID, LDCAGE, JMP, JGT, JLT, JNZ, JOV};
      const uint8_t op = kCat3[rng() % std::size(kCat3)];
      // Repeats short; jumps forward, so that a pass ends.
      uint8_t n = uint8_t(rng());
      if (op == REP) n = uint8_t(rng() % 4);
      if (op >= JMP) n = uint8_t(pc + 1 + rng() % 8);
      return cat3(op, n);
    }
    default: {
      const uint8_t op1 = rng() % 4 == 0 ? 0 : kOp1[rng() % std::size(kOp1)];
      const uint8_t op2 = rng() % 3 == 0 ? 0 : kOp2[rng() % std::size(kOp2)];
      return word(op1, op2, uint16_t(rng() & 0x7FF));
    }
  }
}

// A program: runs of words doing nothing, and an IDLE at its end or none;
// with `control_runs`, mostly runs of control words ended by jumps.
std::vector<uint32_t> RandomProgram(std::mt19937& rng, bool control_runs) {
  const int length = int(40 + rng() % 217);
  std::vector<uint32_t> words;
  while (int(words.size()) < length) {
    if (rng() % 10 == 0) {
      for (int n = int(1 + rng() % 20); n > 0; --n) words.push_back(kNopWord);
    } else if (control_runs && rng() % 8 == 0) {
      // A jump repeated: its branch stays pending into the repetition.
      static constexpr uint8_t kJumps[] = {JMP, JGT, JLT, JNZ, JOV};
      words.push_back(cat3(REP, uint8_t(1 + rng() % 2)));
      words.push_back(cat3(kJumps[rng() % std::size(kJumps)], uint8_t(words.size() + 1 + rng() % 4)));
    } else {
      words.push_back(RandomWord(rng, int(words.size()), control_runs));
    }
  }
  words.resize(size_t(length));
  if (length < 256 && rng() % 4 != 0) words.back() = kIdleWord;
  return words;
}

void ExpectSameState(const T& a, const T& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.AAC, b.AAC);
  EXPECT_EQ(a.MAC, b.MAC);
  EXPECT_EQ(a.MacDelay1, b.MacDelay1);
  EXPECT_EQ(a.MacDelay2, b.MacDelay2);
  EXPECT_EQ(a.CRG, b.CRG);
  EXPECT_EQ(a.ST0, b.ST0);
  EXPECT_EQ(a.ST1, b.ST1);
  EXPECT_EQ(a.CoreFlags, b.CoreFlags);
  EXPECT_EQ(a.PC, b.PC);
  EXPECT_EQ(a.CA, b.CA);
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.BA0, b.BA0);
  EXPECT_EQ(a.BA1, b.BA1);
  EXPECT_EQ(a.RPT, b.RPT);
  EXPECT_EQ(a.RepeatNext, b.RepeatNext);
  EXPECT_EQ(a.XOA, b.XOA);
  EXPECT_EQ(a.XBA, b.XBA);
  EXPECT_EQ(a.XWR, b.XWR);
  EXPECT_EQ(a.XRD, b.XRD);
  EXPECT_EQ(a.ExtReadAssembly, b.ExtReadAssembly);
  EXPECT_EQ(a.ExtAddress, b.ExtAddress);
  EXPECT_EQ(a.CyclesLeft, b.CyclesLeft);
  EXPECT_EQ(a.HIDX, b.HIDX);
  EXPECT_EQ(0, std::memcmp(a.HST, b.HST, sizeof a.HST));
  EXPECT_EQ(a.FifoWrite, b.FifoWrite);
  EXPECT_EQ(a.FifoRead, b.FifoRead);
  EXPECT_EQ(0, std::memcmp(a.SerialIn, b.SerialIn, sizeof a.SerialIn));
  EXPECT_EQ(0, std::memcmp(a.SerialOut, b.SerialOut, sizeof a.SerialOut));
  EXPECT_EQ(0, std::memcmp(a.CoefficientMemory, b.CoefficientMemory, sizeof a.CoefficientMemory));
  EXPECT_EQ(0, std::memcmp(a.DataMemory0, b.DataMemory0, sizeof a.DataMemory0));
  EXPECT_EQ(0, std::memcmp(a.DataMemory1, b.DataMemory1, sizeof a.DataMemory1));
  EXPECT_EQ(0, std::memcmp(a.ExternalMemory, b.ExternalMemory, sizeof a.ExternalMemory));
  EXPECT_EQ(a.DecodeCache.nodes_used, b.DecodeCache.nodes_used);
  EXPECT_EQ(a.DecodeCache.steps_used, b.DecodeCache.steps_used);
}

TEST(TMS57002Compiled, RandomProgramsRunAsTheChainWalkRunsThem) {
  constexpr int kPrograms = 60;
  constexpr int kSamples = 800;
  auto compiled = std::make_unique<T>();
  auto walked = std::make_unique<T>();
  std::mt19937 rng(57002);
  for (int program = 0; program < kPrograms; ++program) {
    const std::vector<uint32_t> words = RandomProgram(rng, program % 2 == 1);
    const uint32_t st0 = rng() & 0x3C009;  // input width, external word and size bits
    const uint32_t st1 = rng() & 0x1FFFFF;
    std::vector<uint32_t> coefficients(256);
    for (uint32_t& c : coefficients) c = rng();
    const bool reset = program % 4 != 3;  // else the old chains stay
    for (T* t : {compiled.get(), walked.get()}) {
      if (reset) t->Reset();
      HostLoad(*t, words, st0, st1, coefficients);
    }
    for (int sample = 0; sample < kSamples; ++sample) {
      int32_t slots[4];
      for (int32_t& s : slots) s = int32_t(rng());
      const int32_t* in[4] = {&slots[0], &slots[1], &slots[2], &slots[3]};
      if (rng() % 16 == 0) {
        // A coefficient update through the host FIFO.
        const uint8_t address = uint8_t(rng());
        const uint32_t value = rng();
        for (T* t : {compiled.get(), walked.get()}) {
          t->SetCoefficientLoadLine(0);
          Bytes(*t, {address, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
          t->SetCoefficientLoadLine(1);
        }
      }
      const int32_t cycles = rng() % 8 == 0 ? int32_t(rng() % 300) : 250;
      int32_t out_compiled[4], out_walked[4];
      compiled->ProcessSample(in, out_compiled);
      walked->ProcessSample(in, out_walked);
      compiled->Execute(cycles);
      walked->WalkChains(cycles);
      // A pass cut short goes on in a call without a new sample.
      if (cycles < 250 && rng() % 2 == 0) {
        compiled->Execute(cycles);
        walked->WalkChains(cycles);
      }
      ASSERT_EQ(0, std::memcmp(out_compiled, out_walked, sizeof out_compiled))
          << "program " << program << " sample " << sample;
      ASSERT_EQ(compiled->PC, walked->PC) << "program " << program << " sample " << sample;
      ASSERT_EQ(compiled->AAC, walked->AAC) << "program " << program << " sample " << sample;
      ASSERT_EQ(compiled->MacDelay2, walked->MacDelay2) << "program " << program << " sample " << sample;
      ASSERT_EQ(compiled->CyclesLeft, walked->CyclesLeft) << "program " << program << " sample " << sample;
      ASSERT_EQ(compiled->DataRead(), walked->DataRead()) << "program " << program << " sample " << sample;
    }
    ExpectSameState(*compiled, *walked, "program " + std::to_string(program));
    if (HasFailure()) return;
  }
}

// A pass of words doing nothing, as the boards run before their sound
// program loads one, compared over calls of every length and with a
// transfer and a repeat running into the run.
TEST(TMS57002Compiled, RunsOfWordsDoingNothingTakeTheirCycles) {
  const std::vector<std::vector<uint32_t>> programs = {
      {},  // all 256 words 0
      {ins(EXTWR, 0, data_at(1)), kNopWord, kNopWord, kNopWord, ins(LDAC, 0, coef_at(2)), kIdleWord},
      {cat3(REP, 5), kNopWord, kNopWord, ins(ADDAC, 0, coef_at(1)), kNopWord, kNopWord, kIdleWord},
  };
  for (size_t p = 0; p < programs.size(); ++p) {
    auto compiled = std::make_unique<T>();
    auto walked = std::make_unique<T>();
    for (T* t : {compiled.get(), walked.get()}) {
      t->Reset();
      HostLoad(*t, programs[p], T::kExtWord24 | T::kExtByteWide, 0, {1, 2, 3});
      t->MAC = 0x123456789;
    }
    for (int32_t cycles = 0; cycles <= 260; ++cycles) {
      const int32_t zero = 0;
      const int32_t* in[4] = {&zero, &zero, &zero, &zero};
      int32_t out[4];
      compiled->ProcessSample(in, out);
      walked->ProcessSample(in, out);
      compiled->Execute(cycles);
      walked->WalkChains(cycles);
      compiled->MAC += cycles;  // so that the multiplier delay shows what moved it
      walked->MAC += cycles;
      ExpectSameState(*compiled, *walked, "program " + std::to_string(p) + ", " + std::to_string(cycles) + " cycles");
      if (HasFailure()) return;
    }
  }
}

}  // namespace
