// The ROMEO PCI card: a YM2608 (OPNA) and optionally a YM2151 (OPM), each
// with a second selectable crystal, behind memory-mapped registers. The card
// is found on the PCI bus and its registers reached through an outside
// library (named by `pcidebug_dll`) with five entries:
//   uint32_t _pciConfigReadLong(uint32_t address, uint8_t offset)
//     address = bus << 8 | device << 3 | function
//   uint32_t _MemReadLong(uint32_t physical)
//   void     _MemWriteLong(uint32_t physical, uint32_t value)
//   uint8_t  _MemReadChar(uint32_t physical)
//   void     _MemWriteChar(uint32_t physical, uint8_t value)
//
// Card registers (offset from the base in configuration register 0x14):
//   0x000 OPM address            0x100 OPNA address 1 / status (bit 7 busy)
//   0x004 OPM data / status      0x104 OPNA data 1
//   0x010 OPM FIFO counter (9 bits; 0x80000000 clears it)
//   0x018 card word              0x108 OPNA address 2
//   0x01C OPM control            0x10C OPNA data 2
//                                0x11C OPNA control
// Control words: bit 0 selects the second crystal, bit 7 releases the chip
// from reset, bit 31 reads a clock indicator that toggles while the selected
// crystal runs.
#pragma once

#include <cstdint>

#include "hwout/real_chip_settings.h"
#include "hwout/romeo_access.h"
#include "platform/library.h"

class ssHwClock;

class ssRomeoAccessPCI : public ssIfRomeoAccess {
 public:
  static constexpr uint32_t kCardIds[] = {0x81216809, 0x21516809};  // configuration register 0
  static constexpr uint32_t kOpnaMasterClock = 8000000;  // the access waits count its cycles
  // A chip that stays busy this long counts as gone with its card.
  static constexpr uint32_t kBusyTimeoutMs = 100;

  ssRomeoAccessPCI(const ssRealChipSettings& settings, ssHwClock& clock);
  ~ssRomeoAccessPCI() override;

  // romeo_pci.cpp: finding the card, probing, reset and clocks
  int Open() override;
  void Close() override;
  int IsChipPresent(int kind, int slot) override;
  void Reset(int kind_mask) override;
  bool SupportsClock(int clock_kind, uint32_t clock, int slot) override;
  bool SupportsOpmClock(uint32_t clock) override;
  void SelectClock(int clock_kind, uint32_t clock, int slot) override;
  void SelectOpmClock(uint32_t clock, int slot) override;

  // romeo_pci_bus.cpp: register access with the chips' busy and timing rules
  uint32_t Read(int port) override;
  void Write(int port_code, uint32_t value) override;
  // Cycles of the OPNA master clock to leave after an access to register r
  // (0-0x1FF), by whether it wrote the address or the data.
  static int OpnaWaitCycles(int reg, bool data_write);

  bool IsPresent() const { return present_ != 0; }
  bool HasOpm() const { return opm_present_ != 0; }
  bool HasX2() const { return x2_found_ != 0; }
  bool HasX3() const { return x3_found_ != 0; }
  int32_t GetConfigAddress() const { return config_address_; }
  uint32_t GetRegisterBase() const { return register_base_; }

 private:
  struct Entries {
    uint32_t (*config_read_long)(uint32_t, uint8_t) = nullptr;
    uint32_t (*mem_read_long)(uint32_t) = nullptr;
    void (*mem_write_long)(uint32_t, uint32_t) = nullptr;
    uint8_t (*mem_read_char)(uint32_t) = nullptr;
    void (*mem_write_char)(uint32_t, uint8_t) = nullptr;
  };

  // romeo_pci.cpp
  bool LoadLibrary();
  bool FindCard();
  void ProbeCrystals();
  // romeo_pci_bus.cpp
  static int PortOffset(int port);
  static bool IsLongPort(int port);
  uint8_t ReadByte(int port);
  uint32_t ReadLong(int port);
  void WriteByte(int port, uint8_t value);
  void WriteLong(int port, uint32_t value);
  bool WaitOpmFifo();
  bool WaitReady(int status_port);
  void WaitDeadline();
  void SetWait(int cycles);
  void CardGone(const char* what);

  ssRealChipSettings settings_;
  ssHwClock& clock_;
  plat::Library library_;
  Entries pci_;

  int present_ = 0;
  int opm_present_ = 0;
  int32_t config_address_ = -1;
  uint32_t register_base_ = 0xFFFFFFFF;
  int32_t last_opm_counter_ = -1;  // low 9 bits at the last OPM address write
  uint64_t ticks_per_4096_cycles_ = 0;
  bool wait_pending_ = false;
  uint64_t deadline_ = 0;
  int x2_found_ = 0, x3_found_ = 0;
  int opna_clock_select_ = 0;  // 0 first crystal, 1 X2
  int opm_clock_select_ = 0;   // 0 first crystal, 1 X3
  int opna_address_[2] = {0, 0};  // last address of each OPNA part
};
