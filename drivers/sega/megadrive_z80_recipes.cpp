// The per-title recipes of the Mega Drive Z80-only player (variants 3-63):
// placement, pokes, boot runs, request protocols and stop actions, with the
// title tables and the two unpackers.
#include "drivers/sega/megadrive_z80_recipes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/sega/megadrive_z80_driver.h"
#include "titles/driver_config.h"

namespace {

using Driver = MegaDriveZ80Driver;

// ---- Recipe data -------------------------------------------------------------

// `count` bytes written from `address` on; a zero count ends a list.
struct PokeRun {
  uint16_t address;
  // At most 10, the size of the array below; kOutrun2019Pokes uses all of it.
  uint8_t count;
  uint8_t bytes[10];
};

// The packed formats: kCounted starts with a 16-bit count of source bytes, while kFixed has no
// header and stops at a set source size.
enum class Unpack : uint8_t { kNone, kCounted, kFixed };

// One title's preparation. PrepareRecipe applies the parts in a fixed order: unpack, striped copy,
// copies, pokes. A later part overwrites an earlier one, and the pokes rely on that to change
// bytes of the placed program.
struct Recipe {
  int variant;
  const MdZ80CopyEntry* copies;  // null: none
  const PokeRun* pokes;          // null: none
  // A row with kNoStop needs a case in StopRecipe; without one, Stop would send code 0 unless the
  // "stop" option gives another.
  int stop;
  // Kept as initial_code_ and sent by BootRun, high byte first, for variants 32-38 and 40-43.
  int initial;
  // Zero means no striped copy, so offset 0 cannot be used as a source.
  uint32_t striped = 0;  // a striped copy from this cartridge offset
  Unpack unpack = Unpack::kNone;
  uint32_t packed = 0;  // the packed program's cartridge offset
};

// Appends the terminator that mdz80_copy_recipe looks for. A cartridge offset of 0 ends the list,
// so no entry can copy from the very start of the cartridge.
#define MDZ80_COPIES(name, ...) constexpr MdZ80CopyEntry name[] = {__VA_ARGS__, {0, 0, 0}};
#define MDZ80_POKES(name, ...) constexpr PokeRun name[] = {__VA_ARGS__, {0, 0, {}}};

// Each entry is cartridge offset, sound RAM address, length. Entries are applied in order and may
// overlap: the second one of kContra lays 0x48 bytes over 0x1E30-0x1E77, which the first one has
// just filled, so the two cannot be swapped.
MDZ80_COPIES(kAleste, {0x76000, 0x0000, 0x2000})
MDZ80_COPIES(kContra, {0xA8258, 0x0000, 0x2000}, {0xA8210, 0x1E30, 0x48})
MDZ80_COPIES(kDngrseed, {0x2704, 0x0000, 0x1000}, {0x36E3, 0x1000, 0xE00}, {0x26DC, 0x1C00, 0xD})
MDZ80_COPIES(kDicktrcy, {0x255E, 0x0000, 0x10A5}, {0x3603, 0x1200, 0x84E}, {0x24F2, 0x1C00, 0x10})
MDZ80_COPIES(kGainground, {0x1F524, 0x0000, 0x10B2}, {0x205D6, 0x1100, 0x636}, {0x4A8, 0x1C00, 0xA})
MDZ80_COPIES(kGhstbust, {0x7CFBC, 0x0000, 0x11C0})
MDZ80_POKES(kGhstbustPokes, {0x1C00, 2, {0x07, 0x80}}, {0x1C03, 1, {0x80}}, {0x1C06, 2, {0xCA, 0x40}})
MDZ80_COPIES(kMaouren, {0x2CE00, 0x0000, 0x1E00})
MDZ80_COPIES(kMagicbox, {0xF60E4, 0x0000, 0xDD0}, {0xF6EB4, 0x0E00, 0xC88}, {0xF606E, 0x1C00, 0xA})
MDZ80_POKES(kMagicboxPokes, {0x1BFF, 1, {0xCE}})
MDZ80_COPIES(kOutrun, {0xF60A8, 0x0000, 0x13B2})
MDZ80_POKES(kOutrunPokes, {0x1C00, 8, {0x0F, 0x00, 0x00, 0x80, 0x5A, 0x02, 0x0F, 0x80}})
MDZ80_COPIES(kPs3, {0x757BD, 0x0000, 0xFCB}, {0x76788, 0x1000, 0x99A})
MDZ80_POKES(kPs3Pokes, {0x1C00, 8, {0x07, 0x00, 0x00, 0x80, 0xB4, 0x00, 0xCB, 0x80}}, {0x1C09, 1, {0x80}},
            {0x1C10, 1, {0x80}})
MDZ80_COPIES(kPuyopuyo, {0x76C00, 0x0000, 0x1400})
MDZ80_POKES(kPuyopuyoPokes, {0x1F00, 4, {0x00, 0x07, 0x80, 0x07}})
MDZ80_COPIES(kPuyopuyo2, {0x1B380, 0x0000, 0x13DE}, {0x1B360, 0x1F00, 0x20})
MDZ80_COPIES(kSfz, {0xEF076, 0x0000, 0x2000})
MDZ80_COPIES(kSorcerian, {0x7A56, 0x1C00, 0x8}, {0x7A5E, 0x1C08, 0x2})
MDZ80_COPIES(kTf2, {0x1A800, 0x0000, 0x1900})
MDZ80_COPIES(kTf3, {0x16680, 0x0000, 0x1980})
MDZ80_COPIES(kTf4, {0x16000, 0x0000, 0x2000})
MDZ80_COPIES(kHerzog, {0x20B00, 0x0000, 0x197F})
MDZ80_COPIES(kElemental, {0x57800, 0x0000, 0x197F})
MDZ80_COPIES(kDevilcrash, {0x73F80, 0x0000, 0x199F})
MDZ80_COPIES(kVampkill, {0xEC500, 0x0000, 0x2000})
MDZ80_COPIES(kGouketsuji, {0xA9F26, 0x0000, 0x11E6}, {0xA9BEA, 0x1200, 0x33C})
MDZ80_COPIES(kAlisia, {0x8C3A6, 0x0000, 0x1114})
MDZ80_POKES(kAlisiaPokes, {0x111A, 9, {0x05, 0x00, 0x83, 0x32, 0x80, 0x00, 0x12, 0x06, 0x04}})
MDZ80_COPIES(kGaiares, {0x24072, 0x0000, 0x1FFF})
MDZ80_COPIES(kValis3, {0x17566, 0x0000, 0x1FFF})
MDZ80_COPIES(kMmmadv2, {0x48E42, 0x0000, 0x12DB}, {0x1F0000, 0x1800, 0x7FF})
MDZ80_COPIES(kXdr, {0x60000, 0x0000, 0x18FF})
MDZ80_POKES(kStripedPokes, {0x0001, 1, {0x8E}})
MDZ80_COPIES(kInsectorx, {0x10000, 0x0000, 0x1900})
MDZ80_COPIES(kSparkster, {0xC5258, 0x0000, 0x1894}, {0xC5210, 0x1E30, 0x48}, {0xC70E8, 0x1E90, 0x170})
MDZ80_COPIES(kElimidown, {0x46FC8, 0x0000, 0x1038})
MDZ80_COPIES(kTopprogolf, {0xFE000, 0x0000, 0x1038})
MDZ80_COPIES(kBgwgbowl, {0x20000, 0x0000, 0x1700})
MDZ80_COPIES(kF1grandprix, {0xD0000, 0x0000, 0x1038})
MDZ80_COPIES(kYuuyuugaiden, {0x1BF000, 0x0000, 0xEF3})
MDZ80_COPIES(kRockman, {0x1E505A, 0x0000, 0xF74}, {0x1E4D58, 0x1900, 0x300})
MDZ80_POKES(kRockmanPokes, {0x1C03, 2, {0x19, 0xB4}}, {0x1C06, 1, {0xE6}}, {0x1C09, 1, {0x01}})
MDZ80_COPIES(kDarwin, {0x9580, 0x0000, 0x1600})
MDZ80_COPIES(kAnimaniacs, {0xDD258, 0x0000, 0x1891}, {0xDD210, 0x1E30, 0x48}, {0xDF0E8, 0x1E90, 0x170})
MDZ80_COPIES(kTinytoon, {0xE5258, 0x0000, 0x178F}, {0xE5210, 0x1E30, 0x48}, {0xE70E8, 0x1E90, 0x170})
MDZ80_COPIES(kSoukoban, {0x612, 0x0000, 0x1DFF})
MDZ80_COPIES(kAtomicrobo, {0x1964C, 0x0000, 0x1600})
MDZ80_COPIES(kCaesar1, {0xFB2, 0x0000, 0x2000})
MDZ80_COPIES(kRaiden, {0x36800, 0x0000, 0x1800})
MDZ80_COPIES(kStreetsmart, {0xCBE, 0x0800, 0x10FF})
MDZ80_POKES(kStreetsmartPokes, {0x0000, 3, {0xC3, 0x16, 0x08}}, {0x0038, 3, {0xC3, 0xDA, 0x0F}})
MDZ80_COPIES(kEcodlph, {0x6A566, 0x0000, 0x70}, {0x689A0, 0x0100, 0x1BC6})
MDZ80_COPIES(kEcodlph2, {0x94C, 0x0000, 0x70}, {0xC793C, 0x0100, 0x1200})
MDZ80_COPIES(kProstr2, {0x119000, 0x0000, 0x13F1}, {0x118000, 0x1400, 0x74B})
MDZ80_POKES(kProstr2Pokes, {0x0042, 1, {0x0C}}, {0x1C03, 7, {0x80, 0x00, 0x00, 0x0D, 0x8C, 0x8C, 0x80}})
MDZ80_COPIES(kProstrfin, {0x1CF000, 0x0000, 0xF12}, {0x1CED00, 0x1000, 0x29E})
MDZ80_COPIES(kVixen357, {0xFE000, 0x0000, 0x1FFF})
MDZ80_POKES(kVixen357Pokes, {0x0029, 3, {0x01, 0x00, 0x0F}})
MDZ80_COPIES(kOutrun2019, {0x755F2, 0x0000, 0x1A23})
MDZ80_POKES(kOutrun2019Pokes, {0x1C00, 10, {0x07, 0x80, 0x00, 0x80, 0xB4, 0x00, 0xE6, 0x80, 0x00, 0x80}})
MDZ80_COPIES(kTaskforce, {0x3E000, 0x0000, 0xD10})
MDZ80_COPIES(kDivinesealng, {0x7E000, 0x0000, 0x1E00})
MDZ80_COPIES(kDaviscup, {0xD2C, 0x0000, 0xA41})
MDZ80_POKES(kDaviscupPokes, {0x0012, 1, {0x00}}, {0x0003, 2, {0x06, 0x02}})
MDZ80_COPIES(kLemmings, {0x12B9E, 0x0000, 0x1219})

#undef MDZ80_COPIES
#undef MDZ80_POKES

constexpr int kNoStop = -1;  // Stop takes the variant's own action

// Variants 27 (Koei) and 30 (network edition) choose their copy list in
// PrepareRecipe.
constexpr Recipe kRecipes[] = {
    {3, kAleste, nullptr, 0xFE, 0},
    {4, kContra, nullptr, 0xF9, 0},
    {5, kDngrseed, nullptr, 0, 0},
    {6, kDicktrcy, nullptr, 0, 0},
    {7, kGainground, nullptr, 0, 0},
    {8, kGhstbust, kGhstbustPokes, 0, 0},
    {9, kMaouren, nullptr, 0, 0},
    {10, kMagicbox, kMagicboxPokes, 0, 0},
    {11, kOutrun, kOutrunPokes, 0, 0},
    {12, kPs3, kPs3Pokes, 0, 0},
    {13, kPuyopuyo, kPuyopuyoPokes, 0xF1, 0},
    {14, kPuyopuyo2, nullptr, 0xF1, 0},
    {15, kSfz, nullptr, 0, 0},
    {16, kSorcerian, nullptr, 0, 0, 0, Unpack::kCounted, 0x18C34},
    {17, nullptr, nullptr, 0, 0, 0, Unpack::kFixed, 0xEC0E8},
    {18, kTf2, nullptr, kNoStop, 0},
    {19, kTf3, nullptr, kNoStop, 0},
    {20, kTf4, nullptr, kNoStop, 0},
    {21, kHerzog, nullptr, kNoStop, 0},
    {22, kElemental, nullptr, kNoStop, 0},
    {23, kDevilcrash, nullptr, kNoStop, 0},
    {24, kVampkill, nullptr, 0xFF, 0},
    {25, kGouketsuji, nullptr, 0xFF, 0},
    {26, kAlisia, kAlisiaPokes, 0xFE, 0},
    {27, nullptr, nullptr, 0, 0},
    {28, kGaiares, nullptr, 0, 0},
    {29, kValis3, nullptr, 0, 0},
    {30, nullptr, nullptr, 0, 0},
    {31, kMmmadv2, nullptr, kNoStop, 0},
    {32, kXdr, nullptr, 0xF060, 0xF060},
    {33, nullptr, kStripedPokes, 0xF078, 0xF078, 0x78000},
    {34, nullptr, kStripedPokes, 0xF098, 0xF098, 0x98000},
    {35, kInsectorx, nullptr, 0xF010, 0xF010},
    {36, nullptr, kStripedPokes, 0xF078, 0xF078, 0x7E000},
    {37, nullptr, kStripedPokes, 0xF070, 0xF070, 0x70000},
    {38, nullptr, kStripedPokes, 0xF060, 0xF060, 0x9DB4C},
    {39, kSparkster, nullptr, 0, 0},
    {40, kElimidown, nullptr, kNoStop, 0x148},
    {41, kTopprogolf, nullptr, kNoStop, 0x1F8},
    {42, kBgwgbowl, nullptr, kNoStop, 0x110},
    {43, kF1grandprix, nullptr, kNoStop, 0x1C0},
    {44, kYuuyuugaiden, nullptr, 0, 0},
    {45, kRockman, kRockmanPokes, kNoStop, 0},
    {46, kDarwin, nullptr, kNoStop, 0},
    {47, kAnimaniacs, nullptr, 0, 0},
    {48, kTinytoon, nullptr, 0, 0},
    {49, kSoukoban, nullptr, 0, 0},
    {50, kAtomicrobo, nullptr, kNoStop, 0},
    {51, kCaesar1, nullptr, 0, 0},
    {52, kRaiden, nullptr, 0, 0},
    {53, kStreetsmart, kStreetsmartPokes, 0, 0},
    {54, kEcodlph, nullptr, 0, 0},
    {55, kEcodlph2, nullptr, 0, 0},
    {56, kProstr2, kProstr2Pokes, 0, 0},
    {57, kProstrfin, nullptr, 0, 0},
    {58, kVixen357, kVixen357Pokes, 0, 0},
    {59, kOutrun2019, kOutrun2019Pokes, kNoStop, 0},
    {60, kTaskforce, nullptr, kNoStop, 0},
    {61, kDivinesealng, nullptr, kNoStop, 0},
    {62, kDaviscup, kDaviscupPokes, 0, 0},
    {63, kLemmings, nullptr, 0, 0},
};
// One row for each of the variants 3-63.
static_assert(std::size(kRecipes) == 61);

// Null for variants 0-2, which have no row. The search goes by the variant field, so the rows need
// no particular order.
const Recipe* FindRecipe(int variant) {
  for (const Recipe& r : kRecipes)
    if (r.variant == variant) return &r;
  return nullptr;
}

// ---- Title tables ------------------------------------------------------------

constexpr MdZ80HeaderPatch kHeaderPatches[] = {
    {"AERO BLASTERS", {{0x1C00, 0x07}, {0x1C01, 0x80}, {0x1C03, 0x80}}},
    {nullptr, {}},
};

constexpr MdZ80KoeiTitle kKoeiTitles[] = {
    {nullptr, {}, 0, {}},
};

// Goes to 0x1C00 after the copies, so it replaces whatever they put there.
constexpr uint8_t kNet0Params[MdZ80NetEntry::kParams] = {0x00, 0x80, 0x00, 0x13, 0xF0, 0x01, 0xC8, 0x80, 0x20};
// The second and third pieces adjoin in the cartridge (0x203BC + 0x237 = 0x205F3) but are placed
// apart, at 0x1000 and 0x1300.
constexpr MdZ80CopyEntry kNet0Copies[] = {
    {0x956E, 0x0000, 0xFE6}, {0x203BC, 0x1000, 0x237}, {0x205F3, 0x1300, 0x374}, {0, 0, 0}};
// A kind without an initialiser has null params, and PrepareRecipe then copies nothing.
constexpr MdZ80NetEntry kNetEntries[MdZ80NetEntry::kKinds] = {
    {kNet0Params, kNet0Copies},
};

// The highest valid code, not the row count: the table has one row more, because row 0 serves code
// 0 and the codes above this limit.
constexpr uint32_t kGaiaresSongs = 20;
constexpr std::array<MdZ80BankSong, kGaiaresSongs + 1> kGaiaresTable = [] {
  std::array<MdZ80BankSong, kGaiaresSongs + 1> t{};
  t[1] = {0x1F, {}, 0xCD96};
  return t;
}();
// With a count of 0 every code falls back to row 0, and an all-zero row makes PlayBankSong return
// without a write.
constexpr MdZ80BankSong kValis3Table[1] = {};

// In this table and the next three, a row whose rom is 0 means "no song": the play code leaves
// before it touches the CPU or its RAM.
constexpr MdZ80ProgramSong kYuuyuuTable[MdZ80Tables::kYuuyuuSongs] = {};
constexpr MdZ80DataSong kRockmanTable[MdZ80Tables::kRockmanSongs] = {};
constexpr MdZ80PlacedSong kDarwinTable[MdZ80Tables::kDarwinSongs] = {};
constexpr MdZ80PlacedSong kAtomicroboTable[MdZ80Tables::kAtomicroboSongs] = {};
// Whole programs rather than song data: PlaySoukoban loads one of them over the sound program for
// each request.
constexpr uint16_t kSoukobanPrograms[MdZ80Tables::kSoukobanPrograms] = {0x0612, 0x5F6E, 0x7F6E, 0x9F6E, 0xBF6E};
constexpr MdZ80BytePair kVixenTable[MdZ80Tables::kVixenSongs] = {};
constexpr MdZ80AddressSong kDaviscupTable[MdZ80Tables::kDaviscupSongs] = {};

constexpr MdZ80Tables kBuiltinTables = {
    kHeaderPatches,
    kKoeiTitles,
    kNetEntries,
    {kGaiaresSongs, kGaiaresTable.data()},
    {0, kValis3Table},
    kYuuyuuTable,
    kRockmanTable,
    kDarwinTable,
    kAtomicroboTable,
    kSoukobanPrograms,
    kVixenTable,
    kDaviscupTable,
};

// Shared by every lookup here. The pointer is stored as given, so a table set passed in by a test
// has to outlive its use.
const MdZ80Tables* g_tables = &kBuiltinTables;

// The header name field: the cartridge from 0x120 on.
constexpr uint32_t kHeaderName = 0x120;

// Compares just the length of `name`, so an entry matches any header that begins with it, and the
// first match in a list wins. "AERO BLASTERS" is checked against 0x120-0x12C. An empty name is
// refused, because comparing zero bytes would match every cartridge.
bool HeaderNameIs(const char* name, const uint8_t* cart, size_t cart_size) {
  const size_t length = std::strlen(name);
  if (length == 0 || kHeaderName + length > cart_size) return false;
  return std::memcmp(cart + kHeaderName, name, length) == 0;
}

// Reads the 68000's byte order, high byte first; the caller makes sure that two bytes are there.
uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

}  // namespace

// ---- Tables ------------------------------------------------------------------

const MdZ80Tables& mdz80_builtin_tables() { return kBuiltinTables; }
const MdZ80Tables& mdz80_tables() { return *g_tables; }
void mdz80_use_tables_for_test(const MdZ80Tables* tables) { g_tables = tables ? tables : &kBuiltinTables; }

const MdZ80HeaderPatch* mdz80_find_header_patch(const uint8_t* cart, size_t cart_size) {
  for (const MdZ80HeaderPatch* p = mdz80_tables().patches; p && p->name; ++p)
    if (HeaderNameIs(p->name, cart, cart_size)) return p;
  return nullptr;
}

// Returns an index, not a pointer. The driver keeps it from Open to Play and looks the title up
// again in the current tables, so the tables must not change in between.
int mdz80_find_koei_title(const uint8_t* cart, size_t cart_size) {
  const MdZ80KoeiTitle* list = mdz80_tables().koei;
  for (int i = 0; list && list[i].name; ++i)
    if (HeaderNameIs(list[i].name, cart, cart_size)) return i;
  return -1;
}

void mdz80_copy_recipe(const MdZ80CopyEntry* list, const uint8_t* cart, size_t cart_size, uint8_t* z80,
                       size_t z80_end) {
  // A null list is an empty one. An entry that starts outside either buffer is skipped, and the
  // entries after it are still applied.
  for (const MdZ80CopyEntry* e = list; e && e->rom != 0; ++e) {
    if (e->rom >= cart_size || e->z80 >= z80_end) continue;
    // Cuts the copy at whichever buffer ends first: 0x400 bytes for 0x1E00 with an end of 0x2000
    // become 0x200.
    const size_t n = std::min<size_t>({e->length, cart_size - e->rom, z80_end - e->z80});
    std::memcpy(z80 + e->z80, cart + e->rom, n);
  }
}

// ---- Unpackers ---------------------------------------------------------------

size_t mdz80_lzss_counted(uint8_t* dest, size_t dest_size, const uint8_t* src, size_t src_size) {
  // LZSS with a 4 KB ring of recent output. Flag bits are taken from the top down, 1 for a literal
  // byte and 0 for a two-byte reference into the ring. Returns the number of bytes written.
  constexpr uint32_t kWindow = 0x1000;
  constexpr uint32_t kMask = kWindow - 1;
  if (src_size < 2) return 0;
  uint8_t window[kWindow] = {};
  // The usual LZSS start, 18 bytes before the end of the ring, 18 being the longest match. The
  // first reference to the first output byte therefore names position 0xFEE, not 0.
  uint32_t w = 0xFEE;
  // Counts source bytes, not output bytes, and is signed because a group of eight items is
  // finished even when it takes the count below zero.
  int64_t left = Be16(src);
  size_t in = 2, out = 0;
  auto put = [&](uint8_t v) {
    window[w] = v;
    w = (w + 1) & kMask;
    // The ring is updated before this test, but nothing goes past the destination; false makes the
    // caller stop at once.
    if (out >= dest_size) return false;
    dest[out++] = v;
    return true;
  };
  for (;;) {
    if (in >= src_size) return out;
    const uint8_t flags = src[in++];
    --left;
    for (int bit = 7; bit >= 0; --bit) {
      if (flags >> bit & 1) {
        if (in >= src_size) return out;
        --left;
        if (!put(src[in++])) return out;
        continue;
      }
      if (in + 2 > src_size) return out;
      const uint8_t b1 = src[in], b2 = src[in + 1];
      in += 2;
      left -= 2;
      // The position is absolute in the ring, not a distance back: the first byte gives the upper
      // 8 bits, the high nibble of the second the lower 4. The low nibble plus 3 is the length.
      // Bytes 0xFE 0xE0 give position 0xFEE and length 3, which repeats the first three output
      // bytes.
      uint32_t from = ((uint32_t{b1} << 4) | (b2 >> 4)) & kMask;
      for (int n = (b2 & 0x0F) + 3; n > 0; --n) {
        // Goes through the ring byte by byte, so a match may run into bytes that it has itself
        // just written; this is how short patterns are repeated.
        if (!put(window[from])) return out;
        from = (from + 1) & kMask;
      }
    }
    // Tested between groups, and just a negative count ends the run. With eight literals a group
    // takes 9 source bytes: a count of 8 drops to -1 and stops, a count of 9 drops to 0 and reads
    // another group.
    if (left < 0) return out;
  }
}

size_t mdz80_lzss_fixed(uint8_t* dest, size_t dest_size, const uint8_t* src, size_t src_size) {
  // The format has no length of its own, so the source is cut at a fixed size or at the end of the
  // buffer, whichever comes first.
  const size_t end = std::min(src_size, kMdZ80FixedSource);
  size_t in = 0, out = 0;
  uint32_t descriptor = 0;
  while (in < end) {
    // The 0xFF00 added on loading is a shift counter: bit 8 stays set for seven shifts and is
    // clear on the eighth, which calls for the next flag byte. The flags are used from the lowest
    // bit up. Starting at 0 forces a load on the first pass.
    descriptor >>= 1;
    if (!(descriptor & 0x100)) {
      descriptor = 0xFF00u | src[in++];
      if (in >= end) break;
    }
    if (descriptor & 1) {
      if (out >= dest_size) break;
      dest[out++] = src[in++];
      continue;
    }
    if (in + 2 > end) break;
    const uint32_t b1 = src[in], b2 = src[in + 1];
    in += 2;
    // The 12-bit field plus 0x12 is a position within a 4 KB page of the output, so it is first
    // placed in the current page and, if that lies ahead of the output, moved one page back. At
    // output 0x1234, bytes 0x00 0x50 give 0x512, then 0x1512, then 0x0512, for 3 bytes.
    int64_t from = static_cast<int64_t>(((((b2 & 0xF0) << 4) + b1 + 0x12) & 0xFFF) + (out & 0xF000));
    if (from > static_cast<int64_t>(out)) from -= 0x1000;
    for (uint32_t n = (b2 & 0x0F) + 3; n > 0; --n, ++from) {
      if (out >= dest_size) return out;
      // Positions before the start of the output read as 0. At output 0x10, bytes 0x00 0x00 point
      // to 0x12, which is ahead and becomes -0xFEE, so three zeros are written.
      dest[out] = from < 0 ? 0 : dest[from];
      ++out;
    }
  }
  return out;
}

// ---- Preparation and boot run ------------------------------------------------

void MegaDriveZ80Driver::CopyRom(uint32_t rom, uint32_t z80, uint32_t length) {
  const MdZ80CopyEntry one[] = {{rom, static_cast<uint16_t>(z80), static_cast<uint16_t>(std::min(length, 0xFFFFu))},
                                {0, 0, 0}};
  // Tests the full 32-bit address, because the entry above has already narrowed it to 16 bits,
  // where 0x10000 would pass as 0. A rom of 0 marks an empty song row.
  if (rom == 0 || z80 >= kSoundRam) return;
  mdz80_copy_recipe(one, cart_.get(), kCartSize, z80_mem_.get(), kSoundRam);
}

int MegaDriveZ80Driver::PrepareRecipe(ssIfDriverConfig* config) {
  const Recipe* r = FindRecipe(variant_);
  if (!r) return 0;
  uint8_t* z80 = z80_mem_.get();
  const MdZ80Tables& tables = mdz80_tables();
  // Unpacking is limited by the 64 KB image and not by sound RAM, so output beyond 0x1FFF is kept
  // in the image.
  if (r->unpack == Unpack::kCounted)
    mdz80_lzss_counted(z80, kZ80Size, cart_.get() + r->packed, kCartSize - r->packed);
  if (r->unpack == Unpack::kFixed)
    mdz80_lzss_fixed(z80, kZ80Size, cart_.get() + r->packed, kCartSize - r->packed);
  // The first 0x1300 bytes go in unbroken; the next ten pieces of 0x80 are spread over the upper
  // halves of successive 256-byte pages. The first goes to 0x1380-0x13FF, the last to
  // 0x1C80-0x1CFF, and the lower halves from 0x1400 on are not touched.
  if (r->striped) {
    CopyRom(r->striped, 0x0000, 0x1300);
    for (uint32_t k = 0; k < 10; ++k) CopyRom(r->striped + 0x1300 + 0x80 * k, 0x1380 + 0x100 * k, 0x80);
  }
  mdz80_copy_recipe(r->copies, cart_.get(), kCartSize, z80, kSoundRam);
  for (const PokeRun* p = r->pokes; p && p->count; ++p)
    for (int i = 0; i < p->count; ++i) PutZ80(p->address + i, p->bytes[i]);

  switch (variant_) {
    case 27:  // Koei: the title named by the header; none found copies nothing
      koei_title_ = mdz80_find_koei_title(cart_.get(), kCartSize);
      if (koei_title_ >= 0) mdz80_copy_recipe(tables.koei[koei_title_].copy, cart_.get(), kCartSize, z80, kSoundRam);
      break;
    case 30: {  // the network edition's ROM kind; an unknown kind copies nothing
      const int kind = ssBoardOptionOr(config, "rom_type", 0);
      if (kind < 0 || kind >= MdZ80NetEntry::kKinds || !tables.net) break;
      const MdZ80NetEntry& e = tables.net[kind];
      if (!e.params) break;
      mdz80_copy_recipe(e.copies, cart_.get(), kCartSize, z80, kSoundRam);
      std::memcpy(z80 + 0x1C00, e.params, MdZ80NetEntry::kParams);
      break;
    }
    case 45:  // the first song's data goes with the program
      // CopyRom ignores a row with rom 0, so an empty first row adds nothing to the program here
      // or in the two cases below.
      CopyRom(tables.rockman[0].rom, 0x1000, tables.rockman[0].length);
      break;
    case 46:
      CopyRom(tables.darwin[0].rom, 0x1600, tables.darwin[0].length);
      break;
    case 50:
      CopyRom(tables.atomicrobo[0].rom, 0x1600, tables.atomicrobo[0].length);
      break;
    default: break;
  }
  initial_code_ = r->initial;
  return r->stop == kNoStop ? 0 : r->stop;
}

// Applies to every variant, the generic ones too, because it is chosen by the cartridge's name
// alone. An address of 0 ends the list early, so 0x0000 itself cannot be patched.
void MegaDriveZ80Driver::ApplyHeaderPatch() {
  const MdZ80HeaderPatch* patch = mdz80_find_header_patch(cart_.get(), kCartSize);
  if (!patch) return;
  for (const MdZ80Poke& p : patch->pokes) {
    if (p.address == 0) break;
    PutZ80(p.address, p.value);
  }
}

// Puts a command at 0x0003 and its arguments behind it. These writes go straight to RAM and not
// through WriteCommand, and the Z80 is not running meanwhile, so it sees the command complete.
void MegaDriveZ80Driver::Mailbox(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) PutZ80(0x0003 + static_cast<int>(i), bytes[i]);
}

namespace {

// About 1.1 seconds of Z80 time. For variants 18-23 it is an upper limit, since WriteCommand ends
// the run once the program clears 0x0003.
constexpr int kCommandRun = 4000000;

struct BootCommands {
  int variant;
  uint8_t second[5];
  uint8_t second_count;
  uint8_t third[5];
  uint8_t third_count;
};
constexpr BootCommands kBootCommands[] = {
    {18, {0x07, 0x80, 0x00}, 3, {0x08, 0xF3, 0x00}, 3},
    {19, {0x07, 0x80, 0x00}, 3, {0x08, 0xF3, 0x00}, 3},
    {20, {0x07, 0x80, 0x00, 0x63, 0x00}, 5, {0x08, 0xE2, 0x00, 0x5D, 0x00}, 5},
    {21, {0x07, 0x80, 0x00}, 3, {0x08, 0xFA, 0x00}, 3},
    {22, {0x07, 0x80, 0x00}, 3, {0x08, 0xF3, 0x00}, 3},
    {23, {0x07, 0x80, 0x00}, 3, {0x08, 0xF7, 0x00}, 3},
};

}  // namespace

void MegaDriveZ80Driver::BootRun() {
  if (variant_ >= 18 && variant_ <= 23) {
    // Picked by position, so the rows must stay in the order 18 to 23.
    const BootCommands& b = kBootCommands[variant_ - 18];
    constexpr uint8_t kBank[] = {0x0A, 0x00, 0x07, 0x80, 0x00};  // the bank at 0x78000
    // Each command needs its own run, because the next one is written to the same bytes and would
    // overwrite one not yet taken.
    Mailbox(kBank, sizeof kBank);
    cpu_.Execute(kCommandRun);
    Mailbox(b.second, b.second_count);
    cpu_.Execute(kCommandRun);
    Mailbox(b.third, b.third_count);
    cpu_.Execute(kCommandRun);
    return;
  }
  cpu_.Execute(kBootCycles);
  // The first code is sent once start-up is over: 0xF060 becomes 0xF0 at 0x1FE0 and 0x60 at
  // 0x1FE1, with the flag at 0x1FFE set, the same bytes PlayRecipe uses for a song.
  if (variant_ >= 32 && variant_ <= 38) {
    PutZ80(0x1FFE, 1);
    PutZ80(0x1FE0, initial_code_ >> 8);
    PutZ80(0x1FE1, initial_code_ & 0xFF);
    cpu_.Execute(kCommandRun);
  } else if (variant_ >= 40 && variant_ <= 43) {
    // Here the high byte lands where PlayRecipe puts 3 for a song: 0x148 gives 0x01 at 0x1F00 and
    // 0x48 at 0x1F01.
    PutZ80(0x1F00, initial_code_ >> 8);
    PutZ80(0x1F01, initial_code_ & 0xFF);
    cpu_.Execute(kCommandRun);
  } else if (variant_ == 52) {
    PutZ80(0x1F01, 8);
    PutZ80(0x1F06, 1);
    MapBankWindow(0x38000);
  }
}

// ---- Requests ----------------------------------------------------------------

namespace {

struct CommandSong {
  // An index into kCommandBanks, not a bank number of the hardware.
  int bank;
  int song;
};

// Variants 18-23: the bank and song number of a code, and whether the song
// is one the program plays with flag 0x00.
CommandSong CommandSongOf(int variant, int code) {
  // Codes run on across the banks, while song numbers start again within a bank. For variant 18,
  // code 25 is past the 21 songs of bank 2 and becomes song 4 of bank 1.
  switch (variant) {
    case 18: return code < 21 ? CommandSong{2, code} : CommandSong{1, code - 21};
    case 19: return code < 12 ? CommandSong{2, code} : CommandSong{3, code - 12};
    case 20:
      if (code > 34) return {0, code - 35};
      if (code > 14) return {1, code - 15};
      return {2, code};
    case 21: return code < 18 ? CommandSong{2, code} : CommandSong{1, code - 18};
    case 22:
      if (code >= 24) return {1, code - 24};
      if (code >= 16) return {2, code - 16};
      return {3, code};
    default: return code < 22 ? CommandSong{2, code} : CommandSong{1, code - 18};
  }
}

bool IsListedSong(int variant, int code) {
  switch (variant) {
    case 18: return code >= 15 && code <= 20;
    case 19: return code == 15 || code == 17 || code == 19;
    case 20: return code == 15 || code == 28 || code == 33 || code == 36;
    case 21: return code >= 12 && code <= 16;
    case 22: return code == 19 || code == 20 || code == 22 || code == 23;
    default: return code >= 14 && code <= 16;
  }
}

// Each is a multiple of 0x8000, the size of the bank window.
constexpr uint32_t kCommandBanks[] = {0x88000, 0x80000, 0x78000, 0x70000};

}  // namespace

void mdz80_send_command_sequence(MegaDriveZ80Driver& d, int code) {
  // The stop request made by StopRecipe. It is compared as 16 bits, so the code must arrive here
  // unmasked.
  if (code == 0xFFFF) {
    constexpr uint8_t kStop[] = {0x03, 0x00, 0x00, 0x00, 0x00};
    d.Mailbox(kStop, sizeof kStop);
    d.cpu_.Execute(kCommandRun);
    return;
  }
  // Sends bank, song and flag as three commands, each followed by a run so that it is taken before
  // the next. Variant 18 with code 16 sends 0A 00 07 80 00, then 09 00 10, then 01 00, the last
  // because codes 15-20 are listed.
  const CommandSong s = CommandSongOf(d.variant_, code);
  const uint32_t bank = kCommandBanks[s.bank];
  const uint8_t flag = IsListedSong(d.variant_, code) ? 0x00 : 0xFF;
  const uint8_t bank_command[] = {0x0A, uint8_t(bank >> 24), uint8_t(bank >> 16), uint8_t(bank >> 8), uint8_t(bank)};
  d.Mailbox(bank_command, sizeof bank_command);
  d.cpu_.Execute(kCommandRun);
  const uint8_t song_command[] = {0x09, uint8_t(s.song >> 8), uint8_t(s.song)};
  d.Mailbox(song_command, sizeof song_command);
  d.cpu_.Execute(kCommandRun);
  const uint8_t flag_command[] = {0x01, flag};
  d.Mailbox(flag_command, sizeof flag_command);
  d.cpu_.Execute(kCommandRun);
}

void MegaDriveZ80Driver::PlayKoei(int code) {
  const MdZ80Tables& tables = mdz80_tables();
  // Without a recognised title, koei_title_ is -1 and must not be used as an index.
  if (koei_title_ < 0 || code < 0 || code >= MdZ80KoeiTitle::kSongs) return;
  const MdZ80KoeiTitle& title = tables.koei[koei_title_];
  const MdZ80KoeiSong& song = title.songs[code];
  if (song.address == 0) return;
  const int b = title.base;
  // The request takes two rounds through the same bytes. This first one is run to completion, with
  // one interrupt, before the song's address is written.
  PutZ80(b + 0x07, 3);
  PutZ80(b + 0x08, song.flag == 1 ? 1 : 0);
  PutZ80(b + 0x0D, 2);
  cpu_.Execute(kCommandRun);
  // The frame interrupt is imitated by hand here: the line is held for 3579545 / 1920, rounded
  // down to 1864 cycles.
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  cpu_.Execute(kMasterClock / 15 / 1920);
  cpu_.SetLine(0, CPU_LINE_CLEAR);
  cpu_.Execute(kBootCycles);
  PutZ80(b + 0x07, 0);
  PutZ80(b + 0x08, 0);
  // The address goes in high byte first, with PutZ80 cutting each value to 8 bits: 0x123456
  // becomes 0x12, 0x34, 0x56. There is no run afterwards; the program finds the request at the
  // next Update.
  PutZ80(b + 0x0A, static_cast<int>(song.address >> 16));
  PutZ80(b + 0x0B, static_cast<int>(song.address >> 8));
  PutZ80(b + 0x0C, static_cast<int>(song.address));
  PutZ80(b + 0x0D, 2);
}

void MegaDriveZ80Driver::PlayBankSong(const MdZ80BankSongTable& table, int c) {
  if (!table.entries) return;
  // Codes above the count use row 0.
  const MdZ80BankSong& e = table.entries[static_cast<uint32_t>(c) <= table.count ? c : 0];
  if (e.bank == 0 && e.window == 0) return;  // a song without a row
  PutZ80(0x0004, e.bank);
  PutZ80(0x0005, 0);
  // The bank goes first and is given a full run, since the song address below reuses 0x0004 and
  // 0x0005.
  PutZ80(0x0003, 8);
  cpu_.Execute(kBootCycles);
  // The high byte belongs at the lower address: 0xCD96 is stored as 0xCD at 0x0004 and 0x96 at
  // 0x0005. Command 2 then stands in 0x0003.
  PutZ80(0x0005, static_cast<int>(e.window & 0xFF));
  PutZ80(0x0004, static_cast<int>((e.window >> 8) & 0xFF));
  PutZ80(0x0003, 2);
}

void MegaDriveZ80Driver::PlayYuuyuu(int c) {
  const MdZ80ProgramSong& e = mdz80_tables().yuuyuugaiden[c < MdZ80Tables::kYuuyuuSongs ? c : 0];
  if (e.rom == 0) return;
  // Each request reloads the program, as the row names a program and a song number within it.
  CopyRom(e.rom, 0x0000, 0xEF3);
  const uint8_t high = e.rom == 0x1BF000 ? 0x80 : 0x00;
  const uint8_t mailbox[] = {0x1F, high, 0x00, 0x80, 0x66, 0x00, 0xE6, 0x80, 0x00, 0x80};
  for (size_t i = 0; i < sizeof mailbox; ++i) PutZ80(0x1C00 + static_cast<int>(i), mailbox[i]);
  // Starts the program at 0x0066, the Z80's NMI entry, in place of a reset. The stack pointer is
  // set too, because its old value belongs to the program just overwritten.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0066);
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_SP, 0x1FFD);
  cpu_.Execute(kBootCycles);
  // Written after the run, when the new program has gone through its start-up.
  PutZ80(0x1C0A, e.song);
}

void MegaDriveZ80Driver::PlaySoukoban(int c) {
  constexpr uint32_t kProgram = 0x1DFF;
  const uint16_t* programs = mdz80_tables().soukoban;
  // The first program is run once, with one interrupt pulse in the middle, before the requested
  // one replaces it. The second reset makes the new program begin at 0x0000 on the next Update.
  cpu_.Reset();
  CopyRom(0x0612, 0x0000, kProgram);
  cpu_.Execute(kCommandRun);
  cpu_.PulseLine(0);
  cpu_.Execute(kCommandRun);
  cpu_.Reset();
  CopyRom(programs[c < MdZ80Tables::kSoukobanPrograms ? c : 0], 0x0000, kProgram);
  // Clears what the first program left in the top 512 bytes; the copy ends below them.
  std::memset(z80_mem_.get() + 0x1E00, 0, 0x200);
}

void MegaDriveZ80Driver::PlayVixen(int c) {
  const MdZ80BytePair& e = mdz80_tables().vixen357[c < MdZ80Tables::kVixenSongs ? c : 0];
  cpu_.Reset();
  // Changes the last of the three bytes poked at 0x0029-0x002B, so it has to be in place before
  // the program starts up. The program then goes through start-up twice before the song number is
  // written.
  PutZ80(0x002B, e.first);
  cpu_.Execute(kBootCycles);
  cpu_.Reset();
  cpu_.Execute(kBootCycles);
  PutZ80(0x0004, e.second);
  PutZ80(0x0028, 1);
}

void MegaDriveZ80Driver::PlayDaviscup(int c) {
  const MdZ80AddressSong& e = mdz80_tables().daviscup[c < MdZ80Tables::kDaviscupSongs ? c : 0];
  // Tested before any write, so an empty row leaves the current song alone.
  if (e.a == 0 && e.b == 0) return;  // a song without a row
  // 0x000E takes the first address's bank byte, as the program expects.
  PutZ80(0x000B, static_cast<int>(e.a >> 16));
  PutZ80(0x000C, static_cast<int>(e.a >> 8));
  PutZ80(0x000D, static_cast<int>(e.a));
  PutZ80(0x000E, static_cast<int>(e.a >> 16));
  PutZ80(0x000F, static_cast<int>(e.b >> 8));
  PutZ80(0x0010, static_cast<int>(e.b));
  PutZ80(0x0011, e.value);
  PutZ80(0x0003, 5);
}

void MegaDriveZ80Driver::PlayRecipe(int code) {
  // Most recipes use just the low byte. The high byte matters to variants 15, 32-38 and 63, while
  // the command sequence and the Koei titles take the whole code. The bytes written last wait in
  // RAM until the Z80 next runs.
  const int c = code & 0xFF;
  const int h = (code >> 8) & 0xFF;
  const MdZ80Tables& tables = mdz80_tables();
  switch (variant_) {
    case 5: case 6: case 7: case 8: case 10: case 11: case 12: case 25: case 30: case 56: case 57:
      PutZ80(0x1C09, c);
      break;
    case 9: PutZ80(0x1FFE, 0x10), PutZ80(0x1FFF, c); break;
    case 3: PutZ80(0x0010, c); break;
    case 4: case 39: case 47: case 48: PutZ80(0x1E00, c); break;
    case 17: PutZ80(0x1B88, c); break;
    case 24: PutZ80(0x1E18, c); break;
    case 53: PutZ80(0x00F8, c); break;
    case 54: case 55: PutZ80(0x1FF9, c), PutZ80(0x1FF8, 1); break;
    case 13: case 14: {  // the request ring
      // 0x0022 holds the write position in a ring of eight slots. The code goes to 0x0000 plus the
      // position, and the bytes 8 and 16 further on are cleared for that slot. Position 7 is
      // followed by 0.
      const int i = z80_mem_[0x0022];
      PutZ80(0x0022, (i + 1) & 7);
      PutZ80(i, c);
      PutZ80(0x0010 + i, 0);
      PutZ80(0x0008 + i, 0);
      break;
    }
    case 15:
      // A new high byte takes the longer form: code 0x1205 puts 0x05 at 0x1FE0 and 0x12 - 0x10 = 2
      // at 0x1FFC. A following 0x1207 has the same high byte and just puts 7 at 0x1FFC. last_high_
      // starts at -1, so the first request takes the longer form.
      if (h != last_high_) {
        last_high_ = h;
        PutZ80(0x1FE0, c);
        PutZ80(0x1FE4, 0);
        PutZ80(0x1FFC, h - 0x10);
      } else {
        PutZ80(0x1FE4, 0);
        PutZ80(0x1FFC, c);
      }
      break;
    // pending_load_ has to match the request byte, because ReadRequest uses it to decide which
    // song to unpack when the program reads 0x1C08.
    case 16: pending_load_ = c, PutZ80(0x1C09, c); break;
    case 18: case 19: case 20: case 21: case 22: case 23: mdz80_send_command_sequence(*this, code); break;
    // Codes up to 12 go to set 0 unchanged, later ones to set 1 from 2 on: 13 becomes 1 and 2. The
    // stop code 0xFE becomes 1 and 0xF3.
    case 26: PutZ80(0x0004, c > 12 ? 1 : 0), PutZ80(0x0005, c > 12 ? c - 11 : c); break;
    case 27: PlayKoei(code); break;
    case 28: PlayBankSong(tables.gaiares, c); break;
    case 29: PlayBankSong(tables.valis3, c); break;
    case 31:
      PutZ80(0x1300, c);
      for (int a = 0x1301; a <= 0x1303; ++a) PutZ80(a, 0);
      break;
    case 32: case 33: case 34: case 35: case 36: case 37: case 38:
      PutZ80(0x1FE0, h), PutZ80(0x1FFE, 1), PutZ80(0x1FE1, c);
      break;
    case 40: case 41: case 42: case 43: PutZ80(0x1F00, 3), PutZ80(0x1F01, c); break;
    case 44: PlayYuuyuu(c); break;
    case 45: {
      const MdZ80DataSong& e = tables.rockman[c < MdZ80Tables::kRockmanSongs ? c : 0];
      // Leaves before the copy, so the song data at 0x1000 stays whole for what is playing now.
      if (e.rom == 0) break;
      CopyRom(e.rom, 0x1000, e.length);
      PutZ80(0x1C09, 0x02), PutZ80(0x1C0A, 0), PutZ80(0x1C0B, 0), PutZ80(0x1C0C, 0);
      break;
    }
    case 46: case 50: {
      const bool darwin = variant_ == 46;
      const int rows = darwin ? MdZ80Tables::kDarwinSongs : MdZ80Tables::kAtomicroboSongs;
      const MdZ80PlacedSong& e = (darwin ? tables.darwin : tables.atomicrobo)[c < rows ? c : 0];
      // Comes before the reset, so a request for an empty row does not silence the current song.
      if (e.rom == 0) break;
      // The CPU is reset because the song data it may be reading at 0x1600 is about to be
      // replaced.
      cpu_.Reset();
      CopyRom(e.rom, 0x1600, e.length);
      PutZ80(0x1C03, e.song);
      break;
    }
    case 49: PlaySoukoban(c); break;
    case 51: {
      // Codes 0-9 use the window at 0xF0000 as they are; 10-18 use 0xF8000 and count from 1 again,
      // so 12 becomes 3. Codes above 18 count as 0.
      int n = c <= 18 ? c : 0;
      if (n >= 10) {
        MapBankWindow(0xF8000);
        n -= 9;
      } else {
        MapBankWindow(0xF0000);
      }
      PutZ80(0x0028, n), PutZ80(0x0029, 1);
      break;
    }
    case 52: cpu_.Reset(), PutZ80(0x1F07, c), PutZ80(0x1F00, 0); break;
    case 58: PlayVixen(c); break;
    case 59:
      // These four songs need the window at 0x70000. 0x1C01 must agree with the window: it holds
      // bits 8-15 of its address, 0x00 or 0x80, and StopRecipe reads it to choose a code.
      if (c == 0x84 || c == 0x85 || c == 0x86 || c == 0x8B) {
        PutZ80(0x1C01, 0);
        MapBankWindow(0x70000);
      } else {
        PutZ80(0x1C01, 0x80);
        MapBankWindow(0x78000);
      }
      PutZ80(0x1C0A, c);
      break;
    case 60: case 61:
      // The same code is sent twice, first with request 1 and a full run, then with request 2,
      // which is left for the next Update.
      PutZ80(0x1E10, 1), PutZ80(0x1E11, c);
      cpu_.Execute(kBootCycles);
      PutZ80(0x1E10, 2), PutZ80(0x1E11, c);
      break;
    case 62: PlayDaviscup(c); break;
    case 63: PutZ80(0x1FE0, h != 0 ? 0xF1 : 0xF0), PutZ80(0x1FE1, c); break;
    default: break;
  }
}

// Returning true keeps Stop from playing stop_code_. The cases here match the recipe rows marked
// kNoStop, and the two must be kept in step.
bool MegaDriveZ80Driver::StopRecipe() {
  switch (variant_) {
    case 18: case 19: case 20: case 21: case 22: case 23: PlayRecipe(0xFFFF); return true;
    case 31: PlayRecipe(0xF0); return true;
    case 40: case 41: case 42: case 43: PutZ80(0x1F00, 4); return true;
    case 45: PutZ80(0x1C09, 3); return true;
    case 46: case 50: PutZ80(0x1C03, 0); return true;
    // Picks the code by the window in use and writes it directly; going through PlayRecipe, 0x85
    // would switch the window to 0x70000.
    case 59: PutZ80(0x1C0A, z80_mem_[0x1C01] != 0 ? 0x85 : 0x81); return true;
    case 60: case 61: PutZ80(0x1E10, 3); return true;
    default: return false;
  }
}

// ---- Handlers ----------------------------------------------------------------

uint32_t MegaDriveZ80Driver::ReadRequest(uint32_t address) {
  MegaDriveZ80Driver* d = instance_;
  if (!d) return 0;
  constexpr uint32_t kSongTable = 0x19AC0;
  // Codes above 0x80 ask for a load; 0x80 itself means none is pending.
  if (d->pending_load_ > 0x80) {
    // Code 0x81 is song 0 and 0x85 is song 4; the mask limits the index to 64 entries.
    const uint32_t n = static_cast<uint32_t>(d->pending_load_ - 1) & 0x3F;
    const uint8_t* cart = d->cart_.get();
    // The table holds 16-bit offsets counted from its own start. The furthest source is 0x19AC0 +
    // 0xFFFF, well within the cartridge, so the size left over cannot go negative.
    const uint32_t from = kSongTable + Be16(cart + kSongTable + 2 * n);
    mdz80_lzss_counted(d->z80_mem_.get() + 0x1000, kZ80Size - 0x1000, cart + from, kCartSize - from);
    // Set back so that further reads of the address do not unpack the song again over data in use.
    d->pending_load_ = 0x80;
  }
  return d->z80_mem_[address & 0xFFFF];
}

void MegaDriveZ80Driver::WriteCommand(uint32_t address, uint32_t value) {
  MegaDriveZ80Driver* d = instance_;
  if (!d) return;
  // The handler does the store itself, so that the program can read back what it wrote.
  d->z80_mem_[address & 0x1FFF] = static_cast<uint8_t>(value);
  // Just a zero ends the slice, so that the waiting Execute can return and the next command follow
  // without using up the whole run.
  if ((value & 0xFF) == 0) d->cpu_.EndSlice();
}
