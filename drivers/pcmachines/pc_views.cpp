/*
 * Hands the debugger's memory views to the sound task: first the processor state, then up to two
 * windows on main memory whose addresses come from the title's options.
 */
#include "drivers/pcmachines/pc_views.h"

#include <algorithm>

#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/hosts/pc_core.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace pcviews {

bool ShowMainMemory(ssMemoryDump& view, const uint8_t* memory, int32_t addressing, int32_t option_value) {
  constexpr uint32_t kMainMemory = 0x100000;
  const uint32_t a = HostPortProtocol::LinearAddress(addressing, option_value);
  // This test must come before the subtraction below, which is unsigned and would wrap. An address
  // of 0xFFF00 passes and leaves a view of 256 bytes.
  if (a >= kMainMemory) return false;
  view.SetMemory(memory + a, std::min<uint32_t>(kMemoryView, kMainMemory - a));
  ssSoundTask::GetInstance().AddChip(&view);
  return true;
}

int ShowViews(const PcCore& core, ssMemoryDump& cpu, uint32_t cpu_bytes, ssMemoryDump& view1, ssMemoryDump& view2,
               const uint8_t* memory, int32_t addressing, ssIfDriverConfig* config) {
  auto option = [config](const char* name) { return ssBoardOptionOr(config, name, 0); };
  cpu.SetMemory(core.state(), cpu_bytes);
  ssSoundTask::GetInstance().AddChip(&cpu);
  // Both calls are made before the results are combined, so a first address out of range does not
  // keep the second view from showing. With both shown the result is 3.
  const bool first = ShowMainMemory(view1, memory, addressing, option("debug_mem"));
  const bool second = ShowMainMemory(view2, memory, addressing, option("debug_mem2"));
  return (first ? 1 : 0) | (second ? 2 : 0);
}

}  // namespace pcviews
