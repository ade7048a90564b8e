/*
 * Emulates a Z80 sound board with a YM2151 and an MSM6295, both reached through the Z80's I/O
 * ports. Open loads the images, maps memory, creates the chips and then lets the program boot.
 * Play leaves a code in the latch and raises the NMI; the program's read of that latch lowers it
 * again. The static port handlers find the driver through instance_, and the ports_ array backs
 * the ports that have no device behind them.
 */
#include "drivers/excellentsystem/aquarium_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "excellentsystem";
constexpr const char* kSubtypes[] = {"aquarium"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "aquarium",
        {"AQUARIUM"},
        {{"code", "program code"}, {"pcm", "PCM data"}},
        {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}},
    },
    {},
};

constexpr int kBootSeconds = 4;

}  // namespace

SS_BOARD_FACTORY(AquariumDriver, kTag, kSubtypes, kRecords);

// Program memory and the sample ROM start cleared as well, so that what no
// file fills is silent rather than whatever the heap held.
AquariumDriver::AquariumDriver() : ssBoardDriver(kCpuClock) {
  // A port that was never written reads as 0xFF, while the latch starts at 0, the code for which
  // no Play has been made.
  std::memset(ports_, 0xFF, sizeof(ports_));
  ports_[kLatchPort] = 0;
}

bool AquariumDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssDriverInfo* info = task.GetDriverInfo();
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 256);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);

  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  // On failure this returns before the processor is set up and before either chip exists, so opm_
  // and oki_ may still be null in the port handlers.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &cpu_irq_ack_ff);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, program_);
  cpumem_map_ram(0x7800, 0x7FFF, ram_ + 0x7800);
  cpumem_set_port_read(&AquariumDriver::PortRead);
  cpumem_set_port_write(&AquariumDriver::PortWrite);
  StartCpu();

  if (info) {
    info->SetTitle("AQUARIUM");
    info->SetChipNames("YM2151", "MSM6295", "");
  }
  cpu_clock_ = kCpuClock;

  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);

  oki_ = Own(new ssMSM6295());
  oki_->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), pcm_, sizeof(pcm_));
  oki_->SetBank(0, 127, 0);
  oki_->SetRomMask(kPcmSize - 1);
  oki_->SetVolume(0, 0, pcm_mix);
  task.AddChip(oki_);

  // Booting comes last because the program's port writes reach a chip only once it exists; earlier
  // ones would merely be stored in ports_.
  cpu_.Execute(kBootSeconds * cpu_clock_);
  return true;
}

void AquariumDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, cpu_clock_);
}

void AquariumDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

bool AquariumDriver::Play(int code) {
  ports_[kLatchPort] = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);  // lowered by the read of port 4
  return true;
}

bool AquariumDriver::Stop() { return Play(kStopCode); }

// Mirrors the bit order, bit 0 becoming bit 7: 0x12 turns into 0x48. The MSM6295 port uses it in
// both directions, for the status read and for command writes.
uint8_t AquariumDriver::Reverse(uint8_t x) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (x & (1 << i)) r |= static_cast<uint8_t>(0x80 >> i);
  return r;
}

// Gathers three scattered bits into a bank from 0 to 7: bit 1 weighs 4, bit 4 weighs 2 and bit 0
// weighs 1. So 0x12 gives 4 + 2 + 0 = 6, and the other bits are ignored.
int AquariumDriver::BankOf(uint8_t value) {
  return ((value >> 1) & 1) * 4 + ((value >> 4) & 1) * 2 + (value & 1);
}

// Only the upper half of the address space moves; 0x0000-0x3FFF stays on the start of the program.
void AquariumDriver::SelectBank(uint8_t value) {
  bank_ = BankOf(value);
  const uint8_t* bank = program_ + bank_ * kBankSize;
  cpumem_map_rom(0x8000, 0xFFFF, bank);
}

uint8_t AquariumDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  AquariumDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0:
    case 1:
      return d.opm_ ? d.opm_->Read(p) : 0xFF;
    case 2:
      return d.oki_ ? Reverse(d.oki_->ReadStatus()) : 0xFF;
    case kLatchPort:
      // Lowering the line here lets the next Play raise it as a new edge, which the Z80's NMI
      // needs.
      d.cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
      return d.ports_[kLatchPort];
    default:
      return d.ports_[p];
  }
}

void AquariumDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  AquariumDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  // The raw byte is kept for every port, before any bit reversal, so a port without a device reads
  // back what was last written.
  d.ports_[p] = value;
  switch (p) {
    case 0:
    case 1:
      if (d.opm_) d.opm_->Write(p, value);
      break;
    case 2:
      if (d.oki_) d.oki_->Write(0, Reverse(value));
      break;
    case kBankPort:
      d.SelectBank(value);
      break;
    default:
      break;
  }
}
