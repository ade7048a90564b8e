#include "drivers/konami/konami_board.h"

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "sound/chips/lowpass.h"

namespace {

uint8_t* active_ports = nullptr;

uint8_t PortRead(uint16_t port) { return active_ports ? active_ports[port & 0xFF] : 0xFF; }

void PortWrite(uint16_t port, uint8_t value) {
  if (active_ports) active_ports[port & 0xFF] = value;
}

}  // namespace

uint8_t ssKonamiTakeLatch(ssBoardCpu& cpu, uint8_t& cell, bool leave_ff) {
  const uint8_t value = cell;
  cpu.SetLine(0, CPU_LINE_CLEAR);
  if (leave_ff) cell = 0xFF;
  return value;
}

void ssKonamiClearLines(ssBoardCpu& cpu) {
  cpu.SetLine(0, CPU_LINE_CLEAR);
  cpu.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

void ssKonamiInstallPorts(uint8_t* ports) {
  active_ports = ports;
  cpumem_set_port_read(&PortRead);
  cpumem_set_port_write(&PortWrite);
}

void ssKonamiReleasePorts(const uint8_t* ports) {
  if (active_ports == ports) active_ports = nullptr;
}

int ssKonamiFilterOrder(int order) {
  if (order <= 0) return 0;
  return order > ssLowPassFilter::kMaxSections ? ssLowPassFilter::kMaxSections : order;
}

void ssKonamiAddFilteredChip(ssSoundChip* chip, ssLowPassFilter& filter, int order, int cutoff_hz) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int rate = task.GetSettings().effective_sampling_rate();
  filter.Init(chip->GetOutputFormat(0), rate, ssKonamiFilterOrder(order), cutoff_hz);
  task.AddFilterChip(chip);
}
