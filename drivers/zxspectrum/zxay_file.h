// Reader of "ZXAYEMUL" AY music files: Z80 music programs of ZX Spectrum and
// Amstrad CPC software with their data, several songs to a file. Values are
// big-endian; a pointer is a 16-bit offset from its own position, and one
// whose high byte has bit 7 set counts as 0 (it points at itself). Every
// pointer, string and block is kept inside the bytes that were read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ZxaySong {
  uint8_t high_register = 0;  // AF, BC, DE, HL, IX and IY = high x 256 + low
  uint8_t low_register = 0;
  uint16_t stack = 0;
  uint16_t init = 0;
  uint16_t interrupt = 0;
  size_t blocks = 0;  // offset of the first 6-byte block entry
};

class ZxayFile {
 public:
  static constexpr size_t kHeaderSize = 20;

  // A view of `size` bytes read from the file (the caller keeps them).
  ZxayFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The "ZXAYEMUL" tag and a header that fits.
  bool HasSignature() const;
  std::string Author() const { return String(Pointer(12)); }
  std::string Misc() const { return String(Pointer(14)); }
  int SongCount() const { return Byte(16) + 1; }
  int FirstSong() const { return Byte(17); }
  // The song's name (empty when it has none or it lies outside the data).
  std::string SongName(int index) const;
  // False when the index is at or past the count or the song's records lie
  // outside the data.
  bool ReadSong(int index, ZxaySong& song) const;

  // One block of a song's list at `entry`: Z80 address, length and the file
  // offset of its bytes, cut to the data read and the 64 KB space. False at
  // the end of the list (address 0) or when the entry lies outside the data.
  struct Block {
    uint16_t address;
    size_t source;
    size_t length;
  };
  bool ReadBlock(size_t entry, Block& block) const;
  static constexpr size_t kBlockEntrySize = 6;

  // The target of the relative pointer at `at`; kNone when the pointer or
  // its target lies outside the data.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t Pointer(size_t at) const;

 private:
  int Byte(size_t at) const { return at < size_ ? data_[at] : 0; }
  bool Word(size_t at, uint16_t& value) const;
  std::string String(size_t at) const;
  size_t SongEntry(int index) const;

  const uint8_t* data_;
  size_t size_;
};
