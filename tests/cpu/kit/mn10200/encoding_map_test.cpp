// The MN10200 opcode map against the published encoding table, row by row:
// every instruction form with its byte layout (bits as in the table: fixed
// 0/1, `d`/`a` the register named Dn/An, `D`/`A` the register named Dm/Am,
// `i` the index register Di), and the effect of the form written out by
// hand. Each row runs with several register numbers and with a positive and
// a negative immediate or displacement: the core must move PC by the form's
// length (or to the branch target) and leave exactly the registers and
// memory the form gives. Every second byte of F0-F7 that the table does not
// name, and the two assembler-only codes (syscall F0 10, break FF), must run
// as a no-op of the format's length.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/cpu/kit/mn10200/harness.h"

namespace {

using namespace mn10200_test;

// Checks instruction forms by running each on the core and on a small hand-written model, then
// comparing the two. A row of kRows carries a bit pattern, an immediate kind, a PSW mask and an
// effect function. From these run_row builds the code bytes, gives a Machine and a state the same
// registers and memory, applies the effect to the state and steps the Machine once, and
// expect_same compares them. The state must be copied into the Machine before the effect runs,
// because the effect changes it in place. The same patterns, through defined_after, also tell
// which second opcode bytes are free. M24 cuts values to 24 bits, the width of registers and
// addresses here.
constexpr uint32_t M24 = 0xFFFFFF;
// Only the low byte of the argument counts: the cast to int8_t drops the rest and carries bit 7
// upwards, and the mask cuts the result to 24 bits. So 0xEE becomes 0xFFFFEE and 0x5A stays 0x5A.
uint32_t sx8(uint32_t v) { return static_cast<uint32_t>(static_cast<int8_t>(v)) & M24; }
// Same for bit 15: 0x8002 becomes 0xFF8002. The 16-bit loads go through this, so a loaded word
// fills the whole 24-bit register.
uint32_t sx16(uint32_t v) { return static_cast<uint32_t>(static_cast<int16_t>(v)) & M24; }
// Unlike the two above, this extends to 32 bits and does not mask: 0xFFDCBB becomes 0xFFFFDCBB. A
// caller that wants a 24-bit value has to mask it, as extended() does.
uint32_t sx24(uint32_t v) { return (v & 0x800000) ? (v | 0xFF000000u) : v; }

// The immediate or displacement after the opcode bytes.
enum class imm { none, s8, u8, s16, u16, s24, u24 };
// Number of operand bytes that follow the opcode. run_row appends exactly this many, so the value
// also fixes the instruction length and with it the expected PC. The default covers the two 24-bit
// kinds.
int imm_bytes(imm k) {
  switch (k) {
    case imm::none: return 0;
    case imm::s8: case imm::u8: return 1;
    case imm::s16: case imm::u16: return 2;
    default: return 3;
  }
}

// The hand-written meaning of a form works on this copy of the state.
struct state {
  // Registers are held as 24-bit values in 32-bit variables. An effect that adds, subtracts or
  // inverts has to mask its result, because expect_same compares the whole variable with the
  // core's register.
  uint32_t d[4], a[4], pc;
  uint16_t psw, mdr;
  // Holds just the bytes that were written, on top of the pattern given by `initial`. The model
  // thus covers the whole address space without a copy of it, and a byte that no effect wrote is
  // still expected to hold its starting value.
  std::map<uint32_t, uint8_t> written;
  // Must be set before the first read of an unwritten address: `state s{}` leaves it null, and rd8
  // calls it.
  uint8_t (*initial)(uint32_t);
  // The address is cut to 24 bits before the lookup, just as wr8 cuts its key, so a sum such as
  // base plus a negative displacement (0x408000 + 0xFFFFEE = 0x1407FEE) finds the byte at
  // 0x407FEE.
  uint32_t rd8(uint32_t x) const {
    x &= M24;
    const auto it = written.find(x);
    return it != written.end() ? it->second : initial(x);
  }
  // Little-endian, low byte at the lower address: bytes 34 12 read as 0x1234. Each byte goes
  // through rd8 separately, so an access that crosses the top of the address space wraps.
  uint32_t rd16(uint32_t x) const { return rd8(x) | rd8(x + 1) << 8; }
  // Three bytes, lowest first: 34 50 08 read as 0x085034. The result is not sign-extended, since
  // it already fills a 24-bit register.
  uint32_t rd24(uint32_t x) const { return rd16(x) | rd8(x + 2) << 16; }
  void wr8(uint32_t x, uint32_t v) { written[x & M24] = static_cast<uint8_t>(v); }
  // Takes a full register value: wr8 keeps the low byte of what it is given, so bits 16-23 fall
  // away. Storing 0x123456 writes 56 34.
  void wr16(uint32_t x, uint32_t v) {
    wr8(x, v);
    wr8(x + 1, v >> 8);
  }
  // Writes exactly three bytes and leaves the fourth alone. The call helper, whose stack slot is
  // four bytes wide, clears the fourth byte itself.
  void wr24(uint32_t x, uint32_t v) {
    wr16(x, v);
    wr8(x + 2, v >> 16);
  }
  // Z, N, ZX and NX of a result (the carries and overflows are left to the
  // instruction tests).
  void zn(uint32_t r) {
    // The mask 0x33 clears these four flags and keeps the others. Z and N look at the low 16 bits,
    // ZX and NX at all 24, so they can differ: 0x010000 sets Z but not ZX, and 0x00FF81 sets N but
    // not NX. Bits above 23 are ignored, which lets the cmp rows pass a raw 32-bit difference.
    psw = static_cast<uint16_t>((psw & ~0x33) | ((r & 0xFFFF) == 0 ? 0x01 : 0) | ((r & 0x8000) ? 0x02 : 0) |
                                ((r & M24) == 0 ? 0x10 : 0) | ((r & 0x800000) ? 0x20 : 0));
  }
};

// The operands of one run: the register fields and the immediate, extended
// as the form reads it.
struct fields {
  // Register numbers 0-3 for the pattern letters: n for `d` and `a`, m for `D` and `A`, i for `i`.
  // When a pattern has both lower-case letters, `a` takes m instead.
  int n, m, i;
  // Already widened to 24 bits by extended(), so an effect can add a negative displacement as an
  // unsigned number and mask the sum.
  uint32_t imm;
  uint32_t next;  // address of the next instruction
};

using effect = void (*)(state&, const fields&);

// Which PSW bits a row's effect settles (the rest are not compared).
constexpr uint16_t kNoFlags = 0, kZn = 0x33, kAll = 0xFFFF;

// Rows are filled by position, so the member order matters. The `form` text is more than a label:
// immediates() searches it for "abs16", "abs24" and "rel", and run_row looks for "jmp (An)", "jsr
// (An)", "rts" and "rti" to prepare registers or a stack frame. Rewording a form can therefore
// change how its row runs.
struct row {
  const char* form;
  // Read by encode(). Spaces are only for the eye; without them the length must be a multiple of
  // eight, one character for each bit.
  const char* bits;
  imm immediate;
  // Mask applied to both PSW values before they are compared. With kNoFlags the PSW is not checked
  // at all; with kAll a form must also leave alone each flag that its effect does not change.
  uint16_t flags;
  effect run;
  int cc = -1;  // a conditional branch: its condition on the 16-bit (0-15) or 24-bit (16-31) flags
};

// Taken and not-taken flags (Z 1, N 2, C 4, V 8) of each condition code.
constexpr uint16_t kTaken[16] = {0x2, 0x0, 0xA, 0x1, 0x4, 0x0, 0x0, 0x4, 0x1, 0x0, 0x0, 0, 0x0, 0x8, 0x0, 0x2};
// For each condition code that a row uses, this value must differ from the one in kTaken, because
// run_row decides whether a branch is taken by comparing the flags with kTaken for equality. For
// code 0 (blt), N alone (0x2) takes the branch, and N with V (0xA) does not. Columns 10 and 11
// hold zero in both arrays and have no row.
constexpr uint16_t kNotTaken[16] = {0xA, 0x1, 0x8, 0x0, 0x0, 0x1, 0x4, 0x0, 0x0, 0x1, 0x0, 0, 0x8, 0x0, 0x2, 0x0};

// The displacement counts from the next instruction, not from the branch itself. The mask makes a
// negative one wrap back: a two-byte branch at 0x084000 with 0xEE gives 0x084002 + 0xFFFFEE, which
// masks to 0x083FF0.
void jump(state& s, const fields& f) { s.pc = (f.next + f.imm) & M24; }
// Pushes the return address: A3 goes down by four, three address bytes are stored, and the fourth
// byte is written as zero. The rts row undoes this by reading three bytes and adding four. It
// leaves pc alone, so the jsr rows set the target after it.
void call(state& s, const fields& f) {
  s.a[3] = (s.a[3] - 4) & M24;
  s.wr24(s.a[3], f.next);
  s.wr8(s.a[3] + 3, 0);
}

// clang-format off
const row kRows[] = {
  {"mov simm8, Dn", "1000dddd", imm::s8, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = sx8(f.imm); }},
  {"mov Dn, Dm", "1000ddDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.d[f.n]; }},
  {"mov Dm, An", "11110010 0011DDaa", imm::none, kNoFlags, [](state& s, const fields& f) { s.a[f.n] = s.d[f.m]; }},
  {"mov An, Dm", "11110010 1111aaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.a[f.n]; }},
  {"mov An, Am", "11110010 0111aaAA", imm::none, kNoFlags, [](state& s, const fields& f) { s.a[f.m] = s.a[f.n]; }},
  {"mov PSW, Dn", "11110011 111100dd", imm::none, kAll, [](state& s, const fields& f) { s.d[f.n] = s.psw; }},
  {"mov Dn, PSW", "11110011 1101dd00", imm::none, kAll, [](state& s, const fields& f) { s.psw = static_cast<uint16_t>(s.d[f.n]); }},
  {"mov MDR, Dn", "11110011 111000dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = s.mdr; }},
  {"mov Dn, MDR", "11110011 1100dd00", imm::none, kNoFlags, [](state& s, const fields& f) { s.mdr = static_cast<uint16_t>(s.d[f.n]); }},
  {"mov (An), Dm", "0010aaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx16(s.rd16(s.a[f.n])); }},
  {"mov (d8,An), Dm", "0110aaDD", imm::s8, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx16(s.rd16(s.a[f.n] + f.imm)); }},
  {"mov (d16,An), Dm", "11110111 1100aaDD", imm::s16, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx16(s.rd16(s.a[f.n] + f.imm)); }},
  {"mov (d24,An), Dm", "11110100 1000aaDD", imm::s24, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx16(s.rd16(s.a[f.n] + f.imm)); }},
  {"mov (Di,An), Dm", "11110001 01iiaaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx16(s.rd16(s.d[f.i] + s.a[f.n])); }},
  {"mov (abs16), Dn", "110010dd", imm::u16, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = sx16(s.rd16(f.imm)); }},
  {"mov (abs24), Dn", "11110100 110000dd", imm::u24, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = sx16(s.rd16(f.imm)); }},
  {"mov (d8,An), Am", "0111aaAA", imm::s8, kNoFlags, [](state& s, const fields& f) { s.a[f.m] = s.rd24(s.a[f.n] + f.imm); }},
  {"mov (d16,An), Am", "11110111 1011aaAA", imm::s16, kNoFlags, [](state& s, const fields& f) { s.a[f.m] = s.rd24(s.a[f.n] + f.imm); }},
  {"mov (d24,An), Am", "11110100 1111aaAA", imm::s24, kNoFlags, [](state& s, const fields& f) { s.a[f.m] = s.rd24(s.a[f.n] + f.imm); }},
  {"mov (Di,An), Am", "11110001 00iiaaAA", imm::none, kNoFlags, [](state& s, const fields& f) { s.a[f.m] = s.rd24(s.d[f.i] + s.a[f.n]); }},
  {"mov (abs16), An", "11110111 001100aa", imm::u16, kNoFlags, [](state& s, const fields& f) { s.a[f.n] = s.rd24(f.imm); }},
  {"mov (abs24), An", "11110100 110100aa", imm::u24, kNoFlags, [](state& s, const fields& f) { s.a[f.n] = s.rd24(f.imm); }},
  {"mov Dm, (An)", "0000aaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.wr16(s.a[f.n], s.d[f.m]); }},
  {"mov Dm, (d8,An)", "0100aaDD", imm::s8, kNoFlags, [](state& s, const fields& f) { s.wr16(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"mov Dm, (d16,An)", "11110111 1000aaDD", imm::s16, kNoFlags, [](state& s, const fields& f) { s.wr16(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"mov Dm, (d24,An)", "11110100 0000aaDD", imm::s24, kNoFlags, [](state& s, const fields& f) { s.wr16(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"mov Dm, (Di,An)", "11110001 11iiaaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.wr16(s.d[f.i] + s.a[f.n], s.d[f.m]); }},
  {"mov Dn, (abs16)", "110000dd", imm::u16, kNoFlags, [](state& s, const fields& f) { s.wr16(f.imm, s.d[f.n]); }},
  {"mov Dn, (abs24)", "11110100 010000dd", imm::u24, kNoFlags, [](state& s, const fields& f) { s.wr16(f.imm, s.d[f.n]); }},
  {"mov Am, (d8,An)", "0101aaAA", imm::s8, kNoFlags, [](state& s, const fields& f) { s.wr24(s.a[f.n] + f.imm, s.a[f.m]); }},
  {"mov Am, (d16,An)", "11110111 1010aaAA", imm::s16, kNoFlags, [](state& s, const fields& f) { s.wr24(s.a[f.n] + f.imm, s.a[f.m]); }},
  {"mov Am, (d24,An)", "11110100 0001aaAA", imm::s24, kNoFlags, [](state& s, const fields& f) { s.wr24(s.a[f.n] + f.imm, s.a[f.m]); }},
  {"mov Am, (Di,An)", "11110001 10iiaaAA", imm::none, kNoFlags, [](state& s, const fields& f) { s.wr24(s.d[f.i] + s.a[f.n], s.a[f.m]); }},
  {"mov An, (abs16)", "11110111 001000aa", imm::u16, kNoFlags, [](state& s, const fields& f) { s.wr24(f.imm, s.a[f.n]); }},
  {"mov An, (abs24)", "11110100 010100aa", imm::u24, kNoFlags, [](state& s, const fields& f) { s.wr24(f.imm, s.a[f.n]); }},
  {"mov simm16, Dn", "111110dd", imm::s16, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = f.imm; }},
  {"mov imm24, Dn", "11110100 011100dd", imm::u24, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = f.imm; }},
  {"mov imm16, An", "110111aa", imm::u16, kNoFlags, [](state& s, const fields& f) { s.a[f.n] = f.imm; }},
  {"mov imm24, An", "11110100 011101aa", imm::u24, kNoFlags, [](state& s, const fields& f) { s.a[f.n] = f.imm; }},
  {"movx (d8,An), Dm", "11110101 0111aaDD", imm::s8, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd24(s.a[f.n] + f.imm); }},
  {"movx (d16,An), Dm", "11110111 0111aaDD", imm::s16, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd24(s.a[f.n] + f.imm); }},
  {"movx (d24,An), Dm", "11110100 1011aaDD", imm::s24, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd24(s.a[f.n] + f.imm); }},
  {"movx Dm, (d8,An)", "11110101 0101aaDD", imm::s8, kNoFlags, [](state& s, const fields& f) { s.wr24(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"movx Dm, (d16,An)", "11110111 0110aaDD", imm::s16, kNoFlags, [](state& s, const fields& f) { s.wr24(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"movx Dm, (d24,An)", "11110100 0011aaDD", imm::s24, kNoFlags, [](state& s, const fields& f) { s.wr24(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"movb (d8,An), Dm", "11110101 0010aaDD", imm::s8, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx8(s.rd8(s.a[f.n] + f.imm)); }},
  {"movb (d16,An), Dm", "11110111 1101aaDD", imm::s16, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx8(s.rd8(s.a[f.n] + f.imm)); }},
  {"movb (d24,An), Dm", "11110100 1010aaDD", imm::s24, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx8(s.rd8(s.a[f.n] + f.imm)); }},
  {"movb (Di,An), Dm", "11110000 01iiaaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = sx8(s.rd8(s.d[f.i] + s.a[f.n])); }},
  {"movb (abs24), Dn", "11110100 110001dd", imm::u24, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = sx8(s.rd8(f.imm)); }},
  {"movb Dm, (An)", "0001aaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.wr8(s.a[f.n], s.d[f.m]); }},
  {"movb Dm, (d8,An)", "11110101 0001aaDD", imm::s8, kNoFlags, [](state& s, const fields& f) { s.wr8(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"movb Dm, (d16,An)", "11110111 1001aaDD", imm::s16, kNoFlags, [](state& s, const fields& f) { s.wr8(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"movb Dm, (d24,An)", "11110100 0010aaDD", imm::s24, kNoFlags, [](state& s, const fields& f) { s.wr8(s.a[f.n] + f.imm, s.d[f.m]); }},
  {"movb Dm, (Di,An)", "11110000 11iiaaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.wr8(s.d[f.i] + s.a[f.n], s.d[f.m]); }},
  {"movb Dn, (abs16)", "110001dd", imm::u16, kNoFlags, [](state& s, const fields& f) { s.wr8(f.imm, s.d[f.n]); }},
  {"movb Dn, (abs24)", "11110100 010001dd", imm::u24, kNoFlags, [](state& s, const fields& f) { s.wr8(f.imm, s.d[f.n]); }},
  {"movbu (An), Dm", "0011aaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd8(s.a[f.n]); }},
  {"movbu (d8,An), Dm", "11110101 0011aaDD", imm::s8, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd8(s.a[f.n] + f.imm); }},
  {"movbu (d16,An), Dm", "11110111 0101aaDD", imm::s16, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd8(s.a[f.n] + f.imm); }},
  {"movbu (d24,An), Dm", "11110100 1001aaDD", imm::s24, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd8(s.a[f.n] + f.imm); }},
  {"movbu (Di,An), Dm", "11110000 10iiaaDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = s.rd8(s.d[f.i] + s.a[f.n]); }},
  {"movbu (abs16), Dn", "110011dd", imm::u16, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = s.rd8(f.imm); }},
  {"movbu (abs24), Dn", "11110100 110010dd", imm::u24, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = s.rd8(f.imm); }},
  {"ext Dn", "11110011 1100dd01", imm::none, kNoFlags, [](state& s, const fields& f) { s.mdr = (s.d[f.n] & 0x8000) ? 0xFFFF : 0; }},
  {"extx Dn", "101100dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = sx16(s.d[f.n]); }},
  {"extxu Dn", "101101dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] &= 0xFFFF; }},
  {"extxb Dn", "101110dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = sx8(s.d[f.n]); }},
  {"extxbu Dn", "101111dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] &= 0xFF; }},
  {"add Dn, Dm", "1001ddDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] = (s.d[f.m] + s.d[f.n]) & M24); }},
  {"add Dm, An", "11110010 0000DDaa", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] = (s.a[f.n] + s.d[f.m]) & M24); }},
  {"add An, Dm", "11110010 1100aaDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] = (s.d[f.m] + s.a[f.n]) & M24); }},
  {"add An, Am", "11110010 0100aaAA", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.a[f.m] = (s.a[f.m] + s.a[f.n]) & M24); }},
  {"add simm8, Dn", "110101dd", imm::s8, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] + f.imm) & M24); }},
  {"add simm16, Dn", "11110111 000110dd", imm::s16, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] + f.imm) & M24); }},
  {"add imm24, Dn", "11110100 011000dd", imm::u24, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] + f.imm) & M24); }},
  {"add simm8, An", "110100aa", imm::s8, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] = (s.a[f.n] + f.imm) & M24); }},
  {"add simm16, An", "11110111 000010aa", imm::s16, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] = (s.a[f.n] + f.imm) & M24); }},
  {"add imm24, An", "11110100 011001aa", imm::u24, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] = (s.a[f.n] + f.imm) & M24); }},
  {"addc Dn, Dm", "11110010 1000ddDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = (s.d[f.m] + s.d[f.n] + ((s.psw >> 2) & 1)) & M24; }},
  {"addnf simm8, An", "11110101 000011aa", imm::s8, kAll, [](state& s, const fields& f) { s.a[f.n] = (s.a[f.n] + f.imm) & M24; }},
  {"sub Dn, Dm", "1010ddDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] = (s.d[f.m] - s.d[f.n]) & M24); }},
  // Two lower-case names: Dn is the n field, An the m field here.
  {"sub Dn, An", "11110010 0001ddaa", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.a[f.m] = (s.a[f.m] - s.d[f.n]) & M24); }},
  {"sub An, Dm", "11110010 1101aaDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] = (s.d[f.m] - s.a[f.n]) & M24); }},
  {"sub An, Am", "11110010 0101aaAA", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.a[f.m] = (s.a[f.m] - s.a[f.n]) & M24); }},
  {"sub imm16, Dn", "11110111 000111dd", imm::u16, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] - f.imm) & M24); }},
  {"sub imm24, Dn", "11110100 011010dd", imm::u24, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] - f.imm) & M24); }},
  {"sub imm16, An", "11110111 000011aa", imm::u16, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] = (s.a[f.n] - f.imm) & M24); }},
  {"sub imm24, An", "11110100 011011aa", imm::u24, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] = (s.a[f.n] - f.imm) & M24); }},
  {"subc Dn, Dm", "11110010 1001ddDD", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.m] = (s.d[f.m] - s.d[f.n] - ((s.psw >> 2) & 1)) & M24; }},
  {"mul Dn, Dm", "11110011 0100ddDD", imm::none, kNoFlags, [](state& s, const fields& f) {
     // Both factors are cut to signed 16 bits, and the product of two such values fits an int. D1
     // = 0x00FF81 (-127) times D0 = 0x123456 (low word 13398) is -1701546, or 0xFFE60956.
     const auto p = static_cast<uint32_t>(static_cast<int16_t>(s.d[f.m]) * static_cast<int16_t>(s.d[f.n]));
     // The low half goes to Dm zero-extended and the high half to MDR: 0x000956 and 0xFFE6 in the
     // same example. The product is taken before Dm is overwritten, so the row also holds when
     // both operands are one register.
     s.d[f.m] = p & 0xFFFF;
     s.mdr = static_cast<uint16_t>(p >> 16); }},
  {"mulu Dn, Dm", "11110011 0101ddDD", imm::none, kNoFlags, [](state& s, const fields& f) {
     // Masking first matters: whole 24-bit registers could overflow 32 bits, while two 16-bit
     // factors give at most 0xFFFE0001.
     const uint32_t p = (s.d[f.m] & 0xFFFF) * (s.d[f.n] & 0xFFFF);
     s.d[f.m] = p & 0xFFFF;
     s.mdr = static_cast<uint16_t>(p >> 16); }},
  {"divu Dn, Dm", "11110011 0110ddDD", imm::none, kNoFlags, [](state& s, const fields& f) {
     // MDR supplies the high 16 bits of the dividend and Dm the low 16; bits 16-23 of both
     // registers are ignored.
     const uint32_t dividend = static_cast<uint32_t>(s.mdr) << 16 | (s.d[f.m] & 0xFFFF), divisor = s.d[f.n] & 0xFFFF;
     // A zero divisor, or a quotient wider than 16 bits (0x10000 / 1, for instance), leaves Dm and
     // MDR as they were. The zero test has to come first, since the second test divides.
     if (divisor == 0 || dividend / divisor > 0xFFFF) return;
     s.d[f.m] = dividend / divisor;
     // Uses the local copy of the dividend, because Dm already holds the quotient here.
     s.mdr = static_cast<uint16_t>(dividend % divisor); }},
  {"cmp Dn, Dm", "11110011 1001ddDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] - s.d[f.n]); }},
  {"cmp Dm, An", "11110010 0010DDaa", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] - s.d[f.m]); }},
  {"cmp An, Dm", "11110010 1110aaDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] - s.a[f.n]); }},
  {"cmp An, Am", "11110010 0110aaAA", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.a[f.m] - s.a[f.n]); }},
  {"cmp simm8, Dn", "110110dd", imm::s8, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] - f.imm); }},
  {"cmp simm16, Dn", "11110111 010010dd", imm::s16, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] - f.imm); }},
  {"cmp imm24, Dn", "11110100 011110dd", imm::u24, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] - f.imm); }},
  {"cmp imm16, An", "111011aa", imm::u16, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] - f.imm); }},
  {"cmp imm24, An", "11110100 011111aa", imm::u24, kZn, [](state& s, const fields& f) { s.zn(s.a[f.n] - f.imm); }},
  {"and Dn, Dm", "11110011 0000ddDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] = s.d[f.m] & s.d[f.n] & 0xFFFF); }},
  {"and imm8, Dn", "11110101 000000dd", imm::u8, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = s.d[f.n] & f.imm); }},
  {"and imm16, Dn", "11110111 000000dd", imm::u16, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = s.d[f.n] & f.imm); }},
  {"and imm16, PSW", "11110111 00010000", imm::u16, kAll, [](state& s, const fields& f) { s.psw = static_cast<uint16_t>(s.psw & f.imm); }},
  {"or Dn, Dm", "11110011 0001ddDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] = (s.d[f.m] | s.d[f.n]) & 0xFFFF); }},
  {"or imm8, Dn", "11110101 000010dd", imm::u8, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] | f.imm) & 0xFFFF); }},
  {"or imm16, Dn", "11110111 010000dd", imm::u16, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] | f.imm) & 0xFFFF); }},
  {"or imm16, PSW", "11110111 00010100", imm::u16, kAll, [](state& s, const fields& f) { s.psw = static_cast<uint16_t>(s.psw | f.imm); }},
  {"xor Dn, Dm", "11110011 0010ddDD", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.m] = (s.d[f.m] ^ s.d[f.n]) & 0xFFFF); }},
  {"xor imm16, Dn", "11110111 010011dd", imm::u16, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = (s.d[f.n] ^ f.imm) & 0xFFFF); }},
  {"not Dn", "11110011 111001dd", imm::none, kZn, [](state& s, const fields& f) { s.zn(s.d[f.n] = ~s.d[f.n] & 0xFFFF); }},
  {"asr Dn", "11110011 001110dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = ((s.d[f.n] & 0xFFFF) >> 1) | (s.d[f.n] & 0x8000); }},
  {"lsr Dn", "11110011 001111dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = (s.d[f.n] & 0xFFFF) >> 1; }},
  {"ror Dn", "11110011 001101dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = ((s.d[f.n] & 0xFFFF) >> 1) | ((s.psw & 4u) << 13); }},
  {"rol Dn", "11110011 001100dd", imm::none, kNoFlags, [](state& s, const fields& f) { s.d[f.n] = ((s.d[f.n] << 1) & 0xFFFF) | ((s.psw >> 2) & 1); }},
  {"btst imm8, Dn", "11110101 000001dd", imm::u8, 0x03, [](state& s, const fields& f) { s.zn(s.d[f.n] & f.imm); }},
  {"btst imm16, Dn", "11110111 000001dd", imm::u16, 0x03, [](state& s, const fields& f) { s.zn(s.d[f.n] & f.imm); }},
  {"bset Dm, (An)", "11110000 0010aaDD", imm::none, 0x01, [](state& s, const fields& f) {
     // Only the low byte of Dm acts as the mask, and the operand is a single byte in memory.
     const uint32_t v = s.rd8(s.a[f.n]), mask = s.d[f.m] & 0xFF;
     // Z reports the masked bits as they were before the write. Taken from the new value, it could
     // be set only for a zero mask.
     s.psw = static_cast<uint16_t>((s.psw & ~1) | ((v & mask) == 0 ? 1 : 0));
     s.wr8(s.a[f.n], v | mask); }},
  {"bclr Dm, (An)", "11110000 0011aaDD", imm::none, 0x01, [](state& s, const fields& f) {
     // With A0 = 0x408000 the starting byte is 0xDB, and D1 gives the mask 0x81. The two share
     // bits, so Z is clear, and the byte left behind is 0x5A.
     const uint32_t v = s.rd8(s.a[f.n]), mask = s.d[f.m] & 0xFF;
     s.psw = static_cast<uint16_t>((s.psw & ~1) | ((v & mask) == 0 ? 1 : 0));
     // The inverted mask has its upper 24 bits set, but v is a single byte, so the result stays
     // within one.
     s.wr8(s.a[f.n], v & ~mask); }},
  {"beq rel8", "11101000", imm::s8, kNoFlags, &jump, 0x8},
  {"bne rel8", "11101001", imm::s8, kNoFlags, &jump, 0x9},
  {"blt rel8", "11100000", imm::s8, kNoFlags, &jump, 0x0},
  {"ble rel8", "11100011", imm::s8, kNoFlags, &jump, 0x3},
  {"bge rel8", "11100010", imm::s8, kNoFlags, &jump, 0x2},
  {"bgt rel8", "11100001", imm::s8, kNoFlags, &jump, 0x1},
  {"bcs rel8", "11100100", imm::s8, kNoFlags, &jump, 0x4},
  {"bls rel8", "11100111", imm::s8, kNoFlags, &jump, 0x7},
  {"bcc rel8", "11100110", imm::s8, kNoFlags, &jump, 0x6},
  {"bhi rel8", "11100101", imm::s8, kNoFlags, &jump, 0x5},
  {"bvc rel8", "11110101 11111100", imm::s8, kNoFlags, &jump, 0xC},
  {"bvs rel8", "11110101 11111101", imm::s8, kNoFlags, &jump, 0xD},
  {"bnc rel8", "11110101 11111110", imm::s8, kNoFlags, &jump, 0xE},
  {"bns rel8", "11110101 11111111", imm::s8, kNoFlags, &jump, 0xF},
  {"bra rel8", "11101010", imm::s8, kNoFlags, &jump},
  {"beqx rel8", "11110101 11101000", imm::s8, kNoFlags, &jump, 0x18},
  {"bnex rel8", "11110101 11101001", imm::s8, kNoFlags, &jump, 0x19},
  {"bltx rel8", "11110101 11100000", imm::s8, kNoFlags, &jump, 0x10},
  {"blex rel8", "11110101 11100011", imm::s8, kNoFlags, &jump, 0x13},
  {"bgex rel8", "11110101 11100010", imm::s8, kNoFlags, &jump, 0x12},
  {"bgtx rel8", "11110101 11100001", imm::s8, kNoFlags, &jump, 0x11},
  {"bcsx rel8", "11110101 11100100", imm::s8, kNoFlags, &jump, 0x14},
  {"blsx rel8", "11110101 11100111", imm::s8, kNoFlags, &jump, 0x17},
  {"bccx rel8", "11110101 11100110", imm::s8, kNoFlags, &jump, 0x16},
  {"bhix rel8", "11110101 11100101", imm::s8, kNoFlags, &jump, 0x15},
  {"bvcx rel8", "11110101 11101100", imm::s8, kNoFlags, &jump, 0x1C},
  {"bvsx rel8", "11110101 11101101", imm::s8, kNoFlags, &jump, 0x1D},
  {"bncx rel8", "11110101 11101110", imm::s8, kNoFlags, &jump, 0x1E},
  {"bnsx rel8", "11110101 11101111", imm::s8, kNoFlags, &jump, 0x1F},
  {"jmp rel16", "11111100", imm::s16, kNoFlags, &jump},
  {"jmp rel24", "11110100 11100000", imm::s24, kNoFlags, &jump},
  {"jmp (An)", "11110000 0000aa00", imm::none, kNoFlags, [](state& s, const fields& f) { s.pc = s.a[f.n]; }},
  {"jsr rel16", "11111101", imm::s16, kNoFlags, [](state& s, const fields& f) { call(s, f); jump(s, f); }},
  {"jsr rel24", "11110100 11100001", imm::s24, kNoFlags, [](state& s, const fields& f) { call(s, f); jump(s, f); }},
  {"jsr (An)", "11110000 0000aa01", imm::none, kNoFlags, [](state& s, const fields& f) { call(s, f); s.pc = s.a[f.n]; }},
  {"nop", "11110110", imm::none, kAll, [](state&, const fields&) {}},
  {"rts", "11111110", imm::none, kAll, [](state& s, const fields&) { s.pc = s.rd24(s.a[3]); s.a[3] = (s.a[3] + 4) & M24; }},
  {"rti", "11101011", imm::none, kAll, [](state& s, const fields&) {
     // The frame is six bytes: the PSW word at A3, then three address bytes and a filler byte.
     // Both reads must come before A3 moves. For the frame that run_row builds, PSW becomes
     // 0x0F05, PC becomes 0x085034 and A3 rises by six.
     s.psw = static_cast<uint16_t>(s.rd16(s.a[3]));
     s.pc = s.rd24(s.a[3] + 2);
     s.a[3] = (s.a[3] + 6) & M24; }},
};
// clang-format on

// ---- Building and running one row -------------------------------------------------------

struct encoding {
  // One or two opcode bytes, in the order they lie in memory; immediate bytes are not included.
  std::vector<uint8_t> bytes;
  // Set when the pattern names an index register. It tells run_row to put a small value in that
  // register before the address is formed.
  bool uses_i = false;
};

// The opcode bytes of a row's bit pattern with the fields filled in. A
// pattern with two lower-case fields (sub Dn, An) gives the `a` field m.
encoding encode(const char* bits, int n, int m, int i) {
  // Fields must be two bits wide and start at an odd bit position, because the code takes the bit
  // of the register number from the parity of the position. "1001ddDD" with n = 1 and m = 3 gives
  // 1001 01 11, or 0x97. In "1000dddd" the number fills both pairs, so n = 1 gives 0x85.
  encoding e;
  std::string p;
  for (const char* c = bits; *c; ++c)
    if (*c != ' ') p += *c;
  // The test is case-sensitive: patterns such as "aaDD" have only one lower-case name and keep `a`
  // as n.
  const bool two_lower = p.find('d') != std::string::npos && p.find('a') != std::string::npos;
  for (size_t at = 0; at < p.size(); at += 8) {
    uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const char ch = p[at + static_cast<size_t>(bit)];
      const int shift = 7 - bit;
      // A field letter takes its two bits from the register number; the
      // bit within the pair is the letter's place in its run.
      int v = 0;
      if (ch == '1') v = 1;
      else if (ch == 'd') v = n;
      else if (ch == 'a') v = two_lower ? m : n;
      else if (ch == 'D' || ch == 'A') v = m;
      else if (ch == 'i') v = i, e.uses_i = true;
      // Fixed bits are placed as they stand. For a letter, an odd shift is the upper bit of its
      // pair and takes bit 1 of the number, and an even shift takes bit 0.
      if (ch == '0' || ch == '1') byte = static_cast<uint8_t>(byte | v << shift);
      else byte = static_cast<uint8_t>(byte | ((v >> (shift & 1)) & 1) << shift);
    }
    e.bytes.push_back(byte);
  }
  return e;
}

// Every byte of RAM and of the held on-chip registers starts from this.
uint8_t initial_byte(uint32_t x) { return static_cast<uint8_t>((x * 37 + (x >> 8) * 11 + 0x5B) & 0xFF); }

constexpr uint32_t kStart = 0x084000;     // far enough inside the program block for any rel16
constexpr uint32_t kAbs16 = 0xFD80;       // on-chip registers that hold what is written
// The spacing gives each address register its own area for small displacements, so using the wrong
// register reads a different place.
constexpr uint32_t kBase = 0x408000;      // A0; A1-A3 0x400 apart
// Wide enough for the largest displacement used, 0x2345 either way: A3 + 0x2345 = 0x40AF45 lies
// below the upper end 0x40B000, and A0 - 0x2345 = 0x405CBB lies above the lower end 0x405000. A
// larger displacement or wider register spacing needs a larger window.
constexpr uint32_t kRamCheck = 0x3000;    // bytes compared on each side of kBase

// The immediates a row runs with: a positive and a negative one (for the
// unsigned kinds a small and a large one), chosen so that every address
// stays inside RAM or the held registers.
std::vector<uint32_t> immediates(const row& r) {
  // The operand's role is read from the text of the form, because the immediate kind alone does
  // not tell an address from plain data: both "mov imm16, An" and "mov (abs16), Dn" are u16.
  const std::string form = r.form;
  const bool abs16 = form.find("abs16") != std::string::npos;
  const bool abs24 = form.find("abs24") != std::string::npos;
  const bool rel = form.find("rel") != std::string::npos;
  switch (r.immediate) {
    case imm::none: return {0};
    case imm::s8: return {0x12, 0xEE};
    case imm::u8: return {0x5A, 0xA5};
    // Each pair is one distance and its negative: 0xFEDD is -0x0123 and 0xEDCC is -0x1234. The
    // values returned here are raw; they are sign-extended later, for the model only.
    case imm::s16: return rel ? std::vector<uint32_t>{0x0123, 0xFEDD} : std::vector<uint32_t>{0x1234, 0xEDCC};
    // Both addresses must fall among the on-chip registers that fill_memory presets and
    // expect_same reads back. The second is odd, so unaligned words are covered too.
    case imm::u16: return abs16 ? std::vector<uint32_t>{kAbs16, kAbs16 + 0x21} : std::vector<uint32_t>{0x1234, 0x8765};
    case imm::s24: return rel ? std::vector<uint32_t>{0x001234, 0xFFEDCC} : std::vector<uint32_t>{0x002345, 0xFFDCBB};
    // The two abs24 addresses lie outside the window around kBase, so expect_same has a separate
    // range for each. A new address here needs a matching range there.
    case imm::u24: return abs24 ? std::vector<uint32_t>{0x400123, 0x41FF00} : std::vector<uint32_t>{0x012345, 0xFEDCBA};
  }
  return {0};
}

// Gives the model the value that the core should derive from the raw bytes: s8 0xEE becomes
// 0xFFFFEE, while u8 0xA5 stays 0xA5. A raw s24 value comes out unchanged, as it already has 24
// bits.
uint32_t extended(imm k, uint32_t v) {
  switch (k) {
    case imm::s8: return sx8(v);
    case imm::s16: return sx16(v);
    case imm::s24: return sx24(v) & M24;
    default: return v;
  }
}

struct combo {
  int n, m, i;
};
// Across the four entries each role takes each register number once, and the three numbers within
// an entry differ. That keeps the source, destination and index apart, so a core that swaps two
// fields reads the wrong register. "mov Dn, Dm" also depends on n and m being different.
constexpr combo kCombos[] = {{0, 1, 2}, {1, 3, 0}, {3, 2, 1}, {2, 0, 3}};

// Copies everything but PC. In run_row, s.pc already holds the expected address after the
// instruction, so the caller has to set the start address itself.
void load_state(Machine& machine, state& s) {
  for (int r = 0; r < 4; ++r) {
    machine.set(MN10200_D0 + r, s.d[r]);
    machine.set(MN10200_A0 + r, s.a[r]);
  }
  machine.set(MN10200_PSW, s.psw);
  machine.set(MN10200_MDR, s.mdr);
}

// Must run before a stack frame is put in RAM, which it would overwrite.
void fill_memory(Machine& machine) {
  for (uint32_t x = 0; x < kRamSize; ++x) machine.mem[x] = initial_byte(kRam + x);
  // The write takes an offset into the on-chip area, but the pattern is computed from the full
  // address, because the model looks bytes up by full address.
  for (uint32_t x = 0x180; x < 0x1C0; ++x) mn10200_onchip_w(x, initial_byte(MN10200_ONCHIP_START + x));
}

// `want` is the model after the effect, and `flags` selects the PSW bits to compare. Memory is
// checked against the model's starting pattern as well as its writes, so a store to a wrong place
// within the compared ranges fails even when the right place is also correct.
void expect_same(Machine& machine, const state& want, uint16_t flags, const std::string& what) {
  SCOPED_TRACE(what);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(machine.d(r), want.d[r]) << "D" << r;
    EXPECT_EQ(machine.a(r), want.a[r]) << "A" << r;
  }
  EXPECT_EQ(machine.reg(MN10200_MDR), want.mdr);
  EXPECT_EQ(machine.pc(), want.pc);
  EXPECT_EQ(machine.psw() & flags, want.psw & flags) << std::hex << machine.psw();
  // Scans 0x6000 bytes and stops at the first difference, so that one wrong store does not flood
  // the log.
  for (uint32_t x = kBase - kRamCheck; x < kBase + kRamCheck; ++x)
    if (machine.mem[x - kRam] != want.rd8(x)) {
      ADD_FAILURE() << "RAM " << std::hex << x << ": " << int{machine.mem[x - kRam]} << ", want " << want.rd8(x);
      break;
    }
  // Covers the abs24 address 0x400123 with some bytes on each side; a 24-bit store there ends at
  // 0x400125. The next loop does the same for 0x41FF00.
  for (uint32_t x = 0x400100; x < 0x400130; ++x) EXPECT_EQ(machine.mem[x - kRam], want.rd8(x)) << std::hex << x;
  for (uint32_t x = 0x41FF00; x < 0x41FF04; ++x) EXPECT_EQ(machine.mem[x - kRam], want.rd8(x)) << std::hex << x;
  for (uint32_t x = 0x180; x < 0x1C0; ++x)
    EXPECT_EQ(mn10200_onchip_r(x), want.rd8(MN10200_ONCHIP_START + x)) << std::hex << x;
}

// One run of a row: the instruction at kStart with the given fields and
// immediate, from a state with distinct registers.
void run_row(const row& r, const combo& k, uint32_t raw, uint16_t psw) {
  const encoding e = encode(r.bits, k.n, k.m, k.i);
  std::vector<uint8_t> code = e.bytes;
  // Operand bytes go lowest first: 0x1234 is appended as 34 12.
  for (int b = 0; b < imm_bytes(r.immediate); ++b) code.push_back(static_cast<uint8_t>(raw >> (8 * b)));

  Machine machine;
  fill_memory(machine);
  machine.load(kStart, code);
  state s{};
  s.initial = &initial_byte;
  // Chosen so that the 8-, 16- and 24-bit views disagree in sign. D1 is negative as a byte and as
  // a word but positive in 24 bits; D2 is positive as a byte but negative in the two wider views.
  // An extension from the wrong bit then shows up.
  const uint32_t d[4] = {0x123456, 0x00FF81, 0xFE8002, 0x007F03};
  for (int x = 0; x < 4; ++x) {
    s.d[x] = d[x];
    s.a[x] = kBase + 0x400 * static_cast<uint32_t>(x);
  }
  // The default data values are far too big for an index: A1 + D0 would be 0x408400 + 0x123456 =
  // 0x52B856, outside the compared window. The largest index set here is 0x48C, for D3.
  if (e.uses_i) s.d[k.i] = 0x000123 * static_cast<uint32_t>(k.i + 1);  // an index that stays in RAM
  // The register then holds a code address instead of a RAM address, a different one for each
  // number: 0x084040 for A0 up to 0x084100 for A3.
  if (std::string(r.form).rfind("jmp (An)", 0) == 0 || std::string(r.form).rfind("jsr (An)", 0) == 0)
    s.a[k.n] = kStart + 0x40 * static_cast<uint32_t>(k.n + 1);  // a target in the program block
  if (std::string(r.form) == "rts" || std::string(r.form) == "rti") {
    // A return frame on the stack at A3: the return address 085034h, after
    // the PSW 0F05h for RTI.
    const std::vector<uint8_t> frame = std::string(r.form) == "rts" ? std::vector<uint8_t>{0x34, 0x50, 0x08, 0x00}
                                                                    : std::vector<uint8_t>{0x05, 0x0F, 0x34, 0x50, 0x08, 0x00};
    // The frame goes into the Machine and into the model alike. The model reads its return address
    // from these bytes, and expect_same would otherwise report them as stray writes.
    for (size_t x = 0; x < frame.size(); ++x) {
      machine.mem[s.a[3] - kRam + x] = frame[x];
      s.wr8(s.a[3] + static_cast<uint32_t>(x), frame[x]);
    }
  }
  s.psw = psw;
  // A high word of 1 gives divu a dividend wider than 16 bits whose quotient still fits for the
  // register pairs used: D3 by D1 is 0x17F03 / 0xFF81 = 1, remainder 0x7F82.
  s.mdr = 0x0001;
  // The address just after the instruction, which is also the base for relative jumps. An effect
  // that does not set pc leaves this as the expected value.
  s.pc = kStart + static_cast<uint32_t>(code.size());
  // Has to come before the effect runs; afterwards s holds the expected result rather than the
  // starting state.
  load_state(machine, s);
  machine.set(MN10200_PC, kStart);

  const fields f{k.n, k.m, k.i, extended(r.immediate, raw), s.pc};
  // Codes 16-31 test the upper flag group, so its nibble is shifted down to share the kTaken
  // table. For beqx (0x18) and PSW 0x10 the nibble is 1, equal to kTaken[8], so the branch is
  // taken. Rows without a condition have cc = -1 and always run their effect.
  const bool taken = r.cc < 0 || ((r.cc >= 16 ? psw >> 4 : psw) & 0xF) == kTaken[r.cc & 15];
  // When a branch is not taken the state stays as loaded, and the core is expected to do nothing
  // but move on to the next instruction.
  if (taken) r.run(s, f);
  machine.step();
  expect_same(machine, s, r.flags,
              std::string(r.form) + " as " + testing::PrintToString(code) + (taken ? "" : " (not taken)"));
}

TEST(MN10200EncodingMap, EveryFormOfTheTableDecodesAndRuns) {
  for (const row& r : kRows) {
    for (const combo& k : kCombos) {
      // mov Dn, Dm needs two different registers (equal ones make mov simm8, Dn).
      if (std::string(r.form) == "mov Dn, Dm" && k.n == k.m) continue;
      for (uint32_t raw : immediates(r)) {
        if (r.cc < 0) {
          // With C set, addc, subc, ror and rol must bring in a one. A core that ignored the carry
          // would give a different result.
          run_row(r, k, raw, 0x0804 /* IE, C set for the chained forms */);
          continue;
        }
        // The other flag set always says the opposite, so a branch that
        // tests the wrong set fails.
        const int shift = r.cc >= 16 ? 4 : 0;
        const uint16_t yes = kTaken[r.cc & 15], no = kNotTaken[r.cc & 15];
        // For beqx, shift is 4, so this run uses PSW 0x10 and takes the branch; the next one uses
        // 0x01 and falls through. For beq the two values come in the opposite order.
        run_row(r, k, raw, static_cast<uint16_t>(yes << shift | no << (4 - shift)));
        run_row(r, k, raw, static_cast<uint16_t>(no << shift | yes << (4 - shift)));
      }
    }
  }
}

// ---- The one-byte map's boundaries and the free codes -------------------------------------------

TEST(MN10200EncodingMap, MovBlockSplitsOnEqualFields) {
  for (int n = 0; n < 4; ++n)
    for (int m = 0; m < 4; ++m) {
      SCOPED_TRACE(testing::Message() << "n " << n << " m " << m);
      Machine machine;
      // For n = 2, m = 1 the byte is 0x89, which copies D2 to D1. For n = m = 2 it is 0x8A, and
      // the following byte becomes the operand.
      machine.load(kProgram, {static_cast<uint8_t>(0x80 | n << 2 | m), 0xF6});  // then NOP
      // Four distinct values, none equal to 0xFFFFF6, so the check can tell which register was
      // copied or whether an immediate was loaded.
      for (int r = 0; r < 4; ++r) machine.set(MN10200_D0 + r, 0x010101u * static_cast<uint32_t>(r + 1));
      machine.step();
      if (n == m) {
        EXPECT_EQ(machine.pc(), kProgram + 2);  // mov simm8, Dn: F6h is the immediate
        EXPECT_EQ(machine.d(n), 0xFFFFF6u);
      } else {
        EXPECT_EQ(machine.pc(), kProgram + 1);
        EXPECT_EQ(machine.d(m), 0x010101u * static_cast<uint32_t>(n + 1));
      }
    }
}

// The defined second bytes of each extension first byte, from the table.
std::array<bool, 256> defined_after(uint8_t first) {
  // Expands each row with all 64 register choices and marks the second bytes that result. Patterns
  // without some field just mark the same byte again, and one-byte forms are skipped by the size
  // test. Adding a row to kRows therefore takes its codes out of the free set.
  std::array<bool, 256> defined{};
  for (const row& r : kRows)
    for (int n = 0; n < 4; ++n)
      for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 4; ++i) {
          const encoding e = encode(r.bits, n, m, i);
          if (e.bytes.size() == 2 && e.bytes[0] == first) defined[e.bytes[1]] = true;
        }
  return defined;
}

// Lengths of the extension formats: F0-F3 two bytes, F4 five, F5 three, F7 four.
constexpr int kLength[8] = {2, 2, 2, 2, 5, 3, 1, 4};

TEST(MN10200EncodingMap, CodesTheTableLacksAreNoOpsOfTheirLength) {
  std::vector<std::string> free_codes;
  for (int first = 0xF0; first <= 0xF7; ++first) {
    if (first == 0xF6) continue;  // NOP has no second byte
    const std::array<bool, 256> defined = defined_after(static_cast<uint8_t>(first));
    for (int second = 0; second < 256; ++second) {
      if (defined[second]) continue;
      SCOPED_TRACE(testing::Message() << std::hex << first << " " << second);
      Machine machine;
      fill_memory(machine);
      // Long enough for the longest format, F4 with three operand bytes. Shorter formats leave the
      // tail unread, because only one instruction is stepped.
      const std::vector<uint8_t> code = {static_cast<uint8_t>(first), static_cast<uint8_t>(second), 0x12, 0x34, 0x40};
      machine.load(kStart, code);
      state s{};
      s.initial = &initial_byte;
      // The address registers point into the compared window, so a free code that wrongly stored
      // through one of them would be caught there.
      for (int x = 0; x < 4; ++x) {
        s.d[x] = 0x000111u * static_cast<uint32_t>(x + 1);
        s.a[x] = kBase + 0x400 * static_cast<uint32_t>(x);
      }
      // All eight flags start set, and the comparison uses kAll, so a code that clears even one of
      // them fails.
      s.psw = 0x0F0F;
      s.mdr = 0x1234;
      load_state(machine, s);
      machine.set(MN10200_PC, kStart);
      machine.step();
      // No effect is applied: apart from PC, the expected state is exactly the one loaded.
      s.pc = kStart + static_cast<uint32_t>(kLength[first - 0xF0]);
      expect_same(machine, s, kAll, "free code");
      // Stops at the first bad code, since a decoding fault tends to repeat over many second
      // bytes.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// syscall (F0 10) and break (FF) belong to the assembler and its simulator,
// not to the processor: they run as the free codes around them do.
TEST(MN10200EncodingMap, AssemblerOnlyCodesAreUndefinedHere) {
  // F0 11 is here as an ordinary free code next to F0 10, so the two can be seen to behave alike.
  const struct {
    std::vector<uint8_t> code;
    uint32_t length;
  } cases[] = {{{0xF0, 0x10}, 2}, {{0xF0, 0x11}, 2}, {{0xFF}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.code));
    Machine machine;
    machine.load(kProgram, c.code);
    // A trap that pushed a frame would lower this register, so an unchanged A3 shows that none was
    // taken.
    machine.set(MN10200_A0 + 3, 0x410000);
    machine.set(MN10200_PSW, 0x0F00);
    machine.step();
    EXPECT_EQ(machine.pc(), kProgram + c.length);
    EXPECT_EQ(machine.a(3), 0x410000u) << "no trap frame";
    EXPECT_EQ(machine.psw(), 0x0F00u);
  }
}

TEST(MN10200EncodingMap, ExtensionFormatsKeepTheirLengthWhateverTheSecondByte) {
  for (int second = 0; second < 256; ++second) {
    // Only the formats with operand bytes are tried. F0-F3 are left out, because jmp (An) and jsr
    // (An) there go to an address from a register.
    for (const auto& [first, length] : {std::pair{0xF4, 5}, std::pair{0xF5, 3}, std::pair{0xF7, 4}}) {
      Machine machine;
      // Zero operand bytes give displacement 0, which makes taken and untaken branches end at the
      // same PC. One expected value therefore serves for all 256 second bytes, defined or free.
      machine.load(kStart, {static_cast<uint8_t>(first), static_cast<uint8_t>(second), 0x00, 0x00, 0x00});
      // Keeps register-based operands, and the return address that jsr rel24 pushes, inside RAM.
      // The data registers need no setting, since none of these three formats has an index field.
      for (int x = 0; x < 4; ++x) machine.set(MN10200_A0 + x, kBase);
      machine.set(MN10200_PC, kStart);
      machine.set(MN10200_PSW, 0);
      machine.step();
      // A branch or jump with displacement 0 lands on the next instruction too.
      EXPECT_EQ(machine.pc(), kStart + static_cast<uint32_t>(length)) << std::hex << first << " " << second;
    }
  }
}

}  // namespace
