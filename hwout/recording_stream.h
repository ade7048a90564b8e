// Stand-ins for real hardware, for tests: a register stream and a direct
// device that record what chips send them, and a manager that lends
// recording devices by kind and clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"

// Logs calls in memory in two separate lists: Write fills writes and the other logged calls fill
// calls, so the order between a register write and, say, a reset is not recoverable. Open and
// IsChipPresent leave no entry.
class ssRecordingRomeoStream : public ssRomeoStream {
 public:
  // The meaning of a, b and c depends on op: kind, clock and module for "select-clock", but
  // register, data and module for "write-now". The 64-bit b holds any uint32_t clock without loss.
  struct Call {
    std::string op;  // "open-chip", "close-chip", "reset", "select-clock", ...
    int a = 0;
    int64_t b = 0;
    int c = 0;
  };

  // Kinds (as IsChipPresent sees them) that answer present, for any module.
  int present_kinds = 0;
  bool clock_supported = true;
  std::vector<std::pair<int, int>> writes;  // (port code, data)
  std::vector<Call> calls;

  int Open() override { return 1; }
  // One shared bit is enough: with present_kinds 5, kind 4 answers 1 and kind 2 answers 0.
  int IsChipPresent(int kind, int) override { return (present_kinds & kind) ? 1 : 0; }
  void Reset(int mask) override { calls.push_back({"reset", mask, 0, 0}); }
  void PrepareChip(int kind, int module) override { calls.push_back({"open-chip", kind, module, 0}); }
  void ReleaseChip(int kind, int module) override { calls.push_back({"close-chip", kind, module, 0}); }
  void Write(int port, int data) override { writes.emplace_back(port, data); }
  void WriteNow(int reg, int data, int module) override {
    calls.push_back({"write-now", reg, data, module});
  }
  // The question is logged whatever the answer, and the answer is the same flag for every kind and
  // clock.
  bool SupportsClock(int kind, uint32_t clock, int module) override {
    calls.push_back({"supports-clock", kind, clock, module});
    return clock_supported;
  }
  void SelectClock(int kind, uint32_t clock, int module) override {
    calls.push_back({"select-clock", kind, clock, module});
  }

  size_t Count(const std::string& op) const {
    size_t n = 0;
    for (const Call& c : calls) n += c.op == op;
    return n;
  }
};

// Recorded writes do not feed the read methods, which return 0 regardless of what was set.
class ssRecordingDirectDevice : public ssIDirectDevice {
 public:
  explicit ssRecordingDirectDevice(int kind) : kind_(kind) {}
  std::vector<std::pair<int, int>> writes;  // (register, data)
  int IsBusy() override { return 0; }
  uint8_t ReadChipRegister(int) override { return 0; }
  void SetRegister(int reg, int data) override { writes.emplace_back(reg, data); }
  uint8_t GetRegister(int) override { return 0; }
  int GetKind() override { return kind_; }

 private:
  int kind_;
};

// Slots own the devices and lend out plain pointers. A lent device is hidden from Find until it is
// released, and its recorded writes stay in place across loans.
class ssFakeDirectDeviceManager : public ssIDirectDeviceManager {
 public:
  struct Slot {
    int kind;
    uint32_t clock;
    std::unique_ptr<ssRecordingDirectDevice> device;
    bool lent = false;
  };

  // The returned pointer outlives growth of slots_, since the vector moves the unique_ptr and not
  // the device itself.
  ssRecordingDirectDevice* AddDevice(int kind, uint32_t clock) {
    slots_.push_back({kind, clock, std::make_unique<ssRecordingDirectDevice>(kind)});
    return slots_.back().device.get();
  }
  // Counts free devices only: with a single match added, this turns false once that device is
  // acquired.
  bool HasDevice(int kind, uint32_t clock) override { return Find(kind, clock) != nullptr; }
  ssIDirectDevice* AcquireDevice(int kind, uint32_t clock) override {
    Slot* s = Find(kind, clock);
    if (!s) return nullptr;
    s->lent = true;
    return s->device.get();
  }
  // The comma joins both actions under the if, so a pointer that matches no slot changes nothing.
  // The count goes up for each matching call, even if the device was not lent.
  void ReleaseDevice(ssIDirectDevice* device) override {
    for (Slot& s : slots_)
      if (s.device.get() == device) s.lent = false, ++released;
  }
  int released = 0;

 private:
  // The first free match in the order of adding wins, so two equal devices are lent one after the
  // other. The result points into slots_ and is valid only until the next AddDevice.
  Slot* Find(int kind, uint32_t clock) {
    for (Slot& s : slots_)
      if (!s.lent && s.kind == kind && s.clock == clock) return &s;
    return nullptr;
  }
  std::vector<Slot> slots_;
};
