// A test host for the IA-32 core: 1 MB of RAM plus 3 MB of extended memory
// behind all six memory entries (each call recorded while `trace` is set),
// port accesses recorded, and a BIOS hook that records its calls and ends
// the run when the NOP at linear 0xF8000 is executed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "cpu/kit/ia32/ia32.h"

namespace ia32_test {

inline constexpr uint32_t kMemory = 0x400000;
inline constexpr uint32_t kStop = 0xF8000;  // F800:0000, a NOP there ends the run

struct bus_access {
  uint32_t address;
  int width;  // 1, 2 or 4 bytes: which entry was called
  bool write;
  uint32_t value;
  bool operator==(const bus_access&) const = default;
};

struct host_record {
  std::unique_ptr<uint8_t[]> ram{new uint8_t[kMemory]()};
  std::vector<bus_access> memory;  // only while `trace` is set
  bool trace = false;
  std::vector<bus_access> ports;
  uint32_t port_answer = 0x5A5A5A5A;
  std::vector<uint32_t> hooks;
  bool hook_result = false;
  void (*on_hook)() = nullptr;  // runs inside the hook (a host service)
};
inline host_record* host = nullptr;

inline uint32_t get(uint32_t a, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(a + i < kMemory ? host->ram[a + i] : 0xFF) << (8 * i);
  return v;
}
inline void put(uint32_t a, int n, uint32_t v) {
  for (int i = 0; i < n; ++i)
    if (a + i < kMemory) host->ram[a + i] = static_cast<uint8_t>(v >> (8 * i));
}
template <int N>
uint32_t read(uint32_t a) {
  const uint32_t v = get(a, N);
  if (host->trace) host->memory.push_back({a, N, false, v});
  return v;
}
template <int N>
void write(uint32_t a, uint32_t v) {
  if (host->trace) host->memory.push_back({a, N, true, v});
  put(a, N, v);
}
template <int N>
uint32_t in(uint32_t port) {
  const uint32_t v = N == 4 ? host->port_answer : host->port_answer & ((1u << (8 * N)) - 1);
  host->ports.push_back({port, N, false, v});
  return v;
}
template <int N>
void out(uint32_t port, uint32_t v) {
  host->ports.push_back({port, N, true, v});
}
inline bool bios_hook(uint32_t address) {
  host->hooks.push_back(address);
  if (host->on_hook) host->on_hook();
  if (address == kStop) {
    // End the slice after this NOP without counting the rest as run.
    ia32_state.slice_clocks -= ia32_state.clocks_left;
    ia32_state.clocks_left = 0;
  }
  return host->hook_result;
}

constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return (static_cast<uint32_t>(segment) << 4) + offset; }

struct machine : host_record {
  static constexpr uint16_t kCodeSegment = 0x1000;
  static constexpr uint16_t kStackSegment = 0x2000;
  static constexpr uint16_t kDataSegment = 0x3000;

  explicit machine(bool all_entries = true) {
    host = this;
    ia32_initialize();
    ia32_reset();
    IA32HostCallbacks c{};
    c.read8 = [](uint32_t a) { return static_cast<uint8_t>(read<1>(a)); };
    c.write8 = [](uint32_t a, uint8_t v) { write<1>(a, v); };
    c.in8 = [](uint32_t p) { return static_cast<uint8_t>(in<1>(p)); };
    c.out8 = [](uint32_t p, uint8_t v) { out<1>(p, v); };
    if (all_entries) {
      c.read16 = [](uint32_t a) { return static_cast<uint16_t>(read<2>(a)); };
      c.read32 = [](uint32_t a) { return read<4>(a); };
      c.write16 = [](uint32_t a, uint16_t v) { write<2>(a, v); };
      c.write32 = [](uint32_t a, uint32_t v) { write<4>(a, v); };
      c.in16 = [](uint32_t p) { return static_cast<uint16_t>(in<2>(p)); };
      c.in32 = [](uint32_t p) { return in<4>(p); };
      c.out16 = [](uint32_t p, uint16_t v) { out<2>(p, v); };
      c.out32 = [](uint32_t p, uint32_t v) { out<4>(p, v); };
    }
    c.bios_hook = bios_hook;
    ia32_set_host_callbacks(&c);
    ram[kStop] = 0x90;  // NOP: the hook ends the run
  }
  ~machine() { host = nullptr; }

  static void segment(int n, uint16_t v) {
    ia32_state.sregs[n] = v;
    ia32_state.seg[n].base = static_cast<uint32_t>(v) << 4;
  }
  // Code at 1000:0000, stack 2000:1000, data segment 3000 (ES, FS, GS too).
  void code(std::initializer_list<uint8_t> bytes) { code(std::vector<uint8_t>(bytes)); }
  void code(const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), ram.get() + linear(kCodeSegment, 0));
    segment(IA32_CS, kCodeSegment);
    segment(IA32_SS, kStackSegment);
    for (int n : {IA32_DS, IA32_ES, IA32_FS, IA32_GS}) segment(n, kDataSegment);
    ia32_state.eip = 0;
    ia32_state.esp = 0x1000;
  }
  void load(uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[at++] = b;
  }
  void poke(uint32_t at, int n, uint32_t v) { put(at, n, v); }
  uint32_t peek(uint32_t at, int n) const { return get(at, n); }
  void vector(int n, uint16_t segment, uint16_t offset) {
    put(static_cast<uint32_t>(n) * 4, 2, offset);
    put(static_cast<uint32_t>(n) * 4 + 2, 2, segment);
  }
  uint16_t stack_word(int index) const {
    return static_cast<uint16_t>(get(ia32_state.seg[IA32_SS].base + ((ia32_state.esp + 2 * index) & 0xFFFF), 2));
  }

  // One instruction; returns the clocks it took.
  static int step() {
    ia32_state.past_clocks += ia32_state.slice_clocks - ia32_state.clocks_left;
    ia32_state.slice_clocks = 0;
    ia32_state.clocks_left = 0;
    const int64_t before = ia32_clocks64();
    ia32_execute(1);
    return static_cast<int>(ia32_clocks64() - before);
  }
  // One whole instruction (a repeated string one to its end) in a slice
  // large enough for it; returns the clocks it took.
  static int run_one() {
    ia32_state.past_clocks += ia32_state.slice_clocks - ia32_state.clocks_left;
    ia32_state.slice_clocks = 0;
    constexpr int32_t kBudget = 1 << 30;
    ia32_state.clocks_left = kBudget;
    ia32_step();
    return kBudget - ia32_state.clocks_left;
  }
  // Runs until the hook at kStop is called (or `limit` slices pass).
  bool run_to_stop(int slice = 1000, int limit = 10000) {
    for (int i = 0; i < limit; ++i) {
      const size_t before = hooks.size();
      ia32_execute(slice);
      for (size_t k = before; k < hooks.size(); ++k)
        if (hooks[k] == kStop) return true;
    }
    return false;
  }
};

// FLAGS bits a test compares: the six arithmetic flags.
inline constexpr uint32_t kArith = IA32_CF | IA32_PF | IA32_AF | IA32_ZF | IA32_SF | IA32_OF;

}  // namespace ia32_test
