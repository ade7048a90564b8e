// The specialised steps: the decoded program once more, as one step
// function per program counter chosen from those compiled for every ALU
// operation, delay read of the word two before, delay write of the word
// before and multiplier use, so that a step tests none of these at run
// time. Operands and destinations are pointers, chosen when the program is
// decoded. The steps assume the pipeline holds the two words before in the
// pass (Pred); Execute runs them only then (execute.cpp).
//
// Work that no later step can see is left out, where that is exact: the
// flags of an operation whose next word sets all five again unconditionally
// before any word is conditional or reads CCR, and a product that goes
// nowhere and is overwritten by the next word's unconditional
// non-accumulating product before any word reads MACL or MACH. A call's
// last step leaves nothing out, so the state a call leaves is the
// interpreter's.
#include <algorithm>
#include <cstring>

#include "dsp/es5510/alu.h"
#include "dsp/es5510/es5510.h"

namespace {

using namespace es5510;
using Decoded = ES5510::Decoded;
using Spec = ES5510::Specialised;

// ALU variants: the operations that set flags, each without and with them,
// then those that set none.
constexpr uint8_t kFlagOps[8] = {ADD, SUB, ADDU, SUBU, CMP, ASL2, ASL8, DIFF};
constexpr uint8_t kPlainOps[8] = {AND, OR, XOR, ABS, MOV, LS15, ASR, END};
constexpr int kAluVariants = 24;
static_assert(ES5510::kGenericStep == kAluVariants * 27);

constexpr bool sets_flags(uint8_t op) { return op <= CMP || op == ASL2 || op == ASL8 || op == DIFF; }
constexpr bool sets_all_flags(uint8_t op) { return op <= CMP || op == DIFF; }
constexpr int variant_of(uint8_t op, bool flags) {
  for (int i = 0; i < 8; ++i)
    if (kFlagOps[i] == op) return 2 * i + (flags ? 1 : 0);
  for (int i = 0; i < 8; ++i)
    if (kPlainOps[i] == op) return 16 + i;
  return 0;
}
constexpr uint8_t variant_op(int v) { return v < 16 ? kFlagOps[v / 2] : kPlainOps[v - 16]; }
constexpr bool variant_flags(int v) { return v < 16 && (v & 1); }

enum MulMode { kMulDead, kMulPlain, kMulAccumulate };

constexpr uint16_t kind_of(int alu_variant, int read, int write, int mul) {
  return uint16_t(((alu_variant * 3 + read) * 3 + write) * 3 + mul);
}

// MACL to CMR: registers whose reads and writes are the running state.
bool live_internal(uint8_t reg) { return reg >= ES5510::kMacL && reg <= ES5510::kCmr; }
bool serial_register(uint8_t reg) { return reg >= ES5510::kSer0R && reg < ES5510::kSer0R + ES5510::kSerialChannels; }
bool ignores_writes(uint8_t reg) { return reg >= 192 && !serial_register(reg) && !live_internal(reg); }

// A word that names one of them where it reads or writes.
bool generic_word(const Decoded& d) {
  if (live_internal(d.mac_c) || live_internal(d.mac_d)) return true;
  if (d.alu_kind != Dest::Queue && live_internal(d.alu_dest)) return true;
  if (d.op == END) return false;
  if (!(d.flags & ES5510::kAluFromDelay) && live_internal(d.alu_x)) return true;
  return (d.flags & ES5510::kTwoOperand) && live_internal(d.alu_b);
}

// The running state of a pass, kept in locals.
struct State {
  int64_t mac;
  uint32_t delay_in, alu_a, alu_b, mul_c, mul_d;
  uint32_t address1, address2, address3;  // memory stages: current, previous, second previous
  int32_t queue0, queue1;
  int32_t queued;
  uint8_t ccr;
  bool saturated, enabled;
};

// What addresses, conditions and products are made of, per address space
// (delay, table A, table B, I/O); only an internal register's write and
// END change it.
struct Fixed {
  uint32_t base[4], high[4], shift[4], words[4], ring[4];
  uint64_t magic;  // for the remainder by ring[0]
  bool one_ring;   // no sum reaches twice ring[0]
  uint32_t mul_shift;
  uint8_t cmr_mask;
  bool cmr_inverted;
};

Fixed fixed_of(const ES5510& e) {
  Fixed f;
  const uint32_t words = ES5510::kDelayWords - 1;
  f.base[0] = e.DBASE, f.base[1] = e.ABASE, f.base[2] = e.BBASE, f.base[3] = 0;
  for (int s = 0; s < 3; ++s) f.high[s] = e.MemHighMask, f.shift[s] = e.MemShift, f.words[s] = words;
  f.high[3] = 0xFFFFF0, f.shift[3] = 0, f.words[3] = ~0u;
  f.ring[0] = e.DelayLength + e.MemIncrement;
  f.ring[1] = f.ring[2] = f.ring[3] = ~0u;
  f.one_ring = uint64_t(f.ring[0]) * 2 > 2 * uint64_t(k24);
  f.magic = f.one_ring ? 0 : ~uint64_t(0) / f.ring[0] + 1;
  f.mul_shift = e.MulShift;
  f.cmr_mask = uint8_t(e.CMR & 0xF8);
  f.cmr_inverted = (e.CMR & 0x04) != 0;
  return f;
}

// x mod ring[0] for any 32-bit x, by multiplication.
ES5510_INLINE uint32_t remainder(const Fixed& f, uint32_t x) {
  const uint64_t low = f.magic * x;
  return uint32_t((static_cast<unsigned __int128>(low) * f.ring[0]) >> 64);
}

ES5510_INLINE uint32_t address_of(const Fixed& f, const Spec& r) {
  const uint32_t s = r.space;
  uint32_t x = f.base[s] + (*r.offset & k24);
  if (f.one_ring)
    x = x >= f.ring[s] ? x - f.ring[s] : x;
  else if (x >= f.ring[s])
    x = remainder(f, x);
  return ((x & f.high[s]) >> f.shift[s]) & f.words[s];
}

ES5510_INLINE void store(uint32_t* dest, bool serial, int16_t* channel, uint32_t value) {
  if (serial) [[unlikely]] {
    *channel = int16_t((value & k24) >> 8);
    *dest = uint32_t(int32_t(*channel) * 256);
  } else {
    *dest = value & k24;
  }
}

ES5510_INLINE void push(State& s, uint32_t value) {
  const int32_t v = int32_t(value);
  const int32_t n = s.queued;
  s.queue0 = n == 2 ? s.queue1 : n == 0 ? v : s.queue0;
  s.queue1 = n != 0 ? v : s.queue1;
  s.queued = n == 2 ? 2 : n + 1;
}

ES5510_INLINE void pop(State& s) {
  s.queue0 = s.queue1;
  s.queued = s.queued > 0 ? s.queued - 1 : 0;
}

template <int Mul>
ES5510_INLINE void multiply(State& s, const Fixed& f, const Spec& r) {
  if constexpr (Mul != kMulDead) {
    int64_t p = signed24(s.mul_c) * signed24(s.mul_d) * (int64_t(1) << f.mul_shift);
    if constexpr (Mul == kMulAccumulate) p = int64_t(uint64_t(p) + uint64_t(s.mac));
    s.saturated = (uint64_t(p) - uint64_t(kMac48Min)) >> 48 != 0;
    s.mac = p;
    const uint32_t out = s.saturated ? (p < 0 ? kMinValue : kMaxValue) : uint32_t(p >> 24) & k24;
    store(r.mul_dest, r.mul_serial, r.mul_channel, out);
    if (r.mul_push) [[unlikely]]
      push(s, out);
  }
}

template <int V>
ES5510_INLINE void operate(State& s, const Spec& r) {
  uint8_t ccr = s.ccr;
  const uint32_t result = alu(variant_op(V), s.alu_a, s.alu_b, ccr);
  store(r.alu_dest, r.alu_serial, r.alu_channel, result);
  if (r.alu_push) [[unlikely]]
    push(s, result);
  if constexpr (variant_flags(V)) s.ccr = ccr;
}

// One step, in the order of interpret.cpp.
template <int K>
ES5510_INLINE void step(State& s, const Fixed& f, const Spec& r, int16_t* memory) {
  constexpr int V = K / 27, Read = (K / 9) % 3, Write = (K / 3) % 3, Mul = K % 3;
  if constexpr (Read == 2)
    s.delay_in = uint32_t(int32_t(memory[s.address2]) * 256);
  else if constexpr (Read == 1)
    s.delay_in = 0;
  const uint32_t address = address_of(f, r);
  const bool condition = !r.conditional || (((s.ccr & f.cmr_mask) != 0) == f.cmr_inverted);
  if (s.enabled) [[likely]]
    multiply<Mul>(s, f, r);
  s.mul_c = r.c_from_delay ? s.delay_in : *r.c;
  s.mul_d = *r.d;
  if (s.enabled) [[likely]]
    operate<V>(s, r);
  if (!r.end) [[likely]] {
    s.alu_a = r.a_from_delay ? s.delay_in : *r.a;
    s.alu_b = *r.b;
  }
  if constexpr (Write != 0) {
    if constexpr (Write == 2) memory[s.address1] = int16_t(uint32_t(s.queue0) >> 8);
    pop(s);
  }
  s.enabled = condition;
  s.address3 = s.address2;
  s.address2 = s.address1;
  s.address1 = address;
}

// The step of a word that names MACL to CMR: the decoded step through the
// object's own register access.
[[gnu::noinline]] void generic_step(ES5510& e, State& s, uint8_t pc) {
  const Decoded& w = e.Program[pc];
  const Decoded& p = e.Program[e.Pred[pc]];
  const Decoded& q = e.Program[e.Pred[e.Pred[pc]]];
  e.MacAccumulator = s.mac;
  e.MacSaturated = s.saturated;
  e.DelayIn = int32_t(s.delay_in);
  e.CCR = s.ccr;
  ES5510::DelayQueue queue;
  queue.value[0] = s.queue0, queue.value[1] = s.queue1, queue.count = s.queued;

  if (q.delay_read == 2)
    e.DelayIn = int32_t(e.DelayMemory[s.address2]) * 256;
  else if (q.delay_read == 1)
    e.DelayIn = 0;
  const uint32_t o = pc < ES5510::kRegisters ? e.GeneralRegisters[pc] & k24 : 0;
  uint32_t address;
  switch (Space(w.ram_space)) {
    case Space::Delay: address = e.DelayAddress(o); break;
    case Space::TableA: address = e.TableAddress(e.ABASE, o); break;
    case Space::TableB: address = e.TableAddress(e.BBASE, o); break;
    default: address = o & 0xFFFFF0; break;
  }
  bool condition = true;
  if (w.flags & ES5510::kConditional) {
    const uint8_t m = e.CCR & e.CMR & 0xF8;
    condition = (e.CMR & 0x04) ? m != 0 : m == 0;
  }
  if (s.enabled) {
    int64_t r = signed24(s.mul_c) * signed24(s.mul_d) * (int64_t(1) << e.MulShift);
    if (p.flags & ES5510::kAccumulate) r = int64_t(uint64_t(r) + uint64_t(e.MacAccumulator));
    e.MacSaturated = r < kMac48Min || r > kMac48Max;
    e.MacAccumulator = r;
    const uint32_t out = e.MacSaturated ? (r < 0 ? kMinValue : kMaxValue) : uint32_t(r >> 24) & k24;
    if (p.mul_kind != Dest::Queue) e.WriteRegister(p.mac_c, out);
    if (p.mul_kind != Dest::Register) queue.Push(int32_t(out));
  }
  s.mul_c = (w.flags & ES5510::kMulFromDelay) ? uint32_t(e.DelayIn) : e.ReadRegister(w.mac_c);
  s.mul_d = e.ReadRegister(w.mac_d);
  if (s.enabled) {
    uint8_t ccr = e.CCR;
    const uint32_t result = alu(p.op, s.alu_a, s.alu_b, ccr);
    if (p.alu_kind != Dest::Queue) e.WriteRegister(p.alu_dest, result);
    if (p.alu_kind != Dest::Register) queue.Push(int32_t(result));
    if (p.flags & ES5510::kUpdateCcr) e.CCR = ccr;
  }
  if (!(w.flags & ES5510::kEndWord)) {
    s.alu_a = (w.flags & ES5510::kAluFromDelay) ? uint32_t(e.DelayIn) : e.ReadRegister(w.alu_x);
    s.alu_b = (w.flags & ES5510::kTwoOperand) ? e.ReadRegister(w.alu_b) : 0;
  }
  if (p.delay_write) {
    if (p.delay_write == 2) e.DelayMemory[s.address1] = int16_t(uint32_t(queue.value[0]) >> 8);
    queue.Pop();
  }
  s.enabled = condition;
  s.address3 = s.address2;
  s.address2 = s.address1;
  s.address1 = address;

  s.mac = e.MacAccumulator;
  s.saturated = e.MacSaturated;
  s.delay_in = uint32_t(e.DelayIn);
  s.ccr = e.CCR;
  s.queue0 = queue.value[0], s.queue1 = queue.value[1], s.queued = queue.count;
}

void mirror_serial(ES5510& e) {
  for (int ch = 0; ch < ES5510::kSerialChannels; ++ch)
    e.RegisterMirror[ES5510::kSer0R - 192 + ch] = uint32_t(int32_t(e.Serial[ch]) * 256);
}

}  // namespace

void ES5510::DecodeSpecialised() {
  DecodedFor = this;
  // The mirror: 0 for the unused numbers and the state registers, the
  // constants, the serial channels (again at every run).
  std::memset(RegisterMirror, 0, sizeof RegisterMirror);
  RegisterMirror[kMinusOne - 192] = k24;
  RegisterMirror[kMin - 192] = kMinValue;
  RegisterMirror[kMax - 192] = kMaxValue;
  mirror_serial(*this);
  const uint32_t* const zero = &RegisterMirror[kZero - 192];

  // The pass: from 0 to the first END, or around all 256 program counters.
  int end = -1;
  for (int pc = 0; pc < kInstructions && end < 0; ++pc)
    if (Program[pc].op == END) end = pc;
  for (int pc = 0; pc < 256; ++pc) Pred[pc] = uint8_t(pc - 1);
  Pred[0] = uint8_t(end < 0 ? 255 : end);
  for (int pc = 255, next_end = -1; pc >= 0; --pc) {
    if (pc < kInstructions && Program[pc].op == END) next_end = pc;
    RunLength[pc] = uint16_t(next_end >= 0 ? next_end - pc + 1 : 256 - pc);
  }
  LabelsSet = false;
  PassHasSettledRun = false;
  for (int pc = 0; pc <= (end < 0 ? 255 : end); ++pc)
    if ((Program[pc].flags & kSteady) && Program[pc].run_last - Program[pc].run_first >= 15) PassHasSettledRun = true;

  auto operand = [this](uint8_t reg) -> const uint32_t* {
    return reg < kRegisters ? &GeneralRegisters[reg] : &RegisterMirror[reg - 192];
  };
  auto destination = [this](uint8_t reg, Dest kind) -> uint32_t* {
    if (kind == Dest::Queue || ignores_writes(reg)) return &RegisterSink;
    return reg < kRegisters ? &GeneralRegisters[reg] : &RegisterMirror[reg - 192];
  };
  for (int pc = 0; pc < 256; ++pc) {
    const Decoded& w = Program[pc];
    const Decoded& p = Program[Pred[pc]];
    const Decoded& q = Program[Pred[Pred[pc]]];
    Specialised& r = Steps[pc];
    r = Specialised{};
    r.space = w.ram_space;
    r.conditional = w.flags & kConditional;
    r.c_from_delay = w.flags & kMulFromDelay;
    r.a_from_delay = w.flags & kAluFromDelay;
    r.end = w.op == END;
    r.offset = pc < kRegisters ? &GeneralRegisters[pc] : zero;
    r.c = operand(w.mac_c);
    r.d = operand(w.mac_d);
    r.a = operand(w.alu_x);
    r.b = (w.flags & kTwoOperand) ? operand(w.alu_b) : zero;
    r.mul_push = p.mul_kind != Dest::Register;
    r.alu_push = p.alu_kind != Dest::Register;
    r.mul_dest = destination(p.mac_c, p.mul_kind);
    r.alu_dest = destination(p.alu_dest, p.alu_kind);
    r.mul_serial = p.mul_kind != Dest::Queue && serial_register(p.mac_c);
    r.alu_serial = p.alu_kind != Dest::Queue && serial_register(p.alu_dest);
    r.mul_channel = r.mul_serial ? &Serial[p.mac_c - kSer0R] : nullptr;
    r.alu_channel = r.alu_serial ? &Serial[p.alu_dest - kSer0R] : nullptr;
    if (generic_word(w) || generic_word(p)) {
      r.kind = r.exact = kGenericStep;
      continue;
    }
    const bool flags = (p.flags & kUpdateCcr) && sets_flags(p.op);
    const int mul = (p.flags & kAccumulate) ? kMulAccumulate : kMulPlain;
    r.exact = kind_of(variant_of(p.op, flags), q.delay_read, p.delay_write, mul);
    // What the next step (this word's operation) overwrites unseen; a
    // pass's END is always a call's last step.
    bool flags_dead = false, product_dead = false;
    // (A step at 255 is followed by one at 0 only when the pass has no END.)
    if (!r.end && !(pc == 255 && end >= 0)) {
      const Decoded& n = Program[uint8_t(pc + 1)];
      // The next word reads its multiplier operands before this word's
      // operation: one that reads CCR or the accumulator keeps both.
      const bool sure = !(w.flags & kConditional) && !generic_word(n);
      flags_dead = flags && sure && sets_all_flags(w.op) && !(n.flags & kConditional);
      product_dead = p.mul_kind == Dest::Register && ignores_writes(p.mac_c) && sure && !(w.flags & kAccumulate);
    }
    r.kind = kind_of(variant_of(p.op, flags && !flags_dead), q.delay_read, p.delay_write,
                     product_dead ? kMulDead : mul);
  }
}

bool ES5510::Specialisable() const {
  return RunState == kRunning && !(SkipSettledRuns && PassHasSettledRun) && LatchedFrom[0] >= 0 &&
         LatchedFrom[0] == Pred[PC] && LatchedFrom[1] == Pred[uint8_t(LatchedFrom[0])] && DelayLength <= k24 &&
         DBASE <= k24 && ABASE <= k24 && BBASE <= k24 && MemIncrement <= (1u << 24) && MemHighMask <= k24;
}

// The steps are threaded: each ends in its own jump to the next, so that
// every step's jump is predicted on its own.
#define ES5510_NEXT()          \
  do {                         \
    if (r + 1 >= stop) [[unlikely]] \
      goto last;               \
    ++r;                       \
    goto* r->label;            \
  } while (0)
#define ES5510_STEP(a, b, c)                        \
  step_##a##b##c : step<(a) * 100 + (b) * 10 + (c)>(s, f, *r, memory); \
  ES5510_NEXT();
#define ES5510_LABEL(a, b, c) &&step_##a##b##c,
#define ES5510_TEN(M, a, b) M(a, b, 0) M(a, b, 1) M(a, b, 2) M(a, b, 3) M(a, b, 4) M(a, b, 5) M(a, b, 6) M(a, b, 7) M(a, b, 8) M(a, b, 9)
#define ES5510_HUNDRED(M, a)                                                                              \
  ES5510_TEN(M, a, 0) ES5510_TEN(M, a, 1) ES5510_TEN(M, a, 2) ES5510_TEN(M, a, 3) ES5510_TEN(M, a, 4) \
  ES5510_TEN(M, a, 5) ES5510_TEN(M, a, 6) ES5510_TEN(M, a, 7) ES5510_TEN(M, a, 8) ES5510_TEN(M, a, 9)
// Kinds 0-647.
#define ES5510_KINDS(M)                                                                                             \
  ES5510_HUNDRED(M, 0) ES5510_HUNDRED(M, 1) ES5510_HUNDRED(M, 2) ES5510_HUNDRED(M, 3) ES5510_HUNDRED(M, 4)       \
  ES5510_HUNDRED(M, 5) ES5510_TEN(M, 6, 0) ES5510_TEN(M, 6, 1) ES5510_TEN(M, 6, 2) ES5510_TEN(M, 6, 3) M(6, 4, 0) \
  M(6, 4, 1) M(6, 4, 2) M(6, 4, 3) M(6, 4, 4) M(6, 4, 5) M(6, 4, 6) M(6, 4, 7)

int32_t ES5510::RunSpecialised(int32_t left, bool& ended) {
  // Kinds 0-647, then the general step.
  static void* const kSteps[kGenericStep + 1] = {ES5510_KINDS(ES5510_LABEL) &&generic};

  if (!LabelsSet) {
    for (Specialised& r : Steps) r.label = kSteps[r.kind];
    LabelsSet = true;
  }
  State s;
  s.mac = MacAccumulator;
  s.saturated = MacSaturated;
  s.delay_in = uint32_t(DelayIn);
  s.ccr = CCR;
  s.queue0 = DelayOut.value[0], s.queue1 = DelayOut.value[1], s.queued = DelayOut.count;
  s.alu_a = Alu.a, s.alu_b = Alu.b, s.mul_c = Mul.c, s.mul_d = Mul.d;
  s.enabled = Alu.enabled;
  s.address1 = MemCurrent.address, s.address2 = MemPrevious.address, s.address3 = MemSecondPrevious.address;
  Fixed f = fixed_of(*this);
  mirror_serial(*this);
  int16_t* const memory = DelayMemory;
  const Specialised* const steps = Steps;
  // The steps of this run: to the pass's END or, where it has none ahead,
  // to 255, at most those of the call; the last one leaves nothing out.
  const int32_t run = std::min<int32_t>(left, RunLength[PC]);
  const Specialised* r = &steps[PC];
  const Specialised* const stop = r + (run - 1);
  if (r == stop) goto* kSteps[r->exact];
  goto* r->label;

  ES5510_KINDS(ES5510_STEP)
generic : {
  State t = s;
  generic_step(*this, t, uint8_t(r - steps));
  s = t;
  f = fixed_of(*this);
  mirror_serial(*this);
  ES5510_NEXT();
}

last:
  if (r != stop) {
    ++r;
    goto* kSteps[r->exact];
  }
  // r is the step just run.
  left -= run;
  const uint8_t pc = uint8_t(r - steps);
  if (r->end) {
    EndPass();
    ended = true;
  }
  const uint8_t l1 = pc;
  PC = r->end ? (RunState == kRunning ? 0 : uint8_t(pc + 1)) : uint8_t(pc + 1);

  MacAccumulator = s.mac;
  MacSaturated = s.saturated;
  DelayIn = int32_t(s.delay_in);
  CCR = s.ccr;
  DelayOut.value[0] = s.queue0, DelayOut.value[1] = s.queue1, DelayOut.count = s.queued;
  const uint8_t l2 = Pred[l1], l3 = Pred[l2];
  SetLatches(l1, l2, l3, s.address1, s.address2, s.address3, s.alu_a, s.alu_b, s.mul_c, s.mul_d, s.enabled);
  return left;
}
