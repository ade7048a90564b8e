/*
 * Posts sound codes in port bytes that a Z80 program polls, and passes that program's writes on to
 * two PSG chips. Open loads and maps the program, creates the chips and runs the Z80 briefly to
 * boot it. Play stores the code and runs the program at once, and Stop is simply code 0. The port
 * array is shared by both sides: what Play or the program last stored at a port is what the
 * program reads back.
 */
#include "drivers/sega/sega_yamato_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/z80_board.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"yamato"};
constexpr int kPsgMix = 80;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "yamato",
     {"YAMATO"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(YamatoDriver, kTag, kSubtypes, kRecords);

bool YamatoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "YAMATO", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  // Without the archives Open fails with no error kind; items go to their
  // offset.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &cpu_irq_ack_ff);
  // RAM is mapped at its own address inside ram_, so an index into GetRam() is a Z80 address.
  const Z80MapRow rows[] = {
      {0x0000, kCodeEnd, Z80MapRow::kRom, image_},
      {kRamStart, kRamEnd, Z80MapRow::kRam, ram_ + kRamStart},
  };
  MapZ80(rows, std::size(rows), &YamatoDriver::PortRead, &YamatoDriver::PortWrite);

  // Its expiry does nothing: it only keeps the Update slices short.
  if (!tick_) tick_ = OwnTimer(kTickTimerId, kTickPeriod);

  const int mixes[2] = {ssBoardOptionOr(config, "psg1_mix", kPsgMix), ssBoardOptionOr(config, "psg2_mix", kPsgMix)};
  for (int i = 0; i < 2; ++i) {
    // The chips are created once and kept if Open runs again. They must be ready before the boot
    // run below, because PortWrite uses them unchecked.
    if (!psg_[i]) psg_[i] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    psg_[i]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    // Each chip has three outputs with a volume of their own, and all three get that chip's mixing
    // level.
    for (int output = 0; output < 3; ++output) psg_[i]->SetVolume(output, 0, mixes[i]);
    task.AddChip(psg_[i]);
  }

  cpu_.Reset();
  opened_ = true;
  // 3000 cycles at 1.5 MHz are 2 ms of program time.
  cpu_.Execute(kRunCycles);
  return true;
}

void YamatoDriver::OnTimer(int) {}

// The code is left in its port and the program given a short run to take it.
bool YamatoDriver::Play(int code) {
  // Bit 8 only picks the port and is then cut off: 0x105 puts 0x05 in port 4, and 0x005 puts 0x05
  // in port 8. The other port keeps its last value.
  ports_[(code & 0x100) ? kHighCodePort : kLowCodePort] = static_cast<uint8_t>(code);
  cpu_.Execute(kRunCycles);
  return true;
}

bool YamatoDriver::Stop() {
  return Play(0);
}

uint8_t YamatoDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void YamatoDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const int p = port & 0xFF;
  // Storing comes first for every port, so the program can overwrite a waiting code by writing to
  // its port.
  instance_->ports_[p] = value;
  if (p <= 0x01) instance_->psg_[0]->Write(p, value);
  else if (p <= 0x03) instance_->psg_[1]->Write(p, value);
}
