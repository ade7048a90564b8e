// Text helpers of the title-list reader: numbers with automatic base, the
// names of a title range, and the conversion of document text to code page
// 932.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An unsigned 32-bit value with automatic base: leading blanks skipped, an
// optional sign (minus negates modulo 2^32), "0x"/"0X" hexadecimal, a leading
// "0" octal, else decimal; reading stops at the first character that is not a
// digit of the base. No digits give 0; a value too large gives 0xFFFFFFFF.
uint32_t titlelist_number(std::string_view text);

// Longest range title name in bytes (the name buffer holds one more).
inline constexpr size_t kRangeNameMax = 95;

// Formats a range title's name: `format` with at most one integer conversion
// (%d %i %u %x %X, with flags "-+ #0", a width, a precision and an "l" or "h"
// size prefix) filled with number; "%%" gives "%". Any other conversion, and
// every conversion after the first, is copied as text, so that no format
// from a file can read anything but the one number. The result is cut to
// kRangeNameMax bytes, never inside a double-byte character.
std::string titlelist_range_name(std::string_view format, uint32_t number);

// Cuts code page 932 text to at most max bytes without splitting a
// double-byte character.
std::string cp932_cut(std::string_view text, size_t max);

// Converts UTF-8 text to code page 932. A character the code page cannot
// represent (or a byte that is not UTF-8) becomes "?", the rest converts.
class ssCp932Converter {
public:
    ssCp932Converter();
    ~ssCp932Converter();
    ssCp932Converter(const ssCp932Converter&) = delete;
    ssCp932Converter& operator=(const ssCp932Converter&) = delete;

    std::string Convert(std::string_view utf8);

private:
    void* cd_;  // iconv_t
};
