// Machine cycles of the MCS-48 instructions: one, except the two-cycle ones
// that fetch a second byte (immediate data, jump and call addresses) or run
// an external bus or port cycle (MOVX, MOVP, MOVP3, JMPP, IN, OUTL, INS,
// MOVD, ANLD, ORLD, ANL/ORL on ports and the bus) and RET/RETR. Undefined
// opcodes run as one-cycle no-ops.
#include "cpu/kit/i8039/core.h"

namespace i8039_core {

namespace {

constexpr CycleTable make_table() {
  CycleTable t{};
  for (auto& v : t.v) v = 1;
  constexpr uint8_t two[] = {
      0x02, 0x03, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F,  // OUTL BUS; ADD #; INS; IN P1/P2; MOVD A,Pp
      0x13, 0x16, 0x23, 0x26, 0x36, 0x39, 0x3A,              // ADDC #; JTF; MOV A,#; JNT0; JT0; OUTL P1/P2
      0x3C, 0x3D, 0x3E, 0x3F, 0x43, 0x46, 0x53, 0x56, 0x76,  // MOVD Pp,A; ORL #; JNT1; ANL #; JT1; JF1
      0x80, 0x81, 0x83, 0x86, 0x88, 0x89, 0x8A,              // MOVX A,@R; RET; JNI; ORL BUS/P1/P2,#
      0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x93, 0x96,        // ORLD; MOVX @R,A; RETR; JNZ
      0x98, 0x99, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F,              // ANL BUS/P1/P2,#; ANLD
      0xA3, 0xB0, 0xB1, 0xB3, 0xB6, 0xC6, 0xD3, 0xE3, 0xE6, 0xF6,  // MOVP; MOV @R,#; JMPP; JF0; JZ; XRL #; MOVP3; JNC; JC
  };
  for (uint8_t op : two) t.v[op] = 2;
  for (unsigned page = 0; page < 8; ++page) {
    t.v[(page << 5) | 0x04] = 2;  // JMP
    t.v[(page << 5) | 0x14] = 2;  // CALL
    t.v[(page << 5) | 0x12] = 2;  // JBb
  }
  for (unsigned r = 0; r < 8; ++r) {
    t.v[0xB8 + r] = 2;  // MOV Rr,#data
    t.v[0xE8 + r] = 2;  // DJNZ Rr,addr
  }
  return t;
}

}  // namespace

const CycleTable cycles = make_table();

}  // namespace i8039_core
