// Real hardware for the OPN-family tests: a device manager that records
// which kinds and clocks a chip asked for, and a fixture that lends it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "hwout/recording_stream.h"

namespace opntest {

class AskingManager : public ssFakeDirectDeviceManager {
 public:
  std::vector<std::pair<int, int>> asked;  // (kind, clock)
  bool HasDevice(int kind, uint32_t clock) override {
    asked.emplace_back(kind, int(clock));
    return ssFakeDirectDeviceManager::HasDevice(kind, clock);
  }
};

// A chip's engine subclass that records each write reaching its engine.
template <class Base>
class EngineSpy : public Base {
 public:
  using Base::Base;
  void WriteEngine(int reg, int data) override {
    engine.emplace_back(reg, data);
    Base::WriteEngine(reg, data);
  }
  std::vector<std::pair<int, int>> engine;
};

// The writes a recording direct device got since the last look.
struct DeviceLog {
  ssRecordingDirectDevice* device = nullptr;
  size_t seen = 0;
  std::vector<std::pair<int, int>> Sent() {
    std::vector<std::pair<int, int>> w(device->writes.begin() + long(seen), device->writes.end());
    seen = device->writes.size();
    return w;
  }
};

// A test that lends its chips real hardware through `manager_` (the device
// it made in `device_`, its writes read through `log_`) or a stream module
// `stream_`; both are taken back after it.
class RealChipTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ssRomeoStream::SetInstance(nullptr);
    ssSetDirectDeviceManager(nullptr);
  }
  // The writes the device got since the last look.
  std::vector<std::pair<int, int>> Sent() { return log_.Sent(); }

  AskingManager manager_;
  ssRecordingDirectDevice* device_ = nullptr;
  DeviceLog log_;
  ssRecordingRomeoStream stream_;
};

}  // namespace opntest
