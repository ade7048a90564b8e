/*
 * Manages the DOS arena as a chain of blocks kept in emulated memory, each headed by a
 * one-paragraph MCB with a type letter, owner word, size and name. A block's segment is its MCB's
 * plus 1, and the next MCB lies at m + 1 + size; the chain ends at end_, not at a special letter.
 * Walk searches for Allocate and FindFree, CheckBlock vets a segment for Free and Resize, and
 * Merge joins free neighbours. Results are DOS error codes: 7 for a damaged chain, 8 for too
 * little memory, 9 for a segment that heads no block.
 */
#include "machines/dos/dos_memory.h"

#include <algorithm>

#include "machines/dos/dos_machine.h"

namespace {

constexpr uint32_t kParagraph = 16;
constexpr uint32_t kOwner = 1, kSize = 3, kName = 8;
constexpr uint32_t kMaxArena = 0x10000;  // paragraphs after the first MCB: the size word's reach

}  // namespace

uint8_t CPCHDosMemory::TypeAt(uint32_t mcb) const { return machine_->Read8(mcb * kParagraph); }
uint16_t CPCHDosMemory::SizeAt(uint32_t mcb) const { return machine_->Read16(mcb * kParagraph + kSize); }

// Writes all 16 bytes, so the owner word and the name are cleared too.
void CPCHDosMemory::WriteMcb(uint32_t mcb, uint8_t type, uint16_t size) {
  uint8_t bytes[kParagraph] = {type, 0, 0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
  machine_->WriteBlock(mcb * kParagraph, bytes, kParagraph);
}

uint16_t CPCHDosMemory::Owner(uint32_t segment) const { return machine_->Read16((segment - 1) * kParagraph + kOwner); }
void CPCHDosMemory::SetOwnerWord(uint32_t segment, uint16_t owner) {
  machine_->Write16((segment - 1) * kParagraph + kOwner, owner);
}
uint16_t CPCHDosMemory::Size(uint32_t segment) const { return SizeAt(segment - 1); }

int CPCHDosMemory::CheckType(uint8_t type) {
  switch (type) {
    case 'B':
    case 'D':
    case 'F':
    case 'L':
    case 'M':
    case 'X':
    case 'Z': return 0;
    default: return 7;
  }
}

void CPCHDosMemory::Init(uint32_t first, uint32_t end) {
  if (first >= end) return;
  // The cap makes the largest possible size 10000h - 1 = FFFFh, which still fits the size word.
  end = std::min(end, first + kMaxArena);
  first_ = first;
  end_ = end;
  WriteMcb(first, kFree, static_cast<uint16_t>(end - first - 1));
}

// Strategy 0 takes the first block that fits, 1 the smallest (the lower one on a tie), 2 the
// highest. The largest size counts only blocks that are too small, which on error 8 is all the
// free ones.
CPCHDosMemory::Search CPCHDosMemory::Walk(uint32_t n, uint32_t strategy) const {
  Search s{8, 0, 0};
  uint32_t chosen_size = 0;
  for (uint32_t m = first_; m < end_;) {
    const uint8_t type = TypeAt(m);
    if (CheckType(type)) return {7, 0, 0};
    const uint32_t size = SizeAt(m);
    if (type == kFree) {
      if (size < n) {
        s.largest = std::max(s.largest, size);
      } else if (strategy == 0) {
        return {0, m, s.largest};
      } else if (strategy == 2 || (strategy == 1 && (s.error != 0 || size < chosen_size))) {
        s.error = 0;
        s.mcb = m;
        chosen_size = size;
      }
    }
    m += 1 + size;
  }
  return s;
}

int CPCHDosMemory::Allocate(uint32_t& segment, uint32_t n, uint32_t strategy) {
  strategy &= 0x3F;
  segment = 0;
  const Search found = Walk(n, strategy);
  if (found.error == 7) return 7;
  if (found.error) {
    segment = found.largest;
    return 8;
  }
  const uint32_t m = found.mcb, z = SizeAt(m);
  segment = m + 1;
  if (z <= n) {
    machine_->Write8(m * kParagraph, kUsed);
    return 0;
  }
  const uint32_t r = z - n;
  // The split costs a paragraph for the new MCB. Taking 30 from a free 100 leaves 69: strategy 2
  // keeps those at m and puts the new MCB at m + 70, otherwise the free MCB goes to m + 31.
  if (strategy == 2) {
    machine_->Write16(m * kParagraph + kSize, static_cast<uint16_t>(r - 1));
    WriteMcb(segment + r - 1, kUsed, static_cast<uint16_t>(n));
    segment += r;
  } else {
    machine_->Write8(m * kParagraph, kUsed);
    machine_->Write16(m * kParagraph + kSize, static_cast<uint16_t>(n));
    WriteMcb(m + 1 + n, kFree, static_cast<uint16_t>(r - 1));
  }
  return Merge();
}

int CPCHDosMemory::FindFree(uint32_t& result, uint32_t n, uint32_t strategy) {
  const Search found = Walk(n, strategy & 0x3F);
  if (found.error == 7) return 7;
  result = found.error ? found.largest : found.mcb + 1;
  return found.error;
}

int CPCHDosMemory::CheckBlock(uint32_t segment, bool strict) {
  for (uint32_t m = first_; m < end_;) {
    const uint8_t type = TypeAt(m);
    if (CheckType(type)) return 7;
    // Only a segment right after an MCB of the chain matches, so one inside a block ends in 9.
    // Strict accepts kUsed alone, otherwise any type but free will do.
    if (m + 1 == segment && (strict ? type == kUsed : type != kFree)) return 0;
    m += 1u + SizeAt(m);
  }
  return 9;
}

int CPCHDosMemory::Free(uint32_t segment, bool strict) {
  if (const int error = CheckBlock(segment, strict)) return error;
  machine_->Write8((segment - 1) * kParagraph, kFree);
  SetOwnerWord(segment, 0);
  return Merge();
}

int CPCHDosMemory::Merge() {
  uint32_t run = 0, total = 0;
  bool in_run = false;
  for (uint32_t m = first_; m < end_;) {
    const uint8_t type = TypeAt(m);
    if (CheckType(type)) return 7;
    const uint32_t size = SizeAt(m);
    if (type != kFree) {
      in_run = false;
    } else if (!in_run) {
      in_run = true;
      run = m;
      total = size;
    } else {
      // The swallowed MCB becomes usable, hence the 1: free blocks of 10 and 5 join to 16. Its
      // bytes stay in place, and the walk steps on by the size read before.
      total += size + 1;
      machine_->Write16(run * kParagraph + kSize, static_cast<uint16_t>(total));
    }
    m += 1 + size;
  }
  return 0;
}

int CPCHDosMemory::Resize(uint32_t& maximum, uint32_t segment, uint32_t n, bool strict) {
  maximum = 0;
  if (const int error = CheckBlock(segment, strict)) return error;
  const uint32_t z = Size(segment), next = segment + z;
  uint32_t available = z;
  if (next > end_) return 7;
  if (next < end_) {
    const uint8_t type = TypeAt(next);
    if (CheckType(type)) return 7;
    // Growth can use the free block above, including its MCB. With 100 held and 49 free above, 150
    // are available; asking for 120 leaves a free block of 150 - 120 - 1 = 29.
    if (type == kFree) available = z + 1 + SizeAt(next);
  }
  if (available < n) {
    maximum = available;
    return 8;
  }
  machine_->Write16((segment - 1) * kParagraph + kSize, static_cast<uint16_t>(n));
  if (n != available) WriteMcb(segment + n, kFree, static_cast<uint16_t>(available - n - 1));
  return 0;
}

// Stores the first 8 of the 11 name bytes, dropping the extension; the owner word is left to
// SetOwnerWord.
void CPCHDosMemory::SetOwner(uint32_t segment, uint8_t type, const uint8_t name[11]) {
  const uint32_t mcb = (segment - 1) * kParagraph;
  machine_->Write8(mcb, type);
  machine_->WriteBlock(mcb + kName, name, 8);
}

int CPCHDosMemory::SetStrategy(uint32_t value) {
  // Only the low six bits are checked, the same ones Allocate and FindFree use; the value is
  // stored with its higher bits.
  if ((value & 0x3F) > 2) return 1;
  strategy_ = value;
  return 0;
}
