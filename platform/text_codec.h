// Text encodings through iconv: strict conversion between two encodings and a
// UTF-8 check, for names that must compare byte for byte once both sides are
// in one encoding.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Converts text from one encoding to another (iconv names such as "UTF-8"
// and "CP932"). False, with out emptied, when the converter is missing or a
// byte sequence does not convert; empty text converts to empty text.
bool convert_text(const char* to, const char* from, std::string_view text, std::string* out);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). ASCII is UTF-8.
bool is_utf8(std::string_view text);

}  // namespace plat
