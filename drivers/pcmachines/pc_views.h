// The debugger's views of a PC player: the processor's state, and 4 KB of
// main memory from the address an option names (`debug_mem`, `debug_mem2`).
#pragma once

#include <cstdint>

class ssIfDriverConfig;
struct PcCore;
class ssMemoryDump;

namespace pcviews {

constexpr uint32_t kMemoryView = 4096;

// The view set on main memory (1 MB at `memory`) at the option's address in
// the address-option form, cut at 1 MB, and added to the sound task; false
// (nothing shown) when the address lies above 1 MB.
bool ShowMainMemory(ssMemoryDump& view, const uint8_t* memory, int32_t addressing, int32_t option_value);

// A player's three views: `cpu` on the first `cpu_bytes` of the core's
// state (176 bytes of the 80286's, 592 of the IA-32 core's), the memory
// views at "debug_mem" and "debug_mem2". Bit 0 of the result: the first
// memory view shown, bit 1: the second.
int ShowViews(const PcCore& core, ssMemoryDump& cpu, uint32_t cpu_bytes, ssMemoryDump& view1, ssMemoryDump& view2,
               const uint8_t* memory, int32_t addressing, ssIfDriverConfig* config);

}  // namespace pcviews
