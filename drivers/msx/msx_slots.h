// The memory side of the emulated MSX: what answers in each primary slot
// (and in the sub-slots of the expanded slot 0), the memory-mapped RAM and
// the cartridge mappers.
//
// A slot answers data reads and writes over the whole 64 KB (the machine
// routes every data access of the Z80 to the object of the page's primary
// slot) and sets the Z80's opcode-fetch pages for a 16 KB page when it is
// selected there (`Map`). Fetches therefore follow a slot change only when
// `Map` runs: a primary slot change, a mapper bank write, a RAM page
// register write.
//
// Every image is kept with its size: a bank number past the end of an image
// wraps inside it, and a page or window that the image does not cover reads
// 0xFF and fetches from a block of 0xFF. A cartridge slot without an image
// answers 0xFF everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

class ssDAC;
class ss051649;

namespace msx {

constexpr uint32_t kPageSize = 0x4000;    // 16 KB: one of the four pages
constexpr uint32_t kWindowSize = 0x2000;  // 8 KB: a bank window of the mappers
constexpr uint32_t kRamSize = 0x40000;    // 256 KB: 16 segments
constexpr uint32_t kRamSegments = kRamSize / kPageSize;
constexpr uint8_t kOpenBus = 0xFF;

// 16 KB of 0xFF: what the Z80 fetches from a page nothing covers.
const uint8_t* OpenBusPage();

// Where a slot is selected: the machine's page-to-primary-slot table and the
// slot's own primary number. A slot only remaps its fetch pages while it is
// the one a page shows.
struct SlotPlace {
  const uint8_t* slot_of_page = nullptr;
  int primary = -1;
};

}  // namespace msx

// ---- msx_slots.cpp -----------------------------------------------------------

class MSXSlot {
 public:
  virtual void Map(int page) = 0;
  virtual uint8_t Read(uint16_t address) = 0;
  virtual void Write(uint16_t address, uint8_t value) = 0;
  // The expanded slot picks the sub-slot; every other slot ignores it.
  virtual uint8_t ReadSub(int sub, uint16_t address);
  virtual void WriteSub(int sub, uint16_t address, uint8_t value);
  virtual ~MSXSlot() = default;

  void SetPlace(const msx::SlotPlace& place) { place_ = place; }
  // Whether `page` shows this slot (true for a slot no machine placed, such
  // as the sub-slots, which the expanded slot maps).
  bool Shows(int page) const;

 protected:
  // Opcode fetches of 0x2000 or 0x4000 bytes from `start` come from `block`.
  static void MapFetch(uint16_t start, uint32_t length, const uint8_t* block);

 private:
  msx::SlotPlace place_;
};

// The memory-mapped RAM of primary slot 3: the page registers (ports
// 0xFC-0xFF) pick one of the 16 segments for each page. A register value of
// 16 or more wraps to its segment modulo 16.
class RamSlot : public MSXSlot {
 public:
  explicit RamSlot(uint8_t* ram) : ram_(ram) {}
  void Map(int page) override;
  uint8_t Read(uint16_t address) override { return ram_[Offset(address)]; }
  void Write(uint16_t address, uint8_t value) override { ram_[Offset(address)] = value; }
  void SetPageRegister(int page, uint8_t segment) { page_register_[page & 3] = segment; }
  uint8_t GetPageRegister(int page) const { return page_register_[page & 3]; }
  // Linear offset in the RAM of a Z80 address under the page registers.
  uint32_t Offset(uint16_t address) const {
    return (page_register_[address >> 14] % msx::kRamSegments) * msx::kPageSize + (address & 0x3FFF);
  }

 private:
  uint8_t* ram_;
  uint8_t page_register_[4] = {0, 1, 2, 3};
};

// Slot 0: four sub-slots selected per page by the register at 0xFFFF, which
// reads back complemented.
class ExpSlot : public MSXSlot {
 public:
  static constexpr uint16_t kSubSlotRegister = 0xFFFF;
  void SetSubSlot(int sub, MSXSlot* slot) { sub_[sub & 3] = slot; }
  MSXSlot* GetSubSlot(int sub) const { return sub_[sub & 3]; }
  uint8_t GetRegister() const { return register_; }

  void Map(int page) override;
  uint8_t Read(uint16_t address) override;
  void Write(uint16_t address, uint8_t value) override;
  uint8_t ReadSub(int sub, uint16_t address) override;
  void WriteSub(int sub, uint16_t address, uint8_t value) override;

 private:
  MSXSlot* PageSlot(uint16_t address) const { return sub_[sub_of_page_[address >> 14]]; }

  uint8_t register_ = 0;
  uint8_t sub_of_page_[4] = {};
  MSXSlot* sub_[4] = {};
};

// A plain ROM from 0x0000: the BIOS and FM BIOS images, and a cartridge
// without a mapper. 0xC000-0xFFFF reads 0xFF.
class RomSlot : public MSXSlot {
 public:
  RomSlot(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  void Map(int page) override;
  uint8_t Read(uint16_t address) override;
  void Write(uint16_t, uint8_t) override {}

 protected:
  // The image's byte at `offset`, 0xFF past its end.
  uint8_t At(size_t offset) const { return offset < size_ ? data_[offset] : msx::kOpenBus; }
  // Start of bank `bank` of `bank_size` bytes, wrapped inside the image;
  // the open-bus block when the image holds no whole bank.
  const uint8_t* Bank(uint32_t bank, uint32_t bank_size) const;
  size_t BankOffset(uint32_t bank, uint32_t bank_size) const;
  bool HasBanks(uint32_t bank_size) const { return size_ >= bank_size; }

  const uint8_t* data_;
  size_t size_;
};

// The 8 KB-window mappers share the windows 0-3 at 0x4000-0xBFFF and their
// four bank registers.
class WindowedRomSlot : public RomSlot {
 public:
  using RomSlot::RomSlot;
  void Map(int page) override;
  uint8_t Read(uint16_t address) override;
  uint8_t GetBank(int window) const { return bank_[window & 3]; }

 protected:
  static int WindowOf(uint16_t address) { return (address - 0x4000) >> 13; }
  // bank[window] := value and, when the window's page shows the slot, its
  // fetches follow. Nothing when the value is the same.
  void SetBank(int window, uint8_t value);
  // The bank number a register value selects (the SCC+ keeps four bits).
  virtual uint32_t BankNumber(uint8_t value) const { return value; }
  void MapWindow(int window);

  uint8_t bank_[4] = {0, 1, 2, 3};
};

// Konami without SCC: bank 0 fixed, 0x6000 / 0x8000 / 0xA000 select banks
// 1-3; 0x5000-0x5FFF feeds the 8-bit DAC.
class Konami4Slot : public WindowedRomSlot {
 public:
  Konami4Slot(const uint8_t* data, size_t size, ssDAC* dac) : WindowedRomSlot(data, size), dac_(dac) {}
  void Write(uint16_t address, uint8_t value) override;

 private:
  ssDAC* dac_;
};

// Konami with SCC: 0x5000 / 0x7000 / 0x9000 / 0xB000 (2 KB each) select the
// banks; 0x3F in bank register 2 shows the SCC at 0x9800-0x9FFF.
class Konami5Slot : public WindowedRomSlot {
 public:
  Konami5Slot(const uint8_t* data, size_t size, ss051649* scc) : WindowedRomSlot(data, size), scc_(scc) {}
  uint8_t Read(uint16_t address) override;
  void Write(uint16_t address, uint8_t value) override;
  bool IsSccEnabled() const { return scc_enabled_; }

 private:
  bool InSccWindow(uint16_t address) const { return scc_enabled_ && address >= 0x9800 && address <= 0x9FFF; }

  ss051649* scc_;
  bool scc_enabled_ = false;
};

// ASCII 8 KB: 0x6000 / 0x6800 / 0x7000 / 0x7800 select banks 0-3.
class Ascii8Slot : public WindowedRomSlot {
 public:
  using WindowedRomSlot::WindowedRomSlot;
  void Write(uint16_t address, uint8_t value) override;
};

// ASCII 16 KB: 0x6000 selects the bank of 0x4000-0x7FFF, 0x7000 that of
// 0x8000-0xBFFF.
class Ascii16Slot : public RomSlot {
 public:
  using RomSlot::RomSlot;
  void Map(int page) override;
  uint8_t Read(uint16_t address) override;
  void Write(uint16_t address, uint8_t value) override;
  uint8_t GetBank(int index) const { return bank_[index & 1]; }

 private:
  uint8_t bank_[2] = {0, 1};
};

// The SCC+ sound cartridge: 128 KB of RAM in sixteen 8 KB banks, a mode
// register at 0xBFFE/0xBFFF (bit 4 all banks writable, bits 0-2 and 5
// per-bank enables, bit 5 SCC+ mode) and the SCC at 0x9800 (SCC mode, bank
// register 2 = 0x3F) or 0xB800 (SCC+ mode, bit 7 of bank register 3).
class SccpSlot : public WindowedRomSlot {
 public:
  static constexpr uint32_t kRamSize = 0x20000;
  SccpSlot(uint8_t* ram, ss051649* scc) : WindowedRomSlot(ram, kRamSize), ram_(ram), scc_(scc) {}
  uint8_t Read(uint16_t address) override;
  void Write(uint16_t address, uint8_t value) override;
  uint8_t GetMode() const { return mode_; }
  bool IsSccPlusMode() const { return scc_plus_; }
  bool IsWritable(int window) const { return writable_[window & 3]; }

 private:
  uint32_t BankNumber(uint8_t value) const override { return value & 0x0F; }
  bool InSccWindow(uint16_t address) const;
  void WriteMode(uint8_t value);

  uint8_t* ram_;
  ss051649* scc_;
  uint8_t mode_ = 0;
  bool scc_plus_ = false;
  bool writable_[4] = {};
};
