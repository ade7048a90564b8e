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
// Values are 24-bit with bit 23 as the sign, kept in 32-bit words; register
// reads of signed quantities give them sign-extended to 32 bits. Memories
// are inside the object (about 2 MB): create it on the heap.
//
// Threads: used only on the sound thread; no locks.
#pragma once

#include <cstdint>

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
  // Runs at most `steps` steps; an END ends the call after its own step.
  void Execute(int32_t steps);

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
    void Push(int32_t v);
    void Pop();
  } DelayOut;

  uint64_t InstructionMemory[kInstructions] = {};  // 48 bits used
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

 private:
  void Step(bool& ended);
  void SetMemorySize(uint32_t value);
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
