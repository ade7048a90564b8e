// Texas Instruments TMS57002 audio signal processor, as the Konami System GX
// and Taito ZSG-2 sound boards use it: a program of at most 256 words run
// once per sample period, a 32-bit accumulator (AAC), a multiplier
// accumulator (MAC), coefficient and data memories, four sample inputs and
// outputs and an external delay memory.
//
// The board's sound processor loads the program and coefficients through the
// byte-wide host port (DataWrite / DataRead) under the two active-low load
// lines and reads the EMPTY, pc0 and data-ready lines. Its FilterOutput calls
// ProcessSample, which exchanges samples and starts a pass at PC 0, and then
// Execute with 250 or 256 cycles.
//
// The program is not interpreted word by word: it is decoded, for the modes
// of ST1 that matter, into cached chains of operation steps (decode.cpp).
// Each word's chain is then compiled once into a Word record (compile.cpp)
// holding its operations' handlers, parameter, increments and link, and the
// lengths of the runs that start there of words doing nothing and of words
// changing only the modes and pointers (with what they do together); each
// pass runs those records (execute.cpp), a run of such words in one move.
// WalkChains runs the same pass over the chains step by step: the reference
// the compiled words are held to. Modes are frozen into the decoded steps,
// so a program loaded without a Reset runs the old chains where they exist.
// Memories live inside the object; nothing is allocated after
// construction, nothing locks and nothing throws.
//
// The object is its own register view: variant 1 with a 68000, variant 2
// with an MN10200 (both read through cpu_core_lookup).
//
// Threads: used only on the sound thread.
#pragma once

#include <cstdint>

#include "drivers/base/driver_info.h"

class TMS57002 : public ssDriverInfoCPU {
 public:
  static constexpr int kProgramWords = 256;
  static constexpr uint32_t kExternalUnits = 0x40000;
  static constexpr int kFifoSize = 16;

  // CoreFlags bits.
  enum : uint32_t {
    kProgramLoadMode = 1u << 0,
    kCoefLoadMode = 1u << 1,
    kUpdateAddressTaken = 1u << 2,
    kLoadStageMask = 3u << 3,  // 0 ST0, 8 ST1, 16 program
    kLoadStageST1 = 1u << 3,
    kLoadStageProgram = 2u << 3,
    kIdle = 1u << 5,
    kExtReadBusy = 1u << 6,
    kExtWriteBusy = 1u << 7,
    kBranchTaken = 1u << 8,
    kHostWordPending = 1u << 9,
    kUpdatePending = 1u << 10,
  };

  // ST0 bits.
  enum : uint32_t {
    kBaseHold = 1u << 0,
    kInput16 = 1u << 3,
    kExtWord24 = 1u << 14,
    kExtByteWide = 1u << 15,
    kExtSizeShift = 16,  // bits 16-17
  };

  // ST1 fields.
  enum : uint32_t {
    kAccOverflow = 1u << 0,
    kAccInShift = 1u << 1,
    kAccOutShift = 1u << 2,
    kAccSaturate = 1u << 3,
    kMacSaturate = 1u << 5,
    kMacOverflow = 1u << 6,
    kMacInShiftShift = 7,    // bits 7-8
    kMacOutShiftShift = 11,  // bits 11-12
    kMacRoundShift = 15,     // bits 15-17
    kCoefReadModeShift = 18, // bits 18-19
    kDataBank = 1u << 20,
    kDecodeKeyMask = 0x1F99A6,
  };

  // ---- decode.cpp: the decoded-program cache --------------------------------------
  static constexpr int kCacheNodes = 4096;
  static constexpr int kCacheSteps = 8192;
  static constexpr int kRunNodes = 256;  // room a run of 256 words needs
  static constexpr int kRunSteps = 768;  // three steps a word at most

  struct Step {
    uint16_t code = 0;  // StepCode
    int16_t next = -1;
    uint8_t param = 0;  // the word's bits 7-0
  };
  struct Node {
    uint32_t key = 0;
    int16_t first = -1;  // first step of the word's chain
    int16_t next = -1;   // next node of the same PC
  };
  struct Cache {
    int16_t heads[kProgramWords];
    Node nodes[kCacheNodes];
    Step steps[kCacheSteps];
    uint32_t nodes_used = 0;
    uint32_t steps_used = 0;
  };

  // ---- tms57002.cpp: state, host port, lines, sample exchange ---------------------
  using EmptyCallbackFn = void (*)(int state);

  TMS57002();
  ~TMS57002() override;
  void Reset();
  void DataWrite(uint8_t data);
  uint8_t DataRead();
  void SetProgramLoadLine(int state);
  void SetCoefficientLoadLine(int state);
  int GetDataReadyLine() const { return (CoreFlags & kHostWordPending) ? 0 : 1; }
  int GetPc0Line() const { return PC != 0 ? 1 : 0; }
  int GetEmptyLine() const { return FifoWrite == FifoRead ? 1 : 0; }
  void SetEmptyLineCallback(EmptyCallbackFn callback) { EmptyCallback = callback; }
  // inputs: four 32-bit sample slots; outputs: bits 23-8 of the serial outputs.
  void ProcessSample(const int32_t* const inputs[4], int32_t outputs[4]);
  uint32_t ReadCoefficient(uint8_t address);
  // Category-2 operation 49: a coefficient to the host port.
  void CoefficientToHost(uint8_t address);

  // ---- decode.cpp ---------------------------------------------------------------------
  void FlushCache();
  // First step of the chain for the word at PC under the current key; the
  // words a decode adds are compiled before it returns.
  int DecodeAt(uint8_t pc);

  // ---- compile.cpp: the chains as the cycle loop runs them ------------------------------
  using Handler = void (*)(TMS57002& core, uint8_t param);
  struct Word {
    Handler ops[2] = {};     // the operation steps, in chain order
    uint8_t count = 0;       // 0-2
    uint8_t param = 0;       // bits 7-0 of the word
    uint8_t increments = 0;  // 1 CA + 1, 2 ID + 1, 3 both
    int16_t next = -1;       // the position after the word: its end step's link
    // The words doing nothing (no operation, no increment) from this one on
    // along the links, 0 when this one does something, and the position
    // after them.
    uint16_t idle_run = 0;
    int16_t after_run = -1;
    // The words from this one on that change only ST1, CA and ID, taken
    // in one move (Controls), 0 when this one does something else.
    uint16_t control_run = 0;
  };
  // What the control run of a word (Word::control_run) does: ST1 becomes
  // (ST1 & st1_and) | st1_or, CA (CA & ca_keep) + ca_add, ID alike. The run
  // goes on at `after`, or ends in a jump (`end`, its target `target`): an
  // unconditional one is taken, a conditional one must not be (else the
  // words run one by one), and the position where the pass goes on is kept
  // in resume_position for the decode key resume_key.
  struct ControlRun {
    uint32_t st1_and = ~0u, st1_or = 0;
    uint8_t ca_keep = 0xFF, ca_add = 0, id_keep = 0xFF, id_add = 0;
    uint8_t end = 0;  // ControlEnd
    uint8_t target = 0;
    int16_t after = -1;
    int16_t resume_position = -1;
    uint32_t resume_key = 0;
  };
  enum ControlEnd : uint8_t { kRunLinked, kRunJump, kRunJnz, kRunJgt, kRunJlt, kRunJov };
  // Compiles the words whose chains start at steps `from` to the last used.
  void CompileWords(uint32_t from);
  // The handler of a step code.
  static Handler HandlerOf(uint16_t code);

  // ---- operations.cpp: the category-1 operations and the category-2 stores,
  // pointer loads and transfers, one step handler for each variant; the
  // shared operand addressing and multiplier-output arithmetic are in
  // operations.h.

  // ---- execute.cpp: cycle loop, multiplier output, external transfers ------------------
  void Execute(int32_t cycles);
  // The same cycles over the chains, step by step.
  void WalkChains(int32_t cycles);
  // The multiplier output of MacDelay2, rounded by MacRound and shifted by
  // MacOutShift, with overflow and saturation.
  int64_t MacOutputRounded();
  // The same without shift or rounding (the shift mode only picks the test).
  int64_t MacOutputPlain();
  // ExtAddress of a transfer starting now at XOA + XBA.
  uint32_t ComputeExtAddress() const;
  void StartExtRead();
  void StartExtWrite();

  // ---- control.cpp: mode and control operations ---------------------------------------
  // The ST1 change of a mode post-operation (58-111).
  static uint32_t ApplyModeOperation(uint32_t st1, uint8_t op2);

  // ---- view.cpp: register views -----------------------------------------------------
  std::string GetName(int64_t variant) override;
  int GetRegisterCount() override;
  void GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) override;
  void GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) override;

  // ---- state --------------------------------------------------------------------------
  uint32_t ProgramMemory[kProgramWords] = {};  // 24 bits used
  uint8_t ExternalMemory[kExternalUnits] = {};  // a byte or a nibble per unit
  // MAC and its values one and two cycles ago. The cycle loop copies each
  // into the next: kept apart, the two copies stay two stores, which later
  // loads of either can take their value from (one merged wider store makes
  // the next cycle's loads wait for it).
  int64_t MacDelay1 = 0;
  int64_t MAC = 0;
  int64_t MacDelay2 = 0;
  uint32_t CoefficientMemory[256] = {};
  uint32_t DataMemory0[256] = {};  // 24-bit values in bits 23-0
  uint32_t DataMemory1[32] = {};
  int32_t SerialIn[4] = {};
  int32_t SerialOut[4] = {};
  uint32_t ST0 = 0, ST1 = 0;
  uint32_t CoreFlags = 0;
  int32_t AAC = 0;
  uint32_t XOA = 0, XBA = 0;  // 19 bits
  uint32_t XWR = 0, XRD = 0;
  uint32_t ExtReadAssembly = 0;
  int32_t CRG = 0;
  uint8_t PC = 0;
  uint8_t CA = 0, ID = 0;
  uint8_t BA0 = 0, BA1 = 0;
  uint8_t RPT = 0;
  uint8_t RepeatNext = 0;
  uint8_t UpdateAddress = 0;
  int32_t ExtAddress = 0;
  uint8_t HST[4] = {};  // HST0 most significant
  uint8_t HIDX = 0;
  uint32_t UpdateFifo[kFifoSize] = {};
  uint8_t FifoWrite = 0, FifoRead = 0;
  Cache DecodeCache;
  uint32_t CacheFlushes = 0;
  Word Words[kCacheSteps];  // by the position of a word's first step
  ControlRun Controls[kCacheSteps];  // the same
  EmptyCallbackFn EmptyCallback = nullptr;
  int32_t CyclesLeft = 0;

  // Field readers.
  uint32_t MacOutShift() const { return (ST1 >> kMacOutShiftShift) & 3; }
  uint32_t MacRound() const { return (ST1 >> kMacRoundShift) & 7; }
  uint32_t CoefReadMode() const { return (ST1 >> kCoefReadModeShift) & 3; }

 private:
  int DecodeRun(uint8_t pc);
  // Runs the control run (Word::control_run) of the word at `position`
  // and returns the position where the pass goes on (-1 unless
  // `goes_on`), or kControlJumpTaken, with nothing done, when its
  // conditional jump is taken.
  static constexpr int kControlJumpTaken = -2;
  int RunControl(int position, bool goes_on);
  // The position where the pass goes on after the control run starting at
  // `run_start` ended in a jump (PC set): the lookup, kept in the run's
  // first word.
  int Resume(int run_start);
  void NotifyEmpty();
  void ExtReadStep();
  void ExtWriteStep();
  // Runs one operation step.
  void RunStep(const Step& step);
};

// Instruction-word fields and the decoded step codes.
namespace tms57002 {
inline uint8_t op1(uint32_t w) { return uint8_t((w >> 18) & 0x3F); }
inline uint8_t op2(uint32_t w) { return uint8_t((w >> 11) & 0x7F); }
inline bool category3(uint32_t w) { return op1(w) == 0x3F; }

enum Cat3 : uint8_t {
  IDLE = 8, REP = 16, LDCA = 24, LDID = 32, LDCAGE = 64, JMP = 72, JGT = 80, JLT = 88, JNZ = 96, JOV = 120,
};
inline constexpr uint8_t kCoefToHost = 49;  // category 2, before the category-1 operation

// Category-1 operations (Op1). A is the accumulator, M the multiplier
// output, D a data word, C a coefficient; U an unsigned data word.
enum Cat1 : uint8_t {
  ABS = 1, NEG = 2, ADDAD = 3, ADDAC = 4, ADDMD = 5, ADDMC = 6, ADDCD = 7,
  SUBDA = 9, SUBCA = 10, SUBDM = 11, SUBCM = 12, SUBDC = 13,
  LDAD = 17, LDAC = 18, ANDAD = 20, ANDAC = 21, ANDCD = 22, ORAD = 23, ORAC = 24, ORCD = 25,
  MPYCD = 33, MPYCA = 34, MACCD = 36, MACAD = 37, MACCA = 38, MPYCDU = 40, MACCDU = 41, MACADU = 42,
  MACCA2 = 46, LDMHD = 49, LDMLD = 50, LDMC = 51, SHLM = 52, SHRM = 53, EXTWR = 56, EXTRD = 57,
};

// Category-2 operations that run before the category-1 operation: the
// stores, pointer loads and transfers (Op2).
enum Cat2 : uint8_t {
  STAC = 1, STAD = 2, STMD = 3, STMC = 5, STMHD = 6, STMLD = 7, LDCAA = 8, LDIDA = 9, NOP2 = 14,
  STXD = 15, STSI0D = 16, STSI1D = 17, STSI2D = 18, STSI3D = 19,
  STMSO0 = 32, STMSO1 = 33, STMSO2 = 34, STMSO3 = 35,
};

// Step codes. End steps carry the word's pointer increments; the mode
// post-operations are numbered after kPostBase by their Op2 value; from
// kCategory1Base on come the variants of the category-1 operations and the
// category-2 stores and transfers, one code for each operation, operand
// addressing and set of the modes it depends on (operations.cpp).
enum StepCode : uint16_t {
  kStepEmpty = 0,
  kEndNone = 1,
  kEndCA = 2,
  kEndID = 3,
  kEndBoth = 4,
  kStepIdle = 16,
  kStepRep,
  kStepLdca,
  kStepLdid,
  kStepLdcage,
  kStepJmp,
  kStepJgt,
  kStepJlt,
  kStepJnz,
  kStepJov,
  kStepCoefToHostDirect = 32,
  kStepCoefToHostCA,
  kPostBase = 0x100,  // + Op2 58-111
  kCategory1Base = 0x200,
};
inline bool is_end(uint16_t code) { return code >= kEndNone && code <= kEndBoth; }

// Builds a word (for loaders and tests).
constexpr uint32_t word(uint8_t o1, uint8_t o2, uint16_t low11 = 0) {
  return uint32_t(o1 & 0x3F) << 18 | uint32_t(o2 & 0x7F) << 11 | (low11 & 0x7FF);
}
constexpr uint32_t cat3(uint8_t op, uint8_t n = 0) { return word(0x3F, op, n); }
}  // namespace tms57002
