// A stand-in for the PCI access library with one ROMEO card: its
// configuration space, its registers with the chips' status and FIFO
// counter, and a record of every register access.
#include <mutex>
#include <vector>

#include "tests/hwout/fakes/fake_control.h"

namespace {

std::mutex mutex;
FakePciCard card;
std::vector<FakePciAccess> log;
uint64_t (*counter_fn)(void*) = nullptr;
void* counter_context = nullptr;

struct Registers {
  uint32_t opm_control = 0, opna_control = 0, card_word = 0;
  uint32_t fifo = 0;           // counts the bytes passed on to the YM2151
  uint32_t fifo_pending = 0;   // OPM bytes not yet passed on
  uint32_t fifo_reads = 0;     // counter reads since it last moved
  uint32_t opm_indicator_reads = 0, opna_indicator_reads = 0;
} regs;

uint32_t base() { return card.base_register & ~0xFu; }

void record(char op, uint8_t width, uint32_t address, uint32_t value) {
  const uint32_t offset = address - base();
  const uint64_t counter = counter_fn ? counter_fn(counter_context) : 0;
  if (!log.empty()) {
    FakePciAccess& last = log.back();
    if (op == 'r' && last.op == 'r' && last.width == width && last.offset == offset && last.value == value) {
      ++last.repeats;
      return;
    }
  }
  log.push_back({op, width, offset, value, counter, 1});
}

// Bit 31 of a control word toggles on every read while the selected crystal
// runs (bit 0: the second crystal) and the chip is out of reset.
uint32_t control_read(uint32_t word, int second_fitted, uint32_t& reads) {
  const bool runs = (word & 0x80) && (!(word & 1) || second_fitted);
  const uint32_t indicator = runs && (++reads & 1) ? 0x80000000u : 0;
  return (word & 0x7FFFFFFF) | indicator;
}

}  // namespace

FAKE_EXPORT uint32_t _pciConfigReadLong(uint32_t address, uint8_t offset) {
  std::lock_guard<std::mutex> g(mutex);
  if (address != card.config_address) return 0xFFFFFFFF;  // nothing at this address
  if (offset == 0x00) return card.device_id;
  if (offset == 0x14) return card.base_register;
  return 0;
}

FAKE_EXPORT uint32_t _MemReadLong(uint32_t address) {
  std::lock_guard<std::mutex> g(mutex);
  uint32_t v = 0xFFFFFFFF;
  switch (address - base()) {
    case 0x10:
      if (!card.opm_fifo_stuck && regs.fifo_pending > 0 && ++regs.fifo_reads >= 3) {
        regs.fifo = (regs.fifo + 1) & 0x1FF;
        --regs.fifo_pending;
        regs.fifo_reads = 0;
      }
      v = regs.fifo;
      break;
    case 0x18: v = regs.card_word; break;
    case 0x1C: v = control_read(regs.opm_control, card.x3_fitted, regs.opm_indicator_reads); break;
    case 0x11C: v = control_read(regs.opna_control, card.x2_fitted, regs.opna_indicator_reads); break;
  }
  record('r', 4, address, v);
  return v;
}

FAKE_EXPORT void _MemWriteLong(uint32_t address, uint32_t value) {
  std::lock_guard<std::mutex> g(mutex);
  switch (address - base()) {
    case 0x10:
      if (value == 0x80000000u) regs.fifo = regs.fifo_pending = regs.fifo_reads = 0;
      break;
    case 0x18: regs.card_word = value; break;
    case 0x1C: regs.opm_control = value; break;
    case 0x11C: regs.opna_control = value; break;
  }
  record('w', 4, address, value);
}

FAKE_EXPORT uint8_t _MemReadChar(uint32_t address) {
  std::lock_guard<std::mutex> g(mutex);
  uint8_t v = 0xFF;
  switch (address - base()) {
    case 0x04:  // YM2151 status: an empty socket reads 0xFF, a chip in reset too
      if (card.opm_fitted && (regs.opm_control & 0x80)) v = card.opm_fifo_stuck ? 0x80 : 0x00;
      break;
    case 0x100: v = card.opna_stuck_busy ? 0x80 : 0x00; break;
  }
  record('r', 1, address, v);
  return v;
}

#ifndef FAKE_PARTIAL  // the partial library lacks this entry
FAKE_EXPORT void _MemWriteChar(uint32_t address, uint8_t value) {
  std::lock_guard<std::mutex> g(mutex);
  const uint32_t offset = address - base();
  if (offset == 0x00 || offset == 0x04) ++regs.fifo_pending;
  record('w', 1, address, value);
}
#endif

FAKE_EXPORT void FakePci_Setup(const FakePciCard* c) {
  std::lock_guard<std::mutex> g(mutex);
  card = *c;
  regs = Registers{};
  log.clear();
}

FAKE_EXPORT void FakePci_SetCounter(uint64_t (*fn)(void*), void* context) {
  std::lock_guard<std::mutex> g(mutex);
  counter_fn = fn;
  counter_context = context;
}

FAKE_EXPORT size_t FakePci_Count() {
  std::lock_guard<std::mutex> g(mutex);
  return log.size();
}

FAKE_EXPORT const FakePciAccess* FakePci_Access(size_t i) {
  std::lock_guard<std::mutex> g(mutex);
  return i < log.size() ? &log[i] : nullptr;
}

FAKE_EXPORT void FakePci_Clear() {
  std::lock_guard<std::mutex> g(mutex);
  log.clear();
}
