/*
 * Gives each kind of MSX slot its view of the Z80's address space, along two separate paths. Data
 * reads and writes call the slot's Read and Write, which work out the place from the current bank
 * registers on each access. Opcode fetches go through blocks that Map installs, so a slot that
 * changes a bank must map it again, and may do so only while its page shows that slot. ROM images
 * without bank registers, banked cartridges and the SCC+ cartridge share the bank arithmetic of
 * RomSlot, and whatever has no memory behind it answers with the open-bus value.
 */
#include "drivers/msx/msx_slots.h"

#include <array>

#include "cpu/env/cpumem.h"
#include "sound/chips/dac.h"
#include "sound/chips/k051649.h"

namespace msx {

namespace {
constexpr std::array<uint8_t, kPageSize> kOpenBusPage = [] {
  std::array<uint8_t, kPageSize> page{};
  for (uint8_t& b : page) b = kOpenBus;
  return page;
}();
}  // namespace

// The array lives as long as the program, so the fetch map may keep this pointer. It stands in for
// an 8 KB window as well as for a whole page.
const uint8_t* OpenBusPage() { return kOpenBusPage.data(); }

}  // namespace msx

using msx::kPageSize;
using msx::kWindowSize;

// ---- MSXSlot -------------------------------------------------------------------

uint8_t MSXSlot::ReadSub(int, uint16_t address) { return Read(address); }
// A slot that is not expanded ignores the sub-slot number; ExpSlot overrides both calls.
void MSXSlot::WriteSub(int, uint16_t address, uint8_t value) { Write(address, value); }

// Without a slot table the slot counts as shown on every page, so bank changes always reach the
// fetch map.
bool MSXSlot::Shows(int page) const {
  return !place_.slot_of_page || place_.slot_of_page[page & 3] == place_.primary;
}

void MSXSlot::MapFetch(uint16_t start, uint32_t length, const uint8_t* block) {
  // The end address is inclusive. The sum is wider than 16 bits, so page 3 gives 0xC000 + 0x4000 -
  // 1 = 0xFFFF without wrapping.
  cpumem_map_fetch(start, start + length - 1, block);
}

// ---- RamSlot -------------------------------------------------------------------

void RamSlot::Map(int page) {
  const uint16_t start = static_cast<uint16_t>(page * kPageSize);
  MapFetch(start, kPageSize, ram_ + Offset(start));
}

// ---- ExpSlot -------------------------------------------------------------------

void ExpSlot::Map(int page) {
  MSXSlot* slot = sub_[sub_of_page_[page & 3]];
  if (slot)
    slot->Map(page);
  else
    MapFetch(static_cast<uint16_t>(page * kPageSize), kPageSize, msx::OpenBusPage());
}

uint8_t ExpSlot::Read(uint16_t address) {
  // The register reads back inverted: after a write of 0x04 it gives 0xFB. The slot-call trap
  // inverts it again before changing one page's field.
  if (address == kSubSlotRegister) return static_cast<uint8_t>(~register_);
  MSXSlot* slot = PageSlot(address);
  return slot ? slot->Read(address) : msx::kOpenBus;
}

void ExpSlot::Write(uint16_t address, uint8_t value) {
  if (address == kSubSlotRegister) {
    // Reads follow at once; fetches at the next Map of the page.
    register_ = value;
    // Two bits for each page, page 0 lowest: 0x08 puts page 1 on sub-slot 2 and the others on 0.
    for (int page = 0; page < 4; ++page) sub_of_page_[page] = (value >> (2 * page)) & 3;
    return;
  }
  if (MSXSlot* slot = PageSlot(address)) slot->Write(address, value);
}

// Reaches the named sub-slot directly, whatever the register selects, so the selection need not
// change for the access.
uint8_t ExpSlot::ReadSub(int sub, uint16_t address) {
  MSXSlot* slot = sub_[sub & 3];
  return slot ? slot->Read(address) : msx::kOpenBus;
}

void ExpSlot::WriteSub(int sub, uint16_t address, uint8_t value) {
  if (MSXSlot* slot = sub_[sub & 3]) slot->Write(address, value);
}

// ---- RomSlot -------------------------------------------------------------------

size_t RomSlot::BankOffset(uint32_t bank, uint32_t bank_size) const {
  // Bank numbers wrap at the count of whole banks; a partial bank at the end is left out. With 128
  // KB and 8 KB banks there are 16, so bank 17 gives offset 0x2000. Zero banks would make the
  // modulo divide by zero.
  const size_t banks = size_ / bank_size;
  return banks ? (bank % banks) * bank_size : 0;
}

const uint8_t* RomSlot::Bank(uint32_t bank, uint32_t bank_size) const {
  return HasBanks(bank_size) ? data_ + BankOffset(bank, bank_size) : msx::OpenBusPage();
}

void RomSlot::Map(int page) {
  const size_t start = static_cast<size_t>(page & 3) * kPageSize;
  // A page is mapped only when the image fills it completely, so the block never runs past the end
  // of the data. Page 3 never shows the ROM.
  const bool covered = page < 3 && start + kPageSize <= size_;
  MapFetch(static_cast<uint16_t>(start), kPageSize, covered ? data_ + start : msx::OpenBusPage());
}

uint8_t RomSlot::Read(uint16_t address) { return address < 0xC000 ? At(address) : msx::kOpenBus; }

// ---- WindowedRomSlot -----------------------------------------------------------

void WindowedRomSlot::MapWindow(int window) {
  MapFetch(static_cast<uint16_t>(0x4000 + window * kWindowSize), kWindowSize, Bank(BankNumber(bank_[window]), kWindowSize));
}

void WindowedRomSlot::Map(int page) {
  if (page == 1 || page == 2) {
    // Page 1 holds windows 0 and 1, page 2 windows 2 and 3.
    MapWindow(2 * (page - 1));
    MapWindow(2 * (page - 1) + 1);
  } else {
    MapFetch(static_cast<uint16_t>(page * kPageSize), kPageSize, msx::OpenBusPage());
  }
}

uint8_t WindowedRomSlot::Read(uint16_t address) {
  if (address < 0x4000 || address >= 0xC000 || !HasBanks(kWindowSize)) return msx::kOpenBus;
  const int window = WindowOf(address);
  return data_[BankOffset(BankNumber(bank_[window]), kWindowSize) + (address & 0x1FFF)];
}

void WindowedRomSlot::SetBank(int window, uint8_t value) {
  if (bank_[window] == value) return;
  // The number is stored even when the page shows another slot; Map picks it up when this slot
  // returns. Mapping at once would replace that other slot's fetches.
  bank_[window] = value;
  // Window 0 and 1 lie in page 1, 2 and 3 in page 2.
  if (Shows(1 + window / 2)) MapWindow(window);
}

// ---- Konami4Slot ---------------------------------------------------------------

void Konami4Slot::Write(uint16_t address, uint8_t value) {
  if (address >= 0x5000 && address <= 0x5FFF) {
    if (dac_) dac_->WriteUnsigned8(value);
    return;
  }
  switch (address) {
    case 0x6000: SetBank(1, value); break;
    case 0x8000: SetBank(2, value); break;
    case 0xA000: SetBank(3, value); break;
    default: break;  // bank 0 stays 0
  }
}

// ---- Konami5Slot ---------------------------------------------------------------

uint8_t Konami5Slot::Read(uint16_t address) {
  if (InSccWindow(address)) return scc_ ? scc_->Read(address & 0xFF) : msx::kOpenBus;
  return WindowedRomSlot::Read(address);
}

void Konami5Slot::Write(uint16_t address, uint8_t value) {
  if (InSccWindow(address)) {
    if (scc_) scc_->Write(address, value);
    return;
  }
  // Bank registers at 0x5000, 0x7000, 0x9000 and 0xB000, 2 KB each.
  const uint16_t p = static_cast<uint16_t>(address - 0x5000);
  // Only the first 2 KB of each 8 KB step pass. Addresses below 0x5000 wrap to large values and
  // are stopped here or by the test of n: 0x4000 becomes 0xF000 and fails here, 0x1000 becomes
  // 0xC000 and gives n = 6.
  if (p & 0x1800) return;
  const int n = p >> 13;
  if (n > 3) return;
  if (n == 2) {
    // Only the low six bits count, so 0xBF enables the SCC as 0x3F does.
    const bool enable = (value & 0x3F) == 0x3F;
    if (enable != scc_enabled_) {
      scc_enabled_ = enable;
      if (scc_) scc_->SetEnabled(enable);
    }
    if (enable) return;  // the bank stays while the SCC shows
  }
  SetBank(n, value);
}

// ---- Ascii8Slot ----------------------------------------------------------------

void Ascii8Slot::Write(uint16_t address, uint8_t value) {
  if (address < 0x6000 || address > 0x7FFF) return;
  // Four registers of 2 KB each: 0x6800 sets window 1, 0x7800 window 3.
  SetBank((address - 0x6000) >> 11, value);
}

// ---- Ascii16Slot ---------------------------------------------------------------

void Ascii16Slot::Map(int page) {
  const uint16_t start = static_cast<uint16_t>(page * kPageSize);
  if (page == 1 || page == 2)
    MapFetch(start, kPageSize, Bank(bank_[page - 1], kPageSize));
  else
    MapFetch(start, kPageSize, msx::OpenBusPage());
}

uint8_t Ascii16Slot::Read(uint16_t address) {
  if (address < 0x4000 || address >= 0xC000 || !HasBanks(kPageSize)) return msx::kOpenBus;
  return data_[BankOffset(bank_[(address - 0x4000) >> 14], kPageSize) + (address & 0x3FFF)];
}

void Ascii16Slot::Write(uint16_t address, uint8_t value) {
  int index;
  if (address >= 0x6000 && address <= 0x6FFF)
    index = 0;
  else if (address >= 0x7000 && address <= 0x7FFF)
    index = 1;
  else
    return;
  if (bank_[index] == value) return;
  bank_[index] = value;
  // Register 0 serves page 1, register 1 page 2.
  if (Shows(index + 1)) Map(index + 1);
}

// ---- SccpSlot ------------------------------------------------------------------

bool SccpSlot::InSccWindow(uint16_t address) const {
  // The mode moves the SCC registers: in SCC+ mode they need bit 7 of bank 3, otherwise 0x3F in
  // the low six bits of bank 2.
  if (scc_plus_) return address >= 0xB800 && address <= 0xBFFF && (bank_[3] & 0x80);
  return address >= 0x9800 && address <= 0x9FFF && (bank_[2] & 0x3F) == 0x3F;
}

uint8_t SccpSlot::Read(uint16_t address) {
  if (InSccWindow(address)) return scc_ ? scc_->Read(address & 0xFF) : msx::kOpenBus;
  return WindowedRomSlot::Read(address);
}

void SccpSlot::WriteMode(uint8_t value) {
  mode_ = value;
  scc_plus_ = (value & 0x20) != 0;
  // Bit 4 makes all four windows writable, whatever the other bits say.
  if (value & 0x10) {
    for (bool& w : writable_) w = true;
    return;
  }
  writable_[0] = (value & 0x01) != 0;
  writable_[1] = (value & 0x02) != 0;
  // Window 2 needs bit 2 and SCC+ mode together: 0x25 opens windows 0 and 2, 0x05 only window 0.
  writable_[2] = (value & 0x24) == 0x24;
  writable_[3] = false;
}

void SccpSlot::Write(uint16_t address, uint8_t value) {
  // Tested first because these two addresses also lie inside the SCC+ register window, which would
  // otherwise swallow the mode write.
  if (address == 0xBFFE || address == 0xBFFF) {
    WriteMode(value);
    return;
  }
  if (InSccWindow(address)) {
    if (scc_) scc_->Write(address, value);
    return;
  }
  if (address < 0x4000 || address >= 0xC000) return;
  const int window = WindowOf(address);
  // A writable window takes the byte as RAM, so bank registers at its addresses cannot be reached
  // until the mode closes it.
  if (writable_[window]) {
    ram_[BankOffset(BankNumber(bank_[window]), kWindowSize) + (address & 0x1FFF)] = value;
    return;
  }
  if (address < 0x5000) return;
  // 0x5000-0x6FFF register 0, 0x7000-0x8FFF 1, 0x9000-0xAFFF 2, 0xB000- 3.
  SetBank((address - 0x5000) >> 13, value);
}
