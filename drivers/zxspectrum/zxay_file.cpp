/*
 * Decodes the records of an AY music file in place, from a buffer that must outlive the object.
 * Lookup runs from the header's pointer at 18 to a table of 4-byte song entries, then to a song's
 * data, its points and its block list. ReadSong leaves the list's offset in song.blocks, where
 * ReadBlock starts; the caller steps by kBlockEntrySize until it returns false. A bad offset
 * travels as kNone or false.
 */
#include "drivers/zxspectrum/zxay_file.h"

#include <cstring>

namespace {
constexpr char kSignature[] = "ZXAYEMUL";
constexpr size_t kSongEntrySize = 4;   // name pointer, song data pointer
constexpr size_t kSongDataSize = 14;   // mapping, lengths, registers, points, blocks
constexpr size_t kAddressSpace = 0x10000;
}  // namespace

bool ZxayFile::HasSignature() const {
  return size_ >= kHeaderSize && std::memcmp(data_, kSignature, 8) == 0;
}

bool ZxayFile::Word(size_t at, uint16_t& value) const {
  // Subtracting after the first test avoids the wrap that at + 2 would have when at is kNone.
  if (at >= size_ || size_ - at < 2) return false;
  value = static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]);
  return true;
}

size_t ZxayFile::Pointer(size_t at) const {
  uint16_t offset = 0;
  if (!Word(at, offset)) return kNone;
  if (offset & 0x8000) offset = 0;
  const size_t target = at + offset;
  return target < size_ ? target : kNone;
}

std::string ZxayFile::String(size_t at) const {
  if (at == kNone || at >= size_) return {};
  const auto* begin = reinterpret_cast<const char*>(data_ + at);
  const void* end = std::memchr(begin, 0, size_ - at);
  // Without a terminator the string runs to the end of the data.
  return std::string(begin, end ? static_cast<const char*>(end) : begin + (size_ - at));
}

size_t ZxayFile::SongEntry(int index) const {
  if (index < 0 || index >= SongCount()) return kNone;
  const size_t table = Pointer(18);
  if (table == kNone) return kNone;
  const size_t entry = table + static_cast<size_t>(index) * kSongEntrySize;
  return entry < size_ && size_ - entry >= kSongEntrySize ? entry : kNone;
}

std::string ZxayFile::SongName(int index) const {
  const size_t entry = SongEntry(index);
  return entry == kNone ? std::string() : String(Pointer(entry));
}

bool ZxayFile::ReadSong(int index, ZxaySong& song) const {
  const size_t entry = SongEntry(index);
  if (entry == kNone) return false;
  const size_t data = Pointer(entry + 2);
  if (data == kNone || size_ - data < kSongDataSize) return false;
  // From here on a false return can leave song partly overwritten.
  song.high_register = static_cast<uint8_t>(Byte(data + 8));
  song.low_register = static_cast<uint8_t>(Byte(data + 9));
  const size_t points = Pointer(data + 10);
  song.blocks = Pointer(data + 12);
  if (points == kNone || song.blocks == kNone) return false;
  return Word(points, song.stack) && Word(points + 2, song.init) && Word(points + 4, song.interrupt);
}

bool ZxayFile::ReadBlock(size_t entry, Block& block) const {
  uint16_t address = 0, length = 0;
  if (!Word(entry, address) || address == 0 || !Word(entry + 2, length)) return false;
  const size_t source = Pointer(entry + 4);
  if (source == kNone) return false;
  size_t n = length;
  // For example, address 0xC000 with length 0x5000 is cut to 0x4000.
  if (n > kAddressSpace - address) n = kAddressSpace - address;
  // Pointer returned source below size_, so this cannot wrap and leaves at least one byte
  // available.
  if (n > size_ - source) n = size_ - source;
  block = {address, source, n};
  return true;
}
