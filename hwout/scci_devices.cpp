/*
 * Reaches sound chips through an outside library's manager, interface and chip objects, whose
 * functions are called by position. Opening walks them into one list of devices; a request then
 * takes a free device that fits by type and clock, and register accesses go from it straight to
 * the library until its release. The process-wide front at the end creates the list manager on
 * opening and drops it on closing; while unopened it answers that there is no device.
 */
#include "hwout/scci_devices.h"

#include <algorithm>

#include "hwout/outside_object.h"

using hwout::CallEntry;

namespace {

// The names of the opening and closing entries give the order of the calls, not of the positions:
// 12 is called before 10, and 7 before 4.
enum ManagerEntry {
  kInterfaceCount = 0,
  kInterface = 2,
  kCloseSecond = 4,
  kCloseFirst = 7,
  kOpenSecond = 10,
  kOpenFirst = 12,
  kCloseLast = 13,
  kEveryOpen = 15,
  kQuery = 25,
};
enum InterfaceEntry { kChipCount = 7, kChip = 8 };
enum ChipEntry { kType = 1, kWrite = 2, kRead = 3, kInitialise = 4, kClock = 5, kBufferEmpty = 7 };

}  // namespace

// ---- ssScciDevice -----------------------------------------------------------

void ssScciDevice::Detach() {
  // The reset needs chip_, so it comes before the pointer is cleared; from then on writes do
  // nothing and reads give 0.
  in_use_ = false;
  ResetChip();
  chip_ = nullptr;
  type_ = 0;
  clock_ = 0;
}

void ssScciDevice::ResetChip() {
  if (chip_) CallEntry<int>(chip_, kInitialise);
}

// An entry result of 0 means writes are still pending; a detached device counts as not busy.
int ssScciDevice::IsBusy() { return chip_ && CallEntry<int>(chip_, kBufferEmpty) == 0 ? 1 : 0; }

uint8_t ssScciDevice::ReadChipRegister(int reg) {
  if (!in_use_ || !chip_) return 0;
  return uint8_t(CallEntry<uint32_t>(chip_, kRead, uint32_t(reg)));
}

void ssScciDevice::SetRegister(int reg, int data) {
  if (in_use_ && chip_) CallEntry<int>(chip_, kWrite, uint32_t(reg), uint32_t(data));
}

// ---- ssScciDeviceManager ----------------------------------------------------

int ssScciDeviceManager::Open() {
  if (!manager_) {
    if (!library_.load(settings_.scci_library)) return 0;
    auto get = library_.function<void* (*)()>("getSoundInterfaceManager");
    void* manager = get ? get() : nullptr;
    if (!manager || !CallEntry<int>(manager, kOpenFirst) || !CallEntry<int>(manager, kOpenSecond)) {
      library_.free();
      return 0;
    }
    // Kept only once both opening entries have answered true, so a repeated Open skips loading and
    // starting the library.
    manager_ = manager;
  }
  CallEntry<int>(manager_, kEveryOpen, 0);
  if (list_built_) return 1;

  margin_type_ = settings_.scci_clock_margin_type;
  margin_ = settings_.scci_clock_margin;
  const int interfaces = std::min(CallEntry<int>(manager_, kInterfaceCount), kMaxInterfaces);
  if (interfaces <= 0) {
    Close();
    return 0;
  }
  for (int i = 0; i < interfaces; ++i) {
    void* iface = CallEntry<void*>(manager_, kInterface, i);
    if (!iface) continue;
    const int chips = std::min(CallEntry<int>(iface, kChipCount), kMaxChipsPerInterface);
    for (int j = 0; j < chips; ++j) {
      void* chip = CallEntry<void*>(iface, kChip, j);
      if (!chip || CallEntry<int>(chip, kInitialise) == 0) continue;
      devices_.push_back(std::make_unique<ssScciDevice>(chip, CallEntry<int>(chip, kType),
                                                        CallEntry<uint32_t>(chip, kClock)));
    }
  }
  if (devices_.empty()) {
    Close();
    return 0;
  }
  list_built_ = true;
  return 1;
}

void ssScciDeviceManager::Close() {
  list_built_ = false;
  // Chips are reset while the library is still loaded, since the reset runs its code. Clearing the
  // list then destroys the devices, so pointers from Acquire end here.
  for (auto& d : devices_) d->ResetChip();
  devices_.clear();
  if (manager_) {
    CallEntry<int>(manager_, kCloseFirst);
    CallEntry<int>(manager_, kCloseSecond);
    CallEntry<int>(manager_, kCloseLast);
    manager_ = nullptr;
  }
  library_.free();
}

void ssScciDeviceManager::ResetAll() {
  for (auto& d : devices_) d->ResetChip();
}

bool ssScciDeviceManager::Query(int a, int b, int c) {
  return manager_ && CallEntry<int>(manager_, kQuery, a, b, c) == 0;
}

bool ssScciDeviceManager::ClockFits(uint32_t device_clock, uint32_t clock) const {
  // 64-bit values keep the percentage products from overflowing and let d - margin go below 0.
  // With margin 10, a 4000000 Hz device serves 3600000 to 4400000 under type 1, but 3999990 to
  // 4000010 under type 0; types above 1 need an exact match.
  const int64_t d = device_clock, c = clock, margin = margin_;
  if (d < 1 || margin_type_ < 0) return true;
  if (margin_type_ == 0) return d - margin <= c && c <= d + margin;
  if (margin_type_ == 1) return (100 - margin) * d / 100 <= c && c <= d * (100 + margin) / 100;
  return c == d;
}

ssScciDevice* ssScciDeviceManager::Find(int type, uint32_t clock) {
  for (auto& d : devices_)
    if (!d->InUse() && d->GetKind() == type && ClockFits(d->GetClock(), clock)) return d.get();
  return nullptr;
}

// A taken device moves to the back of the list, a released one to the
// front, where the next request finds it first.
ssIDirectDevice* ssScciDeviceManager::Acquire(int type, uint32_t clock) {
  ssScciDevice* d = Find(type, clock);
  if (!d) return nullptr;
  d->ResetChip();
  d->SetInUse(true);
  auto it = std::find_if(devices_.begin(), devices_.end(), [d](const auto& p) { return p.get() == d; });
  // Taking A from A B C leaves B C A. Only the owning pointers move, so d stays valid.
  std::rotate(it, it + 1, devices_.end());
  return d;
}

void ssScciDeviceManager::Release(ssIDirectDevice* device) {
  // A device that is not in the list, or already released, is ignored.
  auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& p) { return p.get() == device; });
  if (it == devices_.end() || !(*it)->InUse()) return;
  (*it)->SetInUse(false);
  (*it)->ResetChip();
  std::rotate(devices_.begin(), it, it + 1);
}

// ---- ssDirectDeviceManager --------------------------------------------------

ssDirectDeviceManager& ssDirectDeviceManager::GetInstance() {
  // Never destroyed: chips and the exit routine may reach it in any order.
  static ssDirectDeviceManager* front = new ssDirectDeviceManager();
  return *front;
}

int ssDirectDeviceManager::Open() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (opened_) return 1;
  scci_ = std::make_unique<ssScciDeviceManager>(settings_);
  // After Open or Close, opened_ is non-zero only if scci_ exists, so the other methods test the
  // flag alone. A failed manager is dropped, and the next Open tries again with the settings of
  // that time.
  opened_ = scci_->Open();
  if (!opened_) scci_.reset();
  return 1;
}

void ssDirectDeviceManager::Close() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (opened_) scci_->Close();
  scci_.reset();
  opened_ = 0;
}

void ssDirectDeviceManager::ResetAll() {
  if (opened_) scci_->ResetAll();
}

bool ssDirectDeviceManager::Query(int a, int b, int c) { return opened_ && scci_->Query(a, b, c); }

bool ssDirectDeviceManager::HasDevice(int type, uint32_t clock) { return opened_ && scci_->HasDevice(type, clock); }

ssIDirectDevice* ssDirectDeviceManager::AcquireDevice(int type, uint32_t clock) {
  return opened_ ? scci_->Acquire(type, clock) : nullptr;
}

void ssDirectDeviceManager::ReleaseDevice(ssIDirectDevice* device) {
  if (opened_ && device) scci_->Release(device);
}
