/*
 * Reads song headers by scanning for marker bytes, and derives sample bank file names from the
 * result. Each scan starts one past the previous hit, which enforces the order CR, 0x1A, zero. A
 * search that fails yields the buffer length, and the callers turn that into an empty or zero
 * result.
 */
#include "drivers/sharp/mdx_file.h"

#include <cstring>

namespace {

constexpr uint8_t kEsc = 0x1B;

bool IsLead(uint8_t c) { return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The end of a colour escape at `i` (ESC "[" ... "m"): the index after the
// "m", or 0 when there is none before `end`.
size_t EscapeEnd(const uint8_t* s, size_t i, size_t end) {
  // 0 can stand for "none" because the earliest possible result is i + 3.
  if (i + 1 >= end || s[i] != kEsc || s[i + 1] != '[') return 0;
  for (size_t j = i + 2; j < end; ++j)
    if (s[j] == 'm') return j + 1;
  return 0;
}

size_t Find(const uint8_t* data, size_t from, size_t length, uint8_t byte) {
  for (size_t i = from; i < length; ++i)
    if (data[i] == byte) return i;
  return length;
}

}  // namespace

std::string MdxTitle(const uint8_t* data, size_t length) {
  size_t end = 0;
  while (end < length && data[end] != 0x0D && data[end] != 0x0A) ++end;
  if (end == length) return {};
  std::string out;
  for (size_t i = 0; i < end;) {
    const uint8_t c = data[i];
    if (IsLead(c) && i + 1 < end) {
      const uint8_t second = data[i + 1];
      if (c == 0xEB && second == 0x9F) {
        out += "\x82\x77";
      } else if (c == 0x80 || (c >= 0xF0 && c <= 0xF3)) {
        out.push_back(char(second));
      } else {
        out.push_back(char(c));
        out.push_back(char(second));
      }
      i += 2;
      continue;
    }
    // An ESC without a closing "m" is not skipped; it falls through and becomes a space.
    if (const size_t next = EscapeEnd(data, i, end)) {
      i = next;
      continue;
    }
    out.push_back(c < 0x20 ? ' ' : char(c));
    ++i;
  }
  return out;
}

std::string MdxPdxName(const uint8_t* data, size_t length) {
  const size_t cr = Find(data, 0, length, 0x0D);
  if (cr == length) return {};
  const size_t eof = Find(data, cr + 1, length, 0x1A);
  if (eof == length) return {};
  const size_t zero = Find(data, eof + 1, length, 0x00);
  // Without a zero byte the name runs to the end of the data, whereas MdxBodyStart rejects such a
  // song.
  return std::string(reinterpret_cast<const char*>(data + eof + 1), zero - eof - 1);
}

size_t MdxBodyStart(const uint8_t* data, size_t length) {
  const size_t cr = Find(data, 0, length, 0x0D);
  // Covers both a missing CR (cr equals length) and one that is the last byte.
  if (cr + 1 >= length) return 0;
  const size_t eof = Find(data, cr + 1, length, 0x1A);
  if (eof + 1 >= length) return 0;
  const size_t zero = Find(data, eof + 1, length, 0x00);
  if (zero + 1 >= length) return 0;
  return zero + 1;
}

uint64_t MdxUnpackedSize(const uint8_t* data, size_t length) {
  // 22 bytes are needed to reach the size field; 00 01 20 00 there gives 73728.
  if (length < 22 || std::memcmp(data + 4, "LZX ", 4) != 0) return length;
  return uint64_t(data[18]) << 24 | uint64_t(data[19]) << 16 | uint64_t(data[20]) << 8 | data[21];
}

std::string X68kFileName(const std::string& path) {
  // Either separator: the names come from the X68000, whose paths use "\".
  const size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string MdxPdxFileName(const std::string& name) {
  std::string file = X68kFileName(name);
  // "A:\PDX\BOS" becomes "BOS.pdx". An empty name stays empty, so a song without a bank never asks
  // for a file called ".pdx".
  if (!file.empty() && file.find('.') == std::string::npos) file += ".pdx";
  return file;
}
