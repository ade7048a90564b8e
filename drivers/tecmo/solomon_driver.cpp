/*
 * Runs a Z80 program paced by a fixed timer, with its three sound chips reached through I/O ports.
 * Open loads one memory image, maps it, connects the port handlers, sets up the chips and gives
 * the CPU a short first run. From then on each tick raises an interrupt, and the program answers
 * by writing registers through PortWrite.
 */
#include "drivers/tecmo/solomon_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"solomon"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "solomon",
     {"SOLOMON NO KAGI"},
     {{"code", "program code"}},
     {{"psg_mix", 96, "AY-3-8910 mixing level"}}},
    {},
};

constexpr int kPsgMix = 96;
constexpr int kStopCode = 0;

}  // namespace

SS_BOARD_FACTORY(SolomonDriver, kTag, kSubtypes, kRecords);

SolomonDriver::SolomonDriver()
    : TecmoBoardOf(kCpuClock), psg_{Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, 1, ssTaskChipSettings())),
           Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, 2, ssTaskChipSettings())),
           Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, 3, ssTaskChipSettings()))},
      tick_(OwnTimer(kTickId, kTickPeriod)) {
  // Replaces the base class's 255, so Stop sends code 0.
  stop_code_ = kStopCode;
}

bool SolomonDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SOLOMON NO KAGI", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x3");
  const int psg_mix = TecmoOption(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(&SolomonDriver::AcknowledgeHold);
  MapCode(0x0000, 0xFFFF, memory_);
  // Only these 2 KB can be written by the Z80. The latch at 0x8000 is read-only to it and is
  // filled from outside by StoreCode.
  cpumem_map_write(0x4000, 0x47FF, memory_ + 0x4000);
  cpumem_set_port_read(&SolomonDriver::PortRead);
  cpumem_set_port_write(&SolomonDriver::PortWrite);
  StartCpu();

  for (ssAY8910* psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    for (int output = 0; output < 3; ++output) psg->SetVolume(output, 0, psg_mix);
    task.AddChip(psg);
  }
  // Runs last so that port writes made during these cycles reach chips that are already
  // initialized.
  cpu_.Execute(kBootCycles);
  return true;
}

void SolomonDriver::OnTimer(int id) {
  if (id != kTickId) return;
  // StartZ80 leaves the vector at 0xFF, and the acknowledge returns vector_, so it has to be set
  // before the pulse.
  vector_ = kTickVector;
  cpu_.PulseLine(0);
}

uint8_t SolomonDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void SolomonDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  // Ports 10h/11h, 20h/21h and 30h/31h: register latch and data of each chip.
  const int chip = (p >> 4) - 1;
  // Port 0x21 gives chip 1 and register 1, the second chip's data. Port 0x05 gives chip -1 and
  // port 0x40 gives chip 3, so both are only stored.
  if ((p & 0x0E) == 0 && chip >= 0 && chip < kPsgs) instance_->psg_[chip]->Write(p & 1, value);
  instance_->ports_[p] = value;
}
