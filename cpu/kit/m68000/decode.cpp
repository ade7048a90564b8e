// Opcode tables built from the instruction patterns, and effective-address
// decoding (the 68000's seven modes and the 68020's extension formats).
#include <algorithm>
#include <mutex>
#include <vector>

#include "cpu/kit/m68000/m68k_private.h"

namespace m68k {

namespace {

handler table_000[0x10000];
handler table_020[0x10000];
std::once_flag tables_built;

struct compiled {
  uint32_t mask, match;
  bool size_field;  // bits 7-6 must not be 11
  bool word_long;   // bits 7-6 must be 01 or 10
  bool ea_field, dst_field;
  const pattern* p;
  int fixed;
};

compiled compile(const pattern& p) {
  compiled out{0, 0, false, false, false, false, &p, 0};
  for (int i = 0; i < 16; ++i) {
    const char ch = p.bits[i];
    const uint32_t bit = 1u << (15 - i);
    if (ch == '0' || ch == '1') {
      out.mask |= bit;
      if (ch == '1') out.match |= bit;
      out.fixed++;
    } else if (ch == 's') {
      out.size_field = true;
    } else if (ch == 'w') {
      out.word_long = true;
    } else if (ch == 'e') {
      out.ea_field = true;
    } else if (ch == 'E') {
      out.dst_field = true;
    }
  }
  return out;
}

bool matches(const compiled& k, uint32_t op) {
  if ((op & k.mask) != k.match) return false;
  if (k.size_field && ((op >> 6) & 3) == 3) return false;
  if (k.word_long && (((op >> 6) & 3) == 0 || ((op >> 6) & 3) == 3)) return false;
  if (k.ea_field) {
    const int mi = mode_index((op >> 3) & 7, op & 7);
    if (mi == 12 || !((k.p->ea >> mi) & 1)) return false;
  }
  if (k.dst_field) {
    const int mi = mode_index((op >> 6) & 7, (op >> 9) & 7);
    if (mi == 12 || !((k.p->ea_dst >> mi) & 1)) return false;
  }
  return true;
}

void build(handler* table, uint8_t model_bit) {
  std::vector<compiled> list;
  for (int i = 0; i < pattern_count; ++i)
    if (patterns[i].models & model_bit) list.push_back(compile(patterns[i]));
  // The most specific pattern wins: more fixed bits first, list order next.
  std::stable_sort(list.begin(), list.end(),
                   [](const compiled& a, const compiled& b) { return a.fixed > b.fixed; });
  for (uint32_t op = 0; op < 0x10000; ++op) {
    table[op] = &illegal;
    for (const compiled& k : list) {
      if (matches(k, op)) {
        table[op] = k.p->fn;
        break;
      }
    }
  }
}

void build_all() {
  build(table_000, MODELS_000);
  build(table_020, MODELS_020);
}

// Index register of an extension word, sign-extended or whole, scaled on the
// 68020 family.
uint32_t index_value(const m68k_context& c, uint32_t ext) {
  const uint32_t r = (ext >> 12) & 7;
  uint32_t x = (ext & 0x8000) ? c.a[r] : c.d[r];
  if (!(ext & 0x0800)) x = sign_extend(x, 2);
  if (is_020(c)) x <<= (ext >> 9) & 3;
  return x;
}

// A base or outer displacement of the full format by its size field (0 or 1
// none, 2 word, 3 long); each word from the cache costs 2 clocks.
uint32_t full_displacement(m68k_context& c, uint32_t size) {
  if (size == 2) {
    charge(c, 2);
    return sign_extend(fetch16(c), 2);
  }
  if (size == 3) {
    charge(c, 4);
    return fetch32(c);
  }
  return 0;
}

// d8(base,Xn) and, on the 68020 family, the full format with base and outer
// displacements and memory indirection.
uint32_t indexed_address(m68k_context& c, uint32_t base) {
  const uint32_t ext = fetch16(c);
  if (!is_020(c) || !(ext & 0x0100)) return base + sign_extend(ext & 0xFF, 1) + index_value(c, ext);
  // Full format: 2 more than the brief form, its displacements, and 5 for
  // the memory indirection.
  charge(c, 2);
  const bool base_suppress = ext & 0x80;
  const bool index_suppress = ext & 0x40;
  const uint32_t bd = full_displacement(c, (ext >> 4) & 3);
  const uint32_t b = (base_suppress ? 0 : base) + bd;
  const uint32_t x = index_suppress ? 0 : index_value(c, ext);
  const uint32_t iis = ext & 7;
  if (iis == 0) return b + x;
  const uint32_t od = full_displacement(c, iis & 3);
  charge(c, 5);
  if (iis & 4) return read32(c, b) + x + od;  // post-indexed
  return read32(c, b + x) + od;               // pre-indexed
}

}  // namespace

const handler* opcode_table(int32_t model) {
  std::call_once(tables_built, build_all);
  return model == M68K_MODEL_68000 ? table_000 : table_020;
}

operand decode_memory_ea(m68k_context& c, uint32_t mode, uint32_t reg, int sz, bool timed, bool writes) {
  if (timed) charge(c, ea_cycles[is_020(c)][sz == 4][mode_index(mode, reg)]);
  switch (mode) {
    case 2:
      return {EA_MEM, 0, c.a[reg]};
    case 3: {
      const uint32_t a = c.a[reg];
      if ((a & 1) && sz > 1 && !is_020(c)) [[unlikely]]
        operand_address_error(c, mode, reg, sz, timed, writes);
      c.a[reg] += (sz == 1 && reg == 7) ? 2 : sz;  // A7 stays word aligned
      return {EA_MEM, 0, a};
    }
    case 4:
      if ((c.a[reg] & 1) && sz > 1 && !is_020(c)) [[unlikely]]
        operand_address_error(c, mode, reg, sz, timed, writes);
      c.a[reg] -= (sz == 1 && reg == 7) ? 2 : sz;
      return {EA_MEM, 0, c.a[reg]};
    case 5:
      return {EA_MEM, 0, c.a[reg] + sign_extend(fetch16(c), 2)};
    case 6:
      return {EA_MEM, 0, indexed_address(c, c.a[reg])};
    default:
      break;
  }
  switch (reg) {
    case 0:
      return {EA_MEM, 0, sign_extend(fetch16(c), 2)};
    case 1:
      return {EA_MEM, 0, fetch32(c)};
    case 2: {
      const uint32_t base = c.pc;
      return {EA_MEM, 1, base + sign_extend(fetch16(c), 2)};
    }
    case 3:
      return {EA_MEM, 1, indexed_address(c, c.pc)};
    default:
      return {EA_IMM, 0, fetch_imm(c, sz)};
  }
}

uint32_t control_address(m68k_context& c, uint32_t mode, uint32_t reg) {
  return decode_ea(c, mode, reg, 2, false).addr;
}

}  // namespace m68k
