// A self-checking 68000 program, assembled by hand. It fills 256 words at
// $4000 from a 16-bit linear congruential generator seeded from $2FFC, then
// folds them into checksums with additions, rotates, EOR, decimal adds, a
// subroutine, MOVEM, multiply and divide, bit tests, Scc and a TRAP handler,
// stores the checksums at $3000-$300F, sets the word at $3010 to 1 and spins.
#pragma once

#include <cstdint>

namespace m68k_test {

inline constexpr uint32_t kProgramStart = 0x1000;
inline constexpr uint32_t kTrapHandler = 0x1200;
inline constexpr uint32_t kSeedAddress = 0x2FFC;
inline constexpr uint32_t kResultAddress = 0x3000;
inline constexpr uint32_t kDoneFlag = 0x3010;
inline constexpr uint32_t kBuffer = 0x4000;
inline constexpr uint32_t kSpinAddress = 0x10A4;

inline constexpr uint16_t kProgram[] = {
    0x2E38, 0x2FFC,          // 1000 MOVE.L  $2FFC.W,D7        seed
    0x41F8, 0x4000,          // 1004 LEA     $4000.W,A0
    0x303C, 0x00FF,          // 1008 MOVE.W  #255,D0
                             // fill:
    0xCEFC, 0x6255,          // 100C MULU.W  #25173,D7
    0x0687, 0x0000, 0x3619,  // 1010 ADDI.L  #13849,D7
    0x30C7,                  // 1016 MOVE.W  D7,(A0)+
    0x51C8, 0xFFF2,          // 1018 DBF     D0,fill
    0x41F8, 0x4000,          // 101C LEA     $4000.W,A0
    0x7200,                  // 1020 MOVEQ   #0,D1             sum
    0x7400,                  // 1022 MOVEQ   #0,D2             rotating xor
    0x303C, 0x00FF,          // 1024 MOVE.W  #255,D0
                             // loop1:
    0x3618,                  // 1028 MOVE.W  (A0)+,D3
    0xD243,                  // 102A ADD.W   D3,D1
    0xE79A,                  // 102C ROL.L   #3,D2
    0xB742,                  // 102E EOR.W   D3,D2
    0x51C8, 0xFFF6,          // 1030 DBF     D0,loop1
    0x41F8, 0x4000,          // 1034 LEA     $4000.W,A0
    0x7800,                  // 1038 MOVEQ   #0,D4             decimal sum
    0x303C, 0x003F,          // 103A MOVE.W  #63,D0
                             // loop2:
    0x1A18,                  // 103E MOVE.B  (A0)+,D5
    0x0205, 0x0099,          // 1040 ANDI.B  #$99,D5           digits 0, 1, 8, 9
    0xC905,                  // 1044 ABCD    D5,D4
    0x6100, 0x0008,          // 1046 BSR.W   mix
    0x51C8, 0xFFF2,          // 104A DBF     D0,loop2
    0x600C,                  // 104E BRA.S   after
                             // mix:
    0x2C01,                  // 1050 MOVE.L  D1,D6
    0xEA8E,                  // 1052 LSR.L   #5,D6
    0x9486,                  // 1054 SUB.L   D6,D2
    0x4842,                  // 1056 SWAP    D2
    0x5E41,                  // 1058 ADDQ.W  #7,D1
    0x4E75,                  // 105A RTS
                             // after:
    0x48E7, 0x6800,          // 105C MOVEM.L D1-D2/D4,-(A7)
    0x3601,                  // 1060 MOVE.W  D1,D3
    0xC7C2,                  // 1062 MULS.W  D2,D3
    0x0042, 0x0001,          // 1064 ORI.W   #1,D2
    0x86C2,                  // 1068 DIVU.W  D2,D3             may overflow: V is kept
    0x40C5,                  // 106A MOVE    SR,D5
    0xDA83,                  // 106C ADD.L   D3,D5
    0x4CDF, 0x0016,          // 106E MOVEM.L (A7)+,D1-D2/D4
    0xBB81,                  // 1072 EOR.L   D5,D1
    0x700F,                  // 1074 MOVEQ   #15,D0
                             // loop4:
    0x1630, 0x0000,          // 1076 MOVE.B  0(A0,D0.W),D3
    0x0103,                  // 107A BTST    D0,D3
    0x56C6,                  // 107C SNE     D6
    0x4406,                  // 107E NEG.B   D6
    0xE253,                  // 1080 ROXR.W  #1,D3
    0xD443,                  // 1082 ADD.W   D3,D2
    0x4E40,                  // 1084 TRAP    #0
    0x51C8, 0xFFEE,          // 1086 DBF     D0,loop4
    0x21C1, 0x3000,          // 108A MOVE.L  D1,$3000.W
    0x21C2, 0x3004,          // 108E MOVE.L  D2,$3004.W
    0x21C4, 0x3008,          // 1092 MOVE.L  D4,$3008.W
    0xD282,                  // 1096 ADD.L   D2,D1
    0xD284,                  // 1098 ADD.L   D4,D1
    0x21C1, 0x300C,          // 109A MOVE.L  D1,$300C.W
    0x31FC, 0x0001, 0x3010,  // 109E MOVE.W  #1,$3010.W
    0x60FE,                  // 10A4 BRA.S   *
};

// TRAP #0 handler (vector 32).
inline constexpr uint16_t kTrap[] = {
    0x5284,          // 1200 ADDQ.L  #1,D4
    0x0A42, 0x5A5A,  // 1202 EORI.W  #$5A5A,D2
    0x4E73,          // 1206 RTE
};

}  // namespace m68k_test
