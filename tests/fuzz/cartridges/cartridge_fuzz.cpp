// Fuzz target for the cartridge loaders keyed by CRC-32 (PV-2000, My
// Vision, Pico, Neo Geo Pocket): image sizes and the items' order and
// offsets. The input gives the board, whether the image is made to match a
// title of the board's own table (its CRC forged over the bytes the board
// identifies), and one to three items with their offsets and bytes, zipped
// into the archive of a title-list entry. The entry is opened as the player
// opens a title, two codes play with a short render each, and the panels'
// views are read. The Neo Geo Pocket program's start-up runs a few
// milliseconds, like the render.
//
//   byte 0      board (modulo 4)
//   byte 1      bit 0: forge the first item's CRC; bits 1-2: items - 1
//               (at most 3); bit 3: the last item names a missing member
//   per item    1 byte offset (signed, times 4 KB), 2 bytes length (little
//               endian, cut to what is left), the bytes
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "drivers/casio/casio_family.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "drivers/sega/sega_family.h"
#include "drivers/snk/ngp_driver.h"
#include "drivers/snk/snk_family.h"
#include "tests/fuzz/support/fuzz_player.h"
#include "tests/support/crc_forge.h"
#include "tests/support/zip_writer.h"

namespace {

struct Board {
  const char* family;
  const char* type;
  const char* region;
  size_t identified;  // bytes the CRC covers (0: the whole image)
  std::vector<uint32_t> crcs;
};

const Board kBoards[] = {
    {"casio", "pv2000", "code", 0x4000,
     {0xF8C9C2D9, 0xEE0D3948, 0xE5BEFCF6, 0x3C16027B, 0xC382390F, 0x86692C58, 0x07BF1F44, 0x1261E766, 0xA2698C56}},
    {"nichibutsu", "myvision", "code", 0x6000, {0xFFF205AC, 0x4AB8224B, 0x46BF6C1F, 0xB7363738}},
    {"sega", "pico", "code", 0, {0x190DADBE}},
    {"snk", "ngp", "rom", 0, {}},
};

void RegisterBoards(ssDriverRegistry& registry) {
  ssRegisterFamily_casio(registry);
  ssRegisterFamily_nichibutsu(registry);
  ssRegisterFamily_sega(registry);
  ssRegisterFamily_snk(registry);
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  std::vector<uint8_t> bytes(size_t n) {
    n = std::min(n, size - at);
    std::vector<uint8_t> out(data + at, data + at + n);
    at += n;
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&RegisterBoards);
  // The Neo Geo Pocket's start and stop run 2 ms of the program's
  // initialisation rather than 100 ms: the loader is what is fuzzed.
  NeogeoPokectDriver::SetStartCycles(6144);
  ssUnZip::SetSearchDirs({fuzzplay::Folder()});
  Reader in{data, size};
  const Board& board = kBoards[in.byte() % 4];
  const uint8_t flags = in.byte();
  const int items = std::min(3, ((flags >> 1) & 3) + 1);

  static ssDriverConfig entry;
  entry.roms.clear();
  entry.name = "fuzz";
  entry.driver = board.family;
  entry.driverType = board.type;
  entry.archive = "fuzzcart";
  std::vector<ZipMember> members;
  for (int i = 0; i < items; ++i) {
    ssRomEntry item;
    item.type = board.region;
    item.offset = static_cast<int8_t>(in.byte()) * 0x1000;
    const size_t length = in.byte() | size_t(in.byte()) << 8;
    std::vector<uint8_t> image = in.bytes(length);
    if (i == 0 && (flags & 1) && !board.crcs.empty()) {
      const size_t end = board.identified ? std::min(board.identified, image.size()) : image.size();
      mirl_test::ForgeCrc(image, end, board.crcs[length % board.crcs.size()]);
    }
    item.file = "item" + std::to_string(i) + ".bin";
    const bool missing = (flags & 8) && i == items - 1;
    if (!missing) {
      ZipMember member;
      member.name = item.file;
      member.data.assign(reinterpret_cast<const char*>(image.data()), image.size());  // one copy, not byte by byte
      member.method = 0;
      members.push_back(std::move(member));
    }
    entry.roms.push_back(item);
  }
  if (!write_zip(fuzzplay::Folder() + "fuzzcart.zip", members)) return 0;
  if (fuzzplay::OpenEntry(&entry)) fuzzplay::PlayCodes({1, 2}, 2);
  ssSoundTask::GetInstance().OpenDriver(nullptr);
  return 0;
}
