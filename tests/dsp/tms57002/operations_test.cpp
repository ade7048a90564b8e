// TMS57002 instructions, one word at a time through the decoder and the
// cycle: the accumulator operations and their result rule, operand
// addressing and pointer increments, the multiplier operations, the
// category-2 stores and pointer loads, and the external-memory and
// sample-port transfers.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "dsp/tms57002/tms57002.h"
#include "tests/dsp/tms57002/harness.h"

namespace {

using namespace tms57002;
using namespace tms57002_test;
using T = TMS57002;

// With code 1 an output value of 2^45 already counts as out of range, since two places of left
// shift would take it to 2^47. Code 3 shifts right by 8: STMD then stores 0x0012345600000000 as
// 0x123456.
constexpr uint32_t kMacOut1 = 1u << T::kMacOutShiftShift;
constexpr uint32_t kMacOut3 = 3u << T::kMacOutShiftShift;
// Code 1 adds 0x8000 before bits 47-16 are taken, code 2 adds 0x800000 before bits 47-24. The
// cases below expect codes 5, 6 and 7 to round no more than code 0 does.
constexpr uint32_t round_mode(uint32_t r) { return r << T::kMacRoundShift; }
// How the old MAC is scaled before a product is added to it: code 1 is left by 2, code 2 left by
// 4, code 3 an arithmetic shift right by 16.
constexpr uint32_t mac_in(uint32_t s) { return s << T::kMacInShiftShift; }
// Codes 0 and 3 read the whole coefficient. Code 1 keeps the upper half, and code 2 moves the
// lower half to the top: 0x12345678 reads as 0x12340000 or 0x56780000.
constexpr uint32_t coef_mode(uint32_t m) { return m << T::kCoefReadModeShift; }

// Loads `program` (with an IDLE after it), starts a pass with BA0 = BA1 = 0
// and hands back the core for its registers to be set before Execute.
std::unique_ptr<T> Loaded(std::vector<uint32_t> program) {
  auto t = std::make_unique<T>();
  // The IDLE ends the pass, so a test can give Execute a whole 256 cycles after a program of one
  // or two words.
  program.push_back(kIdleWord);
  // ST0 and ST1 are loaded as 0 and no coefficients are sent; tests write the mode words and
  // CoefficientMemory directly on the returned core.
  HostLoad(*t, program);
  const int32_t zero = 0;
  const int32_t* in[4] = {&zero, &zero, &zero, &zero};
  int32_t out[4];
  t->ProcessSample(in, out);
  // The bases are added to direct addresses, so they are cleared once the sample has started:
  // data_at(0x10) then means DataMemory0[0x10] itself.
  t->BA0 = t->BA1 = 0;
  return t;
}

// ---- accumulator operations ---------------------------------------------------------------

// One word: the operation with the data word at direct address 0x10 and the
// coefficient at CA = 0; MacDelay2 is the multiplier value the word sees.
struct AccCase {
  const char* name;
  uint8_t op1;
  uint32_t modes;  // ST1 bits besides AccSaturate and AccOverflow
  uint32_t aac;
  // The data word is 24 bits wide and enters the sums in bits 31-8, so 0x000001 counts as 0x100,
  // or as 0x80 with AccInShift. The coefficient uses all 32 bits.
  uint32_t data, coef;
  int64_t mac;
  // Whether AccOverflow is already set before the word. A result in range must leave it as it was,
  // so the flag stays up until something else clears it.
  bool overflow_before;
  uint32_t saturated, wrapped;  // AAC after, AccSaturate set and clear
  // One expectation serves both saturation modes: the flag reports that the exact result left the
  // 32-bit range, whether AAC was then clamped or wrapped.
  bool overflow;
};

// The first positive value outside the signed 48-bit multiplier output. With MacSaturate it
// becomes 0x7FFFFFFFFFFF, which an accumulator operation sees as 0x7FFFFFFF in bits 47-16.
constexpr int64_t kMacLimit = int64_t(1) << 47;

// AccOutShift moves A left by 7 before the operation: 0x01800000 becomes 0xC0000000, whose ABS is
// 0x40000000. Clamping goes towards the sign of the exact result, except that ABS of 0x80000000
// stays 0x80000000 while NEG of it clamps to 0x7FFFFFFF. M is clamped before it is added: 2^47
// gives 0x7FFFFFFF, and adding a data word of 1 (0x100) then wraps to 0x800000FF. Halving keeps
// the sign, so 0x800000 becomes 0xC0000000.
const AccCase kAccCases[] = {
    {"ABS of the most negative", ABS, 0, 0x80000000, 0, 0, 0, false, 0x80000000, 0x80000000, true},
    {"ABS shifted stores a positive A", ABS, T::kAccOutShift, 0x00000003, 0, 0, 0, false, 0x180, 0x180, false},
    {"ABS shifted negative", ABS, T::kAccOutShift, 0x01800000, 0, 0, 0, false, 0x40000000, 0x40000000, false},
    {"ABS shifted to the most negative", ABS, T::kAccOutShift, 0x01000000, 0, 0, 0, false, 0x80000000, 0x80000000,
     true},
    {"NEG of the most negative", NEG, 0, 0x80000000, 0, 0, 0, false, 0x7FFFFFFF, 0x80000000, true},
    {"NEG of -1", NEG, 0, 0xFFFFFFFF, 0, 0, 0, false, 1, 1, false},
    {"NEG shifted", NEG, T::kAccOutShift, 0x00FFFFFF, 0, 0, 0, false, 0x80000080, 0x80000080, false},
    {"ADDAD over the top", ADDAD, 0, 0x7FFFFF00, 0x000001, 0, 0, false, 0x7FFFFFFF, 0x80000000, true},
    {"ADDAD of the most negative word", ADDAD, 0, 0, 0x800000, 0, 0, false, 0x80000000, 0x80000000, false},
    {"ADDAD to exactly the top", ADDAD, 0, 0x7FFFFF00, 0x000000, 0, 0, false, 0x7FFFFF00, 0x7FFFFF00, false},
    {"ADDAD at exactly 0x7FFFFFFF", ADDAD, 0, 0x7FFFFFFF, 0, 0, 0, false, 0x7FFFFFFF, 0x7FFFFFFF, false},
    {"ADDAD back in range keeps the flag", ADDAD, 0, 5, 0x000001, 0, 0, true, 0x105, 0x105, true},
    {"ADDAC", ADDAC, 0, 0x10, 0, 0x20, 0, false, 0x30, 0x30, false},
    {"ADDAC shifted A", ADDAC, T::kAccOutShift, 0x1, 0, 0x20, 0, false, 0xA0, 0xA0, false},
    {"ADDMC takes bits 47-16", ADDMC, 0, 0, 0, 0, 0x0000123456789ABC, false, 0x12345678, 0x12345678, false},
    {"ADDMC rounds half up", ADDMC, round_mode(1), 0, 0, 0, 0x18000, false, 2, 2, false},
    {"ADDMC rounds -0x8000 to 0", ADDMC, round_mode(1), 0, 0, 0, -0x8000, false, 0, 0, false},
    {"ADDMC 0x7FFF dropped", ADDMC, round_mode(1), 0, 0, 0, 0x17FFF, false, 1, 1, false},
    {"ADDMC round 5 as 0", ADDMC, round_mode(5), 0, 0, 0, 0x0000123456789ABC, false, 0x12345678, 0x12345678,
     false},
    {"ADDMC round 7 as 0", ADDMC, round_mode(7), 0, 0, 0, 0x0000123456789ABC, false, 0x12345678, 0x12345678,
     false},
    {"ADDMD halved data word", ADDMD, T::kAccInShift, 0, 0x000001, 0, 0, false, 0x80, 0x80, false},
    {"ADDMD halved most negative", ADDMD, T::kAccInShift, 0, 0x800000, 0, 0, false, 0xC0000000, 0xC0000000, false},
    {"ADDMD saturated M plus D", ADDMD, T::kMacSaturate, 0, 0x000001, 0, kMacLimit, false, 0x7FFFFFFF, 0x800000FF,
     true},
    {"ADDCD", ADDCD, 0, 0, 0x7FFFFF, 0x7FFFFFFF, 0, false, 0x7FFFFFFF, 0xFFFFFEFF, true},
    {"SUBDA", SUBDA, 0, 0x80000000, 0, 0, 0, false, 0x7FFFFFFF, 0x80000000, true},
    {"SUBDA shifted A", SUBDA, T::kAccOutShift, 0x01000000, 0, 0, 0, false, 0x7FFFFFFF, 0x80000000, true},
    {"SUBCA", SUBCA, 0, 1, 0, 0x80000000, 0, false, 0x80000000, 0x7FFFFFFF, true},
    {"SUBDM halved data word", SUBDM, T::kAccInShift, 0, 0x800000, 0, 0x10000, false, 0xBFFFFFFF, 0xBFFFFFFF,
     false},
    {"SUBCM saturated M", SUBCM, T::kMacSaturate, 0, 0, 0x80000000, kMacLimit, false, 0x80000000, 0x00000001, true},
    {"SUBDC below", SUBDC, 0, 0, 0x800000, 1, 0, false, 0x80000000, 0x7FFFFFFF, true},
    {"SUBDC above", SUBDC, 0, 0, 0x7FFFFF, 0x80000000, 0, false, 0x7FFFFFFF, 0xFFFFFF00, true},
    {"SUBDC does not halve", SUBDC, T::kAccInShift, 0, 0x000010, 0, 0, false, 0x1000, 0x1000, false},
    {"LDAD", LDAD, 0, 0xFFFFFFFF, 0x123456, 0, 0, false, 0x12345600, 0x12345600, false},
    {"LDAD halved", LDAD, T::kAccInShift, 0, 0x123456, 0, 0, false, 0x091A2B00, 0x091A2B00, false},
    {"LDAD halved negative", LDAD, T::kAccInShift, 0, 0x800000, 0, 0, false, 0xC0000000, 0xC0000000, false},
    {"LDAC read mode 0", LDAC, coef_mode(0), 0, 0, 0x12345678, 0, false, 0x12345678, 0x12345678, false},
    {"LDAC read mode 1", LDAC, coef_mode(1), 0, 0, 0x12345678, 0, false, 0x12340000, 0x12340000, false},
    {"LDAC read mode 2", LDAC, coef_mode(2), 0, 0, 0x12345678, 0, false, 0x56780000, 0x56780000, false},
    {"LDAC read mode 3", LDAC, coef_mode(3), 0, 0, 0x12345678, 0, false, 0x12345678, 0x12345678, false},
    {"ANDAD ignores AccOutShift", ANDAD, T::kAccOutShift, 0x0F0F0F0F, 0xFFFFFF, 0, 0, false, 0x0F0F0F00,
     0x0F0F0F00, false},
    {"ANDAC", ANDAC, 0, 0xFF00FF00, 0, 0x0FF00FF0, 0, false, 0x0F000F00, 0x0F000F00, false},
    {"ANDCD ignores AAC", ANDCD, 0, 0, 0xFFFFFF, 0x00FF00FF, 0, false, 0x00FF0000, 0x00FF0000, false},
    {"ORAD halved", ORAD, T::kAccInShift, 0x1, 0x800000, 0, 0, false, 0xC0000001, 0xC0000001, false},
    {"ORAC", ORAC, 0, 0x1, 0, 0x10, 0, false, 0x11, 0x11, false},
    {"ORCD ignores AAC", ORCD, 0, 0xFFFFFFFF, 0x000001, 0xF0, 0, false, 0x1F0, 0x1F0, false},
};

TEST(TMS57002Accumulator, ResultRuleBySaturationMode) {
  for (const AccCase& c : kAccCases) {
    for (bool saturate : {true, false}) {
      // A fresh core for each run keeps flags, pointers and multiplier stages of one case out of
      // the next. The data operand is direct, which leaves the coefficient to come through CA,
      // still 0.
      auto t = Loaded({ins(c.op1, 0, data_at(0x10))});
      t->DataMemory0[0x10] = c.data;
      t->CoefficientMemory[0] = c.coef;
      t->AAC = int32_t(c.aac);
      // The multiplier value goes in one stage early: the word first moves MacDelay1 to MacDelay2
      // and then reads it there.
      t->MacDelay1 = c.mac;
      // ST1 is replaced as a whole after loading, so the case's modes, the saturation bit and the
      // seeded overflow flag are all that is set.
      t->ST1 = c.modes | (saturate ? T::kAccSaturate : 0u) | (c.overflow_before ? T::kAccOverflow : 0u);
      t->Execute(256);
      const uint32_t expected = saturate ? c.saturated : c.wrapped;
      EXPECT_EQ(uint32_t(t->AAC), expected) << c.name << (saturate ? ", saturating" : ", wrapping");
      EXPECT_EQ(bool(t->ST1 & T::kAccOverflow), c.overflow) << c.name;
    }
  }
}

// A multiplier value out of range sets MacOverflow even when the sum fits.
TEST(TMS57002Accumulator, MultiplierOverflowIsFlaggedBeforeTheSum) {
  auto t = Loaded({ins(SUBCM, 0, data_at(0))});
  t->CoefficientMemory[0] = 0x7FFFFFFF;
  t->MacDelay1 = kMacLimit;
  // Clamped, M reads as 0x7FFFFFFF, equal to the coefficient, so the difference is exactly 0.
  // MacOverflow must be raised by the clamp itself, without AccOverflow following it.
  t->ST1 = T::kMacSaturate;
  t->Execute(256);
  EXPECT_EQ(t->AAC, 0);
  EXPECT_TRUE(t->ST1 & T::kMacOverflow);
  EXPECT_FALSE(t->ST1 & T::kAccOverflow);
}

// ---- addressing -----------------------------------------------------------------------------

TEST(TMS57002Addressing, BanksAndBases) {
  auto t = Loaded({ins(LDAD, 0, data_at(0xF0))});
  // 0xF0 + 0x20 is 0x110, which wraps in the 256 words of bank 0 to address 0x10.
  t->BA0 = 0x20;
  t->DataMemory0[0x10] = 0x123456;
  t->Execute(256);
  EXPECT_EQ(uint32_t(t->AAC), 0x12345600u) << "(0xF0 + BA0) mod 256";

  auto u = Loaded({ins(LDAD, 0, data_at(0x03))});
  u->BA1 = 0x1F;
  u->DataMemory1[2] = 0x654321;
  // The bank bit selects both DataMemory1 and its base BA1. 3 + 0x1F is 0x22, which wraps in the
  // 32 words of that bank to address 2.
  u->ST1 = T::kDataBank;
  u->Execute(256);
  EXPECT_EQ(uint32_t(u->AAC), 0x65432100u) << "(3 + BA1) mod 32";
}

TEST(TMS57002Addressing, PointersStepOnceAfterTheWord) {
  // ID 255 stepped: the word reads through 255, ID is 0 after it.
  auto t = Loaded({ins(LDAD, 0, pointers(true))});
  t->ID = 255;
  t->DataMemory0[255] = 0x000042;
  t->Execute(256);
  EXPECT_EQ(t->AAC, 0x4200);
  EXPECT_EQ(t->ID, 0);

  // ADDCD, bit 10 clear, bits 8 and 9 set: D direct, C through CA, CA steps.
  auto u = Loaded({ins(ADDCD, 0, data_at(0x05, true))});
  // D is 0x000001, so 0x100, and C is 0x1000: the sum is 0x1100. ID must stay 0, because the data
  // operand is direct and bit 9 steps the coefficient pointer here.
  u->CA = 7;
  u->DataMemory0[5] = 0x000001;
  u->CoefficientMemory[7] = 0x1000;
  u->Execute(256);
  EXPECT_EQ(u->AAC, 0x1100);
  EXPECT_EQ(u->CA, 8);
  EXPECT_EQ(u->ID, 0);

  // Both operations of the word ask CA to step: it steps once.
  auto v = Loaded({ins(ADDAC, STAC, pointers(false, true))});
  v->CA = 3;
  // STAC stores 0x10 at address 3 before ADDAC reads that address, so the sum is 0x10 + 0x10. With
  // the opposite order AAC would keep 0x10.
  v->AAC = 0x10;
  v->Execute(256);
  EXPECT_EQ(v->CoefficientMemory[3], 0x10u);
  EXPECT_EQ(v->AAC, 0x20) << "reads the coefficient just stored";
  EXPECT_EQ(v->CA, 4);

  // An operation without memory operands asks for no step.
  auto w = Loaded({ins(ABS, 0, 0x7FF)});
  w->Execute(256);
  EXPECT_EQ(w->CA, 0);
  EXPECT_EQ(w->ID, 0);

  // A repeated word steps at every repetition.
  auto r = Loaded({cat3(REP, 2), ins(ADDAD, 0, pointers(true))});
  // REP 2 runs the next word three times in all. ID walks over 0, 1 and 2, so the words 1, 2 and 3
  // add up to 6, which is 0x600 in the accumulator.
  for (int i = 0; i < 3; ++i) r->DataMemory0[i] = uint32_t(i + 1);
  r->Execute(256);
  EXPECT_EQ(r->AAC, 0x600);
  EXPECT_EQ(r->ID, 3);
}

TEST(TMS57002Addressing, PreOperationsComeFirst) {
  // LDCAA loads CA before the category-1 operation reads through it; the
  // word's increment applies to the loaded value.
  auto t = Loaded({ins(ADDAC, LDCAA, pointers(false, true))});
  // LDCAA takes the top byte of AAC, 0x12, as the new CA. ADDAC then adds the 5 found there, and
  // the step leaves CA at 0x13 rather than at 1.
  t->AAC = 0x12000000;
  t->CoefficientMemory[0x12] = 0x5;
  t->Execute(256);
  EXPECT_EQ(t->AAC, 0x12000005);
  EXPECT_EQ(t->CA, 0x13);

  // STAD and the category-1 operation share a data word: it reads the store.
  auto u = Loaded({ins(ADDAD, STAD, data_at(0x20))});
  // STAD stores bits 31-8 of AAC, 0x000123. ADDAD reads that back as 0x12300 and doubles AAC; the
  // 0x777777 seeded in the cell would show up in the sum if the old word were read.
  u->AAC = 0x00012300;
  u->DataMemory0[0x20] = 0x777777;
  u->Execute(256);
  EXPECT_EQ(u->DataMemory0[0x20], 0x000123u);
  EXPECT_EQ(u->AAC, 0x00024600);

  // LDIDA: the data operand through ID is read at the loaded address.
  auto v = Loaded({ins(LDAD, LDIDA, pointers(true))});
  // The top byte, 0x40, becomes ID before LDAD reads its operand, and the word's step then makes
  // it 0x41.
  v->AAC = int32_t(0x40000000);
  v->DataMemory0[0x40] = 0x00ABCD;
  v->Execute(256);
  EXPECT_EQ(v->AAC, 0x00ABCD00);
  EXPECT_EQ(v->ID, 0x41);
}

// ---- multiplier -----------------------------------------------------------------------------

struct MacCase {
  const char* name;
  uint8_t op1;
  uint32_t modes;
  // MAC before the word. Plain multiplies and the loads of a whole value must discard it,
  // accumulations scale it and add to it, and LDMLD keeps its part above bit 23.
  int64_t mac;
  uint32_t aac, data, coef;
  int64_t mac_after;
  // CRG after the word: the 32-bit factor of a multiplication, which is the coefficient for MPYCD
  // and A for MACAD. Loads and shifts are expected to leave it at 0.
  uint32_t crg_after;
};

// A product is the 24-bit factor times the 32-bit one, shifted right by 7: 0x400000 * 0x40000000
// is 2^52 and gives 2^45. The U forms take the data word as unsigned, so 0xFFFFFF is 16777215 and
// not -1. Scaling the old MAC is done modulo 2^64. SHLM and SHRM work on 52 bits and clear what
// lies above: bit 51 stays as the sign, so SHLM of 2^50 gives 0, not 2^51.
const MacCase kMacCases[] = {
    {"MPYCD", MPYCD, 0, 0x77, 0, 0x400000, 0x40000000, 0x0000200000000000, 0x40000000},
    {"MPYCD of the two most negative", MPYCD, 0, 0, 0, 0x800000, 0x80000000, 0x0000800000000000, 0x80000000},
    {"MPYCD signed", MPYCD, 0, 0, 0, 0xFFFFFF, 0x40000000, int64_t(0xFFFFFFFFFF800000), 0x40000000},
    {"MPYCDU unsigned", MPYCDU, 0, 0, 0, 0xFFFFFF, 0x40000000, 0x00007FFFFF800000, 0x40000000},
    {"MPYCA", MPYCA, 0, 5, 0x40000000, 0, 0x40000000, 0x0000200000000000, 0x40000000},
    {"MACCA2 doubles", MACCA2, 0, 0, 0x40000000, 0, 0x40000000, 0x0000400000000000, 0x40000000},
    {"MACCA adds", MACCA, 0, 0x100, 0x40000000, 0, 0x40000000, 0x0000200000000100, 0x40000000},
    {"MACAD leaves A in CRG", MACAD, 0, 0, 0x40000000, 0x400000, 0x1234, 0x0000200000000000, 0x40000000},
    {"MACAD shifted A", MACAD, T::kAccOutShift, 0, 0x00800000, 0x400000, 0, 0x0000200000000000, 0x40000000},
    {"MACADU", MACADU, 0, 0, 0x40000000, 0xFFFFFF, 0, 0x00007FFFFF800000, 0x40000000},
    {"MACCD MacInShift 3", MACCD, mac_in(3), int64_t(0xFFFFFFFF00000000), 0, 0x400000, 0x40000000,
     0x00001FFFFFFF0000, 0x40000000},
    {"MACCD MacInShift 1", MACCD, mac_in(1), 1, 0, 0x400000, 0x40000000, 0x0000200000000004, 0x40000000},
    {"MACCD MacInShift 2", MACCD, mac_in(2), 1, 0, 0x400000, 0x40000000, 0x0000200000000010, 0x40000000},
    {"MACCD scaling wraps", MACCD, mac_in(2), int64_t(0x1000000000000001), 0, 0, 0, 0x10, 0},
    {"MACCDU", MACCDU, 0, 0, 0, 0xFFFFFF, 0x40000000, 0x00007FFFFF800000, 0x40000000},
    {"LDMHD negative", LDMHD, 0, 0x55, 0, 0x800000, 0, int64_t(0xFFFF800000000000), 0},
    {"LDMHD", LDMHD, 0, 0, 0, 0x123456, 0, 0x0000123456000000, 0},
    {"LDMLD keeps the top", LDMLD, 0, 0x0000123456789ABC, 0, 0xABCDEF, 0, 0x0000123456ABCDEF, 0},
    {"LDMC", LDMC, 0, 0, 0, 0, 0xFFFFFF00, int64_t(0xFFFFFFFFFF000000), 0},
    {"SHLM keeps bit 51", SHLM, 0, int64_t(0xFFFF800000000000), 0, 0, 0, 0x000F000000000000, 0},
    {"SHLM loses bit 50", SHLM, 0, 0x0004000000000000, 0, 0, 0, 0, 0},
    {"SHRM", SHRM, 0, int64_t(0xFFFF800000000000), 0, 0, 0, 0x000FC00000000000, 0},
};

TEST(TMS57002Multiplier, ProductsAccumulationsAndLoads) {
  for (const MacCase& c : kMacCases) {
    auto t = Loaded({ins(c.op1, 0, data_at(0x10))});
    t->DataMemory0[0x10] = c.data;
    t->CoefficientMemory[0] = c.coef;
    t->AAC = int32_t(c.aac);
    t->MAC = c.mac;
    t->ST1 = c.modes;
    // A single cycle, so that the stages are seen as this word leaves them; the following word
    // would move MAC on into MacDelay1.
    t->Execute(1);
    EXPECT_EQ(t->MAC, c.mac_after) << c.name;
    EXPECT_EQ(uint32_t(t->CRG), c.crg_after) << c.name;
    // These three write the value to MAC and to MacDelay1 together, which makes it visible one
    // word earlier than a product. After the other operations MacDelay1 holds the MAC from before
    // the word.
    const bool load = c.op1 == LDMHD || c.op1 == LDMLD || c.op1 == LDMC;
    EXPECT_EQ(t->MacDelay1, load ? c.mac_after : c.mac) << c.name << ": loads write MacDelay1";
  }
}

// A product reaches a store two words later; a load the very next word.
TEST(TMS57002Multiplier, OutputDelay) {
  auto t = Loaded({ins(MPYCD, 0, data_at(0)), ins(0, STMD, data_at(1)), ins(0, STMD, data_at(2))});
  t->DataMemory0[0] = 0x400000;
  t->CoefficientMemory[0] = 0x40000000;
  t->DataMemory0[1] = t->DataMemory0[2] = 0xEEEEEE;
  // Both stages hold the old value, 0x111111 in bits 47-24. The first STMD sees what MAC held when
  // MPYCD began, the second sees the product 2^45, whose bits 47-24 are 0x200000.
  t->MAC = t->MacDelay1 = int64_t(0x0000111111000000);
  t->Execute(256);
  EXPECT_EQ(t->DataMemory0[1], 0x111111u) << "right after MPYCD: the old value";
  EXPECT_EQ(t->DataMemory0[2], 0x200000u) << "two words later: the product";

  auto u = Loaded({ins(LDMHD, 0, data_at(0)), ins(0, STMD, data_at(1))});
  u->DataMemory0[0] = 0x345678;
  u->Execute(256);
  EXPECT_EQ(u->DataMemory0[1], 0x345678u) << "right after LDMHD: the loaded value";

  // The product of the two most negative operands leaves the output range.
  auto w = Loaded({ins(MPYCD, 0, data_at(0)), kNopWord, ins(0, STMD, data_at(1))});
  w->DataMemory0[0] = 0x800000;
  w->CoefficientMemory[0] = 0x80000000;
  // The product is 2^23 * 2^31 shifted right by 7, which is 2^47, just past the range. The empty
  // word gives it time to reach the store, where it is clamped and flagged.
  w->ST1 = T::kMacSaturate;
  w->Execute(256);
  EXPECT_TRUE(w->ST1 & T::kMacOverflow);
  EXPECT_EQ(w->DataMemory0[1], 0x7FFFFFu);

  // The post-operation of a MACCD word changes MacInShift for the next one.
  auto v = Loaded({ins(MACCD, 89, data_at(0)), ins(MACCD, 0, data_at(0))});
  // Operation 89 sets MacInShift to 1 after its own word. The products add nothing, so MAC stays 1
  // in the first word and becomes 1 << 2 in the second; a shift applied at once would give 16.
  v->MAC = 1;
  v->Execute(256);
  EXPECT_EQ(v->MAC, 4) << "old shift in the first word, 1 in the second";
}

// ---- stores and pointer loads -----------------------------------------------------------------

struct StoreCase {
  const char* name;
  uint8_t op2;
  uint32_t modes;
  uint32_t aac;
  int64_t mac;  // MacDelay2
  uint32_t stored;  // the data word at 0x10, or the coefficient at CA = 0
  // MacOverflow after the store. It is raised for a value out of range even when the stored word
  // merely wraps.
  bool mac_overflow;
};

// STMD takes bits 47-24 after rounding, so 0x123456800000 with code 2 becomes 0x123457. STMHD puts
// bits 47-32 in the upper 16 bits of the data word, and STMLD takes bits 31-8; neither rounds.
// STMHD tests the range as if the output shift applied, yet stores unshifted: 2^45 with code 1 is
// flagged but stored as 0x200000. STAC shifted drops the bits pushed out at the top: 0x12345678 <<
// 7 keeps 0x1A2B3C00.
const StoreCase kStoreCases[] = {
    {"STAD", STAD, 0, 0x80000000, 0, 0x800000, false},
    {"STAD shifted", STAD, T::kAccOutShift, 0x00FFFFFF, 0, 0x7FFFFF, false},
    {"STAC", STAC, 0, 0x12345678, 0, 0x12345678, false},
    {"STAC shifted", STAC, T::kAccOutShift, 0x12345678, 0, 0x1A2B3C00, false},
    {"STMD round 2", STMD, round_mode(2), 0, 0x0000123456800000, 0x123457, false},
    {"STMD round 0", STMD, round_mode(0), 0, 0x0000123456800000, 0x123456, false},
    {"STMD round 5", STMD, round_mode(5), 0, 0x0000123456800000, 0x123456, false},
    {"STMD round 6", STMD, round_mode(6), 0, 0x0000123456800000, 0x123456, false},
    {"STMD round 7", STMD, round_mode(7), 0, 0x0000123456800000, 0x123456, false},
    {"STMD saturated", STMD, T::kMacSaturate, 0, 0x0000800000000000, 0x7FFFFF, true},
    {"STMD wrapped", STMD, 0, 0, 0x0000800000000000, 0x800000, true},
    {"STMD shifted right", STMD, kMacOut3, 0, 0x0012345600000000, 0x123456, false},
    {"STMC", STMC, 0, 0, 0x0000123456789ABC, 0x12345678, false},
    {"STMHD", STMHD, round_mode(2), 0, 0x0000123456789ABC, 0x123400, false},
    {"STMLD", STMLD, round_mode(2), 0, 0x0000123456789ABC, 0x56789A, false},
    {"STMHD tested, not shifted, saturated", STMHD, kMacOut1 | T::kMacSaturate, 0, 0x0000200000000000, 0x7FFF00,
     true},
    {"STMHD tested, not shifted", STMHD, kMacOut1, 0, 0x0000200000000000, 0x200000, true},
    {"STMLD never tested with shift 3", STMLD, kMacOut3 | T::kMacSaturate, 0, int64_t(1) << 50, 0, false},
};

TEST(TMS57002Stores, DataAndCoefficientStores) {
  for (const StoreCase& c : kStoreCases) {
    auto t = Loaded({ins(0, c.op2, data_at(0x10))});
    // Both possible targets start with a pattern that no case expects, so a store that does not
    // happen, or goes to another address, fails the comparison.
    t->DataMemory0[0x10] = 0xEEEEEE;
    t->CoefficientMemory[0] = 0xEEEEEEEE;
    t->AAC = int32_t(c.aac);
    t->MacDelay1 = c.mac;
    t->ST1 = c.modes;
    t->Execute(256);
    // STAC and STMC write 32 bits to the coefficient at CA; the remaining stores in the table
    // write 24 bits to the direct data address.
    const bool coefficient = c.op2 == STAC || c.op2 == STMC;
    EXPECT_EQ(coefficient ? t->CoefficientMemory[0] : t->DataMemory0[0x10], c.stored) << c.name;
    EXPECT_EQ(bool(t->ST1 & T::kMacOverflow), c.mac_overflow) << c.name;
  }
}

TEST(TMS57002Stores, PointerLoadsFromTheAccumulator) {
  // The first element fixes the tuple type for the braced ones after it. The expected pointer is
  // the top byte of A: 0x12 from 0x12345678, or 0x1A once the shift by 7 has made it 0x1A2B3C00.
  for (const auto& [op2, shifted, expected] :
       {std::tuple{LDCAA, false, 0x12}, {LDCAA, true, 0x1A}, {LDIDA, false, 0x12}, {LDIDA, true, 0x1A}}) {
    // Every operand bit is set, the step bits among them. A pointer load reads no memory operand,
    // so neither the loaded pointer nor the other one may move.
    auto t = Loaded({ins(0, op2, 0x7FF)});
    t->AAC = 0x12345678;
    t->ST1 = shifted ? T::kAccOutShift : 0u;
    t->Execute(256);
    EXPECT_EQ(op2 == LDCAA ? t->CA : t->ID, expected) << int(op2) << " " << shifted;
    EXPECT_EQ(op2 == LDCAA ? t->ID : t->CA, 0) << "no increment";
  }
}

// ---- transfers -------------------------------------------------------------------------------

TEST(TMS57002Transfers, ABusyTransferRefusesTheNext) {
  // 24-bit words in byte-wide memory: three cycles a word.
  auto t = Loaded({ins(EXTWR, 0, coef_at(3)), ins(EXTWR, 0, coef_at(5, true)), ins(EXTRD, 0, coef_at(5))});
  // The modes must be set after Loaded, whose HostLoad writes 0 to ST0. XBA is also set after the
  // sample has started, because each sample steps it.
  t->ST0 = T::kExtWord24 | T::kExtByteWide;
  t->XBA = 0;
  // The offset is added to XBA and the sum multiplied by 4, so 0x10 starts the transfer at
  // external address 0x40.
  t->CoefficientMemory[3] = 0x10;
  t->DataMemory0[0] = 0xABCDEF;
  t->DataMemory0[1] = 0x111111;
  t->SetCoefficientLoadLine(0);
  // An update queued for coefficient 5: the address byte, then the value 0x20 with its high byte
  // first. Both refused words name this coefficient, and a refused transfer must not take the
  // update from the queue.
  Bytes(*t, {0x05, 0x00, 0x00, 0x00, 0x20});
  t->SetCoefficientLoadLine(1);
  // The pass is run one word at a time, so that the transfer registers can be checked while the
  // write is still busy.
  t->Execute(1);
  EXPECT_EQ(t->XWR, 0xABCDEFu);
  EXPECT_EQ(t->XOA, 0x10u);
  EXPECT_EQ(t->ExtAddress, 0x40);
  t->Execute(1);
  EXPECT_EQ(t->XWR, 0xABCDEFu) << "second EXTWR ignored";
  // XOA still holds the first offset. A transfer started by the second word would have replaced it
  // with coefficient 5.
  EXPECT_EQ(t->XOA, 0x10u);
  EXPECT_EQ(t->GetEmptyLine(), 0) << "its coefficient's update stays pending";
  EXPECT_EQ(t->ID, 1) << "the word's increment still happens";
  t->Execute(1);
  EXPECT_FALSE(t->CoreFlags & T::kExtReadBusy) << "EXTRD during the write ignored";
  EXPECT_EQ(t->XOA, 0x10u);
  EXPECT_EQ(t->GetEmptyLine(), 0);
  // The rest of the pass lets the first write finish; its bytes lie in memory with the most
  // significant first.
  t->Execute(256);
  EXPECT_EQ(t->ExternalMemory[0x40], 0xAB);
  EXPECT_EQ(t->ExternalMemory[0x41], 0xCD);
  EXPECT_EQ(t->ExternalMemory[0x42], 0xEF);
}

TEST(TMS57002Transfers, ReadCompletesIntoXrd) {
  auto t = Loaded({ins(EXTRD, STXD, data_at(0)), ins(0, STXD, data_at(1)), kNopWord, ins(0, STXD, data_at(2))});
  t->ST0 = T::kExtWord24 | T::kExtByteWide;
  t->XBA = 0x7FFFF;  // the address wraps in the 64K range
  t->CoefficientMemory[0] = 2;
  // A distinct old value, to tell a store made before the read completes from one made after it.
  // XRD changes as a whole, not byte by byte.
  t->XRD = 0x424242;
  // 0x7FFFF + 2 is 0x80001, times 4 is 0x200004, and the 64K mask leaves 4. The three bytes of the
  // word are therefore expected at 4, 5 and 6.
  const uint32_t a = ((0x7FFFFu + 2) * 4) & 0xFFFF;
  t->ExternalMemory[a] = 0x12;
  t->ExternalMemory[a + 1] = 0x34;
  t->ExternalMemory[a + 2] = 0x56;
  t->Execute(256);
  EXPECT_EQ(t->DataMemory0[0], 0x424242u) << "STXD in the word that starts the read";
  EXPECT_EQ(t->DataMemory0[1], 0x424242u) << "STXD before the read completes: the old XRD";
  EXPECT_EQ(t->DataMemory0[2], 0x123456u);
  EXPECT_EQ(t->XRD, 0x123456u);
}

// Whatever the offset, the transfer stays inside the external memory.
TEST(TMS57002Transfers, LargeOffsetsStayInTheStore) {
  for (uint32_t size = 0; size < 4; ++size) {
    auto t = Loaded({ins(EXTWR, 0, coef_at(0)), kNopWord, kNopWord, kNopWord, kNopWord});
    t->ST0 = size << T::kExtSizeShift;  // 16-bit words in nibble memory: 4 units a word
    t->XBA = 0x7FFFF;
    t->CoefficientMemory[0] = 0xFFFFFFF0;
    // A 16-bit transfer sends the upper 16 bits of the data word, here 0xABCD, one nibble to a
    // unit: 0xA at the first address and 0xD at the fourth. The empty words give it the cycles it
    // needs.
    t->DataMemory0[0] = 0xABCD00;
    t->Execute(256);
    static constexpr uint32_t kMask[4] = {0xFFFF, 0x3FFFF, 0xFFFFF, 0};
    // The offset sum wraps in 32 bits: 0xFFFFFFF0 + 0x7FFFF is 0x7FFEF, times 4 is 0x1FFFBC. Size
    // 0 keeps 0xFFBC, size 1 0x3FFBC, size 2 0xFFFBC, and size 3 is expected at 0; the last mask
    // confines each to the array. The result is a multiple of 4, so a + 3 needs no further wrap.
    const uint32_t a = ((0xFFFFFFF0u + 0x7FFFFu) * 4) & kMask[size] & (T::kExternalUnits - 1);
    EXPECT_EQ(t->ExternalMemory[a], 0xA) << size;
    EXPECT_EQ(t->ExternalMemory[a + 3], 0xD) << size;
  }
}

TEST(TMS57002Transfers, SamplePorts) {
  // Loaded does not serve here: the input width in ST0 has to be in place, and the inputs must
  // carry values, when ProcessSample is called.
  auto t = std::make_unique<T>();
  HostLoad(*t, {ins(0, STSI1D, data_at(0x10)), ins(0, STSI3D, pointers(true)), ins(0, STMSO0), ins(0, STMSO2),
                kIdleWord},
           T::kInput16);
  // A 16-bit input fills the upper bits of the 24-bit word: -0x8000 is stored as 0x800000 and
  // 0x1234 as 0x123400.
  const int32_t zero = 0, a = int32_t(0xFFFF8000), b = 0x1234;
  const int32_t* in[4] = {&zero, &a, &zero, &b};
  int32_t out[4];
  t->ProcessSample(in, out);
  t->BA0 = 0;
  // No word of this program writes MAC, so with both stages filled the two output words see the
  // same 2^47.
  t->MacDelay1 = t->MAC = 0x0000800000000000;
  t->ST1 = T::kMacSaturate;
  // Three cycles run both input stores and STMSO0, and stop before STMSO2, so that saturation can
  // be switched off between the two outputs.
  t->Execute(3);
  EXPECT_EQ(t->DataMemory0[0x10], 0x800000u) << "as latched";
  EXPECT_EQ(t->DataMemory0[0], 0x123400u);
  EXPECT_EQ(t->ID, 1);
  EXPECT_EQ(t->SerialOut[0], 0x7FFFFF);
  EXPECT_TRUE(t->ST1 & T::kMacOverflow);
  t->ST1 = 0;
  t->Execute(256);
  // The port holds the 24 bits without sign extension, so the wrapped value compares as positive
  // 0x800000.
  EXPECT_EQ(t->SerialOut[2], 0x800000) << "wrapped without saturation";
}

}  // namespace
