// The bus: sixteen 4 KB pages. A page with one record calls that record's
// operation for every address; a page with more goes through the range
// dispatcher, which tries the page's records newest first.
#include "players/nesgb/cpu/core.h"

namespace {

NsfMemoryHandler* read_ranges[16];
NsfMemoryHandler* write_ranges[16];

uint8_t read_nothing(uint32_t) { return 0; }
void write_nothing(uint32_t, uint8_t) {}

uint8_t dispatch_read(uint32_t address) {
  for (NsfMemoryHandler* h = read_ranges[(address >> 12) & 15]; h; h = h->link) {
    if (h->first <= address && address <= h->last) return h->read(address);
  }
  return 0;
}

void dispatch_write(uint32_t address, uint8_t value) {
  for (NsfMemoryHandler* h = write_ranges[(address >> 12) & 15]; h; h = h->link) {
    if (h->first <= address && address <= h->last) {
      h->write(address, value);
      return;
    }
  }
}

// Pushes the record onto its page's list; the first record of a page serves
// the page directly, later ones put the page behind the dispatcher.
template <class Fn>
void install(NsfMemoryHandler* h, NsfMemoryHandler** ranges, Fn* page_ops, Fn own, Fn dispatcher) {
  const uint32_t page = (h->first >> 12) & 15;
  h->link = ranges[page];
  ranges[page] = h;
  page_ops[page] = h->link ? dispatcher : own;
}

}  // namespace

void nsf_cpu_clear_handlers() {
  NsfCpu& cpu = nsf_cpu();
  for (int page = 0; page < 16; ++page) {
    cpu.read[page] = read_nothing;
    cpu.write[page] = write_nothing;
    read_ranges[page] = nullptr;
    write_ranges[page] = nullptr;
  }
}

void nsf_cpu_add_read_handlers(NsfMemoryHandler* table) {
  for (NsfMemoryHandler* h = table; h->read; ++h) {
    install(h, read_ranges, nsf_cpu().read, h->read, &dispatch_read);
  }
}

void nsf_cpu_add_write_handlers(NsfMemoryHandler* table) {
  for (NsfMemoryHandler* h = table; h->write; ++h) {
    install(h, write_ranges, nsf_cpu().write, h->write, &dispatch_write);
  }
}

namespace {
// Until the first load the bus answers 0 and ignores writes.
[[maybe_unused]] const bool bus_ready = (nsf_cpu_clear_handlers(), true);
}  // namespace
