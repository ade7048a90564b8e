/*
 * Brings up the Z80, memory map and MSM6295 shared by the boards built on this base.
 * CreateSampleChips must run first, since StartSamplesAndBoot uses both objects it makes.
 * LoadAndStart comes between them and hands the processor the derived board's handlers.
 */
#include "drivers/f2system/port_oki_board.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"

namespace {

constexpr int kBootCycles = 1000;

}  // namespace

PortOkiBoard::PortOkiBoard(double cpu_clock, uint16_t ram_start) : ssBoardDriver(cpu_clock), ram_start_(ram_start) {
  std::memset(pcm_, 0x80, sizeof(pcm_));
}

void PortOkiBoard::CreateSampleChips() {
  oki_ = Own(new ssMSM6295());
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool PortOkiBoard::LoadAndStart(ssIfDriverConfig* config, int (*acknowledge)(int), PortRead read, PortWrite write) {
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, ram_start_ - 1, code_);
  // With ram_start_ at 0xC000 the program shows at 0x0000-0xBFFF and the RAM at 0xC000-0xC7FF.
  cpumem_map_code_ram(ram_start_, ram_start_ + kRamSize - 1, ram_);
  cpumem_set_port_read(read);
  cpumem_set_port_write(write);
  StartCpu();
  return true;
}

void PortOkiBoard::StartSamplesAndBoot(int rate, int pcm_mix) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  task.StartChip(oki_, pcm_mix, rate, pcm_, sizeof(pcm_));

  view_->SetMemory(ram_, kViewSize);
  task.AddChip(view_);

  // Last, because the program can reach the chips' ports as soon as it runs.
  cpu_.Execute(kBootCycles);
}
