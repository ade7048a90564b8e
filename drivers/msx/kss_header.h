// The header of a KSS file (little-endian words):
//
//   0x00  "KSCC" or "KSSX"
//   0x04  load address, 0x06 load size, 0x08 init address, 0x0A play address
//   0x0C  first bank, 0x0D bank count (bit 7: 8 KB banks, else 16 KB)
//   0x0E  "KSSX": size of the extra header after the 16 bytes
//   0x0F  device flags (kFlag* below)
//   0x10  extra header ("KSSX": first song at 0x18, last song at 0x1A)
//   then the load data, then the banks (the first bank's first)
#pragma once

#include <cstddef>
#include <cstdint>

// The header of a KSS file and where its parts lie, every offset and size
// bounded by the bytes at hand.
struct KssHeader {
  static constexpr size_t kSize = 0x10;
  static constexpr size_t kRamSize = 0x10000;  // the Z80's RAM the load data goes to
  static constexpr uint8_t kFlagFm = 0x01;
  static constexpr uint8_t kFlagSega = 0x02;
  static constexpr uint8_t kFlagGameGear = 0x04;
  static constexpr uint8_t kFlagMsxAudio = 0x08;
  static constexpr uint8_t kFlag50Hz = 0x40;
  static constexpr uint8_t kNoSccMask = 0x86;

  bool extended = false;  // "KSSX"
  uint16_t load_address = 0;
  uint16_t load_size = 0;
  uint16_t init_address = 0;
  uint16_t play_address = 0;
  uint8_t first_bank = 0;
  uint8_t bank_count = 0;
  bool bank_8k = false;
  uint8_t extra_size = 0;
  uint8_t flags = 0;
  // Songs from the extra header; false: codes 0 to 255.
  bool has_song_range = false;
  uint16_t first_song = 0;
  uint16_t last_song = 0;

  // False when the bytes do not start with a KSS magic (or are too short
  // for the header).
  static bool Parse(const uint8_t* data, size_t size, KssHeader& out);

  size_t LoadOffset() const { return kSize + extra_size; }
  size_t BankSize() const { return bank_8k ? 0x2000 : 0x4000; }
  size_t BankOffset() const { return LoadOffset() + load_size; }
  size_t BankBytes() const { return size_t(bank_count) * BankSize(); }
  // Load data bytes that go into RAM: cut at the end of the 64 KB and at
  // the end of the file's `size` bytes.
  size_t LoadLength(size_t size) const;
  // Bank bytes the file holds (the rest of the banks stays zero).
  size_t BankLength(size_t size) const;
  // The load data of the file's `size` bytes into a 64 KB RAM, and the
  // bank data into a block of BankBytes(); neither reads past `size`.
  void PlaceLoadData(uint8_t* ram, const uint8_t* file, size_t size) const;
  void PlaceBanks(uint8_t* banks, const uint8_t* file, size_t size) const;
  bool HasScc() const { return (flags & kNoSccMask) == 0; }
  bool IsSega() const { return (flags & kFlagSega) != 0; }
  double TickSeconds() const { return extended && (flags & kFlag50Hz) ? 0.02 : 1.0 / 60.0; }
};
