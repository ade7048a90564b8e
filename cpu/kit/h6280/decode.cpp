// Opcode table of the HuC6280: the 65C02 set with the Rockwell bit
// instructions, plus the Hudson additions (register swaps and clears, BSR,
// TAM/TMA, TST, block transfers, CSL/CSH, SET, ST0/ST1/ST2). Undefined
// opcodes are one-byte, two-cycle NOPs.
#include "cpu/kit/h6280/instructions.h"

namespace h6280_core {

namespace {

using Table = std::array<op_fn, 256>;

// Places one accumulator operation at the nine opcodes its addressing modes occupy, each a fixed
// offset from base: ADC with base 0x60 gets its immediate form at 0x69 and its zero-page indirect
// form at 0x72. TMode picks the alu handlers for operations that the T flag can redirect to zero
// page [X], and the plain rd handlers otherwise. Only the chosen branch is instantiated for a
// given Op.
template <auto Op, bool TMode>
constexpr void alu_group(Table& t, int base) {
  if constexpr (TMode) {
    t[base + 0x01] = &alu<Op, Mode::Izx>;
    t[base + 0x05] = &alu<Op, Mode::Zp>;
    t[base + 0x09] = &alu<Op, Mode::Imm>;
    t[base + 0x0D] = &alu<Op, Mode::Abs>;
    t[base + 0x11] = &alu<Op, Mode::Izy>;
    t[base + 0x12] = &alu<Op, Mode::Izp>;
    t[base + 0x15] = &alu<Op, Mode::Zpx>;
    t[base + 0x19] = &alu<Op, Mode::Absy>;
    t[base + 0x1D] = &alu<Op, Mode::Absx>;
  } else {
    t[base + 0x01] = &rd<Op, Mode::Izx>;
    t[base + 0x05] = &rd<Op, Mode::Zp>;
    t[base + 0x09] = &rd<Op, Mode::Imm>;
    t[base + 0x0D] = &rd<Op, Mode::Abs>;
    t[base + 0x11] = &rd<Op, Mode::Izy>;
    t[base + 0x12] = &rd<Op, Mode::Izp>;
    t[base + 0x15] = &rd<Op, Mode::Zpx>;
    t[base + 0x19] = &rd<Op, Mode::Absy>;
    t[base + 0x1D] = &rd<Op, Mode::Absx>;
  }
}

// Covers only the four memory forms. The accumulator forms are set one by one in make_table
// because they keep no common offset: ASL A is base + 0x0A, but INC A is 0x1A while its memory
// group starts at 0xE0.
template <auto Op>
constexpr void rmw_group(Table& t, int base) {
  t[base + 0x06] = &rmw<Op, Mode::Zp>;
  t[base + 0x0E] = &rmw<Op, Mode::Abs>;
  t[base + 0x16] = &rmw<Op, Mode::Zpx>;
  t[base + 0x1E] = &rmw<Op, Mode::Absx>;
}

// The bit number is the high digit's offset, so Bit 3 fills 0x37 and 0xB7 (clear and set the bit
// in zero page) and 0x3F and 0xBF (branch if it is clear or set). Bit must stay within 0 to 7: 7
// already reaches 0xFF, the last entry.
template <int Bit>
constexpr void bit_ops(Table& t) {
  t[0x07 + Bit * 0x10] = &bit_zp<Bit, false>;
  t[0x87 + Bit * 0x10] = &bit_zp<Bit, true>;
  t[0x0F + Bit * 0x10] = &bit_branch<Bit, false>;
  t[0x8F + Bit * 0x10] = &bit_branch<Bit, true>;
}

constexpr Table make_table() {
  Table t{};
  // Must come first, as it overwrites the whole table. It leaves no null entry to call through,
  // and it is also what supplies the official NOP, 0xEA, which has no line of its own below. After
  // it no opcode is assigned twice, so the order of the remaining lines is free.
  for (auto& f : t) f = &i_nop;

  alu_group<&i_ora, true>(t, 0x00);
  alu_group<&i_and, true>(t, 0x20);
  alu_group<&i_eor, true>(t, 0x40);
  alu_group<&i_adc, true>(t, 0x60);
  alu_group<&i_lda, false>(t, 0xA0);
  alu_group<&i_cmp, false>(t, 0xC0);
  alu_group<&i_sbc, false>(t, 0xE0);
  // STA is written out because the group's immediate slot does not exist for a store: 0x89 belongs
  // to BIT immediate.
  t[0x81] = &st<&v_a, Mode::Izx>;
  t[0x85] = &st<&v_a, Mode::Zp>;
  t[0x8D] = &st<&v_a, Mode::Abs>;
  t[0x91] = &st<&v_a, Mode::Izy>;
  t[0x92] = &st<&v_a, Mode::Izp>;
  t[0x95] = &st<&v_a, Mode::Zpx>;
  t[0x99] = &st<&v_a, Mode::Absy>;
  t[0x9D] = &st<&v_a, Mode::Absx>;

  rmw_group<&m_asl>(t, 0x00);
  rmw_group<&m_rol>(t, 0x20);
  rmw_group<&m_lsr>(t, 0x40);
  rmw_group<&m_ror>(t, 0x60);
  rmw_group<&m_dec>(t, 0xC0);
  rmw_group<&m_inc>(t, 0xE0);
  t[0x0A] = &acc<&m_asl>;
  t[0x2A] = &acc<&m_rol>;
  t[0x4A] = &acc<&m_lsr>;
  t[0x6A] = &acc<&m_ror>;
  t[0x1A] = &acc<&m_inc>;
  t[0x3A] = &acc<&m_dec>;
  t[0x04] = &rmw<&m_tsb, Mode::Zp>;
  t[0x0C] = &rmw<&m_tsb, Mode::Abs>;
  t[0x14] = &rmw<&m_trb, Mode::Zp>;
  t[0x1C] = &rmw<&m_trb, Mode::Abs>;

  t[0xA2] = &rd<&i_ldx, Mode::Imm>;
  t[0xA6] = &rd<&i_ldx, Mode::Zp>;
  t[0xAE] = &rd<&i_ldx, Mode::Abs>;
  // Indexed forms of LDX and STX use Y, since X is the register being moved.
  t[0xB6] = &rd<&i_ldx, Mode::Zpy>;
  t[0xBE] = &rd<&i_ldx, Mode::Absy>;
  t[0xA0] = &rd<&i_ldy, Mode::Imm>;
  t[0xA4] = &rd<&i_ldy, Mode::Zp>;
  t[0xAC] = &rd<&i_ldy, Mode::Abs>;
  t[0xB4] = &rd<&i_ldy, Mode::Zpx>;
  t[0xBC] = &rd<&i_ldy, Mode::Absx>;
  t[0x86] = &st<&v_x, Mode::Zp>;
  t[0x8E] = &st<&v_x, Mode::Abs>;
  t[0x96] = &st<&v_x, Mode::Zpy>;
  t[0x84] = &st<&v_y, Mode::Zp>;
  t[0x8C] = &st<&v_y, Mode::Abs>;
  t[0x94] = &st<&v_y, Mode::Zpx>;
  t[0x64] = &st<&v_zero, Mode::Zp>;
  t[0x74] = &st<&v_zero, Mode::Zpx>;
  t[0x9C] = &st<&v_zero, Mode::Abs>;
  t[0x9E] = &st<&v_zero, Mode::Absx>;

  t[0xE0] = &rd<&i_cpx, Mode::Imm>;
  t[0xE4] = &rd<&i_cpx, Mode::Zp>;
  t[0xEC] = &rd<&i_cpx, Mode::Abs>;
  t[0xC0] = &rd<&i_cpy, Mode::Imm>;
  t[0xC4] = &rd<&i_cpy, Mode::Zp>;
  t[0xCC] = &rd<&i_cpy, Mode::Abs>;
  t[0x24] = &rd<&i_bit, Mode::Zp>;
  t[0x2C] = &rd<&i_bit, Mode::Abs>;
  t[0x34] = &rd<&i_bit, Mode::Zpx>;
  t[0x3C] = &rd<&i_bit, Mode::Absx>;
  t[0x89] = &rd<&i_bit_imm, Mode::Imm>;
  t[0x83] = &i_tst<Mode::Zp>;
  t[0x93] = &i_tst<Mode::Abs>;
  t[0xA3] = &i_tst<Mode::Zpx>;
  t[0xB3] = &i_tst<Mode::Absx>;

  // The second argument is the flag state that takes the branch: BPL is FLAG_N, false.
  t[0x10] = &branch<FLAG_N, false>;
  t[0x30] = &branch<FLAG_N, true>;
  t[0x50] = &branch<FLAG_V, false>;
  t[0x70] = &branch<FLAG_V, true>;
  t[0x90] = &branch<FLAG_C, false>;
  t[0xB0] = &branch<FLAG_C, true>;
  t[0xD0] = &branch<FLAG_Z, false>;
  t[0xF0] = &branch<FLAG_Z, true>;
  t[0x80] = &i_bra;
  t[0x44] = &i_bsr;

  t[0x00] = &i_brk;
  t[0x20] = &i_jsr;
  t[0x40] = &i_rti;
  t[0x60] = &i_rts;
  t[0x4C] = &i_jmp;
  t[0x6C] = &i_jmp_ind;
  t[0x7C] = &i_jmp_indx;

  t[0x08] = &i_php;
  t[0x28] = &i_plp;
  t[0x48] = &i_push<Reg::A>;
  t[0x68] = &i_pull<Reg::A>;
  t[0xDA] = &i_push<Reg::X>;
  t[0xFA] = &i_pull<Reg::X>;
  t[0x5A] = &i_push<Reg::Y>;
  t[0x7A] = &i_pull<Reg::Y>;

  t[0x18] = &i_clear<FLAG_C>;
  t[0x38] = &i_set<FLAG_C>;
  t[0x58] = &i_cli;
  t[0x78] = &i_sei;
  t[0xB8] = &i_clear<FLAG_V>;
  t[0xD8] = &i_clear<FLAG_D>;
  t[0xF8] = &i_set<FLAG_D>;
  // Arms T mode for the next instruction; of the table's operations, only ORA, AND, EOR and ADC
  // were given handlers that honour it.
  t[0xF4] = &i_set<FLAG_T>;  // SET

  t[0xAA] = &i_transfer<Reg::A, Reg::X>;
  t[0xA8] = &i_transfer<Reg::A, Reg::Y>;
  t[0x8A] = &i_transfer<Reg::X, Reg::A>;
  t[0x98] = &i_transfer<Reg::Y, Reg::A>;
  t[0xBA] = &i_transfer<Reg::S, Reg::X>;
  t[0x9A] = &i_transfer<Reg::X, Reg::S>;
  t[0xE8] = &i_step_reg<Reg::X, 1>;
  t[0xC8] = &i_step_reg<Reg::Y, 1>;
  t[0xCA] = &i_step_reg<Reg::X, -1>;
  t[0x88] = &i_step_reg<Reg::Y, -1>;
  t[0x22] = &i_swap<Reg::A, Reg::X>;  // SAX
  t[0x42] = &i_swap<Reg::A, Reg::Y>;  // SAY
  t[0x02] = &i_swap<Reg::X, Reg::Y>;  // SXY
  t[0x62] = &i_clear_reg<Reg::A>;     // CLA
  t[0x82] = &i_clear_reg<Reg::X>;     // CLX
  t[0xC2] = &i_clear_reg<Reg::Y>;     // CLY

  // The argument is 0, 2, 3 and not the digit in the mnemonic.
  t[0x03] = &i_st_port<0>;  // ST0
  t[0x13] = &i_st_port<2>;  // ST1
  t[0x23] = &i_st_port<3>;  // ST2
  t[0x43] = &i_tma;
  t[0x53] = &i_tam;
  t[0x54] = &i_csl;
  t[0xD4] = &i_csh;
  // These five opcodes are the ones with 17 base cycles in the cycle table; the cost per byte
  // comes on top.
  t[0x73] = &i_block<Transfer::Tii>;
  t[0xC3] = &i_block<Transfer::Tdd>;
  t[0xD3] = &i_block<Transfer::Tin>;
  t[0xE3] = &i_block<Transfer::Tia>;
  t[0xF3] = &i_block<Transfer::Tai>;

  bit_ops<0>(t);
  bit_ops<1>(t);
  bit_ops<2>(t);
  bit_ops<3>(t);
  bit_ops<4>(t);
  bit_ops<5>(t);
  bit_ops<6>(t);
  bit_ops<7>(t);
  return t;
}

// Being constexpr, the table is built by the compiler, so an index past 0xFF in a group stops the
// build.
constexpr Table table = make_table();

}  // namespace

// The extern declaration in core.h gives this const array external linkage. With constinit it is
// filled before any dynamic initializer runs.
constinit const std::array<op_fn, 256> ops = table;

}  // namespace h6280_core
