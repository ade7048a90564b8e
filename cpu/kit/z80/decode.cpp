// Opcode dispatch: the unprefixed table, the CB, ED, DD/FD and DD CB/FD CB
// groups. Each dispatch charges the cycle table of the opcode it decodes.
#include "cpu/kit/z80/instructions.h"

namespace z80 {

namespace {

// Case generators for the regular parts of the tables.
#define Z80_C4(M, b) M(b) M((b) + 1) M((b) + 2) M((b) + 3)
#define Z80_C16(M, b) Z80_C4(M, b) Z80_C4(M, (b) + 4) Z80_C4(M, (b) + 8) Z80_C4(M, (b) + 12)
#define Z80_C64(M, b) Z80_C16(M, b) Z80_C16(M, (b) + 16) Z80_C16(M, (b) + 32) Z80_C16(M, (b) + 48)

// 0x40-0x7F: LD r,r' with 0x76 being HALT.
template <int Op>
inline void ld_block() {
  constexpr int d = (Op >> 3) & 7, s = Op & 7;
  if constexpr (d == 6 && s == 6) halt();
  else ld_r_r<d, s>();
}
template <int Op>
inline void ld_block_xy(z80_pair& xy) {
  constexpr int d = (Op >> 3) & 7, s = Op & 7;
  if constexpr (d == 6 && s == 6) halt();
  else ld_r_r_xy<d, s>(xy);
}
// 0x80-0xBF: ADD ADC SUB SBC AND XOR OR CP with register or memory.
template <int Op>
inline void alu_block() {
  alu_r<(Op >> 3) & 7, Op & 7>();
}
template <int Op>
inline void alu_block_xy(z80_pair& xy) {
  alu_r_xy<(Op >> 3) & 7, Op & 7>(xy);
}

void execute_cb(uint8_t op) {
  switch (op) {
#define Z80_CB_CASE(n) \
  case n: cb_op<n>(); return;
    Z80_C64(Z80_CB_CASE, 0)
    Z80_C64(Z80_CB_CASE, 64)
    Z80_C64(Z80_CB_CASE, 128)
    Z80_C64(Z80_CB_CASE, 192)
#undef Z80_CB_CASE
  }
}

void execute_xycb(uint8_t op, uint16_t ea) {
  switch (op) {
#define Z80_XYCB_CASE(n) \
  case n: xycb_op<n>(ea); return;
    Z80_C64(Z80_XYCB_CASE, 0)
    Z80_C64(Z80_XYCB_CASE, 64)
    Z80_C64(Z80_XYCB_CASE, 128)
    Z80_C64(Z80_XYCB_CASE, 192)
#undef Z80_XYCB_CASE
  }
}

// The prefixed groups stay functions of their own, outside the instruction
// loop, which then keeps its registers through the unprefixed cases.
[[gnu::noinline]] void prefix_cb() {
  const uint8_t op = fetch_m1();
  charge(cycles[Z80_TABLE_CB][op]);
  execute_cb(op);
}

[[gnu::noinline]] void prefix_ed() {
  const uint8_t op = fetch_m1();
  charge(cycles[Z80_TABLE_ED][op]);
  execute_ed(op);
}

void execute_xy(uint8_t op, z80_pair& xy) {
  switch (op) {
    case 0x09: xy.w = alu_add16(xy.w, ctx.bc.w); return;
    case 0x19: xy.w = alu_add16(xy.w, ctx.de.w); return;
    case 0x21: xy.w = arg16(); return;
    case 0x22: ld_nn_rp(xy.w); return;
    case 0x23: ++xy.w; return;
    case 0x24: inc_r_xy<4>(xy); return;
    case 0x25: dec_r_xy<4>(xy); return;
    case 0x26: ld_r_n_xy<4>(xy); return;
    case 0x29: xy.w = alu_add16(xy.w, xy.w); return;
    case 0x2A: xy.w = ld_rp_nn(); return;
    case 0x2B: --xy.w; return;
    case 0x2C: inc_r_xy<5>(xy); return;
    case 0x2D: dec_r_xy<5>(xy); return;
    case 0x2E: ld_r_n_xy<5>(xy); return;
    case 0x34: inc_r_xy<6>(xy); return;
    case 0x35: dec_r_xy<6>(xy); return;
    case 0x36: ld_r_n_xy<6>(xy); return;
    case 0x39: xy.w = alu_add16(xy.w, ctx.sp.w); return;
#define Z80_LD_XY_CASE(n) \
  case n: ld_block_xy<n>(xy); return;
    Z80_C64(Z80_LD_XY_CASE, 0x40)
#undef Z80_LD_XY_CASE
#define Z80_ALU_XY_CASE(n) \
  case n: alu_block_xy<n>(xy); return;
    Z80_C64(Z80_ALU_XY_CASE, 0x80)
#undef Z80_ALU_XY_CASE
    case 0xCB: {
      // DD CB d op: the displacement and the opcode are operand reads, not M1 cycles.
      const uint16_t ea = index_address(xy);
      const uint8_t op2 = arg8();
      charge(cycles[Z80_TABLE_XYCB][op2]);
      execute_xycb(op2, ea);
      return;
    }
    case 0xDD:
    case 0xFD:
      // A prefix after a prefix: the first one ends as a 4-cycle no-op and
      // the second starts the next instruction, with no interrupt between.
      --ctx.pc.w;
      --ctx.r;
      ctx.no_int = 1;
      return;
    case 0xED: prefix_ed(); return;  // DD/FD in front of ED does nothing
    case 0xE1: xy.w = pop16(); return;
    case 0xE3: ex_sp(xy); return;
    case 0xE5: push16(xy.w); return;
    case 0xE9: ctx.pc.w = xy.w; return;
    case 0xF9: ctx.sp.w = xy.w; return;
    default: execute_main(op); return;  // the prefix has no effect on this opcode
  }
}

[[gnu::noinline]] void prefix_xy(z80_pair& xy) {
  const uint8_t op = fetch_m1();
  charge(cycles[Z80_TABLE_XY][op]);
  execute_xy(op, xy);
}

// The unprefixed table. Inlined into the instruction loop below, so that
// the registers an instruction needs are saved once per run of
// instructions rather than once per instruction.
[[gnu::always_inline]] inline void dispatch_main(uint8_t op) {
  switch (op) {
    case 0x00: return;
    case 0x01: ctx.bc.w = arg16(); return;
    case 0x02: ld_ind_a(ctx.bc.w); return;
    case 0x03: ++ctx.bc.w; return;
    case 0x04: inc_r<0>(); return;
    case 0x05: dec_r<0>(); return;
    case 0x06: ld_r_n<0>(); return;
    case 0x07: op_rlca(); return;
    case 0x08: ex_af(); return;
    case 0x09: ctx.hl.w = alu_add16(ctx.hl.w, ctx.bc.w); return;
    case 0x0A: ld_a_ind(ctx.bc.w); return;
    case 0x0B: --ctx.bc.w; return;
    case 0x0C: inc_r<1>(); return;
    case 0x0D: dec_r<1>(); return;
    case 0x0E: ld_r_n<1>(); return;
    case 0x0F: op_rrca(); return;
    case 0x10: djnz(); return;
    case 0x11: ctx.de.w = arg16(); return;
    case 0x12: ld_ind_a(ctx.de.w); return;
    case 0x13: ++ctx.de.w; return;
    case 0x14: inc_r<2>(); return;
    case 0x15: dec_r<2>(); return;
    case 0x16: ld_r_n<2>(); return;
    case 0x17: op_rla(); return;
    case 0x18: jr(); return;
    case 0x19: ctx.hl.w = alu_add16(ctx.hl.w, ctx.de.w); return;
    case 0x1A: ld_a_ind(ctx.de.w); return;
    case 0x1B: --ctx.de.w; return;
    case 0x1C: inc_r<3>(); return;
    case 0x1D: dec_r<3>(); return;
    case 0x1E: ld_r_n<3>(); return;
    case 0x1F: op_rra(); return;
    case 0x20: jr_cc<0>(op); return;
    case 0x21: ctx.hl.w = arg16(); return;
    case 0x22: ld_nn_rp(ctx.hl.w); return;
    case 0x23: ++ctx.hl.w; return;
    case 0x24: inc_r<4>(); return;
    case 0x25: dec_r<4>(); return;
    case 0x26: ld_r_n<4>(); return;
    case 0x27: op_daa(); return;
    case 0x28: jr_cc<1>(op); return;
    case 0x29: ctx.hl.w = alu_add16(ctx.hl.w, ctx.hl.w); return;
    case 0x2A: ctx.hl.w = ld_rp_nn(); return;
    case 0x2B: --ctx.hl.w; return;
    case 0x2C: inc_r<5>(); return;
    case 0x2D: dec_r<5>(); return;
    case 0x2E: ld_r_n<5>(); return;
    case 0x2F: op_cpl(); return;
    case 0x30: jr_cc<2>(op); return;
    case 0x31: ctx.sp.w = arg16(); return;
    case 0x32: ld_nn_a(); return;
    case 0x33: ++ctx.sp.w; return;
    case 0x34: inc_r<6>(); return;
    case 0x35: dec_r<6>(); return;
    case 0x36: ld_r_n<6>(); return;
    case 0x37: op_scf(); return;
    case 0x38: jr_cc<3>(op); return;
    case 0x39: ctx.hl.w = alu_add16(ctx.hl.w, ctx.sp.w); return;
    case 0x3A: ld_a_nn(); return;
    case 0x3B: --ctx.sp.w; return;
    case 0x3C: inc_r<7>(); return;
    case 0x3D: dec_r<7>(); return;
    case 0x3E: ld_r_n<7>(); return;
    case 0x3F: op_ccf(); return;
#define Z80_LD_CASE(n) \
  case n: ld_block<n>(); return;
    Z80_C64(Z80_LD_CASE, 0x40)
#undef Z80_LD_CASE
#define Z80_ALU_CASE(n) \
  case n: alu_block<n>(); return;
    Z80_C64(Z80_ALU_CASE, 0x80)
#undef Z80_ALU_CASE
    case 0xC0: ret_cc<0>(op); return;
    case 0xC1: ctx.bc.w = pop16(); return;
    case 0xC2: jp_cc<0>(); return;
    case 0xC3: jp(); return;
    case 0xC4: call_cc<0>(op); return;
    case 0xC5: push16(ctx.bc.w); return;
    case 0xC6: alu<0>(arg8()); return;
    case 0xC7: rst<0x00>(); return;
    case 0xC8: ret_cc<1>(op); return;
    case 0xC9: ret(); return;
    case 0xCA: jp_cc<1>(); return;
    case 0xCB: prefix_cb(); return;
    case 0xCC: call_cc<1>(op); return;
    case 0xCD: call(); return;
    case 0xCE: alu<1>(arg8()); return;
    case 0xCF: rst<0x08>(); return;
    case 0xD0: ret_cc<2>(op); return;
    case 0xD1: ctx.de.w = pop16(); return;
    case 0xD2: jp_cc<2>(); return;
    case 0xD3: out_n_a(); return;
    case 0xD4: call_cc<2>(op); return;
    case 0xD5: push16(ctx.de.w); return;
    case 0xD6: alu<2>(arg8()); return;
    case 0xD7: rst<0x10>(); return;
    case 0xD8: ret_cc<3>(op); return;
    case 0xD9: exx(); return;
    case 0xDA: jp_cc<3>(); return;
    case 0xDB: in_a_n(); return;
    case 0xDC: call_cc<3>(op); return;
    case 0xDD: prefix_xy(ctx.ix); return;
    case 0xDE: alu<3>(arg8()); return;
    case 0xDF: rst<0x18>(); return;
    case 0xE0: ret_cc<4>(op); return;
    case 0xE1: ctx.hl.w = pop16(); return;
    case 0xE2: jp_cc<4>(); return;
    case 0xE3: ex_sp(ctx.hl); return;
    case 0xE4: call_cc<4>(op); return;
    case 0xE5: push16(ctx.hl.w); return;
    case 0xE6: alu<4>(arg8()); return;
    case 0xE7: rst<0x20>(); return;
    case 0xE8: ret_cc<5>(op); return;
    case 0xE9: ctx.pc.w = ctx.hl.w; return;
    case 0xEA: jp_cc<5>(); return;
    case 0xEB: ex_de_hl(); return;
    case 0xEC: call_cc<5>(op); return;
    case 0xED: prefix_ed(); return;
    case 0xEE: alu<5>(arg8()); return;
    case 0xEF: rst<0x28>(); return;
    case 0xF0: ret_cc<6>(op); return;
    case 0xF1:
      ctx.af.w = pop16();  // a load of F, not a flag write: Q stays 0 for SCF/CCF
      return;
    case 0xF2: jp_cc<6>(); return;
    case 0xF3: di(); return;
    case 0xF4: call_cc<6>(op); return;
    case 0xF5: push16(ctx.af.w); return;
    case 0xF6: alu<6>(arg8()); return;
    case 0xF7: rst<0x30>(); return;
    case 0xF8: ret_cc<7>(op); return;
    case 0xF9: ctx.sp.w = ctx.hl.w; return;
    case 0xFA: jp_cc<7>(); return;
    case 0xFB: ei(); return;
    case 0xFC: call_cc<7>(op); return;
    case 0xFD: prefix_xy(ctx.iy); return;
    case 0xFE: alu<7>(arg8()); return;
    case 0xFF: rst<0x38>(); return;
  }
}

// The start of every instruction: Q moves to the previous instruction's
// slot, and the opcode is fetched and charged from `op_cycles`.
[[gnu::always_inline]] inline uint8_t begin_instruction(const uint8_t* op_cycles) {
  ctx.q_last = ctx.q;
  ctx.q = 0;
  ctx.prev_pc = ctx.pc.w;
  const uint8_t op = fetch_m1();
  charge(op_cycles[op]);
  return op;
}

// The same with the opcode fetched through the bus layout the run holds in
// registers (the active slot and its page shift and offset mask do not
// change inside an execute call; the page bases may, and are read each time).
struct RunBus {
  const cpumem_space* space;
  uint32_t shift;
  uint32_t offset_mask;
};
[[gnu::always_inline]] inline uint8_t begin_instruction(const uint8_t* op_cycles, const RunBus& bus) {
  ctx.q_last = ctx.q;
  ctx.q = 0;
  const uint16_t pc = ctx.pc.w;
  ctx.prev_pc = pc;
  ++ctx.r;
  const uint8_t op = bus.space->opcode_pages[(pc >> bus.shift) & CPUMEM_PAGE_MASK][pc & bus.offset_mask];
  ctx.pc.w = static_cast<uint16_t>(pc + 1);
  charge(op_cycles[op]);
  return op;
}

}  // namespace

void execute_main(uint8_t op) { dispatch_main(op); }

void execute_one() { execute_main(begin_instruction(cycles[Z80_TABLE_OP])); }

// A run charges from the cycle table in force when it starts (boards
// replace tables while setting up, not from inside an instruction).
void run_instructions() {
  const uint64_t mask = attention_mask();
  const uint8_t* const op_cycles = cycles[Z80_TABLE_OP];
  const RunBus bus{cpumem_active, static_cast<uint32_t>(cpumem_active->page_shift),
                   static_cast<uint32_t>(cpumem_active->offset_mask)};
  do {
    dispatch_main(begin_instruction(op_cycles, bus));
  } while (ctx.icount > 0 && !needs_attention(mask));
}

}  // namespace z80
