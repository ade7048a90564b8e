// The category-1 operations and the category-2 stores, pointer loads and
// transfers. Each operation is written once, as a template over the Form
// that decoding fixes: how its operands are addressed and the ST1 modes it
// depends on. The variants are generated from the list of operations below
// into one table of step handlers, so that a running step tests no mode but
// AccSaturate.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <utility>

#include "dsp/tms57002/operations.h"
#include "dsp/tms57002/tms57002.h"

namespace tms57002 {
namespace {

using T = TMS57002;

// ---- forms: what a variant fixes ----------------------------------------------------

enum Dim : uint8_t {
  kDimDataDirect,  // the data operand is the parameter (else through ID)
  kDimCoefDirect,  // the coefficient operand is the parameter (else through CA)
  kDimBank,        // DataBank
  kDimAccOut,      // AccOutShift
  kDimAccIn,       // AccInShift
  kDimMacIn,       // MacInShift 0-3
  kDimMacOut,      // MacOutShift 0-3
  kDimRound,       // MacRound 0-4 (5-7 act as 0)
  kDimMacSat,      // MacSaturate
  kDimCount,
};
// Indexed by Dim, so its order must follow the enum. Rounding needs only five values because
// form_from maps 5 to 7 to 0; an unmapped 5 would overflow its digit and select another variant.
constexpr uint32_t kRadix[kDimCount] = {2, 2, 2, 2, 2, 4, 4, 5, 2};

constexpr uint16_t dims(std::initializer_list<Dim> list) {
  uint16_t m = 0;
  for (Dim d : list) m |= uint16_t(1u << d);
  return m;
}
// The rounded multiplier output depends on three modes; the plain one on two.
constexpr uint16_t kMacOutput = dims({kDimMacOut, kDimRound, kDimMacSat});
// Leaves rounding out, so the stores that use it need a fifth of the variants.
constexpr uint16_t kMacPlain = dims({kDimMacOut, kDimMacSat});

// Used as a template argument, so it must stay a plain type with public members. A dimension an
// operation does not list keeps its default in form_of, so a body reading an unlisted mode would
// see 0 whatever ST1 holds.
struct Form {
  bool data_direct = false, coef_direct = false, bank = false, acc_out = false, acc_in = false, mac_sat = false;
  uint8_t mac_in = 0, mac_out = 0, round = 0;
};

// The default case stands for kDimMacSat, here and in set_dim; a new dimension needs its own case
// in both.
constexpr uint32_t dim_value(const Form& f, Dim d) {
  switch (d) {
    case kDimDataDirect: return f.data_direct;
    case kDimCoefDirect: return f.coef_direct;
    case kDimBank: return f.bank;
    case kDimAccOut: return f.acc_out;
    case kDimAccIn: return f.acc_in;
    case kDimMacIn: return f.mac_in;
    case kDimMacOut: return f.mac_out;
    case kDimRound: return f.round;
    default: return f.mac_sat;
  }
}

constexpr void set_dim(Form& f, Dim d, uint32_t v) {
  switch (d) {
    case kDimDataDirect: f.data_direct = v; break;
    case kDimCoefDirect: f.coef_direct = v; break;
    case kDimBank: f.bank = v; break;
    case kDimAccOut: f.acc_out = v; break;
    case kDimAccIn: f.acc_in = v; break;
    case kDimMacIn: f.mac_in = uint8_t(v); break;
    case kDimMacOut: f.mac_out = uint8_t(v); break;
    case kDimRound: f.round = uint8_t(v); break;
    default: f.mac_sat = v; break;
  }
}

// An empty mask gives 1, so an operation without modes still gets one handler. AddMD has data
// addressing, bank, AccInShift, MacOutShift, rounding and MacSaturate: 2 * 2 * 2 * 4 * 5 * 2 =
// 320.
constexpr size_t variant_count(uint16_t mask) {
  size_t n = 1;
  for (int d = 0; d < kDimCount; ++d)
    if (mask & (1u << d)) n *= kRadix[d];
  return n;
}

// Variant index i of an operation over the dimensions in mask: mixed radix,
// first dimension lowest.
constexpr Form form_of(uint16_t mask, size_t i) {
  Form f;
  for (int d = 0; d < kDimCount; ++d) {
    if (!(mask & (1u << d))) continue;
    // For LdAD (data addressing, bank, AccInShift), index 5 gives 5 % 2 = 1 for direct, then 2 % 2
    // = 0 for the bank, then 1 for AccInShift.
    set_dim(f, Dim(d), uint32_t(i % kRadix[d]));
    i /= kRadix[d];
  }
  return f;
}

// The inverse of form_of: direct, bank 0 and AccInShift give 1 + 0 * 2 + 1 * 4 = 5 again. Both
// must walk the dimensions in the same order, or a step code would run the handler of another
// form. Modes outside the mask are ignored, so words differing only in those share a variant.
constexpr size_t index_of(uint16_t mask, const Form& f) {
  size_t i = 0, scale = 1;
  for (int d = 0; d < kDimCount; ++d) {
    if (!(mask & (1u << d))) continue;
    i += dim_value(f, Dim(d)) * scale;
    scale *= kRadix[d];
  }
  return i;
}

// The form a word takes under st1.
constexpr Form form_from(uint32_t st1, const Addressing& a) {
  // Evaluated while decoding, not while running. Each mode read here therefore has to be covered
  // by kDecodeKeyMask, or a cached chain would be reused under a mode it was not built for.
  // AccSaturate is absent because acc_result tests it at run time.
  Form f;
  f.data_direct = a.data_direct;
  f.coef_direct = a.coef_direct;
  f.bank = st1 & T::kDataBank;
  f.acc_out = st1 & T::kAccOutShift;
  f.acc_in = st1 & T::kAccInShift;
  f.mac_sat = st1 & T::kMacSaturate;
  f.mac_in = uint8_t((st1 >> T::kMacInShiftShift) & 3);
  f.mac_out = uint8_t((st1 >> T::kMacOutShiftShift) & 3);
  const uint32_t round = (st1 >> T::kMacRoundShift) & 7;
  f.round = uint8_t(round <= 4 ? round : 0);
  return f;
}

// ---- operands ----------------------------------------------------------------------------

// The data word addressed: bank 0 at (address + BA0) mod 256, bank 1 at
// (address + BA1) mod 32.
template <Form F>
uint32_t& data_word(T& t, uint8_t p) {
  // Direct addresses are offset by the bank's base register just as ID is.
  const uint8_t a = F.data_direct ? p : t.ID;
  if constexpr (F.bank)
    return t.DataMemory1[(a + t.BA1) & 31];
  else
    return t.DataMemory0[uint8_t(a + t.BA0)];
}

// D: the 24-bit word in bits 31-8.
template <Form F>
int32_t data_operand(T& t, uint8_t p) {
  // Moving bit 23 to bit 31 makes the word's sign the sign of the int32_t: 0x800000 becomes the
  // most negative value. Bits above the 24 are dropped first.
  return int32_t((data_word<F>(t, p) & 0xFFFFFF) << 8);
}

// D', halved (sign kept) by AccInShift.
template <Form F>
int32_t data_shifted(T& t, uint8_t p) {
  const int32_t d = data_operand<F>(t, p);
  return F.acc_in ? d >> 1 : d;
}

// Ds and Du: the 24-bit word signed and unsigned.
template <Form F>
int32_t data_signed(T& t, uint8_t p) {
  // The arithmetic shift back extends the sign, so 0xFFFFFF reads as -1, while data_unsigned gives
  // 16777215.
  return data_operand<F>(t, p) >> 8;
}
template <Form F>
uint32_t data_unsigned(T& t, uint8_t p) {
  return data_word<F>(t, p) & 0xFFFFFF;
}

template <Form F>
uint8_t coef_address(const T& t, uint8_t p) {
  return F.coef_direct ? p : t.CA;
}

// C: the coefficient read, signed.
template <Form F>
int32_t coef_operand(T& t, uint8_t p) {
  return int32_t(t.ReadCoefficient(coef_address<F>(t, p)));
}

// A: AAC, or AAC shifted left by 7 within 32 bits with AccOutShift.
template <Form F>
int32_t acc_operand(const T& t) {
  // Shifted as unsigned so that bits leaving the top are simply lost. An AAC of 0x01000000 becomes
  // 0x80000000, which is negative, and no overflow is flagged.
  return F.acc_out ? int32_t(uint32_t(t.AAC) << 7) : t.AAC;
}

// The rounded multiplier output, and M, the operand the accumulator
// operations take from it (bits 47-16 and above).
template <Form F>
int64_t mac_output(T& t) {
  // Reads MacDelay2 and not MAC. The loop shifts the delay at the start of each cycle, so a
  // product written by one word reaches this operand two words later.
  return mac_rounded(t.MacDelay2, F.mac_out, F.round, F.mac_sat, t.ST1);
}
template <Form F>
int64_t mac_operand(T& t) {
  // The shift keeps the sign and the bits above 47, so the value can lie outside 32 bits;
  // acc_result deals with that after the sum.
  return mac_output<F>(t) >> 16;
}
template <Form F>
int64_t mac_plain_output(T& t) {
  return mac_plain(t.MacDelay2, F.mac_out, F.mac_sat, t.ST1);
}

// MAC scaled by MacInShift, modulo 2^64.
template <Form F>
uint64_t mac_scaled(const T& t) {
  const uint64_t m = uint64_t(t.MAC);
  if constexpr (F.mac_in == 1) return m << 2;
  if constexpr (F.mac_in == 2) return m << 4;
  // This shift is made on the signed MAC to carry the sign down; the left shifts use the unsigned
  // copy so that they wrap.
  if constexpr (F.mac_in == 3) return uint64_t(t.MAC >> 16);
  return m;
}

// The accumulator result rule: a result outside 32 bits sets AccOverflow
// and saturates with AccSaturate, else keeps its low 32 bits.
void acc_result(T& t, int64_t r) {
  // The caller passes the exact 64-bit result, formed from widened operands; a 32-bit sum would
  // have lost the overflow before this test.
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  if (r >= kMin && r <= kMax) {
    t.AAC = int32_t(r);
    return;
  }
  // The flag is only set here and never cleared by a result in range, so it lasts until JOV takes
  // it. For 0x7FFFFFFF + 1, AAC becomes 0x7FFFFFFF with AccSaturate and 0x80000000 without.
  t.ST1 |= T::kAccOverflow;
  if (t.ST1 & T::kAccSaturate)
    t.AAC = r > 0 ? int32_t(kMax) : int32_t(kMin);
  else
    t.AAC = int32_t(uint32_t(uint64_t(r)));
}

// ---- the operations -------------------------------------------------------------------

// An operation: the field and value that select it, its memory operands and
// the mode dimensions it depends on (the operands' addressing is added).
template <int Field, uint8_t Value, uint8_t Operands, uint16_t Modes>
struct Op {
  static constexpr int kField = Field;  // 1: Op1, 2: Op2 before the category-1 operation
  static constexpr uint8_t kValue = Value;
  static constexpr uint8_t kOperands = Operands;
  // Every mode that run reads must be in Modes, because this mask decides both which variants
  // exist and which ST1 fields select among them.
  static constexpr uint16_t kDims = Modes | ((Operands & kDataOperand) ? dims({kDimDataDirect}) : 0) |
                                    ((Operands & kCoefOperand) ? dims({kDimCoefDirect}) : 0);
};
template <uint8_t V, uint8_t Operands, uint16_t Modes>
using Op1 = Op<1, V, Operands, Modes>;
template <uint8_t V, uint8_t Operands, uint16_t Modes>
using Op2 = Op<2, V, Operands, Modes>;

constexpr uint8_t kD = kDataOperand, kC = kCoefOperand, kDC = kDataOperand | kCoefOperand;
constexpr uint16_t kAccOut = dims({kDimAccOut}), kAccIn = dims({kDimAccIn}), kBank = dims({kDimBank});
constexpr uint16_t kMacIn = dims({kDimMacIn});

// Accumulator arithmetic.
struct Abs : Op1<ABS, kNoOperand, kAccOut> {
  template <Form F>
  static void run(T& t, uint8_t) {
    const int32_t x = acc_operand<F>(t);
    // The shifted value has to be stored even when it is not negative, since the next line returns
    // without writing AAC.
    if constexpr (F.acc_out) t.AAC = x;
    if (x >= 0) return;
    // The most negative value has no positive counterpart: the subtraction below yields 0x80000000
    // again, and AccSaturate does not alter that, unlike in acc_result.
    if (x == std::numeric_limits<int32_t>::min()) t.ST1 |= T::kAccOverflow;
    t.AAC = int32_t(0u - uint32_t(x));
  }
};
// Widening before the negation turns the most negative value into +2^31, which acc_result flags
// and, with AccSaturate, limits to 0x7FFFFFFF.
struct Neg : Op1<NEG, kNoOperand, kAccOut> {
  template <Form F>
  static void run(T& t, uint8_t) { acc_result(t, -int64_t(acc_operand<F>(t))); }
};
struct AddAD : Op1<ADDAD, kD, kAccOut | kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) { acc_result(t, int64_t(acc_operand<F>(t)) + data_operand<F>(t, p)); }
};
struct AddAC : Op1<ADDAC, kC, kAccOut> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    // Read in a statement of its own because C++ leaves the evaluation order of the operands of +
    // open; the coefficient is thus always read first.
    const int32_t c = coef_operand<F>(t, p);
    acc_result(t, int64_t(acc_operand<F>(t)) + c);
  }
};
// AccInShift halves only the data operand; M is scaled by MacOutShift instead.
struct AddMD : Op1<ADDMD, kD, kMacOutput | kBank | kAccIn> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t d = data_shifted<F>(t, p);
    acc_result(t, mac_operand<F>(t) + d);
  }
};
struct AddMC : Op1<ADDMC, kC, kMacOutput> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    acc_result(t, mac_operand<F>(t) + c);
  }
};
// AAC is not an input here; the sum of the two memory operands replaces it.
struct AddCD : Op1<ADDCD, kDC, kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    acc_result(t, int64_t(c) + data_operand<F>(t, p));
  }
};
// The accumulator is what gets subtracted, and the result goes back to AAC.
struct SubDA : Op1<SUBDA, kD, kAccOut | kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) { acc_result(t, int64_t(data_operand<F>(t, p)) - acc_operand<F>(t)); }
};
struct SubCA : Op1<SUBCA, kC, kAccOut> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    acc_result(t, int64_t(c) - acc_operand<F>(t));
  }
};
struct SubDM : Op1<SUBDM, kD, kMacOutput | kBank | kAccIn> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t d = data_shifted<F>(t, p);
    // The 64-bit M widens the whole subtraction, so it cannot wrap before acc_result checks it.
    acc_result(t, d - mac_operand<F>(t));
  }
};
struct SubCM : Op1<SUBCM, kC, kMacOutput> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    acc_result(t, c - mac_operand<F>(t));
  }
};
struct SubDC : Op1<SUBDC, kDC, kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    acc_result(t, int64_t(data_operand<F>(t, p)) - c);
  }
};

// Loads and logic: no flags, no saturation.
struct LdAD : Op1<LDAD, kD, kBank | kAccIn> {
  template <Form F>
  static void run(T& t, uint8_t p) { t.AAC = data_shifted<F>(t, p); }
};
struct LdAC : Op1<LDAC, kC, 0> {
  template <Form F>
  static void run(T& t, uint8_t p) { t.AAC = coef_operand<F>(t, p); }
};
// The data operand enters after AccInShift, so with that mode a word of 0x800000 masks with
// 0xC0000000, the copied sign included.
struct AndAD : Op1<ANDAD, kD, kBank | kAccIn> {
  template <Form F>
  static void run(T& t, uint8_t p) { t.AAC &= data_shifted<F>(t, p); }
};
struct AndAC : Op1<ANDAC, kC, 0> {
  template <Form F>
  static void run(T& t, uint8_t p) { t.AAC &= coef_operand<F>(t, p); }
};
// Combines the two memory operands and overwrites AAC, where AndAD and AndAC take AAC as an input.
struct AndCD : Op1<ANDCD, kDC, kBank | kAccIn> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    t.AAC = c & data_shifted<F>(t, p);
  }
};
struct OrAD : Op1<ORAD, kD, kBank | kAccIn> {
  template <Form F>
  static void run(T& t, uint8_t p) { t.AAC |= data_shifted<F>(t, p); }
};
struct OrAC : Op1<ORAC, kC, 0> {
  template <Form F>
  static void run(T& t, uint8_t p) { t.AAC |= coef_operand<F>(t, p); }
};
struct OrCD : Op1<ORCD, kDC, kBank | kAccIn> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    t.AAC = c | data_shifted<F>(t, p);
  }
};

// Multiplier. Every product fits in 63 bits; the scaled MAC and the sum wrap
// modulo 2^64.
template <Form F>
void accumulate(T& t, int64_t product) {
  // Added as unsigned because signed overflow is undefined in C++, while this sum has to wrap.
  t.MAC = int64_t(mac_scaled<F>(t) + uint64_t(product));
}

template <uint8_t V, bool Accumulate, bool Unsigned>
struct MulCD : Op1<V, kDC, kBank | (Accumulate ? kMacIn : 0)> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    const int64_t d = Unsigned ? int64_t(data_unsigned<F>(t, p)) : int64_t(data_signed<F>(t, p));
    t.CRG = c;
    // The shift puts the product on the scale the stores read, where bits 47-24 form a data word.
    // Halves on both sides, c = 2^30 and d = 2^22, give 2^52 >> 7 = 2^45, and StMD would store
    // 2^21, a quarter on the same scale.
    const int64_t product = (int64_t(c) * d) >> 7;
    if constexpr (Accumulate)
      accumulate<F>(t, product);
    else
      t.MAC = product;
  }
};
template <uint8_t V, bool Unsigned>
struct MulAD : Op1<V, kD, kMacIn | kAccOut | kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int64_t d = Unsigned ? int64_t(data_unsigned<F>(t, p)) : int64_t(data_signed<F>(t, p));
    const int32_t a = acc_operand<F>(t);
    // CRG takes the 32-bit factor of the product, which here is the accumulator after AccOutShift
    // rather than a coefficient.
    t.CRG = a;
    accumulate<F>(t, (int64_t(a) * d) >> 7);
  }
};
template <uint8_t V, bool Accumulate, int Shift>
struct MulCA : Op1<V, kC, kAccOut | (Accumulate ? kMacIn : 0)> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    const int32_t c = coef_operand<F>(t, p);
    t.CRG = c;
    // Both factors are 32 bits wide, so 15 brings the product to the same scale as the data
    // products: 2^30 * 2^30 >> 15 = 2^45. MacCA2 shifts by 14 and so accumulates twice the
    // product.
    const int64_t product = (int64_t(acc_operand<F>(t)) * c) >> Shift;
    if constexpr (Accumulate)
      accumulate<F>(t, product);
    else
      t.MAC = product;
  }
};
using MpyCD = MulCD<MPYCD, false, false>;
using MpyCDU = MulCD<MPYCDU, false, true>;
using MacCD = MulCD<MACCD, true, false>;
using MacCDU = MulCD<MACCDU, true, true>;
using MacAD = MulAD<MACAD, false>;
using MacADU = MulAD<MACADU, true>;
using MpyCA = MulCA<MPYCA, false, 15>;
using MacCA = MulCA<MACCA, true, 15>;
using MacCA2 = MulCA<MACCA2, true, 14>;

// The loads reach the multiplier output one word early: they write
// MacDelay1 as well.
void load_mac(T& t, int64_t v) { t.MAC = t.MacDelay1 = v; }

// Places the word at bits 47-24 and above, sign extended, and clears the low 24 bits. A value
// built from two words must therefore load this half first and LdMLD second.
struct LdMHD : Op1<LDMHD, kD, kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) { load_mac(t, int64_t(data_signed<F>(t, p)) * (int64_t(1) << 24)); }
};
struct LdMLD : Op1<LDMLD, kD, kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    // Merges into MAC itself, not a delayed copy, so it can directly follow LdMHD. The low half is
    // taken unsigned; a sign extension would overwrite the upper half.
    load_mac(t, int64_t((uint64_t(t.MAC) & ~uint64_t(0xFFFFFF)) | data_unsigned<F>(t, p)));
  }
};
struct LdMC : Op1<LDMC, kC, 0> {
  template <Form F>
  static void run(T& t, uint8_t p) { load_mac(t, int64_t(coef_operand<F>(t, p)) * (int64_t(1) << 16)); }
};

// The two shifts treat bit 51 as the sign of the multiplier register.
constexpr uint64_t kMacSign = uint64_t(1) << 51;
struct ShLM : Op1<SHLM, kNoOperand, 0> {
  template <Form F>
  static void run(T& t, uint8_t) {
    const uint64_t m = uint64_t(t.MAC);
    // Bits 0-49 move up by one, bit 50 is lost and bit 51 stays where it is; bits 52 and up come
    // out as 0. Only MAC is written, so the result takes the full delay, unlike a load.
    t.MAC = int64_t(((m & ((uint64_t(1) << 50) - 1)) << 1) | (m & kMacSign));
  }
};
struct ShRM : Op1<SHRM, kNoOperand, 0> {
  template <Form F>
  static void run(T& t, uint8_t) {
    const uint64_t m = uint64_t(t.MAC);
    // Bit 51 is both kept and copied into bit 50, so the sign carries down as in an arithmetic
    // shift. The mask removes what lies above before the sign is put back.
    t.MAC = int64_t((uint64_t(t.MAC >> 1) & (kMacSign - 1)) | (m & kMacSign));
  }
};

// External memory: a transfer starts only when none is in progress; a
// refused one reads no operand.
bool transfer_busy(const T& t) { return t.CoreFlags & (T::kExtReadBusy | T::kExtWriteBusy); }

struct ExtWr : Op1<EXTWR, kDC, kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    // The refused word still applies its pointer increments, since those belong to the end step
    // and not to this handler.
    if (transfer_busy(t)) return;
    t.XWR = data_unsigned<F>(t, p);
    t.XOA = uint32_t(coef_operand<F>(t, p));
    // Has to come last: the start computes the external address from XOA. XWR is then read unit by
    // unit in later cycles, which is why a second write must not replace it meanwhile.
    t.StartExtWrite();
  }
};
struct ExtRd : Op1<EXTRD, kC, 0> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    if (transfer_busy(t)) return;
    t.XOA = uint32_t(coef_operand<F>(t, p));
    // XRD keeps its previous value until the last unit has arrived, so a StXD before that stores
    // the older word.
    t.StartExtRead();
  }
};

// Category-2 stores and pointer loads, before the category-1 operation.
struct StAC : Op2<STAC, kC, kAccOut> {
  template <Form F>
  static void run(T& t, uint8_t p) { t.CoefficientMemory[coef_address<F>(t, p)] = uint32_t(acc_operand<F>(t)); }
};
struct StAD : Op2<STAD, kD, kAccOut | kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) { data_word<F>(t, p) = uint32_t(acc_operand<F>(t)) >> 8; }
};
// Takes output bits 47-24; StMC takes 47-16, as coefficients hold 32 bits.
struct StMD : Op2<STMD, kD, kMacOutput | kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) { data_word<F>(t, p) = uint32_t(uint64_t(mac_output<F>(t)) >> 24) & 0xFFFFFF; }
};
struct StMC : Op2<STMC, kC, kMacOutput> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    t.CoefficientMemory[coef_address<F>(t, p)] = uint32_t(uint64_t(mac_output<F>(t)) >> 16);
  }
};
// Output bits 47-32 land in the upper 16 bits of the word and its low byte is 0. StMLD takes bits
// 31-8, so the pair covers 47-8 without overlap.
struct StMHD : Op2<STMHD, kD, kMacPlain | kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    data_word<F>(t, p) = uint32_t(uint64_t(mac_plain_output<F>(t)) >> 24) & 0xFFFF00;
  }
};
struct StMLD : Op2<STMLD, kD, kMacPlain | kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) {
    data_word<F>(t, p) = uint32_t(uint64_t(mac_plain_output<F>(t)) >> 8) & 0xFFFFFF;
  }
};
// A category-1 operation in the same word that addresses through CA already uses the new pointer,
// and an increment of that word is added on top.
struct LdCAA : Op2<LDCAA, kNoOperand, kAccOut> {
  template <Form F>
  static void run(T& t, uint8_t) { t.CA = uint8_t(uint32_t(acc_operand<F>(t)) >> 24); }
};
struct LdIDA : Op2<LDIDA, kNoOperand, kAccOut> {
  template <Form F>
  static void run(T& t, uint8_t) { t.ID = uint8_t(uint32_t(acc_operand<F>(t)) >> 24); }
};

// Transfers: the completed external read and the sample ports.
struct StXD : Op2<STXD, kD, kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) { data_word<F>(t, p) = t.XRD & 0xFFFFFF; }
};
// Relies on the four field values from STSI0D being consecutive, as StMSO does from STMSO0.
template <int K>
struct StSID : Op2<uint8_t(STSI0D + K), kD, kBank> {
  template <Form F>
  static void run(T& t, uint8_t p) { data_word<F>(t, p) = uint32_t(t.SerialIn[K]) & 0xFFFFFF; }
};
template <int K>
struct StMSO : Op2<uint8_t(STMSO0 + K), kNoOperand, kMacOutput> {
  // The port gets output bits 47-24 as a plain 24-bit pattern, without sign extension.
  template <Form F>
  static void run(T& t, uint8_t) { t.SerialOut[K] = int32_t(uint64_t(mac_output<F>(t)) >> 24) & 0xFFFFFF; }
};

// ---- the generated table ----------------------------------------------------------------

struct Kind {
  int field = 0;
  uint8_t value = 0;
  uint8_t operands = 0;
  uint16_t dims = 0;
  uint16_t first = 0;  // its first variant, from kCategory1Base
};

// The order of Ops fixes the step codes. kinds() and handlers() walk the list in the same order,
// which keeps each Kind's first variant in line with the table.
template <class... Ops>
struct OpList {
  static constexpr size_t kKinds = sizeof...(Ops);
  static constexpr size_t kVariants = (variant_count(Ops::kDims) + ...);
  using Handlers = std::array<OperationFn, kVariants>;

  static constexpr std::array<Kind, kKinds> kinds() {
    std::array<Kind, kKinds> a{};
    // The comma fold runs left to right, so each Kind records the total before its own variants
    // are added: Abs starts at 0, Neg at 2, AddAD at 4 and, after its eight variants, AddAC at 12.
    size_t i = 0, first = 0;
    ((a[i++] = Kind{Ops::kField, Ops::kValue, Ops::kOperands, Ops::kDims, uint16_t(first)},
      first += variant_count(Ops::kDims)),
     ...);
    return a;
  }

  template <class O, size_t... I>
  static constexpr void fill(Handlers& a, size_t& n, std::index_sequence<I...>) {
    ((a[n + I] = &O::template run<form_of(O::kDims, I)>), ...);
    // Moves past this operation's block, so the next one starts where kinds() says it does.
    n += sizeof...(I);
  }

  static constexpr Handlers handlers() {
    Handlers a{};
    size_t n = 0;
    (fill<Ops>(a, n, std::make_index_sequence<variant_count(Ops::kDims)>{}), ...);
    return a;
  }
};

using Operations =
    OpList<Abs, Neg, AddAD, AddAC, AddMD, AddMC, AddCD, SubDA, SubCA, SubDM, SubCM, SubDC, LdAD, LdAC, AndAD,
           AndAC, AndCD, OrAD, OrAC, OrCD, MpyCD, MpyCA, MacCD, MacAD, MacCA, MpyCDU, MacCDU, MacADU, MacCA2,
           LdMHD, LdMLD, LdMC, ShLM, ShRM, ExtWr, ExtRd, StAC, StAD, StMD, StMC, StMHD, StMLD, LdCAA, LdIDA, StXD,
           StSID<0>, StSID<1>, StSID<2>, StSID<3>, StMSO<0>, StMSO<1>, StMSO<2>, StMSO<3>>;

// Also covers the uint16_t cast of each Kind's first variant.
static_assert(kCategory1Base + Operations::kVariants <= 0xFFFF, "step codes are 16 bits");

constexpr std::array<Kind, Operations::kKinds> kKinds = Operations::kinds();
constexpr Operations::Handlers kHandlers = Operations::handlers();

// Kind index by field value; -1 where the value is not one of these.
template <int Field, size_t N>
constexpr std::array<int8_t, N> kinds_by_value() {
  std::array<int8_t, N> a{};
  for (int8_t& k : a) k = -1;
  // Evaluated at compile time, so a field value beyond N fails to build. If two operations shared
  // a field and value, the later in the list would win.
  for (size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i].field == Field) a[kKinds[i].value] = int8_t(i);
  return a;
}
constexpr std::array<int8_t, 64> kByOp1 = kinds_by_value<1, 64>();
constexpr std::array<int8_t, 128> kByOp2 = kinds_by_value<2, 128>();

uint16_t step_of(int kind, uint32_t w, uint32_t st1, uint16_t& increments) {
  // Zero tells the decoder to add no step; it is the result for empty fields and for the mode
  // instructions, which decoding appends after the category-1 step.
  if (kind < 0) return 0;
  const Kind& k = kKinds[size_t(kind)];
  const Addressing a = addressing_of(w, k.operands);
  // Merged with OR, so a pointer that both operations of a word increment still moves by one.
  increments |= a.increments;
  return uint16_t(kCategory1Base + k.first + index_of(k.dims, form_from(st1, a)));
}

}  // namespace

// Indexed by step code minus kCategory1Base, in the order step_of numbers the variants.
const OperationFn* const kOperations = kHandlers.data();

uint16_t category1_step(uint32_t w, uint32_t st1, uint16_t& increments) {
  return step_of(kByOp1[op1(w)], w, st1, increments);
}

uint16_t pre_operation_step(uint32_t w, uint32_t st1, uint16_t& increments) {
  return step_of(kByOp2[op2(w)], w, st1, increments);
}

}  // namespace tms57002
