// The decoded program's step loop: the pipeline of interpret.cpp, step for
// step in the same order, over the records of decode.cpp.
//
// What a latch holds that its word fixed (operation, destinations, routing,
// memory-access kind) is not copied from stage to stage: the loop keeps the
// program counters of the last three steps and reads those fields from
// their records, so that only the values a step computes (operands, the
// condition, addresses, the accumulator, DelayIn, CCR, the queue) stay in
// locals. They go back into the object when the call ends and around an
// internal register's read or write. The latches are tied to records
// through LatchedFrom; where that is not known, the word-by-word step of
// interpret.cpp runs until it is.
//
// A run of one repeated word (the words past the 160, a program's padding, a
// program of zeros) whose step, with the pipeline full of that word, leaves
// the state it can change as it found it, changes nothing more but DelayIn
// and the memory stages to the end of the run: the rest of the run is taken
// in one move.
#include <algorithm>
#include <cstring>

#include "dsp/es5510/alu.h"
#include "dsp/es5510/es5510.h"

namespace {

using namespace es5510;
using Decoded = ES5510::Decoded;

// The values of the running state that change from step to step.
struct Live {
  int64_t mac;
  bool saturated;
  int32_t delay_in;
  uint8_t ccr;

  void Save(ES5510& e) const {
    e.MacAccumulator = mac;
    e.MacSaturated = saturated;
    e.DelayIn = delay_in;
    e.CCR = ccr;
  }
  void Take(const ES5510& e) {
    mac = e.MacAccumulator;
    saturated = e.MacSaturated;
    delay_in = e.DelayIn;
    ccr = e.CCR;
  }
};

// An internal register (192-255) as the object's register access reads it,
// with the live values in place of the object's.
struct RegisterView {
  const uint32_t* GeneralRegisters;
  const int16_t* Serial;
  int64_t MacAccumulator;
  bool MacSaturated;
  int32_t DelayIn;
  uint32_t DelayLength, ABASE, BBASE, DBASE, SignalRegister;
  uint8_t CCR, CMR;
};

inline uint32_t read_internal(const ES5510& e, uint8_t reg, const Live& live) {
  const RegisterView v{e.GeneralRegisters, e.Serial,  live.mac, live.saturated,   live.delay_in, e.DelayLength,
                       e.ABASE,            e.BBASE,   e.DBASE,  e.SignalRegister, live.ccr,      e.CMR};
  return read_register(v, reg);
}

// A write to one, through the object's own access, with the live values put
// in place for it and taken back.
[[gnu::noinline]] Live write_internal(ES5510& e, uint8_t reg, uint32_t value, Live live) {
  live.Save(e);
  e.WriteRegister(reg, value);
  live.Take(e);
  return live;
}

// Register numbers that ignore writes, and those of the serial channels.
inline bool constant_register(uint8_t reg) { return reg >= ES5510::kMinusOne || (reg >= 192 && reg < ES5510::kSer0R); }
inline bool serial_register(uint8_t reg) { return reg >= ES5510::kSer0R && reg < ES5510::kSer0R + 8; }

inline uint32_t read_operand(ES5510& e, uint8_t reg, const Live& live) {
  if (reg < ES5510::kRegisters) [[likely]]
    return e.GeneralRegisters[reg];
  return read_internal(e, reg, live);
}

// The fields the addresses and the condition are made of: only an
// internal register's write changes them inside a pass (and END, DBASE).
struct Fixed {
  uint32_t DelayLength, MemIncrement, MemHighMask, ABASE, BBASE, DBASE, MulShift;
  uint8_t MemShift, CMR;

  static Fixed Of(const ES5510& e) {
    return Fixed{e.DelayLength, e.MemIncrement, e.MemHighMask, e.ABASE, e.BBASE, e.DBASE, e.MulShift, e.MemShift, e.CMR};
  }
};

inline void write_result(ES5510& e, uint8_t reg, uint32_t value, Live& live, Fixed& fixed) {
  if (reg < ES5510::kRegisters) [[likely]] {
    e.GeneralRegisters[reg] = value & k24;
  } else if (serial_register(reg)) {
    e.Serial[reg - ES5510::kSer0R] = int16_t((value & k24) >> 8);
  } else if (!constant_register(reg)) {
    live = write_internal(e, reg, value, live);
    fixed = Fixed::Of(e);
  }
}

inline uint32_t access_address(const Fixed& m, const Decoded& d, uint32_t o) {
  switch (Space(d.ram_space)) {
    case Space::Delay: return delay_address(m, o);
    case Space::TableA: return table_address(m, m.ABASE, o);
    case Space::TableB: return table_address(m, m.BBASE, o);
    default: return o & 0xFFFFF0;
  }
}

inline uint32_t offset_of(const ES5510& e, uint32_t pc) {
  return pc < uint32_t(ES5510::kRegisters) ? e.GeneralRegisters[pc] & k24 : 0;
}

// Step 3: what the access of `d` at `address`, two steps back, gives DelayIn.
inline void delay_read(const ES5510& e, const Decoded& d, uint32_t address, Live& live) {
  if (d.delay_read == 2)
    live.delay_in = int32_t(e.DelayMemory[address]) * 256;
  else if (d.delay_read == 1)
    live.delay_in = 0;
}

// What a step of a steady word can change (decode.cpp): the accumulator,
// CCR, the latched operands and condition and its two destinations.
struct Steady {
  int64_t mac;
  uint32_t a, b, c, d, mul_result, alu_result;
  bool saturated, enabled;
  uint8_t ccr;

  static Steady Of(const ES5510& e, const Decoded& w, const Live& live, uint32_t a, uint32_t b, uint32_t c,
                   uint32_t d, bool enabled) {
    auto value = [&e](uint8_t reg) { return reg < ES5510::kRegisters ? e.GeneralRegisters[reg] : 0; };
    return Steady{live.mac, a, b, c, d, value(w.mac_c), value(w.alu_dest), live.saturated, enabled, live.ccr};
  }
  bool operator==(const Steady&) const = default;
};

// Everything a pass of settled words reads or changes but the general
// registers (kept apart in SettledRegisters), byte for byte: the serial
// channels where a word reads one, the running state and the latches. Such words read the
// delay memory only into DelayIn, which none of them reads: the run is
// skipped only where its last read (that of the word three before) is
// none.
size_t settled_image(const ES5510& e, uint8_t* out) {
  size_t at = 0;
  auto put = [&](const auto& v) {
    std::memcpy(out + at, &v, sizeof v);
    at += sizeof v;
  };
  put(e.MacAccumulator), put(e.MacSaturated), put(e.DelayIn);
  put(e.MemShift), put(e.MemHighMask), put(e.MemIncrement), put(e.DelayLength), put(e.ABASE), put(e.BBASE);
  put(e.DBASE), put(e.SignalRegister), put(e.MulShift), put(e.CCR), put(e.CMR), put(e.PC), put(e.RunState);
  put(e.DelayOut.value), put(e.DelayOut.count);
  put(e.Alu.op), put(e.Alu.a), put(e.Alu.b), put(e.Alu.dest), put(e.Alu.kind), put(e.Alu.enabled);
  put(e.Alu.update_ccr), put(e.Mul.c), put(e.Mul.d), put(e.Mul.dest), put(e.Mul.kind), put(e.Mul.accumulate);
  put(e.Mul.enabled);
  for (const ES5510::MemStage* m : {&e.MemCurrent, &e.MemPrevious, &e.MemSecondPrevious})
    put(m->address), put(m->io), put(m->kind);
  put(e.LatchedFrom);
  if (e.SettledReadsSerial) put(e.Serial);
  return at;
}

}  // namespace

int32_t ES5510::RunDecoded(int32_t left) {
  const Decoded* const program = Program;
  Live live;
  live.Take(*this);
  Fixed fixed = Fixed::Of(*this);
  DelayQueue queue = DelayOut;
  // The latches: program counters and addresses of the last three steps
  // (1 the latest), and the values the latest step latched.
  uint8_t pc1 = uint8_t(LatchedFrom[0]), pc2 = uint8_t(LatchedFrom[1]);
  int16_t pc3 = LatchedFrom[2];
  uint32_t address1 = MemCurrent.address, address2 = MemPrevious.address, address3 = MemSecondPrevious.address;
  uint32_t alu_a = Alu.a, alu_b = Alu.b, mul_c = Mul.c, mul_d = Mul.d;
  bool enabled = Alu.enabled;
  uint8_t pc = PC;

  while (left > 0) {
    const Decoded& d = program[pc];
    const Decoded& prev = program[pc1];
    const uint16_t f = d.flags;

    // A steady word repeated since two steps: what this step would change,
    // to see whether it changes it.
    const bool repeated = (f & kSteady) && pc >= d.run_first + 2 && pc < d.run_last && pc1 == uint8_t(pc - 1) &&
                          pc2 == uint8_t(pc - 2);
    Steady before;
    if (repeated) before = Steady::Of(*this, d, live, alu_a, alu_b, mul_c, mul_d, enabled);

    // 3. The read of the instruction two before reaches DelayIn.
    delay_read(*this, program[pc2], address2, live);

    // 4. This instruction's access, at the offset in its own register.
    const uint32_t address = access_address(fixed, d, offset_of(*this, pc));

    // 5. The condition, against the flags as they are now.
    bool condition = true;
    if (f & kConditional) {
      const uint8_t mask = live.ccr & fixed.CMR & 0xF8;
      condition = (fixed.CMR & 0x04) ? mask != 0 : mask == 0;
    }

    // 6. The previous instruction's product.
    if (enabled) {
      int64_t r = signed24(mul_c) * signed24(mul_d) * (int64_t(1) << fixed.MulShift);
      if (prev.flags & kAccumulate) r = int64_t(uint64_t(r) + uint64_t(live.mac));
      live.saturated = uint64_t(r - kMac48Min) >> 48 != 0;
      live.mac = r;
      const uint32_t out = live.saturated ? (r < 0 ? kMinValue : kMaxValue) : uint32_t(r >> 24) & k24;
      if (prev.mul_kind != Dest::Queue) write_result(*this, prev.mac_c, out, live, fixed);
      if (prev.mul_kind != Dest::Register) queue.Push(int32_t(out));
    }

    // 7. This instruction's multiplier operands.
    mul_c = (f & kMulFromDelay) ? uint32_t(live.delay_in) : read_operand(*this, d.mac_c, live);
    mul_d = read_operand(*this, d.mac_d, live);

    // 8. The previous instruction's ALU operation.
    if (enabled) {
      uint8_t ccr = live.ccr;
      const uint32_t result = alu(prev.op, alu_a, alu_b, ccr);
      if (prev.alu_kind != Dest::Queue) write_result(*this, prev.alu_dest, result, live, fixed);
      if (prev.alu_kind != Dest::Register) queue.Push(int32_t(result));
      if (prev.flags & kUpdateCcr) live.ccr = ccr;
    }

    // 10. This instruction's ALU operands (none for END).
    if (!(f & kEndWord)) {
      alu_a = (f & kAluFromDelay) ? uint32_t(live.delay_in) : read_operand(*this, d.alu_x, live);
      alu_b = (f & kTwoOperand) ? read_operand(*this, d.alu_b, live) : 0;
    }

    // 11. The previous instruction's write takes the oldest queued value.
    if (prev.delay_write) {
      if (prev.delay_write == 2) DelayMemory[address1] = int16_t(uint32_t(queue.value[0]) >> 8);
      queue.Pop();
    }

    // 9. The latches now hold this instruction.
    enabled = condition;
    pc3 = pc2;
    pc2 = pc1;
    pc1 = pc;
    address3 = address2;
    address2 = address1;
    address1 = address;
    --left;

    if (f & kEndWord) {
      EndPass();
      pc = RunState == kRunning ? 0 : uint8_t(pc + 1);
      break;
    }
    pc = uint8_t(pc + 1);

    // A step that left the state as it found it: so will the rest of the
    // run, whose steps only read memory into DelayIn and move the memory
    // stages.
    if (repeated && left > 0 && before == Steady::Of(*this, d, live, alu_a, alu_b, mul_c, mul_d, enabled)) {
      const uint32_t count = std::min(uint32_t(d.run_last - pc + 1), uint32_t(left));
      for (uint32_t j = count > 3 ? count - 3 : 0; j < count; ++j) {
        const uint8_t at = uint8_t(pc + j);
        delay_read(*this, d, address2, live);
        pc3 = pc2;
        pc2 = pc1;
        pc1 = at;
        address3 = address2;
        address2 = address1;
        address1 = access_address(fixed, d, offset_of(*this, at));
      }
      pc = uint8_t(pc + count);
      left -= int32_t(count);
    }
  }

  // Back into the object.
  live.Save(*this);
  DelayOut = queue;
  PC = pc;
  SetLatches(pc1, pc2, pc3, address1, address2, address3, alu_a, alu_b, mul_c, mul_d, enabled);
  return left;
}

void ES5510::SetLatches(uint8_t pc1, uint8_t pc2, int16_t pc3, uint32_t address1, uint32_t address2,
                        uint32_t address3, uint32_t alu_a, uint32_t alu_b, uint32_t mul_c, uint32_t mul_d,
                        bool enabled) {
  const Decoded& l1 = Program[pc1];
  const Decoded& l2 = Program[pc2];
  Alu = AluStage{l1.op, alu_a, alu_b, l1.alu_dest, l1.alu_kind, enabled, bool(l1.flags & kUpdateCcr)};
  Mul = MulStage{mul_c, mul_d, l1.mac_c, l1.mul_kind, bool(l1.flags & kAccumulate), enabled};
  MemCurrent = MemStage{address1, l1.ram_space == 3, l1.ram_kind};
  MemPrevious = MemStage{address2, l2.ram_space == 3, l2.ram_kind};
  if (pc3 >= 0) {
    const Decoded& l3 = Program[uint8_t(pc3)];
    MemSecondPrevious = MemStage{address3, l3.ram_space == 3, l3.ram_kind};
  }
  LatchedFrom[0] = pc1;
  LatchedFrom[1] = pc2;
  LatchedFrom[2] = pc3;
}

void ES5510::Execute(int32_t steps) {
  StepsLeft = steps;
  if (steps <= 0) return;
  if (ProgramChanged || DecodedFor != this) DecodeProgram();
  int32_t left = steps;
  while (left > 0) {
    if (RunState == kHalted) {
      StepHalted();
      --left;
      continue;
    }
    if (LatchedFrom[0] < 0 || LatchedFrom[1] < 0) {
      // Latches of unknown words: one step word by word.
      const int16_t pc = PC;
      bool ended = false;
      Step(ended);
      LatchedFrom[2] = LatchedFrom[1];
      LatchedFrom[1] = LatchedFrom[0];
      LatchedFrom[0] = pc;
      --left;
      if (ended) break;
      continue;
    }
    if (WholePassSettled && left >= 256 && LatchedFrom[0] == uint8_t(PC - 1) && LatchedFrom[1] == uint8_t(PC - 2) &&
        Program[uint8_t(PC - 3)].delay_read != 2) {
      // 256 steps around the program, whose last read is no delay-memory
      // read: skipped where the last such run found and left this same
      // state.
      uint8_t image[kSettledImageBytes];
      const size_t size = settled_image(*this, image);
      if (SettledImageValid && std::memcmp(image, SettledImage, size) == 0 &&
          std::memcmp(GeneralRegisters, SettledRegisters, sizeof GeneralRegisters) == 0) {
        left -= 256;
        continue;
      }
      uint32_t registers[kRegisters];
      std::memcpy(registers, GeneralRegisters, sizeof registers);
      const int32_t rest = left - 256;
      left = RunDecoded(256) + rest;
      std::memcpy(SettledRegisters, GeneralRegisters, sizeof SettledRegisters);
      SettledImageValid = settled_image(*this, SettledImage) == size && std::memcmp(image, SettledImage, size) == 0 &&
                          std::memcmp(registers, SettledRegisters, sizeof registers) == 0;
      continue;
    }
    if (CompiledPassApplies(left)) {
      bool ended = false;
      left = RunCompiled(left, ended);
      if (ended) break;
      continue;
    }
    if (Specialisable()) {
      bool ended = false;
      left = RunSpecialised(left, ended);
      if (ended) break;
      continue;
    }
    left = RunDecoded(left);  // to END or the last step
    break;
  }
  StepsLeft = left;
}
