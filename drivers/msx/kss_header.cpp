/*
 * Reads a KSS header and copies the load data and banks into place. Parse fills the fields, the
 * Length functions clamp the sizes they claim to the bytes at hand, and the Place functions copy
 * that much.
 */
#include "drivers/msx/kss_header.h"

#include <algorithm>
#include <cstring>

namespace {

// The extra header's song range (file offsets).
constexpr size_t kFirstSongAt = 0x18;
constexpr size_t kLastSongAt = 0x1A;
constexpr size_t kHeaderReach = 0x1C;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool KssHeader::Parse(const uint8_t* data, size_t size, KssHeader& out) {
  // Reset first, so a failed parse leaves defaults rather than an earlier file's fields.
  out = KssHeader();
  if (!data || size < kSize) return false;
  const bool kscc = std::memcmp(data, "KSCC", 4) == 0;
  const bool kssx = std::memcmp(data, "KSSX", 4) == 0;
  if (!kscc && !kssx) return false;
  // The fields as far as the header reaches; bytes past the file read 0.
  uint8_t h[kHeaderReach] = {};
  std::memcpy(h, data, std::min(size, kHeaderReach));
  out.extended = kssx;
  out.load_address = Word(h + 0x04);
  out.load_size = Word(h + 0x06);
  out.init_address = Word(h + 0x08);
  out.play_address = Word(h + 0x0A);
  out.first_bank = h[0x0C];
  // For example, 0x88 means 8 banks of 8 KB and 0x08 means 8 of 16 KB.
  out.bank_count = h[0x0D] & 0x7F;
  out.bank_8k = (h[0x0D] & 0x80) != 0;
  out.extra_size = kssx ? h[0x0E] : 0;
  out.flags = h[0x0F];
  if (out.extra_size) {
    out.has_song_range = true;
    out.first_song = Word(h + kFirstSongAt);
    out.last_song = Word(h + kLastSongAt);
  }
  return true;
}

size_t KssHeader::LoadLength(size_t size) const {
  // Load address 0xC000 leaves 0x4000 bytes of RAM, so a load size of 0x5000 is cut to that.
  size_t n = std::min<size_t>(load_size, kRamSize - load_address);
  const size_t at = LoadOffset();
  // Testing the offset first keeps size - at from wrapping.
  return at >= size ? 0 : std::min(n, size - at);
}

size_t KssHeader::BankLength(size_t size) const {
  // This offset counts the header's full load size, even where LoadLength allows fewer bytes.
  const size_t at = BankOffset();
  return at >= size ? 0 : std::min(BankBytes(), size - at);
}

void KssHeader::PlaceLoadData(uint8_t* ram, const uint8_t* file, size_t size) const {
  const size_t n = LoadLength(size);
  if (n) std::memcpy(ram + load_address, file + LoadOffset(), n);
}

void KssHeader::PlaceBanks(uint8_t* banks, const uint8_t* file, size_t size) const {
  const size_t n = BankLength(size);
  if (n) std::memcpy(banks, file + BankOffset(), n);
}
