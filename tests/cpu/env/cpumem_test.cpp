/*
 * Checks the memory and port environment through which processor cores fetch, read and write.
 * Accesses go through page maps, with separate pages for opcodes, operands, reads and writes,
 * while address ranges bound to a handler or a memory block take precedence for data. A test sets
 * a bus, which wipes the selected slot, then maps pages and installs ranges, and calls
 * cpumem_finish_map before it relies on those ranges. Maps refer to the test's own vectors rather
 * than copies, so the vectors must outlive the accesses.
 */
#include "cpu/env/cpumem.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

struct bus_case {
  const char* name;
  void (*set_bus)();
  // Base-2 logarithm of the page size. In each entry the bus width less this shift is 8, for
  // example 20 - 12, so every bus has 256 pages.
  int page_shift;
  bool big_endian;
};

constexpr bus_case kBuses[] = {
    {"bus16_be", cpumem_set_bus16_be, 8, true},   {"bus16_le", cpumem_set_bus16_le, 8, false},
    {"bus20_be", cpumem_set_bus20_be, 12, true},  {"bus20_le", cpumem_set_bus20_le, 12, false},
    {"bus21_be", cpumem_set_bus21_be, 13, true},  {"bus24_be", cpumem_set_bus24_be, 16, true},
    {"bus24_le", cpumem_set_bus24_le, 16, false},
};

// Every test starts on slot 0 with a fresh 16-bit big-endian bus on both slots.
class CpuMem : public ::testing::Test {
 protected:
  // Slot 1 is reset first so that slot 0 is the one left selected. Setting the bus also drops maps
  // that still refer to vectors of the previous test.
  void SetUp() override {
    cpumem_select_cpu(1);
    cpumem_set_bus16_be();
    cpumem_select_cpu(0);
    cpumem_set_bus16_be();
  }
};

// Byte i holds first + i, cut to 8 bits, so a value read back tells its offset. Values repeat
// every 256 bytes: with first 0x80, offset 0x80 holds 0x00.
std::vector<uint8_t> counting_block(size_t size, uint8_t first = 0) {
  std::vector<uint8_t> block(size);
  std::iota(block.begin(), block.end(), first);
  return block;
}

// Handlers that record what they were called with.
struct calls {
  int count = 0;
  uint32_t address = 0;
  uint32_t value = 0;
};
// Global because the handlers are plain functions with no user pointer. The fixture does not reset
// them, so a test that counts calls clears them itself.
calls read_calls, write_calls;

uint32_t read_logger(uint32_t address) {
  ++read_calls.count;
  read_calls.address = address;
  // All four bytes are alike, so a byte read gives 0xA5 whichever part of the result is kept.
  return 0xA5A5A5A5u;
}
void write_logger(uint32_t address, uint32_t value) {
  ++write_calls.count;
  write_calls.address = address;
  write_calls.value = value;
}
// Fixed answers that identify which of several overlapping ranges was chosen.
uint32_t answer_11(uint32_t) { return 0x11; }
uint32_t answer_22(uint32_t) { return 0x22; }
uint32_t answer_33(uint32_t) { return 0x33; }

TEST_F(CpuMem, FreshBusReadsZeroPortsFFAndSharesUnmappedBlockPerOffset) {
  for (const bus_case& bus : kBuses) {
    SCOPED_TRACE(bus.name);
    bus.set_bus();
    const uint32_t page = 1u << bus.page_shift;
    // The last address is the top byte of page 255, the end of the bus; on the 16-bit buses that
    // is 0xFFFF.
    for (uint32_t a : {0u, 1u, 0x7FFu, 0xF800u, 0xFFFFu, page * 5 + 3, page * 255 + page - 1}) {
      EXPECT_EQ(cpumem_read8(a), 0) << std::hex << a;
      EXPECT_EQ(cpumem_fetch_opcode8(a), 0) << std::hex << a;
      EXPECT_EQ(cpumem_fetch_arg8(a), 0) << std::hex << a;
    }
    EXPECT_EQ(cpumem_read32(0x40), 0u);
    for (uint32_t port : {0u, 0x12u, 0xFFFFu}) EXPECT_EQ(cpumem_port_read(port), 0xFF);

    // A byte written anywhere unmapped is read back at the same page offset
    // of every other unmapped page.
    const uint32_t offset = 0x2Du;
    cpumem_write8(page * 7 + offset, 0x5C);
    for (uint32_t p : {0u, 1u, 6u, 7u, 100u, 255u}) EXPECT_EQ(cpumem_read8(page * p + offset), 0x5C) << p;
    EXPECT_EQ(cpumem_fetch_opcode8(page * 3 + offset), 0x5C);
    // The next offset is still zero, so the shared block is a full page and not a single cell.
    EXPECT_EQ(cpumem_read8(page * 7 + offset + 1), 0);
  }
}

TEST_F(CpuMem, BusFunctionClearsUnmappedBlockPortsAndMaps) {
  // Starts at 1 so that a map surviving the bus change would read 1 at address 0, distinct from
  // the 0 of unmapped memory.
  std::vector<uint8_t> rom = counting_block(256, 1);
  cpumem_map_fetch(0, 0xFF, rom.data());
  cpumem_map_read(0, 0xFF, rom.data());
  cpumem_install_read(0x100, 0x100, answer_11);
  cpumem_write8(0x4321, 0x77);
  cpumem_port_write(0x10, 0x42);
  cpumem_finish_map();

  cpumem_set_bus16_be();
  EXPECT_EQ(cpumem_read8(0x0000), 0);
  EXPECT_EQ(cpumem_fetch_opcode8(0x0000), 0);
  EXPECT_EQ(cpumem_read8(0x0100), 0);
  EXPECT_EQ(cpumem_read8(0x4321), 0);
  EXPECT_EQ(cpumem_port_read(0x10), 0xFF);
}

TEST_F(CpuMem, ReadRangeOnMappedPageCoversOnlyItsAddresses) {
  std::vector<uint8_t> ram = counting_block(0x800, 0x40);
  cpumem_map_read(0xF800, 0xFFFF, ram.data());
  cpumem_install_read(0xF800, 0xF801, read_logger);
  cpumem_finish_map();
  read_calls = {};

  EXPECT_EQ(cpumem_read8(0xF800), 0xA5);
  EXPECT_EQ(read_calls.address, 0xF800u);
  EXPECT_EQ(cpumem_read8(0xF801), 0xA5);
  EXPECT_EQ(read_calls.address, 0xF801u);
  EXPECT_EQ(read_calls.count, 2);
  // The page now holds a range, yet an address outside it still reaches the mapped block: 0xF802
  // is offset 2, which holds 0x42. The handler count must not move.
  EXPECT_EQ(cpumem_read8(0xF802), ram[2]);
  EXPECT_EQ(cpumem_read8(0xF7FF), 0);  // page below: unmapped
  EXPECT_EQ(read_calls.count, 2);
}

// Ranges are tried by ascending start, with ties in install order, and the first match wins.
// Address 0x2010 lies in all three and goes to the one starting at 0x1F00, although that came
// last. At 0x2011 only the two equal ranges remain, and the earlier one answers.
TEST_F(CpuMem, RangeLookupFollowsStartOrderAndInstallOrder) {
  cpumem_install_read8(0x2000, 0x20FF, answer_11);  // same start as the next, installed first
  cpumem_install_read8(0x2000, 0x20FF, answer_22);
  cpumem_install_read8(0x1F00, 0x2010, answer_33);  // lower start, installed last
  cpumem_finish_map();

  struct {
    uint32_t address;
    uint8_t expected;
  } cases[] = {{0x1F00, 0x33}, {0x2010, 0x33}, {0x2011, 0x11}, {0x20FF, 0x11}, {0x2100, 0x00}, {0x1EFF, 0x00}};
  for (const auto& c : cases) EXPECT_EQ(cpumem_read8(c.address), c.expected) << std::hex << c.address;
}

TEST_F(CpuMem, MemoryRangeSpansPages) {
  std::vector<uint8_t> window = counting_block(0x130, 0x80);  // 0x10F0..0x121F
  std::vector<uint8_t> ram = counting_block(0x400, 0);        // 0x1000..0x13FF
  cpumem_map_read(0x1000, 0x13FF, ram.data());
  cpumem_map_write(0x1000, 0x13FF, ram.data());
  // The block's first byte belongs to the start of the range, not to the start of a page: 0x1100
  // is offset 0x10 of the window.
  cpumem_install_read(0x10F0, 0x121F, window.data());
  cpumem_install_write(0x10F0, 0x121F, window.data());
  cpumem_finish_map();

  EXPECT_EQ(cpumem_read8(0x10EF), ram[0xEF]);
  EXPECT_EQ(cpumem_read8(0x10F0), window[0]);
  EXPECT_EQ(cpumem_read8(0x1100), window[0x10]);
  EXPECT_EQ(cpumem_read8(0x121F), window[0x12F]);
  EXPECT_EQ(cpumem_read8(0x1220), ram[0x220]);
  // The last word inside the range: offsets 0x10E and 0x10F hold 0x8E and 0x8F, giving 0x8E8F.
  EXPECT_EQ(cpumem_read16(0x11FE), (window[0x10E] << 8) | window[0x10F]);

  cpumem_write8(0x1200, 0xEE);
  EXPECT_EQ(window[0x110], 0xEE);
  // The page's own block held 0x00 here, so the write went to the window alone and not to both.
  EXPECT_NE(ram[0x200], 0xEE);
  cpumem_write16(0x1230, 0xBEEF);  // same page, outside the range
  EXPECT_EQ(ram[0x230], 0xBE);
  EXPECT_EQ(ram[0x231], 0xEF);
}

TEST_F(CpuMem, WordAndDwordByteOrderOnEveryBus) {
  for (const bus_case& bus : kBuses) {
    SCOPED_TRACE(bus.name);
    bus.set_bus();
    const uint32_t page = 1u << bus.page_shift;
    const uint32_t base = page * 2;
    // Offset 4 holds 0x14, and the bytes after it count up, which gives the expected words below.
    std::vector<uint8_t> rom = counting_block(page, 0x10);
    std::vector<uint8_t> ram(page, 0);
    cpumem_map_read(base, base + page - 1, rom.data());
    cpumem_map_write(base, base + page - 1, ram.data());

    const uint16_t word = bus.big_endian ? 0x1415 : 0x1514;
    const uint32_t dword = bus.big_endian ? 0x14151617u : 0x17161514u;
    EXPECT_EQ(cpumem_read16(base + 4), word);
    EXPECT_EQ(cpumem_read32(base + 4), dword);

    cpumem_write16(base + 8, 0xA1B2);
    cpumem_write32(base + 12, 0xC1D2E3F4u);
    const std::array<uint8_t, 2> w = bus.big_endian ? std::array<uint8_t, 2>{0xA1, 0xB2}
                                                     : std::array<uint8_t, 2>{0xB2, 0xA1};
    const std::array<uint8_t, 4> d = bus.big_endian ? std::array<uint8_t, 4>{0xC1, 0xD2, 0xE3, 0xF4}
                                                     : std::array<uint8_t, 4>{0xF4, 0xE3, 0xD2, 0xC1};
    EXPECT_EQ(ram[8], w[0]);
    EXPECT_EQ(ram[9], w[1]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ram[12 + i], d[i]) << i;

    // The same accesses through the range dispatchers of a memory range:
    // used on a big-endian bus, ignored for words on a little-endian one.
    std::vector<uint8_t> window = counting_block(16, 0xC0);
    cpumem_install_read(base + 0x20, base + 0x2F, window.data());
    cpumem_finish_map();
    // The window's offset 2 gives 0xC2C3 on a big-endian bus. On a little-endian one the word
    // comes from the page below the range, where 0x32 and 0x33 read as 0x3332.
    const uint32_t expected16 = bus.big_endian ? 0xC2C3 : (rom[0x23] << 8) | rom[0x22];
    EXPECT_EQ(cpumem_read16(base + 0x22), expected16);
    const uint32_t expected32 = bus.big_endian ? 0xC4C5C6C7u : cpumem_load32_le(&rom[0x24]);
    EXPECT_EQ(cpumem_read32(base + 0x24), expected32);
    EXPECT_EQ(cpumem_read8(base + 0x22), 0xC2);  // bytes use the range in either order
  }
}

// Only ranges bound to memory are passed over for words here; ranges with a handler do work on
// this bus, as WriteHandlersReceiveAddressAndValue shows.
TEST_F(CpuMem, LittleEndianWordMemoryRangeIsIgnored) {
  cpumem_set_bus16_le();
  std::vector<uint8_t> page_mem = counting_block(256, 0);
  std::vector<uint8_t> window = counting_block(16, 0xF0);
  cpumem_map_read(0x3000, 0x30FF, page_mem.data());
  cpumem_map_write(0x3000, 0x30FF, page_mem.data());
  cpumem_install_read16(0x3010, 0x301F, window.data());
  cpumem_install_write16(0x3010, 0x301F, window.data());
  cpumem_finish_map();

  // Page bytes 0x12 and 0x13 form 0x1312; the window would have supplied 0xF2 and 0xF3.
  EXPECT_EQ(cpumem_read16(0x3012), 0x1312);
  cpumem_write16(0x3014, 0xABCD);
  EXPECT_EQ(page_mem[0x14], 0xCD);
  EXPECT_EQ(page_mem[0x15], 0xAB);
  // Still its initial value, 0xF0 + 4, so the word write passed the window by.
  EXPECT_EQ(window[4], 0xF4);
  EXPECT_EQ(cpumem_read8(0x3012), 0x12);  // byte table was not installed: plain
}

// The handler receives the value as the processor wrote it, in either byte order, with no
// swapping. A 32-bit write is one call with the full value, not two halves, hence three calls for
// three accesses.
TEST_F(CpuMem, WriteHandlersReceiveAddressAndValue) {
  struct {
    void (*set_bus)();
    uint32_t expected16;
  } orders[] = {{cpumem_set_bus16_be, 0x5678}, {cpumem_set_bus16_le, 0x5678}};
  for (const auto& order : orders) {
    order.set_bus();
    cpumem_install_write(0x8000, 0x80FF, write_logger);
    cpumem_finish_map();
    write_calls = {};
    cpumem_write8(0x8001, 0x9A);
    EXPECT_EQ(write_calls.address, 0x8001u);
    EXPECT_EQ(write_calls.value, 0x9Au);
    cpumem_write16(0x8002, 0x5678);
    EXPECT_EQ(write_calls.value, order.expected16);
    cpumem_write32(0x8004, 0x12345678u);
    EXPECT_EQ(write_calls.address, 0x8004u);
    EXPECT_EQ(write_calls.value, 0x12345678u);
    EXPECT_EQ(write_calls.count, 3);
  }
}

TEST_F(CpuMem, ReadOnlyPageSendsWritesToWritePages) {
  std::vector<uint8_t> rom = counting_block(256, 0x30);
  std::vector<uint8_t> shadow(256, 0);
  // Kept for comparison, since a stray write into the ROM block would otherwise go unnoticed.
  const std::vector<uint8_t> original = rom;

  // Page 0x40 reads ROM and writes nowhere mapped: writes land in the unmapped block.
  cpumem_map_fetch(0x4000, 0x40FF, rom.data());
  cpumem_map_read(0x4000, 0x40FF, rom.data());
  // Mapping a page for reading leaves its write side unmapped, so this byte is lost to page 0x40
  // but shows up at offset 0x10 of pages that are unmapped for reading.
  cpumem_write8(0x4010, 0x99);
  EXPECT_EQ(rom, original);
  EXPECT_EQ(cpumem_read8(0x4010), original[0x10]);
  EXPECT_EQ(cpumem_read8(0x7710), 0x99);  // an unmapped page at the same offset

  // Page 0x41 reads ROM and writes a separate block.
  cpumem_map_read(0x4100, 0x41FF, rom.data());
  // With both sides mapped to different blocks, a write can't be read back at the same address:
  // the word lands in shadow while reads still give the ROM.
  cpumem_map_write(0x4100, 0x41FF, shadow.data());
  cpumem_write16(0x4120, 0x1234);
  EXPECT_EQ(rom, original);
  EXPECT_EQ(shadow[0x20], 0x12);
  EXPECT_EQ(shadow[0x21], 0x34);
  EXPECT_EQ(cpumem_read16(0x4120), (original[0x20] << 8) | original[0x21]);
}

TEST_F(CpuMem, FetchesUseTheirOwnPagesAndNeverHandlers) {
  std::vector<uint8_t> opcodes = counting_block(512, 0x00);
  std::vector<uint8_t> operands = counting_block(256, 0x80);
  std::vector<uint8_t> data = counting_block(512, 0x40);
  // Mapping opcodes also covers operands, as the operand fetch at 0x0005 shows. A separate operand
  // block therefore has to be mapped after this call, or it would be replaced.
  cpumem_map_fetch(0x0000, 0x01FF, opcodes.data());
  cpumem_map_arg(0x0100, 0x01FF, operands.data());  // decrypted opcodes, plain operands
  cpumem_map_read(0x0000, 0x01FF, data.data());
  // Covers the same addresses as the fetch maps, so the zero count further down proves that
  // fetches bypass ranges.
  cpumem_install_read(0x0000, 0x01FF, read_logger);
  cpumem_finish_map();
  read_calls = {};

  EXPECT_EQ(cpumem_fetch_opcode8(0x0005), 0x05);
  EXPECT_EQ(cpumem_fetch_arg8(0x0005), 0x05);
  EXPECT_EQ(cpumem_fetch_opcode8(0x0105), 0x05);  // second page of the opcode block
  // Operand block offset 5, which is 0x80 + 5; the opcode block would have given 0x05.
  EXPECT_EQ(cpumem_fetch_arg8(0x0105), 0x85);
  EXPECT_EQ(cpumem_fetch_opcode16(0x0010), 0x1011);
  EXPECT_EQ(read_calls.count, 0);
  EXPECT_EQ(cpumem_read8(0x0005), 0xA5);
  EXPECT_EQ(read_calls.count, 1);
}

TEST_F(CpuMem, MapStartsAtThePageOfAnUnalignedStartAndStopsAtLastPage) {
  std::vector<uint8_t> block = counting_block(512, 0);
  // The start is rounded down to 0x1200, and the block's first byte goes there. Address 0x1234
  // therefore reads offset 0x34 and not offset 0.
  cpumem_map_read(0x1234, 0x13FF, block.data());
  EXPECT_EQ(cpumem_read8(0x1200), 0x00);
  EXPECT_EQ(cpumem_read8(0x1234), 0x34);
  EXPECT_EQ(cpumem_read8(0x1301), 0x01);

  // Pages beyond 4095 are not mapped, and do not wrap to page 0.
  std::vector<uint8_t> top = counting_block(256, 0x60);
  // The start is page 4095, the last one, so the 256-byte block is enough despite the huge end
  // address.
  cpumem_map_read(0xFFF00, 0xFFFFFFFF, top.data());
  EXPECT_EQ(cpumem_read8(0xFFF01), 0x61);
  EXPECT_EQ(cpumem_read8(0x00001), 0x00);
}

// Page numbers wrap at 4096 and not at the width of the bus. Were they cut to 16 address bits,
// 0x10002 would read 0x12 from the low block.
TEST_F(CpuMem, AddressesBeyondTheBusReachHigherPagesAndWrapAt4096Pages) {
  std::vector<uint8_t> low = counting_block(256, 0x10);
  std::vector<uint8_t> high = counting_block(256, 0x90);
  cpumem_map_read(0x0000, 0x00FF, low.data());
  cpumem_map_read(0x10000, 0x100FF, high.data());  // page 0x100: above the 16-bit bus
  EXPECT_EQ(cpumem_read8(0x10002), 0x92);
  EXPECT_EQ(cpumem_read8(0x100002), 0x12);  // page 0x1000 wraps to page 0
}

TEST_F(CpuMem, PortsWrapAt64KAndUseHandlersWhenSet) {
  // Port numbers are cut to 16 bits, so this is port 0x2345. Without handlers, a written value is
  // stored and can be read back.
  cpumem_port_write(0x12345, 0x5A);
  EXPECT_EQ(cpumem_port_read(0x2345), 0x5A);
  EXPECT_EQ(cpumem_port_read(0x12345), 0x5A);
  EXPECT_EQ(cpumem_port_read(0x1234), 0xFF);

  // Static, so the lambda below can reach it without a capture; a capturing lambda would not
  // convert to a function pointer.
  static uint16_t last_port;
  static uint8_t last_value;
  cpumem_set_port_read([](uint16_t port) -> uint8_t { return static_cast<uint8_t>(port ^ 0x0F); });
  cpumem_set_port_write([](uint16_t port, uint8_t value) {
    last_port = port;
    last_value = value;
  });
  // The handler sees the port after the cut: 0x0034 with the low four bits flipped is 0x3B.
  EXPECT_EQ(cpumem_port_read(0x10034), 0x3B);
  cpumem_port_write(0x1FFFF, 0x21);
  EXPECT_EQ(last_port, 0xFFFF);
  EXPECT_EQ(last_value, 0x21);
  EXPECT_EQ(cpumem_active->ports[0xFFFF], 0xFF);  // the handler took it
}

TEST_F(CpuMem, FullRangeListTakesNoMore) {
  // 63 one-byte ranges fill a list; the 64th is dropped, the earlier ones stay.
  for (uint32_t i = 0; i < 64; ++i) cpumem_install_read8(0x6000 + i, 0x6000 + i, i < 63 ? answer_11 : answer_22);
  cpumem_finish_map();
  EXPECT_EQ(cpumem_read8(0x6000), 0x11);
  // Address 0x603E belongs to the 63rd range, the last one accepted.
  EXPECT_EQ(cpumem_read8(0x603E), 0x11);
  EXPECT_EQ(cpumem_read8(0x603F), 0x00);
  // The last entry keeps its null target even when the list is full.
  EXPECT_EQ(cpumem_active->ranges[cpumem_list_index(CPUMEM_BYTE, false)][CPUMEM_RANGES - 1].target, nullptr);
}

TEST_F(CpuMem, TwoSlotsKeepTheirOwnMaps) {
  std::vector<uint8_t> sound_rom = counting_block(256, 0x20);
  std::vector<uint8_t> main_rom = counting_block(0x10000, 0);
  cpumem_select_cpu(0);
  cpumem_set_bus16_le();
  cpumem_map_read(0x0000, 0x00FF, sound_rom.data());
  cpumem_install_read8(0x4000, 0x4000, answer_33);
  cpumem_finish_map();
  cpumem_select_cpu(1);
  cpumem_set_bus24_be();
  // The whole 64 KB block is a single page on this bus, while slot 0 works with pages of 256
  // bytes.
  cpumem_map_read(0x000000, 0x00FFFF, main_rom.data());
  cpumem_finish_map();

  // Switching back and forth several times shows that selecting a slot neither resets it nor leaks
  // maps, ranges or byte order from the other.
  for (int round = 0; round < 3; ++round) {
    cpumem_select_cpu(0);
    EXPECT_EQ(cpumem_current_cpu(), 0);
    EXPECT_EQ(cpumem_read16(0x0002), 0x2322);  // little-endian
    EXPECT_EQ(cpumem_read8(0x4000), 0x33);
    cpumem_select_cpu(1);
    EXPECT_EQ(cpumem_current_cpu(), 1);
    EXPECT_EQ(cpumem_read16(0x0002), 0x0203);  // big-endian, 64 KB page
    EXPECT_EQ(cpumem_read8(0x4000), 0x00);
  }

  cpumem_select_cpu(2);  // not a slot: ignored
  EXPECT_EQ(cpumem_current_cpu(), 1);
}

TEST_F(CpuMem, StateRoundTripRestoresBothSlots) {
  // The state has the size of the two spaces alone. Mapped memory is not part of it, so rom_a and
  // rom_b must still exist when the state is loaded.
  ASSERT_EQ(cpumem_state_size(), 2 * sizeof(cpumem_space));
  std::vector<uint8_t> rom_a = counting_block(256, 0x01);
  std::vector<uint8_t> rom_b = counting_block(256, 0xA1);
  cpumem_select_cpu(0);
  cpumem_map_read(0x0000, 0x00FF, rom_a.data());
  cpumem_install_read8(0x0100, 0x0100, answer_11);
  cpumem_port_write(0x44, 0x12);
  cpumem_finish_map();
  cpumem_select_cpu(1);
  cpumem_set_bus20_le();
  cpumem_map_read(0x0000, 0x0FFF, rom_b.data());

  std::vector<uint8_t> state(cpumem_state_size());
  cpumem_save_state(state.data());
  cpumem_save_state(nullptr);

  // Both slots are wiped and given other buses, so what is read after the load can only come from
  // the saved state.
  cpumem_set_bus16_be();
  cpumem_select_cpu(0);
  cpumem_set_bus24_le();
  cpumem_load_state(nullptr);  // does nothing
  EXPECT_EQ(cpumem_read8(0x0001), 0x00);

  cpumem_load_state(state.data());
  EXPECT_EQ(cpumem_current_cpu(), 0);  // the active slot is not part of the state
  EXPECT_EQ(cpumem_read8(0x0001), 0x02);
  EXPECT_EQ(cpumem_read8(0x0100), 0x11);
  EXPECT_EQ(cpumem_port_read(0x44), 0x12);
  cpumem_select_cpu(1);
  // Bytes 0xA3 and 0xA4 read as 0xA4A3 only in little-endian order, so the bus type came back
  // along with the map.
  EXPECT_EQ(cpumem_read16(0x0002), 0xA4A3);
}

}  // namespace
