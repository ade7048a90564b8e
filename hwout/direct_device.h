// Unscheduled register access to real sound chips lent by the direct-device
// manager by chip kind and clock. A chip takes a device at Init and gives it
// back in its destructor. Until a manager is installed there are no devices;
// the sound task installs the SCCI front (scci_devices.h) at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

// Chip kinds the chip classes ask the manager for (passed on unchanged to
// the device library, which matches them with the clock).
enum ssDirectDeviceKind : int {
  SS_DEV_YM2608 = 1,
  SS_DEV_YM2151 = 2,
  SS_DEV_YM2610 = 3,
  SS_DEV_YM2203 = 4,  // also an AY-3-8910 source at twice the clock
  SS_DEV_YM2612 = 5,
  SS_DEV_AY8910 = 6,
  SS_DEV_SN76489 = 7,
  SS_DEV_YM3812 = 8,
  SS_DEV_YMF262 = 9,
  SS_DEV_YM2413 = 10,
  SS_DEV_YM3526 = 11,
  SS_DEV_YMF288 = 12,
  SS_DEV_SCC = 13,
  SS_DEV_SCCPLUS = 14,
  SS_DEV_Y8950 = 15,
  SS_DEV_YM2151_ALT = 16,
  SS_DEV_AY8910_X2_C = 18,  // further AY-3-8910-compatible devices at twice the clock
  SS_DEV_AY8910_X2_B = 19,
  SS_DEV_AY8910_X2_A = 20,
  SS_DEV_SN76496 = 21,
  SS_DEV_YM2610B = 25,
  SS_DEV_SN76489_ALT = 27,
};

class ssIDirectDevice {
 public:
  virtual ~ssIDirectDevice() = default;
  // Device life cycle, driven by the manager.
  virtual void Prepare() {}
  // Lets go of the chip: no longer in use, chip initialised and forgotten.
  virtual void Detach() {}
  // Initialises the chip.
  virtual void ResetChip() {}
  // Non-zero while written data is still pending on the device.
  virtual int IsBusy() = 0;
  // A read through the device's chip interface when open, else 0.
  virtual uint8_t ReadChipRegister(int reg) = 0;
  // One register write at once (0x100-0x1FF: second part or bank).
  virtual void SetRegister(int reg, int data) = 0;
  // A read of the real chip; bit 7 is taken as the busy bit.
  virtual uint8_t GetRegister(int reg) = 0;
  virtual int GetKind() = 0;

  // The same operations by the device library's names.
  int GetType() { return GetKind(); }
  bool CheckChip() { return IsBusy() != 0; }
  uint8_t QueryChip(int reg) { return ReadChipRegister(reg); }
  void WriteRegister(int reg, int data) { SetRegister(reg, data); }
  uint8_t GetStatus(int reg) { return GetRegister(reg); }
};

class ssIDirectDeviceManager {
 public:
  virtual ~ssIDirectDeviceManager() = default;
  // Manager life cycle: 1 when opened; Close gives every device up.
  virtual int Open() { return 0; }
  virtual void Close() {}
  // Initialises the chip of every device.
  virtual void ResetAll() {}
  // A question to the device library (true when it answers 0).
  virtual bool Query(int, int, int) { return false; }
  virtual bool HasDevice(int kind, uint32_t clock) = 0;
  virtual ssIDirectDevice* AcquireDevice(int kind, uint32_t clock) = 0;
  virtual void ReleaseDevice(ssIDirectDevice* device) = 0;

  ssIDirectDevice* Acquire(int kind, uint32_t clock) { return AcquireDevice(kind, clock); }
  void Release(ssIDirectDevice* device) { ReleaseDevice(device); }
};

// The installed manager (not owned), or null when none.
void ssSetDirectDeviceManager(ssIDirectDeviceManager* manager);
ssIDirectDeviceManager* ssGetDirectDeviceManager();

// What chips call: false / null / nothing while no manager exists.
bool ssHasDirectDevice(int kind, uint32_t clock);
ssIDirectDevice* ssAcquireDirectDevice(int kind, uint32_t clock);
void ssReleaseDirectDevice(ssIDirectDevice* device);

// Called after each byte of a long upload to a real chip's memory (ADPCM
// samples, megabytes on some boards): gives the processor away once every
// kUploadYieldBytes bytes, so that the stream senders and the window keep
// running while the sound thread uploads, without a system call per byte.
constexpr size_t kUploadYieldBytes = 1024;
void ssYieldDuringUpload(size_t index);
