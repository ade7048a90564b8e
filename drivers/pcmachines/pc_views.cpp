#include "drivers/pcmachines/pc_views.h"

#include <algorithm>

#include "core/sound_task.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "sound/chips/memory_dump.h"

namespace pcviews {

bool ShowMainMemory(ssMemoryDump& view, const uint8_t* memory, int32_t addressing, int32_t option_value) {
  constexpr uint32_t kMainMemory = 0x100000;
  const uint32_t a = HostPortProtocol::LinearAddress(addressing, option_value);
  if (a >= kMainMemory) return false;
  view.SetMemory(memory + a, std::min<uint32_t>(kMemoryView, kMainMemory - a));
  ssSoundTask::GetInstance().AddChip(&view);
  return true;
}

}  // namespace pcviews
