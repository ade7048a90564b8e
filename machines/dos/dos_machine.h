// What the emulated DOS needs of its machine: the host's memory accessors
// and the processor's sixteen-bit registers. The DOS layer, its arena and
// its INT 21h table are written against this, so that the same code runs
// on every PC host (the 80286/V30 hosts and the IA-32 ones, whose DOS sees
// the low halves of the registers).
#pragma once

#include <cstdint>

class DosMachine {
 public:
  // In the order a saved process keeps them, then FLAGS and IP.
  enum Reg : int { AX, CX, DX, BX, SP, BP, SI, DI, ES, CS, SS, DS, FLAGS, IP, kRegCount };
  static constexpr int kSavedRegs = 12;  // AX … DS

  virtual ~DosMachine() = default;
  virtual uint8_t Read8(uint32_t address) const = 0;
  virtual uint16_t Read16(uint32_t address) const = 0;
  virtual void Write8(uint32_t address, uint8_t value) = 0;
  virtual void Write16(uint32_t address, uint16_t value) = 0;
  virtual void ReadBlock(uint32_t address, uint8_t* destination, uint32_t length) const = 0;
  virtual void WriteBlock(uint32_t address, const uint8_t* source, uint32_t length) = 0;
  // SP -= 2, then the word at SS:SP.
  virtual void Push16(uint16_t value) = 0;
  virtual uint16_t Get(Reg r) const = 0;
  // Segment registers take effect when the hook returns true (the core
  // reloads its bases).
  virtual void Set(Reg r, uint16_t value) = 0;
  // FLAGS as a program start loads them (interrupts enabled end the slice).
  virtual void LoadFlags(uint16_t image) = 0;
};

inline uint32_t dos_linear(uint16_t segment, uint16_t offset) { return (static_cast<uint32_t>(segment) << 4) + offset; }
