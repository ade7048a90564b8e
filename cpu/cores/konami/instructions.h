// The instruction routines of the Konami core, listed by opcode. Each list
// entry is (opcode, routine name); the routine is `konami_<name>`, takes no
// arguments and works on the module state. Internal to the core.
#pragma once

// Routines of the main table that fetch their own operands (inherent,
// immediate, relative and register-select forms).
#define KONAMI_MAIN_ROUTINES(X)                                                                      \
  X(0x0C, pshs) X(0x0D, pshu) X(0x0E, puls) X(0x0F, pulu)                                          \
  X(0x10, lda_im) X(0x11, ldb_im) X(0x14, adda_im) X(0x15, addb_im)                                \
  X(0x18, adca_im) X(0x19, adcb_im) X(0x1C, suba_im) X(0x1D, subb_im)                              \
  X(0x20, sbca_im) X(0x21, sbcb_im) X(0x24, anda_im) X(0x25, andb_im)                              \
  X(0x28, bita_im) X(0x29, bitb_im) X(0x2C, eora_im) X(0x2D, eorb_im)                              \
  X(0x30, ora_im) X(0x31, orb_im) X(0x34, cmpa_im) X(0x35, cmpb_im)                                \
  X(0x38, setln_im) X(0x3C, andcc) X(0x3D, orcc) X(0x3E, exg) X(0x3F, tfr)                         \
  X(0x40, ldd_im) X(0x42, ldx_im) X(0x44, ldy_im) X(0x46, ldu_im) X(0x48, lds_im)                  \
  X(0x4A, cmpd_im) X(0x4C, cmpx_im) X(0x4E, cmpy_im)                                               \
  X(0x50, cmpu_im) X(0x52, cmps_im) X(0x54, addd_im) X(0x56, subd_im)                              \
  X(0x60, bra) X(0x61, bhi) X(0x62, bcc) X(0x63, bne) X(0x64, bvc) X(0x65, bpl) X(0x66, bge)       \
  X(0x67, bgt) X(0x68, lbra) X(0x69, lbhi) X(0x6A, lbcc) X(0x6B, lbne) X(0x6C, lbvc)               \
  X(0x6D, lbpl) X(0x6E, lbge) X(0x6F, lbgt)                                                        \
  X(0x70, brn) X(0x71, bls) X(0x72, bcs) X(0x73, beq) X(0x74, bvs) X(0x75, bmi) X(0x76, blt)       \
  X(0x77, ble) X(0x78, lbrn) X(0x79, lbls) X(0x7A, lbcs) X(0x7B, lbeq) X(0x7C, lbvs)               \
  X(0x7D, lbmi) X(0x7E, lblt) X(0x7F, lble)                                                        \
  X(0x80, clra) X(0x81, clrb) X(0x83, coma) X(0x84, comb) X(0x86, nega) X(0x87, negb)              \
  X(0x89, inca) X(0x8A, incb) X(0x8C, deca) X(0x8D, decb) X(0x8F, rts)                             \
  X(0x90, tsta) X(0x91, tstb) X(0x93, lsra) X(0x94, lsrb) X(0x96, rora) X(0x97, rorb)              \
  X(0x99, asra) X(0x9A, asrb) X(0x9C, asla) X(0x9D, aslb) X(0x9F, rti)                             \
  X(0xA0, rola) X(0xA1, rolb) X(0xAA, bsr) X(0xAB, lbsr) X(0xAC, dbjnz) X(0xAD, dxjnz)             \
  X(0xAE, nop)                                                                                     \
  X(0xB0, abx) X(0xB1, daa) X(0xB2, sex) X(0xB3, mul) X(0xB4, lmul) X(0xB5, divx)                  \
  X(0xB6, bmove) X(0xB7, move) X(0xB8, lsrd_im) X(0xBA, rord_im) X(0xBC, asrd_im)                  \
  X(0xBE, asld_im)                                                                                 \
  X(0xC0, rold_im) X(0xC2, clrd) X(0xC4, negd) X(0xC6, incd) X(0xC8, decd) X(0xCA, tstd)           \
  X(0xCC, absa) X(0xCD, absb) X(0xCE, absd) X(0xCF, bseta)                                         \
  X(0xD0, bsetd)

// Memory-form routines on `konami_effective_address`, present in the
// indexed, direct and extended tables alike.
#define KONAMI_MEMORY_ROUTINES(X)                                                                    \
  X(0x12, lda) X(0x13, ldb) X(0x16, adda) X(0x17, addb) X(0x1A, adca) X(0x1B, adcb)                \
  X(0x1E, suba) X(0x1F, subb)                                                                      \
  X(0x22, sbca) X(0x23, sbcb) X(0x26, anda) X(0x27, andb) X(0x2A, bita) X(0x2B, bitb)              \
  X(0x2E, eora) X(0x2F, eorb)                                                                      \
  X(0x32, ora) X(0x33, orb) X(0x36, cmpa) X(0x37, cmpb) X(0x39, setln) X(0x3A, sta) X(0x3B, stb)   \
  X(0x41, ldd) X(0x43, ldx) X(0x45, ldy) X(0x47, ldu) X(0x49, lds) X(0x4B, cmpd) X(0x4D, cmpx)     \
  X(0x4F, cmpy)                                                                                    \
  X(0x51, cmpu) X(0x53, cmps) X(0x55, addd) X(0x57, subd) X(0x58, std) X(0x59, stx) X(0x5A, sty)   \
  X(0x5B, stu) X(0x5C, sts)                                                                        \
  X(0x82, clr) X(0x85, com) X(0x88, neg) X(0x8B, inc) X(0x8E, dec)                                 \
  X(0x92, tst) X(0x95, lsr) X(0x98, ror) X(0x9B, asr) X(0x9E, asl)                                 \
  X(0xA2, rol) X(0xA3, lsrw) X(0xA4, rorw) X(0xA5, asrw) X(0xA6, aslw) X(0xA7, rolw)               \
  X(0xA8, jmp) X(0xA9, jsr)                                                                        \
  X(0xB9, lsrd) X(0xBB, rord) X(0xBD, asrd) X(0xBF, asld)                                          \
  X(0xC1, rold) X(0xC3, clrw) X(0xC5, negw) X(0xC7, incw) X(0xC9, decw) X(0xCB, tstw)

// Load-effective-address routines: in the indexed table only (post-bytes
// 0x07 and 0xC4 give no address to load).
#define KONAMI_LEA_ROUTINES(X) X(0x08, leax) X(0x09, leay) X(0x0A, leau) X(0x0B, leas)

// Turns one list entry into a prototype. The opcode is dropped here, since a declaration needs
// just the name, but it stays in the lists because they take the macro as a parameter and can be
// expanded again with one that uses both values. For example X(0x10, lda_im) becomes `void
// konami_lda_im();`. The names in the lists must be bare, as the prefix is pasted on at this
// point.
#define KONAMI_DECLARE_ROUTINE(op, name) void konami_##name();
// Each name in the three lists needs a definition with the same pasted name. Many of those
// definitions come from macros themselves, so a search for `konami_adda_im` finds no function
// body; look for the use of `KONAMI_ALU8` with `add` instead. The suffix `_im` separates a routine
// that fetches its operand from the one that reads it at the effective address: the two share an
// operation but sit under different opcodes, such as 0x14 and 0x16 for ADDA. Moving a name between
// lists therefore also means changing where its operand comes from. All routines have the same
// signature, which lets `konami_execute` call them through one table.
KONAMI_MAIN_ROUTINES(KONAMI_DECLARE_ROUTINE)
KONAMI_MEMORY_ROUTINES(KONAMI_DECLARE_ROUTINE)
KONAMI_LEA_ROUTINES(KONAMI_DECLARE_ROUTINE)
#undef KONAMI_DECLARE_ROUTINE
