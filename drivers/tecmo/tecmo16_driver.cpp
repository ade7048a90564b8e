/*
 * Runs a Z80 program that drives an FM chip and a sample chip through a small register window
 * lying inside its RAM. Open loads the two ROM regions, maps memory, installs the handlers and
 * prepares both chips before the first CPU cycles run. MemoryRead and MemoryWrite pick out the
 * chip registers and treat the rest of the window as plain RAM, which is how the program finds the
 * code left by StoreCode.
 */
#include "drivers/tecmo/tecmo16_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"tecmo16"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tecmo16",
     {"GANBARE GINKUN", "FINAL STAR FORCE", "RIOT"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {{"opm_mix", 160, "YM2151 mixing level"}, {"pcm_mix", 128, "MSM6295 mixing level"}}},
    {},
};

constexpr int kOpmMix = 160;
constexpr int kPcmMix = 128;

}  // namespace

SS_BOARD_FACTORY(Tecmo16Driver, kTag, kSubtypes, kRecords);

Tecmo16Driver::Tecmo16Driver()
    : TecmoBoardOf(kCpuClock), opm_(Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      pcm_(Own(new ssMSM6295())) {}

bool Tecmo16Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TECMO TECMO16", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  const int opm_mix = TecmoOption(config, "opm_mix", kOpmMix);
  const int pcm_mix = TecmoOption(config, "pcm_mix", kPcmMix);
  // A title can override the gain; otherwise the global setting applies.
  const int gain = TecmoOption(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_rom_, sizeof(pcm_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(&Tecmo16Driver::AcknowledgeZero);
  MapCode(0x0000, 0xEFFF, program_);
  // Lets the Z80 execute from RAM up to 0xFFFF. Instruction fetches in the window read ram_
  // directly and do not touch the chip registers.
  cpumem_map_fetch(0xF000, 0xFFFF, ram_ + 0xF000);
  // Stops at 0xFBFF because data accesses from 0xFC00 on must go through the handlers.
  MapData(0xF000, 0xFBFF, ram_ + 0xF000);
  cpumem_install_read(0xFC00, 0xFFFF, &Tecmo16Driver::MemoryRead);
  cpumem_install_write(0xFC00, 0xFFFF, &Tecmo16Driver::MemoryWrite);
  cpumem_set_port_read(&Tecmo16Driver::PortRead);
  cpumem_set_port_write(&Tecmo16Driver::PortWrite);
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain);
  task.AddChip(opm_);
  task.StartChip(pcm_, pcm_mix, kPcmRate, pcm_rom_, sizeof(pcm_rom_));
  // Needs both chips ready, since the program may write to them at once. 10000 cycles at 4 MHz are
  // 2.5 ms.
  cpu_.Execute(kBootCycles);
  return true;
}

void Tecmo16Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

uint32_t Tecmo16Driver::MemoryRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0xFC00) return instance_->pcm_->ReadStatus();
  // Only 0xFC05 reads the FM chip; a read of 0xFC04 falls through to ram_.
  if (a == 0xFC05) return instance_->opm_->Read(1);
  return instance_->ram_[a];
}

void Tecmo16Driver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t d = static_cast<uint8_t>(value);
  // Writes to chip registers are not copied to ram_; writes elsewhere in the window are, including
  // those to the latch at 0xFC08.
  if (a == 0xFC00)
    instance_->pcm_->Write(0, d);
  else if (a == 0xFC04 || a == 0xFC05)
    instance_->opm_->Write(a & 1, d);
  else
    instance_->ram_[a] = d;
}

// A port reads back the last value written to it, or 0 if there was none.
uint8_t Tecmo16Driver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void Tecmo16Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
