// A hand-assembled M37710 checksum program that switches the M and X
// widths: sixteen passes (16-bit Y) over a 64-byte table at 0300h read with
// an 8-bit X and an 8-bit A, each byte widened to 16 bits and added into a
// 32-bit sum at 0090h/0092h; the halves are folded (EOR, ASL, ADC #0),
// stored at 0094h and compared with the word at 0096h; 0098h gets 1 (match)
// or FFh. The program ends in a loop at PROGRAM_DONE.
#pragma once

#include <cstdint>

namespace m37710_test {

inline constexpr uint16_t PROGRAM_START = 0x8000;
inline constexpr uint16_t PROGRAM_DONE = 0x8048;
inline constexpr uint32_t PROGRAM_TABLE = 0x0300;
inline constexpr uint32_t PROGRAM_RESULT = 0x0094;
inline constexpr uint32_t PROGRAM_EXPECTED = 0x0096;
inline constexpr uint32_t PROGRAM_VERDICT = 0x0098;

inline constexpr uint8_t program[] = {
    0xC2, 0x30,        // 8000 CLP #30h: 16-bit A and index
    0xA9, 0x00, 0x00,  // 8002 LDA #0
    0x85, 0x90,        // 8005 STA 90h
    0x85, 0x92,        // 8007 STA 92h
    0xA0, 0x10, 0x00,  // 8009 LDY #16
    0xE2, 0x10,        // 800C outer: SEP #10h: 8-bit index
    0xA2, 0x00,        // 800E LDX #0
    0xE2, 0x20,        // 8010 inner: SEP #20h: 8-bit A
    0xBD, 0x00, 0x03,  // 8012 LDA 0300h,X
    0xC2, 0x20,        // 8015 CLP #20h: 16-bit A
    0x29, 0xFF, 0x00,  // 8017 AND #00FFh
    0x18,              // 801A CLC
    0x65, 0x90,        // 801B ADC 90h
    0x85, 0x90,        // 801D STA 90h
    0xA9, 0x00, 0x00,  // 801F LDA #0
    0x65, 0x92,        // 8022 ADC 92h
    0x85, 0x92,        // 8024 STA 92h
    0xE8,              // 8026 INX
    0xE0, 0x40,        // 8027 CPX #64
    0xD0, 0xE5,        // 8029 BNE inner
    0xC2, 0x10,        // 802B CLP #10h: 16-bit index
    0x88,              // 802D DEY
    0xD0, 0xDC,        // 802E BNE outer
    0xA5, 0x90,        // 8030 LDA 90h
    0x45, 0x92,        // 8032 EOR 92h
    0x0A,              // 8034 ASL A
    0x69, 0x00, 0x00,  // 8035 ADC #0
    0x85, 0x94,        // 8038 STA 94h
    0xC5, 0x96,        // 803A CMP 96h
    0xD0, 0x05,        // 803C BNE fail
    0xA9, 0x01, 0x00,  // 803E LDA #1
    0x80, 0x03,        // 8041 BRA store
    0xA9, 0xFF, 0x00,  // 8043 fail: LDA #FFh
    0x85, 0x98,        // 8046 store: STA 98h
    0x80, 0xFE,        // 8048 done: BRA done
};

// Loads the program at PROGRAM_START and a table of i + offset (i = 0..63);
// the expected word is left for the caller.
inline void prepare_program(uint8_t* mem, uint8_t offset) {
  for (uint32_t i = 0; i < sizeof program; ++i) mem[PROGRAM_START + i] = program[i];
  for (uint32_t i = 0; i < 64; ++i) mem[PROGRAM_TABLE + i] = static_cast<uint8_t>(i + offset);
}

}  // namespace m37710_test
