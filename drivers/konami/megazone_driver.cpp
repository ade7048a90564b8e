/*
 * Runs a Z80 that plays an AY-3-8910 and an 8039 that plays samples through a DAC. Play leaves a
 * code in the Z80's RAM, and Z80Write watches the program clear the request flag so that it can
 * feed the next code of a countdown. For a sample the Z80 latches a byte in mirror_[0] and
 * interrupts the 8039, which reads it through SubPortRead and answers through SubPortWrite. Its
 * status bits come back to the Z80 on AY port A, next to a timer.
 */
#include "drivers/konami/megazone_driver.h"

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

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"megazone"};
constexpr int kPsgMix = 288;
constexpr int kDacMix = 96;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "megazone",
     {"MEGA ZONE"},
     {{"code", "program code"}, {"sub", "program code (sub)"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 #1 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

// Codes the program takes as code + 2, code + 1, then the code.
constexpr int kCountdownCodes[] = {16, 23, 26, 31, 34};

}  // namespace

SS_BOARD_FACTORY(MegaZoneDriver, kTag, kSubtypes, kRecords);

MegaZoneDriver::MegaZoneDriver() : ssKonamiSlotBoard(kZ80Clock, kSubClock) {}

uint8_t MegaZoneDriver::PortATimer(uint64_t cycles, uint8_t status) {
  // The upper four bits step about once in 879 cycles and wrap after 16 steps; the status fills
  // the low three. 10000 cycles give 71590000 / 0x600000 = 11, so with status 3 the port reads
  // 0xB3. At 20000 cycles the count is 22, and the mask leaves 0x60.
  return static_cast<uint8_t>((((cycles * 7159) / 0x600000) << 4) & 0xFF) | status;
}

bool MegaZoneDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MEGA ZONE", driver_cpu::kZ80, driver_cpu::kI8039, "AY-3-8910", "DAC");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);
  if (!LoadCodeAndSub(config)) return false;

  MapZ80();
  StartSub(&MegaZoneDriver::SubPortRead, &MegaZoneDriver::SubPortWrite);

  frame_ = OwnTimer(kFrameId, kFramePeriod);
  pace_ = OwnTimer(kPaceId, 4.0 / task.GetSettings().effective_sampling_rate());

  psg_ = Own(ssAY8910::Create(0, -1, 1, task.GetChipSettings()));
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_->SetPortReadHandler(0, &MegaZoneDriver::PortARead);
  ssKonamiAddChip(psg_, psg_mix);
  dac_ = Own(new ssDAC());
  dac_->Init();
  ssKonamiAddChip(dac_, dac_mix);

  image_[0xE00D] = 0x04;
  image_[0xE00E] = 0x04;
  return true;
}

void MegaZoneDriver::MapZ80() {
  BeginZ80(&z80_irq_ack_clear);
  cpumem_map_rom(0x0000, 0x1FFF, image_);
  // RAM writes at 0xE000-0xE7FF take the handler too, because the clearing of the request flag has
  // to be noticed. Reads of that RAM go straight to image_.
  cpumem_install_write(0x2000, 0xE7FF, &MegaZoneDriver::Z80Write);
  cpumem_install_read(0x6000, 0x8001, &MegaZoneDriver::ReadZero);
  cpumem_map_read(0xE000, 0xE7FF, image_ + 0xE000);
  StartZ80(&MegaZoneDriver::Z80PortRead, &MegaZoneDriver::Z80PortWrite);
}

void MegaZoneDriver::OnTimer(int id) {
  if (id == kFrameId) ssKonamiSetLineKeepSlot(cpu_, 0, CPU_LINE_ASSERT);
}

bool MegaZoneDriver::Play(int code) {
  // A new request drops a countdown that is still under way; otherwise its remaining codes would
  // replace this one.
  countdown_ = 0;
  for (int c : kCountdownCodes) {
    if (code != c) continue;
    base_ = static_cast<uint8_t>(code);
    countdown_ = 2;
  }
  image_[kRequestFlag] = 1;
  image_[kRequestCode] = static_cast<uint8_t>((code & 0xFF) + countdown_);
  return true;
}

bool MegaZoneDriver::Stop() { return Play(0); }

void MegaZoneDriver::Z80Write(uint32_t address, uint32_t value) {
  if (!instance_) return;
  MegaZoneDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  // The interrupt line stays asserted until the 8039 writes its port 2 with bit 7 low.
  if (a == 0x2000) return ssKonamiSetLineKeepSlot(d.sub_, I8039_INT_LINE, CPU_LINE_ASSERT);
  if (a == 0x4000) {
    d.mirror_[0] = v;
    return;
  }
  if (a == 0xC001) {
    d.image_[0xE00D] &= 0xFD;
    d.image_[0xE00E] &= 0xFD;
    return;
  }
  if (a < 0xE000) return;
  // Clearing the request flag during a countdown arms the next code.
  if (a == kRequestFlag && d.countdown_ != 0 && d.image_[kRequestFlag] == 1 && v == 0) {
    d.image_[kRequestCode] = static_cast<uint8_t>(d.countdown_ + d.base_ - 1);
    --d.countdown_;
    return;
  }
  d.image_[a] = v;
}

uint32_t MegaZoneDriver::ReadZero(uint32_t) { return 0; }

uint8_t MegaZoneDriver::Z80PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  // Ports above 2 read back the last value written to them, or 0 before any write.
  return p <= 2 ? instance_->psg_->Read() : instance_->ports_[p];
}

void MegaZoneDriver::Z80PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 0) instance_->psg_->Write(0, value);
  if (p == 2) instance_->psg_->Write(1, value);
  instance_->ports_[p] = value;
}

uint8_t MegaZoneDriver::PortARead() {
  return instance_ ? PortATimer(instance_->cpu_.ElapsedCycles(), instance_->status_) : 0;
}

uint8_t MegaZoneDriver::SubPortRead(uint16_t port) {
  if (!instance_) return 0;
  return (port & 0x3FF) < 0x100 ? instance_->mirror_[0] : 0;
}

void MegaZoneDriver::SubPortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  MegaZoneDriver& d = *instance_;
  // The mask keeps the index within the 0x400 bytes of mirror_.
  const uint16_t p = port & 0x3FF;
  d.mirror_[p] = value;
  if (p == I8039_PORT_P1) d.dac_->WriteUnsigned8(value);
  if (p == I8039_PORT_P2) {
    if (!(value & 0x80)) d.sub_.SetLine(I8039_INT_LINE, CPU_LINE_CLEAR);
    // Bits 4 to 6 become status bits 0 to 2: a write of 0x50 gives status 5 and, with bit 7 low,
    // also drops the interrupt.
    d.status_ = (value >> 4) & 7;
  }
}

