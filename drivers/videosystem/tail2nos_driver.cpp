/*
 * Runs a Z80 and YM2608 board whose bank switch goes through the sound chip. Z80 writes to ports
 * 0x08-0x0B reach the chip, and its SSG port B handler, BankWrite, moves the code window. Play
 * leaves the code in the port array, where PortRead finds it. Open loads, maps and resets before
 * setting up the chip; FinishStart then runs the first Z80 cycles.
 */
#include "drivers/videosystem/tail2nos_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "videosystem";
constexpr const char* kSubtypes[] = {"tail2nos"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tail2nos",
     {"SUPER FORMULA"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {VS_YM2608_PART_OPTIONS(0, 0, 0, 0)}},
    {},
};

constexpr int kSsgPortB = 1;

}  // namespace

SS_BOARD_FACTORY(Tail2nosDriver, kTag, kSubtypes, kRecords);

Tail2nosDriver::Tail2nosDriver() : VsOpnaBoard(kCpuClock) {}

bool Tail2nosDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "TAIL 2 NOSE", driver_cpu::kZ80, driver_cpu::kNone, "YM2608");
  // The order matters: the array index is the part number given to SetPartVolume below.
  const int parts[4] = {ssBoardOptionOr(config, "fm_mix", settings.ym2608_volume_fm),
                        ssBoardOptionOr(config, "ssg_mix", settings.ym2608_volume_psg),
                        ssBoardOptionOr(config, "rhythm_mix", settings.ym2608_volume_rhythmt),
                        ssBoardOptionOr(config, "adpcm_mix", settings.ym2608_volume_adpcm)};

  if (!LoadAndStartZ80(config, &Tail2nosDriver::Acknowledge)) return false;
  uint8_t* code = code_.get();
  cpumem_map_rom(0x0000, 0x77FF, code);
  cpumem_map_code_ram(kRamStart, 0x7FFF, ram_);
  MoveWindow(kUpperCode);
  cpumem_set_port_read(&Tail2nosDriver::PortRead);
  cpumem_set_port_write(&Tail2nosDriver::PortWrite);
  // The reset waits until the memory map and both port handlers are in place, so the Z80 starts on
  // the finished map.
  ResetZ80();

  InitChip();
  // This must be installed before FinishStart runs the Z80, or an early bank write would not move
  // the window.
  chip_->SetPortWriteHandler(kSsgPortB, &Tail2nosDriver::BankWrite);
  chip_->SetVolume(0, 0, 256);
  for (int part = 0; part < 4; ++part) chip_->SetPartVolume(part, parts[part]);
  chip_->SetRealChipFmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_fm", settings.romeo_ym2608_gain_fm));
  chip_->SetRealChipRhythmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_rhythm", settings.romeo_ym2608_gain_rhythm));
  task.AddChip(chip_);
  return true;
}

// The sound task holds the driver's lock around this call.
bool Tail2nosDriver::FinishStart() {
  // The upload comes first so that the samples are sent before the program can play them.
  UploadAdpcm();
  cpu_.Execute(kFinishCycles);
  return true;
}

bool Tail2nosDriver::Play(int code) {
  ports_[kLatchPort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

void Tail2nosDriver::MoveWindow(uint32_t offset) {
  window_ = offset;
  cpumem_map_rom(0x8000, 0xFFFF, code_.get() + offset);
}

uint8_t Tail2nosDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  // Only the low byte of the port counts, so 0x1207 reads the latch at 0x07.
  const uint8_t p = static_cast<uint8_t>(port);
  if (p >= 0x08 && p <= 0x0B) return instance_->chip_->Read(p);
  return instance_->ports_[p];
}

void Tail2nosDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p >= 0x08 && p <= 0x0B) instance_->chip_->Write(p, value);
  instance_->ports_[p] = value;
}

void Tail2nosDriver::BankWrite(uint8_t value) {
  // Only bit 0 counts: 0xFE selects kUpperCode and 0xFF selects kUpperCode + 0x8000.
  if (instance_) instance_->MoveWindow(kUpperCode + (value & 1u) * kWindowSize);
}

int Tail2nosDriver::Acknowledge(int line) { return instance_ ? instance_->AcknowledgeHold(line) : kVector; }
