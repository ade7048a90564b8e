// The word-by-word interpreter: each step takes its instruction word apart
// and runs the pipeline as the datasheet describes it. One step fetches an
// instruction, finishes the multiplier and ALU work of the instruction
// before it and completes the delay-memory accesses of the two instructions
// before that; the order of these effects inside a step decides when a
// program sees a result. Execute runs the decoded form of the same program
// (execute.cpp), which must give the same state after every step; this one
// is what the tests hold it to.
#include "dsp/es5510/alu.h"
#include "dsp/es5510/es5510.h"

namespace {

using namespace es5510;

// Register reads and writes of a step: the general registers directly, the
// internal ones through ReadRegister / WriteRegister.
inline uint32_t read_operand(const ES5510& e, uint8_t reg) {
  return reg < ES5510::kRegisters ? e.GeneralRegisters[reg] : e.ReadRegister(reg);
}
inline void write_result(ES5510& e, uint8_t reg, uint32_t value) {
  if (reg < ES5510::kRegisters)
    e.GeneralRegisters[reg] = value & k24;
  else
    e.WriteRegister(reg, value);
}

}  // namespace

uint32_t ES5510::DelayAddress(uint32_t o) const { return delay_address(*this, o); }

uint32_t ES5510::TableAddress(uint32_t base, uint32_t o) const { return table_address(*this, base, o); }

void ES5510::Interpret(int32_t steps) {
  for (int16_t& pc : LatchedFrom) pc = -1;  // not followed here
  StepsLeft = steps;
  if (steps <= 0) return;
  bool ended = false;
  while (StepsLeft > 0 && !ended) {
    Step(ended);
    --StepsLeft;
  }
}

void ES5510::StepHalted() {
  if (HaltLine) {
    HostControl |= kHaltedStatus;
  } else {
    PC = 0;
    HostControl &= uint8_t(~kHaltedStatus);
    RunState = kRunning;
  }
}

void ES5510::EndPass() {
  if (HaltLine) {
    HostControl |= kHaltedStatus;
    RunState = kHalted;
  }
  if (!(HostControl & kHoldDbase)) {
    const int64_t next = int64_t(DBASE) - MemIncrement;
    DBASE = next < 0 ? DelayLength : uint32_t(next);
  }
}

void ES5510::Step(bool& ended) {
  if (RunState == kHalted) {
    StepHalted();
    return;
  }

  // 1-2. Shift the memory stages; fetch.
  MemSecondPrevious = MemPrevious;
  MemPrevious = MemCurrent;
  const uint64_t w = PC < kInstructions ? InstructionMemory[PC] : kEmptyWord;
  const uint8_t op = alu_op(w);
  const Route route = kRoutes[routing(w)];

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
    if (Mul.kind != Dest::Queue) write_result(*this, Mul.dest, out);
    if (Mul.kind != Dest::Register) DelayOut.Push(int32_t(out));
  }

  // 7. Latch this instruction's multiplier.
  Mul.c = route.mul_from_delay ? uint32_t(DelayIn) : read_operand(*this, es5510::mac_c(w));
  Mul.d = read_operand(*this, es5510::mac_d(w));
  Mul.dest = es5510::mac_c(w);
  Mul.kind = route.mul_dest;
  Mul.accumulate = es5510::accumulate(w);
  Mul.enabled = condition;

  // 8. ALU of the previous instruction.
  if (Alu.enabled) {
    uint8_t ccr = CCR;
    const uint32_t result = alu(Alu.op, Alu.a, Alu.b, ccr);
    if (Alu.kind != Dest::Queue) write_result(*this, Alu.dest, result);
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
    EndPass();
    if (RunState == kRunning) PC = 255;
    ended = true;
  } else if (is_two_operand(op)) {
    Alu.a = route.alu_from_delay ? uint32_t(DelayIn) : read_operand(*this, es5510::alu_a(w));
    Alu.b = read_operand(*this, es5510::alu_b(w));
  } else {
    Alu.a = route.alu_from_delay ? uint32_t(DelayIn) : read_operand(*this, es5510::alu_b(w));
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
