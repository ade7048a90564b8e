// TMS57002 tests: a word encoder for the operand forms of bits 10-7, and the
// host-port loading and sample passes that the boards' sound processors do.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "dsp/tms57002/tms57002.h"

namespace tms57002_test {

using namespace tms57002;

// ---- encoder --------------------------------------------------------------------------
// Operand forms (bits 10-0) of a category-1/2 word. Only one operand can be
// direct; the other goes through its pointer.

// The data word at `address`; the coefficient through CA, stepped on request.
constexpr uint16_t data_at(uint8_t address, bool step_ca = false) {
  return uint16_t(0x100 | (step_ca ? 0x200 : 0) | address);
}
// The coefficient at `address`; the data word through ID, stepped on request.
constexpr uint16_t coef_at(uint8_t address, bool step_id = false) {
  return uint16_t(0x500 | (step_id ? 0x200 : 0) | address);
}
// Both through their pointers.
constexpr uint16_t pointers(bool step_id = false, bool step_ca = false) {
  return uint16_t((step_id ? 0x080 : 0) | (step_ca ? 0x200 : 0));
}

// A category-1/2 word: a category-1 operation, a category-2 operation (0:
// none) and the operand form.
constexpr uint32_t ins(uint8_t op1, uint8_t op2 = 0, uint16_t operands = 0) { return word(op1, op2, operands); }

constexpr uint32_t kNopWord = 0;
constexpr uint32_t kIdleWord = cat3(IDLE);

// ---- host port -------------------------------------------------------------------------

inline void Bytes(TMS57002& t, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) t.DataWrite(b);
}

// Loads ST0, ST1 and a program through the host port, as the sound
// processor does: line low, 3-byte words; then, with the coefficient line
// low as well, 4-byte coefficients from address 0; then both lines high.
inline void HostLoad(TMS57002& t, const std::vector<uint32_t>& program, uint32_t st0 = 0, uint32_t st1 = 0,
                     const std::vector<uint32_t>& coefficients = {}) {
  t.SetProgramLoadLine(0);
  auto word3 = [&t](uint32_t w) { Bytes(t, {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)}); };
  word3(st0);
  word3(st1);
  for (uint32_t w : program) word3(w);
  if (!coefficients.empty()) {
    t.SetCoefficientLoadLine(0);
    for (uint32_t c : coefficients) Bytes(t, {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    t.SetCoefficientLoadLine(1);
  }
  t.SetProgramLoadLine(1);
}

// Starts a pass with silent inputs and runs it.
inline void Pass(TMS57002& t, int cycles = 256) {
  const int32_t zero = 0;
  const int32_t* in[4] = {&zero, &zero, &zero, &zero};
  int32_t out[4];
  t.ProcessSample(in, out);
  t.Execute(cycles);
}

// One sample as a board's FilterOutput gives it: input 0 in, output 0 back.
inline int32_t Sample(TMS57002& t, int32_t input, int cycles = 256) {
  const int32_t zero = 0;
  const int32_t* in[4] = {&input, &zero, &zero, &zero};
  int32_t out[4];
  t.ProcessSample(in, out);
  t.Execute(cycles);
  return out[0];
}

// ---- programs -----------------------------------------------------------------------

struct Program {
  std::vector<uint32_t> words;
  uint32_t st0 = 0, st1 = 0;
  std::vector<uint32_t> coefficients;
};

// An echo on input 0: y[n] = x[n] + gain * y[n - delay], y to output 0.
// The delay line is in external memory (24-bit words, a byte an address):
// each y is written at XBA and read back `delay` samples later at XBA +
// delay, since XBA steps down at every sample.
inline Program EchoProgram(uint32_t delay, uint32_t gain = 0x40000000) {
  Program p;
  p.st0 = TMS57002::kInput16 | TMS57002::kExtWord24 | TMS57002::kExtByteWide;
  p.st1 = 2u << TMS57002::kMacRoundShift;  // round the output to 24 bits
  p.coefficients = {delay, gain, 0x7FFFFFFF, 0};
  p.words = {
      ins(EXTRD, STSI0D, data_at(0, true)),  // x to D0; read y[n - delay]; CA 1
      kNopWord, kNopWord,                    // three cycles of the read
      ins(MPYCD, STXD, data_at(1, true)),    // y[n - delay] to D1; MAC = gain * D1; CA 2
      ins(MACCD, 0, data_at(0, true)),       // MAC += 1.0 * x; CA 3
      kNopWord,                              // the product's two-word delay
      ins(EXTWR, STMD, data_at(2)),          // y to D2, and on to XBA + 0
      ins(0, STMSO0),                        // y out
      kNopWord, kNopWord,                    // three cycles of the write
      kIdleWord,
  };
  return p;
}

inline void HostLoad(TMS57002& t, const Program& p) { HostLoad(t, p.words, p.st0, p.st1, p.coefficients); }

}  // namespace tms57002_test
