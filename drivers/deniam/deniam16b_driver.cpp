/*
 * Emulates a Z80 board whose memory holds just program and RAM, while the latch and both chips sit
 * on I/O ports. Play stores a code and pulses the NMI, and the program picks the code up from port
 * 1 and drives the chips by port writes. Open creates the chips only after the CPU has been
 * started, so the port functions check for a missing chip as well as a missing board. The boot run
 * closes Open.
 */
#include "drivers/deniam/deniam16b_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "deniam";
constexpr const char* kSubtypes[] = {"deniam16b"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "deniam16b",
        {"LOGIC PRO", "KARIAN CROSS"},
        {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
        {{"opl2_mix", 256, "YM3812 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}},
    },
    {},
};

// RAM takes the top 2 KB, 0xF800-0xFFFF, and hides the last 2 KB of code_.
constexpr uint16_t kRamStart = 0xF800;
constexpr int kBootCycles = 40000;

}  // namespace

SS_BOARD_FACTORY(Deniam16BDriver, kTag, kSubtypes, kRecords);

// The sample ROM starts as ADPCM silence; unwritten ports read 0xFF.
Deniam16BDriver::Deniam16BDriver() : ssBoardDriver(kCpuClock) {
  // Filling here, before Open loads anything, leaves the pattern in whatever part of the ROM the
  // items do not cover.
  std::memset(pcm_, 0x80, sizeof(pcm_));
  std::memset(ports_, 0xFF, sizeof(ports_));
}

bool Deniam16BDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // Items go to their offset and stop at the end of their region.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &cpu_irq_ack_ff);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kRamStart - 1, code_);
  // work_ is indexed by CPU address, hence the offset; its lower part stays unmapped.
  cpumem_map_ram(kRamStart, 0xFFFF, work_ + kRamStart);
  cpumem_set_port_read(&deniam_port_read);
  cpumem_set_port_write(&deniam_port_write);
  StartCpu();

  ssBoardDescribe(task.GetDriverInfo(), "DENIAM 16B", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "MSM6295");
  const int opl2_mix = ssBoardOptionOr(config, "opl2_mix", 256);
  opl_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100));
  opl_->Init(4166666, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl_->SetVolume(0, 0, opl2_mix);
  task.AddChip(opl_);

  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  oki_ = Own(new ssMSM6295());
  task.StartChip(oki_, pcm_mix, 7891, pcm_, sizeof(pcm_));

  // At 6.25 MHz this is 6.4 ms. It must follow the creation of both chips, because a port write
  // made while a chip is null is recorded in ports_ but never reaches the chip.
  cpu_.Execute(kBootCycles);
  return true;
}

void Deniam16BDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opl_, id);
}

bool Deniam16BDriver::Play(int code) {
  // Latch first, so the NMI handler reads the new code.
  latch_ = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool Deniam16BDriver::Stop() { return Play(kStopCode); }

uint8_t deniam_port_read(uint16_t port) {
  Deniam16BDriver* d = Deniam16BDriver::instance_;
  if (!d) return 0xFF;
  // The Z80 puts a register on the upper half of the address during port access, so only the low
  // byte identifies the port.
  switch (port & 0xFF) {
    case 1: return d->latch_;
    case 5: return d->oki_ ? d->oki_->ReadStatus() : 0xFF;
    default: return d->ports_[port & 0xFF];
  }
}

void deniam_port_write(uint16_t port, uint8_t value) {
  Deniam16BDriver* d = Deniam16BDriver::instance_;
  if (!d) return;
  const int p = port & 0xFF;
  // Each write is kept, even one meant for a chip, and a port without a read case of its own
  // returns this value.
  d->ports_[p] = value;
  switch (p) {
    case 2: case 3:
      // Ports 2 and 3 become the YM3812's ports 0 and 1.
      if (d->opl_) d->opl_->Write(p - 2, value);
      break;
    case 5:
      if (d->oki_) d->oki_->Write(0, value);
      break;
    case 7:
      if (d->oki_) d->oki_->SetBank(0, 127, (value & 0x40) ? Deniam16BDriver::kPcmBank : 0);
      break;
    default: break;
  }
}
