// Decoding tables of the 80286 core: the register pointers by ModR/M byte,
// the SF/ZF/PF tables and the 24 effective-address forms in their three
// variants (linear address, offset alone, offset with the base apart).
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <utility>

#include "machines/cpu286/core.h"

namespace i286_internal {

uint16_t* reg16_by_rm[256];
uint16_t* reg16_by_reg[256];
uint8_t* reg8_by_rm[256];
uint8_t* reg8_by_reg[256];
uint8_t szp_flags16[65536];

namespace {

constexpr uint8_t parity_flag(unsigned v) { return (std::popcount(v & 0xFFu) % 2 == 0) ? I286_PF : 0; }

constexpr std::array<uint8_t, 512> make_szp8() {
  std::array<uint8_t, 512> t{};
  for (unsigned n = 0; n < 512; ++n)
    t[n] = static_cast<uint8_t>(((n & 0x80) ? I286_SF : 0) | ((n & 0xFF) == 0 ? I286_ZF : 0) | parity_flag(n) |
                                ((n & 0x100) ? I286_CF : 0));
  return t;
}

// ---- The 24 memory forms (mod x 8 + rm) ---------------------------------------------
// Offsets wrap at 16 bits; disp8 is sign-extended. BP-based forms use the
// stack base, the others (and mod 0 rm 6, the direct offset) the data base.

template <int Mod, int Rm>
constexpr bool kStackBased = (Rm == 2 || Rm == 3 || (Rm == 6 && Mod != 0));

template <int Mod, int Rm>
uint16_t form_offset() {
  uint16_t base;
  if constexpr (Rm == 0) base = static_cast<uint16_t>(S.bx + S.si);
  else if constexpr (Rm == 1) base = static_cast<uint16_t>(S.bx + S.di);
  else if constexpr (Rm == 2) base = static_cast<uint16_t>(S.bp + S.si);
  else if constexpr (Rm == 3) base = static_cast<uint16_t>(S.bp + S.di);
  else if constexpr (Rm == 4) base = S.si;
  else if constexpr (Rm == 5) base = S.di;
  else if constexpr (Rm == 6) base = Mod == 0 ? 0 : S.bp;
  else base = S.bx;
  if constexpr (Mod == 0 && Rm == 6) return fetch16();
  else if constexpr (Mod == 1) return static_cast<uint16_t>(base + static_cast<int8_t>(fetch8()));
  else if constexpr (Mod == 2) return static_cast<uint16_t>(base + fetch16());
  else return base;
}

template <int Mod, int Rm>
uint32_t segment_base() {
  return kStackBased<Mod, Rm> ? S.ea_ss_base : S.ea_ds_base;
}

template <int Mod, int Rm>
uint32_t form_linear() {
  const uint16_t offset = form_offset<Mod, Rm>();
  return segment_base<Mod, Rm>() + offset;
}

template <int Mod, int Rm>
uint16_t form_split(uint32_t& base) {
  const uint16_t offset = form_offset<Mod, Rm>();
  base = segment_base<Mod, Rm>();
  return offset;
}

template <std::size_t... I>
constexpr auto make_linear_forms(std::index_sequence<I...>) {
  return std::array<uint32_t (*)(), 24>{&form_linear<I / 8, I % 8>...};
}
template <std::size_t... I>
constexpr auto make_offset_forms(std::index_sequence<I...>) {
  return std::array<uint16_t (*)(), 24>{&form_offset<I / 8, I % 8>...};
}
template <std::size_t... I>
constexpr auto make_split_forms(std::index_sequence<I...>) {
  return std::array<uint16_t (*)(uint32_t&), 24>{&form_split<I / 8, I % 8>...};
}

constexpr auto kLinearForms = make_linear_forms(std::make_index_sequence<24>());
constexpr auto kOffsetForms = make_offset_forms(std::make_index_sequence<24>());
constexpr auto kSplitForms = make_split_forms(std::make_index_sequence<24>());

// Register forms never reach the linear table: callers handle them.
uint32_t register_form() { return 0; }

}  // namespace

const std::array<uint8_t, 512> szp_flags8 = make_szp8();

uint32_t (*ea_linear[256])();
uint16_t (*ea_offset[192])();
uint16_t (*ea_split[192])(uint32_t& base);

void build_tables() {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(S.regs);
  for (int i = 0; i < 256; ++i) {
    reg16_by_rm[i] = &S.regs[i & 7];
    reg16_by_reg[i] = &S.regs[(i >> 3) & 7];
    // AL, CL, DL, BL are the low bytes of AX-BX; AH, CH, DH, BH the high.
    reg8_by_rm[i] = bytes + (i & 3) * 2 + ((i & 4) ? 1 : 0);
    reg8_by_reg[i] = bytes + ((i >> 3) & 3) * 2 + ((i & 0x20) ? 1 : 0);
  }
  for (unsigned n = 0; n < 65536; ++n)
    szp_flags16[n] = static_cast<uint8_t>(((n & 0x8000) ? I286_SF : 0) | (n == 0 ? I286_ZF : 0) | parity_flag(n));
  for (int m = 0; m < 256; ++m) {
    if (m >= 0xC0) {
      ea_linear[m] = register_form;
      continue;
    }
    const int form = (m >> 6) * 8 + (m & 7);
    ea_linear[m] = kLinearForms[static_cast<std::size_t>(form)];
    ea_offset[m] = kOffsetForms[static_cast<std::size_t>(form)];
    ea_split[m] = kSplitForms[static_cast<std::size_t>(form)];
  }
}

}  // namespace i286_internal
