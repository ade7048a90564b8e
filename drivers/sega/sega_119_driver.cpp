/*
 * Plays sounds by running the board's Z80 program against an AY-3-8910 and a DAC. Open loads and
 * maps the program, creates the NMI timer and the chips, then runs the program briefly. Play puts
 * a code in ports_, raises the interrupt and runs the program again, which reads the code back
 * through PortRead. PortWrite feeds the chips and keeps the flag that lets OnTimer pulse the NMI.
 */
#include "drivers/sega/sega_119_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/z80_board.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"119"};
constexpr int kPsgMix = 80;
constexpr int kDacMix = 80;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "119",
     {"119"},
     {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(Sega119Driver, kTag, kSubtypes, kRecords);

bool Sega119Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "119", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910", "DAC");
  // The archive list must open; a missing member leaves the area clear.
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrictArchive)) return false;

  cpu_.Init(&z80_info, &Sega119Driver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, kCodeEnd, Z80MapRow::kRom, program_},
      {kRamStart, kRamEnd, Z80MapRow::kRam, ram_ + kRamStart},
  };
  MapZ80(rows, std::size(rows), &Sega119Driver::PortRead, &Sega119Driver::PortWrite);

  if (!nmi_timer_) nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);

  // The chips and the timer are created only when absent, so another Open reuses them.
  if (!psg_) psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  for (int output = 0; output < 3; ++output) psg_->SetVolume(output, 0, psg_mix);
  task.AddChip(psg_);

  if (!dac_) dac_ = Own(new ssDAC());
  dac_->Init();
  TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  dac_->SetVolume(0, 0, ssBoardOptionOr(config, "dac_mix", kDacMix));
  task.AddChip(dac_);

  cpu_.Reset();
  opened_ = true;
  // The chips must exist by now, since PortWrite uses psg_ and dac_ without a null check.
  cpu_.Execute(kRunCycles);
  return true;
}

void Sega119Driver::OnTimer(int id) {
  if (id == kNmiTimerId && nmi_enabled_) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// The code waits in port 4; the enable flag stays as the program left it.
bool Sega119Driver::Play(int code) {
  ports_[kCodePort] = static_cast<uint8_t>(code);
  // The line goes up before the run so that the program can answer within these 3000 cycles, 0.75
  // ms at 4 MHz.
  cpu_.SetLine(0, CPU_LINE_HOLD);
  cpu_.Execute(kRunCycles);
  return true;
}

bool Sega119Driver::Stop() { return Play(0); }

// Reads come from the stored bytes alone; port 4 gives the code or the program's own last write,
// whichever came later.
uint8_t Sega119Driver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void Sega119Driver::PortWrite(uint16_t port, uint8_t value) {
  Sega119Driver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  d->ports_[p] = value;
  switch (p) {
    case 0x00: d->psg_->Write(1, value); break;
    case 0x01: d->psg_->Write(0, value); break;
    case 0x02:
    case 0x04: d->nmi_enabled_ = (value & kNmiEnableBit) != 0; break;
    case 0x03: d->dac_->WriteUnsigned8(value); break;
    default: break;
  }
}

int Sega119Driver::AcknowledgeIrq(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }
