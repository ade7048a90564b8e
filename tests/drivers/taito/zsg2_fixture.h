// The ZN board's fixture, shared by its tests and benchmark: an MN10200
// sound program that writes a ZSG-2 voice, optionally loads the TMS57002's
// program through port 1 and the DSP's host port, and keys the voice on the
// mailbox interrupt; and the PCM block of one sine period it plays.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "dsp/tms57002/tms57002.h"
#include "sound/chips/zsg2.h"
#include "tests/dsp/tms57002/harness.h"

namespace zsg2fixture {

constexpr uint32_t kProgramAt = 0x080000;
constexpr uint32_t kChipBus = 0x800000;
constexpr uint32_t kDspPort = 0xC00000;
// P1OUT, the output register of the MN10200's port 1.
constexpr uint16_t kPort1Out = 0xFFC1;
constexpr int kToneCode = 0x12;
// One period of the sample is eight blocks of four; the voice steps a
// quarter block per chip frame at 25 MHz / 768.
constexpr double kToneHz = 25000000.0 / 768.0 / 32.0;

// The voice-0 registers the boot program writes: start 0, loop 1, end 9,
// a quarter block per frame, send 0 at full gain, cutoff open.
inline const std::vector<std::pair<int, uint16_t>>& VoiceWrites() {
  static const std::vector<std::pair<int, uint16_t>> writes = {
      {0, 0x0000}, {1, 0x0000}, {4, 0x3FFF}, {5, 0x0001}, {6, 0x0009},  {7, 0x0000},
      {8, 0xFFFF}, {12, 0xFFFF}, {13, 0x0000}, {14, 0xFFFF}, {15, 0x1F80},
  };
  return writes;
}

inline void Emit(std::vector<uint8_t>& p, std::initializer_list<uint8_t> bytes) { p.insert(p.end(), bytes); }

// MOV imm16,D0 / MOV D0,(abs24).
inline void EmitStore(std::vector<uint8_t>& p, uint32_t address, uint16_t value) {
  Emit(p, {0xF8, uint8_t(value), uint8_t(value >> 8)});
  Emit(p, {0xF4, 0x40, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16)});
}

// MOV imm8,D0 / MOVB D0,(abs16): a byte to an on-chip register.
inline void EmitOnChipByte(std::vector<uint8_t>& p, uint16_t address, uint8_t value) {
  Emit(p, {0x80, value, 0xC4, uint8_t(address), uint8_t(address >> 8)});
}

// MOV imm8,D0 / MOVB D0,(abs24): a byte to the DSP's host port.
inline void EmitHostByte(std::vector<uint8_t>& p, uint8_t value) {
  Emit(p, {0x80, value, 0xF4, 0x44, uint8_t(kDspPort), uint8_t(kDspPort >> 8), uint8_t(kDspPort >> 16)});
}

// The DSP program the sound program loads: ST0 (16-bit inputs), ST1, then
// input 0 through the multiplier to output 2, which the board adds to the
// left and right mix.
inline std::vector<uint32_t> DspWords() {
  using namespace tms57002_test;
  return {TMS57002::kInput16, 0, ins(LDMHD, STSI0D, data_at(0)), ins(0, STMSO2), kIdleWord};
}

// The sound program, seen from 0x080000:
//   080000  JMP 080100
//   080008  the mailbox interrupt: key on voice 0, clear the IRQ0 request, RTI
//   080100  set the stack, write voice 0's registers; with `load_dsp`, port 1
//           = 2 (the DSP's program-load line low), the DSP words three bytes
//           each to the host port, port 1 = 3 (both lines high); enable
//           group 8 (IRQ0) at level 1, IE with mask 7, BRA $
inline std::vector<uint8_t> SoundProgram(bool load_dsp = false) {
  std::vector<uint8_t> p(0x100, 0);
  const uint8_t jmp[] = {0xFC, 0xFD, 0x00};
  std::copy(std::begin(jmp), std::end(jmp), p.begin());
  std::vector<uint8_t> handler;
  EmitStore(handler, kChipBus + 2 * ssZSG2::kControlBase, 0x0001);
  Emit(handler, {0x80, 0x00, 0xC4, 0x50, 0xFC, 0xEB});
  std::copy(handler.begin(), handler.end(), p.begin() + 8);
  Emit(p, {0xF4, 0x77, 0x00, 0x00, 0x41});
  for (const auto& [reg, value] : VoiceWrites()) EmitStore(p, kChipBus + 2 * uint32_t(reg), value);
  if (load_dsp) {
    EmitOnChipByte(p, kPort1Out, 0x02);
    for (uint32_t w : DspWords())
      for (int shift : {16, 8, 0}) EmitHostByte(p, uint8_t(w >> shift));
    EmitOnChipByte(p, kPort1Out, 0x03);
  }
  Emit(p, {0x85, 0x11, 0xC5, 0x51, 0xFC, 0xF7, 0x14, 0x00, 0x0F, 0xEA, 0xFE});
  return p;
}

// Block 0 is the lead-in; blocks 1-8 one period of a sine (7-bit samples,
// shift 4).
inline std::vector<uint8_t> SinePcm() {
  std::vector<uint8_t> rom(4 * 16, 0);
  for (int b = 0; b < 8; ++b) {
    uint32_t raw[4];
    for (int i = 0; i < 4; ++i) raw[i] = uint32_t(std::lround(40 * std::sin(2 * M_PI * (4 * b + i) / 32))) & 0x7F;
    const uint32_t w = (raw[0] << 8) | (raw[1] << 16) | (raw[2] << 24) | ((raw[3] & 0x40) << 9) |
                       ((raw[3] & 0x20) << 18) | ((raw[3] & 0x10) << 27) | (raw[3] & 0xF) | (4 << 4);
    for (int i = 0; i < 4; ++i) rom[4 * size_t(1 + b) + size_t(i)] = uint8_t(w >> (8 * i));
  }
  return rom;
}

}  // namespace zsg2fixture
