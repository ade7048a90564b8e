/*
 * Turns attribute and element text from a title list into numbers, bounded names and code page 932
 * bytes. The range-name routine walks its format once, hands a '%' to format_integer until one
 * conversion has succeeded, and passes the result through cp932_cut. The walk and the cut use the
 * same lead-byte test to step over double-byte characters, so a trail byte is not taken for a
 * character of its own. The converter holds one iconv descriptor for its lifetime and resets it
 * before a conversion and after a character that fails.
 */
#include "titles/title_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

// Sign and base prefix are settled before the digit loop: "-0x10" gives 0xFFFFFFF0, and "08" gives
// 0 because 8 ends an octal number. When the value overflows, the minus sign is ignored.
uint32_t titlelist_number(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < n && text[i] == '0') {
        if (i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else {
            // The '0' is not skipped but read as the first digit, so a lone "0" needs no case of
            // its own.
            base = 8;
        }
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'z') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z') digit = static_cast<unsigned>(c - 'A' + 10);
        else break;
        if (digit >= base) break;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;  // keeps the product bounded; digits still consumed
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    const uint32_t v = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - v) : v;
}

namespace {

bool is_cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Parses one conversion at format[i] (just after the '%'). On an integer
// conversion, appends its expansion and returns true with i past it.
bool format_integer(std::string_view format, size_t& i, uint32_t number, std::string& out) {
    // Works on a copy of the position and appends only at the end, so a false return leaves i and
    // out untouched and the caller can copy the '%' as text.
    size_t j = i;
    std::string spec = "%";
    while (j < format.size() && (format[j] == '-' || format[j] == '+' || format[j] == ' ' || format[j] == '#' ||
                                 format[j] == '0')) {
        spec += format[j++];
    }
    // Width and precision: at most two digits each, more would be cut anyway.
    auto digits = [&](void) -> bool {
        size_t count = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            // A third digit rejects the conversion, so "%100d" stays text. With width and
            // precision at most 99, the result fits the 256-byte buffer.
            if (++count > 2) return false;
            spec += format[j++];
        }
        return true;
    };
    if (!digits()) return false;
    if (j < format.size() && format[j] == '.') {
        spec += format[j++];
        if (!digits()) return false;
    }
    // The prefix is left out of spec because the argument passed below is a plain int or unsigned.
    // A second one, as in "%lld", fails the type test.
    if (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;  // 32-bit either way
    if (j >= format.size()) return false;
    const char type = format[j];
    if (type != 'd' && type != 'i' && type != 'u' && type != 'x' && type != 'X') return false;
    spec += type;
    char buffer[256];
    int len;
    if (type == 'd' || type == 'i') len = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(number));
    else len = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned>(number));
    if (len > 0) out.append(buffer, static_cast<size_t>(len) < sizeof buffer ? static_cast<size_t>(len) : sizeof buffer - 1);
    i = j + 1;
    return true;
}

}  // namespace

std::string cp932_cut(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    // The walk has to begin at the start: a trail byte can have a value in the lead range, so the
    // bytes near max do not tell where a character begins. Two double-byte characters cut at 3
    // leave 2 bytes.
    size_t i = 0;
    while (i < max) {
        const size_t step = is_cp932_lead(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return std::string(text.substr(0, i));
}

std::string titlelist_range_name(std::string_view format, uint32_t number) {
    std::string out;
    bool used = false;
    // The output may pass the limit by one piece before the loop stops; the cut at the end trims
    // it.
    for (size_t i = 0; i < format.size() && out.size() <= kRangeNameMax;) {
        const unsigned char c = static_cast<unsigned char>(format[i]);
        if (is_cp932_lead(c) && i + 1 < format.size()) {
            // A trail byte may be '%': the pair is one character.
            out.append(format.substr(i, 2));
            i += 2;
            continue;
        }
        if (c != '%') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // With number 7, "%d-%d" gives "7-%d": once used is set, format_integer is not called
        // again.
        size_t j = i + 1;
        if (!used && format_integer(format, j, number, out)) {
            used = true;
            i = j;
            continue;
        }
        out += '%';  // anything else is text
        ++i;
    }
    return cp932_cut(out, kRangeNameMax);
}

// ---- ssCp932Converter -------------------------------------------------------

ssCp932Converter::ssCp932Converter() {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // iconv_open reports failure as -1; it is stored as null so that the other methods have one
    // value to test.
    cd_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

ssCp932Converter::~ssCp932Converter() {
    if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

std::string ssCp932Converter::Convert(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii || !cd_) {
        if (ascii) return std::string(utf8);
        std::string out;  // no converter: keep ASCII, mark the rest
        for (char c : utf8) {
            const unsigned char u = static_cast<unsigned char>(c);
            // One '?' stands for a whole multi-byte character: its lead byte gives the mark, and
            // its continuation bytes (0x80 to 0xBF) are dropped.
            if (u < 0x80) out += c;
            else if (u >= 0xC0) out += '?';
        }
        return out;
    }
    iconv_t cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(utf8.size());
    char* src = const_cast<char*>(utf8.data());
    size_t src_left = utf8.size();
    char buffer[512];
    while (src_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer, sizeof buffer - dst_left);
        if (r != static_cast<size_t>(-1)) continue;
        // The buffer was full, but its content is already in out and iconv has advanced src, so
        // the next pass resumes there.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: one character (or a stray byte) that does not
        // convert becomes '?'.
        out += '?';
        // At least one byte is skipped, so the loop makes progress. Continuation bytes count only
        // if present: for E3 81 41 the skip is 2 and the 'A' still converts.
        size_t skip = 1;
        const unsigned char lead = static_cast<unsigned char>(*src);
        if (lead >= 0xC0) {
            const size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            while (skip < len && skip < src_left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        }
        src += skip;
        src_left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}
