#include "drivers/konami/konami_board.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "sound/chips/lowpass.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

// The port handlers are plain functions with no board argument, so they find the array here. One
// board's ports are in use at a time, and null means none.
uint8_t* active_ports = nullptr;

// A Z80 can put 16 bits on the bus for a port access, and only the low byte counts here: 0x1234
// reads entry 0x34.
uint8_t PortRead(uint16_t port) { return active_ports ? active_ports[port & 0xFF] : 0xFF; }

void PortWrite(uint16_t port, uint8_t value) {
  if (active_ports) active_ports[port & 0xFF] = value;
}

}  // namespace

void ssKonamiPostCode(ssBoardCpu& cpu, uint8_t& cell, int code, int& vector) {
  cell = static_cast<uint8_t>(code & 0xFF);
  // The vector and the cell are set before the line goes up, so both are ready when the processor
  // takes the interrupt.
  vector = 0xFF;
  cpu.SetLine(0, CPU_LINE_ASSERT);
}

uint8_t ssKonamiTakeLatch(ssBoardCpu& cpu, uint8_t& cell, bool leave_ff) {
  const uint8_t value = cell;
  cpu.SetLine(0, CPU_LINE_CLEAR);
  // The value was copied out above, so the caller still gets the code. Without leave_ff the cell
  // keeps it and a second read repeats it.
  if (leave_ff) cell = 0xFF;
  return value;
}

void ssKonamiClearLines(ssBoardCpu& cpu) {
  cpu.SetLine(0, CPU_LINE_CLEAR);
  cpu.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

void ssKonamiMapZ80Image(uint8_t* image, uint32_t ram_start, uint32_t ram_end) {
  cpumem_set_bus16_be();
  // Opcodes may come from the whole image, RAM included, while data reads are mapped here only for
  // the low half and the RAM range.
  cpumem_map_fetch(0x0000, 0xFFFF, image);
  cpumem_map_read(0x0000, 0x7FFF, image);
  cpumem_map_ram(ram_start, ram_end, image + ram_start);
}

void ssKonamiMapZ80Window(const uint8_t* code, size_t code_size, uint32_t offset) {
  constexpr uint32_t kWindow = 0x4000;
  // The whole window must fit: with 0x20000 bytes of code, offset 0x1C000 ends exactly at the
  // limit and is mapped, while 0x20000 is refused.
  if (size_t(offset) + kWindow > code_size) return;
  cpumem_map_rom(0x8000, 0xBFFF, code + offset);
}

size_t ssKonamiPcmSize(int option, size_t limit) {
  // Tested before the cast, since a negative option turned into size_t would be huge and come out
  // as the full limit.
  if (option <= 0) return 0;
  return size_t(option) > limit ? limit : size_t(option);
}

bool ssKonamiLoadCodeAndPcm(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* code, size_t code_size,
                            std::unique_ptr<uint8_t[]>& pcm, size_t pcm_size) {
  // The new buffer is zero-filled, so samples that the load doesn't cover read as 0. It replaces
  // the old one, and pointers taken from pcm earlier are no longer valid.
  pcm.reset(new uint8_t[pcm_size ? pcm_size : 1]());
  const ssBoardRegion regions[] = {
      {"code", code, code_size, false},
      {"pcm", pcm.get(), pcm_size, false},
  };
  return ssBoardLoadRegions(driver, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
}

void ssKonamiInstallPorts(uint8_t* ports) {
  active_ports = ports;
  cpumem_set_port_read(&PortRead);
  cpumem_set_port_write(&PortWrite);
}

void ssKonamiReleasePorts(const uint8_t* ports) {
  // A board may be destroyed after another has installed its ports; the comparison keeps it from
  // switching off the newer board's array.
  if (active_ports == ports) active_ports = nullptr;
}

void ssKonamiInit6809(ssBoardCpu& cpu, cpu_info_fn core, cpu_irq_callback ack) {
  cpu.ForgetLines();
  cpu.InitWithAck(core, ack);
  cpumem_set_bus16_be();
}

void ssKonamiStartTop(ssBoardCpu& cpu, const uint8_t* top) {
  cpumem_map_rom(0x8000, 0xFFFF, top);
  // The map must be finished before the reset, because a 6809 takes its start address from 0xFFFE,
  // here top[0x7FFE].
  cpumem_finish_map();
  cpu.Reset();
}

// The 6809's NMI reacts to an edge, so the line has to drop again or the next pulse would go
// unnoticed.
void ssKonamiPulseNmi(ssBoardCpu& cpu) {
  cpu.SetRememberedLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  cpu.SetRememberedLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

void ssKonamiStartZ80(ssBoardCpu& cpu, uint8_t* ports) {
  cpumem_finish_map();
  ssKonamiInstallPorts(ports);
  cpu.Reset();
  ssKonamiClearLines(cpu);
}

int ssKonamiFilterOrder(int order) {
  if (order <= 0) return 0;
  return order > ssLowPassFilter::kMaxSections ? ssLowPassFilter::kMaxSections : order;
}

void ssKonamiAddFilteredChip(ssSoundChip* chip, ssLowPassFilter& filter, int order, int cutoff_hz) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int rate = task.GetSettings().effective_sampling_rate();
  filter.Init(chip->GetOutputFormat(0), rate, ssKonamiFilterOrder(order), cutoff_hz);
  // The chip is added even when the filter is off, so group numbers depend only on the order of
  // calls.
  task.AddFilterChip(chip);
}

void ssKonamiAddChip(ssSoundChip* chip, int level) {
  chip->SetVolume(0, 0, level);
  ssSoundTask::GetInstance().AddChip(chip);
}

void ssKonamiStartOpm(ssYM2151* opm, int level, int real_chip_gain) {
  opm->Init(kKonamiOpmClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  opm->SetRealChipFmGain(real_chip_gain);
  ssKonamiAddChip(opm, level);
}

bool ssKonamiOpmTimer(ssYM2151* opm, int id) {
  if (id == kBoardFmTimerA)
    opm->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm->OnTimerB();
  else
    return false;
  return true;
}

S98Writer* ssKonamiOpenOpmLog(ssIfDriverConfig* config, const char* fallback, int tick_timer_id) {
  return ssKonamiOpenLog(config, fallback, tick_timer_id, S98Writer::kYM2151, static_cast<int32_t>(kKonamiOpmClock),
                         1);
}

S98Writer* ssKonamiOpenLog(ssIfDriverConfig* config, const char* fallback, int tick_timer_id, int32_t type,
                           int32_t clock, int devices) {
  // Callers have to expect null here, as the board frame's StartLog and CloseLog do.
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return nullptr;
  auto* log = new S98Writer(tick_timer_id, 10, 1000);
  for (int n = 0; n < devices; ++n) log->AddDevice(type, clock, 0, 0);
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  // The cast gives null when the config is not an ssDriverConfig, and only then is fallback used,
  // so it must point to a real string.
  log->Open(entry ? entry->archive : std::string(fallback));
  return log;
}
