// The NSF memory map: work RAM, the picture processor's status register,
// cartridge RAM, the eight program windows and the bank registers.
#include <array>
#include <cstring>
#include <new>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "players/nesgb/nsf_engine.h"
#include "players/nesgb/nsf_player.h"

namespace {

constexpr uint32_t kRamSize = 0x800;
constexpr uint32_t kCartSize = 0x2000;
constexpr uint32_t kFirstBankRegister = 0x5FF6;  // 0x5FF6-0x5FF7 cartridge RAM
constexpr uint32_t kWindowRegister = 0x5FF8;     // 0x5FF8-0x5FFF windows

struct Memory {
  uint8_t ram[kRamSize];
  uint8_t cart[kCartSize];
  uint8_t fill[NSF_PAGE_SIZE];  // what a window shows when its bank does not exist
  uint8_t* windows[8];          // 0x8000-0xFFFF, 4 KB each
  uint8_t status_toggle;        // reads of 0x2002

  uint8_t* image = nullptr;  // the program data, a whole number of pages (+8 bytes)
  uint32_t pages = 0;
  int bank_mode = NSF_BANKS_PLAIN;
  NsfRomReadHook rom_read_hook = nullptr;
  bool rom_reads_watched = false;  // the watched pages' records are on the bus
};

Memory mem;

uint8_t* image_page(uint32_t bank) {
  return bank < mem.pages ? mem.image + size_t(bank) * NSF_PAGE_SIZE : nullptr;
}

void show_fill_everywhere() {
  for (uint8_t*& w : mem.windows) w = mem.fill;
}

// ---- Handlers ---------------------------------------------------------------------

uint8_t ram_read(uint32_t address) { return mem.ram[address & (kRamSize - 1)]; }
void ram_write(uint32_t address, uint8_t value) { mem.ram[address & (kRamSize - 1)] = value; }

// The status register reads 0xFF the first time and 0x7F the next 255 times,
// so that programs waiting for vertical blank see it now and then.
uint8_t status_read(uint32_t address) {
  if ((address & 7) != 2) return 0xFF;
  return mem.status_toggle++ == 0 ? 0xFF : 0x7F;
}

uint8_t cart_read(uint32_t address) { return mem.cart[(address - 0x6000) & (kCartSize - 1)]; }
void cart_write(uint32_t address, uint8_t value) {
  mem.cart[(address - 0x6000) & (kCartSize - 1)] = value;
}

uint8_t window_read(uint32_t address) {
  return mem.windows[((address >> 12) - 8) & 7][address & 0xFFF];
}
// 0x8000-0xBFFF with a ROM read hook installed.
uint8_t hooked_window_read(uint32_t address) {
  const uint8_t value = window_read(address);
  if (mem.rom_read_hook) mem.rom_read_hook(value);
  return value;
}
// FDS images write into the page their window shows.
void window_write(uint32_t address, uint8_t value) {
  mem.windows[((address >> 12) - 8) & 7][address & 0xFFF] = value;
}

// A lone record serves its whole page, so the registers check their range.
void bank_register_write(uint32_t address, uint8_t value) {
  if (address >= kFirstBankRegister && address <= 0x5FFF) nsf_memory_bank_write(address, value);
}

// The tables hold one record per 4 KB page; pages first..first + count - 1
// with one operation, then the table's end.
template <size_t N>
constexpr std::array<NsfMemoryHandler, N + 1> pages(uint32_t first, NsfReadFn read, NsfWriteFn write) {
  std::array<NsfMemoryHandler, N + 1> t{};
  for (uint32_t i = 0; i < N; ++i) {
    const uint32_t base = (first + i) << 12;
    t[i] = {base, base | 0xFFF, read, write, nullptr};
  }
  return t;
}

NsfMemoryHandler low_reads[] = {
    {0x0000, 0x0FFF, ram_read, nullptr, nullptr},
    {0x1000, 0x1FFF, ram_read, nullptr, nullptr},
    {0x2000, 0x2007, status_read, nullptr, nullptr},
    {0x6000, 0x6FFF, cart_read, nullptr, nullptr},
    {0x7000, 0x7FFF, cart_read, nullptr, nullptr},
    {},
};
// 0x8000-0xFFFF.
std::array<NsfMemoryHandler, 9> window_reads = pages<8>(8, window_read, nullptr);
// 0x8000-0xBFFF when the ROM reads are watched.
std::array<NsfMemoryHandler, 5> hooked_window_reads = pages<4>(8, hooked_window_read, nullptr);

NsfMemoryHandler ram_writes[] = {
    {0x0000, 0x0FFF, nullptr, ram_write, nullptr},
    {0x1000, 0x1FFF, nullptr, ram_write, nullptr},
    {0x6000, 0x6FFF, nullptr, cart_write, nullptr},
    {0x7000, 0x7FFF, nullptr, cart_write, nullptr},
    {},
};
// FDS images only.
std::array<NsfMemoryHandler, 9> window_writes = pages<8>(8, nullptr, window_write);

NsfMemoryHandler bank_table[] = {
    {kFirstBankRegister, 0x5FFF, nullptr, bank_register_write, nullptr},
    {},
};

// The windows stop pointing into the image before it is freed.
void free_image() {
  delete[] mem.image;
  mem.image = nullptr;
  mem.pages = 0;
  show_fill_everywhere();
}

NsfResetHandler reset_table[] = {
    {NSF_PRIORITY_BANKS, nsf_memory_bank_setup, nullptr},
    {},
};
NsfTerminateHandler terminate_record = {free_image, nullptr};

// Bank writes for the pages from the load page L up to `last`, showing the
// image from its load page on in order; registers below 0x5FF6 do not exist.
void map_from_load_page(uint32_t load_page, uint32_t last) {
  for (uint32_t p = load_page; p <= last; ++p) {
    const uint32_t reg = 0x5FF0 + p;
    if (reg >= kFirstBankRegister) nsf_memory_bank_write(reg, p - load_page);
  }
}

}  // namespace

bool nsf_memory_load(const uint8_t* image, uint32_t size, const uint8_t* header) {
  const uint32_t offset = (header[NSF_HEADER_LOAD] | (header[NSF_HEADER_LOAD + 1] << 8)) & 0xFFF;
  const uint64_t data = uint64_t(size) - NSF_HEADER_SIZE;
  const uint64_t bytes = (data + offset + 0xFFF) & ~uint64_t(0xFFF);
  free_image();
  mem.image = new (std::nothrow) uint8_t[bytes + 8]();
  if (!mem.image) return false;
  mem.pages = static_cast<uint32_t>(bytes / NSF_PAGE_SIZE);
  std::memcpy(mem.image + offset, image + NSF_HEADER_SIZE, data);
  return true;
}

uint32_t nsf_memory_page_count() { return mem.pages; }

// The watched pages' records go in front of the plain ones, so the hook
// costs nothing while no device asks for it.
void nsf_memory_set_rom_read_hook(NsfRomReadHook hook) {
  mem.rom_read_hook = hook;
  if (!hook || mem.rom_reads_watched) return;
  nsf_cpu_add_read_handlers(hooked_window_reads.data());
  mem.rom_reads_watched = true;
}

void nsf_memory_install(int bank_mode, bool fds_writes) {
  mem.bank_mode = bank_mode;
  mem.rom_read_hook = nullptr;
  mem.rom_reads_watched = false;
  nsf_add_reset_handlers(reset_table);
  nsf_add_terminate_handler(&terminate_record);
  nsf_cpu_add_read_handlers(low_reads);
  nsf_cpu_add_read_handlers(window_reads.data());
  nsf_cpu_add_write_handlers(ram_writes);
  if (fds_writes) nsf_cpu_add_write_handlers(window_writes.data());
  if (bank_mode != NSF_BANKS_PLAIN) nsf_cpu_add_write_handlers(bank_table);
}

void nsf_memory_clear() {
  std::memset(mem.ram, 0, sizeof mem.ram);
  std::memset(mem.cart, 0, sizeof mem.cart);
  std::memset(mem.fill, 0, sizeof mem.fill);
  mem.status_toggle = 0;
  show_fill_everywhere();
}

// Cartridge RAM pages receive a copy of the image page (later writes stay in
// the copy); windows show the image page itself.
void nsf_memory_bank_write(uint32_t reg, uint32_t bank) {
  uint8_t* page = image_page(bank);
  if (reg < kWindowRegister) {
    uint8_t* cart = mem.cart + (reg - kFirstBankRegister) * NSF_PAGE_SIZE;
    if (page) {
      std::memcpy(cart, page, NSF_PAGE_SIZE);
    } else {
      std::memset(cart, 0, NSF_PAGE_SIZE);
    }
  } else {
    mem.windows[reg - kWindowRegister] = page ? page : mem.fill;
  }
}

void nsf_memory_bank_setup() {
  const uint8_t* header = nsf_get_header();
  std::memset(mem.ram, 0, sizeof mem.ram);
  // No image has 65536 pages: every page 0x6000-0xFFFF starts empty.
  for (uint32_t page = 6; page < 16; ++page) nsf_memory_bank_write(kFirstBankRegister + page - 6, 65536);

  const uint32_t load_page = header[NSF_HEADER_LOAD + 1] >> 4;
  if (mem.bank_mode == NSF_BANKS_PLAIN) {
    map_from_load_page(load_page, 15);
    return;
  }
  if (header[NSF_HEADER_LOAD + 1] < 0x80) map_from_load_page(load_page, 7);
  if (mem.bank_mode == NSF_BANKS_FDS) {
    nsf_memory_bank_write(kFirstBankRegister, header[NSF_HEADER_BANKS + 6]);
    nsf_memory_bank_write(kFirstBankRegister + 1, header[NSF_HEADER_BANKS + 7]);
  }
  for (uint32_t w = 0; w < 8; ++w) nsf_memory_bank_write(kWindowRegister + w, header[NSF_HEADER_BANKS + w]);
}
