// The debugger's views of a PC player: the processor's state, and 4 KB of
// main memory from the address an option names (`debug_mem`, `debug_mem2`).
#pragma once

#include <cstdint>

class ssIfDriverConfig;
class ssMemoryDump;

namespace pcviews {

constexpr uint32_t kMemoryView = 4096;

// The view set on main memory (1 MB at `memory`) at the option's address in
// the address-option form, cut at 1 MB, and added to the sound task; false
// (nothing shown) when the address lies above 1 MB.
bool ShowMainMemory(ssMemoryDump& view, const uint8_t* memory, int32_t addressing, int32_t option_value);

// The 80286/V30 players' three views: `cpu` on the first `cpu_bytes` of
// the core's state, the memory views at "debug_mem" and "debug_mem2".
void ShowI286Views(ssMemoryDump& cpu, uint32_t cpu_bytes, ssMemoryDump& view1, ssMemoryDump& view2,
                   const uint8_t* memory, int32_t addressing, ssIfDriverConfig* config);

}  // namespace pcviews
