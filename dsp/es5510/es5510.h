// Ensoniq ES5510 effects signal processor (ESP) of the Taito F3-family sound
// boards: a 24-bit processor with 192 general registers, 160 instruction
// words of 48 bits, eight 16-bit serial channels and one million 16-bit words
// of delay memory.
//
// The board's 68000 loads the program, registers and delay memory through
// the host port (HostRead / HostWrite, byte registers). The ES5505 chip
// class feeds serial channels 0-5 with its voice groups, runs Execute(256)
// once per chip sample unless HaltLine is set, and adds channels 6 and 7 to
// its output. The object is its own register view (68000 rows first).
//
// The program is not taken apart at every step: DecodeProgram (decode.cpp)
// turns the 160 words into Program, one record per program counter with its
// operand registers, destinations, routing, operation and memory access
// chosen, and from those one specialised step per program counter
// (specialised.cpp), which Execute runs with the running state in locals
// while the pipeline holds the words before in the pass; otherwise it
// walks the records (execute.cpp), where a run of one word that has
// settled is skipped to its end. On x86-64 a call that runs a whole pass
// from its first word takes that pass compiled to machine code
// (compile.cpp), made at the first such call after the program changed.
// Program words change only through the host port, WriteInstruction and
// Reset, which mark the program for decoding again before the next step; a
// word written into InstructionMemory directly is not seen.
// Interpret runs the words one at a time as the datasheet describes the
// pipeline: the reference the decoded form is checked against.
//
// Values are 24-bit with bit 23 as the sign, kept in 32-bit words; register
// reads of signed quantities give them sign-extended to 32 bits. Memories
// are inside the object (about 2 MB): create it on the heap.
//
// Threads: used only on the sound thread; no locks.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/base/driver_info.h"

class ES5510 : public ssDriverInfoCPU {
 public:
  static constexpr int kInstructions = 160;
  static constexpr int kRegisters = 192;
  static constexpr uint32_t kDelayWords = 1u << 20;
  static constexpr int kSerialChannels = 8;
  static constexpr int kViewRows = 38;

  // Internal register numbers above the general registers.
  enum Register : uint8_t {
    kSer0R = 234,  // SER0R ... SER3L: 234-241
    kMacL = 242,
    kMacH = 243,
    kDil = 244,    // read: delay input; write: memory size
    kDlength = 245,
    kAbase = 246,
    kBbase = 247,
    kDbase = 248,
    kSigreg = 249,
    kCcr = 250,
    kCmr = 251,
    kMinusOne = 252,
    kMin = 253,
    kMax = 254,
    kZero = 255,
  };

  // CCR flag bits.
  static constexpr uint8_t kFlagN = 0x80;
  static constexpr uint8_t kFlagC = 0x40;
  static constexpr uint8_t kFlagV = 0x20;
  static constexpr uint8_t kFlagLT = 0x10;
  static constexpr uint8_t kFlagZ = 0x08;

  // HostControl bits.
  static constexpr uint8_t kHoldDbase = 0x01;
  static constexpr uint8_t kHaltedStatus = 0x04;

  // RunState values.
  static constexpr int32_t kRunning = 0;
  static constexpr int32_t kHalted = 1;

  // Destination of an ALU or multiplier result (routing select).
  enum class Dest : uint8_t { Register, Queue, Both };

  // RAM-control access kinds.
  enum class Access : uint8_t { Read, Write, Dump };

  // ---- es5510.cpp: host port, serial exchange, registers ---------------------
  ES5510();
  ~ES5510() override;
  void Reset();
  uint8_t HostRead(uint32_t reg);
  void HostWrite(uint32_t reg, uint32_t data);
  int16_t GetSerial(int channel) const;
  void SetSerial(int channel, int32_t value);
  // Internal registers (number taken mod 256); written values are cut to 24 bits.
  uint32_t ReadRegister(uint32_t reg) const;
  void WriteRegister(uint32_t reg, uint32_t value);

  // ---- execute.cpp: program execution -------------------------------------------
  // Runs at most `steps` steps of the decoded program; an END ends the call
  // after its own step.
  void Execute(int32_t steps);

  // ---- interpret.cpp: the same, word by word ---------------------------------------
  void Interpret(int32_t steps);

  // ---- decode.cpp: the decoded program ------------------------------------------------
  // Program word `address` (0-159; others ignored) = the low 48 bits of `w`.
  void WriteInstruction(uint32_t address, uint64_t w);
  // Decodes every program counter's word into Program (Execute does this
  // when ProgramChanged is set).
  void DecodeProgram();

  // ---- view.cpp: register view ---------------------------------------------------
  std::string GetName(int64_t variant) override;
  int GetRegisterCount() override;
  void GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) override;
  void GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) override;

  // ---- state ---------------------------------------------------------------------
  int32_t StepsLeft = 0;
  uint8_t HaltLine = 0;  // board halt input; 1 = halt requested
  uint8_t PC = 0;        // wraps at 256
  int32_t RunState = kHalted;
  int16_t Serial[kSerialChannels] = {};  // SER0R, SER0L, ... SER3L
  int64_t MacAccumulator = 0;            // 48-bit signed, kept sign-extended
  bool MacSaturated = false;
  int32_t DelayIn = 0;                   // last delay-memory word, times 256
  uint8_t MemShift = 24;                 // delay address shift n (0-24)
  uint32_t MemHighMask = 0;              // upper 24 - n bits of a 24-bit address
  uint32_t MemIncrement = 0x1000000;     // 2^n
  uint32_t DelayLength = 0;
  uint32_t ABASE = 0, BBASE = 0, DBASE = 0;
  uint32_t SignalRegister = 1;
  uint32_t MulShift = 1;                 // left shift of every product
  uint8_t CCR = 0, CMR = 0;

  struct DelayQueue {
    int32_t value[2] = {};
    int count = 0;
    // A push onto two values drops the older one; a pop moves the second up.
    void Push(int32_t v) {
      if (count == 2) {
        value[0] = value[1];
        value[1] = v;
      } else if (count == 1) {
        value[1] = v;
        count = 2;
      } else {
        value[0] = v;
        count = 1;
      }
    }
    void Pop() {
      value[0] = value[1];
      if (count > 0) --count;
    }
  } DelayOut;

  uint64_t InstructionMemory[kInstructions] = {};  // 48 bits used; write through WriteInstruction
  uint32_t GeneralRegisters[kRegisters] = {};      // 24 bits used
  int16_t DelayMemory[kDelayWords] = {};

  uint32_t HostDelayWriteLatch = 0;  // 24 bits
  uint32_t HostDelayReadLatch = 0;   // value times 256
  uint32_t HostDelayAddress = 0;     // 20 bits
  uint32_t HostRegisterLatch = 0;    // 24 bits
  uint64_t HostInstructionLatch = 0; // 48 bits
  uint8_t HostReadMode = 0;          // 0x80: host reads delay memory
  uint8_t HostControl = 0;           // bit 0 hold DBASE, bit 2 halted

  // Pipeline latches, kept between steps and calls.
  struct AluStage {
    uint8_t op = 0;
    uint32_t a = 0, b = 0;  // b unused by one-operand operations (x in a)
    uint8_t dest = 0;
    Dest kind = Dest::Register;
    bool enabled = false;
    bool update_ccr = false;
  } Alu;
  struct MulStage {
    uint32_t c = 0, d = 0;
    uint8_t dest = 0;
    Dest kind = Dest::Register;
    bool accumulate = false;
    bool enabled = false;
  } Mul;
  struct MemStage {
    uint32_t address = 0;
    bool io = false;
    Access kind = Access::Read;
  } MemCurrent, MemPrevious, MemSecondPrevious;

  // Address of an access with offset `o` in one of the spaces (bounded to
  // the delay memory).
  uint32_t DelayAddress(uint32_t o) const;
  uint32_t TableAddress(uint32_t base, uint32_t o) const;

  // One program counter's instruction, decoded: what its step reads, which
  // operation it latches and where the results go.
  enum DecodedFlag : uint16_t {
    kAluFromDelay = 1 << 0,  // ALU first operand is DelayIn
    kMulFromDelay = 1 << 1,  // multiplier first operand is DelayIn
    kConditional = 1 << 2,
    kAccumulate = 1 << 3,
    kUpdateCcr = 1 << 4,     // not conditional, or CMP
    kEndWord = 1 << 5,       // END: no operands read
    kTwoOperand = 1 << 6,    // reads b (else b = 0)
    kSteady = 1 << 7,        // repeated, the word can only reach a state it keeps (decode.cpp)
  };
  struct Decoded {
    uint8_t op = 0;          // ALU operation
    uint8_t alu_x = 0;       // register of a (AluA) or of x (AluB)
    uint8_t alu_b = 0;       // register of b (AluB), read with kTwoOperand
    uint8_t alu_dest = 0;    // AluA
    uint8_t mac_c = 0;       // first operand and destination (MacC)
    uint8_t mac_d = 0;
    uint16_t flags = 0;      // DecodedFlag
    Access ram_kind = Access::Read;
    uint8_t ram_space = 0;   // 0 delay, 1 table A, 2 table B, 3 I/O
    uint8_t delay_read = 0;  // two steps later: 0 nothing (a write), 1 DelayIn = 0 (I/O), 2 DelayIn = memory
    uint8_t delay_write = 0; // one step later: 0 nothing (a read), 1 pop, 2 store and pop
    Dest alu_kind = Dest::Register;
    Dest mul_kind = Dest::Register;
    uint8_t run_first = 0;   // the run of program counters with this same word
    uint8_t run_last = 0;
  };
  Decoded Program[256];
  bool ProgramChanged = true;

  // The same program as specialised steps (specialised.cpp): for every
  // program counter the step it takes when the two before it ran the words
  // before it in the pass (the words before, and at 0 the pass's last word),
  // chosen by `kind` among the step functions compiled for each ALU
  // operation (with or without its flags, dropped where the next word
  // overwrites them unread), each delay read and write of the two words
  // before and each multiplier use (a product overwritten unread is not
  // formed); `exact` is the same step with nothing dropped, run as a call's
  // last step. Operands and destinations are pointers into the register
  // file or RegisterMirror. A step that names one of the internal registers
  // MACL-CMR takes the general step (kind kGenericStep).
  struct Specialised {
    uint16_t kind = 0, exact = 0;
    uint8_t space = 0;          // address space of this word's access
    bool conditional = false;
    bool c_from_delay = false, a_from_delay = false;
    bool end = false;
    bool mul_push = false, alu_push = false;      // the previous word's results to the queue
    bool mul_serial = false, alu_serial = false;  // ... to a serial channel
    const uint32_t* offset = nullptr;             // this word's access offset
    const uint32_t* c = nullptr;
    const uint32_t* d = nullptr;
    const uint32_t* a = nullptr;
    const uint32_t* b = nullptr;
    uint32_t* mul_dest = nullptr;  // the previous word's destinations
    uint32_t* alu_dest = nullptr;
    int16_t* mul_channel = nullptr;
    int16_t* alu_channel = nullptr;
    const void* label = nullptr;  // the code of `kind` (RunSpecialised)
  };
  static constexpr uint16_t kGenericStep = 24 * 27;
  Specialised Steps[256];
  uint8_t Pred[256] = {};          // the program counter before each in the pass
  uint16_t RunLength[256] = {};    // steps from each to its pass's END, or to 255
  bool LabelsSet = false;
  bool PassHasSettledRun = false;  // set by DecodeProgram
  const ES5510* DecodedFor = nullptr;
  // Reads of the registers 192-255 that are not internal state: the unused
  // numbers, the constants and the serial channels (as they read); writes
  // that are ignored go to RegisterSink.
  uint32_t RegisterMirror[64] = {};
  uint32_t RegisterSink = 0;
  // Execute takes a pass with a long run of one settled word (the program
  // of zeros, a pass through the words past the 160) with the decoded loop,
  // which skips such runs; cleared, every pass runs specialised.
  bool SkipSettledRuns = true;
  // A program without END whose every word is settled (decode.cpp): a pass
  // that found the state as it left it leaves it so again, and is skipped
  // while the state is the one the last pass left (SettledImage, about
  // 130 bytes, and SettledRegisters).
  bool WholePassSettled = false;
  bool SettledReadsSerial = false;  // ... and one of its words reads a serial channel
  bool SettledImageValid = false;
  static constexpr int kSettledImageBytes = 256;
  uint8_t SettledImage[kSettledImageBytes] = {};
  uint32_t SettledRegisters[kRegisters] = {};
  // The program counters whose records made the latches: the ALU and
  // multiplier stages and MemCurrent, MemPrevious, MemSecondPrevious; -1
  // where not known (after Reset, a program change or Interpret), which
  // Execute then runs word by word until they are.
  int16_t LatchedFrom[3] = {-1, -1, -1};

  // The pass compiled to machine code (compile.cpp), for the fields it was
  // compiled with, one for each fill of the queue at the pass's start; none
  // where the processor or the program has none.
  struct CompiledPass;
  std::shared_ptr<CompiledPass> Compiled[3];
  int Compilations = 0;          // since the program last changed
  bool UseCompiledPass = true;   // cleared, every pass runs specialised or decoded
  // Steps of the compiled pass: 0 for the whole pass; fewer end it early,
  // as a call of that many steps would, so that a test can compare every
  // step's state.
  int CompiledSteps = 0;
  int CompiledPassSteps() const;

 private:
  void Step(bool& ended);
  // One step of a halted processor: it stays halted while the host holds
  // the halt line, and otherwise starts again at the first word.
  void StepHalted();
  // END's step: the halt line's halt and DBASE's move to the next pass.
  void EndPass();
  // execute.cpp: the decoded steps from a known latch state; returns the
  // steps left.
  int32_t RunDecoded(int32_t steps);
  // The pipeline latches as the steps of the program counters pc1 (the
  // latest), pc2 and pc3 (-1: MemSecondPrevious kept) leave them, with the
  // values those steps latched and the addresses they formed (1, 2, 3).
  void SetLatches(uint8_t pc1, uint8_t pc2, int16_t pc3, uint32_t address1, uint32_t address2, uint32_t address3,
                  uint32_t alu_a, uint32_t alu_b, uint32_t mul_c, uint32_t mul_d, bool enabled);
  // specialised.cpp: the specialised steps from latches that follow the
  // pass; returns the steps left.
  void DecodeSpecialised();
  bool Specialisable() const;
  int32_t RunSpecialised(int32_t steps, bool& ended);
  // compile.cpp: whether the call can take the compiled pass (compiling it
  // where needed), and the pass.
  bool CompiledPassApplies(int32_t steps);
  int32_t RunCompiled(int32_t steps, bool& ended);
};

// Fields of an instruction word.
namespace es5510 {
inline uint8_t mac_d(uint64_t w) { return uint8_t(w >> 40); }
inline uint8_t mac_c(uint64_t w) { return uint8_t(w >> 32); }
inline uint8_t alu_b(uint64_t w) { return uint8_t(w >> 24); }
inline uint8_t alu_a(uint64_t w) { return uint8_t(w >> 16); }
inline uint8_t alu_op(uint64_t w) { return uint8_t((w >> 12) & 0xF); }
inline uint8_t routing(uint64_t w) { return uint8_t((w >> 8) & 0xF); }
inline bool conditional(uint64_t w) { return (w >> 7) & 1; }
inline bool accumulate(uint64_t w) { return (w >> 6) & 1; }
inline uint8_t ram_control(uint64_t w) { return uint8_t((w >> 3) & 7); }

enum AluOp : uint8_t {
  ADD = 0, SUB, ADDU, SUBU, CMP, AND, OR, XOR, ABS, MOV, ASL2, ASL8, LS15, DIFF, ASR, END,
};

// Builds an instruction word (for loaders and tests).
constexpr uint64_t word(uint8_t macd, uint8_t macc, uint8_t alub, uint8_t alua, uint8_t op,
                        uint8_t routing_select = 0, bool cond = false, bool acc = false, uint8_t ram = 0) {
  return uint64_t(macd) << 40 | uint64_t(macc) << 32 | uint64_t(alub) << 24 | uint64_t(alua) << 16 |
         uint64_t(op & 0xF) << 12 | uint64_t(routing_select & 0xF) << 8 | uint64_t(cond) << 7 |
         uint64_t(acc) << 6 | uint64_t(ram & 7) << 3;
}

// Description text of a RAM-control code (printf format with the offset).
const char* ram_control_text(uint8_t code);
}  // namespace es5510
