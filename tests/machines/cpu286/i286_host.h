// A test host for the 80286 core: 1 MB of RAM (plus the 64 KB above it that
// a segment base of 0xFFFF0 reaches) behind the byte callbacks only, so the
// core's composed word defaults are used; port accesses recorded; a BIOS
// hook that records its calls and ends the run at linear 0xF8000.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "machines/cpu286/i286.h"

namespace i286_test {

inline constexpr uint32_t kMemory = 0x110000;
inline constexpr uint32_t kStop = 0xF8000;  // F800:0000, a NOP there ends the run

struct bus_access {
  uint32_t address;
  bool write;
  uint8_t value;
  bool operator==(const bus_access&) const = default;
};

struct host_record {
  std::unique_ptr<uint8_t[]> ram{new uint8_t[kMemory]()};
  std::vector<bus_access> memory;  // only while `trace` is set
  bool trace = false;
  std::vector<bus_access> ports;
  uint8_t port_answer = 0x5A;
  std::vector<uint32_t> hooks;
  uint32_t hook_result = 1;
  void (*on_hook)() = nullptr;   // runs inside the hook (a host service)
  void (*on_access)() = nullptr;  // runs inside every memory and port callback
};
inline host_record* host = nullptr;

inline uint8_t read8(uint32_t a) {
  if (host->on_access) host->on_access();
  const uint8_t v = a < kMemory ? host->ram[a] : 0xFF;
  if (host->trace) host->memory.push_back({a, false, v});
  return v;
}
inline void write8(uint32_t a, uint8_t v) {
  if (host->on_access) host->on_access();
  if (host->trace) host->memory.push_back({a, true, v});
  if (a < kMemory) host->ram[a] = v;
}
inline uint8_t in8(uint32_t port) {
  if (host->on_access) host->on_access();
  host->ports.push_back({port, false, host->port_answer});
  return host->port_answer;
}
inline void out8(uint32_t port, uint8_t v) {
  if (host->on_access) host->on_access();
  host->ports.push_back({port, true, v});
}
inline uint32_t bios_hook(uint32_t address) {
  host->hooks.push_back(address);
  if (host->on_hook) host->on_hook();
  if (address == kStop) {
    // End the slice after this NOP without counting the rest of it as run.
    i286_state.slice_clocks -= i286_state.clocks_left;
    i286_state.clocks_left = 0;
  }
  return host->hook_result;
}

// Linear address of segment:offset.
constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return (static_cast<uint32_t>(segment) << 4) + offset; }

struct machine : host_record {
  static constexpr uint16_t kCodeSegment = 0x1000;
  static constexpr uint16_t kStackSegment = 0x2000;
  static constexpr uint16_t kDataSegment = 0x3000;

  machine() {
    host = this;
    i286_initialize();
    i286_reset();
    const I286HostCallbacks callbacks{read8, nullptr, write8, nullptr, in8, nullptr, out8, nullptr, bios_hook};
    i286_set_host_callbacks(&callbacks);
    ram[kStop] = 0x90;  // NOP: the hook ends the run
  }
  ~machine() { host = nullptr; }

  // Segment registers with their real-mode bases.
  static void segment(int n, uint16_t v) {
    i286_state.sregs[n] = v;
    i286_state.bases[n] = static_cast<uint32_t>(v) << 4;
    i286_state.ea_ss_base = i286_state.ss_base;
    i286_state.ea_ds_base = i286_state.ds_base;
  }
  // Code at 1000:0000, stack 2000:1000, data segment 3000 (ES too).
  void code(std::initializer_list<uint8_t> bytes) { code(std::vector<uint8_t>(bytes)); }
  void code(const std::vector<uint8_t>& bytes) {
    std::memcpy(ram.get() + linear(kCodeSegment, 0), bytes.data(), bytes.size());
    segment(I286_CS, kCodeSegment);
    segment(I286_SS, kStackSegment);
    segment(I286_DS, kDataSegment);
    segment(I286_ES, kDataSegment);
    i286_state.ip = 0;
    i286_state.sp = 0x1000;
  }
  void load(uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
  void poke16(uint32_t at, uint16_t v) {
    ram[at] = static_cast<uint8_t>(v);
    ram[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint16_t peek16(uint32_t at) const { return static_cast<uint16_t>(ram[at] | ram[at + 1] << 8); }
  // A real-mode vector.
  void vector(int n, uint16_t segment, uint16_t offset) {
    poke16(static_cast<uint32_t>(n) * 4, offset);
    poke16(static_cast<uint32_t>(n) * 4 + 2, segment);
  }
  uint16_t stack_word(int index) const {
    return peek16(linear(i286_state.ss, static_cast<uint16_t>(i286_state.sp + 2 * index)));
  }

  // The V30 variant: its tables and reset state (FLAGS 0xF002).
  static void v30() {
    v30_initialize();
    v30_reset();
  }

  // One instruction: a slice of 1 clock runs exactly one (an interrupt
  // entry it raises included); returns the clocks it took.
  static int step(bool v30 = false) {
    // Fold any overrun into the past clocks (the count stays the same) so
    // that the one-clock slice starts from zero.
    i286_state.past_clocks += i286_state.slice_clocks - i286_state.clocks_left;
    i286_state.slice_clocks = 0;
    i286_state.clocks_left = 0;
    const int64_t before = i286_clocks64();
    if (v30) v30_execute(1);
    else i286_execute(1);
    return static_cast<int>(i286_clocks64() - before);
  }
  // Runs until the hook at kStop is called (or `limit` slices pass).
  bool run_to_stop(int slice = 1000, int limit = 10000) {
    for (int i = 0; i < limit; ++i) {
      const size_t before = hooks.size();
      i286_execute(slice);
      for (size_t k = before; k < hooks.size(); ++k)
        if (hooks[k] == kStop) return true;
    }
    return false;
  }
};

}  // namespace i286_test
