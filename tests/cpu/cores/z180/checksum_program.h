// A hand-assembled checksum program for the Z180, shared by the tests and
// the benchmark. The benchmark's form jumps back to the start instead of
// halting (a jump no busy-loop skip shortens).
//
// The unprefixed half: it walks a 16-byte table, adds every byte into a
// 16-bit sum in DE and folds it into C as C = RLC(C XOR byte), through a
// subroutine that saves A with PUSH/POP, then stores C at 8000h and the sum
// at 8001h.
//
// The prefixed half: LDIR copies the table to 8010h; an IX walk counts the
// bytes with bit 7 set (BIT 7,A; INC (IY+0) into 8008h) and rotates each
// copied byte in place (RLC (IX+0)); a BIT/SET loop writes the fold with
// its bits reversed to 8009h; SBC HL,DE leaves the first two rotated bytes
// less the sum at 800Ah; MLT BC leaves count x fold at 800Ch; LDDR copies
// the rotated bytes on to 8020h.
#pragma once

#include <array>
#include <cstdint>

namespace z180_checksum {

inline constexpr std::array<uint8_t, 16> kTable = {0x3C, 0x81, 0x7E, 0xFF, 0x00, 0x10, 0x55, 0xAA,
                                                  0xC3, 0x18, 0x99, 0x66, 0xE7, 0x24, 0x0F, 0xF0};

// Worked out by hand from the table: the sum of the bytes is 1837 (072Dh);
// the fold runs 00h -> 78h F3h 1Bh C9h 93h 07h A4h 1Ch BFh 4Fh ADh 97h E0h
// 89h 0Dh FBh.
inline constexpr uint16_t kSum = 0x072D;
inline constexpr uint8_t kFold = 0xFB;

// The prefixed half, by hand: seven bytes have bit 7 set (81 FF AA C3 99
// E7 F0); the bytes rotated left; FBh = 11111011b reversed is 11011111b;
// 0378h - 072Dh = FC4Bh (S H N C); 7 x FBh = 06DDh.
inline constexpr uint8_t kBit7Count = 7;
inline constexpr std::array<uint8_t, 16> kRotated = {0x78, 0x03, 0xFC, 0xFF, 0x00, 0x20, 0xAA, 0x55,
                                                    0x87, 0x30, 0x33, 0xCC, 0xCF, 0x48, 0x1E, 0xE1};
inline constexpr uint8_t kReversedFold = 0xDF;
inline constexpr uint16_t kDifference = 0xFC4B;
inline constexpr uint16_t kProduct = 0x06DD;

inline constexpr uint16_t kResult = 0x8000;     // the fold; the sum at 8001h, low byte first
inline constexpr uint16_t kCount = 0x8008;      // kBit7Count, then kReversedFold at 8009h
inline constexpr uint16_t kDiffAt = 0x800A;     // kDifference, then kProduct at 800Ch
inline constexpr uint16_t kRotatedAt = 0x8010;  // kRotated, and again at 8020h
inline constexpr uint16_t kHaltAddress = 0x00C3;
inline constexpr uint16_t kStack = 0xF000;

// The registers at the HALT: A is the fold, F what LDDR's last pass leaves
// of SBC's S and C with F5 from bit 1 of FBh + 78h = 73h; HL and DE one
// below the last bytes moved; IX past the copy; IY on the count.
inline constexpr uint16_t kFinalAf = 0xFBA1;
inline constexpr uint16_t kFinalHl = 0x800F;
inline constexpr uint16_t kFinalDe = 0x801F;
inline constexpr uint16_t kFinalIx = 0x8020;
inline constexpr uint16_t kFinalIy = 0x8008;

// The image from logical address 0000h; `loop_forever` puts JP 0000h where
// the test form halts.
inline std::array<uint8_t, 0xD0> image(bool loop_forever) {
  std::array<uint8_t, 0xD0> m{};
  const uint8_t code[] = {
      0x31, 0x00, 0xF0,  // 0000 LD SP,F000h
      0x21, 0x40, 0x00,  // 0003 LD HL,0040h   the table
      0x06, 0x10,        // 0006 LD B,16
      0x11, 0x00, 0x00,  // 0008 LD DE,0
      0x0E, 0x00,        // 000B LD C,0
      0x7E,              // 000D LD A,(HL)
      0xCD, 0x30, 0x00,  // 000E CALL 0030h
      0x23,              // 0011 INC HL
      0x10, 0xF9,        // 0012 DJNZ 000Dh
      0x79,              // 0014 LD A,C
      0x32, 0x00, 0x80,  // 0015 LD (8000h),A
      0xEB,              // 0018 EX DE,HL
      0x22, 0x01, 0x80,  // 0019 LD (8001h),HL
      0xC3, 0x60, 0x00,  // 001C JP 0060h
  };
  const uint8_t mix[] = {
      0xF5,        // 0030 PUSH AF
      0x83,        // 0031 ADD A,E
      0x5F,        // 0032 LD E,A
      0x7A,        // 0033 LD A,D
      0xCE, 0x00,  // 0034 ADC A,0
      0x57,        // 0036 LD D,A
      0xF1,        // 0037 POP AF
      0xA9,        // 0038 XOR C
      0x07,        // 0039 RLCA
      0x4F,        // 003A LD C,A
      0xC9,        // 003B RET
  };
  const uint8_t prefixed[] = {
      0x21, 0x40, 0x00,        // 0060 LD HL,0040h
      0x11, 0x10, 0x80,        // 0063 LD DE,8010h
      0x01, 0x10, 0x00,        // 0066 LD BC,16
      0xED, 0xB0,              // 0069 LDIR
      0xDD, 0x21, 0x10, 0x80,  // 006B LD IX,8010h
      0xFD, 0x21, 0x08, 0x80,  // 006F LD IY,8008h
      0xFD, 0x36, 0x00, 0x00,  // 0073 LD (IY+0),0
      0x06, 0x10,              // 0077 LD B,16
      0xDD, 0x7E, 0x00,        // 0079 LD A,(IX+0)
      0xCB, 0x7F,              // 007C BIT 7,A
      0x28, 0x03,              // 007E JR Z,0083h
      0xFD, 0x34, 0x00,        // 0080 INC (IY+0)
      0xDD, 0xCB, 0x00, 0x06,  // 0083 RLC (IX+0)
      0xDD, 0x23,              // 0087 INC IX
      0x10, 0xEE,              // 0089 DJNZ 0079h
      0x21, 0x09, 0x80,        // 008B LD HL,8009h
      0x36, 0x00,              // 008E LD (HL),0
      0x3A, 0x00, 0x80,        // 0090 LD A,(8000h)
      0x4F,                    // 0093 LD C,A
      0x06, 0x08,              // 0094 LD B,8
      0xCB, 0x06,              // 0096 RLC (HL)
      0xCB, 0x41,              // 0098 BIT 0,C
      0x28, 0x02,              // 009A JR Z,009Eh
      0xCB, 0xC6,              // 009C SET 0,(HL)
      0xCB, 0x09,              // 009E RRC C
      0x10, 0xF4,              // 00A0 DJNZ 0096h
      0xED, 0x5B, 0x01, 0x80,  // 00A2 LD DE,(8001h)
      0x2A, 0x10, 0x80,        // 00A6 LD HL,(8010h)
      0xB7,                    // 00A9 OR A
      0xED, 0x52,              // 00AA SBC HL,DE
      0x22, 0x0A, 0x80,        // 00AC LD (800Ah),HL
      0xFD, 0x46, 0x00,        // 00AF LD B,(IY+0)
      0xED, 0x4C,              // 00B2 MLT BC
      0xED, 0x43, 0x0C, 0x80,  // 00B4 LD (800Ch),BC
      0x21, 0x1F, 0x80,        // 00B8 LD HL,801Fh
      0x11, 0x2F, 0x80,        // 00BB LD DE,802Fh
      0x01, 0x10, 0x00,        // 00BE LD BC,16
      0xED, 0xB8,              // 00C1 LDDR
      0x76,                    // 00C3 HALT
  };
  static_assert(0x60 + sizeof prefixed == kHaltAddress + 1);
  for (size_t i = 0; i < sizeof code; ++i) m[i] = code[i];
  for (size_t i = 0; i < sizeof mix; ++i) m[0x30 + i] = mix[i];
  for (size_t i = 0; i < kTable.size(); ++i) m[0x40 + i] = kTable[i];
  for (size_t i = 0; i < sizeof prefixed; ++i) m[0x60 + i] = prefixed[i];
  if (loop_forever) {
    m[kHaltAddress] = 0xC3;  // JP 0000h
    m[kHaltAddress + 1] = 0x00;
    m[kHaltAddress + 2] = 0x00;
  }
  return m;
}

}  // namespace z180_checksum
