// Shift_JIS text as the emulated DOS handles it: a lead byte 81h-9Fh or
// E0h-FCh followed by a non-zero byte is one double-byte character, never
// split, never upper-cased and never taken for '\', '/', '.', '=' or ':'.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool sjis_is_lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// 0 at the end of the text (also for a lead byte followed by 0), 2 for a
// double-byte character, else 1.
int sjis_char_length(const char* p);
// The first / last single-byte occurrence of c, or null.
const char* sjis_find_char(const char* text, char c);
const char* sjis_find_last(const char* text, char c);
// 0 when a and b are equal over their first n characters, or equal up to
// the end of both within n (ASCII letters without case, double-byte
// characters exactly); otherwise -1 or 1. n = -1 compares whole texts.
int sjis_compare_n(const char* a, const char* b, int n);
// Copy / append at most size - 1 bytes in all and a 0; a lone lead byte at
// the cut is dropped.
void sjis_copy(char* dst, const char* src, size_t size);
void sjis_append(char* dst, const char* src, size_t size);
// The first byte that is not 01h-20h.
const char* skip_blanks(const char* text);
// ASCII 'a'-'z' upper-cased, every other byte as it is.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
