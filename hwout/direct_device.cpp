/*
 * Forwards chip requests to one process-wide manager pointer, stored with release and loaded with
 * acquire order. Each request loads it once, so the null test and the call use the same manager.
 */
#include "hwout/direct_device.h"

#include <atomic>
#include <thread>

namespace {
std::atomic<ssIDirectDeviceManager*> manager{nullptr};
}

void ssSetDirectDeviceManager(ssIDirectDeviceManager* m) {
  manager.store(m, std::memory_order_release);
}

ssIDirectDeviceManager* ssGetDirectDeviceManager() {
  return manager.load(std::memory_order_acquire);
}

bool ssHasDirectDevice(int kind, uint32_t clock) {
  ssIDirectDeviceManager* m = ssGetDirectDeviceManager();
  return m && m->HasDevice(kind, clock);
}

ssIDirectDevice* ssAcquireDirectDevice(int kind, uint32_t clock) {
  ssIDirectDeviceManager* m = ssGetDirectDeviceManager();
  return m ? m->AcquireDevice(kind, clock) : nullptr;
}

void ssReleaseDirectDevice(ssIDirectDevice* device) {
  ssIDirectDeviceManager* m = ssGetDirectDeviceManager();
  if (m && device) m->ReleaseDevice(device);
}

void ssYieldDuringUpload(size_t index) {
  // Yields at index 1023, 2047 and so on, the last byte of each block.
  if (index % kUploadYieldBytes == kUploadYieldBytes - 1) std::this_thread::yield();
}
