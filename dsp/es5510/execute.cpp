// Program execution. One step fetches an instruction, finishes the
// multiplier and ALU work of the instruction before it and completes the
// delay-memory accesses of the two instructions before that; the order of
// these effects inside a step decides when a program sees a result.
#include "dsp/es5510/es5510.h"

namespace {

using Dest = ES5510::Dest;
using Access = ES5510::Access;

constexpr uint32_t k24 = 0xFFFFFF;
constexpr uint32_t kSign = 0x800000;
constexpr uint32_t kMinValue = 0xFF800000u;
constexpr uint32_t kMaxValue = 0x7FFFFFu;
constexpr int64_t kMac48Min = -(int64_t(1) << 47);
constexpr int64_t kMac48Max = (int64_t(1) << 47) - 1;

// Routing select: where the ALU's first operand comes from, where its result
// goes, and the same for the multiplier.
struct Route {
  bool alu_from_delay;
  Dest alu_dest;
  bool mul_from_delay;
  Dest mul_dest;
};
constexpr Dest R = Dest::Register, Q = Dest::Queue, B = Dest::Both;
constexpr Route kRoutes[16] = {
    {false, R, false, R}, {false, R, false, Q}, {false, R, false, B}, {false, R, true, R},
    {false, R, true, B},  {false, Q, false, R}, {false, Q, true, R},  {false, B, false, R},
    {false, B, true, R},  {true, R, false, R},  {true, R, false, Q},  {true, R, false, B},
    {true, R, true, R},   {true, R, true, B},   {true, B, false, R},  {true, B, true, R},
};

// RAM control: access kind and space.
enum class Space : uint8_t { Delay, TableA, TableB, Io };
struct RamMode {
  Access kind;
  Space space;
};
constexpr RamMode kRamModes[8] = {
    {Access::Read, Space::Delay},  {Access::Write, Space::Delay}, {Access::Read, Space::TableA},
    {Access::Write, Space::TableA}, {Access::Read, Space::TableB}, {Access::Dump, Space::Delay},
    {Access::Read, Space::Io},     {Access::Write, Space::Io},
};

// What a fetch past the 160 program words gives: every register field names
// constant 0 (whose writes are ignored), the ALU moves it, the multiplier
// accumulates 0 and the memory access is an I/O read, so the word changes
// nothing but DelayIn.
constexpr uint64_t kEmptyWord = es5510::word(255, 255, 255, 255, es5510::MOV, 0, false, true, 6);

inline bool is_two_operand(uint8_t op) { return op <= es5510::XOR; }

inline uint8_t bit23(uint32_t v) { return uint8_t((v >> 23) & 1); }

// The additions: s = p + q in 32 bits, flags from s.
uint32_t add_flags(uint32_t p, uint32_t q, uint8_t& ccr) {
  const uint32_t s = p + q;
  const bool n = (s >> 23) & 1;
  const bool c = (s >> 24) & 1;
  const bool v = bit23(p) == bit23(q) && bit23(s) != bit23(p);
  ccr = uint8_t(ccr & ~(ES5510::kFlagN | ES5510::kFlagC | ES5510::kFlagV | ES5510::kFlagLT | ES5510::kFlagZ));
  if (n) ccr |= ES5510::kFlagN;
  if (c) ccr |= ES5510::kFlagC;
  if (v) ccr |= ES5510::kFlagV;
  if (n != v) ccr |= ES5510::kFlagLT;
  if (s == 0) ccr |= ES5510::kFlagZ;
  return s;
}

// A saturating addition: on overflow the extreme of a's sign.
uint32_t add_saturating(uint32_t a, uint32_t q, uint8_t& ccr) {
  const uint32_t sum = add_flags(a, q, ccr);
  if (!(ccr & ES5510::kFlagV)) return sum & k24;
  return (a & kSign) ? kMinValue : kMaxValue;
}

inline uint32_t negate24(uint32_t b) { return (0u - b) & k24; }

uint32_t shift_left(uint32_t x, int n, uint8_t& ccr) {
  const uint32_t r = x << n;
  if (bit23(r) != bit23(x)) {
    ccr |= ES5510::kFlagV;
    return (x & kSign) ? kMinValue : kMaxValue;
  }
  ccr &= uint8_t(~ES5510::kFlagV);
  return r;
}

// One ALU operation on operands a, b (x = a for the one-operand ones).
uint32_t alu(uint8_t op, uint32_t a, uint32_t b, uint8_t& ccr) {
  using namespace es5510;
  switch (op) {
    case ADD: return add_saturating(a, b, ccr);
    case SUB: return add_saturating(a, negate24(b), ccr);
    case ADDU: return add_flags(a, b, ccr) & k24;
    case SUBU: return add_flags(a, negate24(b), ccr) & k24;
    case CMP: add_flags(a, negate24(b), ccr); return a;
    case AND: return a & b;
    case OR: return a | b;
    case XOR: return a ^ b;
    case ABS: return (a & kSign) ? a ^ k24 : a;
    case MOV: return a;
    case ASL2: return shift_left(a, 2, ccr);
    case ASL8: return shift_left(a, 8, ccr);
    case LS15: return (a & 0xFF) << 15;
    case DIFF: return add_flags(kMaxValue, negate24(a), ccr) & k24;
    case ASR: return (a & kSign) | uint32_t(int32_t(a) >> 1);
    default: return 0;  // END
  }
}

inline int64_t signed24(uint32_t v) { return int32_t(v << 8) >> 8; }

// Register reads and writes of a step: the general registers directly, the
// internal ones through ReadRegister / WriteRegister.
inline uint32_t read_register(const ES5510& e, uint8_t reg) {
  return reg < ES5510::kRegisters ? e.GeneralRegisters[reg] : e.ReadRegister(reg);
}
inline void write_register(ES5510& e, uint8_t reg, uint32_t value) {
  if (reg < ES5510::kRegisters)
    e.GeneralRegisters[reg] = value & k24;
  else
    e.WriteRegister(reg, value);
}

}  // namespace

uint32_t ES5510::DelayAddress(uint32_t o) const {
  const uint64_t ring = uint64_t(DelayLength) + MemIncrement;
  uint64_t x = uint64_t(DBASE) + o;
  if (x >= ring) x %= ring;  // the division only where the sum passes the ring
  const uint32_t a = uint32_t(x) & MemHighMask;
  // With fewer than four address bits dropped an address can reach past the
  // one million words: it wraps inside the memory.
  return (a >> MemShift) & (kDelayWords - 1);
}

uint32_t ES5510::TableAddress(uint32_t base, uint32_t o) const {
  return (((base + o) & MemHighMask) >> MemShift) & (kDelayWords - 1);
}

void ES5510::Execute(int32_t steps) {
  StepsLeft = steps;
  if (steps <= 0) return;
  bool ended = false;
  while (StepsLeft > 0 && !ended) {
    Step(ended);
    --StepsLeft;
  }
}

void ES5510::Step(bool& ended) {
  if (RunState == kHalted) {
    if (HaltLine) {
      HostControl |= kHaltedStatus;
    } else {
      PC = 0;
      HostControl &= uint8_t(~kHaltedStatus);
      RunState = kRunning;
    }
    return;
  }

  // 1-2. Shift the memory stages; fetch.
  MemSecondPrevious = MemPrevious;
  MemPrevious = MemCurrent;
  const uint64_t w = PC < kInstructions ? InstructionMemory[PC] : kEmptyWord;
  const uint8_t op = es5510::alu_op(w);
  const Route route = kRoutes[es5510::routing(w)];

  // 3. The read of the instruction two before reaches DelayIn.
  if (MemSecondPrevious.kind != Access::Write)
    DelayIn = MemSecondPrevious.io ? 0 : int32_t(DelayMemory[MemSecondPrevious.address]) * 256;

  // 4. This instruction's access; its offset is the general register with
  // its own number (none for the program counters past the registers).
  {
    const RamMode mode = kRamModes[es5510::ram_control(w)];
    const uint32_t o = PC < kRegisters ? GeneralRegisters[PC] & k24 : 0;
    MemCurrent.kind = mode.kind;
    MemCurrent.io = mode.space == Space::Io;
    switch (mode.space) {
      case Space::Delay: MemCurrent.address = DelayAddress(o); break;
      case Space::TableA: MemCurrent.address = TableAddress(ABASE, o); break;
      case Space::TableB: MemCurrent.address = TableAddress(BBASE, o); break;
      case Space::Io: MemCurrent.address = o & 0xFFFFF0; break;
    }
  }

  // 5. Condition against the flags as they are now.
  bool condition = true;
  if (es5510::conditional(w)) {
    const uint8_t m = CCR & CMR & 0xF8;
    condition = (CMR & 0x04) ? m != 0 : m == 0;
  }

  // 6. Multiplier of the previous instruction.
  if (Mul.enabled) {
    int64_t r = signed24(Mul.c) * signed24(Mul.d) * (int64_t(1) << MulShift);
    // A long run of accumulations may leave the 48-bit range far behind:
    // the sum wraps in 64 bits rather than overflowing.
    if (Mul.accumulate) r = int64_t(uint64_t(r) + uint64_t(MacAccumulator));
    MacSaturated = r < kMac48Min || r > kMac48Max;
    MacAccumulator = r;
    const uint32_t out = MacSaturated ? (r < 0 ? kMinValue : kMaxValue) : uint32_t(r >> 24) & k24;
    if (Mul.kind != Dest::Queue) write_register(*this, Mul.dest, out);
    if (Mul.kind != Dest::Register) DelayOut.Push(int32_t(out));
  }

  // 7. Latch this instruction's multiplier.
  Mul.c = route.mul_from_delay ? uint32_t(DelayIn) : read_register(*this, es5510::mac_c(w));
  Mul.d = read_register(*this, es5510::mac_d(w));
  Mul.dest = es5510::mac_c(w);
  Mul.kind = route.mul_dest;
  Mul.accumulate = es5510::accumulate(w);
  Mul.enabled = condition;

  // 8. ALU of the previous instruction.
  if (Alu.enabled) {
    uint8_t ccr = CCR;
    const uint32_t result = alu(Alu.op, Alu.a, Alu.b, ccr);
    if (Alu.kind != Dest::Queue) write_register(*this, Alu.dest, result);
    if (Alu.kind != Dest::Register) DelayOut.Push(int32_t(result));
    if (Alu.update_ccr) CCR = ccr;
  }

  // 9. Latch this instruction's ALU.
  Alu.op = op;
  Alu.dest = es5510::alu_a(w);
  Alu.kind = route.alu_dest;
  Alu.enabled = condition;
  Alu.update_ccr = !es5510::conditional(w) || op == es5510::CMP;

  // 10. END closes the pass; anything else reads its operands now.
  if (op == es5510::END) {
    if (HaltLine) {
      HostControl |= kHaltedStatus;
      RunState = kHalted;
    }
    if (!(HostControl & kHoldDbase)) {
      const int64_t next = int64_t(DBASE) - MemIncrement;
      DBASE = next < 0 ? DelayLength : uint32_t(next);
    }
    if (RunState == kRunning) PC = 255;
    ended = true;
  } else if (is_two_operand(op)) {
    Alu.a = route.alu_from_delay ? uint32_t(DelayIn) : read_register(*this, es5510::alu_a(w));
    Alu.b = read_register(*this, es5510::alu_b(w));
  } else {
    Alu.a = route.alu_from_delay ? uint32_t(DelayIn) : read_register(*this, es5510::alu_b(w));
    Alu.b = 0;
  }

  // 11. The write of the previous instruction takes the oldest queued value.
  if (MemPrevious.kind != Access::Read) {
    if (MemPrevious.kind == Access::Write && !MemPrevious.io)
      DelayMemory[MemPrevious.address] = int16_t(uint32_t(DelayOut.value[0]) >> 8);
    DelayOut.Pop();
  }

  // 12.
  PC = uint8_t(PC + 1);
}
