// The flag tables. They are constants, built by the compiler from the Z80's
// published rules (cpu/kit/z80/flag_rules.h), so no reset has to allocate or
// fill them.
#include <array>

#include "cpu/cores/z180/internal.h"
#include "cpu/kit/z80/flag_rules.h"

namespace {

using namespace z180;

template <typename F>
constexpr std::array<uint8_t, 256> by_byte(F rule) {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = rule(static_cast<uint8_t>(v));
  return t;
}

constexpr uint8_t sz_bit(uint8_t v) { return v == 0 ? static_cast<uint8_t>(ZF | PF) : z80_rules::sz(v); }

constexpr uint8_t inc_flags(uint8_t v) {
  return static_cast<uint8_t>(z80_rules::sz(v) | (v == 0x80 ? PF : 0) | ((v & 0x0F) == 0 ? HF : 0));
}

constexpr uint8_t dec_flags(uint8_t v) {
  return static_cast<uint8_t>(z80_rules::sz(v) | NF | (v == 0x7F ? PF : 0) | ((v & 0x0F) == 0x0F ? HF : 0));
}

// Entry c x 65,536 + old x 256 + new: the operand is what takes old to new.
template <bool Subtract>
constexpr std::array<uint8_t, 131072> by_result() {
  std::array<uint8_t, 131072> t{};
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned old = 0; old < 256; ++old)
      for (unsigned now = 0; now < 256; ++now) {
        const auto a = static_cast<uint8_t>(old);
        if constexpr (Subtract)
          t[c * 65536 + old * 256 + now] = z80_rules::sub_flags(a, static_cast<uint8_t>(old - now - c), c);
        else
          t[c * 65536 + old * 256 + now] = z80_rules::add_flags(a, static_cast<uint8_t>(now - old - c), c);
      }
  return t;
}

constexpr std::array<uint16_t, 2048> make_daa() {
  std::array<uint16_t, 2048> t{};
  for (unsigned i = 0; i < 2048; ++i) {
    const uint8_t f = static_cast<uint8_t>(((i >> 8) & 1 ? CF : 0) | ((i >> 9) & 1 ? HF : 0) | ((i >> 10) & 1 ? NF : 0));
    t[i] = z80_rules::daa(static_cast<uint8_t>(i), f);
  }
  return t;
}

// The B table: each row of sixteen is P, Q or one of them inverted,
// chosen by the high digit of B.
constexpr std::array<uint8_t, 256> make_io_flag_b() {
  constexpr uint8_t p[16] = {0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1};
  constexpr uint8_t q[16] = {0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0};
  enum Row { P, Q, NotP, NotQ };
  constexpr Row rows[16] = {P, Q, NotP, NotQ, Q, NotQ, P, Q, NotP, NotQ, P, Q, NotQ, Q, NotP, NotQ};
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const Row row = rows[b >> 4];
    const uint8_t v = (row == P || row == NotP) ? p[b & 15] : q[b & 15];
    t[b] = (row == NotP || row == NotQ) ? static_cast<uint8_t>(v ^ 1) : v;
  }
  return t;
}

}  // namespace

constexpr std::array<uint8_t, 16> z180_io_flag_inc = {
    0, 0, 1, 0,  // C & 3 = 0
    0, 1, 0, 1,  // 1
    1, 0, 1, 1,  // 2
    0, 1, 1, 0,  // 3
};
constexpr std::array<uint8_t, 16> z180_io_flag_dec = {
    0, 1, 0, 0,  // C & 3 = 0
    1, 0, 0, 1,  // 1
    0, 0, 1, 0,  // 2
    0, 1, 0, 1,  // 3
};
constexpr std::array<uint8_t, 256> z180_io_flag_b = make_io_flag_b();
constexpr std::array<uint8_t, 256> z180_sz = by_byte(z80_rules::sz);
constexpr std::array<uint8_t, 256> z180_sz_bit = by_byte(sz_bit);
constexpr std::array<uint8_t, 256> z180_szp = by_byte(z80_rules::szp);
constexpr std::array<uint8_t, 256> z180_szhv_inc = by_byte(inc_flags);
constexpr std::array<uint8_t, 256> z180_szhv_dec = by_byte(dec_flags);
constexpr std::array<uint8_t, 131072> z180_szhvc_add = by_result<false>();
constexpr std::array<uint8_t, 131072> z180_szhvc_sub = by_result<true>();
constexpr std::array<uint16_t, 2048> z180_daa_table = make_daa();
