// The decoded program: every program counter's word taken apart once into
// the record the step loop of execute.cpp runs, so that a step reads no
// instruction fields and looks up no table. Decoding depends on the words
// alone; it is done again only after a program word changed.
#include "dsp/es5510/alu.h"
#include "dsp/es5510/es5510.h"

namespace {

using namespace es5510;

// A word that, run again and again, computes from nothing that moves with
// the program counter and changes nothing outside the state the step loop
// compares (execute.cpp): no DelayIn operand, no queue, no memory write,
// and results only to general registers, MACL/MACH, CCR or the ignored
// numbers. A run of such words that leaves that state as it found it once
// leaves it so to the end of the run.
bool steady_operand(uint8_t reg) { return reg != ES5510::kDil; }
bool steady_destination(uint8_t reg) {
  return reg < 234 || reg == ES5510::kMacL || reg == ES5510::kMacH || reg == ES5510::kCcr || reg >= ES5510::kMinusOne;
}
bool steady(const ES5510::Decoded& d, const Route& route) {
  if (route.alu_from_delay || route.mul_from_delay) return false;
  if (route.alu_dest != Dest::Register || route.mul_dest != Dest::Register) return false;
  if (d.ram_kind != Access::Read || d.op == END) return false;
  return steady_operand(d.alu_x) && steady_operand(d.alu_b) && steady_operand(d.mac_c) && steady_operand(d.mac_d) &&
         steady_destination(d.alu_dest) && steady_destination(d.mac_c);
}

ES5510::Decoded decode(uint64_t w) {
  ES5510::Decoded d;
  const uint8_t op = alu_op(w);
  const Route route = kRoutes[routing(w)];
  const RamMode ram = kRamModes[ram_control(w)];
  d.op = op;
  d.alu_dest = alu_a(w);
  d.mac_c = mac_c(w);
  d.mac_d = mac_d(w);
  const bool two = is_two_operand(op);
  d.alu_x = two ? alu_a(w) : alu_b(w);
  d.alu_b = alu_b(w);
  d.ram_kind = ram.kind;
  d.ram_space = uint8_t(ram.space);
  d.alu_kind = route.alu_dest;
  d.mul_kind = route.mul_dest;
  uint16_t f = 0;
  if (route.alu_from_delay) f |= ES5510::kAluFromDelay;
  if (route.mul_from_delay) f |= ES5510::kMulFromDelay;
  if (conditional(w)) f |= ES5510::kConditional;
  if (accumulate(w)) f |= ES5510::kAccumulate;
  if (!conditional(w) || op == CMP) f |= ES5510::kUpdateCcr;
  if (op == END) f |= ES5510::kEndWord;
  if (two) f |= ES5510::kTwoOperand;
  if (steady(d, route)) f |= ES5510::kSteady;
  d.delay_read = ram.kind == Access::Write ? 0 : ram.space == Space::Io ? 1 : 2;
  d.delay_write = ram.kind == Access::Read ? 0 : ram.kind == Access::Write && ram.space != Space::Io ? 2 : 1;
  d.flags = f;
  return d;
}

}  // namespace

void ES5510::WriteInstruction(uint32_t address, uint64_t w) {
  if (address >= uint32_t(kInstructions)) return;
  InstructionMemory[address] = w & k48;
  ProgramChanged = true;
  // The latches may hold a stage of the word replaced.
  for (int16_t& pc : LatchedFrom) pc = -1;
}

void ES5510::DecodeProgram() {
  for (int pc = 0; pc < 256; ++pc) Program[pc] = decode(pc < kInstructions ? InstructionMemory[pc] : kEmptyWord);
  // Runs of one word (the program's words and those past it apart).
  int first = 0;
  for (int pc = 1; pc <= 256; ++pc) {
    const bool same = pc < 256 && pc != kInstructions &&
                      (pc >= kInstructions || InstructionMemory[pc] == InstructionMemory[pc - 1]);
    if (same) continue;
    for (int k = first; k < pc; ++k) {
      Program[k].run_first = uint8_t(first);
      Program[k].run_last = uint8_t(pc - 1);
    }
    first = pc;
  }
  WholePassSettled = true;
  SettledReadsSerial = false;
  auto serial = [](uint8_t reg) { return reg >= kSer0R && reg < kSer0R + kSerialChannels; };
  for (int pc = 0; pc < 256; ++pc) {
    const Decoded& d = Program[pc];
    if (!(d.flags & kSteady) || d.op == END) WholePassSettled = false;
    if (serial(d.mac_c) || serial(d.mac_d) || serial(d.alu_x) || ((d.flags & kTwoOperand) && serial(d.alu_b)))
      SettledReadsSerial = true;
  }
  SettledImageValid = false;
  for (auto& pass : Compiled) pass.reset();
  Compilations = 0;
  DecodeSpecialised();
  ProgramChanged = false;
}
