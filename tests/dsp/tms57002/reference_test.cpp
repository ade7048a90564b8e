// TMS57002: every category-1 operation and every category-2 store, pointer
// load and transfer, under every combination of the ST1 modes, against a
// plain model written here from the instruction set's formulas. The model
// reads the modes when it runs; the core runs the variant its decoder chose,
// so a generated variant that drifts from its formula shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/tms57002/tms57002.h"
#include "tests/dsp/tms57002/harness.h"

namespace {

using namespace tms57002;
using namespace tms57002_test;
using T = TMS57002;

// ---- the model ------------------------------------------------------------------------------

struct Model {
  // Starting values of the core, taken by Capture and then changed by ModelWord. Some fields, such
  // as serial_in, xrd, ba0 and ba1, are inputs the formulas read but do not write, so Same leaves
  // them out.
  int32_t aac;
  int64_t mac, delay1, delay2;
  int32_t crg;
  uint32_t st0, st1, flags;
  uint8_t ca, id, ba0, ba1;
  uint32_t xoa, xba, xwr, xrd;
  int32_t ext_address;
  int32_t serial_in[4], serial_out[4];
  uint32_t coef[256], data0[256], data1[32];
  uint32_t fifo[16];
  uint8_t fifo_write, fifo_read, update_address;
};

// Must run after the state and ST1 are set and before Execute, so that model and core start the
// same word from equal values. The arrays are copied whole, since a word may write any address its
// pointers reach.
Model Capture(const T& t) {
  Model m;
  m.aac = t.AAC;
  m.mac = t.MAC;
  m.delay1 = t.MacDelay1;
  m.delay2 = t.MacDelay2;
  m.crg = t.CRG;
  m.st0 = t.ST0;
  m.st1 = t.ST1;
  m.flags = t.CoreFlags;
  m.ca = t.CA;
  m.id = t.ID;
  m.ba0 = t.BA0;
  m.ba1 = t.BA1;
  m.xoa = t.XOA;
  m.xba = t.XBA;
  m.xwr = t.XWR;
  m.xrd = t.XRD;
  m.ext_address = t.ExtAddress;
  std::memcpy(m.serial_in, t.SerialIn, sizeof m.serial_in);
  std::memcpy(m.serial_out, t.SerialOut, sizeof m.serial_out);
  std::memcpy(m.coef, t.CoefficientMemory, sizeof m.coef);
  std::memcpy(m.data0, t.DataMemory0, sizeof m.data0);
  std::memcpy(m.data1, t.DataMemory1, sizeof m.data1);
  std::memcpy(m.fifo, t.UpdateFifo, sizeof m.fifo);
  m.fifo_write = t.FifoWrite;
  m.fifo_read = t.FifoRead;
  m.update_address = t.UpdateAddress;
  return m;
}

bool bit(uint32_t v, int n) { return (v >> n) & 1; }

// Bits hi..lo of v all equal.
bool same_bits(uint64_t v, int hi, int lo) {
  // With hi 51 and lo 47 the mask is 0x1F: the field is 0 or 0x1F exactly when bits 51 to 48
  // repeat bit 47, so the 52-bit value fits in 48 signed bits.
  const uint64_t f = (v >> lo) & ((uint64_t(1) << (hi - lo + 1)) - 1);
  return f == 0 || f == (uint64_t(1) << (hi - lo + 1)) - 1;
}

// The base register is added to the address and the sum wraps at the size of the bank: address 250
// with ba0 10 gives word 4 of data0. A reference is returned so that loads and stores share one
// address rule.
uint32_t& DataWord(Model& m, uint8_t address) {
  if (m.st1 & T::kDataBank) return m.data1[(address + m.ba1) % 32];
  return m.data0[(address + m.ba0) % 256];
}

// A read can consume a waiting host word, so each operation calls this at most once and keeps the
// result.
uint32_t ReadCoef(Model& m, uint8_t a) {
  constexpr uint32_t kPending = T::kUpdatePending;
  // Reaching the update address with a non-empty FIFO starts the update. From then on each
  // coefficient read takes the next FIFO word, whatever its address, until the read index meets
  // the write index.
  if (a == m.update_address && m.fifo_write != m.fifo_read) m.flags |= kPending;
  if (m.flags & kPending) {
    m.coef[a] = m.fifo[m.fifo_read];
    m.fifo_read = (m.fifo_read + 1) % 16;
    if (m.fifo_read == m.fifo_write) m.flags &= ~kPending;
    // A word fresh from the FIFO is returned whole; the read mode below is applied only to words
    // that come from memory.
    return m.coef[a];
  }
  const uint32_t w = m.coef[a];
  // Mode 1 keeps the high half and mode 2 moves the low half up: 0x12345678 reads as 0x12340000 or
  // 0x56780000. Modes 0 and 3 give the whole word.
  const uint32_t mode = (m.st1 >> 18) & 3;
  return mode == 1 ? (w & 0xFFFF0000) : mode == 2 ? (w << 16) : w;
}

// The rounded multiplier output of MacDelay2.
int64_t MacRounded(Model& m) {
  // Both tables are indexed by the rounding mode: add half a unit, then clear the bits below the
  // unit. In mode 1, 0x18000 becomes 0x20000 while 0x17FFF becomes 0x10000. Modes 0 and 5 to 7
  // leave the value alone.
  static const uint64_t kAddend[8] = {0, 0x8000, 0x800000, 0x20000, 0x80000000, 0, 0, 0};
  static const int kDropped[8] = {0, 16, 24, 18, 32, 0, 0, 0};
  const uint32_t round = (m.st1 >> 15) & 7, shift = (m.st1 >> 11) & 3;
  const uint64_t x = uint64_t(m.delay2);
  uint64_t r;
  bool overflow = false;
  if (shift == 3) {
    r = uint64_t(m.delay2 >> 8);
  } else {
    r = x * (uint64_t(1) << (2 * shift));
    // Tested on the unshifted value, because the left shift moves the upper bits out of the range
    // tested later. With shift 1 (times 4), bits 51 to 45 must agree for the result to fit in 48
    // bits.
    overflow = !same_bits(x, 51, 47 - 2 * int(shift));
  }
  r += kAddend[round];
  r = r >> kDropped[round] << kDropped[round];
  // Rounding can itself carry out of range: 0x7FFFFFFF8000 plus 0x8000 is 0x800000000000, where
  // bit 47 no longer matches bits 51 to 48. This is also the only range test for shift 3.
  if (!same_bits(r, 51, 47)) overflow = true;
  if (!overflow) return int64_t(r);
  m.st1 |= T::kMacOverflow;
  if (!(m.st1 & T::kMacSaturate)) return int64_t(r);
  // Bit 51 of the shifted and rounded sum picks the limit. The positive limit is 2^47 - 1 with its
  // low bits set, so a saturated result is not a rounded one.
  return bit(uint32_t(r >> 32), 19) ? -(int64_t(1) << 47) : (int64_t(1) << 47) - 1;
}

// Used by the two stores that split MacDelay2 into a high and a low part. The value comes back
// unshifted and unrounded, yet the output shift still decides what counts as overflow: with shift
// 1, 2^45 already sets the flag.
int64_t MacPlain(Model& m) {
  const uint32_t shift = (m.st1 >> 11) & 3;
  const uint64_t x = uint64_t(m.delay2);
  if (shift == 3 || same_bits(x, 51, 47 - 2 * int(shift))) return m.delay2;
  m.st1 |= T::kMacOverflow;
  if (!(m.st1 & T::kMacSaturate)) return m.delay2;
  return bit(uint32_t(x >> 32), 19) ? -(int64_t(1) << 47) : (int64_t(1) << 47) - 1;
}

// Callers add or subtract in 64 bits, so r is exact and overflow is a plain range test. For
// 0x7FFFFFFF + 1 the accumulator gets 0x7FFFFFFF when saturating and 0x80000000 when not. The
// overflow flag is only set here, not cleared by a result that fits.
void AccResult(Model& m, int64_t r) {
  if (r >= -(int64_t(1) << 31) && r < (int64_t(1) << 31)) {
    m.aac = int32_t(r);
    return;
  }
  m.st1 |= T::kAccOverflow;
  if (m.st1 & T::kAccSaturate)
    m.aac = r > 0 ? 0x7FFFFFFF : int32_t(0x80000000u);
  else
    m.aac = int32_t(uint32_t(r & 0xFFFFFFFF));
}

void StartTransfer(Model& m, uint32_t busy) {
  const uint32_t w = (m.st0 & T::kExtWord24) ? 4 : 2;
  const uint32_t n = (m.st0 & T::kExtByteWide) ? 1 : 2;
  static const uint32_t kSize[4] = {0xFFFF, 0x3FFFF, 0xFFFFF, 0};
  // Offset plus base counts words, and w * n scales it: a sum of 5 with 24-bit words on a
  // byte-wide memory gives address 20. The size field then wraps the address; its value 3 has mask
  // 0 and so gives address 0.
  m.ext_address = int32_t(((m.xoa + m.xba) * w * n) & kSize[(m.st0 >> 16) & 3]);
  m.flags |= busy;
}

// The operations that touch data memory, by category; only these let ID step. The lists here and
// in HasCoef must follow the cases in ModelWord, or the pointers drift from the core.
bool HasData(int field, int op) {
  static const std::vector<int> k1 = {3, 5, 7, 9, 11, 13, 17, 20, 22, 23, 25, 33, 36, 37, 40, 41, 42, 49, 50, 56};
  static const std::vector<int> k2 = {2, 3, 6, 7, 15, 16, 17, 18, 19};
  const auto& v = field == 1 ? k1 : k2;
  return std::find(v.begin(), v.end(), op) != v.end();
}
bool HasCoef(int field, int op) {
  static const std::vector<int> k1 = {4, 6, 7, 10, 12, 13, 18, 21, 22, 24, 25, 33, 34, 36, 38, 40, 41, 46, 51, 56, 57};
  static const std::vector<int> k2 = {1, 5};
  const auto& v = field == 1 ? k1 : k2;
  return std::find(v.begin(), v.end(), op) != v.end();
}

// One word: the multiplier delay, the pre-operation, the category-1
// operation, the pointer increments.
void ModelWord(Model& m, uint32_t w) {
  // The oldest stage moves first, otherwise one value would fill both. A product is therefore
  // visible in delay2 two words after its multiply, which is why the programs place a no-operation
  // word between MPYCD and STMSO0.
  m.delay2 = m.delay1;
  m.delay1 = m.mac;
  const int o1 = (w >> 18) & 63, o2 = (w >> 11) & 127;
  const uint8_t p = uint8_t(w);
  const bool b10 = bit(w, 10), b9 = bit(w, 9), b8 = bit(w, 8), b7 = bit(w, 7);
  // Bit 8 asks for a direct address and bit 10 says which memory gets it; the other memory goes
  // through its pointer. Bit 9 steps that other pointer, and bit 7 steps the selected one unless
  // it is part of the address. Low bits 0x305 mean data address 5 with CA stepping.
  const bool data_direct = !b10 && b8, coef_direct = b10 && b8;
  const bool data_step = !data_direct && (b10 ? b9 : b7);
  const bool coef_step = !coef_direct && (b10 ? b7 : b9);
  // The operands are lambdas so that they are read when an operation uses them. This lets the
  // second field see a pointer or data word the first one has just changed, and takes no FIFO word
  // for an operation without a coefficient.
  auto data = [&]() -> uint32_t& { return DataWord(m, data_direct ? p : m.id); };
  auto coef_address = [&]() { return coef_direct ? p : m.ca; };
  // Data words are 24 bits, placed at the top of 32 so that bit 23 becomes the sign: 0x800000
  // gives the most negative value. Ds undoes the shift and keeps the sign, while Du reads the same
  // bits as unsigned.
  auto D = [&]() { return int32_t((data() & 0xFFFFFF) << 8); };
  auto Dh = [&]() { return (m.st1 & T::kAccInShift) ? D() >> 1 : D(); };
  auto Ds = [&]() { return int64_t(D()) / 256; };
  auto Du = [&]() { return int64_t(data() & 0xFFFFFF); };
  auto C = [&]() { return int32_t(ReadCoef(m, coef_address())); };
  // The shifted accumulator drops its upper bits without an overflow flag, as the shift is done on
  // 32 unsigned bits.
  auto A = [&]() { return (m.st1 & T::kAccOutShift) ? int32_t(uint32_t(m.aac) << 7) : m.aac; };
  auto M = [&]() { return MacRounded(m) >> 16; };
  // Scales the running sum before a product is added: times 4, times 16, or an arithmetic shift
  // right by 16. Unsigned arithmetic gives defined wrapping where a signed sum could overflow.
  auto scaled = [&]() -> uint64_t {
    switch ((m.st1 >> 7) & 3) {
      case 1: return uint64_t(m.mac) * 4;
      case 2: return uint64_t(m.mac) * 16;
      case 3: return uint64_t(m.mac >> 16);
      default: return uint64_t(m.mac);
    }
  };
  // The shift puts each product on the 48-bit scale of MAC. A coefficient of 2^30 times a 24-bit
  // 2^22 is 2^52, and shifted by 7 gives 2^45; 2^30 times an accumulator of 2^30 is 2^60, and
  // shifted by 15 gives 2^45 too.
  auto product = [&](int64_t a, int64_t b, int shift) { return (a * b) >> shift; };
  auto mac_add = [&](int64_t prod) { m.mac = int64_t(scaled() + uint64_t(prod)); };
  const bool busy = m.flags & (T::kExtReadBusy | T::kExtWriteBusy);

  // Category 2 runs first. Its stores take AAC as the previous word left it, and the category-1
  // operation already sees the stored word, so LDMHD with STSI0D loads the sample that has just
  // arrived.
  switch (o2) {
    case 1: m.coef[coef_address()] = uint32_t(A()); break;
    case 2: data() = (uint32_t(A()) >> 8) & 0xFFFFFF; break;
    case 3: data() = uint32_t(uint64_t(MacRounded(m)) >> 24) & 0xFFFFFF; break;
    case 5: m.coef[coef_address()] = uint32_t(uint64_t(MacRounded(m)) >> 16); break;
    case 6: data() = uint32_t(uint64_t(MacPlain(m)) >> 32 & 0xFFFF) << 8; break;
    case 7: data() = uint32_t(uint64_t(MacPlain(m)) >> 8) & 0xFFFFFF; break;
    case 8: m.ca = uint8_t(uint32_t(A()) >> 24); break;
    case 9: m.id = uint8_t(uint32_t(A()) >> 24); break;
    case 15: data() = m.xrd & 0xFFFFFF; break;
    case 16: case 17: case 18: case 19: data() = uint32_t(m.serial_in[o2 - 16]) & 0xFFFFFF; break;
    case 32: case 33: case 34: case 35:
      m.serial_out[o2 - 32] = int32_t(uint32_t(uint64_t(MacRounded(m)) >> 24) & 0xFFFFFF);
      break;
    default: break;
  }

  switch (o1) {
    case 1: {
      const int32_t x = A();
      // With the output shift on, the shifted value replaces AAC even when it is positive and
      // needs no negation.
      if (m.st1 & T::kAccOutShift) m.aac = x;
      if (x < 0) {
        // The most negative value has no positive counterpart: it sets the overflow flag and stays
        // 0x80000000, even with saturation on.
        if (x == int32_t(0x80000000u)) m.st1 |= T::kAccOverflow;
        m.aac = int32_t(uint32_t(-int64_t(x)));
      }
      break;
    }
    case 2: AccResult(m, -int64_t(A())); break;
    case 3: AccResult(m, int64_t(A()) + D()); break;
    case 4: { const int64_t c = C(); AccResult(m, int64_t(A()) + c); break; }
    case 5: { const int64_t d = Dh(); AccResult(m, M() + d); break; }
    case 6: { const int64_t c = C(); AccResult(m, M() + c); break; }
    case 7: { const int64_t c = C(); AccResult(m, c + D()); break; }
    case 9: AccResult(m, int64_t(D()) - A()); break;
    case 10: { const int64_t c = C(); AccResult(m, c - A()); break; }
    case 11: { const int64_t d = Dh(); AccResult(m, d - M()); break; }
    case 12: { const int64_t c = C(); AccResult(m, c - M()); break; }
    case 13: { const int64_t c = C(); AccResult(m, int64_t(D()) - c); break; }
    // Loads and logic operations write AAC directly and raise no overflow. The logic ones use the
    // raw accumulator, not the shifted one that the sums use.
    case 17: m.aac = Dh(); break;
    case 18: m.aac = C(); break;
    case 20: m.aac &= Dh(); break;
    case 21: m.aac &= C(); break;
    case 22: { const int32_t c = C(); m.aac = c & Dh(); break; }
    case 23: m.aac |= Dh(); break;
    case 24: m.aac |= C(); break;
    case 25: { const int32_t c = C(); m.aac = c | Dh(); break; }
    case 33: { const int32_t c = C(); m.crg = c; m.mac = product(c, Ds(), 7); break; }
    case 34: { const int32_t c = C(); m.crg = c; m.mac = product(A(), c, 15); break; }
    case 36: { const int32_t c = C(); m.crg = c; mac_add(product(c, Ds(), 7)); break; }
    case 37: { m.crg = A(); mac_add(product(A(), Ds(), 7)); break; }
    case 38: { const int32_t c = C(); m.crg = c; mac_add(product(A(), c, 15)); break; }
    case 40: { const int32_t c = C(); m.crg = c; m.mac = product(c, Du(), 7); break; }
    case 41: { const int32_t c = C(); m.crg = c; mac_add(product(c, Du(), 7)); break; }
    case 42: { m.crg = A(); mac_add(product(A(), Du(), 7)); break; }
    // Shifted by 14 instead of 15, so this adds twice the product that case 38 would.
    case 46: { const int32_t c = C(); m.crg = c; mac_add(product(A(), c, 14)); break; }
    // The three loads fill delay1 as well as MAC, so the value reaches delay2 at the very next
    // word, one word sooner than a product.
    case 49: m.mac = m.delay1 = Ds() * (int64_t(1) << 24); break;
    case 50: m.mac = m.delay1 = int64_t((uint64_t(m.mac) >> 24 << 24) | Du()); break;
    case 51: m.mac = m.delay1 = int64_t(C()) * 65536; break;
    case 52: {
      const uint64_t v = uint64_t(m.mac);
      // A shift inside 52 bits: bit 51 keeps its place as the sign, bit 50 is lost, and bits 63 to
      // 52 come out as zero.
      m.mac = int64_t(((v << 1) & ((uint64_t(1) << 51) - 1)) | (v & (uint64_t(1) << 51)));
      break;
    }
    case 53: {
      const uint64_t v = uint64_t(m.mac);
      // Bit 51 is kept and also copied to bit 50, which makes this an arithmetic shift right
      // within 52 bits.
      m.mac = int64_t(((v >> 1) & ((uint64_t(1) << 51) - 1)) | (v & (uint64_t(1) << 51)));
      break;
    }
    case 56:
      // While a transfer runs the operation is dropped whole: no register changes and no
      // coefficient is read, so no FIFO word is taken. The pointers below still step.
      if (busy) break;
      m.xwr = data() & 0xFFFFFF;
      // XOA must be loaded before StartTransfer, which computes the address from it.
      m.xoa = uint32_t(C());
      StartTransfer(m, T::kExtWriteBusy);
      break;
    case 57:
      if (busy) break;
      m.xoa = uint32_t(C());
      StartTransfer(m, T::kExtReadBusy);
      break;
    default: break;
  }

  // Each pointer steps at most once per word, after both fields have used it, even if both address
  // the same memory. The cast wraps 255 to 0.
  const bool step_id = data_step && (HasData(1, o1) || HasData(2, o2));
  const bool step_ca = coef_step && (HasCoef(1, o1) || HasCoef(2, o2));
  if (step_id) m.id = uint8_t(m.id + 1);
  if (step_ca) m.ca = uint8_t(m.ca + 1);
}

bool Same(const T& t, const Model& m) {
  return t.AAC == m.aac && t.MAC == m.mac && t.MacDelay1 == m.delay1 && t.CRG == m.crg && t.ST1 == m.st1 &&
         ((t.CoreFlags ^ m.flags) & ~uint32_t(T::kIdle)) == 0 && t.CA == m.ca && t.ID == m.id && t.XOA == m.xoa &&
         t.XWR == m.xwr && t.ExtAddress == m.ext_address && t.FifoRead == m.fifo_read &&
         std::memcmp(t.SerialOut, m.serial_out, sizeof m.serial_out) == 0 &&
         std::memcmp(t.CoefficientMemory, m.coef, sizeof m.coef) == 0 &&
         std::memcmp(t.DataMemory0, m.data0, sizeof m.data0) == 0 &&
         std::memcmp(t.DataMemory1, m.data1, sizeof m.data1) == 0;
}

std::string Difference(const T& t, const Model& m) {
  // The quick comparison comes first because this runs for some 868,000 words, and nearly all the
  // text below would be wasted. A field added to Same must also get a check here, or a mismatch in
  // it would yield an empty string and pass.
  if (Same(t, m)) return {};
  std::ostringstream s;
  s << std::hex;
  auto check = [&s](const char* name, auto core, auto model) {
    if (core != model) s << name << " core " << uint64_t(core) << " model " << uint64_t(model) << "; ";
  };
  check("AAC", t.AAC, m.aac);
  check("MAC", t.MAC, m.mac);
  check("MacDelay1", t.MacDelay1, m.delay1);
  check("CRG", t.CRG, m.crg);
  check("ST1", t.ST1, m.st1);
  check("CoreFlags", t.CoreFlags & ~uint32_t(T::kIdle), m.flags & ~uint32_t(T::kIdle));
  check("CA", t.CA, m.ca);
  check("ID", t.ID, m.id);
  check("XOA", t.XOA, m.xoa);
  check("XWR", t.XWR, m.xwr);
  check("ExtAddress", t.ExtAddress, m.ext_address);
  check("FifoRead", t.FifoRead, m.fifo_read);
  for (int i = 0; i < 4; ++i) check("SerialOut", t.SerialOut[i], m.serial_out[i]);
  for (int i = 0; i < 256; ++i) check("coefficient", t.CoefficientMemory[i], m.coef[i]);
  for (int i = 0; i < 256; ++i) check("data0", t.DataMemory0[i], m.data0[i]);
  for (int i = 0; i < 32; ++i) check("data1", t.DataMemory1[i], m.data1[i]);
  return s.str();
}

// ---- random states ----------------------------------------------------------------------------

struct Random {
  // The fixed seed makes each run draw the same states, so a failure can be repeated. Adding or
  // removing a draw changes everything that follows it.
  std::mt19937_64 g{0x57002};
  uint64_t next() { return g(); }
  bool one_in(int n) { return next() % uint64_t(n) == 0; }
  uint32_t word32() {
    static const uint32_t kEdges[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x00FFFFFF,
                                      0x01000000, 0x7FFFFF00, 0x40000000, 0xFF800000};
    return one_in(2) ? kEdges[next() % std::size(kEdges)] : uint32_t(next());
  }
  uint32_t word24() {
    static const uint32_t kEdges[] = {0, 1, 0x7FFFFF, 0x800000, 0xFFFFFF, 0x400000};
    return one_in(3) ? kEdges[next() % std::size(kEdges)] : uint32_t(next()) & 0xFFFFFF;
  }
  int64_t mac() {
    const uint64_t r = next();
    switch (next() % 8) {
      // The first three cases sit at the borders of the 48-bit range: 2^47 is just outside, the
      // next is at or just below the lower limit, and the third is just inside the top, where
      // rounding can carry it over.
      case 0: return int64_t(1) << 47;
      case 1: return -(int64_t(1) << 47) - int64_t(r & 0xFFFF);
      case 2: return (int64_t(1) << 47) - 1 - int64_t(r & 0xFFFF);
      case 3: return int64_t(r << 16) >> 16;                       // 48 bits, sign-extended
      case 4: return int64_t(r << 12) >> 12;                       // 52 bits
      case 5: return int64_t((r & ~uint64_t(0xFFFF)) | 0x8000);   // exactly half a unit
      // Sign-extended from 44 bits, so even the largest left shift, 4 bits, does not overflow.
      case 6: return int64_t(r << 20) >> 20;                       // inside the output range
      default: return int64_t(r);
    }
  }
};

// Puts a random state into the core for one word at `param`.
void Scramble(T& t, Random& r, uint8_t param) {
  t.AAC = int32_t(r.word32());
  t.MAC = r.mac();
  t.MacDelay1 = r.mac();
  t.MacDelay2 = r.mac();
  t.CRG = int32_t(r.word32());
  t.CA = uint8_t(r.next());
  t.ID = uint8_t(r.next());
  t.BA0 = uint8_t(r.next());
  t.BA1 = uint8_t(r.next());
  t.XBA = uint32_t(r.next()) & 0x7FFFF;
  t.XOA = uint32_t(r.next());
  t.XWR = r.word24();
  t.XRD = r.word24();
  t.ExtAddress = 0;
  t.ST0 = uint32_t(r.next()) & (T::kExtWord24 | T::kExtByteWide | 3u << T::kExtSizeShift);
  for (int32_t& s : t.SerialIn) s = int32_t(r.word24());
  // Only the cells the word can reach by its direct address or the starting ID are renewed, in
  // both banks, as rewriting all memory for each word would be slow. Other cells keep earlier
  // contents, which Capture copies anyway.
  for (uint8_t a : {param, t.ID}) {
    t.DataMemory0[uint8_t(a + t.BA0)] = r.word24();
    t.DataMemory1[(a + t.BA1) & 31] = r.word24();
  }
  for (uint8_t a : {param, t.CA}) t.CoefficientMemory[a] = r.word32();
  // Now and then a host update waits, for this word's address or another.
  t.CoreFlags = 0;
  t.FifoRead = uint8_t(r.next() % 16);
  // Equal indices mean an empty FIFO. When an update waits, it holds one or two words, and the
  // index wraps: reading at 15 with two words puts the write index at 1.
  t.FifoWrite = t.FifoRead;
  if (r.one_in(4)) {
    t.FifoWrite = uint8_t((t.FifoRead + 1 + r.next() % 2) % 16);
    for (uint32_t& v : t.UpdateFifo) v = r.word32();
    const uint8_t choices[3] = {param, t.CA, uint8_t(r.next())};
    t.UpdateAddress = choices[r.next() % 3];
    // Sometimes the update is already under way, so that the first coefficient read takes a FIFO
    // word even at an address that does not match.
    if (r.one_in(4)) t.CoreFlags |= T::kUpdatePending;
  }
}

struct Operation {
  int field;
  uint8_t value;
};

std::vector<Operation> AllOperations() {
  std::vector<Operation> ops;
  for (uint8_t v : {ABS, NEG, ADDAD, ADDAC, ADDMD, ADDMC, ADDCD, SUBDA, SUBCA, SUBDM, SUBCM, SUBDC, LDAD, LDAC,
                    ANDAD, ANDAC, ANDCD, ORAD, ORAC, ORCD, MPYCD, MPYCA, MACCD, MACAD, MACCA, MPYCDU, MACCDU,
                    MACADU, MACCA2, LDMHD, LDMLD, LDMC, SHLM, SHRM, EXTWR, EXTRD})
    ops.push_back({1, v});
  for (uint8_t v : {STAC, STAD, STMD, STMC, STMHD, STMLD, LDCAA, LDIDA, STXD, STSI0D, STSI1D, STSI2D, STSI3D,
                    STMSO0, STMSO1, STMSO2, STMSO3})
    ops.push_back({2, v});
  return ops;
}

// ST1 for mode combination k (14 bits): AccInShift, AccOutShift,
// AccSaturate, MacSaturate, MacInShift, MacOutShift, MacRound, DataBank,
// CoefReadMode.
uint32_t ModesOf(uint32_t k) {
  // Each field of k lands in its own ST1 field, so counting k through 2^14 values meets each
  // combination once. For example, k = 0x1240 gives MacOutShift 1, MacRound 2 and CoefReadMode 1.
  uint32_t st1 = 0;
  if (k & 1) st1 |= T::kAccInShift;
  if (k & 2) st1 |= T::kAccOutShift;
  if (k & 4) st1 |= T::kAccSaturate;
  if (k & 8) st1 |= T::kMacSaturate;
  st1 |= ((k >> 4) & 3) << T::kMacInShiftShift;
  st1 |= ((k >> 6) & 3) << T::kMacOutShiftShift;
  st1 |= ((k >> 8) & 7) << T::kMacRoundShift;
  if (k & (1u << 11)) st1 |= T::kDataBank;
  st1 |= ((k >> 12) & 3) << T::kCoefReadModeShift;
  return st1;
}

TEST(TMS57002Reference, EveryOperationUnderEveryModeMatchesTheFormulas) {
  const std::vector<Operation> ops = AllOperations();
  // Value 0 stands for an empty field, so an operation is also tried without a partner in the
  // other category.
  std::vector<uint8_t> partners1 = {0}, partners2 = {0};
  for (const Operation& o : ops) (o.field == 1 ? partners1 : partners2).push_back(o.value);
  partners2.push_back(NOP2);

  Random r;
  auto t = std::make_unique<T>();
  // Scramble renews only a few cells per word, so all memories need valid contents once at the
  // start.
  for (uint32_t k = 0; k < 256; ++k) t->DataMemory0[k] = r.word24();
  for (uint32_t k = 0; k < 32; ++k) t->DataMemory1[k] = r.word24();
  for (uint32_t k = 0; k < 256; ++k) t->CoefficientMemory[k] = r.word32();

  constexpr int kWords = 16;
  for (const Operation& o : ops) {
    // A program of the operation with random partners and operand bits.
    std::vector<uint32_t> program;
    for (int i = 0; i < kWords; ++i) {
      const uint8_t partner = o.field == 1 ? partners2[r.next() % partners2.size()]
                                           : partners1[r.next() % partners1.size()];
      const uint16_t low = uint16_t(r.next() & 0x7FF);
      program.push_back(o.field == 1 ? ins(o.value, partner, low) : ins(partner, o.value, low));
    }
    program.push_back(kIdleWord);
    t->Reset();
    std::copy(program.begin(), program.end(), t->ProgramMemory);

    for (uint32_t k = 0; k < (1u << 14); ++k) {
      // Every combination is a new key: keep the lists the lookup walks short.
      if (k % 16 == 0) t->FlushCache();
      const int at = int(r.next() % kWords);
      const uint32_t w = program[size_t(at)];
      Scramble(*t, r, uint8_t(w));
      // Set after Scramble and before Capture. The overflow flags start at random so that an
      // operation that wrongly clears one, or sets one without cause, is noticed.
      t->ST1 = ModesOf(k) | (r.one_in(2) ? T::kAccOverflow : 0u) | (r.one_in(2) ? T::kMacOverflow : 0u);
      Model m = Capture(*t);
      t->PC = uint8_t(at);
      // One word is run from the chosen position, and the model then runs the same word on its own
      // copy.
      t->Execute(1);
      ModelWord(m, w);
      const std::string difference = Difference(*t, m);
      ASSERT_TRUE(difference.empty()) << "field " << o.field << " op " << int(o.value) << " word " << std::hex
                                      << w << " modes " << k << ": " << difference;
    }
  }
}

}  // namespace
