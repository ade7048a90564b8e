/*
 * Runs a HuC6280 sound board in three fittings of YM2151, YM2203 and MSM6295 chips. Open sizes the
 * sample buffers, loads program and samples, maps memory, starts the CPU and attaches the chips.
 * Update steps the CPU and feeds the cycles to CountTimer, which models the processor's on-chip
 * timer. Play latches a code and raises IRQ1, and the program's read of the latch lowers it. Bus
 * accesses and the YM2151's port writes arrive through free functions that use instance_, while
 * the YM2151's timers reach IRQ2 by way of OnTimer.
 */
#include "drivers/dataeast/decohu6280_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/h6280/h6280.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dataeast";
// Index + 1 is the board number.
constexpr const char* kSubtypes[] = {"thndzone", "supbtime", "deco32"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "thndzone",
        {"THUNDER ZONE", "VAPOR TRAIL", "DARK SEAL"},
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
        {{"opm_mix", 256, "YM2151 mixing level"},
         {"opn_mix", 154, "YM2203 mixing level"},
         {"pcm1_mix", 184, "MSM6295 #0 mixing level"},
         {"pcm2_mix", 96, "MSM6295 #1 mixing level"},
         {"pcm_size", 131072, "MSM6295 PCM data size"}},
    },
    {
        kTag,
        "supbtime",
        {"SUPER BURGUR TIME"},
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295"}},
        {{"opm_mix", 256, "YM2151 mixing level"},
         {"pcm1_mix", 184, "MSM6295 #0 mixing level"},
         {"pcm_size", 131072, "MSM6295 PCM data size"}},
    },
    {
        kTag,
        "deco32",
        {"FIGHTER'S HISTORY", "WOLF FANG", "etc..."},
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
        {{"opm_mix", 256, "YM2151 mixing level"},
         {"pcm1_mix", 184, "MSM6295 #0 mixing level"},
         {"pcm2_mix", 96, "MSM6295 #1 mixing level"},
         {"pcm_size", 131072, "MSM6295 PCM data size"}},
    },
    {},
};

constexpr uint32_t kRamStart = 0x1F0000;
constexpr uint32_t kRamMapped = 0x2000;
constexpr uint32_t kIoStart = 0x1FE000;
constexpr uint32_t kIoEnd = 0x1FFFFF;
// The range holds five 64 KB blocks, but only the first two addresses of each are decoded; the
// rest read 0 and ignore writes.
constexpr uint32_t kChipStart = 0x100000;
constexpr uint32_t kChipEnd = 0x14FFFF;

}  // namespace

SS_BOARD_FACTORY_INDEXED(DecoHu6280Driver, kTag, kSubtypes, kRecords, 1);

// Later code tests for chips left null here, but decohu_oki_bank uses oki_[1] untested on Thunder
// Zone and Deco32, so both boards must keep their second MSM6295.
DecoHu6280Driver::DecoHu6280Driver(int board) : ssBoardDriver(kCpuClock), board_(board) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_[0] = Own(new ssMSM6295());
  if (board_ != kSuperBurgerTime) oki_[1] = Own(new ssMSM6295());
  if (board_ == kThunderZone) opn_ = Own(ssYM2203::Create(0, 0, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool DecoHu6280Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 256);
  // Only the chips the board carries have a level (and a file) to read.
  const int opn_mix = opn_ ? ssBoardOptionOr(config, "opn_mix", 154) : 0;
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", 184);
  const int pcm2_mix = oki_[1] ? ssBoardOptionOr(config, "pcm2_mix", 96) : 0;
  // The size is an allocation and a mask: nonsense falls back to the default.
  const int pcm_size = SanePcmSize(ssBoardOptionOr(config, "pcm_size", kDefaultPcmSize));
  // The buffers get their final size before their addresses go into the region table and the
  // MSM6295s; resizing them later could leave those pointers dangling.
  pcm_[0].assign(static_cast<size_t>(pcm_size), 0);
  pcm_[1].assign(static_cast<size_t>(pcm_size), 0);

  const char* okis = board_ == kSuperBurgerTime ? "MSM6295" : "MSM6295 x2";
  ssBoardDescribe(task.GetDriverInfo(), "DECO HuC6280", driver_cpu::kHuC6280, driver_cpu::kNone, "YM2151",
                  board_ == kThunderZone ? "YM2203" : okis, board_ == kThunderZone ? okis : "");

  // Items go to their offset and stop at the end of their region.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm1", pcm_[0].data(), pcm_[0].size(), false},
      {"pcm2", pcm_[1].data(), pcm_[1].size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, oki_[1] ? 3 : 2, ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&h6280_info, &stub_return_zero<int, int>);
  cpumem_set_bus21_be();
  cpumem_map_rom(0x000000, kCodeSize - 1, code_);
  cpumem_install_read(kChipStart, kChipEnd, &decohu_read);
  cpumem_install_write(kChipStart, kChipEnd, &decohu_write);
  cpumem_map_ram(kRamStart, kRamStart + kRamMapped - 1, ram_);
  cpumem_install_read(kIoStart, kIoEnd, &decohu_read);
  cpumem_install_write(kIoStart, kIoEnd, &decohu_write);
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetPortWriteHandler(&decohu_oki_bank);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(opm_);

  if (opn_) {
    opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_->SetVolume(0, 0, opn_mix);
    opn_->SetVolume(1, 0, opn_mix);
    task.AddChip(opn_);
  }

  // Size less one is a mask only for a power of two: 131072 gives 0x1FFFF.
  const uint32_t mask = static_cast<uint32_t>(pcm_size - 1);
  oki_[0]->Init(kOkiRate0, task.GetSettings().effective_sampling_rate(), pcm_[0].data(), pcm_[0].size());
  oki_[0]->SetVolume(0, 0, pcm1_mix);
  oki_[0]->SetRomMask(mask);
  task.AddChip(oki_[0]);
  if (oki_[1]) {
    oki_[1]->Init(kOkiRate1, task.GetSettings().effective_sampling_rate(), pcm_[1].data(), pcm_[1].size());
    oki_[1]->SetVolume(0, 0, pcm2_mix);
    oki_[1]->SetRomMask(mask);
    task.AddChip(oki_[1]);
  }
  return true;
}

// The timer interrupts once when the count reaches zero or less, then waits for AcknowledgeTimer
// to arm it again. Meanwhile the count keeps falling, so a period that runs out unacknowledged
// fires at the first call after the acknowledge.
void DecoHu6280Driver::CountTimer(int cycles) {
  timer_counter_ -= cycles;
  if (timer_counter_ > 0 || !timer_enable_ || !timer_armed_) return;
  timer_armed_ = 0;
  cpu_.SetLine(H6280_TIMER, CPU_LINE_ASSERT);
  // Adding the reload instead of assigning it carries the overshoot over: a count of 3 less 5
  // cycles is -2, and the next period is 2 cycles shorter.
  timer_counter_ += timer_reload_;
}

// The CPU is asked for one cycle at a time so that CountTimer runs after each small step and the
// timer interrupt isn't late by a whole slice.
void DecoHu6280Driver::Update(double step_seconds, double) {
  if (!opened_) return;
  int64_t budget = static_cast<int64_t>(kCpuClock * step_seconds);
  while (budget > 0) {
    const int n = cpu_.Execute(1);
    // A step that reports no cycles would never use up the budget, so it ends the loop.
    if (n <= 0) break;
    budget -= n;
    CountTimer(n);
  }
}

void DecoHu6280Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id, H6280_IRQ2);
}

bool DecoHu6280Driver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  cpu_.SetLine(H6280_IRQ1, CPU_LINE_ASSERT);
  return true;
}

bool DecoHu6280Driver::Stop() { return Play(1); }

// The 7-bit value is one less than the number of prescale periods: 0 gives one period, and 0x85 is
// cut to 5 and gives six. While the timer runs only the reload changes, so the new length starts
// at the next expiry.
void DecoHu6280Driver::WriteTimerLatch(uint8_t value) {
  timer_latch_ = value & 0x7F;
  timer_reload_ = (timer_latch_ + 1) * kTimerPrescale;
  if (!timer_enable_) timer_counter_ = timer_reload_;  // a running count finishes first
}

// Only the change from off to on loads the full period; writing 1 again leaves a running count
// alone.
void DecoHu6280Driver::WriteTimerEnable(uint8_t value) {
  if (!timer_enable_ && (value & 1)) timer_counter_ = timer_reload_;
  timer_enable_ = value & 1;
  if (!(value & 1)) timer_counter_ = 1;
}

// Any value written here re-arms the timer after an interrupt. If none is outstanding, the value
// is still passed on but the line is left alone.
void DecoHu6280Driver::AcknowledgeTimer(uint8_t value) {
  h6280_irq_write(3, value);
  if (timer_armed_) return;
  timer_armed_ = 1;
  cpu_.SetLine(H6280_TIMER, CPU_LINE_CLEAR);
}

// The first switch ignores bit 0, so a chip answers at an address pair: 0x110001 is port 1 of the
// YM2151. The second compares the full address, because neighbouring timer and interrupt registers
// differ in that bit.
uint8_t DecoHu6280Driver::Read(uint32_t address) {
  const int port = static_cast<int>(address & 1);
  switch (address & ~1u) {
    case 0x100000: return opn_ ? opn_->Read(port) : 0;
    case 0x110000: return opm_->Read(port);
    case 0x120000: return oki_[0]->ReadStatus();
    case 0x130000: return oki_[1] ? oki_[1]->ReadStatus() : 0;
    case 0x140000:
      cpu_.SetLine(H6280_IRQ1, CPU_LINE_CLEAR);
      return latch_;
    default: break;
  }
  switch (address) {
    case 0x1FEC00: return static_cast<uint8_t>(timer_latch_);
    case 0x1FEC01: return static_cast<uint8_t>(timer_enable_);
    case 0x1FF402: return h6280_irq_read(2);
    case 0x1FF403: return h6280_irq_read(3);
    default: return 0;
  }
}

void DecoHu6280Driver::Write(uint32_t address, uint8_t value) {
  const int port = static_cast<int>(address & 1);
  switch (address & ~1u) {
    case 0x100000:
      if (opn_) opn_->Write(port, value);
      return;
    case 0x110000: opm_->Write(port, value); return;
    case 0x120000: oki_[0]->Write(0, value); return;
    case 0x130000:
      if (oki_[1]) oki_[1]->Write(0, value);
      return;
    default: break;
  }
  switch (address) {
    case 0x1FEC00: WriteTimerLatch(value); break;
    case 0x1FEC01: WriteTimerEnable(value); break;
    case 0x1FF402: h6280_irq_write(2, value); break;
    case 0x1FF403: AcknowledgeTimer(value); break;
    default: break;
  }
}

uint32_t decohu_read(uint32_t address) {
  return DecoHu6280Driver::instance_ ? DecoHu6280Driver::instance_->Read(address) : 0;
}

void decohu_write(uint32_t address, uint32_t value) {
  if (DecoHu6280Driver::instance_) DecoHu6280Driver::instance_->Write(address, static_cast<uint8_t>(value));
}

// Bits 6 and 7 each choose between bank 0 and kPcmBank. On Thunder Zone bit 6 moves the second
// MSM6295 and the first stays put. On Deco32 bit 6 moves the first and bit 7 the second, so 0x80
// puts the first at 0 and the second at kPcmBank. Super Burger Time ignores the port.
void decohu_oki_bank(uint8_t data, uint8_t) {
  DecoHu6280Driver* d = DecoHu6280Driver::instance_;
  if (!d) return;
  const uint32_t bank6 = (data & 0x40) ? DecoHu6280Driver::kPcmBank : 0;
  const uint32_t bank7 = (data & 0x80) ? DecoHu6280Driver::kPcmBank : 0;
  if (d->board_ == DecoHu6280Driver::kThunderZone) {
    d->oki_[1]->SetBank(0, 127, bank6);
  } else if (d->board_ == DecoHu6280Driver::kDeco32) {
    d->oki_[0]->SetBank(0, 127, bank6);
    d->oki_[1]->SetBank(0, 127, bank7);
  }
}
