/*
 * Converts text by feeding iconv from a growing output buffer, and checks UTF-8 by decoding each
 * sequence by hand. The converted text reaches the caller's string only once everything has
 * succeeded.
 */
#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>

namespace plat {

// text must not point into *out, because out is emptied before text is read.
bool convert_text(const char* to, const char* from, std::string_view text, std::string* out,
                  InvalidText invalid) {
  out->clear();
  if (text.empty()) return true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(text.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(text.data());
  size_t src_left = text.size();
  char* dst = result.data();
  size_t dst_left = result.size();
  bool ok = true;
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) continue;
    if (errno != E2BIG) {
      // An invalid or cut-off sequence.
      if (invalid == InvalidText::kFail) {
        ok = false;
        break;
      }
      // iconv stops with src at the start of the bad sequence, so dropping one byte and calling
      // again resumes just behind it.
      ++src;
      --src_left;
      continue;
    }
    // The resize may move the buffer, so the bytes written are counted first and dst is derived
    // anew from them.
    const size_t used = result.size() - dst_left;
    result.resize(result.size() * 2);
    dst = result.data() + used;
    dst_left = result.size() - used;
  }
  // A stateful encoding ends with its shift back to the initial state.
  if (ok && iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) ok = false;
  iconv_close(cd);
  if (!ok) return false;
  result.resize(result.size() - dst_left);
  *out = std::move(result);
  return true;
}

bool is_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    unsigned min;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) {
      // min is the lowest code point that needs this length: C0 80 decodes to 0, below 0x80, and
      // is refused as overlong.
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return false;  // a continuation byte or 0xF8 and up
    }
    if (i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E3 81 82 gives 3, then 0xC1, then 0x3042.
      cp = (cp << 6) | (t & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace plat
