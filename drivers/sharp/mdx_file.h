// MDX songs and PDX sample banks as the MDX player lays them out for the
// player program: a title (Shift-JIS) ended by CR, then 0x1A, the PDX name
// ended by a zero byte, and the body. Bodies and PDX files packed with LZX
// ("LZX " at bytes 4-7) carry their unpacked size as a big-endian long at
// bytes 18-21.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The title line: the text before the first CR or LF (empty without one),
// Shift-JIS pairs kept whole except the lead bytes 0x80 and 0xF0-0xF3 (the
// second byte stays) and 0xEB 0x9F (made 0x82 0x77), colour escapes
// ESC "[" ... "m" dropped, and every other byte below 0x20 a space.
std::string MdxTitle(const uint8_t* data, size_t length);

// The zero-ended text after the first 0x1A that follows the first CR; empty
// when either is missing.
std::string MdxPdxName(const uint8_t* data, size_t length);

// Where the body starts: after the CR, the 0x1A and the PDX name's zero
// byte, none of them the last byte. 0 when the song is malformed.
size_t MdxBodyStart(const uint8_t* data, size_t length);

// The size a packed file unpacks to, or `length` for a plain one.
uint64_t MdxUnpackedSize(const uint8_t* data, size_t length);

// The size of the memory area for `data_size` bytes after the 6-byte area
// header: whole 64 KB pages.
inline uint64_t MdxAreaSize(uint64_t data_size) { return (data_size + 6 + 0xFFFF) & ~uint64_t(0xFFFF); }

// The file name of a path written on the X68000 or here: what follows the
// last "\\", "/" or ":".
std::string X68kFileName(const std::string& path);

// A PDX name as the player looks it up: the file name alone, with ".pdx"
// when it has no extension.
std::string MdxPdxFileName(const std::string& name);
