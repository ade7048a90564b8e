// Opcode tables of the NMOS 6502 and the 65C02.
//
// Both parts share the documented instruction set; the NMOS table then fills
// the unused opcodes with the undocumented combinations its decoder produces,
// and the 65C02 table with its new instructions and defined NOPs.
#include <array>

#include "cpu/kit/m6502/instructions.h"

namespace m6502_core {

namespace {

using Table = std::array<op_fn, 256>;

// The kinds of handler, each with its handler for the addressing mode M.
template <Variant V, auto Op>
struct Read {
  template <Mode M>
  static constexpr op_fn at = &rd<V, Op, M>;
};
template <Variant V, auto Value>
struct Store {
  template <Mode M>
  static constexpr op_fn at = &st<V, Value, M>;
};
template <Variant V, auto Op>
struct Modify {
  template <Mode M>
  static constexpr op_fn at = &rmw<V, Op, M>;
};

// The column layout of the "01" group (ORA, AND, EOR, ADC, STA, LDA, CMP,
// SBC), and two columns on of the NMOS "11" group: (zp,X), zp, #, abs,
// (zp),Y, zp,X, abs,Y, abs,X from `first` on. Stores and the "11" group
// have no immediate form there.
template <class Kind, bool Immediate = true>
constexpr void group_columns(Table& t, int first) {
  t[first + 0x00] = Kind::template at<Mode::Izx>;
  t[first + 0x04] = Kind::template at<Mode::Zp>;
  if constexpr (Immediate) t[first + 0x08] = Kind::template at<Mode::Imm>;
  t[first + 0x0C] = Kind::template at<Mode::Abs>;
  t[first + 0x10] = Kind::template at<Mode::Izy>;
  t[first + 0x14] = Kind::template at<Mode::Zpx>;
  t[first + 0x18] = Kind::template at<Mode::Absy>;
  t[first + 0x1C] = Kind::template at<Mode::Absx>;
}

// ASL, ROL, LSR, ROR, DEC, INC: zp, abs, zp,X, abs,X.
template <Variant V, auto Op, bool AbsxPenalty>
constexpr void rmw_group(Table& t, int base) {
  t[base + 0x06] = &rmw<V, Op, Mode::Zp>;
  t[base + 0x0E] = &rmw<V, Op, Mode::Abs>;
  t[base + 0x16] = &rmw<V, Op, Mode::Zpx>;
  t[base + 0x1E] = &rmw<V, Op, Mode::Absx, AbsxPenalty>;
}

template <Variant V>
constexpr void documented(Table& t) {
  constexpr bool cmos = V == Variant::Cmos;

  group_columns<Read<V, &i_ora<V>>>(t, 0x01);
  group_columns<Read<V, &i_and<V>>>(t, 0x21);
  group_columns<Read<V, &i_eor<V>>>(t, 0x41);
  group_columns<Read<V, &i_adc<V>>>(t, 0x61);
  group_columns<Store<V, &v_a<V>>, false>(t, 0x81);
  group_columns<Read<V, &i_load<V, Reg::A>>>(t, 0xA1);
  group_columns<Read<V, &i_compare<V, Reg::A>>>(t, 0xC1);
  group_columns<Read<V, &i_sbc<V>>>(t, 0xE1);

  // The 65C02 charges abs,X shifts a cycle for a page crossing; INC/DEC abs,X
  // take their full 7 cycles on both parts.
  rmw_group<V, &m_asl<V>, cmos>(t, 0x00);
  rmw_group<V, &m_rol<V>, cmos>(t, 0x20);
  rmw_group<V, &m_lsr<V>, cmos>(t, 0x40);
  rmw_group<V, &m_ror<V>, cmos>(t, 0x60);
  rmw_group<V, &m_dec<V>, false>(t, 0xC0);
  rmw_group<V, &m_inc<V>, false>(t, 0xE0);
  t[0x0A] = &acc<V, &m_asl<V>>;
  t[0x2A] = &acc<V, &m_rol<V>>;
  t[0x4A] = &acc<V, &m_lsr<V>>;
  t[0x6A] = &acc<V, &m_ror<V>>;

  t[0xA2] = &rd<V, &i_load<V, Reg::X>, Mode::Imm>;
  t[0xA6] = &rd<V, &i_load<V, Reg::X>, Mode::Zp>;
  t[0xAE] = &rd<V, &i_load<V, Reg::X>, Mode::Abs>;
  t[0xB6] = &rd<V, &i_load<V, Reg::X>, Mode::Zpy>;
  t[0xBE] = &rd<V, &i_load<V, Reg::X>, Mode::Absy>;
  t[0xA0] = &rd<V, &i_load<V, Reg::Y>, Mode::Imm>;
  t[0xA4] = &rd<V, &i_load<V, Reg::Y>, Mode::Zp>;
  t[0xAC] = &rd<V, &i_load<V, Reg::Y>, Mode::Abs>;
  t[0xB4] = &rd<V, &i_load<V, Reg::Y>, Mode::Zpx>;
  t[0xBC] = &rd<V, &i_load<V, Reg::Y>, Mode::Absx>;
  t[0x86] = &st<V, &v_x<V>, Mode::Zp>;
  t[0x8E] = &st<V, &v_x<V>, Mode::Abs>;
  t[0x96] = &st<V, &v_x<V>, Mode::Zpy>;
  t[0x84] = &st<V, &v_y<V>, Mode::Zp>;
  t[0x8C] = &st<V, &v_y<V>, Mode::Abs>;
  t[0x94] = &st<V, &v_y<V>, Mode::Zpx>;

  t[0xE0] = &rd<V, &i_compare<V, Reg::X>, Mode::Imm>;
  t[0xE4] = &rd<V, &i_compare<V, Reg::X>, Mode::Zp>;
  t[0xEC] = &rd<V, &i_compare<V, Reg::X>, Mode::Abs>;
  t[0xC0] = &rd<V, &i_compare<V, Reg::Y>, Mode::Imm>;
  t[0xC4] = &rd<V, &i_compare<V, Reg::Y>, Mode::Zp>;
  t[0xCC] = &rd<V, &i_compare<V, Reg::Y>, Mode::Abs>;
  t[0x24] = &rd<V, &i_bit<V>, Mode::Zp>;
  t[0x2C] = &rd<V, &i_bit<V>, Mode::Abs>;

  t[0x10] = &branch<V, FLAG_N, false>;
  t[0x30] = &branch<V, FLAG_N, true>;
  t[0x50] = &branch<V, FLAG_V, false>;
  t[0x70] = &branch<V, FLAG_V, true>;
  t[0x90] = &branch<V, FLAG_C, false>;
  t[0xB0] = &branch<V, FLAG_C, true>;
  t[0xD0] = &branch<V, FLAG_Z, false>;
  t[0xF0] = &branch<V, FLAG_Z, true>;

  t[0x00] = &i_brk<V>;
  t[0x20] = &i_jsr<V>;
  t[0x40] = &i_rti<V>;
  t[0x60] = &i_rts<V>;
  t[0x4C] = &i_jmp<V>;
  t[0x6C] = &i_jmp_ind<V>;

  t[0x08] = &i_php<V>;
  t[0x28] = &i_plp<V>;
  t[0x48] = &i_push<V, Reg::A>;
  t[0x68] = &i_pull<V, Reg::A>;

  t[0x18] = &i_clear<V, FLAG_C>;
  t[0x38] = &i_set<V, FLAG_C>;
  t[0x58] = &i_cli<V>;
  t[0x78] = &i_sei<V>;
  t[0xB8] = &i_clear<V, FLAG_V>;
  t[0xD8] = &i_clear<V, FLAG_D>;
  t[0xF8] = &i_set<V, FLAG_D>;

  t[0xAA] = &i_transfer<V, Reg::A, Reg::X>;
  t[0xA8] = &i_transfer<V, Reg::A, Reg::Y>;
  t[0x8A] = &i_transfer<V, Reg::X, Reg::A>;
  t[0x98] = &i_transfer<V, Reg::Y, Reg::A>;
  t[0xBA] = &i_transfer<V, Reg::S, Reg::X>;
  t[0x9A] = &i_transfer<V, Reg::X, Reg::S>;
  t[0xE8] = &i_step_reg<V, Reg::X, 1>;
  t[0xC8] = &i_step_reg<V, Reg::Y, 1>;
  t[0xCA] = &i_step_reg<V, Reg::X, -1>;
  t[0x88] = &i_step_reg<V, Reg::Y, -1>;
  t[0xEA] = &i_nop<V>;
}

// The NMOS decoder's unused opcodes.
constexpr void undocumented_nmos(Table& t) {
  constexpr Variant V = Variant::Nmos;

  // Read-modify-write then ALU: the columns of the "11" group.
  group_columns<Modify<V, m_slo<V>>, false>(t, 0x03);
  group_columns<Modify<V, m_rla<V>>, false>(t, 0x23);
  group_columns<Modify<V, m_sre<V>>, false>(t, 0x43);
  group_columns<Modify<V, m_rra<V>>, false>(t, 0x63);
  group_columns<Modify<V, m_dcp<V>>, false>(t, 0xC3);
  group_columns<Modify<V, m_isc<V>>, false>(t, 0xE3);

  t[0xA3] = &rd<V, &i_lax<V>, Mode::Izx>;
  t[0xA7] = &rd<V, &i_lax<V>, Mode::Zp>;
  t[0xAF] = &rd<V, &i_lax<V>, Mode::Abs>;
  t[0xB3] = &rd<V, &i_lax<V>, Mode::Izy>;
  t[0xB7] = &rd<V, &i_lax<V>, Mode::Zpy>;
  t[0xBF] = &rd<V, &i_lax<V>, Mode::Absy>;
  t[0x83] = &st<V, &v_ax<V>, Mode::Izx>;
  t[0x87] = &st<V, &v_ax<V>, Mode::Zp>;
  t[0x8F] = &st<V, &v_ax<V>, Mode::Abs>;
  t[0x97] = &st<V, &v_ax<V>, Mode::Zpy>;

  t[0x0B] = &rd<V, &i_anc<V>, Mode::Imm>;
  t[0x2B] = &rd<V, &i_anc<V>, Mode::Imm>;
  t[0x4B] = &rd<V, &i_alr<V>, Mode::Imm>;
  t[0x6B] = &rd<V, &i_arr_nmos, Mode::Imm>;
  t[0x8B] = &rd<V, &i_ane<V>, Mode::Imm>;
  t[0xAB] = &rd<V, &i_lxa<V>, Mode::Imm>;
  t[0xCB] = &rd<V, &i_sbx<V>, Mode::Imm>;
  t[0xEB] = &rd<V, &i_sbc<V>, Mode::Imm>;
  t[0xBB] = &rd<V, &i_las<V>, Mode::Absy>;
  t[0x93] = &st_unstable<V, Unstable::Sha, Mode::Izy>;
  t[0x9F] = &st_unstable<V, Unstable::Sha, Mode::Absy>;
  t[0x9E] = &st_unstable<V, Unstable::Shx, Mode::Absy>;
  t[0x9C] = &st_unstable<V, Unstable::Shy, Mode::Absx>;
  t[0x9B] = &st_unstable<V, Unstable::Tas, Mode::Absy>;

  // NOPs of every length; those with a memory operand read it.
  for (int op : {0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA}) t[op] = &i_nop<V>;
  for (int op : {0x80, 0x82, 0x89, 0xC2, 0xE2}) t[op] = &rd<V, &i_nop_read<V>, Mode::Imm>;
  for (int op : {0x04, 0x44, 0x64}) t[op] = &rd<V, &i_nop_read<V>, Mode::Zp>;
  for (int op : {0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4}) t[op] = &rd<V, &i_nop_read<V>, Mode::Zpx>;
  t[0x0C] = &rd<V, &i_nop_read<V>, Mode::Abs>;
  for (int op : {0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC}) t[op] = &rd<V, &i_nop_read<V>, Mode::Absx>;

  for (int op : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}) t[op] = &i_jam;
}

template <int Bit>
constexpr void bit_ops_cmos(Table& t) {
  constexpr Variant V = Variant::Cmos;
  t[0x07 + Bit * 0x10] = &bit_zp<V, Bit, false>;
  t[0x87 + Bit * 0x10] = &bit_zp<V, Bit, true>;
  t[0x0F + Bit * 0x10] = &bit_branch<V, Bit, false>;
  t[0x8F + Bit * 0x10] = &bit_branch<V, Bit, true>;
}

// The 65C02's additions; every opcode it leaves undefined is a NOP of a fixed
// length and time.
constexpr void additions_cmos(Table& t) {
  constexpr Variant V = Variant::Cmos;

  for (int op = 0x03; op < 0x100; op += 0x10) t[op] = &i_nop<V>;
  for (int op = 0x0B; op < 0x100; op += 0x10) t[op] = &i_nop<V>;
  for (int op : {0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2}) t[op] = &rd<V, &i_nop_read<V>, Mode::Imm>;
  t[0x44] = &rd<V, &i_nop_read<V>, Mode::Zp>;
  for (int op : {0x54, 0xD4, 0xF4}) t[op] = &rd<V, &i_nop_read<V>, Mode::Zpx>;
  t[0x5C] = &i_nop_skip<V, 2>;
  t[0xDC] = &rd<V, &i_nop_read<V>, Mode::Abs>;
  t[0xFC] = &rd<V, &i_nop_read<V>, Mode::Abs>;

  t[0x12] = &rd<V, &i_ora<V>, Mode::Izp>;
  t[0x32] = &rd<V, &i_and<V>, Mode::Izp>;
  t[0x52] = &rd<V, &i_eor<V>, Mode::Izp>;
  t[0x72] = &rd<V, &i_adc<V>, Mode::Izp>;
  t[0x92] = &st<V, &v_a<V>, Mode::Izp>;
  t[0xB2] = &rd<V, &i_load<V, Reg::A>, Mode::Izp>;
  t[0xD2] = &rd<V, &i_compare<V, Reg::A>, Mode::Izp>;
  t[0xF2] = &rd<V, &i_sbc<V>, Mode::Izp>;

  t[0x89] = &rd<V, &i_bit_imm<V>, Mode::Imm>;
  t[0x34] = &rd<V, &i_bit<V>, Mode::Zpx>;
  t[0x3C] = &rd<V, &i_bit<V>, Mode::Absx>;
  t[0x04] = &rmw<V, &m_tsb<V>, Mode::Zp>;
  t[0x0C] = &rmw<V, &m_tsb<V>, Mode::Abs>;
  t[0x14] = &rmw<V, &m_trb<V>, Mode::Zp>;
  t[0x1C] = &rmw<V, &m_trb<V>, Mode::Abs>;
  t[0x64] = &st<V, &v_zero<V>, Mode::Zp>;
  t[0x74] = &st<V, &v_zero<V>, Mode::Zpx>;
  t[0x9C] = &st<V, &v_zero<V>, Mode::Abs>;
  t[0x9E] = &st<V, &v_zero<V>, Mode::Absx>;
  t[0x1A] = &acc<V, &m_inc<V>>;
  t[0x3A] = &acc<V, &m_dec<V>>;

  t[0x80] = &i_bra<V>;
  t[0x7C] = &i_jmp_indx<V>;
  t[0x5A] = &i_push<V, Reg::Y>;
  t[0x7A] = &i_pull<V, Reg::Y>;
  t[0xDA] = &i_push<V, Reg::X>;
  t[0xFA] = &i_pull<V, Reg::X>;
  t[0xCB] = &i_wai;
  t[0xDB] = &i_stp;

  bit_ops_cmos<0>(t);
  bit_ops_cmos<1>(t);
  bit_ops_cmos<2>(t);
  bit_ops_cmos<3>(t);
  bit_ops_cmos<4>(t);
  bit_ops_cmos<5>(t);
  bit_ops_cmos<6>(t);
  bit_ops_cmos<7>(t);
}

constexpr Table make_nmos() {
  Table t{};
  documented<Variant::Nmos>(t);
  undocumented_nmos(t);
  return t;
}

constexpr Table make_cmos() {
  Table t{};
  documented<Variant::Cmos>(t);
  additions_cmos(t);
  return t;
}

constexpr Table nmos_table = make_nmos();
constexpr Table cmos_table = make_cmos();

template <Variant V>
constexpr const Table& table_of() {
  if constexpr (V == Variant::Nmos) return nmos_table;
  else return cmos_table;
}

// Every opcode a case that calls its handler as a constant, so that the
// handlers are put in place inside the instruction loop (flattened below)
// and an instruction costs one jump through the case table rather than a
// call through the handler table.
#define M6502_C4(M, b) M(b) M((b) + 1) M((b) + 2) M((b) + 3)
#define M6502_C16(M, b) M6502_C4(M, b) M6502_C4(M, (b) + 4) M6502_C4(M, (b) + 8) M6502_C4(M, (b) + 12)
#define M6502_C64(M, b) M6502_C16(M, b) M6502_C16(M, (b) + 16) M6502_C16(M, (b) + 32) M6502_C16(M, (b) + 48)
#define M6502_CASE(n)                           \
  case n: {                                     \
    constexpr op_fn handler = table_of<V>()[n]; \
    handler();                                  \
    return;                                     \
  }
template <Variant V>
inline void dispatch(uint8_t op) {
  switch (op) {
    M6502_C64(M6502_CASE, 0)
    M6502_C64(M6502_CASE, 64)
    M6502_C64(M6502_CASE, 128)
    M6502_C64(M6502_CASE, 192)
  }
}
#undef M6502_CASE
#undef M6502_C64
#undef M6502_C16
#undef M6502_C4

}  // namespace

constinit const std::array<op_fn, 256> ops_nmos = nmos_table;
constinit const std::array<op_fn, 256> ops_cmos = cmos_table;

template <Variant V>
[[gnu::flatten]] void run_instructions() {
  auto& c = cpu<V>;
  const uint8_t* base_cycles = cycles<V>();
  const ServiceTest test = service_test<V>();
  // The opcode fetch goes through the bus layout held in registers for the
  // run: the active slot and its page shift and offset mask do not change
  // inside an execute call (the page bases may, and are read each time).
  const cpumem_space* const space = cpumem_active;
  const uint32_t shift = static_cast<uint32_t>(space->page_shift);
  const uint32_t offset_mask = static_cast<uint32_t>(space->offset_mask);
  do {
    // PC is stored after the opcode is read, which keeps the compiler from
    // merging the two stores into one that it has to assemble first.
    const uint16_t pc = c.pc;
    c.prev_pc = pc;
    const uint8_t op = space->opcode_pages[(pc >> shift) & CPUMEM_PAGE_MASK][pc & offset_mask];
    c.pc = static_cast<uint16_t>(pc + 1);
    icount<V> -= base_cycles[op];
    dispatch<V>(op);
  } while (icount<V> > 0 && !needs_service<V>(test));
}

template void run_instructions<Variant::Nmos>();
template void run_instructions<Variant::Cmos>();

}  // namespace m6502_core
