// Opcode dispatch: the unprefixed handler table, built from the opcode
// fields, and the four prefix bytes, each of which fetches the next byte as
// an opcode (one refresh step), charges it from its own cycle table and runs
// the prefix's handler table.
//
// The CB, DD, ED, FD and DD CB / FD CB tables hold do-nothing stand-ins for
// now: a prefixed opcode is fetched and charged but carries out nothing.
#include <array>
#include <utility>

#include "cpu/cores/z180/instructions.h"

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

template <size_t... Op>
constexpr std::array<z180_handler, 256> make_main(std::index_sequence<Op...>) {
  return {main_entry<static_cast<int>(Op)>()...};
}

constexpr std::array<z180_handler, 256> stand_ins() {
  std::array<z180_handler, 256> t{};
  t.fill(stub_noop);
  return t;
}

// A prefix: one more refresh step, the next byte fetched as an opcode and
// charged from the prefix's table, then the prefix's handler.
inline void dispatch(const uint8_t* cycles, const std::array<z180_handler, 256>& handlers) {
  ++z180_ctx.r;
  const uint8_t op = z180_fetch_opcode();
  z180_charge(cycles[op]);
  handlers[op]();
}

}  // namespace

void op_prefix_cb() { dispatch(z180_cycles_cb, z180_ops_cb); }
void op_prefix_dd() { dispatch(z180_cycles_xy, z180_ops_dd); }
void op_prefix_ed() { dispatch(z180_cycles_ed, z180_ops_ed); }
void op_prefix_fd() { dispatch(z180_cycles_xy, z180_ops_fd); }

}  // namespace z180

constexpr std::array<z180_handler, 256> z180_ops_main = z180::make_main(std::make_index_sequence<256>{});
constexpr std::array<z180_handler, 256> z180_ops_cb = z180::stand_ins();
constexpr std::array<z180_handler, 256> z180_ops_dd = z180::stand_ins();
constexpr std::array<z180_handler, 256> z180_ops_ed = z180::stand_ins();
constexpr std::array<z180_handler, 256> z180_ops_fd = z180::stand_ins();
constexpr std::array<z180_handler, 256> z180_ops_xycb = z180::stand_ins();
