// TMS57002 effect programs as a board runs them: reset, program and
// coefficients through the host port, then for every sample ProcessSample
// and Execute(256), with samples in and out through the sample ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/tms57002/tms57002.h"
#include "tests/dsp/tms57002/harness.h"

namespace {

using namespace tms57002;
using namespace tms57002_test;
using T = TMS57002;

std::unique_ptr<T> Board(const Program& p) {
  auto t = std::make_unique<T>();
  t->Reset();
  HostLoad(*t, p);
  return t;
}

std::vector<int32_t> Play(T& t, const std::vector<int32_t>& input) {
  std::vector<int32_t> out;
  for (int32_t x : input) out.push_back(Sample(t, x));
  return out;
}

std::vector<int32_t> Sine(int periods, int length, double amplitude) {
  std::vector<int32_t> s;
  for (int i = 0; i < periods * length; ++i)
    s.push_back(int32_t(std::lround(amplitude * std::sin(2 * M_PI * i / length))));
  return s;
}

// The outputs a pass gives come back at the next ProcessSample.
void ExpectOneSampleLate(const std::vector<int32_t>& out, const std::vector<int32_t>& expected, const char* what) {
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_EQ(out[0], 0) << what;
  for (size_t i = 1; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i - 1]) << what << ", sample " << i;
}

TEST(TMS57002Programs, PassThroughCopiesInput0ToOutput0) {
  Program p;
  p.st0 = T::kInput16;
  p.words = {ins(LDMHD, STSI0D, data_at(0)), ins(0, STMSO0), kIdleWord};
  auto t = Board(p);
  const std::vector<int32_t> in = {1, -1, 32767, -32768, 12345, -23456, 0, 7};
  ExpectOneSampleLate(Play(*t, in), in, "pass-through");
}

TEST(TMS57002Programs, GainOfHalfByMpycdHalvesASine) {
  Program p;
  p.st0 = T::kInput16;
  p.words = {ins(MPYCD, STSI0D, data_at(0)), kNopWord, ins(0, STMSO0), kIdleWord};
  p.coefficients = {0x40000000};  // 0.5
  auto t = Board(p);
  const std::vector<int32_t> in = Sine(1, 64, 30000);
  std::vector<int32_t> half;
  for (int32_t x : in) half.push_back(x >> 1);

  const std::vector<int32_t> first = Play(*t, in);
  ExpectOneSampleLate(first, half, "gain 0.5");
  const uint32_t nodes = t->DecodeCache.nodes_used;

  // The second period runs from the decode cache and gives the same.
  const std::vector<int32_t> second = Play(*t, in);
  EXPECT_EQ(t->DecodeCache.nodes_used, nodes) << "nothing decoded again";
  EXPECT_EQ(second[0], half.back());
  EXPECT_TRUE(std::equal(first.begin() + 1, first.end(), second.begin() + 1));
}

// Gain 2: 0.5 by MPYCD, times 4 by MacOutShift 1.
TEST(TMS57002Programs, GainOfTwoSaturatesOrWraps) {
  for (bool saturate : {true, false}) {
    Program p;
    p.st0 = T::kInput16;
    p.st1 = 1u << T::kMacOutShiftShift | (saturate ? T::kMacSaturate : 0u);
    p.words = {ins(MPYCD, STSI0D, data_at(0)), kNopWord, ins(0, STMSO0), kIdleWord};
    p.coefficients = {0x40000000};
    auto t = Board(p);
    const std::vector<int32_t> in = Sine(1, 64, 32767);
    std::vector<int32_t> doubled;
    for (int32_t x : in) doubled.push_back(saturate ? std::clamp(2 * x, -32768, 32767) : int16_t(2 * x));
    ExpectOneSampleLate(Play(*t, in), doubled, saturate ? "saturating" : "wrapping");
    EXPECT_EQ(doubled[16], saturate ? 32767 : -2) << "the peak";
  }
}

// Each input goes out with EXTWR and comes back with EXTRD `kDelay` samples
// later, at the same place relative to the moving XBA.
TEST(TMS57002Programs, DelayLineThroughExternalMemory) {
  constexpr int kDelay = 5;
  Program p;
  p.st0 = T::kInput16 | T::kExtWord24 | T::kExtByteWide;
  p.coefficients = {0, kDelay};
  p.words = {
      ins(EXTWR, STSI0D, data_at(0, true)),  // x to D0 and to XBA + 0; CA 1
      kNopWord, kNopWord, kNopWord,
      ins(EXTRD, 0, data_at(0)),  // XBA + kDelay
      kNopWord, kNopWord, kNopWord,
      ins(LDMHD, STXD, data_at(1)),
      ins(0, STMSO0),
      kIdleWord,
  };
  auto t = Board(p);
  std::vector<int32_t> in(20, 0);
  in[0] = 12000;
  in[3] = -7000;
  std::vector<int32_t> delayed(in.size(), 0);
  for (size_t i = kDelay; i < in.size(); ++i) delayed[i] = in[i - kDelay];
  ExpectOneSampleLate(Play(*t, in), delayed, "delay line");
}

TEST(TMS57002Programs, EchoFeedsBackAtHalfLevel) {
  constexpr int kDelay = 7;
  auto t = Board(EchoProgram(kDelay));
  std::vector<int32_t> in(6 * kDelay, 0);
  in[0] = 16000;
  const std::vector<int32_t> out = Play(*t, in);
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t n = i - 1;  // one sample late
    const int32_t expected = i > 0 && n % kDelay == 0 ? 16000 >> (n / kDelay) : 0;
    EXPECT_EQ(out[i], expected) << "sample " << i;
  }
}

}  // namespace
