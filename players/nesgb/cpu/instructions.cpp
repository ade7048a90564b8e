// The 6502 instructions that have one addressing mode: control flow, stack,
// branches, flags, transfers and register increments.
#include "players/nesgb/cpu/instructions.h"

namespace nsf6502 {

namespace {

// A branch spends one cycle more when taken and another when the target lies
// in another 256-byte page than the next instruction.
void branch(bool taken) {
  const uint32_t offset = fetch();
  if (!taken) return;
  const uint32_t next = cpu.pc;
  cpu.pc = (next + (offset ^ 0x80) - 0x80) & 0xFFFF;
  cpu.cycles += ((cpu.pc ^ next) & 0xFF00) ? 2 : 1;
}

}  // namespace

// One byte and the base count: nothing else.
void op_undocumented() {}
void op_nop() {}

// The request is served before the next instruction (push, I, vector); the
// byte after the opcode is skipped.
void op_brk() {
  cpu.requests |= NSF_REQUEST_BRK;
  cpu.pc = (cpu.pc + 1) & 0xFFFF;
}

// Pushes the address of its last operand byte before reading the high byte of
// the target.
void op_jsr() {
  const uint32_t lo = fetch();
  push16(cpu.pc);
  cpu.pc = lo | (uint32_t(read(cpu.pc)) << 8);
}

void op_rts() { cpu.pc = (pull16() + 1) & 0xFFFF; }

void op_rti() {
  cpu.p = pull();
  cpu.pc = pull16();
}

void op_jmp() { cpu.pc = fetch16(); }

// The pointer's high byte comes from the same 256-byte page as its low byte.
void op_jmp_indirect() {
  const uint32_t pointer = fetch16();
  const uint32_t hi_at = (pointer & 0xFF00) | ((pointer + 1) & 0xFF);
  cpu.pc = read(pointer) | (uint32_t(read(hi_at)) << 8);
}

void op_php() { push(static_cast<uint8_t>(cpu.p | NSF_FLAG_B | NSF_FLAG_U)); }
void op_plp() { cpu.p = pull(); }
void op_pha() { push(static_cast<uint8_t>(cpu.a)); }
void op_pla() {
  cpu.a = pull();
  set_nz(cpu.a);
}

void op_bpl() { branch(!(cpu.p & NSF_FLAG_N)); }
void op_bmi() { branch(cpu.p & NSF_FLAG_N); }
void op_bvc() { branch(!(cpu.p & NSF_FLAG_V)); }
void op_bvs() { branch(cpu.p & NSF_FLAG_V); }
void op_bcc() { branch(!(cpu.p & NSF_FLAG_C)); }
void op_bcs() { branch(cpu.p & NSF_FLAG_C); }
void op_bne() { branch(!(cpu.p & NSF_FLAG_Z)); }
void op_beq() { branch(cpu.p & NSF_FLAG_Z); }

void op_clc() { cpu.p &= ~NSF_FLAG_C; }
void op_sec() { cpu.p |= NSF_FLAG_C; }
void op_cli() { cpu.p &= ~NSF_FLAG_I; }
void op_sei() { cpu.p |= NSF_FLAG_I; }
void op_clv() { cpu.p &= ~NSF_FLAG_V; }
void op_cld() { cpu.p &= ~NSF_FLAG_D; }
void op_sed() { cpu.p |= NSF_FLAG_D; }

void op_tax() { set_nz(cpu.x = cpu.a); }
void op_tay() { set_nz(cpu.y = cpu.a); }
void op_txa() { set_nz(cpu.a = cpu.x); }
void op_tya() { set_nz(cpu.a = cpu.y); }
void op_tsx() { set_nz(cpu.x = cpu.s); }
void op_txs() { cpu.s = cpu.x; }

void op_inx() { cpu.x = increment(cpu.x); }
void op_iny() { cpu.y = increment(cpu.y); }
void op_dex() { cpu.x = decrement(cpu.x); }
void op_dey() { cpu.y = decrement(cpu.y); }

}  // namespace nsf6502
