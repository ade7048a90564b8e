/*
 * Brings up and runs the board design that derived drivers complete with a spec, handlers and PCM
 * chips. Open loads the ROMs, maps memory from spec_, creates the FM chips, lets AddPcm add the
 * rest and then runs the boot cycles.
 */
#include "drivers/tecmo/tecmo_opl_board.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "sound/fm/ym3812.h"

bool TecmoOplBoard::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opl_mix = TecmoOption(config, "opl2_mix", kOplMix);
  const int pcm_mix = TecmoOption(config, "pcm_mix", spec_.pcm_mix);
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), true},
      {"pcm", pcm_rom_, sizeof(pcm_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(ack_);
  ssBoardDescribe(task.GetDriverInfo(), spec_.title, driver_cpu::kZ80, driver_cpu::kNone, spec_.fm_names,
                  spec_.pcm_names);
  MapCode(0x0000, spec_.code_end, program_);
  // Offsetting by ram_start keeps each index into ram_ equal to the Z80 address.
  MapRam(spec_.ram_start, spec_.ram_end, ram_ + spec_.ram_start);
  cpumem_install_read(spec_.io_start, spec_.io_read_end, read_);
  cpumem_install_write(spec_.io_start, spec_.io_write_end, write_);
  StartCpu();

  // A second chip's timers report id 0, which OnTimer passes over.
  opl_[0] = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100));
  if (spec_.opl_count > 1) opl_[1] = Own(new ssYM3812(0, 0, 0x100));
  for (int n = 0; n < spec_.opl_count; ++n) {
    opl_[n]->Init(kOplClock, task.GetSettings().effective_sampling_rate(), n + 1);
    opl_[n]->SetVolume(0, 0, opl_mix);
    if (n == 0) opl_[n]->SetIrqTarget(this, kBoardFmIrqRelease);
    task.AddChip(opl_[n]);
  }
  AddPcm(task, pcm_mix);
  // Comes after AddPcm because the boot code may already reach the PCM registers through the
  // handlers.
  cpu_.Execute(kBootCycles);
  return true;
}

void TecmoOplBoard::Update(double step_seconds, double) {
  // At 4 MHz, a step of 1/60 second is 66666.67 cycles and runs as 66667.
  cpu_.RunForRounded(step_seconds, spec_.cpu_clock);
}

void TecmoOplBoard::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opl_[0], id);
}
