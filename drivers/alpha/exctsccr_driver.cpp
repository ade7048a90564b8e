/*
 * Runs the Z80 sound program and passes its memory and port writes on to the chips. Play leaves a
 * code in a latch, which the program reads and clears through the static handlers; these find the
 * driver through instance_, and without one they ignore writes and read 0xFF. Open makes the chips
 * before the boot run, since the DAC writes use their pointers unchecked. From then on one timer
 * raises the interrupt and steps the fourth AY's clock, and the other pulses the NMI.
 */
#include "drivers/alpha/exctsccr_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/alpha/alpha_dac.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "alpha";
constexpr const char* kSubtypes[] = {"exctsccr"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "exctsccr",
        {"EXCITING SOCCER"},
        {{"code", "program code"}},
        {{"psg_mix", 32, "AY-3-8910 mixing level"}, {"dac_mix", 256, "DAC mixing level"}},
    },
    {},
};

constexpr int kIrqTimerId = 1;
constexpr int kNmiTimerId = 2;

// One period of a sine in thirteen steps, scaled to +-127.
constexpr int kSweep[ExctSccrDriver::kSweepSteps] = {59, 105, 127, 120, 85, 31, -31, -85, -120, -127, -105, -59, 0};

// The AY behind a port pair (0x82/0x83 AY 1 ... 0x8E/0x8F AY 4), or -1.
int PsgForPort(uint8_t port) {
  // The pairs lie four ports apart; the two ports between them, such as 0x84 and 0x85, belong to
  // no AY.
  switch (port) {
    case 0x82: case 0x83: return 0;
    case 0x86: case 0x87: return 1;
    case 0x8A: case 0x8B: return 2;
    case 0x8E: case 0x8F: return 3;
    default: return -1;
  }
}

}  // namespace

SS_BOARD_FACTORY(ExctSccrDriver, kTag, kSubtypes, kRecords);

ExctSccrDriver::ExctSccrDriver() : ssBoardDriver(kCpuClock) {}

bool ExctSccrDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "EXCITING SOCCER", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x4", "DAC x2");

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x8FFF, image_);
  // RAM uses the image at its own address, so image_ must reach at least to 0xA7FF.
  cpumem_map_ram(0xA000, 0xA7FF, image_ + 0xA000);
  cpumem_install_read(kLatchRead, kLatchRead, &ExctSccrDriver::ReadHandler);
  cpumem_install_write(0xC008, 0xC00C, &ExctSccrDriver::WriteHandler);
  cpumem_finish_map();
  cpumem_set_port_write(&ExctSccrDriver::PortWrite);
  cpu_.Reset();

  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 32);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", 256);

  irq_timer_ = Own(new ssTimer(kIrqTimerId));
  irq_timer_->period = kIrqPeriod;
  // First due one whole period from the timer's present time, about 55,070 processor cycles; the
  // NMI's period below is about 895.
  irq_timer_->due = irq_timer_->current + kIrqPeriod;
  nmi_timer_ = Own(new ssTimer(kNmiTimerId));
  nmi_timer_->period = kNmiPeriod;
  nmi_timer_->due = nmi_timer_->current + kNmiPeriod;

  // Real-chip slots 1-3 go to AY 2-4 and slot 4 to AY 1.
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 1, task.GetChipSettings()));
  psg_[2] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 2, task.GetChipSettings()));
  psg_[3] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 3, task.GetChipSettings()));
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 4, task.GetChipSettings()));
  for (ssAY8910* psg : psg_) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  for (ssDAC*& dac : dac_) {
    dac = Own(new ssDAC());
    dac->Init();
    TimeDacWrites(*dac, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    dac->SetVolume(0, 0, dac_mix);
    task.AddChip(dac);
  }
  cpu_.Execute(200000);  // past the program's start-up
  return true;
}

void ExctSccrDriver::OnTimer(int id) {
  switch (id) {
    case kIrqTimerId:
      cpu_.SetLine(0, CPU_LINE_ASSERT);  // cleared by the acknowledge
      // Tied to the 65 Hz interrupt, the thirteen steps repeat five times a second.
      SweepClock();
      break;
    case kNmiTimerId:
      cpu_.PulseLine(CPU_INPUT_LINE_NMI);
      break;
    default:
      break;
  }
}

void ExctSccrDriver::SweepClock() {
  // 6 x (t x depth + 150000) + base x 2965909 / 100 = 1,789,772 + 180 t Hz,
  // the chip's clock; the chip class takes its tone clock, half of that.
  sweep_clock_ = 6 * (kSweep[sweep_step_] * sweep_depth_ + 150000) + sweep_base_ * 2965909 / 100;
  // At t = 127 the clock is 1,812,632 Hz and the chip class gets 906,316; the last step, t = 0,
  // gives the centre, 1,789,772 Hz.
  if (psg_[3]) psg_[3]->SetClock(sweep_clock_ / 2);
  sweep_step_ = sweep_step_ == kSweepSteps - 1 ? 0 : sweep_step_ + 1;
}

// The code waits in the latch for the program; a second Play before it is read replaces it.
bool ExctSccrDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool ExctSccrDriver::Stop() { return Play(kStopCode); }

int ExctSccrDriver::DacValue(uint8_t data) { return ssAlphaDacValue(data); }

// Installed for the latch address alone, so the address needs no test.
uint32_t ExctSccrDriver::ReadHandler(uint32_t) { return instance_ ? instance_->latch_ : 0xFF; }

void ExctSccrDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t data = static_cast<uint8_t>(value);
  switch (address & 0xFFFF) {
    case 0xC008:
      // 0x20 is written as 128, and 0x40 or more as 255.
      instance_->dac_[0]->WriteOffset8(DacValue(data));
      break;
    case 0xC009:
      instance_->dac_[1]->WriteOffset8(DacValue(data));
      break;
    case kLatchClear:
      // The value written does not matter; the latch then reads 0 until the next Play or Stop.
      instance_->latch_ = 0;
      break;
    default:
      break;
  }
}

void ExctSccrDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = port & 0xFF;
  // Port 0x86 writes data to AY 2 and 0x87 selects its register; a port outside the pairs gives -1
  // and is ignored.
  const int n = PsgForPort(p);
  // The chip's address line is the port's bit 0 inverted (it sees port + 1):
  // the even port of a pair writes data, the odd one selects the register.
  if (n >= 0 && instance_->psg_[n]) instance_->psg_[n]->Write((p + 1) & 1, value);
}
