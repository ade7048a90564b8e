// A few 6809 instructions assembled by hand for the FM-7 player tests, with
// labels for the 8-bit relative branches.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fm7test {

struct Asm {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000, 0);
  uint16_t pc = 0;
  std::map<std::string, uint16_t> labels;
  std::vector<std::pair<uint16_t, std::string>> branches;  // displacement byte, target

  Asm& org(uint16_t a) {
    pc = a;
    return *this;
  }
  Asm& emit(std::initializer_list<uint8_t> b) {
    for (uint8_t v : b) bytes[pc++] = v;
    return *this;
  }
  Asm& label(const std::string& name) {
    labels[name] = pc;
    return *this;
  }
  Asm& ext(uint8_t op, uint16_t a) { return emit({op, uint8_t(a >> 8), uint8_t(a)}); }
  Asm& branch(uint8_t op, const std::string& target) {
    emit({op, 0});
    branches.emplace_back(uint16_t(pc - 1), target);
    return *this;
  }
  Asm& orcc(uint8_t v) { return emit({0x1A, v}); }
  Asm& andcc(uint8_t v) { return emit({0x1C, v}); }
  Asm& lds(uint16_t v) { return emit({0x10, 0xCE, uint8_t(v >> 8), uint8_t(v)}); }
  Asm& ldx(uint16_t v) { return emit({0x8E, uint8_t(v >> 8), uint8_t(v)}); }
  Asm& ldy(uint16_t v) { return emit({0x10, 0x8E, uint8_t(v >> 8), uint8_t(v)}); }
  Asm& lda_xplus() { return emit({0xA6, 0x80}); }
  Asm& lda(uint8_t v) { return emit({0x86, v}); }
  Asm& lda_ext(uint16_t a) { return ext(0xB6, a); }
  Asm& sta(uint16_t a) { return ext(0xB7, a); }
  Asm& clr(uint16_t a) { return ext(0x7F, a); }
  Asm& inc(uint16_t a) { return ext(0x7C, a); }
  Asm& cmpa(uint8_t v) { return emit({0x81, v}); }
  Asm& beq(const std::string& t) { return branch(0x27, t); }
  Asm& bne(const std::string& t) { return branch(0x26, t); }
  Asm& bra(const std::string& t) { return branch(0x20, t); }
  Asm& rti() { return emit({0x3B}); }
  Asm& word(uint16_t at, uint16_t v) {
    bytes[at] = uint8_t(v >> 8);
    bytes[at + 1] = uint8_t(v);
    return *this;
  }
  // Resolves the branches; the image from `from` to `to` (exclusive).
  std::vector<uint8_t> Build(uint16_t from, uint32_t to) {
    for (const auto& [at, name] : branches) {
      const int d = int(labels.at(name)) - int(at + 1);
      if (d < -128 || d > 127) throw std::runtime_error("branch out of range: " + name);
      bytes[at] = uint8_t(int8_t(d));
    }
    return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + to);
  }
};

// Channel c of an OPN as one sine (algorithm 7, operator 1 at full level,
// the others silent), keyed: the (register, value) pairs.
inline std::vector<std::pair<uint8_t, uint8_t>> OpnSine(int block, int fnum) {
  std::vector<std::pair<uint8_t, uint8_t>> w = {{0xB0, 7}};
  for (uint8_t op : {0x00, 0x04, 0x08, 0x0C}) {
    w.push_back({uint8_t(0x30 + op), 1});
    w.push_back({uint8_t(0x40 + op), uint8_t(op == 0 ? 0 : 127)});
    w.push_back({uint8_t(0x50 + op), 31});
    w.push_back({uint8_t(0x60 + op), 0});
    w.push_back({uint8_t(0x70 + op), 0});
    w.push_back({uint8_t(0x80 + op), 0x0F});
  }
  w.push_back({0xA4, uint8_t((block << 3) | (fnum >> 8))});
  w.push_back({0xA0, uint8_t(fnum & 0xFF)});
  w.push_back({0x28, 0x10});
  return w;
}

inline double OpnHz(int block, int fnum, double clock, double divider) {
  return fnum * double(1 << block) / 2.0 * clock / (divider * 1048576.0);
}

// The pairs as data: register, value, ..., then FFh.
inline std::vector<uint8_t> Pairs(const std::vector<std::pair<uint8_t, uint8_t>>& w) {
  std::vector<uint8_t> out;
  for (auto [r, v] : w) {
    out.push_back(r);
    out.push_back(v);
  }
  out.push_back(0xFF);
  return out;
}

// The loop that writes the (register, value) list at X through a command
// port and its data port (address command 3, write command 2, each followed
// by 0), then goes to `done`: the OPN's 0xFD15 / 0xFD16 or the PSG's
// 0xFD0D / 0xFD0E.
inline void WriteListThroughPorts(Asm& a, const std::string& done, uint16_t command = 0xFD15,
                                  uint16_t data = 0xFD16) {
  a.label("list").lda_xplus().cmpa(0xFF).beq(done);
  a.sta(data).lda(3).sta(command).clr(command);
  a.lda_xplus().sta(data).lda(2).sta(command).clr(command);
  a.bra("list");
}

}  // namespace fm7test
