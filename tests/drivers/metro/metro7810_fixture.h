// The Metro uPD7810 board tests' programs, shared with the family tone table.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/upd7810/upd7810.h"
#include "drivers/metro/metro7810_driver.h"
#include "drivers/metro/metro_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace metro7810test {

using boardtest::Image;
using Board = Metro7810Driver;
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

inline constexpr uint8_t kToneCode = 0x21;
inline constexpr uint16_t kLog = 0x8000;  // the count, then the bytes

// Port B values of the strobes (bit 7 high throughout): the FM chip's bit
// low with the write bit low, bit 1 giving the chip port.
struct Strobes {
  uint8_t address;
  uint8_t data;
};
inline constexpr Strobes kOpmStrobes = {0xB9, 0xBB};   // bit 6
inline constexpr Strobes kOpllStrobes = {0xD9, 0xDB};  // bit 5
inline constexpr uint8_t kIdle = 0xFF;

// uPD7810 instructions the program uses.
inline void MviA(Image& p, uint8_t v) { p.emit({0x69, v}); }
inline void MovSrA(Image& p, uint8_t sr) { p.emit({0x4D, uint8_t(0xC0 | sr)}); }
inline void Jmp(Image& p, uint16_t to) { p.emit({0x54, uint8_t(to), uint8_t(to >> 8)}); }
inline void Call(Image& p, uint16_t to) { p.emit({0x44, uint8_t(to), uint8_t(to >> 8)}); }
inline void Put(Image& p, uint8_t sr, uint8_t v) {
  MviA(p, v);
  MovSrA(p, sr);
}

// A routine writing each register through port A, strobed on port B.
inline void ChipWrites(Image& p, const Writes& writes, Strobes s) {
  for (const auto& [reg, value] : writes) {
    Put(p, UPD7810_SR_PA, reg);
    Put(p, UPD7810_SR_PB, s.address);
    Put(p, UPD7810_SR_PB, kIdle);
    Put(p, UPD7810_SR_PA, value);
    Put(p, UPD7810_SR_PB, s.data);
    Put(p, UPD7810_SR_PB, kIdle);
  }
  p.emit({0xB8});  // RET
}

// 0000h jumps to the main loop at 0200h, the NMI (0004h) to 0100h. Main
// sets the stack, makes ports A, B and C outputs, idles the strobes and
// loops. The tone routine at 0400h, the key-off routine at 0300h (on 0xFA).
inline std::vector<uint8_t> Program(const Writes& tone, const Writes& key_off, Strobes s) {
  Image p(Board::kCodeSize);
  Jmp(p, 0x0200);
  p.at(0x0004);
  Jmp(p, 0x0100);
  p.at(0x0100).emit({0xB0, 0xB1, 0xB3});  // PUSH VA, BC, HL
  Put(p, UPD7810_SR_SMH, 0x04);            // the receiver on (RXE)
  p.emit({0x48, 0x49, 0xFD});              // SKIT FSR ; JR back to the SKIT
  p.emit({0x4C, 0xD9, 0x1B});              // MOV A,RXB ; MOV C,A
  Put(p, UPD7810_SR_SMH, 0x00);            // the receiver off
  p.emit({0x34, uint8_t(kLog), uint8_t(kLog >> 8)});  // LXI H,8000h
  p.emit({0x2B, 0x41, 0x3B});                          // LDAX (HL) ; INR A ; STAX (HL)
  p.emit({0x1A, 0x0B, 0xBD});                          // MOV B,A ; MOV A,C ; STAX (HL+B)
  p.emit({0x0B, 0x67, kToneCode});                     // MOV A,C ; NEI A,code
  Call(p, 0x0400);
  p.emit({0x0B, 0x67, 0xFA});
  Call(p, 0x0300);
  p.emit({0xA3, 0xA1, 0xA0, 0x62});  // POP HL, BC, VA ; RETI
  p.at(0x0200).emit({0x04, 0x00, 0x00});  // LXI SP,0000h: the stack below FFFFh
  Put(p, UPD7810_SR_MA, 0x00);
  MovSrA(p, UPD7810_SR_MB);
  MovSrA(p, UPD7810_SR_MC);
  Put(p, UPD7810_SR_PB, kIdle);
  p.emit({0xFF});  // JR $
  p.at(0x0300);
  ChipWrites(p, key_off, s);
  p.at(0x0400);
  ChipWrites(p, tone, s);
  return p.bytes;
}

inline const Writes kOpmKeyOff = {{0x08, 0x00}};
inline const Writes kOpllKeyOff = {{0x20, 0x00}};

inline std::vector<uint8_t> ProgramFor(const std::string& type) {
  return type == "daitorid" ? Program(boardtest::OpmToneWrites(), kOpmKeyOff, kOpmStrobes)
                            : Program(boardtest::OpllToneWrites(), kOpllKeyOff, kOpllStrobes);
}

}  // namespace metro7810test
