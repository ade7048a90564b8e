// The PC-98's memory map: main memory, the EMS window at 0xC0000 and the
// extended memory above 1 MB (no wrap at 1 MB: the core passes linear
// addresses up to 0x10FFEF).
#include <algorithm>
#include <cstring>

#include "machines/hosts/pch.h"

namespace {

constexpr uint32_t kDirect = 0xA0000;  // below it, memory is reached without the map
// The window 0xC0000-0xCFFFF: four 16 KB pages.
constexpr uint32_t kEmsMask = 0xF0000, kEmsOffset = 0x3FFF;

}  // namespace

uint8_t PCH::Read8(uint32_t a) const {
  if (a < kDirect) return memory_[a];
  if ((a & kEmsMask) == ems_window_) return ems_pages_[(a >> 14) & 3][a & kEmsOffset];
  if (a < kMainMemory) return memory_[a];
  const uint32_t e = a - kMainMemory;
  return e < extended_size_ ? extended_[e] : 0xFF;
}

void PCH::Write8(uint32_t a, uint8_t v) {
  if (a < kDirect) {
    memory_[a] = v;
  } else if ((a & kEmsMask) == ems_window_) {
    ems_pages_[(a >> 14) & 3][a & kEmsOffset] = v;
  } else if (a < kMainMemory) {
    memory_[a] = v;
  } else if (a - kMainMemory < extended_size_) {
    extended_[a - kMainMemory] = v;
  }
}

uint16_t PCH::Read16(uint32_t a) const {
  if (a < kDirect - 1) {
    uint16_t v;
    std::memcpy(&v, memory_.get() + a, 2);
    return v;
  }
  return static_cast<uint16_t>(Read8(a) | Read8(a + 1) << 8);
}

void PCH::Write16(uint32_t a, uint16_t v) {
  if (a < kDirect - 1) {
    std::memcpy(memory_.get() + a, &v, 2);
    return;
  }
  Write8(a, static_cast<uint8_t>(v));
  Write8(a + 1, static_cast<uint8_t>(v >> 8));
}

void PCH::ReadBlock(uint32_t a, uint8_t* destination, uint32_t length) const {
  uint32_t done = 0;
  if (a < kDirect) {
    done = std::min(length, kDirect - a);
    std::memcpy(destination, memory_.get() + a, done);
  }
  for (; done < length; ++done) destination[done] = Read8(a + done);
}

void PCH::WriteBlock(uint32_t a, const uint8_t* source, uint32_t length) {
  uint32_t done = 0;
  if (a < kDirect) {
    done = std::min(length, kDirect - a);
    std::memcpy(memory_.get() + a, source, done);
  }
  for (; done < length; ++done) Write8(a + done, source[done]);
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void PCH::StoreText(uint32_t a, const char* text, int mode) {
  if (!text) return;
  if (mode == 0) {
    do Write8(a++, static_cast<uint8_t>(*text));
    while (*text++);
    return;
  }
  if (mode != 1) return;
  // Hexadecimal: pairs of digits make a byte, a lone digit its own value;
  // other characters are skipped.
  const char* p = text;
  while (*p) {
    while (*p && hex_digit(*p) < 0) ++p;
    if (!*p) break;
    int byte = hex_digit(*p++);
    if (*p && hex_digit(*p) >= 0) byte = byte * 16 + hex_digit(*p++);
    Write8(a++, static_cast<uint8_t>(byte));
  }
}

void PCH::Push16(uint16_t value) {
  const uint16_t sp = static_cast<uint16_t>(core_->sp() - 2);
  core_->set_sp(sp);
  Write16((static_cast<uint32_t>(core_->segment(PcCore::SS)) << 4) + sp, value);
}

void PCH::WriteEmsPage(uint32_t port, uint8_t v) {
  const uint32_t page = (port >> 1) & 3;
  if (ems_bank_ == 0) {
    ems_pages_[page] = memory_.get() + ems_window_ + page * 0x4000;
    return;
  }
  // A page of the bank's megabyte of extended memory, when it fits.
  const uint32_t offset = (ems_bank_ - 1u) * 0x100000u + (v & 0xFCu) * 0x1000u;
  if (extended_size_ >= offset + 0x4000) ems_pages_[page] = extended_.data() + offset;
}
