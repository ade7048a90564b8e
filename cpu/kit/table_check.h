// The check that a table a core builds by rule, or as another table plus its
// differences, holds the counts it held when it was spelled out: a hash of
// its 256 entries (FNV-1a) that a static_assert beside the builder compares
// with the hash of the spelled-out table.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t cpu_kit_table_hash(const std::array<uint8_t, 256>& table) {
  uint32_t h = 2166136261u;
  for (const uint8_t v : table) h = (h ^ v) * 16777619u;
  return h;
}
