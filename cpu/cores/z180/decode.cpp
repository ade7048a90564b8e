// Opcode dispatch: the six handler tables, built from the opcode fields at
// compile time, and the four prefix bytes, each of which fetches the next
// byte as an opcode (one refresh step), charges it from its own cycle table
// and runs the prefix's handler table.
//
// The DD and FD tables are one table over the index register: an entry that
// names no index register is the same routine in both, the unprefixed
// routine of its byte (charged from the index table instead) or the start of
// another prefix.
#include <array>
#include <utility>

#include "cpu/cores/z180/instructions.h"
#include "cpu/cores/z180/instructions_cb.h"
#include "cpu/cores/z180/instructions_ed.h"
#include "cpu/cores/z180/instructions_xy.h"

namespace z180 {

namespace {

// Opcode fields: x = bits 7-6, y = bits 5-3, z = bits 2-0, p = y >> 1, q = y & 1.
template <int Op>
constexpr z180_handler main_entry() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
  if constexpr (Op == 0x00) {
    return stub_noop;  // NOP
  } else if constexpr (Op == 0x76) {
    return &op_halt;
  } else if constexpr (x == 1) {
    if constexpr (y == z) return stub_noop;  // LD r,r with the same register
    else return &op_ld_r_r<y, z>;
  } else if constexpr (x == 2) {
    return &op_alu_r<y, z>;
  } else if constexpr (x == 0) {
    if constexpr (z == 0) {
      if constexpr (y == 1) return &op_ex_af;
      else if constexpr (y == 2) return &op_djnz;
      else if constexpr (y == 3) return &op_jr;
      else return &op_jr_cc<y - 4>;
    } else if constexpr (z == 1) {
      if constexpr (q == 0) return &op_ld_rr_nn<p>;
      else return &op_add_hl<p>;
    } else if constexpr (z == 2) {
      constexpr z180_handler stores[] = {&op_ld_bc_a, &op_ld_de_a, &op_ld_nn_hl, &op_ld_nn_a};
      constexpr z180_handler loads[] = {&op_ld_a_bc, &op_ld_a_de, &op_ld_hl_nn, &op_ld_a_nn};
      return q == 0 ? stores[p] : loads[p];
    } else if constexpr (z == 3) {
      if constexpr (q == 0) return &op_inc_rr<p>;
      else return &op_dec_rr<p>;
    } else if constexpr (z == 4) {
      return &op_inc_r<y>;
    } else if constexpr (z == 5) {
      return &op_dec_r<y>;
    } else if constexpr (z == 6) {
      return &op_ld_r_n<y>;
    } else {
      constexpr z180_handler group[] = {&op_rlca, &op_rrca, &op_rla, &op_rra,
                                        &op_daa,  &op_cpl,  &op_scf, &op_ccf};
      return group[y];
    }
  } else {
    if constexpr (z == 0) {
      return &op_ret_cc<y>;
    } else if constexpr (z == 1) {
      constexpr z180_handler others[] = {&op_ret, &op_exx, &op_jp_hl, &op_ld_sp_hl};
      if constexpr (q == 0) return &op_pop<p>;
      else return others[p];
    } else if constexpr (z == 2) {
      return &op_jp_cc<y>;
    } else if constexpr (z == 3) {
      constexpr z180_handler group[] = {&op_jp,       &op_prefix_cb, &op_out_n_a,  &op_in_a_n,
                                        &op_ex_sp_hl, &op_ex_de_hl,  &op_di,       &op_ei};
      return group[y];
    } else if constexpr (z == 4) {
      return &op_call_cc<y>;
    } else if constexpr (z == 5) {
      constexpr z180_handler others[] = {&op_call, &op_prefix_dd, &op_prefix_ed, &op_prefix_fd};
      if constexpr (q == 0) return &op_push<p>;
      else return others[p];
    } else if constexpr (z == 6) {
      return &op_alu_n<y>;
    } else {
      return &op_rst<y>;
    }
  }
}

// ---- CB and DD CB / FD CB -----------------------------------------------------------------
// x: 0 rotate or shift (kind y), 1 BIT y, 2 RES y, 3 SET y; z the slot.

template <int Op>
constexpr z180_handler cb_entry() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
  if constexpr (x == 0) return &op_shift<y, z>;
  else if constexpr (x == 1) return &op_bit<y, z>;
  else if constexpr (x == 2) return &op_res<y, z>;
  else return &op_set<y, z>;
}

// Every slot of an indexed BIT is the memory slot: one routine per bit.
template <int Op>
constexpr z180_handler xycb_entry() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
  if constexpr (x == 0) return &op_shift_indexed<y, z>;
  else if constexpr (x == 1) return &op_bit_indexed<y>;
  else if constexpr (x == 2) return &op_res_indexed<y, z>;
  else return &op_set_indexed<y, z>;
}

// ---- DD and FD --------------------------------------------------------------------------------

void op_prefix_again_dd();
void op_prefix_again_fd();

constexpr bool names_half(int field) { return field == 4 || field == 5; }

// Index forms of the LD r,r' block and the ALU block; the rest run unprefixed.
template <int X, int Op>
constexpr z180_handler xy_block_entry() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
  if constexpr (x == 1) {
    if constexpr (Op == 0x76) return main_entry<Op>();  // HALT
    else if constexpr (z == 6) return &op_ld_r_indexed<X, y>;
    else if constexpr (y == 6) return &op_ld_indexed_r<X, z>;
    else if constexpr (names_half(y) || names_half(z)) return &op_ld_half<X, y, z>;
    else return main_entry<Op>();
  } else {
    if constexpr (z == 6) return &op_alu_indexed<X, y>;
    else if constexpr (names_half(z)) return &op_alu_half<X, y, z>;
    else return main_entry<Op>();
  }
}

// Index forms of rows 00 to 3F.
template <int X, int Op>
constexpr z180_handler xy_low_entry() {
  constexpr int y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
  if constexpr (z == 1 && q == 1) return &op_add_xy<X, p>;
  else if constexpr (Op == 0x21) return &op_ld_xy_nn<X>;
  else if constexpr (Op == 0x22) return &op_ld_nn_xy<X>;
  else if constexpr (Op == 0x2A) return &op_ld_xy_at_nn<X>;
  else if constexpr (Op == 0x23) return &op_inc_xy<X>;
  else if constexpr (Op == 0x2B) return &op_dec_xy<X>;
  else if constexpr (z == 4 && names_half(y)) return &op_inc_half<X, y>;
  else if constexpr (z == 5 && names_half(y)) return &op_dec_half<X, y>;
  else if constexpr (z == 6 && names_half(y)) return &op_ld_half_n<X, y>;
  else if constexpr (Op == 0x34) return &op_inc_indexed<X>;
  else if constexpr (Op == 0x35) return &op_dec_indexed<X>;
  else if constexpr (Op == 0x36) return &op_ld_indexed_n<X>;
  else return main_entry<Op>();
}

// X is 0 for the DD table (IX), 1 for the FD table (IY).
template <int X, int Op>
constexpr z180_handler xy_entry() {
  if constexpr (Op < 0x40) return xy_low_entry<X, Op>();
  else if constexpr (Op < 0xC0) return xy_block_entry<X, Op>();
  else if constexpr (Op == 0xCB) return &op_prefix_xycb<X>;
  else if constexpr (Op == 0xDD) return &op_prefix_again_dd;
  else if constexpr (Op == 0xFD) return &op_prefix_again_fd;
  else if constexpr (Op == 0xE1) return &op_pop_xy<X>;
  else if constexpr (Op == 0xE3) return &op_ex_sp_xy<X>;
  else if constexpr (Op == 0xE5) return &op_push_xy<X>;
  else if constexpr (Op == 0xE9) return &op_jp_xy<X>;
  else if constexpr (Op == 0xF9) return &op_ld_sp_xy<X>;
  else return main_entry<Op>();  // ED starts its own dispatch as unprefixed
}

// ---- ED ---------------------------------------------------------------------------------------------

// The block column: A0-A3 LDI CPI INI OUTI, A8-AB the decrementing forms,
// B0-B3 and B8-BB the repeating ones.
constexpr z180_handler kBlock[4][4] = {
    {&op_ldi, &op_cpi, &op_ini, &op_outi},
    {&op_ldd, &op_cpd, &op_ind, &op_outd},
    {&op_ldir, &op_cpir, &op_inir, &op_otir},
    {&op_lddr, &op_cpdr, &op_indr, &op_otdr},
};

// Row 40 to 7F, column 4: NEG (44, 54), TST n (64), TSTIO (74), MLT rr.
template <int Op>
constexpr z180_handler ed_column4_entry() {
  constexpr int y = (Op >> 3) & 7, p = y >> 1, q = y & 1;
  if constexpr (q == 1) return &op_mlt<p>;
  else if constexpr (Op == 0x64) return &op_tst_n;
  else if constexpr (Op == 0x74) return &op_tstio;
  else return &op_neg;
}

// Row 40 to 7F, column 6: IM 0 (46, 4E, 66, 6E), IM 1 (56), IM 2 (5E, 7E), SLP (76).
template <int Op>
constexpr z180_handler ed_column6_entry() {
  if constexpr (Op == 0x76) return &op_slp;
  else if constexpr (Op == 0x56) return &op_im<1>;
  else if constexpr (Op == 0x5E || Op == 0x7E) return &op_im<2>;
  else return &op_im<0>;
}

template <int Op>
constexpr z180_handler ed_row4_entry() {
  constexpr int y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
  if constexpr (z == 0) return &op_in_c<y>;
  else if constexpr (z == 1) return &op_out_c<y>;
  else if constexpr (z == 2) return q ? &op_adc_hl<p> : &op_sbc_hl<p>;
  else if constexpr (Op == 0x63) return &op_ld_nn_hl;  // as the unprefixed 22
  else if constexpr (Op == 0x6B) return &op_ld_hl_nn;  // as the unprefixed 2A
  else if constexpr (z == 3) return q ? &op_ld_rr_nn_indirect<p> : &op_ld_nn_rr<p>;
  else if constexpr (z == 4) return ed_column4_entry<Op>();
  else if constexpr (z == 5) return q ? &op_reti : &op_retn;
  else if constexpr (z == 6) return ed_column6_entry<Op>();
  else {
    constexpr z180_handler group[] = {&op_ld_i_a, &op_ld_r_a, &op_ld_a_i, &op_ld_a_r,
                                      &op_rrd,    &op_rld,    stub_noop,  stub_noop};
    return group[y];
  }
}

// Every byte not named is a two-byte instruction that does nothing.
template <int Op>
constexpr z180_handler ed_entry() {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
  if constexpr (x == 0) {
    if constexpr (z == 0) return &op_in0<y>;
    else if constexpr (z == 1) return &op_out0<y>;
    else if constexpr (z == 4) return &op_tst<y>;
    else return stub_noop;
  } else if constexpr (x == 1) {
    return ed_row4_entry<Op>();
  } else if constexpr (x == 2) {
    constexpr z180_handler otim[] = {&op_otim, &op_otdm, &op_otimr, &op_otdmr};
    if constexpr (z == 3 && y < 4) return otim[y];
    else if constexpr (y >= 4 && z < 4) return kBlock[y - 4][z];
    else return stub_noop;
  } else {
    return stub_noop;
  }
}

// ---- The tables -----------------------------------------------------------------------------------------

template <size_t... Op>
constexpr std::array<z180_handler, 256> make_main(std::index_sequence<Op...>) {
  return {main_entry<static_cast<int>(Op)>()...};
}
template <size_t... Op>
constexpr std::array<z180_handler, 256> make_cb(std::index_sequence<Op...>) {
  return {cb_entry<static_cast<int>(Op)>()...};
}
template <size_t... Op>
constexpr std::array<z180_handler, 256> make_xycb(std::index_sequence<Op...>) {
  return {xycb_entry<static_cast<int>(Op)>()...};
}
template <int X, size_t... Op>
constexpr std::array<z180_handler, 256> make_xy(std::index_sequence<Op...>) {
  return {xy_entry<X, static_cast<int>(Op)>()...};
}
template <size_t... Op>
constexpr std::array<z180_handler, 256> make_ed(std::index_sequence<Op...>) {
  return {ed_entry<static_cast<int>(Op)>()...};
}

constexpr std::array<z180_handler, 256> kMain = make_main(std::make_index_sequence<256>{});
constexpr std::array<z180_handler, 256> kCb = make_cb(std::make_index_sequence<256>{});
constexpr std::array<z180_handler, 256> kDd = make_xy<0>(std::make_index_sequence<256>{});
constexpr std::array<z180_handler, 256> kEd = make_ed(std::make_index_sequence<256>{});
constexpr std::array<z180_handler, 256> kFd = make_xy<1>(std::make_index_sequence<256>{});

// A table's routines as the cases of one switch, each called as a constant:
// flattened, a routine is put in place in its case and an opcode costs one
// jump through the case table, not a call through the handler table.
#define Z180_C4(M, T, b) M(T, b) M(T, (b) + 1) M(T, (b) + 2) M(T, (b) + 3)
#define Z180_C16(M, T, b) Z180_C4(M, T, b) Z180_C4(M, T, (b) + 4) Z180_C4(M, T, (b) + 8) Z180_C4(M, T, (b) + 12)
#define Z180_C64(M, T, b) \
  Z180_C16(M, T, b) Z180_C16(M, T, (b) + 16) Z180_C16(M, T, (b) + 32) Z180_C16(M, T, (b) + 48)
#define Z180_CASE(T, n)                  \
  case n: {                              \
    constexpr z180_handler handler = T[n]; \
    handler();                           \
    return;                              \
  }
#define Z180_SWITCH(T, op)     \
  switch (op) {                \
    Z180_C64(Z180_CASE, T, 0)   \
    Z180_C64(Z180_CASE, T, 64)  \
    Z180_C64(Z180_CASE, T, 128) \
    Z180_C64(Z180_CASE, T, 192) \
  }

[[gnu::always_inline]] inline void run_main(uint8_t op) { Z180_SWITCH(kMain, op) }

// A prefix: one more refresh step, the next byte fetched as an opcode and
// charged from the prefix's table, then the prefix's routine.
[[gnu::always_inline]] inline uint8_t prefix_opcode(const uint8_t* cycles) {
  ++z180_ctx.r;
  const uint8_t op = z180_fetch_opcode();
  z180_charge(cycles[op]);
  return op;
}

// DD or FD after DD or FD: the earlier prefix is forgotten (it has cost its
// index-table entry and a refresh step) and the one just fetched starts
// over. A run of prefixes is walked in this loop, so no run nests the
// dispatch. A short run is one instruction, carried out in one go like any
// other; past kRunInOneGo forgotten prefixes the run stops once the call's
// cycles are spent, on the prefix just fetched: PC steps back onto it and
// its refresh step is taken back, since the next call fetches it again as
// an opcode. So memory full of prefix bytes cannot hold the execute call,
// and a run cut between calls costs what it costs in one.
constexpr int kRunInOneGo = 8;

void prefix_again(bool iy) {
  for (int forgotten = 1;; ++forgotten) {
    if (forgotten > kRunInOneGo && z180_cycles_left <= 0) {
      --z180_ctx.pc.w;
      --z180_ctx.r;
      return;
    }
    ++z180_ctx.r;
    const uint8_t op = z180_fetch_opcode();
    z180_charge(z180_cycles[Z180_TABLE_XY][op]);
    if (op == 0xDD || op == 0xFD) {
      iy = op == 0xFD;
      continue;
    }
    (iy ? z180_ops_fd : z180_ops_dd)[op]();
    return;
  }
}

void op_prefix_again_dd() { prefix_again(false); }
void op_prefix_again_fd() { prefix_again(true); }

}  // namespace

// Each prefix's switch is a function of its own, flattened apart from the
// main loop so that the loop stays small.
[[gnu::flatten, gnu::noinline]] void op_prefix_cb() { Z180_SWITCH(kCb, prefix_opcode(z180_cycles[Z180_TABLE_CB])) }
[[gnu::flatten, gnu::noinline]] void op_prefix_dd() { Z180_SWITCH(kDd, prefix_opcode(z180_cycles[Z180_TABLE_XY])) }
[[gnu::flatten, gnu::noinline]] void op_prefix_ed() { Z180_SWITCH(kEd, prefix_opcode(z180_cycles[Z180_TABLE_ED])) }
[[gnu::flatten, gnu::noinline]] void op_prefix_fd() { Z180_SWITCH(kFd, prefix_opcode(z180_cycles[Z180_TABLE_XY])) }

}  // namespace z180

// Instructions until the call's cycles are spent or one of them enables the
// DMA (tested after each, as the DMA steps follow the instruction that
// enabled it); at least one.
[[gnu::flatten]] void z180_run_instructions() {
  do {
    z180_ctx.prev_pc = z180_ctx.pc.w;
    ++z180_ctx.r;
    const uint8_t op = z180_fetch_opcode();
    z180_cycles_left -= z180_cycles[Z180_TABLE_OP][op];
    z180::run_main(op);
  } while (!(z180_ctx.io[Z180_DSTAT] & Z180_DSTAT_DME) && z180_cycles_left > 0);
}

#undef Z180_SWITCH
#undef Z180_CASE
#undef Z180_C64
#undef Z180_C16
#undef Z180_C4

constexpr std::array<z180_handler, 256> z180_ops_main = z180::kMain;
constexpr std::array<z180_handler, 256> z180_ops_cb = z180::kCb;
constexpr std::array<z180_handler, 256> z180_ops_dd = z180::kDd;
constexpr std::array<z180_handler, 256> z180_ops_ed = z180::kEd;
constexpr std::array<z180_handler, 256> z180_ops_fd = z180::kFd;
constexpr std::array<z180_handler, 256> z180_ops_xycb = z180::make_xycb(std::make_index_sequence<256>{});
