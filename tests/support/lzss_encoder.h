// Test-only encoders of the two LZSS forms the Mega Drive sound programs are
// packed with (the players only unpack). Each form can be written from an
// explicit list of items, to place a copy exactly, or greedily from data.
//
// Counted form: a big-endian count, then groups of a flag byte (most
// significant bit first, 1 = literal) and eight items; a copy is two bytes
// b1, b2 naming window position (b1 << 4 | b2 >> 4) and length (b2 & 15) + 3
// of a 4,096-byte window of zeros written from 0xFEE. The count is one less
// than the bytes after it, so decoding stops after the last group.
//
// Fixed form: a flag byte before every eight items, least significant bit
// first (1 = literal); a copy names an output position within the last
// 4,096 bytes (negative: before the output's start, read as zeros) as the
// 12-bit value (position - 0x12) with the length in b2's low nibble.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzsstest {

struct Item {
  bool literal;
  uint8_t value;     // literal
  int position;      // copy: window position (counted) or output position (fixed)
  int length;        // copy: 3-18
};
inline Item Lit(uint8_t v) { return {true, v, 0, 0}; }
inline Item Copy(int position, int length) { return {false, 0, position, length}; }

// ---- Counted form --------------------------------------------------------------

inline std::vector<uint8_t> CountedStream(const std::vector<Item>& items) {
  std::vector<uint8_t> body;
  for (size_t g = 0; g < items.size(); g += 8) {
    const size_t flag_at = body.size();
    body.push_back(0);
    for (size_t k = 0; k < 8 && g + k < items.size(); ++k) {
      const Item& it = items[g + k];
      if (it.literal) {
        body[flag_at] |= uint8_t(0x80 >> k);
        body.push_back(it.value);
      } else {
        body.push_back(uint8_t(it.position >> 4));
        body.push_back(uint8_t((it.position & 0x0F) << 4 | (it.length - 3)));
      }
    }
  }
  const size_t count = body.empty() ? 0 : body.size() - 1;
  std::vector<uint8_t> out = {uint8_t(count >> 8), uint8_t(count)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Greedy: the longest copy (3-18 bytes) from the decoder's own window that
// does not overlap the bytes it writes.
inline std::vector<Item> CountedItems(const std::vector<uint8_t>& data) {
  constexpr int kWindow = 0x1000, kMask = kWindow - 1;
  std::vector<uint8_t> window(kWindow, 0);
  int w = 0xFEE;
  std::vector<Item> items;
  size_t i = 0;
  while (i < data.size()) {
    int best = 0, best_pos = 0;
    const int most = int(std::min<size_t>(18, data.size() - i));
    for (int p = 0; p < kWindow && most >= 3; ++p) {
      const int d = (w - p) & kMask;
      const int limit = std::min({most, d, kWindow - d});
      int n = 0;
      while (n < limit && window[(p + n) & kMask] == data[i + size_t(n)]) ++n;
      if (n > best) best = n, best_pos = p;
    }
    const int take = best >= 3 ? best : 1;
    items.push_back(best >= 3 ? Copy(best_pos, best) : Lit(data[i]));
    for (int k = 0; k < take; ++k) {
      window[w] = data[i + k];
      w = (w + 1) & kMask;
    }
    i += take;
  }
  return items;
}

inline std::vector<uint8_t> EncodeCounted(const std::vector<uint8_t>& data) {
  return CountedStream(CountedItems(data));
}

// ---- Fixed form ----------------------------------------------------------------

// The stream of `items`, padded with zero bytes to `pad_to` when longer.
inline std::vector<uint8_t> FixedStream(const std::vector<Item>& items, size_t pad_to = 0) {
  std::vector<uint8_t> out;
  for (size_t g = 0; g < items.size(); g += 8) {
    const size_t flag_at = out.size();
    out.push_back(0);
    for (size_t k = 0; k < 8 && g + k < items.size(); ++k) {
      const Item& it = items[g + k];
      if (it.literal) {
        out[flag_at] |= uint8_t(1 << k);
        out.push_back(it.value);
      } else {
        const int v = (it.position - 0x12) & 0xFFF;
        out.push_back(uint8_t(v));
        out.push_back(uint8_t((v >> 4 & 0xF0) | (it.length - 3)));
      }
    }
  }
  if (out.size() < pad_to) out.resize(pad_to, 0);
  return out;
}

inline std::vector<Item> FixedItems(const std::vector<uint8_t>& data) {
  std::vector<Item> items;
  size_t i = 0;
  while (i < data.size()) {
    int best = 0, best_pos = 0;
    const int most = int(std::min<size_t>(18, data.size() - i));
    const int first = std::max(0, int(i) - 4095);
    for (int s = first; s < int(i) && most >= 3; ++s) {
      int n = 0;
      while (n < most && s + n < int(i) && data[size_t(s + n)] == data[i + size_t(n)]) ++n;
      if (n > best) best = n, best_pos = s;
    }
    if (best >= 3) {
      items.push_back(Copy(best_pos, best));
      i += size_t(best);
    } else {
      items.push_back(Lit(data[i++]));
    }
  }
  return items;
}

inline std::vector<uint8_t> EncodeFixed(const std::vector<uint8_t>& data, size_t pad_to = 3940) {
  return FixedStream(FixedItems(data), pad_to);
}

}  // namespace lzsstest
