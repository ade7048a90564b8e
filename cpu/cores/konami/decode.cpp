// Opcode dispatch and the decoding of memory operands.
//
// Every memory operand starts with a post-byte. 0x07 (extended) and 0xC4
// (direct) hand over to the extended and direct tables, whose routines fetch
// their own address bytes; every other post-byte is decoded here into
// `konami_effective_address` for the indexed table. A post-byte outside the
// grid gives the address 0 and costs nothing.
#include <array>
#include <cstdint>

#include "cpu/cores/konami/core.h"
#include "cpu/cores/konami/instructions.h"
#include "cpu/env/stubs.h"

using namespace konami_detail;

namespace {

using table = std::array<konami_routine, 256>;

constexpr uint8_t kPostExtended = 0x07;
constexpr uint8_t kPostDirect = 0xC4;
constexpr uint8_t kPostExtendedIndirect = 0x0F;
constexpr uint8_t kPostDirectIndirect = 0xCC;

// Further cycles of the two post-bytes handled by their own tables.
constexpr int kExtendedCycles = 2;
constexpr int kDirectCycles = 1;

// The direct and extended forms of a memory routine fetch their address.
template <konami_routine Routine>
void direct_form() {
  konami_effective_address = ctx.dp.d | fetch8();
  Routine();
}

template <konami_routine Routine>
void extended_form() {
  konami_effective_address = fetch16();
  Routine();
}

constexpr table make_indexed_table() {
  table t{};
  t.fill(stub_noop);
#define KONAMI_ENTRY(op, name) t[op] = &konami_##name;
  KONAMI_MEMORY_ROUTINES(KONAMI_ENTRY)
  KONAMI_LEA_ROUTINES(KONAMI_ENTRY)
#undef KONAMI_ENTRY
  return t;
}

constexpr table make_direct_table() {
  table t{};
  t.fill(stub_noop);
#define KONAMI_ENTRY(op, name) t[op] = &direct_form<&konami_##name>;
  KONAMI_MEMORY_ROUTINES(KONAMI_ENTRY)
#undef KONAMI_ENTRY
  return t;
}

constexpr table make_extended_table() {
  table t{};
  t.fill(stub_noop);
#define KONAMI_ENTRY(op, name) t[op] = &extended_form<&konami_##name>;
  KONAMI_MEMORY_ROUTINES(KONAMI_ENTRY)
#undef KONAMI_ENTRY
  return t;
}

constexpr table make_main_table() {
  table t{};
  t.fill(stub_noop);
#define KONAMI_ENTRY(op, name) t[op] = &konami_##name;
  KONAMI_MAIN_ROUTINES(KONAMI_ENTRY)
#undef KONAMI_ENTRY
#define KONAMI_ENTRY(op, name) t[op] = &konami_decode_postbyte;
  KONAMI_MEMORY_ROUTINES(KONAMI_ENTRY)
  KONAMI_LEA_ROUTINES(KONAMI_ENTRY)
#undef KONAMI_ENTRY
  return t;
}

}  // namespace

const table konami_main_table = make_main_table();
const table konami_indexed_table = make_indexed_table();
const table konami_direct_table = make_direct_table();
const table konami_extended_table = make_extended_table();

namespace {

// The register of a post-byte row: 2x/Ax X, 3x/Bx Y, 5x/Dx U, 6x/Ex S,
// 7x/Fx PC (the row's low three bits).
konami_cell* row_register(uint8_t post) {
  switch (post >> 4 & 7) {
    case 2: return &ctx.x;
    case 3: return &ctx.y;
    case 5: return &ctx.u;
    case 6: return &ctx.s;
    case 7: return &ctx.pc;
    default: return nullptr;
  }
}

struct operand {
  uint32_t address;
  int cycles;
};

// Rows 2x, 3x, 5x to 7x: auto-increment and decrement, offsets and zero
// offset, each also indirect (low nibble 8 to E). Low nibbles 7 and F are
// not in the grid.
operand register_form(konami_cell& r, uint8_t post) {
  static constexpr int kCycles[16] = {2, 3, 2, 3, 2, 4, 0, 0, 5, 6, 5, 6, 4, 7, 3, 0};
  // The base of an offset is the register before the offset is fetched:
  // for PC the address of the offset's first byte.
  const uint16_t base = r.w;
  uint16_t address;
  switch (post & 7) {
    case 0: address = r.w; r.w = static_cast<uint16_t>(r.w + 1); break;  // ,R+
    case 1: address = r.w; r.w = static_cast<uint16_t>(r.w + 2); break;  // ,R++
    case 2: r.w = static_cast<uint16_t>(r.w - 1); address = r.w; break;  // ,-R
    case 3: r.w = static_cast<uint16_t>(r.w - 2); address = r.w; break;  // ,--R
    case 4: address = static_cast<uint16_t>(base + static_cast<int8_t>(fetch8())); break;  // d8,R
    case 5: address = static_cast<uint16_t>(base + fetch16()); break;                     // d16,R
    case 6: address = r.w; break;                                                          // ,R
    default: return {0, 0};
  }
  if (post & 8) address = read16(address);
  return {address, kCycles[post & 15]};
}

// Rows Ax, Bx, Dx to Fx: the register plus A or B (signed) or D, each also
// indirect.
operand accumulator_form(const konami_cell& r, uint8_t post) {
  uint16_t address;
  int cycles;
  switch (post & 15) {
    case 0x0: case 0x8: address = static_cast<uint16_t>(r.w + static_cast<int8_t>(ctx.d.h)); cycles = 1; break;
    case 0x1: case 0x9: address = static_cast<uint16_t>(r.w + static_cast<int8_t>(ctx.d.l)); cycles = 1; break;
    case 0x7: case 0xF: address = static_cast<uint16_t>(r.w + ctx.d.w); cycles = 4; break;
    default: return {0, 0};
  }
  if (post & 8) {
    address = read16(address);
    cycles += 3;
  }
  return {address, cycles};
}

operand decode_indexed(uint8_t post) {
  switch (post >> 4) {
    case 0x2: case 0x3: case 0x5: case 0x6: case 0x7: return register_form(*row_register(post), post);
    case 0xA: case 0xB: case 0xD: case 0xE: case 0xF: return accumulator_form(*row_register(post), post);
    default: break;
  }
  if (post == kPostExtendedIndirect) return {read16(fetch16()), 4};
  if (post == kPostDirectIndirect) return {read16(ctx.dp.d | fetch8()), 4};
  return {0, 0};
}

}  // namespace

void konami_decode_postbyte() {
  const uint8_t post = fetch8();
  const uint8_t op = ctx.opcode;
  if (post == kPostExtended) {
    konami_effective_address = 0;
    konami_extended_table[op]();
    konami_icount -= kExtendedCycles;
    return;
  }
  if (post == kPostDirect) {
    konami_effective_address = 0;
    konami_direct_table[op]();
    konami_icount -= kDirectCycles;
    return;
  }
  const operand o = decode_indexed(post);
  konami_effective_address = o.address;
  konami_icount -= o.cycles;
  konami_indexed_table[op]();
}
