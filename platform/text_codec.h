// Text encodings through iconv: strict conversion between two encodings and a
// UTF-8 check, for names that must compare byte for byte once both sides are
// in one encoding.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// How convert_text meets a byte sequence that does not convert.
enum class InvalidText {
  kFail,  // the conversion fails
  kSkip,  // the byte is left out and the conversion goes on
};

// Converts text from one encoding to another (iconv names such as "UTF-8"
// and "CP932"). False, with out emptied, when the converter is missing or
// (with kFail) a byte sequence does not convert; empty text converts to
// empty text.
bool convert_text(const char* to, const char* from, std::string_view text, std::string* out,
                  InvalidText invalid = InvalidText::kFail);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). ASCII is UTF-8.
bool is_utf8(std::string_view text);

}  // namespace plat
