// The CPU environment: memory maps and ports of the emulated processors.
//
// Two CPU slots, one active at a time; every access of a core goes to the
// active slot. A slot splits an address into a page number (address >> page
// shift, masked to 4096 pages) and an offset. Each page has a base pointer for
// opcode fetches, operand fetches, data reads and data writes, and for each
// width and direction either plain access or the range dispatcher. A bus
// function resets a slot to plain page access over the shared unmapped block;
// installs give the pages they cover the range dispatchers, which walk the
// slot's sorted range lists. A page's dispatcher is one flag byte: the only
// handlers a page ever has are these two.
//
// The accessors below are always inlined (an interpreter's instruction file
// holds hundreds of handlers, past the point where the compiler stops
// inlining on its own): a plain page costs one shift, one mask, a flag test
// and one table load before the memory access; only pages with installed
// ranges call the dispatcher. Fetches never call handlers.
//
// Word and dword accesses take all their bytes from the page of their first
// byte (cores keep such accesses within a page, as aligned accesses are).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using cpumem_read_handler = uint32_t (*)(uint32_t address);  // low 8/16/32 bits used
using cpumem_write_handler = void (*)(uint32_t address, uint32_t value);
using cpumem_port_read_handler = uint8_t (*)(uint16_t port);
using cpumem_port_write_handler = void (*)(uint16_t port, uint8_t value);

inline constexpr int CPUMEM_SLOTS = 2;
inline constexpr uint32_t CPUMEM_PAGES = 4096;
inline constexpr uint32_t CPUMEM_PAGE_MASK = CPUMEM_PAGES - 1;
inline constexpr int CPUMEM_RANGES = 64;  // a list holds at most 63: a null target ends it
inline constexpr uint32_t CPUMEM_PORTS = 65536;
inline constexpr uint32_t CPUMEM_UNMAPPED_SIZE = 65536;

// Access widths and the index of a handler table / range list.
enum cpumem_width : int { CPUMEM_BYTE = 0, CPUMEM_WORD = 1, CPUMEM_DWORD = 2 };
// Range lists in the order byte read, byte write, word read, word write,
// dword read, dword write.
inline constexpr int cpumem_list_index(cpumem_width width, bool write) {
  return static_cast<int>(width) * 2 + (write ? 1 : 0);
}

// An address range with a handler (is_function != 0) or a memory block whose
// first byte is the range's start address. A null target ends a list.
struct cpumem_range {
  int start;
  int end;  // inclusive
  int is_function;
  union {
    void* target;
    uint8_t* memory;
    cpumem_read_handler read;
    cpumem_write_handler write;
  };
};

struct cpumem_space {
  int big_endian;  // 1 big-endian, 0 little-endian
  int page_shift;
  int offset_mask;  // (1 << page_shift) - 1
  // 1 where the page's accesses of a width and direction go through the
  // range dispatcher, 0 for plain page access; [cpumem_list_index][page].
  uint8_t ranged[6][CPUMEM_PAGES];
  cpumem_port_read_handler port_read;  // null: the port array answers
  cpumem_port_write_handler port_write;
  cpumem_range ranges[6][CPUMEM_RANGES];  // [cpumem_list_index]
  uint8_t* opcode_pages[CPUMEM_PAGES];
  uint8_t* arg_pages[CPUMEM_PAGES];
  uint8_t* read_pages[CPUMEM_PAGES];
  uint8_t* write_pages[CPUMEM_PAGES];
  uint8_t ports[CPUMEM_PORTS];
};

// The active slot. Owned by the module; use cpumem_select_cpu to change it.
extern cpumem_space* cpumem_active;

// ---- Slot selection and set-up (of the active slot) --------------------------

void cpumem_select_cpu(int slot);  // 0 or 1; other values are ignored
int cpumem_current_cpu();

// Bus functions: set byte order, page shift and mask; reset every page to
// plain access over the unmapped block; empty the range lists; clear the port
// handlers; fill the ports with 0xFF; clear the unmapped block.
void cpumem_set_bus16_be();  // 16-bit addresses, 256-byte pages
void cpumem_set_bus16_le();
void cpumem_set_bus20_be();  // 20-bit, 4 KB pages
void cpumem_set_bus20_le();
void cpumem_set_bus21_be();  // 21-bit, 8 KB pages
void cpumem_set_bus24_be();  // 24-bit, 64 KB pages
void cpumem_set_bus24_le();

// Map `memory` (its first byte at the first address of the start's page) to
// the pages from start >> shift to end >> shift (stopping before page 4096).
void cpumem_map_fetch(uint32_t start, uint32_t end, const void* memory);  // opcode and argument pages
void cpumem_map_arg(uint32_t start, uint32_t end, const void* memory);    // argument pages only
void cpumem_map_read(uint32_t start, uint32_t end, const void* memory);
void cpumem_map_write(uint32_t start, uint32_t end, void* memory);
// The usual regions in one call: ROM (fetches and reads), RAM (reads and
// writes) and RAM the program also runs from (fetches, reads and writes).
void cpumem_map_rom(uint32_t start, uint32_t end, const void* memory);
void cpumem_map_ram(uint32_t start, uint32_t end, void* memory);
void cpumem_map_code_ram(uint32_t start, uint32_t end, void* memory);

// Install a range: the covered pages' handlers become range dispatchers and
// the range is appended to the lists. `target` is a handler when is_function
// is non-zero, else memory whose first byte is `start`. A full list (63
// ranges) takes no more.
void cpumem_install_read(uint32_t start, uint32_t end, int is_function, void* target);
void cpumem_install_read8(uint32_t start, uint32_t end, int is_function, void* target);
void cpumem_install_read16(uint32_t start, uint32_t end, int is_function, void* target);
void cpumem_install_read32(uint32_t start, uint32_t end, int is_function, void* target);
void cpumem_install_write(uint32_t start, uint32_t end, int is_function, void* target);
void cpumem_install_write8(uint32_t start, uint32_t end, int is_function, void* target);
void cpumem_install_write16(uint32_t start, uint32_t end, int is_function, void* target);
void cpumem_install_write32(uint32_t start, uint32_t end, int is_function, void* target);

// Typed forms of the installs.
void cpumem_install_read(uint32_t start, uint32_t end, cpumem_read_handler handler);
void cpumem_install_read(uint32_t start, uint32_t end, const void* memory);
void cpumem_install_read8(uint32_t start, uint32_t end, cpumem_read_handler handler);
void cpumem_install_read16(uint32_t start, uint32_t end, cpumem_read_handler handler);
void cpumem_install_read32(uint32_t start, uint32_t end, cpumem_read_handler handler);
void cpumem_install_write(uint32_t start, uint32_t end, cpumem_write_handler handler);
void cpumem_install_write(uint32_t start, uint32_t end, void* memory);
void cpumem_install_write8(uint32_t start, uint32_t end, cpumem_write_handler handler);
void cpumem_install_write16(uint32_t start, uint32_t end, cpumem_write_handler handler);
void cpumem_install_write32(uint32_t start, uint32_t end, cpumem_write_handler handler);
void cpumem_install_read8(uint32_t start, uint32_t end, const void* memory);
void cpumem_install_read16(uint32_t start, uint32_t end, const void* memory);
void cpumem_install_read32(uint32_t start, uint32_t end, const void* memory);
void cpumem_install_write8(uint32_t start, uint32_t end, void* memory);
void cpumem_install_write16(uint32_t start, uint32_t end, void* memory);
void cpumem_install_write32(uint32_t start, uint32_t end, void* memory);

void cpumem_set_port_read(cpumem_port_read_handler handler);
void cpumem_set_port_write(cpumem_port_write_handler handler);

// Sorts each range list by start address (stable). Call after the last
// install on the slot, before running the core.
void cpumem_finish_map();

// ---- State ------------------------------------------------------------------
// Both slot records, including handler and memory pointers: valid only within
// this process while the mapped blocks exist. Null buffers do nothing.
size_t cpumem_state_size();
void cpumem_save_state(void* buffer);
void cpumem_load_state(const void* buffer);

// ---- Plain page access and range dispatchers ------------------------------------
// Plain access of any page, and the range dispatchers that the inline
// accessors call for the pages with installed ranges.
uint32_t cpumem_plain_read8(uint32_t address);
uint32_t cpumem_plain_read16_be(uint32_t address);
uint32_t cpumem_plain_read16_le(uint32_t address);
uint32_t cpumem_plain_read32_be(uint32_t address);
uint32_t cpumem_plain_read32_le(uint32_t address);
void cpumem_plain_write8(uint32_t address, uint32_t value);
void cpumem_plain_write16_be(uint32_t address, uint32_t value);
void cpumem_plain_write16_le(uint32_t address, uint32_t value);
void cpumem_plain_write32_be(uint32_t address, uint32_t value);
void cpumem_plain_write32_le(uint32_t address, uint32_t value);

uint32_t cpumem_range_read8(uint32_t address);
uint32_t cpumem_range_read16_be(uint32_t address);
uint32_t cpumem_range_read16_le(uint32_t address);
uint32_t cpumem_range_read32_be(uint32_t address);
uint32_t cpumem_range_read32_le(uint32_t address);
void cpumem_range_write8(uint32_t address, uint32_t value);
void cpumem_range_write16_be(uint32_t address, uint32_t value);
void cpumem_range_write16_le(uint32_t address, uint32_t value);
void cpumem_range_write32_be(uint32_t address, uint32_t value);
void cpumem_range_write32_le(uint32_t address, uint32_t value);

// ---- Byte-order helpers over raw memory -------------------------------------------

inline uint16_t cpumem_load16_be(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t cpumem_load32_be(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline uint16_t cpumem_load16_le(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap16(v);
  return v;
}
inline uint32_t cpumem_load32_le(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap32(v);
  return v;
}
inline void cpumem_store16_be(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void cpumem_store32_be(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void cpumem_store16_le(uint8_t* p, uint32_t v) {
  uint16_t w = static_cast<uint16_t>(v);
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) w = __builtin_bswap16(w);
  std::memcpy(p, &w, 2);
}
inline void cpumem_store32_le(uint8_t* p, uint32_t v) {
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// ---- Accesses of the cores (active slot) ----------------------------------------

[[gnu::always_inline]] inline uint32_t cpumem_page_of(const cpumem_space* s, uint32_t address) {
  return (address >> s->page_shift) & CPUMEM_PAGE_MASK;
}

[[gnu::always_inline]] inline bool cpumem_ranged(const cpumem_space* s, cpumem_width width, bool write, uint32_t page) {
  return s->ranged[cpumem_list_index(width, write)][page] != 0;
}

[[gnu::always_inline]] inline uint8_t cpumem_read8(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  const uint32_t page = cpumem_page_of(s, address);
  if (!cpumem_ranged(s, CPUMEM_BYTE, false, page)) [[likely]]
    return s->read_pages[page][address & s->offset_mask];
  return static_cast<uint8_t>(cpumem_range_read8(address));
}

[[gnu::always_inline]] inline uint16_t cpumem_read16(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  const uint32_t page = cpumem_page_of(s, address);
  if (!cpumem_ranged(s, CPUMEM_WORD, false, page)) [[likely]] {
    const uint8_t* p = s->read_pages[page] + (address & s->offset_mask);
    return s->big_endian ? cpumem_load16_be(p) : cpumem_load16_le(p);
  }
  return static_cast<uint16_t>(s->big_endian ? cpumem_range_read16_be(address) : cpumem_range_read16_le(address));
}

[[gnu::always_inline]] inline uint32_t cpumem_read32(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  const uint32_t page = cpumem_page_of(s, address);
  if (!cpumem_ranged(s, CPUMEM_DWORD, false, page)) [[likely]] {
    const uint8_t* p = s->read_pages[page] + (address & s->offset_mask);
    return s->big_endian ? cpumem_load32_be(p) : cpumem_load32_le(p);
  }
  return s->big_endian ? cpumem_range_read32_be(address) : cpumem_range_read32_le(address);
}

[[gnu::always_inline]] inline void cpumem_write8(uint32_t address, uint8_t value) {
  const cpumem_space* s = cpumem_active;
  const uint32_t page = cpumem_page_of(s, address);
  if (!cpumem_ranged(s, CPUMEM_BYTE, true, page)) [[likely]] {
    s->write_pages[page][address & s->offset_mask] = value;
    return;
  }
  cpumem_range_write8(address, value);
}

[[gnu::always_inline]] inline void cpumem_write16(uint32_t address, uint16_t value) {
  const cpumem_space* s = cpumem_active;
  const uint32_t page = cpumem_page_of(s, address);
  if (!cpumem_ranged(s, CPUMEM_WORD, true, page)) [[likely]] {
    uint8_t* p = s->write_pages[page] + (address & s->offset_mask);
    if (s->big_endian)
      cpumem_store16_be(p, value);
    else
      cpumem_store16_le(p, value);
    return;
  }
  if (s->big_endian)
    cpumem_range_write16_be(address, value);
  else
    cpumem_range_write16_le(address, value);
}

[[gnu::always_inline]] inline void cpumem_write32(uint32_t address, uint32_t value) {
  const cpumem_space* s = cpumem_active;
  const uint32_t page = cpumem_page_of(s, address);
  if (!cpumem_ranged(s, CPUMEM_DWORD, true, page)) [[likely]] {
    uint8_t* p = s->write_pages[page] + (address & s->offset_mask);
    if (s->big_endian)
      cpumem_store32_be(p, value);
    else
      cpumem_store32_le(p, value);
    return;
  }
  if (s->big_endian)
    cpumem_range_write32_be(address, value);
  else
    cpumem_range_write32_le(address, value);
}

// Opcode byte and big-endian opcode word (first byte high); operand byte.
[[gnu::always_inline]] inline uint8_t cpumem_fetch_opcode8(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  return s->opcode_pages[cpumem_page_of(s, address)][address & s->offset_mask];
}

[[gnu::always_inline]] inline uint16_t cpumem_fetch_opcode16(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  return cpumem_load16_be(s->opcode_pages[cpumem_page_of(s, address)] + (address & s->offset_mask));
}

[[gnu::always_inline]] inline uint8_t cpumem_fetch_arg8(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  return s->arg_pages[cpumem_page_of(s, address)][address & s->offset_mask];
}

// Ports: the number is taken modulo 65536; the handler when set, else the
// port array.
[[gnu::always_inline]] inline uint8_t cpumem_port_read(uint32_t port) {
  const cpumem_space* s = cpumem_active;
  const uint16_t p = static_cast<uint16_t>(port);
  if (s->port_read) return s->port_read(p);
  return s->ports[p];
}

[[gnu::always_inline]] inline void cpumem_port_write(uint32_t port, uint8_t value) {
  cpumem_space* s = cpumem_active;
  const uint16_t p = static_cast<uint16_t>(port);
  if (s->port_write) {
    s->port_write(p, value);
    return;
  }
  s->ports[p] = value;
}
