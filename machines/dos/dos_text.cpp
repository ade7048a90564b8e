/*
 * Walks Shift_JIS text a whole character at a time, so the second byte of a pair is not mistaken
 * for a separator. The searches and the comparison step by sjis_char_length and stop when it gives
 * 0. The copies count bytes instead and then repair the cut.
 */
#include "machines/dos/dos_text.h"

#include <cstring>

int sjis_char_length(const char* p) {
  const auto c = static_cast<uint8_t>(p[0]);
  if (c == 0) return 0;
  if (sjis_is_lead(c)) return p[1] ? 2 : 0;
  return 1;
}

const char* sjis_find_char(const char* text, char c) {
  // In 95h 5Ch the second byte equals '\', but the step of 2 passes over it.
  for (int n; (n = sjis_char_length(text)) != 0; text += n)
    if (n == 1 && *text == c) return text;
  return nullptr;
}

const char* sjis_find_last(const char* text, char c) {
  const char* last = nullptr;
  for (int n; (n = sjis_char_length(text)) != 0; text += n)
    if (n == 1 && *text == c) last = text;
  return last;
}

int sjis_compare_n(const char* a, const char* b, int n) {
  for (int i = 0; n < 0 || i < n; ++i) {
    const int la = sjis_char_length(a), lb = sjis_char_length(b);
    if (la == 0 && lb == 0) return 0;
    // Lengths order first: the end of a text sorts before a single byte, and that before a
    // double-byte character.
    if (la != lb) return la < lb ? -1 : 1;
    for (int k = 0; k < la; ++k) {
      const auto ca = static_cast<uint8_t>(la == 1 ? ascii_upper(a[k]) : a[k]);
      const auto cb = static_cast<uint8_t>(lb == 1 ? ascii_upper(b[k]) : b[k]);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    a += la;
    b += lb;
  }
  return 0;
}

namespace {

// Copies at most room - 1 bytes and a 0, never leaving a lone lead byte.
void copy_bounded(char* dst, const char* src, size_t room) {
  if (room == 0) return;
  size_t n = 0;
  while (n + 1 < room && src[n]) ++n;
  // An odd run of lead-byte values at the cut ends in half a character.
  size_t run = 0;
  while (run < n && sjis_is_lead(static_cast<uint8_t>(src[n - 1 - run]))) ++run;
  if (run % 2 == 1) --n;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

void sjis_copy(char* dst, const char* src, size_t size) { copy_bounded(dst, src, size); }

void sjis_append(char* dst, const char* src, size_t size) {
  const size_t used = std::strlen(dst);
  // Returning here also keeps size - used from wrapping below zero.
  if (used + 1 >= size) return;
  copy_bounded(dst + used, src, size - used);
}

const char* skip_blanks(const char* text) {
  while (*text >= 0x01 && *text <= 0x20) ++text;
  return text;
}
