// The PC machine hosts' firmware images: a vector table written from
// ranges of vectors and their targets, and the BIOS work-area bytes.
#pragma once

#include <cstdint>
#include <span>

struct PcVectorRange {
  int first, last;
  uint16_t segment, offset;
};

struct PcWorkByte {
  uint32_t address;
  uint8_t value;
};

// Later ranges overwrite earlier ones; `memory` is linear 0.
inline void pc_write_vectors(uint8_t* memory, std::span<const PcVectorRange> ranges) {
  for (const PcVectorRange& r : ranges) {
    for (int v = r.first; v <= r.last; ++v) {
      uint8_t* at = memory + static_cast<uint32_t>(v) * 4;
      at[0] = static_cast<uint8_t>(r.offset);
      at[1] = static_cast<uint8_t>(r.offset >> 8);
      at[2] = static_cast<uint8_t>(r.segment);
      at[3] = static_cast<uint8_t>(r.segment >> 8);
    }
  }
}

inline void pc_write_work_area(uint8_t* memory, std::span<const PcWorkByte> bytes) {
  for (const PcWorkByte& w : bytes) memory[w.address] = w.value;
}
