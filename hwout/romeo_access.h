// The hardware behind the scheduled register stream: one access object, the
// ROMEO PCI card (romeo_pci.h) or GIMIC modules (gimic_access.h), performs
// every bus access the stream hands it. Port codes and chip kinds are those
// of scheduled_stream.h.
#pragma once

#include <cstdint>

class ssIfRomeoAccess {
 public:
  virtual ~ssIfRomeoAccess() = default;
  // 1 when the hardware was found and opened, 0 otherwise.
  virtual int Open() = 0;
  virtual void Close() = 0;
  virtual void PrepareChip(int, int) {}
  virtual void ReleaseChip(int, int) {}
  // Non-zero when a chip of that kind serves the chip slot.
  virtual int IsChipPresent(int kind, int slot) = 0;
  // Silences and restarts the chips of the kinds in the mask.
  virtual void Reset(int kind_mask) = 0;
  virtual uint32_t Read(int port) = 0;
  // One bus access: port code (port, slot in bits 8-11) and value.
  virtual void Write(int port_code, uint32_t value) = 0;
  virtual bool SupportsClock(int clock_kind, uint32_t clock, int slot) = 0;
  virtual bool SupportsOpmClock(uint32_t clock) = 0;
  virtual bool SupportsOplClock(uint32_t) { return false; }
  virtual void SelectClock(int clock_kind, uint32_t clock, int slot) = 0;
  virtual void SelectOpmClock(uint32_t clock, int slot) = 0;
  virtual void SelectOplClock(uint32_t, int) {}
  // SSG volume in half-decibel steps.
  virtual void SetSsgVolume(int, int) {}
};
