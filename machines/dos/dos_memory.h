// The emulated DOS's conventional memory: a chain of memory control blocks
// kept in emulated memory, so that programs walking the chain see the bytes
// the layer uses.
//
// MCB at segment M (the block starts at M + 1): 00h type, 01h owner PSP,
// 03h size in paragraphs, 05h-07h 0, 08h-0Fh name. 'Z' marks a free block
// (not the last one: the chain ends where the next MCB reaches `end`);
// 'M' a used one; 'B', 'D', 'F', 'L', 'X' are used types too. Any other
// type byte on the chain is a damaged chain (error 7).
//
// Errors: 7 chain damaged, 8 not enough memory, 9 no such block, 1 bad
// strategy. Strategies: 0 first fit, 1 best fit (the smallest block that
// fits; its lowest paragraphs are taken, as in first fit), 2 last fit (the
// top of the last block that fits).
#pragma once

#include <cstdint>

class DosMachine;

class CPCHDosMemory {
 public:
  static constexpr uint8_t kFree = 'Z', kUsed = 'M';
  static constexpr uint32_t kLargest = 0x10000;  // a request no block meets: FindFree gives the largest

  explicit CPCHDosMemory(DosMachine* machine) : machine_(machine) {}

  void Init(uint32_t first, uint32_t end);
  int Allocate(uint32_t& segment, uint32_t paragraphs, uint32_t strategy);
  int FindFree(uint32_t& result, uint32_t paragraphs, uint32_t strategy);
  int Free(uint32_t segment, bool strict);
  int Resize(uint32_t& maximum, uint32_t segment, uint32_t paragraphs, bool strict);
  int CheckBlock(uint32_t segment, bool strict);
  int Merge();
  // Type byte and the first 8 bytes of an 11-byte name; the owner stays.
  void SetOwner(uint32_t segment, uint8_t type, const uint8_t name[11]);
  int SetStrategy(uint32_t value);
  uint32_t Strategy() const { return strategy_; }
  static int CheckType(uint8_t type);

  uint32_t First() const { return first_; }
  uint32_t End() const { return end_; }
  // The MCB fields of the block starting at segment (its MCB at segment - 1).
  uint16_t Owner(uint32_t segment) const;
  void SetOwnerWord(uint32_t segment, uint16_t owner);
  uint16_t Size(uint32_t segment) const;

 private:
  struct Search {
    int error;
    uint32_t mcb;      // the chosen block's MCB
    uint32_t largest;  // of the free blocks too small
  };
  Search Walk(uint32_t paragraphs, uint32_t strategy) const;
  uint8_t TypeAt(uint32_t mcb) const;
  uint16_t SizeAt(uint32_t mcb) const;
  void WriteMcb(uint32_t mcb, uint8_t type, uint16_t size);

  DosMachine* machine_;
  uint32_t first_ = 0;
  uint32_t end_ = 0;
  uint32_t strategy_ = 0;
};
