/*
 * Routes memory and port accesses of two emulated processor slots, using per-page pointer tables
 * and, for flagged pages, sorted lists of address ranges. Set-up goes through the active slot in a
 * fixed order: a bus function resets it, maps fill the page tables, installs add ranges and flag
 * their pages, and cpumem_finish_map sorts the lists. At run time a plain access indexes a page
 * table, while a range dispatcher searches its list and calls a handler, uses the range's own
 * memory or falls back to the page table. Both slots share one block behind their unmapped pages,
 * and saving state copies the slot records whole, pointers included.
 */
#include "cpu/env/cpumem.h"

#include <algorithm>
#include <iterator>

namespace {

cpumem_space slots[CPUMEM_SLOTS];
// Kept in step with cpumem_active by cpumem_select_cpu; change one without the other and
// cpumem_current_cpu reports the wrong slot.
int active_slot = 0;

// Backs every page that no map has set. A few spare bytes after the block keep
// a word or dword access at the last offset of a 64 KB page inside the array.
alignas(8) uint8_t unmapped[CPUMEM_UNMAPPED_SIZE + 4];

// Resets the active slot, so it has to come before that slot's maps, installs and port handlers,
// all of which it discards. The other slot keeps its tables, but the unmapped block is shared, so
// its contents are cleared for both. A shift of 12 gives 4096-byte pages and an offset mask of
// 0xFFF.
void set_bus(int big_endian, int shift) {
  cpumem_space* s = cpumem_active;
  s->big_endian = big_endian;
  s->page_shift = shift;
  s->offset_mask = (1 << shift) - 1;
  std::memset(s->ranged, 0, sizeof(s->ranged));
  uint8_t* const block = unmapped;
  std::fill(std::begin(s->opcode_pages), std::end(s->opcode_pages), block);
  std::fill(std::begin(s->arg_pages), std::end(s->arg_pages), block);
  std::fill(std::begin(s->read_pages), std::end(s->read_pages), block);
  std::fill(std::begin(s->write_pages), std::end(s->write_pages), block);
  // Zeroed entries have null targets, so each list reads as empty.
  std::memset(s->ranges, 0, sizeof(s->ranges));
  s->port_read = nullptr;
  s->port_write = nullptr;
  std::memset(s->ports, 0xFF, sizeof(s->ports));
  std::memset(unmapped, 0, sizeof(unmapped));
}

// Calls fn(page) for the pages from start >> shift to end >> shift, stopping
// before page 4096.
template <typename Fn>
void for_pages(uint32_t start, uint32_t end, Fn fn) {
  const cpumem_space* s = cpumem_active;
  const uint32_t first = start >> s->page_shift;
  // Clamping the last page keeps the loop inside the 4096-entry tables. A start beyond the last
  // page, or an end on an earlier page than the start, runs no iterations.
  const uint32_t last = std::min<uint32_t>(end >> s->page_shift, CPUMEM_PAGES - 1);
  for (uint32_t page = first; page <= last; ++page) fn(page);
}

// Stores pointers into the caller's block without copying it, so the block must outlive the
// mapping. Mapping works in whole pages: with 64 KB pages, a start of 0x100000 is page 0x10, and
// page 0x12 gets base + 0x20000. An end in the middle of a page still maps that whole page, so the
// block must cover it.
void map_pages(uint8_t** table, uint32_t start, uint32_t end, const void* memory) {
  const int shift = cpumem_active->page_shift;
  // The tables hold non-const pointers for all uses; const blocks reach only the fetch and read
  // tables, through which nothing is written.
  uint8_t* base = static_cast<uint8_t*>(const_cast<void*>(memory));
  const uint32_t first = start >> shift;
  for_pages(start, end, [&](uint32_t page) {
    table[page] = base + (static_cast<size_t>(page - first) << shift);
  });
}

// Fills the first entry with a null target and stops one short of the array, so that entry 63
// remains null and the walk in find_range ends. A null target leaves its entry free, and the next
// append takes it.
void append_range(cpumem_range* list, uint32_t start, uint32_t end, int is_function, void* target) {
  for (int i = 0; i < CPUMEM_RANGES - 1; ++i) {
    if (list[i].target != nullptr) continue;
    list[i].start = static_cast<int>(start);
    list[i].end = static_cast<int>(end);
    list[i].is_function = is_function;
    list[i].target = target;
    return;
  }
  // The list is full: the last entry stays the terminator.
}

// Flags whole pages but records the exact range. With 256-byte pages, installing 0xC010 to 0xC01F
// flags page 0xC0, so an access at 0xC000 also goes to the dispatcher, matches no range and ends
// as plain access. Later maps do not clear the flags: an installed range keeps its precedence
// until a bus function resets the slot.
void install(cpumem_width width, bool write, uint32_t start, uint32_t end, int is_function, void* target) {
  cpumem_space* s = cpumem_active;
  const int list = cpumem_list_index(width, write);
  for_pages(start, end, [&](uint32_t page) { s->ranged[list][page] = 1; });
  append_range(s->ranges[list], start, end, is_function, target);
}

void install_all(bool write, uint32_t start, uint32_t end, int is_function, void* target) {
  for (cpumem_width w : {CPUMEM_BYTE, CPUMEM_WORD, CPUMEM_DWORD}) install(w, write, start, end, is_function, target);
}

// Handlers are stored through the union's void pointer and called through its read or write
// member, which relies on function and object pointers having the same size and representation.
void* as_target(cpumem_read_handler h) { return reinterpret_cast<void*>(h); }
void* as_target(cpumem_write_handler h) { return reinterpret_cast<void*>(h); }

// The range of a list that holds `address`: the first in sorted order, or
// null when none does.
const cpumem_range* find_range(int list_index, uint32_t address) {
  // The early break is valid only on a list sorted by start, which is why cpumem_finish_map must
  // run after the installs. Where ranges overlap, the lower start wins: with 0x100-0x1FF and
  // 0x180-0x18F, address 0x185 gets the first. Comparing as unsigned keeps addresses from
  // 0x80000000 up in order although the fields are signed.
  for (const cpumem_range* r = cpumem_active->ranges[list_index]; r->target != nullptr; ++r) {
    if (static_cast<uint32_t>(r->start) > address) break;
    if (static_cast<uint32_t>(r->end) >= address) return r;
  }
  return nullptr;
}

// With 4 KB pages, address 0x12345 gives page 0x12 and offset 0x345. No bounds check is needed on
// the table, because the page number is masked to 4096 entries.
inline const uint8_t* plain_read_ptr(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  return s->read_pages[cpumem_page_of(s, address)] + (address & s->offset_mask);
}

// On an unmapped page this points into the shared block, so a value written there can be read back
// at the same offset of any other unmapped page, in either slot.
inline uint8_t* plain_write_ptr(uint32_t address) {
  const cpumem_space* s = cpumem_active;
  return s->write_pages[cpumem_page_of(s, address)] + (address & s->offset_mask);
}

// Counts from the range's start rather than from its page: for a range starting at 0xC010, address
// 0xC015 is byte 5 of the block. Only an access's first byte is matched against the range, so the
// block must also hold the remaining bytes of a word or dword that begins near the end.
inline uint8_t* range_memory(const cpumem_range* r, uint32_t address) {
  return r->memory + (address - static_cast<uint32_t>(r->start));
}

}  // namespace

cpumem_space* cpumem_active = &slots[0];

namespace {

// Until a driver sets a bus, both slots are a little-endian 16-bit bus over
// the unmapped block, so that no access meets an empty handler table.
const bool slots_ready = [] {
  // set_bus works through cpumem_active, so the pointer visits each slot in turn and is then put
  // back to slot 0, matching the initial active_slot.
  for (cpumem_space& s : slots) {
    cpumem_active = &s;
    set_bus(0, 8);
  }
  cpumem_active = &slots[0];
  return true;
}();

}  // namespace

void cpumem_select_cpu(int slot) {
  if (slot < 0 || slot >= CPUMEM_SLOTS) return;
  active_slot = slot;
  cpumem_active = &slots[slot];
}

int cpumem_current_cpu() { return active_slot; }

// Each of these shifts divides the bus's nominal address space into 256 pages, for example 2^24 /
// 2^16. The page mask is wider than that, so an address beyond the nominal space does not wrap: on
// a 16-bit bus 0x10000 is page 256, separate from page 0.
void cpumem_set_bus16_be() { set_bus(1, 8); }
void cpumem_set_bus16_le() { set_bus(0, 8); }
void cpumem_set_bus20_be() { set_bus(1, 12); }
void cpumem_set_bus20_le() { set_bus(0, 12); }
void cpumem_set_bus21_be() { set_bus(1, 13); }
void cpumem_set_bus24_be() { set_bus(1, 16); }
void cpumem_set_bus24_le() { set_bus(0, 16); }

void cpumem_map_fetch(uint32_t start, uint32_t end, const void* memory) {
  map_pages(cpumem_active->opcode_pages, start, end, memory);
  map_pages(cpumem_active->arg_pages, start, end, memory);
}

// Call this after cpumem_map_fetch when operands come from a different block than opcodes, since
// cpumem_map_fetch sets both tables and would overwrite this one.
void cpumem_map_arg(uint32_t start, uint32_t end, const void* memory) {
  map_pages(cpumem_active->arg_pages, start, end, memory);
}

void cpumem_map_read(uint32_t start, uint32_t end, const void* memory) {
  map_pages(cpumem_active->read_pages, start, end, memory);
}

void cpumem_map_write(uint32_t start, uint32_t end, void* memory) {
  map_pages(cpumem_active->write_pages, start, end, memory);
}

// Leaves the write pages as they are: straight after a bus reset, writes to these addresses land
// in the unmapped block and the ROM data stays unchanged.
void cpumem_map_rom(uint32_t start, uint32_t end, const void* memory) {
  cpumem_map_fetch(start, end, memory);
  cpumem_map_read(start, end, memory);
}

// Leaves the fetch pages alone, so code run from this region needs cpumem_map_code_ram instead.
void cpumem_map_ram(uint32_t start, uint32_t end, void* memory) {
  cpumem_map_read(start, end, memory);
  cpumem_map_write(start, end, memory);
}

void cpumem_map_code_ram(uint32_t start, uint32_t end, void* memory) {
  cpumem_map_rom(start, end, memory);
  cpumem_map_write(start, end, memory);
}

void cpumem_install_read(uint32_t start, uint32_t end, int is_function, void* target) {
  install_all(false, start, end, is_function, target);
}
void cpumem_install_read8(uint32_t start, uint32_t end, int is_function, void* target) {
  install(CPUMEM_BYTE, false, start, end, is_function, target);
}
void cpumem_install_read16(uint32_t start, uint32_t end, int is_function, void* target) {
  install(CPUMEM_WORD, false, start, end, is_function, target);
}
void cpumem_install_read32(uint32_t start, uint32_t end, int is_function, void* target) {
  install(CPUMEM_DWORD, false, start, end, is_function, target);
}
void cpumem_install_write(uint32_t start, uint32_t end, int is_function, void* target) {
  install_all(true, start, end, is_function, target);
}
void cpumem_install_write8(uint32_t start, uint32_t end, int is_function, void* target) {
  install(CPUMEM_BYTE, true, start, end, is_function, target);
}
void cpumem_install_write16(uint32_t start, uint32_t end, int is_function, void* target) {
  install(CPUMEM_WORD, true, start, end, is_function, target);
}
void cpumem_install_write32(uint32_t start, uint32_t end, int is_function, void* target) {
  install(CPUMEM_DWORD, true, start, end, is_function, target);
}

void cpumem_install_read(uint32_t start, uint32_t end, cpumem_read_handler handler) {
  install_all(false, start, end, 1, as_target(handler));
}
// On a little-endian bus the block given here answers byte reads only, so the same addresses also
// need cpumem_map_read for words and dwords to see it.
void cpumem_install_read(uint32_t start, uint32_t end, const void* memory) {
  install_all(false, start, end, 0, const_cast<void*>(memory));
}
void cpumem_install_read8(uint32_t start, uint32_t end, cpumem_read_handler handler) {
  install(CPUMEM_BYTE, false, start, end, 1, as_target(handler));
}
void cpumem_install_read16(uint32_t start, uint32_t end, cpumem_read_handler handler) {
  install(CPUMEM_WORD, false, start, end, 1, as_target(handler));
}
void cpumem_install_read32(uint32_t start, uint32_t end, cpumem_read_handler handler) {
  install(CPUMEM_DWORD, false, start, end, 1, as_target(handler));
}
void cpumem_install_write(uint32_t start, uint32_t end, cpumem_write_handler handler) {
  install_all(true, start, end, 1, as_target(handler));
}
void cpumem_install_write(uint32_t start, uint32_t end, void* memory) {
  install_all(true, start, end, 0, memory);
}
void cpumem_install_write8(uint32_t start, uint32_t end, cpumem_write_handler handler) {
  install(CPUMEM_BYTE, true, start, end, 1, as_target(handler));
}
void cpumem_install_write16(uint32_t start, uint32_t end, cpumem_write_handler handler) {
  install(CPUMEM_WORD, true, start, end, 1, as_target(handler));
}
void cpumem_install_write32(uint32_t start, uint32_t end, cpumem_write_handler handler) {
  install(CPUMEM_DWORD, true, start, end, 1, as_target(handler));
}

void cpumem_install_read8(uint32_t start, uint32_t end, const void* memory) {
  install(CPUMEM_BYTE, false, start, end, 0, const_cast<void*>(memory));
}
void cpumem_install_read16(uint32_t start, uint32_t end, const void* memory) {
  install(CPUMEM_WORD, false, start, end, 0, const_cast<void*>(memory));
}
void cpumem_install_read32(uint32_t start, uint32_t end, const void* memory) {
  install(CPUMEM_DWORD, false, start, end, 0, const_cast<void*>(memory));
}
void cpumem_install_write8(uint32_t start, uint32_t end, void* memory) {
  install(CPUMEM_BYTE, true, start, end, 0, memory);
}
void cpumem_install_write16(uint32_t start, uint32_t end, void* memory) {
  install(CPUMEM_WORD, true, start, end, 0, memory);
}
void cpumem_install_write32(uint32_t start, uint32_t end, void* memory) {
  install(CPUMEM_DWORD, true, start, end, 0, memory);
}

// A null handler returns port reads to the port array. Bus functions clear the handler, so set it
// after them.
void cpumem_set_port_read(cpumem_port_read_handler handler) { cpumem_active->port_read = handler; }
void cpumem_set_port_write(cpumem_port_write_handler handler) { cpumem_active->port_write = handler; }

void cpumem_finish_map() {
  for (cpumem_range* list : cpumem_active->ranges) {
    // Counts the used entries so that only those are sorted. The free ones have start 0 and would
    // otherwise move to the front, where their null target would end the list at once. For equal
    // starts the stable sort keeps install order, so the earlier install is found first.
    int count = 0;
    while (count < CPUMEM_RANGES && list[count].target != nullptr) ++count;
    std::stable_sort(list, list + count, [](const cpumem_range& a, const cpumem_range& b) {
      return static_cast<uint32_t>(a.start) < static_cast<uint32_t>(b.start);
    });
  }
}

size_t cpumem_state_size() { return sizeof(slots); }

// The buffer must hold cpumem_state_size() bytes. Neither the choice of active slot nor the
// contents of the unmapped block or of mapped memory are included, only the pointers to that
// memory.
void cpumem_save_state(void* buffer) {
  if (buffer) std::memcpy(buffer, slots, sizeof(slots));
}

// cpumem_active stays valid because the slots are overwritten in place; the slot that was active
// before the load is still active after it.
void cpumem_load_state(const void* buffer) {
  if (buffer) std::memcpy(slots, buffer, sizeof(slots));
}

// ---- Plain page access ---------------------------------------------------------

uint32_t cpumem_plain_read8(uint32_t address) { return *plain_read_ptr(address); }
uint32_t cpumem_plain_read16_be(uint32_t address) { return cpumem_load16_be(plain_read_ptr(address)); }
uint32_t cpumem_plain_read16_le(uint32_t address) { return cpumem_load16_le(plain_read_ptr(address)); }
uint32_t cpumem_plain_read32_be(uint32_t address) { return cpumem_load32_be(plain_read_ptr(address)); }
uint32_t cpumem_plain_read32_le(uint32_t address) { return cpumem_load32_le(plain_read_ptr(address)); }

void cpumem_plain_write8(uint32_t address, uint32_t value) {
  *plain_write_ptr(address) = static_cast<uint8_t>(value);
}
void cpumem_plain_write16_be(uint32_t address, uint32_t value) { cpumem_store16_be(plain_write_ptr(address), value); }
void cpumem_plain_write16_le(uint32_t address, uint32_t value) { cpumem_store16_le(plain_write_ptr(address), value); }
void cpumem_plain_write32_be(uint32_t address, uint32_t value) { cpumem_store32_be(plain_write_ptr(address), value); }
void cpumem_plain_write32_le(uint32_t address, uint32_t value) { cpumem_store32_le(plain_write_ptr(address), value); }

// ---- Range dispatchers -----------------------------------------------------------
// A memory range serves byte accesses in either byte order and word/dword
// accesses of a big-endian bus; on a little-endian bus a word or dword access
// inside a memory range is made by plain page access.

uint32_t cpumem_range_read8(uint32_t address) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_BYTE, false), address);
  if (!r) return cpumem_plain_read8(address);
  // The handler's result is passed on at full width; cpumem_read8 cuts it to a byte for the cores.
  if (r->is_function) return r->read(address);
  return *range_memory(r, address);
}

uint32_t cpumem_range_read16_be(uint32_t address) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_WORD, false), address);
  if (!r) return cpumem_plain_read16_be(address);
  if (r->is_function) return r->read(address);
  return cpumem_load16_be(range_memory(r, address));
}

uint32_t cpumem_range_read16_le(uint32_t address) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_WORD, false), address);
  // A handler returns the word as a number, so no byte order is applied to it; swapping concerns
  // only bytes taken from memory.
  if (r && r->is_function) return r->read(address);
  return cpumem_plain_read16_le(address);
}

uint32_t cpumem_range_read32_be(uint32_t address) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_DWORD, false), address);
  if (!r) return cpumem_plain_read32_be(address);
  if (r->is_function) return r->read(address);
  return cpumem_load32_be(range_memory(r, address));
}

uint32_t cpumem_range_read32_le(uint32_t address) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_DWORD, false), address);
  if (r && r->is_function) return r->read(address);
  return cpumem_plain_read32_le(address);
}

void cpumem_range_write8(uint32_t address, uint32_t value) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_BYTE, true), address);
  if (!r) return cpumem_plain_write8(address, value);
  if (r->is_function) return r->write(address, value);
  *range_memory(r, address) = static_cast<uint8_t>(value);
}

void cpumem_range_write16_be(uint32_t address, uint32_t value) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_WORD, true), address);
  if (!r) return cpumem_plain_write16_be(address, value);
  // cpumem_write16 already passes a 16-bit value; the mask does the same for a direct caller, so
  // 0x12345678 reaches the handler as 0x5678.
  if (r->is_function) return r->write(address, value & 0xFFFF);
  cpumem_store16_be(range_memory(r, address), value);
}

void cpumem_range_write16_le(uint32_t address, uint32_t value) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_WORD, true), address);
  if (r && r->is_function) return r->write(address, value);
  cpumem_plain_write16_le(address, value);
}

// A dword write is not split into narrower ones: a handler gets one call with all 32 bits, and
// ranges installed only for bytes or words are not consulted.
void cpumem_range_write32_be(uint32_t address, uint32_t value) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_DWORD, true), address);
  if (!r) return cpumem_plain_write32_be(address, value);
  if (r->is_function) return r->write(address, value);
  cpumem_store32_be(range_memory(r, address), value);
}

// When no handler takes the write, the low byte goes first: 0x11223344 is stored as 44 33 22 11 in
// the write page.
void cpumem_range_write32_le(uint32_t address, uint32_t value) {
  const cpumem_range* r = find_range(cpumem_list_index(CPUMEM_DWORD, true), address);
  if (r && r->is_function) return r->write(address, value);
  cpumem_plain_write32_le(address, value);
}
