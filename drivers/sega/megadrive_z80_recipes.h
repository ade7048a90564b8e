// The per-title data of the Mega Drive Z80-only player: copy lists, the
// title patches keyed by the cartridge header's name, the Koei titles, the
// network edition's ROM kinds and the song tables some titles' requests
// use, and the two LZSS unpackers their sound programs are packed with.
//
// The tables that depend on each game's image hold only the rows that are
// known; a request whose row is empty does nothing (see README.md).
#pragma once
#include <cstddef>
#include <cstdint>

// `length` bytes from cartridge offset `rom` to Z80 address `z80`. A list
// ends with a zero `rom`.
struct MdZ80CopyEntry {
  uint32_t rom;
  uint16_t z80;
  uint16_t length;
};

struct MdZ80Poke {
  uint16_t address;  // 0 ends a poke list
  uint8_t value;
};

// Pokes written into the Z80 image of every cartridge whose header name
// (cartridge 0x120 on) starts with `name` (code page 932 bytes).
struct MdZ80HeaderPatch {
  static constexpr int kPokes = 20;
  const char* name;  // null ends the list
  MdZ80Poke pokes[kPokes];
};

struct MdZ80KoeiSong {
  uint32_t address;  // the song's 68000 address; 0: no song
  uint16_t flag;     // 1 or 0
};

// A Koei sound program: where it sits, its mailbox base and its songs
// (song 0 is empty).
struct MdZ80KoeiTitle {
  static constexpr int kSongs = 35;
  const char* name;  // null ends the list
  MdZ80CopyEntry copy[2];
  uint16_t base;  // 0 or 2
  MdZ80KoeiSong songs[kSongs];
};

// One ROM kind of the network edition: 9 bytes for 0x1C00-0x1C08 and a
// copy list. A null `params` is a kind without a row.
struct MdZ80NetEntry {
  static constexpr int kKinds = 11;
  static constexpr int kParams = 9;
  const uint8_t* params;
  const MdZ80CopyEntry* copies;
};

// Variants 28 and 29: a song's bank and its address in the bank window.
struct MdZ80BankSong {
  uint8_t bank;
  uint8_t pad[3];
  uint32_t window;
};
struct MdZ80BankSongTable {
  uint32_t count;                // songs 0..count
  const MdZ80BankSong* entries;  // count + 1 entries
};

// Variant 44: a song byte and the sound program copied for it.
struct MdZ80ProgramSong {
  uint8_t song;
  uint32_t rom;
};
// Variant 45: song data copied to 0x1000.
struct MdZ80DataSong {
  uint32_t rom;
  uint32_t length;
};
// Variants 46 and 50: a song byte and song data copied to 0x1600.
struct MdZ80PlacedSong {
  uint8_t song;
  uint32_t rom;
  uint32_t length;
};
// Variant 58: the bytes for 0x002B and 0x0004.
struct MdZ80BytePair {
  uint8_t first;
  uint8_t second;
};
// Variant 62: two 68000 addresses and a byte.
struct MdZ80AddressSong {
  uint32_t a;
  uint32_t b;
  uint8_t value;
};

// Every table a recipe looks up, each with its row count.
struct MdZ80Tables {
  static constexpr int kYuuyuuSongs = 112;
  static constexpr int kRockmanSongs = 82;
  static constexpr int kDarwinSongs = 15;
  static constexpr int kAtomicroboSongs = 10;
  static constexpr int kSoukobanPrograms = 5;
  static constexpr int kVixenSongs = 50;
  static constexpr int kDaviscupSongs = 20;

  const MdZ80HeaderPatch* patches;  // ended by a null name
  const MdZ80KoeiTitle* koei;       // ended by a null name
  const MdZ80NetEntry* net;         // MdZ80NetEntry::kKinds entries
  MdZ80BankSongTable gaiares;
  MdZ80BankSongTable valis3;
  const MdZ80ProgramSong* yuuyuugaiden;  // kYuuyuuSongs
  const MdZ80DataSong* rockman;          // kRockmanSongs
  const MdZ80PlacedSong* darwin;         // kDarwinSongs
  const MdZ80PlacedSong* atomicrobo;     // kAtomicroboSongs
  const uint16_t* soukoban;              // kSoukobanPrograms cartridge offsets
  const MdZ80BytePair* vixen357;         // kVixenSongs
  const MdZ80AddressSong* daviscup;      // kDaviscupSongs
};

// The tables the player carries.
const MdZ80Tables& mdz80_builtin_tables();
// The tables in use: the built-in ones unless a test put others in place.
const MdZ80Tables& mdz80_tables();
// For tests only (the player never calls it): use `tables` until called
// again with null.
void mdz80_use_tables_for_test(const MdZ80Tables* tables);

// The header patch for the cartridge's name field, or null.
const MdZ80HeaderPatch* mdz80_find_header_patch(const uint8_t* cart, size_t cart_size);
// The index of the Koei title named by the cartridge header, or -1.
int mdz80_find_koei_title(const uint8_t* cart, size_t cart_size);

// Applies a copy list (ended by a zero ROM offset) from the cartridge to
// the Z80 image; every copy is cut at the cartridge's end and at `z80_end`.
void mdz80_copy_recipe(const MdZ80CopyEntry* list, const uint8_t* cart, size_t cart_size, uint8_t* z80,
                       size_t z80_end);

// The counted LZSS form: a big-endian byte count, then flag bytes (most
// significant bit first, 1 = literal) over a 4,096-byte window written from
// 0xFEE. Output stops at `dest_size`, input at `src_size`. Returns the bytes
// written.
size_t mdz80_lzss_counted(uint8_t* dest, size_t dest_size, const uint8_t* src, size_t src_size);

// The fixed LZSS form: exactly kMdZ80FixedSource source bytes (fewer when
// `src_size` ends first), flag bits least significant first (1 = literal),
// copies addressed within the output's current 4 KB. Returns the bytes
// written.
inline constexpr size_t kMdZ80FixedSource = 3940;
size_t mdz80_lzss_fixed(uint8_t* dest, size_t dest_size, const uint8_t* src, size_t src_size);
