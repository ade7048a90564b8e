// SCCI direct devices: every chip of every interface of the outside SCCI
// library (named by `scci_dll`) as a device that one emulated chip at a time
// may take by chip type and clock, and the process-wide front through which
// the sound task opens them and the chips ask for them.
//
// The library exports `getSoundInterfaceManager` () -> manager object. Its
// objects are called by entry position (no reference counting):
//   manager:   0 interface count, 2 (int i) interface i, 10 and 12 (at the
//              first opening; both answer true), 15 (int 0) at every
//              opening, 25 (int, int, int) a query (0: yes), 7, 4 and 13 in
//              that order at closing
//   interface: 7 chip count, 8 (int j) chip j
//   chip:      1 type number, 2 (uint32_t register, uint32_t data) write,
//              3 (uint32_t register) read, 4 initialise (non-zero: done),
//              5 clock in Hz, 7 write buffer empty (non-zero: nothing pending)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hwout/direct_device.h"
#include "hwout/real_chip_settings.h"
#include "platform/library.h"
#include "platform/sync.h"

// One SCCI chip.
class ssScciDevice : public ssIDirectDevice {
 public:
  ssScciDevice(void* chip, int type, uint32_t clock) : chip_(chip), type_(type), clock_(clock) {}

  void Detach() override;
  void ResetChip() override;
  int IsBusy() override;
  uint8_t ReadChipRegister(int reg) override;
  void SetRegister(int reg, int data) override;
  uint8_t GetRegister(int) override { return 0; }
  int GetKind() override { return type_; }

  bool InUse() const { return in_use_; }
  void SetInUse(bool in_use) { in_use_ = in_use; }
  uint32_t GetClock() const { return clock_; }

 private:
  bool in_use_ = false;
  void* chip_;
  int type_;
  uint32_t clock_;  // Hz; 0 fits any clock
};

// The devices of the SCCI library. Free devices stay towards the front of the
// list, devices in use towards the back.
class ssScciDeviceManager {
 public:
  // Bounds on what the library reports.
  static constexpr int kMaxInterfaces = 64;
  static constexpr int kMaxChipsPerInterface = 64;

  explicit ssScciDeviceManager(const ssRealChipSettings& settings) : settings_(settings) {}
  ~ssScciDeviceManager() { Close(); }

  int Open();
  void Close();
  void ResetAll();
  bool Query(int a, int b, int c);
  bool HasDevice(int type, uint32_t clock) { return Find(type, clock) != nullptr; }
  ssIDirectDevice* Acquire(int type, uint32_t clock);
  void Release(ssIDirectDevice* device);
  size_t GetDeviceCount() const { return devices_.size(); }
  // Whether a device of that clock serves a request for `clock`.
  bool ClockFits(uint32_t device_clock, uint32_t clock) const;

 private:
  ssScciDevice* Find(int type, uint32_t clock);

  ssRealChipSettings settings_;
  int margin_ = 10;
  int margin_type_ = 1;
  plat::Library library_;
  void* manager_ = nullptr;  // the library's interface manager
  bool list_built_ = false;
  std::vector<std::unique_ptr<ssScciDevice>> devices_;
};

// The process-wide front the chips reach (installed with
// ssSetDirectDeviceManager). Unopened it has no devices.
class ssDirectDeviceManager : public ssIDirectDeviceManager {
 public:
  static ssDirectDeviceManager& GetInstance();

  void Configure(const ssRealChipSettings& settings) { settings_ = settings; }
  // Opens the SCCI devices; always 1 (IsOpened tells whether any exist).
  int Open() override;
  // Gives every device up; the front is unopened again.
  void Close() override;
  void ResetAll() override;
  bool Query(int a, int b, int c) override;
  bool HasDevice(int type, uint32_t clock) override;
  ssIDirectDevice* AcquireDevice(int type, uint32_t clock) override;
  void ReleaseDevice(ssIDirectDevice* device) override;
  bool IsOpened() const { return opened_ != 0; }
  ssScciDeviceManager* GetScci() { return scci_.get(); }

 private:
  ssRealChipSettings settings_;
  std::unique_ptr<ssScciDeviceManager> scci_;
  int opened_ = 0;
  plat::CriticalSection lock_;  // held during Open
};
