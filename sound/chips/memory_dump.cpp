/*
 * Copies slices of a byte view to the caller; the view points at the chip's own zero-filled buffer
 * or at memory handed to SetMemory. The big-endian writers split their value into bytes for
 * WriteByte, which does the bounds check.
 */
#include "sound/chips/memory_dump.h"

#include <algorithm>
#include <cstring>

ssMemoryDump::ssMemoryDump(uint32_t size) : own_(size, 0), view_(own_.data()), view_size_(size) {
  register_area_size_ = int(size);
}

int ssMemoryDump::DumpRegisters(uint8_t* dest, int max_len, int start) {
  if (!view_ || !dest || max_len <= 0 || start < 0 || uint32_t(start) >= view_size_) return 0;
  // A view of 100 bytes read from 90 with max_len 32 yields 10 bytes.
  const uint32_t n = std::min<uint32_t>(uint32_t(max_len), view_size_ - uint32_t(start));
  std::memcpy(dest, view_ + start, n);
  return int(n);
}

bool ssMemoryDump::SetMemory(const uint8_t* memory, uint32_t length) {
  view_ = memory ? memory : own_.data();
  if (length <= view_size_) view_size_ = length;
  register_area_size_ = int(view_size_);
  return true;
}

void ssMemoryDump::WriteByte(uint32_t position, uint32_t value) {
  if (position < own_.size()) own_[position] = uint8_t(value);
}

void ssMemoryDump::WriteU16BE(uint32_t position, uint32_t value) {
  WriteByte(position, value >> 8);
  // At position 0xFFFFFFFF the sum wraps to 0, and the low byte would land at the buffer's start.
  if (position + 1 > position) WriteByte(position + 1, value);
}

void ssMemoryDump::WriteU32BE(uint32_t position, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (position + i < position) break;
    WriteByte(position + i, value >> (24 - 8 * i));
  }
}
