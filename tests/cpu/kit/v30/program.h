// A hand-assembled checksum program: sixteen passes over a 64-byte table at
// 0x3000 (DS0 0), each byte multiplied by 3 (MULU) and added into a 32-bit
// sum in BP:IY; the halves are folded (XOR, ROL by 4), stored at 0x3100 and
// compared with the word at 0x3102; 0x3104 gets 0x01 (match) or 0xFF. The
// program ends in a loop at PROGRAM_DONE. It uses LDM, MULU, ADD/ADDC, DBNZ,
// a conditional branch, shifts and direct loads and stores.
#pragma once

#include <cstdint>

namespace v30_test {

inline constexpr uint16_t PROGRAM_DONE = 0x38;
inline constexpr uint32_t PROGRAM_TABLE = 0x3000;
inline constexpr uint32_t PROGRAM_RESULT = 0x3100;
inline constexpr uint32_t PROGRAM_EXPECTED = 0x3102;
inline constexpr uint32_t PROGRAM_VERDICT = 0x3104;

inline constexpr uint8_t program[] = {
    0xB8, 0x00, 0x00,        // 00 MOV AW,0
    0x8E, 0xD8,              // 03 MOV DS0,AW
    0x31, 0xFF,              // 05 XOR IY,IY
    0x31, 0xED,              // 07 XOR BP,BP
    0xBA, 0x10, 0x00,        // 09 MOV DW,16
    0xBE, 0x00, 0x30,        // 0C outer: MOV IX,3000h
    0xB9, 0x40, 0x00,        // 0F MOV CW,64
    0xB3, 0x03,              // 12 MOV BL,3
    0xAC,                    // 14 inner: LDM
    0xF6, 0xE3,              // 15 MULU BL
    0x01, 0xC7,              // 17 ADD IY,AW
    0x83, 0xD5, 0x00,        // 19 ADDC BP,0
    0xE2, 0xF6,              // 1C DBNZ inner
    0x4A,                    // 1E DEC DW
    0x75, 0xEB,              // 1F BNE outer
    0x89, 0xF8,              // 21 MOV AW,IY
    0x31, 0xE8,              // 23 XOR AW,BP
    0xC1, 0xC0, 0x04,        // 25 ROL AW,4
    0xA3, 0x00, 0x31,        // 28 MOV [3100h],AW
    0x3B, 0x06, 0x02, 0x31,  // 2B CMP AW,[3102h]
    0xB0, 0x01,              // 2F MOV AL,1
    0x74, 0x02,              // 31 BE store
    0xB0, 0xFF,              // 33 MOV AL,0FFh
    0xA2, 0x04, 0x31,        // 35 store: MOV [3104h],AL
    0xEB, 0xFE,              // 38 done: BR $
};

// Loads the program at `code` and a table of i + offset (i = 0..63); the
// expected word is left for the caller.
inline void prepare_program(uint8_t* mem, uint32_t code, uint8_t offset) {
  for (uint32_t i = 0; i < sizeof program; ++i) mem[code + i] = program[i];
  for (uint32_t i = 0; i < 64; ++i) mem[PROGRAM_TABLE + i] = static_cast<uint8_t>(i + offset);
}

}  // namespace v30_test
