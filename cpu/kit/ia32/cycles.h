// Clock counts of the IA-32 core: the Intel 80386 real-address-mode counts
// of the programmer's reference, one row per instruction form.
//
// Where the manual adds "m" (the components of the next instruction, after
// a transfer refills the queue) we count m as 1. Where it gives a range
// that depends on the operand (MUL, IMUL, BSF, BSR) we charge the upper
// end, so a slice never runs faster than the hardware. Memory operands of
// the ALU forms cost what the manual lists for a memory operand; effective
// addresses add nothing (the 386 computes them in its address unit).
#pragma once

namespace ia32_cycles {

struct Form {
  int reg;  // register operand
  int mem;  // memory operand
};

inline constexpr Form kAluRmR{2, 7};       // ADD r/m,r (memory destination)
inline constexpr Form kAluRRm{2, 6};       // ADD r,r/m
inline constexpr Form kAluImm{2, 7};       // ADD r/m,imm; AL/eAX,imm uses reg
inline constexpr Form kCmpRm{2, 5};        // CMP r/m,r and r/m,imm (CMP r,r/m costs kAluRRm)
inline constexpr Form kTestRm{2, 5};       // TEST r/m,r and r/m,imm
inline constexpr Form kIncDec{2, 6};       // INC/DEC r/m (short forms reg)
inline constexpr Form kNotNeg{2, 6};
inline constexpr Form kMovRmR{2, 2};       // MOV r/m,r
inline constexpr Form kMovRRm{2, 4};       // MOV r,r/m
inline constexpr Form kMovRmImm{2, 2};
inline constexpr Form kMovSreg{2, 5};      // MOV Sreg,r/m
inline constexpr Form kMovFromSreg{2, 2};  // MOV r/m,Sreg
inline constexpr Form kXchg{3, 5};
inline constexpr Form kMovzx{3, 6};        // MOVZX and MOVSX
inline constexpr Form kSetcc{4, 5};
inline constexpr Form kShift{3, 7};        // shifts and rotates by 1, CL or imm
inline constexpr Form kRotateCarry{9, 10};  // RCL, RCR
inline constexpr Form kShxd{3, 7};         // SHLD, SHRD
inline constexpr Form kBt{3, 12};          // BT r/m,r
inline constexpr Form kBtImm{3, 6};        // BT r/m,imm8
inline constexpr Form kBtModify{6, 13};    // BTS, BTR, BTC r/m,r
inline constexpr Form kBtModifyImm{6, 8};  // BTS, BTR, BTC r/m,imm8
inline constexpr Form kBsf{11, 11};        // 10 + 3n, n taken at most 1 here
inline constexpr Form kPushRm{2, 5};
inline constexpr Form kPopRm{4, 5};
inline constexpr Form kJmpIndirect{7 + 1, 10 + 1};
inline constexpr Form kCallIndirect{7 + 1, 10 + 1};

inline constexpr Form kMul8{14, 17};
inline constexpr Form kMul16{22, 25};
inline constexpr Form kMul32{38, 41};
inline constexpr Form kImul16{22, 25};  // IMUL r16,r/m16 and r16,r/m16,imm (9-22 / 12-25)
inline constexpr Form kImul32{38, 41};  // IMUL r32,r/m32 and r32,r/m32,imm (9-38 / 12-41)
inline constexpr Form kDiv8{14, 17};
inline constexpr Form kDiv16{22, 25};
inline constexpr Form kDiv32{38, 41};
inline constexpr Form kIdiv8{19, 22};
inline constexpr Form kIdiv16{27, 30};
inline constexpr Form kIdiv32{43, 46};

inline constexpr int kMovAccMem = 4;  // MOV AL/eAX,moffs; moffs,AL/eAX: 2
inline constexpr int kMovMemAcc = 2;
inline constexpr int kMovRegImm = 2;
inline constexpr int kLea = 2;
inline constexpr int kPushReg = 2;
inline constexpr int kPushImm = 2;
inline constexpr int kPushSreg = 2;
inline constexpr int kPopReg = 4;
inline constexpr int kPopSreg = 7;
inline constexpr int kPusha = 18;
inline constexpr int kPopa = 24;
inline constexpr int kPushf = 4;
inline constexpr int kPopf = 5;
inline constexpr int kXchgAcc = 3;
inline constexpr int kConvert = 3;  // CBW, CWDE
inline constexpr int kCwd = 2;      // CWD, CDQ
inline constexpr int kFlagOp = 2;   // CLC, STC, CMC, CLD, STD
inline constexpr int kCliSti = 3;
inline constexpr int kLahf = 2;
inline constexpr int kSahf = 3;
inline constexpr int kNop = 3;
inline constexpr int kHlt = 5;
inline constexpr int kWait = 6;
inline constexpr int kLoadFar = 7;  // LDS, LES, LFS, LGS, LSS
inline constexpr int kXlat = 5;
inline constexpr int kBound = 10;
inline constexpr int kEnter = 10;     // level 0; level 1: 12; level L: 15 + 4 (L - 1)
inline constexpr int kEnter1 = 12;
inline constexpr int kEnterL = 15;
inline constexpr int kLeave = 4;

inline constexpr int kJccTaken = 7 + 1;
inline constexpr int kJccNotTaken = 3;
inline constexpr int kJmpNear = 7 + 1;
inline constexpr int kJmpFar = 12 + 1;
inline constexpr int kCallNear = 7 + 1;
inline constexpr int kCallFar = 17 + 1;
inline constexpr int kCallFarMem = 22 + 1;
inline constexpr int kJmpFarMem = 17 + 1;
inline constexpr int kRetNear = 10 + 1;
inline constexpr int kRetFar = 18 + 1;
inline constexpr int kLoopTaken = 11 + 1;
inline constexpr int kLoopNotTaken = 11;
inline constexpr int kJcxzTaken = 9 + 1;
inline constexpr int kJcxzNotTaken = 5;
inline constexpr int kInt = 37;
inline constexpr int kInt3 = 33;
inline constexpr int kIntoTaken = 35;
inline constexpr int kIntoNotTaken = 3;
inline constexpr int kIret = 22;
inline constexpr int kInterruptEntry = 20;  // the glue's hardware-interrupt and exception entry

inline constexpr int kInImm = 12;
inline constexpr int kInDx = 13;
inline constexpr int kOutImm = 10;
inline constexpr int kOutDx = 11;

// Strings: {single, repeated base, per repetition}.
struct StringForm {
  int once;
  int rep_base;
  int per;
};
inline constexpr StringForm kMovs{7, 5, 4};
inline constexpr StringForm kCmps{10, 5, 9};
inline constexpr StringForm kScas{7, 5, 8};
inline constexpr StringForm kLods{5, 5, 6};
inline constexpr StringForm kStos{4, 5, 5};
inline constexpr StringForm kIns{15, 13, 6};
inline constexpr StringForm kOuts{14, 12, 5};

inline constexpr int kDaa = 4;  // DAA, DAS, AAA, AAS
inline constexpr int kAam = 17;
inline constexpr int kAad = 19;

inline constexpr int kMovCr[4] = {11, 0, 4, 5};  // MOV CRn,r32
inline constexpr int kMovFromCr = 6;
inline constexpr int kMovDr03 = 22;  // to and from DR0-DR3
inline constexpr int kMovDr67 = 14;  // to and from DR6, DR7 (DR4, DR5 as these)
inline constexpr int kMovTr = 12;
inline constexpr int kLgdt = 11;  // LGDT, LIDT
inline constexpr int kSgdt = 9;   // SGDT, SIDT
inline constexpr int kLmsw = 11;
inline constexpr int kSmsw = 2;
inline constexpr int kClts = 5;
inline constexpr int kLldt = 20;
inline constexpr int kSldt = 2;

}  // namespace ia32_cycles
