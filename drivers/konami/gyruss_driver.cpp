/*
 * Connects a Z80 driving five AY-3-8910s with an 8039 that feeds a DAC. Play writes the command
 * into the Z80's memory image and interrupts it; the Z80 then programs the AYs through its ports,
 * leaves bytes for the 8039 in sub_ports_[0] and interrupts it in turn. The 8039's writes to port
 * P1 become DAC samples. Both processors share one memory layer with a current slot, so code that
 * touches a processor from outside must select its slot and put the old one back.
 */
#include "drivers/konami/gyruss_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8039/i8039.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "drivers/konami/konami_slots.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"gyruss"};
constexpr int kListedPsgMix = 96;
constexpr int kPsgMix = 80;  // Open's own default
constexpr int kDacMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "gyruss",
     {"Gyruss"},
     {{"code", "program code"}, {"sub", "program code (sub)"}},
     {{"psg1_mix", kListedPsgMix, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", kListedPsgMix, "AY-3-8910 #2 mixing level"},
      {"psg3_mix", kListedPsgMix, "AY-3-8910 #3 mixing level"},
      {"psg4_mix", kListedPsgMix, "AY-3-8910 #4 mixing level"},
      {"psg5_mix", kListedPsgMix, "AY-3-8910 #5 mixing level"},
      {"dac_mix", kDacMix, "DAC mixing level"},
      {"use_classic_ssg", 1, "use classic's AY-3-8910 sound engine", {"if 0, use M88 sound engine"}}}},
    {},
};

constexpr const char* kPsgMixNames[GyrussDriver::kPsgCount] = {"psg1_mix", "psg2_mix", "psg3_mix", "psg4_mix",
                                                                "psg5_mix"};
// Real-chip slots of AY #1 to #5.
constexpr int kRealChipSlots[GyrussDriver::kPsgCount] = {4, 5, 1, 2, 3};
constexpr int kTimerPsg = 2;  // AY #3
// One entry for each 1024 Z80 cycles.
constexpr uint8_t kTimerTable[10] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x09, 0x0A, 0x0B, 0x0A, 0x0D};
constexpr uint32_t kZ80Iff1 = CPU_INFO_REGISTER + Z80_IFF1;

}  // namespace

SS_BOARD_FACTORY(GyrussDriver, kTag, kSubtypes, kRecords);

GyrussDriver::GyrussDriver() : ssKonamiSlotBoard(kZ80Clock, kSubClock) {}

// The table repeats after 10240 cycles, about 2.9 ms. Cycle 5120, for instance, is step 5 and
// gives 0x09.
uint8_t GyrussDriver::TimerValue(uint64_t cycles) { return kTimerTable[(cycles / 1024) % 10]; }

bool GyrussDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "GYRUSS", driver_cpu::kZ80, driver_cpu::kI8039, "AY-3-8910 x5", "DAC");
  int levels[kPsgCount];
  for (int i = 0; i < kPsgCount; ++i) levels[i] = ssBoardOptionOr(config, kPsgMixNames[i], kPsgMix);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);
  const bool classic = ssBoardOptionOr(config, "use_classic_ssg", 1) != 0;
  // A failed load returns before any chip is created, so psg_ and dac_ are still null then.
  if (!LoadCodeAndSub(config)) return false;

  MapZ80();
  StartSub(&GyrussDriver::SubPortRead, &GyrussDriver::SubPortWrite);

  // The time of eight output samples, about 181 microseconds at 44.1 kHz.
  pace_ = OwnTimer(kPaceId, 8.0 / task.GetSettings().effective_sampling_rate());
  for (int i = 0; i < kPsgCount; ++i) {
    psg_[i] = Own(ssAY8910::Create(0, classic ? 1 : 0, kRealChipSlots[i], task.GetChipSettings()));
    psg_[i]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    ssKonamiAddChip(psg_[i], levels[i]);
  }
  // The Z80 reads its time base through this port, so the handler must sit on the same chip the
  // sound program polls.
  psg_[kTimerPsg]->SetPortReadHandler(0, &GyrussDriver::TimerRead);
  dac_ = Own(new ssDAC());
  dac_->Init();
  ssKonamiAddChip(dac_, dac_mix);
  return true;
}

void GyrussDriver::MapZ80() {
  vector_ = 0xFF;
  BeginZ80(&GyrussDriver::Z80Acknowledge);
  cpumem_map_rom(0x0000, 0x5FFF, image_);
  cpumem_map_ram(0x6000, 0x63FF, image_ + 0x6000);
  // Mapped for reading only. Play stores the command straight into image_, and the Z80 finds it at
  // 0x8000.
  cpumem_map_read(0x8000, 0x80FF, image_ + 0x8000);
  StartZ80(&GyrussDriver::Z80PortRead, &GyrussDriver::Z80PortWrite);
}

// The pace timer has no work to do here, as commands come in through Play.
void GyrussDriver::OnTimer(int) {}

bool GyrussDriver::Play(int code) {
  // Stored before the interrupt, so the handler cannot pick up the previous command.
  image_[kLatch] = static_cast<uint8_t>(code);
  // Play can be called while either slot is current, so the slot is saved here and restored at the
  // end.
  const int slot = cpumem_current_cpu();
  cpumem_select_cpu(kZ80Slot);
  // Forces the Z80's interrupt enable on; with interrupts disabled, the short pulse below could
  // pass unnoticed.
  cpu_set_int(cpu_.Info(), kZ80Iff1, 1);
  vector_ = 0xFF;
  cpu_.PulseLine(0);
  cpumem_select_cpu(slot);
  return true;
}

bool GyrussDriver::Stop() { return Play(0); }

// The 8039's interrupt from the Z80: it runs 50 cycles at once, inside the
// Z80's slice, then the line drops.
void GyrussDriver::InterruptSub() {
  sub_.SetLine(I8039_INT_LINE, CPU_LINE_ASSERT);
  // 50 cycles at 533333 Hz are about 94 microseconds.
  sub_.Execute(kSubInterruptCycles);
  sub_.SetLine(I8039_INT_LINE, CPU_LINE_CLEAR);
  // Control returns into the middle of a Z80 port write, so the Z80's memory map must be current
  // again.
  cpumem_select_cpu(kZ80Slot);
}

uint8_t GyrussDriver::Z80PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  // Ports 0x01, 0x05, 0x09, 0x0D and 0x11 read AY #1 to #5: 0x09 >> 2 is index 2, or AY #3. Other
  // ports return the last byte written to them.
  if (p <= 0x11 && (p & 3) == 1) return instance_->psg_[p >> 2]->Read();
  return instance_->ports_[p];
}

void GyrussDriver::Z80PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  GyrussDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  d.ports_[p] = value;
  if (p <= 0x12 && (p & 1) == 0 && (p & 3) != 3) {
    // 0x00, 0x04, ... 0x10 select an AY's register; 0x02, ... 0x12 write it.
    d.psg_[p >> 2]->Write((p & 2) ? 1 : 0, value);
    return;
  }
  // The value does not matter, just the write. Because the 8039 runs at once, its command must
  // already have gone to 0x18 if this burst is to see it.
  if (p == 0x14) d.InterruptSub();
  if (p == 0x18) d.sub_ports_[0] = value;
}

uint8_t GyrussDriver::SubPortRead(uint16_t port) {
  if (!instance_) return 0;
  // Every address below 0x100 returns the same latch, so the low address bits are ignored.
  return (port & 0x3FF) < 0x100 ? instance_->sub_ports_[0] : 0;
}

void GyrussDriver::SubPortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint16_t p = port & 0x3FF;
  instance_->sub_ports_[p] = value;
  // Each write to P1 is one unsigned 8-bit sample.
  if (p == I8039_PORT_P1) instance_->dac_->WriteUnsigned8(value);
}

// Uses the Z80's elapsed cycles rather than real time, so the value follows the program's own
// progress.
uint8_t GyrussDriver::TimerRead() { return instance_ ? TimerValue(instance_->cpu_.ElapsedCycles()) : 0; }

int GyrussDriver::Z80Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}

