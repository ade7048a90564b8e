// Private to the V20/V30/V33/V25/V35 interpreter: the processor record shared
// by the protocol entry points, the decoder, the instruction helpers and the
// V25/V35 on-chip units.
#pragma once

#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/v30/v30.h"

struct emutimer_slot;

namespace v30_core {

// Register indexes of v30_context::w and ::sreg.
enum : int { AW, CW, DW, BW, SP, BP, IX, IY };
enum : int { DS1, PS, SS, DS0 };

// Vector numbers of the processor's own traps.
enum : int {
  VEC_DIVIDE = 0,
  VEC_BRK_FLAG = 1,  // single step
  VEC_NMI = 2,
  VEC_BRK3 = 3,
  VEC_BRKV = 4,
  VEC_CHKIND = 5,
};

// Clock counts of one variant: base cycles per opcode, split by whether the
// ModRM operand is a register or memory; extras for word memory accesses on
// an 8-bit bus.
struct CycleTable {
  uint8_t reg[256];
  uint8_t mem[256];
  uint8_t word_access;  // added per word memory access (8-bit bus)
  uint8_t taken;        // extra cycles of a taken conditional branch
};
extern const CycleTable cycles_v20;
extern const CycleTable cycles_v30;
extern const CycleTable cycles_v33;

// Where a ModRM operand lives: a register or a segment:offset.
struct Operand {
  bool is_reg;
  int reg;       // register number (byte registers 0-7: AL CL DL BL AH CH DH BH)
  int seg;       // segment register of a memory operand
  uint16_t off;  // offset of a memory operand
};

// V25/V35 interrupt sources handled by the on-chip controller.
struct OnchipSource {
  uint8_t control;  // SFR offset of the xxIC register
  uint8_t vector;
};

struct Core {
  v30_context c{};
  int32_t icount = 0;
  bool in_execute = false;
  // Per instruction: the segment override (-1 none) and the repeat prefix.
  int seg_override = -1;
  uint8_t rep = 0;  // 0, 0xF2 REPNE, 0xF3 REP, 0x64 REPNC, 0x65 REPC
  uint16_t instr_start = 0;  // PC of the first prefix of the instruction
  const CycleTable* cycles = &cycles_v30;
  emutimer_slot* timer_slot[3] = {};  // V25: TM0, MD0 (one-shot), TM1

  bool onchip() const { return c.variant == V30_VARIANT_V25 || c.variant == V30_VARIANT_V35; }
  bool emulation_allowed() const { return c.variant == V30_VARIANT_V20 || c.variant == V30_VARIANT_V30; }

  // v30.cpp: execute loop, interrupts, reset.
  int execute(int cycles);
  void reset();
  void set_input_line(int line, int state);
  bool take_interrupts();
  void interrupt(int vector);
  uint16_t psw() const;
  void set_psw(uint16_t v, bool with_md);
  void select_cycles();

  // decode.cpp: one instruction.
  void step();
  void step_0f();
  void step_8080();

  // instructions.cpp: operands, ALU, strings and NEC's own instructions.
  uint32_t linear(int seg, uint16_t off) const { return ((static_cast<uint32_t>(c.sreg[seg]) << 4) + off) & 0xFFFFF; }
  int data_seg(int def) const { return seg_override >= 0 ? seg_override : def; }
  uint8_t fetch8() { return cpumem_fetch_arg8(linear(PS, c.pc++)); }
  uint16_t fetch16() {
    const uint8_t lo = fetch8();
    return static_cast<uint16_t>(lo | (fetch8() << 8));
  }
  uint8_t read8(uint32_t a);
  void write8(uint32_t a, uint8_t v);
  uint16_t read16(uint32_t a);
  void write16(uint32_t a, uint16_t v);
  uint8_t rd8(int seg, uint16_t off) { return read8(linear(seg, off)); }
  uint16_t rd16(int seg, uint16_t off);
  void wr8(int seg, uint16_t off, uint8_t v) { write8(linear(seg, off), v); }
  void wr16(int seg, uint16_t off, uint16_t v);
  void push(uint16_t v);
  uint16_t pop();
  Operand modrm(uint8_t m);
  uint8_t get8(const Operand& o);
  void put8(const Operand& o, uint8_t v);
  uint16_t get16(const Operand& o);
  void put16(const Operand& o, uint16_t v);
  uint8_t reg8(int n) const;
  void set_reg8(int n, uint8_t v);
  void charge(uint8_t op, const Operand& o) { icount -= o.is_reg ? cycles->reg[op] : cycles->mem[op]; }
  void charge_word(const Operand& o) { if (!o.is_reg) icount -= cycles->word_access; }

  uint32_t alu(int op, uint32_t a, uint32_t b, bool word);  // ADD OR ADDC SUBC AND SUB XOR CMP
  uint32_t inc_dec(uint32_t a, bool dec, bool word);
  uint32_t shift(int op, uint32_t a, int count, bool word);
  void set_szp(uint32_t v, bool word);
  void group_f6(uint8_t op, const Operand& o, bool word);
  void mul_signed_imm(const Operand& o, int16_t imm, int reg);
  void divide_error();
  void string_op(uint8_t op);
  bool string_step(uint8_t op);
  void bcd_string(int kind);  // 0 ADD4S, 1 SUB4S, 2 CMP4S
  void bit_op(uint8_t op);
  void rotate_nibble(bool left, const Operand& o);
  void insert_field(int offset_reg, int length);
  void extract_field(int offset_reg, int length);
  void jump_if(bool cond);
  void far_call(uint16_t seg, uint16_t off);
  void enter_8080(int vector);
  void bank_instruction(uint8_t op);

  // v25.cpp: internal RAM, SFR, timers and the interrupt controller.
  bool internal(uint32_t a) const;
  uint8_t internal_read(uint32_t a);
  void internal_write(uint32_t a, uint8_t v);
  uint8_t sfr_read(uint8_t off);
  void sfr_write(uint8_t off, uint8_t v);
  void bank_store(int bank);   // the working registers into the bank's RAM
  void bank_load(int bank);    // the bank's RAM into the working registers
  void switch_bank(int bank);
  uint16_t bank_word(int bank, int off) const;
  void set_bank_word(int bank, int off, uint16_t v);
  void onchip_reset();
  bool take_onchip_interrupt();
  void timer_control(int n, uint8_t v);
  void timer_fired(int which);
  uint16_t timer_count(int n) const;
  bool onchip_pending() const;
};

extern Core v20_cpu, v30_cpu, v33_cpu, v25_cpu, v35_cpu;

// Parity of a byte (1 even).
extern const uint8_t parity_table[256];

}  // namespace v30_core
