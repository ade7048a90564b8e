// The Z80-only Mega Drive player's per-title recipes on synthetic
// cartridges: where each program lands, what a request writes, the stop
// actions, the command-driven programs, the two unpackers and the title
// tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/sega/megadrive_z80_recipes.h"
#include "tests/drivers/sega/megadrive_z80_fixture.h"
#include "tests/support/lzss_encoder.h"

namespace {

using boardtest::Image;
using Driver = MegaDriveZ80Driver;
using mdz80test::MegaDriveZ80Test;
using mdz80test::Options;
using lzsstest::Copy;
using lzsstest::Lit;

// The driver's own cartridge size is used so that the highest blocks, such as the one mmmadv2
// takes from 0x1F0000, lie inside the image.
constexpr size_t kCart = Driver::kCartSize;
// The Z80 HALT opcode. A program that halts on its first instruction cannot change the RAM that
// the tests then read back.
constexpr uint8_t kHalt = 0x76;

// Mixes the low, middle and high parts of the offset, so a block taken from a slightly wrong place
// shows up: Hash(0) is 1, Hash(1) is 14, Hash(0x100) is 2 and Hash(0x10000) is 8. Eight bits
// cannot be unique over the whole cartridge.
uint8_t Hash(uint32_t a) { return uint8_t(a * 13 + (a >> 8) + (a >> 16) * 7 + 1); }

// A cartridge whose every byte tells its offset.
std::vector<uint8_t> HashedCart() {
  std::vector<uint8_t> cart(kCart);
  for (uint32_t a = 0; a < kCart; ++a) cart[a] = Hash(a);
  return cart;
}

// One expected copy: length bytes from cartridge offset rom to Z80 address z80.
struct Block {
  uint32_t rom;
  uint32_t z80;
  uint32_t length;
};

// The first 0x1300 bytes are copied straight. Ten pieces of 0x80 bytes follow, adjacent in the
// cartridge but 0x100 apart in Z80 RAM: piece 0 goes from rom + 0x1300 to 0x1380, piece 9 from rom
// + 0x1780 to 0x1C80.
std::vector<Block> Striped(uint32_t rom) {
  std::vector<Block> b = {{rom, 0x0000, 0x1300}};
  for (uint32_t k = 0; k < 10; ++k) b.push_back({rom + 0x1300 + 0x80 * k, 0x1380 + 0x100 * k, 0x80});
  return b;
}

// ---- Placement ---------------------------------------------------------------

TEST_F(MegaDriveZ80Test, RecipesPlaceTheirBlocksAndPokes) {
  // The pokes are bytes expected at fixed Z80 addresses on top of the copied blocks, and stop is
  // the value GetStopCode must give once the recipe has been opened.
  struct Case {
    const char* type;
    std::vector<Block> blocks;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> pokes;
    int stop;
  } cases[] = {
      {"aleste", {{0x76000, 0, 0x2000}}, {}, 0xFE},
      {"contra", {{0xA8258, 0, 0x2000}, {0xA8210, 0x1E30, 0x48}}, {}, 0xF9},
      {"dngrseed", {{0x2704, 0, 0x1000}, {0x36E3, 0x1000, 0xE00}, {0x26DC, 0x1C00, 0xD}}, {}, 0},
      {"ghstbust", {{0x7CFBC, 0, 0x11C0}}, {{0x1C00, {0x07, 0x80}}, {0x1C03, {0x80}}, {0x1C06, {0xCA, 0x40}}}, 0},
      {"ps3",
       {{0x757BD, 0, 0xFCB}, {0x76788, 0x1000, 0x99A}},
       {{0x1C00, {0x07, 0x00, 0x00, 0x80, 0xB4, 0x00, 0xCB, 0x80}}, {0x1C09, {0x80}}, {0x1C10, {0x80}}},
       0},
      {"gouketsuji", {{0xA9F26, 0, 0x11E6}, {0xA9BEA, 0x1200, 0x33C}}, {}, 0xFF},
      {"alisia", {{0x8C3A6, 0, 0x1114}}, {{0x111A, {0x05, 0x00, 0x83, 0x32, 0x80, 0x00, 0x12, 0x06, 0x04}}}, 0xFE},
      {"mmmadv2", {{0x48E42, 0, 0x12DB}, {0x1F0000, 0x1800, 0x7FF}}, {}, 0},
      {"insectorx", {{0x10000, 0, 0x1900}}, {}, 0xF010},
      {"gomora", Striped(0x78000), {{0x0001, {0x8E}}}, 0xF078},
      {"bluealmanac", Striped(0x9DB4C), {{0x0001, {0x8E}}}, 0xF060},
      {"sparkster", {{0xC5258, 0, 0x1894}, {0xC5210, 0x1E30, 0x48}, {0xC70E8, 0x1E90, 0x170}}, {}, 0},
      {"rockman",
       {{0x1E505A, 0, 0xF74}, {0x1E4D58, 0x1900, 0x300}},
       {{0x1C03, {0x19, 0xB4}}, {0x1C06, {0xE6}}, {0x1C09, {0x01}}},
       0},
      {"streetsmart", {{0xCBE, 0x0800, 0x10FF}}, {{0x0000, {0xC3, 0x16, 0x08}}, {0x0038, {0xC3, 0xDA, 0x0F}}}, 0},
      {"prostr2",
       {{0x119000, 0, 0x13F1}, {0x118000, 0x1400, 0x74B}},
       {{0x0042, {0x0C}}, {0x1C03, {0x80, 0x00, 0x00, 0x0D, 0x8C, 0x8C, 0x80}}},
       0},
      {"outrun2019", {{0x755F2, 0, 0x1A23}}, {{0x1C00, {0x07, 0x80, 0x00, 0x80, 0xB4, 0x00, 0xE6, 0x80, 0x00, 0x80}}}, 0},
      {"daviscup", {{0xD2C, 0, 0xA41}}, {{0x0012, {0x00}}, {0x0003, {0x06, 0x02}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<uint8_t> cart = HashedCart();
    // The program halts where it starts (and where a jump poke sends it).
    for (const Block& b : c.blocks)
      if (b.z80 == 0) cart[b.rom] = kHalt;
    // The poke C3 16 08 of streetsmart is JP 0816h, which is byte 0x16 of the block that goes from
    // 0xCBE to 0x0800. The HALT has to be there because that recipe has no block at address 0. No
    // other case takes a block from this offset.
    cart[0xCBE + 0x16] = kHalt;
    ASSERT_TRUE(Open(c.type, cart)) << task().GetDriverErrorText();
    // The third and the last byte of each block pin its source, its destination and its length.
    // The third is used because the first two may be poked: gomora and bluealmanac change 0x0001.
    for (const Block& b : c.blocks) {
      EXPECT_EQ(Z80(b.z80 + 2), cart[b.rom + 2]) << std::hex << b.rom;
      EXPECT_EQ(Z80(b.z80 + b.length - 1), cart[b.rom + b.length - 1]) << std::hex << b.rom;
    }
    // Hashed data makes a missing poke visible. For gomora the copy alone would leave
    // Hash(0x78001), which is 0xBF, at 0x0001 instead of 0x8E.
    for (const auto& [address, bytes] : c.pokes)
      for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(Z80(address + uint32_t(i)), bytes[i]) << address + i;
    EXPECT_EQ(d()->GetStopCode(), c.stop);
    task().OpenDriver(nullptr);
  }
}

TEST_F(MegaDriveZ80Test, PackedProgramsAreUnpackedIntoPlace) {
  // The runs of 0x55 give the encoders repeats to store as copies, and the changing byte at every
  // seventh place keeps literals among them. The leading HALT stops the unpacked program at once.
  const std::vector<uint8_t> program = [] {
    std::vector<uint8_t> p = {kHalt};
    for (int i = 0; i < 600; ++i) p.push_back(uint8_t(i % 7 == 0 ? i : 0x55));
    return p;
  }();
  // sonic2: the fixed form at 0xEC0E8; sorcerian: the counted form at 0x18C34.
  std::vector<uint8_t> cart(kCart, 0);
  const std::vector<uint8_t> fixed = lzsstest::EncodeFixed(program);
  std::memcpy(cart.data() + 0xEC0E8, fixed.data(), fixed.size());
  const std::vector<uint8_t> counted = lzsstest::EncodeCounted(program);
  std::memcpy(cart.data() + 0x18C34, counted.data(), counted.size());
  for (const char* type : {"sonic2", "sorcerian"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(Open(type, cart));
    // Only the program's own length is compared. The fixed form carries no length and decodes a
    // set number of source bytes, so its output may run on past the program.
    EXPECT_EQ(0, std::memcmp(d()->GetZ80(), program.data(), program.size()));
    task().OpenDriver(nullptr);
  }
}

// A load request only records the song. The unpacking to 0x1000 happens inside the read handler
// for 0x1C08, so the test tells apart cpumem_read8, which goes through that handler, and Z80(),
// which looks straight into the RAM and triggers nothing.
TEST_F(MegaDriveZ80Test, SorcerianUnpacksTheRequestedSongOnTheNextReadOf1C08) {
  constexpr uint32_t kTable = 0x19AC0;
  std::vector<uint8_t> cart(kCart, 0);
  const std::vector<uint8_t> halt = lzsstest::EncodeCounted({kHalt});
  std::memcpy(cart.data() + 0x18C34, halt.data(), halt.size());
  const std::vector<uint8_t> song = boardtest::Pattern(300, 9);
  const std::vector<uint8_t> packed = lzsstest::EncodeCounted(song);
  const uint16_t offset = 0x0400;
  // Request 0x85 uses entry 4 of the table. Entries are two bytes, high byte first, and count from
  // the table's own start, so 0x0400 puts the packed song at 0x19AC0 + 0x400 = 0x19EC0.
  cart[kTable + 2 * 4] = uint8_t(offset >> 8), cart[kTable + 2 * 4 + 1] = uint8_t(offset);
  std::memcpy(cart.data() + kTable + offset, packed.data(), packed.size());
  cart[0x7A5E] = 0x3C;  // becomes Z80 0x1C08
  ASSERT_TRUE(Open("sorcerian", cart));
  d()->Play(0x80);  // not a load request
  EXPECT_EQ(cpumem_read8(0x1C08), 0x3C);
  EXPECT_EQ(Z80(0x1000), 0);
  d()->Play(0x85);
  EXPECT_EQ(Z80(0x1C09), 0x85);
  EXPECT_EQ(d()->GetPendingLoad(), 0x85);
  EXPECT_EQ(Z80(0x1000), 0);  // nothing before the read
  // The read that triggers the unpacking must still return the byte stored at 0x1C08, as the
  // program sees an ordinary memory read.
  EXPECT_EQ(cpumem_read8(0x1C08), 0x3C);
  EXPECT_EQ(0, std::memcmp(d()->GetZ80() + 0x1000, song.data(), song.size()));
  // The pending value falls back to 0x80, the request shown above to load nothing, so the song is
  // unpacked once per request.
  EXPECT_EQ(d()->GetPendingLoad(), 0x80);
}

// ---- Requests and stop actions -----------------------------------------------

struct Step {
  // kOpened makes no request and checks what opening alone has left in RAM. The code field matters
  // only for kPlay.
  enum Kind { kOpened, kPlay, kStop } kind;
  int code;
  // Z80 bytes expected after the step. An empty list still makes the request, which matters when a
  // later step checks the combined result.
  std::vector<std::pair<uint16_t, uint8_t>> expect;
  int64_t window = -3;  // the bank window's cartridge offset; -3: not checked
};

// Checks how each recipe turns a code into bytes for its program. Some split or remap it: alisia
// sends 12 as 0 and 12, but 13 as 1 and 13 - 11 = 2, and its stop code 0xFE goes the same way as 1
// and 0xF3. The stop of outrun2019 depends on the last request: 0x81 after 0x85, but 0x85 after
// 0x10.
TEST_F(MegaDriveZ80Test, RequestProtocolsAndStopActions) {
  struct Case {
    const char* type;
    std::vector<Step> steps;
    // Cartridge bytes set over the HALT fill before opening. For puyopuyo, 0x76C22 supplies the
    // queue index at Z80 0x0022. Starting from 5, code 0xA1 goes to 0x0005 and the index becomes
    // 6; the index wraps from 7 to 0, so the eighth code, 0xA8, goes to 0x0004 and leaves 5 again.
    std::vector<std::pair<uint32_t, uint8_t>> cart_bytes = {};
    Options options = {};
  } cases[] = {
      {"sfz",
       {{Step::kPlay, 0x1203, {{0x1FE0, 0x03}, {0x1FFC, 0x02}, {0x1FE4, 0}}},
        {Step::kPlay, 0x1205, {{0x1FE0, 0x03}, {0x1FFC, 0x05}}}}},
      {"puyopuyo",
       {{Step::kPlay, 0xA1, {{0x0005, 0xA1}, {0x0022, 6}, {0x0015, 0}, {0x000D, 0}}},
        {Step::kPlay, 0xA2, {}}, {Step::kPlay, 0xA3, {}}, {Step::kPlay, 0xA4, {}}, {Step::kPlay, 0xA5, {}},
        {Step::kPlay, 0xA6, {}}, {Step::kPlay, 0xA7, {}},
        {Step::kPlay, 0xA8,
         {{0x0005, 0xA1}, {0x0006, 0xA2}, {0x0007, 0xA3}, {0x0000, 0xA4}, {0x0001, 0xA5}, {0x0002, 0xA6},
          {0x0003, 0xA7}, {0x0004, 0xA8}, {0x0022, 5}}}},
       {{0x76C00 + 0x22, 5}}},
      {"caesar1",
       {{Step::kPlay, 12, {{0x0028, 3}, {0x0029, 1}}, 0xF8000}, {Step::kPlay, 19, {{0x0028, 0}}, 0xF0000},
        {Step::kPlay, 5, {{0x0028, 5}}, 0xF0000}}},
      {"outrun2019",
       {{Step::kPlay, 0x85, {{0x1C01, 0}, {0x1C0A, 0x85}}, 0x70000}, {Step::kStop, 0, {{0x1C0A, 0x81}}},
        {Step::kPlay, 0x10, {{0x1C01, 0x80}, {0x1C0A, 0x10}}, 0x78000}, {Step::kStop, 0, {{0x1C0A, 0x85}}}}},
      {"alisia",
       {{Step::kPlay, 13, {{0x0004, 1}, {0x0005, 2}}}, {Step::kPlay, 12, {{0x0004, 0}, {0x0005, 12}}},
        {Step::kStop, 0, {{0x0004, 1}, {0x0005, 0xFE - 11}}}}},
      {"xdr",
       {{Step::kOpened, 0, {{0x1FFE, 1}, {0x1FE0, 0xF0}, {0x1FE1, 0x60}}},
        {Step::kPlay, 0x1234, {{0x1FE0, 0x12}, {0x1FE1, 0x34}}}, {Step::kStop, 0, {{0x1FE0, 0xF0}, {0x1FE1, 0x60}}}}},
      {"elimidown",
       {{Step::kOpened, 0, {{0x1F00, 0x01}, {0x1F01, 0x48}}}, {Step::kPlay, 7, {{0x1F00, 3}, {0x1F01, 7}}},
        {Step::kStop, 0, {{0x1F00, 4}, {0x1F01, 7}}}}},
      {"raiden",
       {{Step::kOpened, 0, {{0x1F01, 8}, {0x1F06, 1}}, 0x38000}, {Step::kPlay, 9, {{0x1F07, 9}, {0x1F00, 0}}}}},
      {"lemmings", {{Step::kPlay, 0x105, {{0x1FE0, 0xF1}, {0x1FE1, 5}}}, {Step::kPlay, 6, {{0x1FE0, 0xF0}}}}},
      {"maouren", {{Step::kPlay, 4, {{0x1FFE, 0x10}, {0x1FFF, 4}}}}},
      {"ecodlph2", {{Step::kPlay, 9, {{0x1FF9, 9}, {0x1FF8, 1}}}}},
      {"aleste", {{Step::kPlay, 5, {{0x0010, 5}}}, {Step::kStop, 0, {{0x0010, 0xFE}}}}},
      {"contra", {{Step::kPlay, 5, {{0x1E00, 5}}}, {Step::kStop, 0, {{0x1E00, 0xF9}}}}},
      {"vampkill", {{Step::kPlay, 3, {{0x1E18, 3}}}, {Step::kStop, 0, {{0x1E18, 0xFF}}}}},
      {"streetsmart", {{Step::kPlay, 3, {{0x00F8, 3}}}}},
      {"prostrfin", {{Step::kPlay, 3, {{0x1C09, 3}}}}},
      {"mmmadv2", {{Step::kPlay, 3, {{0x1300, 3}}}, {Step::kStop, 0, {{0x1300, 0xF0}, {0x1301, 0}, {0x1303, 0}}}}},
      {"rockman", {{Step::kStop, 0, {{0x1C09, 3}}}}},
      {"darwin", {{Step::kStop, 0, {{0x1C03, 0}}}}},
      {"taskforce", {{Step::kPlay, 3, {{0x1E10, 2}, {0x1E11, 3}}}, {Step::kStop, 0, {{0x1E10, 3}}}}},
      {"gaiares",
       {{Step::kPlay, 1, {{0x0004, 0xCD}, {0x0005, 0x96}, {0x0003, 2}}},
        {Step::kPlay, 5, {{0x0004, 0xCD}, {0x0003, 2}}}}},  // a song without a row writes nothing
      {"seganet",
       {{Step::kOpened, 0,
         {{0x1C00, 0x00}, {0x1C01, 0x80}, {0x1C03, 0x13}, {0x1C04, 0xF0}, {0x1C06, 0xC8}, {0x1C08, 0x20}}},
        {Step::kPlay, 7, {{0x1C09, 7}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // With HALT everywhere, a program stops wherever it lands and does not take the requests, so
    // their bytes stay in RAM to be checked. Inside a copied block an expected 0 must also have
    // been written, since the copy leaves 0x76.
    std::vector<uint8_t> cart(kCart, kHalt);
    for (const auto& [a, v] : c.cart_bytes) cart[a] = v;
    ASSERT_TRUE(Open(c.type, cart, c.options)) << task().GetDriverErrorText();
    int n = 0;
    // The steps of a case run on one open driver, so RAM and the last request carry over from step
    // to step.
    for (const Step& s : c.steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      if (s.kind == Step::kPlay) {
        EXPECT_TRUE(d()->Play(s.code));
      } else if (s.kind == Step::kStop) {
        EXPECT_TRUE(d()->Stop());
      }
      for (const auto& [a, v] : s.expect) EXPECT_EQ(Z80(a), v) << std::hex << a;
      if (s.window != -3) {
        EXPECT_EQ(d()->GetBankOffset(), s.window);
      }
    }
    task().OpenDriver(nullptr);
  }
}

// The command-driven programs: a Z80 program that copies each command
// (0x0003-0x000A) into a log at 0x1800 and takes it by clearing 0x0003,
// counting its polls at 0x1F00.
std::vector<uint8_t> CommandLogger() {
  Image z(0x200);
  // The jump fills exactly 0x0000 to 0x0002, which leaves the mailbox free from 0x0003 and moves
  // the code out of its way to 0x0100.
  z.emit({0xC3, 0x00, 0x01});  // JP 0100h (0x0003 on is the mailbox)
  z.at(0x0100).emit({0x31, 0xF0, 0x1F, 0x21, 0x00, 0x18});  // LD SP,1FF0h / LD HL,1800h
  // The counter goes up before the mailbox is looked at, so it counts each pass of the loop, with
  // or without a command waiting.
  z.emit({0xED, 0x4B, 0x00, 0x1F, 0x03, 0xED, 0x43, 0x00, 0x1F});  // 0106: LD BC,(1F00h) / INC BC / LD (1F00h),BC
  z.emit({0x3A, 0x03, 0x00, 0xB7, 0x28, 0xF1});  // LD A,(0003h) / OR A / JR Z,0106h
  // HL holds the log pointer while polling. The first EX DE,HL makes it the destination of LDIR,
  // and the second brings it back moved on by eight, so command k lies at 0x1800 + 8 * k.
  z.emit({0xEB, 0x21, 0x03, 0x00, 0x01, 0x08, 0x00, 0xED, 0xB0, 0xEB});  // the command to (HL), HL += 8
  // Clearing 0x0003 comes after the copy, because the zero tells the driver that the command has
  // been taken and that it may send the next one.
  z.emit({0xAF, 0x32, 0x03, 0x00, 0x18, 0xE1});  // XOR A / LD (0003h),A / JR 0106h
  return z.bytes;
}

// Follows one driver through boot, two songs and a stop. A song takes three commands: 0x0A with a
// four-byte bank address, 0x09 with a two-byte song number and 0x01 with a flag, which is 0x00 for
// a listed song and 0xFF otherwise. Numbers go high byte first.
TEST_F(MegaDriveZ80Test, CommandProgramsTakeTheirSequencesOneCommandARun) {
  std::vector<uint8_t> cart(kCart, 0);
  const std::vector<uint8_t> logger = CommandLogger();
  std::memcpy(cart.data() + 0x16000, logger.data(), logger.size());
  ASSERT_TRUE(Open("tf4", cart));
  // Compares just the bytes the command has. The logger copies eight each time, and what follows a
  // shorter command is not part of it.
  const auto logged = [&](int k, std::vector<uint8_t> command) {
    return std::vector<uint8_t>(d()->GetZ80() + 0x1800 + 8 * k, d()->GetZ80() + 0x1800 + 8 * k + command.size()) ==
           command;
  };
  // The boot run's three commands.
  EXPECT_TRUE(logged(0, {0x0A, 0x00, 0x07, 0x80, 0x00}));
  EXPECT_TRUE(logged(1, {0x07, 0x80, 0x00, 0x63, 0x00}));
  EXPECT_TRUE(logged(2, {0x08, 0xE2, 0x00, 0x5D, 0x00}));
  d()->Play(36);  // bank 0 (0x88000), song 1, a listed song
  EXPECT_TRUE(logged(3, {0x0A, 0x00, 0x08, 0x80, 0x00}));
  EXPECT_TRUE(logged(4, {0x09, 0x00, 0x01}));
  EXPECT_TRUE(logged(5, {0x01, 0x00}));
  d()->Play(16);  // bank 1 (0x80000), song 1, not listed
  EXPECT_TRUE(logged(6, {0x0A, 0x00, 0x08, 0x00, 0x00}));
  EXPECT_TRUE(logged(7, {0x09, 0x00, 0x01}));
  EXPECT_TRUE(logged(8, {0x01, 0xFF}));
  // The stop is a single command, the tenth after three at boot and three for each of the two
  // songs. The 16-bit poll counter checked below must therefore read 10; a higher value would mean
  // that the program ran on with an empty mailbox.
  d()->Stop();
  EXPECT_TRUE(logged(9, {0x03, 0x00, 0x00, 0x00, 0x00}));
  // Each run ended when its command was taken: one poll per command.
  EXPECT_EQ(Z80(0x1F00) | Z80(0x1F01) << 8, 10);
}

TEST_F(MegaDriveZ80Test, CommandProgramsMapCodesToBanksSongsAndFlags) {
  // A request code with the bank address, the song number within that bank and the flag it must
  // turn into.
  struct Sent {
    int code;
    uint32_t bank;
    uint16_t song;
    uint8_t flag;
  };
  // The logger is put at rom, where the recipe looks for its program. The codes run on through the
  // banks: for elemental, 5 is song 5 of 0x70000, 19 is song 3 of 0x78000 and 24 is song 0 of
  // 0x80000, so the second bank starts at code 16 and the third at 24.
  struct Case {
    const char* type;
    uint32_t rom;
    std::vector<uint8_t> last_boot_command;
    std::vector<Sent> sent;
  } cases[] = {
      {"tf2", 0x1A800, {0x08, 0xF3, 0x00}, {{20, 0x78000, 20, 0x00}, {21, 0x80000, 0, 0xFF}}},
      {"tf3", 0x16680, {0x08, 0xF3, 0x00}, {{11, 0x78000, 11, 0xFF}, {15, 0x70000, 3, 0x00}}},
      {"tf4", 0x16000, {0x08, 0xE2, 0x00, 0x5D, 0x00}, {{14, 0x78000, 14, 0xFF}, {35, 0x88000, 0, 0xFF}}},
      {"herzog", 0x20B00, {0x08, 0xFA, 0x00}, {{16, 0x78000, 16, 0x00}, {18, 0x80000, 0, 0xFF}}},
      {"elemental",
       0x57800,
       {0x08, 0xF3, 0x00},
       {{24, 0x80000, 0, 0xFF}, {19, 0x78000, 3, 0x00}, {5, 0x70000, 5, 0xFF}}},
      {"devilcrash", 0x73F80, {0x08, 0xF7, 0x00}, {{14, 0x78000, 14, 0x00}, {22, 0x80000, 4, 0xFF}}},
  };
  const std::vector<uint8_t> logger = CommandLogger();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<uint8_t> cart(kCart, 0);
    std::memcpy(cart.data() + c.rom, logger.data(), logger.size());
    ASSERT_TRUE(Open(c.type, cart));
    const auto log = [&](int k, size_t n) {
      return std::vector<uint8_t>(d()->GetZ80() + 0x1800 + 8 * k, d()->GetZ80() + 0x1800 + 8 * k + n);
    };
    EXPECT_EQ(log(2, c.last_boot_command.size()), c.last_boot_command);
    // Boot fills log entries 0 to 2, so the first song starts at entry 3, and each Play adds a
    // bank, a song and a flag command in that order.
    int k = 3;
    for (const Sent& s : c.sent) {
      SCOPED_TRACE(s.code);
      d()->Play(s.code);
      // The bank address is sent high byte first: 0x88000 becomes 0x0A, 0x00, 0x08, 0x80, 0x00.
      const std::vector<uint8_t> bank = {0x0A, uint8_t(s.bank >> 24), uint8_t(s.bank >> 16), uint8_t(s.bank >> 8),
                                         uint8_t(s.bank)};
      EXPECT_EQ(log(k++, 5), bank);
      EXPECT_EQ(log(k++, 3), (std::vector<uint8_t>{0x09, uint8_t(s.song >> 8), uint8_t(s.song)}));
      EXPECT_EQ(log(k++, 2), (std::vector<uint8_t>{0x01, s.flag}));
    }
    task().OpenDriver(nullptr);
  }
}

// ---- Title tables --------------------------------------------------------------

std::vector<uint8_t> NamedCart(const char* name, uint8_t fill = kHalt) {
  // The name goes to 0x120, the title field of the Mega Drive header, without its terminating
  // zero, so the bytes after it keep the fill value.
  std::vector<uint8_t> cart(0x80000, fill);
  std::memcpy(cart.data() + 0x120, name, std::strlen(name));
  return cart;
}

TEST_F(MegaDriveZ80Test, HeaderPatchesPokeTheirTitlesWhateverTheVariant) {
  // The zero fill makes the pokes stand out, and the trailing spaces are part of the name that is
  // matched.
  ASSERT_TRUE(Open("generic_z80", NamedCart("AERO BLASTERS     ", 0)));
  EXPECT_EQ(Z80(0x1C00), 0x07);
  EXPECT_EQ(Z80(0x1C01), 0x80);
  EXPECT_EQ(Z80(0x1C02), 0x00);
  EXPECT_EQ(Z80(0x1C03), 0x80);
  task().OpenDriver(nullptr);
  ASSERT_TRUE(Open("generic_z80", NamedCart("AERO BLASTER", 0)));  // shorter than the row's name
  EXPECT_EQ(Z80(0x1C00), 0x00);
  task().OpenDriver(nullptr);

  // A row added through the tables: its pokes end at the first zero address.
  static const MdZ80HeaderPatch patches[] = {
      {"TEST GAME", {{0x1D00, 0x11}, {0x1D01, 0x22}, {0, 0}, {0x1D02, 0x33}}},
      {nullptr, {}},
  };
  // The built-in tables are copied and one pointer is replaced, so the other tables keep working.
  // The row with a null name ends the list.
  MdZ80Tables tables = mdz80_builtin_tables();
  tables.patches = patches;
  mdz80_use_tables_for_test(&tables);
  // The result is kept and the built-in tables are put back before the assertion, because a failed
  // ASSERT_TRUE returns at once and would leave a pointer to the local tables in use.
  const bool opened = Open("aleste", NamedCart("TEST GAME"));
  mdz80_use_tables_for_test(nullptr);
  ASSERT_TRUE(opened);
  EXPECT_EQ(Z80(0x1D00), 0x11);
  EXPECT_EQ(Z80(0x1D01), 0x22);
  // The poke after the zero address must not be made, so this byte is still the HALT that the
  // aleste recipe copied from the cartridge.
  EXPECT_EQ(Z80(0x1D02), kHalt);
}

// The cartridge is full of HALT bytes, so a zero in Z80 RAM proves that nothing was copied.
// Requests without a title, including negative and very large codes, must still report success and
// leave all 0x2000 bytes untouched.
TEST_F(MegaDriveZ80Test, KoeiAndNetworkTitlesWithoutARowCopyAndPlayNothing) {
  ASSERT_TRUE(Open("koei", NamedCart("NOT A KOEI GAME")));
  EXPECT_EQ(d()->GetKoeiTitle(), -1);
  EXPECT_EQ(Z80(0x0000), 0);
  for (int code : {1, 34, 35, 200, -1}) EXPECT_TRUE(d()->Play(code));
  EXPECT_TRUE(d()->Stop());
  for (int i = 0; i < 0x2000; ++i) ASSERT_EQ(Z80(uint32_t(i)), 0) << i;
  task().OpenDriver(nullptr);
  // None of these rom_type values has a row. With a row, 0x1C01 would be poked, as the seganet
  // case above shows with 0x80.
  for (int kind : {-1, 1, 11, 1000}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(Open("seganet", NamedCart(""), {{"rom_type", kind}}));
    EXPECT_EQ(Z80(0x0000), 0);
    EXPECT_EQ(Z80(0x1C01), 0);
    task().OpenDriver(nullptr);
  }
}

TEST_F(MegaDriveZ80Test, KoeiTitleFromTheTablesTakesItsSongs) {
  // One block of 0x100 bytes from 0x30000 to address 0, ended by the all-zero row. The 2 after the
  // blocks is the base address of the request bytes checked below, and the songs are indexed by
  // request code.
  static const MdZ80KoeiTitle koei[] = {
      {"KOEI TEST", {{0x30000, 0x0000, 0x100}, {0, 0, 0}}, 2, {{}, {0x123456, 1}, {0x00ABCD, 0}}},
      {nullptr, {}, 0, {}},
  };
  MdZ80Tables tables = mdz80_builtin_tables();
  tables.koei = koei;
  mdz80_use_tables_for_test(&tables);
  std::vector<uint8_t> cart = NamedCart("KOEI TEST");
  cart[0x30010] = 0x5A;
  const bool opened = Open("koei", cart);
  ASSERT_TRUE(opened);
  EXPECT_EQ(d()->GetKoeiTitle(), 0);
  EXPECT_EQ(Z80(0x0010), 0x5A);
  d()->Play(1);
  // The block copied over these addresses left 0x76 here, so the zeros have been written.
  EXPECT_EQ(Z80(2 + 0x07), 0);
  EXPECT_EQ(Z80(2 + 0x08), 0);
  // The song's 24-bit value 0x123456 is stored high byte first in three bytes from base + 0x0A.
  EXPECT_EQ(Z80(2 + 0x0A), 0x12);
  EXPECT_EQ(Z80(2 + 0x0B), 0x34);
  EXPECT_EQ(Z80(2 + 0x0C), 0x56);
  EXPECT_EQ(Z80(2 + 0x0D), 2);
  d()->Play(0);  // song 0 is empty
  d()->Play(40);
  // Neither the empty song nor code 40, which the row does not list, may touch the request, so the
  // bytes of song 1 remain.
  EXPECT_EQ(Z80(2 + 0x0A), 0x12);
  mdz80_use_tables_for_test(nullptr);
}

// ---- Unpackers -----------------------------------------------------------------

std::vector<uint8_t> Counted(const std::vector<uint8_t>& stream, size_t room = 0x10000) {
  std::vector<uint8_t> out(room, 0xEE);
  // The vector is cut to the returned length, so a wrong count fails the comparison even when the
  // bytes written are right.
  out.resize(mdz80_lzss_counted(out.data(), room, stream.data(), stream.size()));
  return out;
}
std::vector<uint8_t> Fixed(const std::vector<uint8_t>& stream, size_t room = 0x10000) {
  std::vector<uint8_t> out(room, 0xEE);
  out.resize(mdz80_lzss_fixed(out.data(), room, stream.data(), stream.size()));
  return out;
}
std::vector<uint8_t> Repeats(size_t n) {
  std::vector<uint8_t> v(n);
  // A pattern of 37 bytes whose values rise by one every 1,000 bytes, so the data packs well but
  // the encoder has to find new matches along the way. Lengths above 4,096 also take it past the
  // window.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i % 37) * 3 + (i / 1000));
  return v;
}

TEST(MegaDriveZ80Unpack, CountedFormRoundTripsAndWrapsItsWindow) {
  for (const std::vector<uint8_t>& data : {boardtest::Pattern(100, 3), Repeats(9000)})
    EXPECT_EQ(Counted(lzsstest::EncodeCounted(data)), data);
  // Position 0xFFE holds zeros at first; two literals at 0xFEE-0xFEF, then a
  // copy reading across 0xFFF into 0x000-0x00F (zeros) and one that reads the
  // literals back from the wrapped window.
  const std::vector<uint8_t> out = Counted(lzsstest::CountedStream({Lit(7), Lit(8), Copy(0xFFE, 18), Copy(0xFEE, 3)}));
  // The long copy writes its 18 zeros from 0xFF0 on, so the last copy, reading 0xFEE to 0xFF0,
  // gives the two literals and then the first of those zeros.
  std::vector<uint8_t> want = {7, 8};
  want.insert(want.end(), 18, 0);
  want.insert(want.end(), {7, 8, 0});
  EXPECT_EQ(out, want);
}

TEST(MegaDriveZ80Unpack, CountedFormStopsAtTheEndsOfItsInputAndOutput) {
  const std::vector<uint8_t> data = Repeats(5000);
  std::vector<uint8_t> stream = lzsstest::EncodeCounted(data);
  // A count far past the input: the decode stops where the input ends.
  stream[0] = 0xFF, stream[1] = 0xFF;
  EXPECT_EQ(Counted(stream), data);
  // Input that ends inside a copy's two bytes.
  const std::vector<uint8_t> cut = lzsstest::CountedStream({Lit(1), Lit(2), Copy(0xFEE, 5)});
  // Dropping the last byte leaves half a copy, which must produce nothing; the two literals before
  // it stay.
  EXPECT_EQ(Counted(std::vector<uint8_t>(cut.begin(), cut.end() - 1)), (std::vector<uint8_t>{1, 2}));
  // Output room smaller than the data: cut there, nothing written past it.
  std::vector<uint8_t> room(0x120, 0xEE);
  // The count in this stream is still 0xFFFF, so only the room given, 0x100 of the 0x120 bytes,
  // can end the decode here.
  EXPECT_EQ(mdz80_lzss_counted(room.data(), 0x100, stream.data(), stream.size()), 0x100u);
  EXPECT_TRUE(std::equal(room.begin(), room.begin() + 0x100, data.begin()));
  EXPECT_EQ(room[0x100], 0xEE);
  // One byte cannot hold the two-byte count, so nothing is decoded.
  EXPECT_EQ(mdz80_lzss_counted(room.data(), room.size(), stream.data(), 1), 0u);
}

TEST(MegaDriveZ80Unpack, FixedFormRoundTripsAndReadsZerosBeforeItsStart) {
  for (const std::vector<uint8_t>& data : {boardtest::Pattern(200, 5), Repeats(3000)}) {
    const std::vector<uint8_t> out = Fixed(lzsstest::EncodeFixed(data));
    // The output may be longer than the data because this form stores no length, so only the
    // leading part is compared.
    ASSERT_GE(out.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  }
  // Copies reaching before the output's start give zeros, then the output.
  std::vector<uint8_t> out = Fixed(lzsstest::FixedStream({Lit(9), Copy(-3, 6), Lit(4)}));
  // The copy fills places 1 to 6 from places -3 to 2: three zeros, the 9 from place 0, then the
  // zeros it has itself just written at places 1 and 2.
  out.resize(8);
  EXPECT_EQ(out, (std::vector<uint8_t>{9, 0, 0, 0, 9, 0, 0, 4}));
  // Copies addressed within the output's current 4 KB, and one that falls
  // back into the 4 KB before it.
  const std::vector<uint8_t> period = boardtest::Pattern(100, 1);
  std::vector<uint8_t> data;
  for (int i = 0; i < 50; ++i) data.insert(data.end(), period.begin(), period.end());
  std::vector<lzsstest::Item> items = lzsstest::FixedItems(data);
  items.push_back(Copy(4990, 10));
  // At this point 5,010 bytes are out, so the current 4 KB starts at 4,096. This copy starts six
  // bytes before that and reads across the boundary.
  items.push_back(Copy(4090, 10));
  std::vector<uint8_t> want = data;
  want.insert(want.end(), data.begin() + 4990, data.begin() + 5000);
  want.insert(want.end(), data.begin() + 4090, data.begin() + 4100);
  EXPECT_EQ(Fixed(lzsstest::FixedStream(items)), want);
}

TEST(MegaDriveZ80Unpack, FixedFormUsesExactlyItsSourceLength) {
  // 3,940 bytes: 437 groups of a flag and eight literals (3,933 bytes), a
  // flag, five literals and the first byte of a copy; the copy is not made
  // and nothing after the 3,940 bytes is read.
  std::vector<lzsstest::Item> items;
  // Makes 3,501 literals. The last is uint8_t(3500), which is 0xAC, so the check on the final byte
  // can tell it from the 0xAB placed after the copy.
  for (int i = 0; i < 437 * 8 + 5; ++i) items.push_back(Lit(uint8_t(i)));
  items.push_back(Copy(0, 18));
  items.push_back(Lit(0xAB));
  std::vector<uint8_t> stream = lzsstest::FixedStream(items);
  // Confirms the layout the test rests on: the second byte of the copy and the last literal are
  // the two bytes beyond the 3,940 that may be read.
  ASSERT_EQ(stream.size(), 3942u);
  const std::vector<uint8_t> out = Fixed(stream);
  EXPECT_EQ(out.size(), 437u * 8 + 5);
  EXPECT_EQ(out.back(), uint8_t(437 * 8 + 4));
  // A source shorter than 3,940 bytes ends the decode where it ends.
  EXPECT_EQ(Fixed(std::vector<uint8_t>(stream.begin(), stream.begin() + 10)).size(), 8u);
  std::vector<uint8_t> room(20, 0xEE);
  // Only 16 of the 20 bytes are offered as room, so the byte at index 16 must keep its 0xEE.
  EXPECT_EQ(mdz80_lzss_fixed(room.data(), 16, stream.data(), stream.size()), 16u);
  EXPECT_EQ(room[16], 0xEE);
}

}  // namespace
