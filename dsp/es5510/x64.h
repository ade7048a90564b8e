// A small x86-64 assembler for the ES5510's compiled passes (compile.cpp):
// the instructions that code uses, encoded as the processor manuals give
// them, into two sections (the straight line of a pass, and the rare paths
// it branches out to), with labels resolved when the code is finished.
// Memory operands are [base + disp32] or [base + index * scale + disp32].
// Included only by the core's own sources.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace es5510::x64 {

enum Reg : uint8_t { RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15 };

// Condition codes (the low nibble of Jcc, SETcc and CMOVcc).
enum Cond : uint8_t { O, NO, B, AE, E, NE, BE, A, S, NS, P, NP, L, GE, LE, G };

struct Mem {
  Reg base;
  int32_t disp = 0;
  int index = -1;  // a Reg, or -1
  int scale = 0;   // log2 of the index's factor
};

// Group-1 operations: the /digit of 81 and, times 8, the base of the r/m, reg forms.
enum class Op : uint8_t { Add = 0, Or = 1, Adc = 2, Sbb = 3, And = 4, Sub = 5, Xor = 6, Cmp = 7 };
enum class Shift : uint8_t { Shl = 4, Shr = 5, Sar = 7 };

class Assembler {
 public:
  struct Label {
    int id = -1;
  };

  Label NewLabel() {
    labels_.push_back({-1, 0});
    return Label{int(labels_.size() - 1)};
  }
  void Bind(Label l) { labels_[size_t(l.id)] = {section_, int(code_[section_].size())}; }
  // 0: the straight line; 1: the rare paths, placed after it.
  void Section(int s) { section_ = s; }
  int CurrentSection() const { return section_; }

  // Both sections joined, every jump resolved; empty if a label was never bound.
  std::vector<uint8_t> Finish() const {
    std::vector<uint8_t> out = code_[0];
    out.insert(out.end(), code_[1].begin(), code_[1].end());
    auto at = [this](int section, int offset) { return offset + (section == 1 ? int(code_[0].size()) : 0); };
    for (const Fixup& f : fixups_) {
      const Place& target = labels_[size_t(f.label)];
      if (target.section < 0) return {};
      const int32_t rel = at(target.section, target.offset) - (at(f.section, f.offset) + 4);
      for (int i = 0; i < 4; ++i) out[size_t(at(f.section, f.offset) + i)] = uint8_t(uint32_t(rel) >> (8 * i));
    }
    return out;
  }

  // ---- moves ----
  void Mov(Reg dst, Reg src, bool wide = false) { RegRm(wide, {0x89}, src, dst); }
  void MovImm(Reg dst, uint32_t imm) {
    Rex(false, 0, 0, dst);
    Byte(uint8_t(0xB8 + (dst & 7)));
    Dword(imm);
  }
  void MovImm64(Reg dst, uint64_t imm) {
    Rex(true, 0, 0, dst);
    Byte(uint8_t(0xB8 + (dst & 7)));
    Dword(uint32_t(imm));
    Dword(uint32_t(imm >> 32));
  }
  void Load(Reg dst, Mem m, bool wide = false) { MemRm(wide, {0x8B}, dst, m); }
  void Store(Mem m, Reg src, bool wide = false) { MemRm(wide, {0x89}, src, m); }
  void StoreImm(Mem m, uint32_t imm) {
    MemRm(false, {0xC7}, 0, m);
    Dword(imm);
  }
  void Store16(Mem m, Reg src) {
    Byte(0x66);
    MemRm(false, {0x89}, src, m);
  }
  void LoadSigned16(Reg dst, Mem m, bool wide = false) { MemRm(wide, {0x0F, 0xBF}, dst, m); }
  // dst (64 bits) = the sign-extended 32-bit immediate.
  void MovImmSigned(Reg dst, int32_t imm) {
    RegRm(true, {0xC7}, 0, dst);
    Dword(uint32_t(imm));
  }
  void MovSigned8(Reg dst, Reg src) { RegRm(false, {0x0F, 0xBE}, dst, src, src >= 4); }
  void MovZero8(Reg dst, Reg src) { RegRm(false, {0x0F, 0xB6}, dst, src, src >= 4); }
  void MovSigned32(Reg dst, Reg src) { RegRm(true, {0x63}, dst, src); }
  void MovSigned32(Reg dst, Mem m) { MemRm(true, {0x63}, dst, m); }
  void Lea(Reg dst, Mem m, bool wide = false) { MemRm(wide, {0x8D}, dst, m); }

  // ---- arithmetic ----
  void Alu(Op op, Reg dst, Reg src, bool wide = false) { RegRm(wide, {uint8_t(uint8_t(op) * 8 + 1)}, src, dst); }
  void AluMem(Op op, Reg dst, Mem m) { MemRm(false, {uint8_t(uint8_t(op) * 8 + 3)}, dst, m); }
  // An immediate that fits a signed byte takes the short form (83 /digit ib).
  void AluImm(Op op, Reg dst, uint32_t imm, bool wide = false) {
    if (Short(imm)) {
      RegRm(wide, {0x83}, uint8_t(op), dst);
      Byte(uint8_t(imm));
      return;
    }
    RegRm(wide, {0x81}, uint8_t(op), dst);
    Dword(imm);
  }
  void CmpMemImm(Mem m, uint32_t imm) {
    if (Short(imm)) {
      MemRm(false, {0x83}, uint8_t(Op::Cmp), m);
      Byte(uint8_t(imm));
      return;
    }
    MemRm(false, {0x81}, uint8_t(Op::Cmp), m);
    Dword(imm);
  }
  void Test(Reg a, Reg b, bool wide = false) { RegRm(wide, {0x85}, b, a); }
  void TestImm(Reg r, uint32_t imm) {
    RegRm(false, {0xF7}, 0, r);
    Dword(imm);
  }
  void ShiftImm(Shift s, Reg r, uint8_t n, bool wide = false) {
    RegRm(wide, {0xC1}, uint8_t(s), r);
    Byte(n);
  }
  void Neg(Reg r) { RegRm(false, {0xF7}, 3, r); }
  void Mul(Reg r) { RegRm(true, {0xF7}, 4, r); }  // RDX:RAX = RAX * r, unsigned 64-bit
  void Imul(Reg dst, Reg src) { RegRm(true, {0x0F, 0xAF}, dst, src); }
  void Set(Cond c, Reg r) { RegRm(false, {0x0F, uint8_t(0x90 + c)}, 0, r, r >= 4); }
  void Cmov(Cond c, Reg dst, Reg src, bool wide = false) { RegRm(wide, {0x0F, uint8_t(0x40 + c)}, dst, src); }

  // ---- control ----
  void Jump(Cond c, Label l) {
    Byte(0x0F);
    Byte(uint8_t(0x80 + c));
    Rel32(l);
  }
  void Jump(Label l) {
    Byte(0xE9);
    Rel32(l);
  }
  void Push(Reg r) {
    if (r >= 8) Byte(0x41);
    Byte(uint8_t(0x50 + (r & 7)));
  }
  void Pop(Reg r) {
    if (r >= 8) Byte(0x41);
    Byte(uint8_t(0x58 + (r & 7)));
  }
  void Ret() { Byte(0xC3); }

 private:
  struct Place {
    int section, offset;
  };
  struct Fixup {
    int section, offset, label;
  };

  static bool Short(uint32_t imm) { return int32_t(imm) >= -128 && int32_t(imm) <= 127; }
  void Byte(uint8_t b) { code_[section_].push_back(b); }
  void Dword(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(uint8_t(v >> (8 * i)));
  }
  void Rel32(Label l) {
    fixups_.push_back({section_, int(code_[section_].size()), l.id});
    Dword(0);
  }
  // REX: W, and the high bits of the reg field, the SIB index and the r/m
  // or base; `always` for the byte registers SPL-DIL.
  void Rex(bool wide, int reg, int index, int base, bool always = false) {
    const uint8_t rex =
        uint8_t(0x40 | (wide ? 8 : 0) | ((reg >> 3) & 1) << 2 | ((index >> 3) & 1) << 1 | ((base >> 3) & 1));
    if (rex != 0x40 || always) Byte(rex);
  }
  void RegRm(bool wide, std::initializer_list<uint8_t> opcode, int reg, int rm, bool byte_rm = false) {
    Rex(wide, reg, 0, rm, byte_rm);
    for (uint8_t b : opcode) Byte(b);
    Byte(uint8_t(0xC0 | (reg & 7) << 3 | (rm & 7)));
  }
  void MemRm(bool wide, std::initializer_list<uint8_t> opcode, int reg, Mem m) {
    Rex(wide, reg, m.index < 0 ? 0 : m.index, m.base);
    for (uint8_t b : opcode) Byte(b);
    // mod 00: no displacement (not for base 101, which means disp32 there),
    // 01: a signed byte, 10: 32 bits; r/m 100 takes a SIB byte.
    const int mod = m.disp == 0 && (m.base & 7) != RBP ? 0 : Short(uint32_t(m.disp)) ? 1 : 2;
    if (m.index >= 0 || (m.base & 7) == RSP) {
      Byte(uint8_t(mod << 6 | (reg & 7) << 3 | 4));
      const int index = m.index < 0 ? RSP : m.index;  // 100: no index
      Byte(uint8_t(m.scale << 6 | (index & 7) << 3 | (m.base & 7)));
    } else {
      Byte(uint8_t(mod << 6 | (reg & 7) << 3 | (m.base & 7)));
    }
    if (mod == 1)
      Byte(uint8_t(m.disp));
    else if (mod == 2)
      Dword(uint32_t(m.disp));
  }

  std::vector<uint8_t> code_[2];
  int section_ = 0;
  std::vector<Place> labels_;
  std::vector<Fixup> fixups_;
};

}  // namespace es5510::x64
