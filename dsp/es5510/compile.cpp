// The compiled pass: on x86-64, a program's whole pass (from the first word
// to its END, or around all 256 program counters) translated once into
// machine code that keeps the running state in the processor's registers
// and makes every choice the words fix while it compiles: which operand
// each latch reads, where each result goes, which queue slot a push fills,
// and which work no later step sees. Execute runs it for a pass that starts
// at the first word with the pipeline holding the pass's last two words and
// steps enough for the whole pass (the ES5505 asks for 256 at every
// sample); every other call takes the specialised or decoded steps.
//
// The translation follows the step of interpret.cpp phase by phase:
//   A  the read of the word two before reaches DelayIn
//   B  this word's address, from the register with its own number
//   C  its condition, against CCR as it stands
//   D  the previous word's product (if that word's condition held)
//   E  this word's multiplier operands are latched
//   F  the previous word's ALU operation (if its condition held)
//   G  this word's ALU operands are latched (not for END)
//   H  the previous word's delay write takes the oldest queued value
// What is left out is only what no later phase and no later call can see:
// a latch whose register nothing writes before its use is read at the use;
// a DelayIn read, a product, the saturation flag or the flags that the
// pass overwrites unread are not formed (the end of the pass reads
// everything, so the state a pass leaves is the interpreter's); an address
// is formed only for a read or write that happens, or for the last three
// memory stages. The queue's fill is followed while compiling wherever it
// does not hang on a condition.
//
// A program is compiled for one set of the fields its code takes as
// constants (CMR, the memory size, the ring length, the product's shift)
// and the queue's fill at the pass's start (one code for each fill): a
// change of a field recompiles it, and after kMaxCompilations compilations
// the program runs specialised until its words change. A program that
// writes an internal register other than a serial channel, MACL, MACH or
// CCR is not compiled (the memory size, bases and CMR would then change
// inside a pass), nor is a pass run compiled while a general register
// holds more than 24 bits (the code reads offsets without masking them).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "dsp/es5510/alu.h"
#include "dsp/es5510/es5510.h"
#include "dsp/es5510/x64.h"

struct ES5510::CompiledPass {
  // The fields the code was compiled for.
  struct Key {
    uint8_t cmr, mem_shift;
    uint32_t mem_high, mem_increment, delay_length, mul_shift;
    int steps;  // of the pass, or fewer (CompiledSteps)
    int fill;   // of the queue at the start

    static Key Of(const ES5510& e) {
      return Key{e.CMR,         e.MemShift, e.MemHighMask,         e.MemIncrement,
                 e.DelayLength, e.MulShift, e.CompiledPassSteps(), e.DelayOut.count};
    }
    bool operator==(const Key&) const = default;
  };

  void* code = nullptr;
  size_t size = 0;
  Key key{};

  bool For(const ES5510& e) const { return key == Key::Of(e); }
  ~CompiledPass() {
    if (code) munmap(code, size);
  }
};

namespace {

using namespace es5510;
using namespace es5510::x64;
using Decoded = ES5510::Decoded;

// What the code reads at its start and leaves at its end.
struct PassIO {
  int64_t mac;
  uint32_t saturated, delay_in, ccr, enabled;
  int32_t queue0, queue1, queued;
  uint32_t alu_a, alu_b, mul_c, mul_d;
  uint32_t address[3];  // the memory stage of step k in address[k mod 3]
  uint32_t cond[2];     // the condition of step k in cond[k mod 2]
};
using PassCode = void (*)(ES5510* self, PassIO* io);

constexpr int kMaxCompilations = 8;

bool serial_register(uint8_t r) { return r >= ES5510::kSer0R && r < ES5510::kSer0R + ES5510::kSerialChannels; }
bool ignores_writes(uint8_t r) { return (r >= 192 && r < ES5510::kSer0R) || r >= ES5510::kMinusOne; }
// Destinations the compiled code takes: those whose writes change nothing
// the code holds as a constant.
bool compiled_destination(uint8_t r) {
  return r < 192 || serial_register(r) || ignores_writes(r) || r == ES5510::kMacL || r == ES5510::kMacH ||
         r == ES5510::kCcr;
}
constexpr bool sets_flags(uint8_t op) { return op <= CMP || op == ASL2 || op == ASL8 || op == DIFF; }
constexpr bool sets_all_flags(uint8_t op) { return op <= CMP || op == DIFF; }

#if defined(__x86_64__)

// Host registers: the register file (128 bytes in), the PassIO, the
// accumulator, DelayIn, CCR, the queue (oldest, newest, fill), 2^64 over
// the delay ring's length (for remainders by it), DBASE and 2^47 (which
// takes a product's bits 47-63 to zero exactly when it is inside the
// 48-bit range). RAX, RCX, RDX and R11 are scratch. Conditions are kept in
// PassIO::cond, by step parity.
constexpr Reg kSelf = RBX, kIo = R15, kMac = R12, kDelayIn = R13, kCcr = R14;
constexpr Reg kQueue0 = RBP, kQueue1 = RSI, kQueued = RDI, kRing = R8, kDbase = R9, kRange = R10;

enum class Known : uint8_t { False, True, Dynamic };

// Where a use finds a latched operand.
struct Source {
  enum Kind : uint8_t { Const, General, Serial, Field, DelayIn, Slot } kind = Slot;
  uint32_t value = 0;  // the constant, register, channel or byte offset
};

// An operand as its word names it.
struct Operand {
  bool from_delay = false;
  uint8_t reg = ES5510::kZero;
  bool snap = true;  // latched into its PassIO slot (else read at the use)
};

struct StepPlan {
  Known cond = Known::True, enabled = Known::True;
  bool read = false, address = false;
  bool address_at_use = false;  // formed where its one read or write happens, not kept
  bool product = false, keep_mac = false, keep_sat = false, out = false;
  bool alu = false, flags = false;
  Operand c, d, a, b;
  bool latch_ab = false;
};

// The queue's fill as far as the compiler knows it.
struct Fill {
  int lo = 0, hi = 2;
  bool Known() const { return lo == hi; }
  bool operator==(const Fill&) const = default;
};

class PassCompiler {
 public:
  explicit PassCompiler(const ES5510& e) : e_(e) {
    // kSelf points 128 bytes into the register file, so that registers
    // 0-63 take a byte's displacement.
    auto at = [&e](const void* field) {
      return int32_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&e.GeneralRegisters[32]));
    };
    bias_ = int32_t(reinterpret_cast<const char*>(&e.GeneralRegisters[32]) - reinterpret_cast<const char*>(&e));
    regs_ = at(e.GeneralRegisters);
    serial_ = at(e.Serial);
    memory_ = at(e.DelayMemory);
    dbase_ = at(&e.DBASE);
    abase_ = at(&e.ABASE);
    bbase_ = at(&e.BBASE);
    sigreg_ = at(&e.SignalRegister);
    last_ = e.CompiledPassSteps() - 1;
    cmr_mask_ = uint8_t(e.CMR & 0xF8);
    cmr_inverted_ = (e.CMR & 0x04) != 0;
  }

  // The code, or empty where the program is not one the compiler takes.
  std::vector<uint8_t> Compile() {
    if (e_.MulShift > 16) return {};
    for (int k = 0; k <= last_; ++k) {
      const Decoded& w = Word(k);
      if (w.mul_kind != Dest::Queue && !compiled_destination(w.mac_c)) return {};
      if (w.alu_kind != Dest::Queue && !compiled_destination(w.alu_dest)) return {};
    }
    Plan();
    Emit();
    return as_.Finish();
  }

 private:
  // The word of step k; -1 and -2 are the pass's last two, as the pipeline
  // holds them when the pass starts.
  const Decoded& Word(int k) const {
    uint8_t pc = uint8_t(k);
    if (k < 0) {
      pc = e_.Pred[0];
      if (k == -2) pc = e_.Pred[pc];
    }
    return e_.Program[pc];
  }

  // ---- planning ----------------------------------------------------------------

  Operand OperandOf(uint8_t reg, bool from_delay) const {
    Operand o;
    o.from_delay = from_delay || reg == ES5510::kDil;
    o.reg = reg;
    return o;
  }
  static bool NeedsSnapshot(const Operand& o) {
    return !o.from_delay && (o.reg == ES5510::kMacL || o.reg == ES5510::kMacH || o.reg == ES5510::kCcr);
  }
  // Whether an operand latched now still reads the same at its use, given
  // the one register write between (`dest`, if `writes`) and whether
  // DelayIn is read again in between.
  static bool Deferrable(const Operand& o, bool writes, uint8_t dest, bool delay_read_between) {
    if (NeedsSnapshot(o)) return false;
    if (o.from_delay) return !delay_read_between;
    return ignores_writes(o.reg) || o.reg == ES5510::kDlength || o.reg == ES5510::kCmr || !(writes && dest == o.reg);
  }

  void Plan() {
    plan_.assign(size_t(last_ + 1), StepPlan{});
    for (int k = 0; k <= last_; ++k) {
      StepPlan& s = plan_[size_t(k)];
      const Decoded& w = Word(k);
      if (w.flags & ES5510::kConditional)
        s.cond = cmr_mask_ == 0 ? (cmr_inverted_ ? Known::False : Known::True) : Known::Dynamic;
      s.enabled = k == 0 ? Known::Dynamic : plan_[size_t(k - 1)].cond;
      s.c = OperandOf(w.mac_c, w.flags & ES5510::kMulFromDelay);
      s.d = OperandOf(w.mac_d, false);
      s.latch_ab = w.op != END;
      if (s.latch_ab) {
        s.a = OperandOf(w.alu_x, w.flags & ES5510::kAluFromDelay);
        s.b = (w.flags & ES5510::kTwoOperand) ? OperandOf(w.alu_b, false) : Operand{false, ES5510::kZero, true};
      }
    }
    // Latches read at their use where nothing changes them in between;
    // the pass's last latches are always kept (they are the state it leaves).
    for (int k = 0; k < last_; ++k) {
      StepPlan& s = plan_[size_t(k)];
      const Decoded& p = Word(k - 1);
      const Decoded& w = Word(k);
      const bool read_next = Word(k - 1).delay_read != 0;  // the next step's phase A
      const bool alu_writes = s.enabled != Known::False && p.alu_kind != Dest::Queue;
      s.c.snap = !Deferrable(s.c, alu_writes, p.alu_dest, read_next);
      s.d.snap = !Deferrable(s.d, alu_writes, p.alu_dest, read_next);
      const bool final_ab = k == last_ - 1 && Word(last_).op == END;
      if (s.latch_ab && !final_ab) {
        const bool mul_writes = plan_[size_t(k + 1)].enabled != Known::False && w.mul_kind != Dest::Queue;
        s.a.snap = !Deferrable(s.a, mul_writes, w.mac_c, read_next);
        s.b.snap = !Deferrable(s.b, mul_writes, w.mac_c, read_next);
      }
    }

    // What each step forms, from the end back: the end of the pass reads
    // everything.
    enum { kFlags, kLow, kMac, kSat, kDi, kCount };  // kFlags: CCR bits 3-7; kLow: bits 0-2
    bool live[kCount] = {true, true, true, true, true};
    auto use = [&live](const Operand& o) {
      if (o.from_delay) live[kDi] = true;
      if (o.reg == ES5510::kMacL || o.reg == ES5510::kMacH) live[kMac] = live[kSat] = true;
      if (o.reg == ES5510::kCcr) live[kFlags] = live[kLow] = true;
    };
    // A result written to an internal register.
    auto write = [&live](uint8_t dest, bool sure) {
      if (dest == ES5510::kMacL) live[kMac] = true;
      if (dest == ES5510::kMacH) {
        if (sure) live[kSat] = false;
        live[kMac] = true;
      }
      if (dest == ES5510::kCcr && sure) live[kFlags] = live[kLow] = false;
    };
    auto delivered = [](uint8_t dest, Dest kind) {
      return (kind != Dest::Queue && !ignores_writes(dest)) || kind != Dest::Register;
    };
    for (int k = last_; k >= 0; --k) {
      StepPlan& s = plan_[size_t(k)];
      const Decoded& w = Word(k);
      const Decoded& p = Word(k - 1);
      const Decoded& q = Word(k - 2);
      const bool sure = s.enabled == Known::True;
      // G, F
      if (s.latch_ab) use(s.a), use(s.b);
      if (s.enabled != Known::False) {
        const bool flags = (p.flags & ES5510::kUpdateCcr) && sets_flags(p.op);
        s.flags = flags && live[kFlags];
        if (s.flags) {
          if (sets_all_flags(p.op) && sure) live[kFlags] = false;
          live[kLow] = true;
        }
        if (p.alu_kind != Dest::Queue) write(AluDestination(p), sure);
        s.alu = s.flags || delivered(AluDestination(p), p.alu_kind);
      }
      // E, D
      use(s.c), use(s.d);
      if (s.enabled != Known::False) {
        if (p.mul_kind != Dest::Queue) write(p.mac_c, sure);
        s.keep_mac = live[kMac];
        s.keep_sat = live[kSat];
        s.out = delivered(p.mac_c, p.mul_kind);
        s.product = s.keep_mac || s.keep_sat || s.out;
        if (s.product) {
          if (sure) live[kMac] = live[kSat] = false;
          if (p.flags & ES5510::kAccumulate) live[kMac] = true;
        }
      }
      // C
      if (s.cond == Known::Dynamic) live[kFlags] = true;
      // A
      if (q.delay_read != 0) {
        s.read = live[kDi];
        live[kDi] = false;
      }
      // B: for the write of the next step, the read two steps on, or the
      // memory stages the pass leaves.
      const bool written = w.delay_write == 2 && k + 1 <= last_;
      const bool read = w.delay_read == 2 && k + 2 <= last_ && plan_[size_t(k + 2)].read;
      s.address = k >= last_ - 2 || written || read;
      // Formed at its use where nothing writes the offset register before it.
      if (s.address && k < last_ - 2 && (written != read)) {
        // (the writes of this step and the next come before either use)
        const bool changed = Writes(k, uint8_t(k)) || Writes(k + 1, uint8_t(k));
        s.address_at_use = k >= ES5510::kRegisters || !changed;
      }
    }
  }

  // Whether step j's phases D and F may write register r.
  bool Writes(int j, uint8_t r) const {
    const Decoded& p = Word(j - 1);
    if (plan_[size_t(j)].enabled == Known::False) return false;
    if (p.mul_kind != Dest::Queue && p.mac_c == r) return true;
    return p.alu_kind != Dest::Queue && AluDestination(p) == r;
  }

  // An operation whose word updates CCR puts CCR back after writing its
  // result (with its flags, if it sets any): a result for CCR is then
  // written nowhere.
  static uint8_t AluDestination(const Decoded& p) {
    return p.alu_dest == ES5510::kCcr && (p.flags & ES5510::kUpdateCcr) ? uint8_t(ES5510::kZero) : p.alu_dest;
  }

  // ---- emitting -------------------------------------------------------------------

  static Mem Io(size_t offset) { return Mem{kIo, int32_t(offset)}; }
  Mem Slot(int k) const { return Io(offsetof(PassIO, address) + 4 * size_t(((k % 3) + 3) % 3)); }
  Mem Cond(int k) const { return Io(offsetof(PassIO, cond) + 4 * size_t(k & 1)); }
  Mem Register(uint8_t r) const { return Mem{kSelf, regs_ + 4 * r}; }
  Mem Channel(int ch) const { return Mem{kSelf, serial_ + 2 * ch}; }
  Mem DelayWord(Reg index) const { return Mem{kSelf, memory_, index, 1}; }

  // Where the use finds an operand latched as `o`.
  Source SourceOf(const Operand& o, size_t slot) const {
    if (o.snap) return {Source::Slot, uint32_t(slot)};
    if (o.from_delay) return {Source::DelayIn, 0};
    const uint8_t r = o.reg;
    if (r < 192) return {Source::General, r};
    if (serial_register(r)) return {Source::Serial, uint32_t(r - ES5510::kSer0R)};
    switch (r) {
      case ES5510::kDlength: return {Source::Const, e_.DelayLength};
      case ES5510::kAbase: return {Source::Field, uint32_t(abase_)};
      case ES5510::kBbase: return {Source::Field, uint32_t(bbase_)};
      case ES5510::kDbase: return {Source::Field, uint32_t(dbase_)};
      case ES5510::kSigreg: return {Source::Field, uint32_t(sigreg_)};
      case ES5510::kCmr: return {Source::Const, uint32_t(int32_t(int8_t(e_.CMR)))};
      case ES5510::kMinusOne: return {Source::Const, k24};
      case ES5510::kMin: return {Source::Const, kMinValue};
      case ES5510::kMax: return {Source::Const, kMaxValue};
      default: return {Source::Const, 0};  // the unused numbers and ZERO
    }
  }

  void Load(Reg r, const Source& s) {
    switch (s.kind) {
      case Source::Const: as_.MovImm(r, s.value); break;
      case Source::General: as_.Load(r, Register(uint8_t(s.value))); break;
      case Source::Serial:
        as_.LoadSigned16(r, Channel(int(s.value)));
        as_.ShiftImm(Shift::Shl, r, 8);
        break;
      case Source::Field: as_.Load(r, Mem{kSelf, int32_t(s.value)}); break;
      case Source::DelayIn: as_.Mov(r, kDelayIn); break;
      case Source::Slot: as_.Load(r, Io(s.value)); break;
    }
  }

  // Phases E and G: a latch kept in its slot takes its value now.
  void Latch(const Operand& o, size_t slot) {
    if (!o.snap) return;
    Operand now = o;
    now.snap = false;
    if (NeedsSnapshot(o)) {
      auto done = as_.NewLabel();
      if (o.reg == ES5510::kCcr) {
        as_.MovSigned8(RAX, kCcr);
      } else if (o.reg == ES5510::kMacL) {
        // Saturated: the extreme's low half.
        as_.Mov(RAX, kMac);
        as_.AluImm(Op::And, RAX, k24);
        as_.CmpMemImm(Io(offsetof(PassIO, saturated)), 0);
        as_.Jump(E, done);
        as_.Mov(RAX, kMac, true);
        as_.ShiftImm(Shift::Sar, RAX, 63, true);
        as_.AluImm(Op::And, RAX, k24);
      } else {
        as_.Mov(RAX, kMac, true);
        as_.ShiftImm(Shift::Sar, RAX, 24, true);
        as_.AluImm(Op::And, RAX, k24);
        as_.CmpMemImm(Io(offsetof(PassIO, saturated)), 0);
        as_.Jump(E, done);
        Limit(RAX, kMac, true);
      }
      as_.Bind(done);
    } else {
      const Source s = SourceOf(now, 0);
      if (s.kind == Source::Const) {
        as_.StoreImm(Io(slot), s.value);
        return;
      }
      if (s.kind == Source::DelayIn) {
        as_.Store(Io(slot), kDelayIn);
        return;
      }
      Load(RAX, s);
    }
    as_.Store(Io(slot), RAX);
  }

  // `dst` = the extreme of the sign of `of` (bit 23, or bit 63 with `wide`).
  void Limit(Reg dst, Reg of, bool wide) {
    as_.MovImm(dst, kMaxValue);
    as_.MovImm(R11, kMinValue);
    if (wide) {
      as_.Test(of, of, true);
      as_.Cmov(S, dst, R11);
    } else {
      as_.TestImm(of, kSign);
      as_.Cmov(NE, dst, R11);
    }
  }

  // The queue.
  void Push(Reg v) {
    if (fill_.Known()) {
      if (fill_.lo == 0) {
        as_.Mov(kQueue0, v);
      } else if (fill_.lo == 1) {
        as_.Mov(kQueue1, v);
      } else {
        as_.Mov(kQueue0, kQueue1);
        as_.Mov(kQueue1, v);
      }
    } else {
      as_.AluImm(Op::Cmp, kQueued, 2);
      as_.Cmov(E, kQueue0, kQueue1);
      as_.Test(kQueued, kQueued);
      as_.Cmov(E, kQueue0, v);
      as_.Cmov(NE, kQueue1, v);
      as_.AluImm(Op::Cmp, kQueued, 2);
      as_.AluImm(Op::Adc, kQueued, 0);
    }
    fill_.lo = std::min(fill_.lo + 1, 2);
    fill_.hi = std::min(fill_.hi + 1, 2);
  }
  void Pop() {
    as_.Mov(kQueue0, kQueue1);
    if (!fill_.Known()) {
      as_.AluImm(Op::Sub, kQueued, 1);
      as_.AluImm(Op::Adc, kQueued, 0);
    }
    fill_.lo = std::max(fill_.lo - 1, 0);
    fill_.hi = std::max(fill_.hi - 1, 0);
  }

  // A result in EDX (within 24 bits where `masked`) to its destination and
  // the queue. Scratch: RAX, R11.
  void Deliver(uint8_t dest, Dest kind, bool masked) {
    if (kind != Dest::Queue) {
      if (dest < 192) {
        if (masked) {
          as_.Store(Register(dest), RDX);
        } else {
          as_.Mov(R11, RDX);
          as_.AluImm(Op::And, R11, k24);
          as_.Store(Register(dest), R11);
        }
      } else if (serial_register(dest)) {
        as_.Mov(R11, RDX);
        if (!masked) as_.AluImm(Op::And, R11, k24);
        as_.ShiftImm(Shift::Shr, R11, 8);
        as_.Store16(Channel(dest - ES5510::kSer0R), R11);
      } else if (dest == ES5510::kMacL) {
        // The accumulator's bits 24-47 kept, the value below them.
        as_.Mov(RAX, kMac, true);
        as_.ShiftImm(Shift::Shr, RAX, 24, true);
        as_.ShiftImm(Shift::Shl, RAX, 40, true);
        as_.ShiftImm(Shift::Sar, RAX, 16, true);
        as_.Mov(R11, RDX);
        as_.AluImm(Op::And, R11, k24);
        as_.Alu(Op::Or, RAX, R11, true);
        as_.Mov(kMac, RAX, true);
      } else if (dest == ES5510::kMacH) {
        as_.Mov(RAX, RDX);
        as_.AluImm(Op::And, RAX, k24);
        as_.ShiftImm(Shift::Shl, RAX, 40, true);
        as_.ShiftImm(Shift::Sar, RAX, 16, true);
        as_.Mov(R11, kMac);
        as_.AluImm(Op::And, R11, k24);
        as_.Alu(Op::Or, RAX, R11, true);
        as_.Mov(kMac, RAX, true);
        as_.StoreImm(Io(offsetof(PassIO, saturated)), 0);
      } else if (dest == ES5510::kCcr) {
        as_.MovZero8(kCcr, RDX);
      }
    }
    if (kind != Dest::Register) Push(RDX);
  }

  // The hot path's delivery, and the same from a rare path that jumps back
  // to `join`; the queue's fill is the same after both.
  template <class Rare>
  void DeliverBoth(uint8_t dest, Dest kind, bool masked, bool flags, Assembler::Label rare, Rare&& form_rare) {
    const Fill before = fill_;
    Deliver(dest, kind, masked);
    if (flags) as_.Mov(kCcr, RCX);
    const Fill after = fill_;
    auto join = as_.NewLabel();
    as_.Bind(join);
    as_.Section(1);
    as_.Bind(rare);
    fill_ = before;
    form_rare();
    Deliver(dest, kind, false);
    if (flags) as_.Mov(kCcr, RCX);
    as_.Jump(join);
    as_.Section(0);
    fill_ = after;
  }

  // The operand's low 24 bits at the top of 32 bits.
  void LoadTop(Reg r, const Source& s) {
    if (s.kind == Source::Serial) {
      as_.LoadSigned16(r, Channel(int(s.value)));
      as_.ShiftImm(Shift::Shl, r, 16);
    } else if (s.kind == Source::Const) {
      as_.MovImm(r, s.value << 8);
    } else {
      Load(r, s);
      as_.ShiftImm(Shift::Shl, r, 8);
    }
  }

  // The operand's low 24 bits as a signed value times 256, in all 64 bits.
  void LoadSigned24Times256(Reg r, const Source& s) {
    if (s.kind == Source::Serial) {  // a channel reads as its 16 bits times 256
      as_.LoadSigned16(r, Channel(int(s.value)), true);
      as_.ShiftImm(Shift::Shl, r, 16, true);
      return;
    }
    if (s.kind == Source::Const) {
      as_.MovImmSigned(r, int32_t(uint32_t(signed24(s.value)) << 8));
      return;
    }
    Load(r, s);
    as_.ShiftImm(Shift::Shl, r, 8);
    as_.MovSigned32(r, r);
  }

  // Phase D: the product of the previous word's latched operands.
  void Product(const Decoded& p, const StepPlan& s, const Source& c, const Source& d) {
    const bool accumulate = p.flags & ES5510::kAccumulate;
    auto zero = [](const Source& x) { return x.kind == Source::Const && (x.value & k24) == 0; };
    if (zero(c) || zero(d)) {
      if (accumulate)
        as_.Mov(RAX, kMac, true);
      else
        as_.MovImm(RAX, 0);
    } else {
      LoadSigned24Times256(RAX, c);
      LoadSigned24Times256(RCX, d);
      as_.Imul(RAX, RCX);  // the product times 2^16
      const uint8_t down = uint8_t(16 - e_.MulShift);
      if (down) as_.ShiftImm(Shift::Sar, RAX, down, true);
    }
    // The sum in `value`: the accumulator itself where it is kept.
    Reg value = RAX;
    if (!zero(c) && !zero(d) && accumulate) {
      if (s.keep_mac) {
        as_.Alu(Op::Add, kMac, RAX, true);
        value = kMac;
      } else {
        as_.Alu(Op::Add, RAX, kMac, true);
      }
    } else if (s.keep_mac) {
      as_.Mov(kMac, RAX, true);
    }
    if (!s.out && !s.keep_sat) return;
    // Saturated: outside the 48-bit range, i.e. bits 47-63 not all alike.
    as_.Lea(RCX, Mem{value, 0, kRange, 0}, true);
    as_.ShiftImm(Shift::Shr, RCX, 48, true);
    auto rare = as_.NewLabel();
    as_.Jump(NE, rare);
    if (s.keep_sat) as_.StoreImm(Io(offsetof(PassIO, saturated)), 0);
    if (s.out) {
      as_.Mov(RDX, value, true);
      as_.ShiftImm(Shift::Sar, RDX, 24, true);
      as_.AluImm(Op::And, RDX, k24);
    }
    auto form_rare = [&] {
      if (s.keep_sat) as_.StoreImm(Io(offsetof(PassIO, saturated)), 1);
      if (s.out) Limit(RDX, value, true);
    };
    if (s.out) {
      DeliverBoth(p.mac_c, p.mul_kind, true, false, rare, form_rare);
    } else {
      auto join = as_.NewLabel();
      as_.Bind(join);
      as_.Section(1);
      as_.Bind(rare);
      form_rare();
      as_.Jump(join);
      as_.Section(0);
    }
  }

  // The addition s = p + q of EAX and ECX into EDX and the new CCR in ECX
  // (EAX is lost).
  void AdditionWithFlags() {
    as_.Lea(RDX, Mem{RAX, 0, RCX, 0});
    // V in bit 23 of R11: p and q of one sign, s of the other
    as_.Mov(R11, RAX);
    as_.Alu(Op::Xor, R11, RDX);
    as_.Alu(Op::Xor, RCX, RDX);
    as_.Alu(Op::And, R11, RCX);
    as_.Mov(RCX, kCcr);
    as_.AluImm(Op::And, RCX, 7);
    struct Bit {
      Reg from;
      bool with_v;
      uint8_t shift, bit;
    };
    // N (s bit 23), C (s bit 24), V, LT (N xor V)
    for (const Bit& b : {Bit{RDX, false, 16, 0x80}, Bit{RDX, false, 18, 0x40}, Bit{R11, false, 18, 0x20},
                         Bit{RDX, true, 19, 0x10}}) {
      as_.Mov(RAX, b.from);
      if (b.with_v) as_.Alu(Op::Xor, RAX, R11);
      as_.ShiftImm(Shift::Shr, RAX, b.shift);
      as_.AluImm(Op::And, RAX, b.bit);
      as_.Alu(Op::Or, RCX, RAX);
    }
    // Z: the whole 32-bit sum is 0
    as_.MovImm(RAX, 0);
    as_.Test(RDX, RDX);
    as_.Set(E, RAX);
    as_.ShiftImm(Shift::Shl, RAX, 3);
    as_.Alu(Op::Or, RCX, RAX);
  }

  // The extreme of the sign an overflowing addition had: the other sign
  // than the sum's in EDX (bit 23). Leaves ECX.
  void OverflowLimit() {
    as_.TestImm(RDX, kSign);
    as_.MovImm(RDX, kMinValue);
    as_.MovImm(RAX, kMaxValue);
    as_.Cmov(NE, RDX, RAX);
  }

  // Phase F: the previous word's ALU operation on its latched operands.
  void Operation(const Decoded& p, const StepPlan& s, const Source& a, const Source& b) {
    const uint8_t op = p.op, dest = AluDestination(p);
    const bool flags = s.flags;
    // The first operand straight into EDX where the operation works there.
    const bool into_rdx = op == MOV || op == AND || op == OR || op == XOR || op == ASR;
    const bool shifted_sum = (op == ADD || op == SUB) && !flags;  // loads its own operands
    if (op != END && !shifted_sum) Load(into_rdx ? RDX : RAX, a);
    if (is_two_operand(op) && !shifted_sum) Load(RCX, b);
    auto negate_rcx = [this] {
      as_.Neg(RCX);
      as_.AluImm(Op::And, RCX, k24);
    };
    bool masked = false;
    switch (op) {
      case ADD:
      case SUB: {
        auto rare = as_.NewLabel();
        if (flags) {
          if (op == SUB) negate_rcx();
          AdditionWithFlags();
          as_.TestImm(R11, kSign);
          as_.Jump(NE, rare);
          as_.AluImm(Op::And, RDX, k24);
          DeliverBoth(dest, p.alu_kind, true, flags, rare, [this] { OverflowLimit(); });
          return;
        }
        // Without the flags: the 24-bit sum at the top of 32 bits, where the
        // processor's own overflow is V and a shift down gives the sum's
        // low 24 bits (the negation of b there is the negation of its low
        // 24 bits).
        LoadTop(RDX, a);
        if (op == ADD && a.kind == b.kind && a.value == b.value) {
          as_.Alu(Op::Add, RDX, RDX);
        } else {
          LoadTop(RCX, b);
          if (op == SUB) as_.Neg(RCX);
          as_.Alu(Op::Add, RDX, RCX);
        }
        as_.Jump(O, rare);
        as_.ShiftImm(Shift::Shr, RDX, 8);
        DeliverBoth(dest, p.alu_kind, true, false, rare, [this] {
          // the extreme of a's sign, the other than the sum's
          as_.MovImm(RAX, kMaxValue);
          as_.Test(RDX, RDX);
          as_.MovImm(RDX, kMinValue);
          as_.Cmov(S, RDX, RAX);
        });
        return;
      }
      case ADDU:
      case SUBU:
      case CMP:
      case DIFF:
        if (op == SUBU || op == CMP) negate_rcx();
        if (op == DIFF) {
          as_.Mov(RCX, RAX);
          negate_rcx();
          as_.MovImm(RAX, kMaxValue);
        }
        if (flags)
          AdditionWithFlags();
        else
          as_.Lea(RDX, Mem{RAX, 0, RCX, 0});
        if (op == CMP) {
          Load(RDX, a);  // the result is the first operand
        } else {
          as_.AluImm(Op::And, RDX, k24);
          masked = true;
        }
        break;
      case AND:
      case OR:
      case XOR:
        as_.Alu(op == AND ? Op::And : op == OR ? Op::Or : Op::Xor, RDX, RCX);
        break;
      case ABS:
        as_.Mov(RDX, RAX);
        as_.AluImm(Op::Xor, RDX, k24);
        as_.TestImm(RAX, kSign);
        as_.Cmov(E, RDX, RAX);
        break;
      case MOV: break;
      case ASL2:
      case ASL8: {
        as_.Mov(RDX, RAX);
        as_.ShiftImm(Shift::Shl, RDX, op == ASL2 ? 2 : 8);
        as_.Mov(R11, RDX);
        as_.Alu(Op::Xor, R11, RAX);
        as_.TestImm(R11, kSign);
        auto rare = as_.NewLabel();
        as_.Jump(NE, rare);
        if (flags) {
          as_.Mov(RCX, kCcr);
          as_.AluImm(Op::And, RCX, uint8_t(~ES5510::kFlagV));
        }
        DeliverBoth(dest, p.alu_kind, false, flags, rare, [this, flags] {
          Limit(RDX, RAX, false);
          if (flags) {
            as_.Mov(RCX, kCcr);
            as_.AluImm(Op::Or, RCX, ES5510::kFlagV);
          }
        });
        return;
      }
      case LS15:
        as_.Mov(RDX, RAX);
        as_.AluImm(Op::And, RDX, 0xFF);
        as_.ShiftImm(Shift::Shl, RDX, 15);
        masked = true;
        break;
      case ASR:
        as_.Mov(R11, RDX);
        as_.AluImm(Op::And, R11, kSign);
        as_.ShiftImm(Shift::Sar, RDX, 1);
        as_.Alu(Op::Or, RDX, R11);
        break;
      default:  // END
        as_.MovImm(RDX, 0);
        masked = true;
        break;
    }
    Deliver(dest, p.alu_kind, masked);
    if (flags) as_.Mov(kCcr, RCX);
  }

  // Phase B: this step's address into its slot, or (`keep` false) into
  // EAX alone.
  void Address(int k, const Decoded& w, bool keep = true) {
    if (k < ES5510::kRegisters) {
      as_.Load(RAX, Register(uint8_t(k)));  // 24 bits (RunCompiled checks)
    } else {
      as_.MovImm(RAX, 0);
    }
    const uint32_t high = e_.MemHighMask, words = ES5510::kDelayWords - 1;
    static_assert(ES5510::kDelayWords - 1 <= k24);
    const uint8_t shift = e_.MemShift;
    switch (Space(w.ram_space)) {
      case Space::Delay: {
        // (DBASE + offset) mod the ring of DLENGTH + 2^n words
        const uint32_t ring = e_.DelayLength + e_.MemIncrement;
        as_.Alu(Op::Add, RAX, kDbase);
        if ((ring & (ring - 1)) == 0) {
          as_.AluImm(Op::And, RAX, ring - 1);
        } else if (ring > k24) {
          // The sum of two 24-bit values passes the ring at most once.
          as_.Lea(RCX, Mem{RAX, -int32_t(ring)});
          as_.AluImm(Op::Cmp, RAX, ring);
          as_.Cmov(AE, RAX, RCX);
        } else {
          // x mod ring by multiplication: the low 64 bits of x times
          // 2^64 / ring, times ring, give the remainder in the high 64.
          as_.Mov(RCX, kRing, true);
          as_.Imul(RCX, RAX);
          as_.MovImm(RAX, ring);
          as_.Mul(RCX);
          as_.Mov(RAX, RDX);
        }
        if (ring <= (1u << 24) && shift >= 4) {
          // Below 2^24, so that the shift leaves 20 bits.
          as_.ShiftImm(Shift::Shr, RAX, shift);
          if (keep) as_.Store(Slot(k), RAX);
          return;
        }
        break;
      }
      case Space::TableA: as_.AluMem(Op::Add, RAX, Mem{kSelf, abase_}); break;
      case Space::TableB: as_.AluMem(Op::Add, RAX, Mem{kSelf, bbase_}); break;
      case Space::Io:
        as_.AluImm(Op::And, RAX, 0xFFFFF0);
        if (keep) as_.Store(Slot(k), RAX);
        return;
    }
    // ((x & high) >> n) & words, where high is k24 less its low n bits.
    if (shift) as_.ShiftImm(Shift::Shr, RAX, shift);
    as_.AluImm(Op::And, RAX, (high >> shift) & words);
    if (keep) as_.Store(Slot(k), RAX);
  }

  // The address of step j in EAX: formed now, or from its slot.
  void UsedAddress(int j) {
    if (j >= 0 && plan_[size_t(j)].address_at_use)
      Address(j, Word(j), false);
    else
      SlotAddress(j);
  }

  // The address of step j from its slot; a stage from before the pass is
  // bounded again.
  void SlotAddress(int j) {
    as_.Load(RAX, Slot(j));
    if (j < 0) as_.AluImm(Op::And, RAX, ES5510::kDelayWords - 1);
  }

  void Emit() {
    for (Reg r : {RBX, RBP, R12, R13, R14, R15}) as_.Push(r);
    as_.Lea(kSelf, Mem{RDI, bias_}, true);
    as_.Mov(kIo, RSI, true);
    as_.Load(kMac, Io(offsetof(PassIO, mac)), true);
    as_.Load(kDelayIn, Io(offsetof(PassIO, delay_in)));
    as_.Load(kCcr, Io(offsetof(PassIO, ccr)));
    as_.Load(kDbase, Mem{kSelf, dbase_});
    as_.MovImm64(kRing, ~uint64_t(0) / (e_.DelayLength + e_.MemIncrement) + 1);
    as_.MovImm64(kRange, uint64_t(1) << 47);
    as_.Load(kQueue0, Io(offsetof(PassIO, queue0)));
    as_.Load(kQueue1, Io(offsetof(PassIO, queue1)));
    as_.Load(kQueued, Io(offsetof(PassIO, queued)));
    fill_ = Fill{e_.DelayOut.count, e_.DelayOut.count};

    Source c{Source::Slot, offsetof(PassIO, mul_c)}, d{Source::Slot, offsetof(PassIO, mul_d)};
    Source a{Source::Slot, offsetof(PassIO, alu_a)}, b{Source::Slot, offsetof(PassIO, alu_b)};
    for (int k = 0; k <= last_; ++k) {
      const StepPlan& s = plan_[size_t(k)];
      const Decoded& w = Word(k);
      const Decoded& p = Word(k - 1);
      const Decoded& q = Word(k - 2);
      // A
      if (s.read) {
        if (q.delay_read == 2) {
          UsedAddress(k - 2);
          as_.LoadSigned16(kDelayIn, DelayWord(RAX));
          as_.ShiftImm(Shift::Shl, kDelayIn, 8);
        } else {
          as_.MovImm(kDelayIn, 0);
        }
      }
      // B
      if (s.address && !s.address_at_use) Address(k, w);
      // C
      if (s.cond == Known::Dynamic) {
        as_.MovImm(RAX, 0);
        as_.TestImm(kCcr, cmr_mask_);
        as_.Set(cmr_inverted_ ? NE : E, RAX);
        as_.Store(Cond(k), RAX);
      }
      // D-G: the previous word's work, where its condition held.
      Gated(k, s, p, [&] {
        if (s.product) Product(p, s, c, d);
      });
      Latch(s.c, offsetof(PassIO, mul_c));
      Latch(s.d, offsetof(PassIO, mul_d));
      c = SourceOf(s.c, offsetof(PassIO, mul_c));
      d = SourceOf(s.d, offsetof(PassIO, mul_d));
      Gated(k, s, p, [&] {
        if (s.alu) Operation(p, s, a, b);
      });
      if (s.latch_ab) {
        Latch(s.a, offsetof(PassIO, alu_a));
        Latch(s.b, offsetof(PassIO, alu_b));
        a = SourceOf(s.a, offsetof(PassIO, alu_a));
        b = SourceOf(s.b, offsetof(PassIO, alu_b));
      }
      // H
      if (p.delay_write) {
        if (p.delay_write == 2) {
          UsedAddress(k - 1);
          as_.Mov(RCX, kQueue0);
          as_.ShiftImm(Shift::Shr, RCX, 8);
          as_.Store16(DelayWord(RAX), RCX);
        }
        Pop();
      }
    }

    const Known cond = plan_[size_t(last_)].cond;
    as_.Store(Io(offsetof(PassIO, mac)), kMac, true);
    as_.Store(Io(offsetof(PassIO, delay_in)), kDelayIn);
    as_.Store(Io(offsetof(PassIO, ccr)), kCcr);
    if (cond == Known::Dynamic) {
      as_.Load(RAX, Cond(last_));
      as_.Store(Io(offsetof(PassIO, enabled)), RAX);
    } else
      as_.StoreImm(Io(offsetof(PassIO, enabled)), cond == Known::True ? 1 : 0);
    as_.Store(Io(offsetof(PassIO, queue0)), kQueue0);
    as_.Store(Io(offsetof(PassIO, queue1)), kQueue1);
    if (fill_.Known())
      as_.StoreImm(Io(offsetof(PassIO, queued)), uint32_t(fill_.lo));
    else
      as_.Store(Io(offsetof(PassIO, queued)), kQueued);
    for (Reg r : {R15, R14, R13, R12, RBP, RBX}) as_.Pop(r);
    as_.Ret();
  }

  // Work of the previous word that runs only where its condition held.
  template <class Work>
  void Gated(int k, const StepPlan& s, const Decoded& p, Work&& work) {
    if (s.enabled == Known::False) return;
    if (s.enabled == Known::True) {
      work();
      return;
    }
    const Fill before = fill_;
    const bool pushes = p.mul_kind != Dest::Register || p.alu_kind != Dest::Register;
    if (pushes && before.Known()) as_.MovImm(kQueued, uint32_t(before.lo));
    auto skip = as_.NewLabel();
    as_.CmpMemImm(Cond(k - 1), 0);
    as_.Jump(E, skip);
    work();
    if (pushes && fill_.Known() && !(fill_ == before)) as_.MovImm(kQueued, uint32_t(fill_.lo));
    as_.Bind(skip);
    fill_ = Fill{std::min(before.lo, fill_.lo), std::max(before.hi, fill_.hi)};
  }

  const ES5510& e_;
  Assembler as_;
  std::vector<StepPlan> plan_;
  Fill fill_;
  int last_ = 0;
  int32_t bias_ = 0, regs_ = 0, serial_ = 0, memory_ = 0, dbase_ = 0, abase_ = 0, bbase_ = 0, sigreg_ = 0;
  uint8_t cmr_mask_ = 0;
  bool cmr_inverted_ = false;
};

std::shared_ptr<ES5510::CompiledPass> compile_pass(const ES5510& e) {
  std::vector<uint8_t> code = PassCompiler(e).Compile();
  if (code.empty()) return nullptr;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t size = (code.size() + page - 1) / page * page;
  void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  std::memcpy(at, code.data(), code.size());
  if (mprotect(at, size, PROT_READ | PROT_EXEC) != 0) {
    munmap(at, size);
    return nullptr;
  }
  auto pass = std::make_shared<ES5510::CompiledPass>();
  pass->code = at;
  pass->size = size;
  pass->key = ES5510::CompiledPass::Key::Of(e);
  return pass;
}

#else

std::shared_ptr<ES5510::CompiledPass> compile_pass(const ES5510&) { return nullptr; }

#endif

}  // namespace

int ES5510::CompiledPassSteps() const {
  return CompiledSteps > 0 ? std::min<int>(CompiledSteps, RunLength[0]) : RunLength[0];
}

bool ES5510::CompiledPassApplies(int32_t left) {
  if (!UseCompiledPass || RunState != kRunning || PC != 0 || left < CompiledPassSteps()) return false;
  if (LatchedFrom[0] != Pred[0] || LatchedFrom[1] != Pred[uint8_t(LatchedFrom[0])]) return false;
  if (DelayLength > k24 || DBASE > k24 || ABASE > k24 || BBASE > k24 || MemIncrement > (1u << 24) ||
      MemHighMask > k24)
    return false;
  if (DelayOut.count < 0 || DelayOut.count > 2) return false;
  // The code reads the general registers as 24-bit values.
  uint32_t high = 0;
  for (uint32_t r : GeneralRegisters) high |= r;
  if (high > k24) return false;
  std::shared_ptr<CompiledPass>& pass = Compiled[DelayOut.count];
  if (pass && pass->For(*this)) return true;
  if (Compilations >= kMaxCompilations) return false;
  ++Compilations;
  pass = compile_pass(*this);
  if (!pass) Compilations = kMaxCompilations;  // not a program the compiler takes
  return pass != nullptr;
}

int32_t ES5510::RunCompiled(int32_t left, bool& ended) {
  PassIO io;
  io.mac = MacAccumulator;
  io.saturated = MacSaturated;
  io.delay_in = uint32_t(DelayIn);
  io.ccr = CCR;
  io.enabled = Alu.enabled;
  io.cond[1] = Alu.enabled;  // step -1's
  io.queue0 = DelayOut.value[0], io.queue1 = DelayOut.value[1], io.queued = DelayOut.count;
  io.alu_a = Alu.a, io.alu_b = Alu.b, io.mul_c = Mul.c, io.mul_d = Mul.d;
  io.address[0] = MemSecondPrevious.address, io.address[1] = MemPrevious.address, io.address[2] = MemCurrent.address;
  const CompiledPass& pass = *Compiled[DelayOut.count];
  reinterpret_cast<PassCode>(pass.code)(this, &io);

  const int last = pass.key.steps - 1;
  left -= last + 1;
  const uint8_t l1 = uint8_t(last), l2 = Pred[l1], l3 = Pred[l2];
  const Decoded& d1 = Program[l1];
  if (d1.op == es5510::END) {
    EndPass();
    ended = true;
    PC = RunState == kRunning ? 0 : uint8_t(l1 + 1);
  } else {
    PC = uint8_t(l1 + 1);
  }
  MacAccumulator = io.mac;
  MacSaturated = io.saturated != 0;
  DelayIn = int32_t(io.delay_in);
  CCR = uint8_t(io.ccr);
  DelayOut.value[0] = io.queue0, DelayOut.value[1] = io.queue1, DelayOut.count = io.queued;
  auto address = [&io, last](int back) { return io.address[((last - back) % 3 + 3) % 3]; };
  SetLatches(l1, l2, l3, address(0), address(1), address(2), io.alu_a, io.alu_b, io.mul_c, io.mul_d,
             io.enabled != 0);
  return left;
}
