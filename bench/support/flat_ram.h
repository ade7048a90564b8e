// A flat RAM behind the memory callbacks of the PC processor cores (the
// 80286 and the IA-32 glue) for their loop benchmarks: 1 MB and the 64 KB
// a segment base of 0xFFFF0 reaches; reads beyond it give 0xFF bytes,
// writes vanish. One buffer per process, set by the benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace bench_ram {

inline constexpr uint32_t kSize = 0x110000;
inline uint8_t* ram = nullptr;

// The buffer, zeroed, with `code` at `at`.
inline std::unique_ptr<uint8_t[]> make(uint32_t at, const uint8_t* code, size_t length) {
  std::unique_ptr<uint8_t[]> memory(new uint8_t[kSize]());
  std::memcpy(memory.get() + at, code, length);
  ram = memory.get();
  return memory;
}

template <typename T>
inline T read(uint32_t a) {
  T v = static_cast<T>(~T{0});
  if (a + sizeof(T) - 1 < kSize) std::memcpy(&v, ram + a, sizeof(T));
  return v;
}
template <typename T>
inline void write(uint32_t a, T v) {
  if (a + sizeof(T) - 1 < kSize) std::memcpy(ram + a, &v, sizeof(T));
}

inline uint8_t read8(uint32_t a) { return read<uint8_t>(a); }
inline uint16_t read16(uint32_t a) { return read<uint16_t>(a); }
inline uint32_t read32(uint32_t a) { return read<uint32_t>(a); }
inline void write8(uint32_t a, uint8_t v) { write<uint8_t>(a, v); }
inline void write16(uint32_t a, uint16_t v) { write<uint16_t>(a, v); }
inline void write32(uint32_t a, uint32_t v) { write<uint32_t>(a, v); }

}  // namespace bench_ram
