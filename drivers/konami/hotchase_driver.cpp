/*
 * Runs a 6809 program from a 64 KB image and routes its low 32 KB through Read and Write, which
 * pick out three 007232 chips, their volumes and their banks. The upper half is mapped straight
 * onto the image. Play hands over a code through one image byte and runs the CPU itself while the
 * IRQ is up, whereas the timer only raises the FIRQ. FilterOutput later applies each chip's own
 * filter to its group.
 */
#include "drivers/konami/hotchase_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k007232.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"hotchase"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "hotchase",
     {"HOT CHASE"},
     {{"code", "program code"},
      {"pcm1", "PCM data for 007232 #0"},
      {"pcm2", "PCM data for 007232 #1"},
      {"pcm3", "PCM data for 007232 #2"}},
     {{"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"}, {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(HotChaseDriver, kTag, kSubtypes, kRecords);

HotChaseDriver::HotChaseDriver() : ssKonamiBoard(kCpuClock) {
  for (int n = 0; n < kChips; ++n) {
    pcm_[n].reset(new uint8_t[kPcmSizes[n]]());
    k7232_[n] = Own(new ss007232());
  }
  firq_timer_ = OwnTimer(kFirqTimerId, kFirqPeriod);
}

bool HotChaseDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "HOT CHASE", driver_cpu::kM6809, driver_cpu::kNone, "k7232 x3");
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm1", pcm_[0].get(), kPcmSizes[0], false},
      {"pcm2", pcm_[1].get(), kPcmSizes[1], false},
      {"pcm3", pcm_[2].get(), kPcmSizes[2], false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  Begin6809();
  InstallBus(0x0000, 0x7FFF);
  cpumem_map_ram(0x8000, 0xFFFF, image_ + 0x8000);
  Start6809();

  for (int n = 0; n < kChips; ++n) {
    k7232_[n]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_[n].get(), kPcmSizes[n], 0);
    ssKonamiAddChip(k7232_[n], kChipLevel);
  }
  const int lpf_order = ssBoardOptionOr(config, "pcm_lpf_order", 0);
  const int lpf_freq = ssBoardOptionOr(config, "pcm_lpf_freq", 0);
  for (int n = 0; n < kChips; ++n) ssKonamiAddFilteredChip(k7232_[n], filter_[n], lpf_order, lpf_freq);

  // 400000 cycles give the program 0.2 s to start up, with all three chips already initialised.
  cpu_.Execute(kBootCycles);
  return true;
}

void HotChaseDriver::OnTimer(int id) {
  // The line is a state, not a count, so ticks that arrive before the 6809 has taken the interrupt
  // merge into one.
  if (id == kFirqTimerId) cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_HOLD);
}

bool HotChaseDriver::Play(int code) {
  image_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  // The code must be in place before the IRQ rises. The program has these 20000 cycles, 10 ms, to
  // take the interrupt before the line drops again.
  cpu_.Execute(kPlayCycles);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  return true;
}

bool HotChaseDriver::Stop() { return Play(0); }

void HotChaseDriver::FilterOutput(int group, void** outputs, unsigned frames) {
  if (group >= 0 && group < kChips) filter_[group].Apply(outputs, frames);
}

int HotChaseDriver::ChipAt(uint16_t a) {
  // The top digit selects the chip and the offset must be 0 to 0xD: 0x2003 gives chip 1, while
  // 0x200E and 0x4000 give -1.
  const int chip = (a >> 12) - 1;
  return chip >= 0 && chip < kChips && (a & 0x0FFF) <= 0x00D ? chip : -1;
}

uint8_t HotChaseDriver::Read(uint16_t a) {
  const int chip = ChipAt(a);
  if (chip < 0) return image_[a];
  // The board swaps the register pairs: 0x1004 reads register 5 and keys
  // channel A on.
  k7232_[chip]->Read((a & 0xF) ^ 1);
  // The chip is read for its side effect alone; its answer is dropped and the program sees 0.
  return 0;
}

void HotChaseDriver::Write(uint16_t a, uint8_t v) {
  const int chip = ChipAt(a);
  if (chip >= 0) {
    k7232_[chip]->Write((a & 0xF) ^ 1, v);
  } else if (a >= 0x4000 && a <= 0x4005) {
    // Two addresses per chip, one for each channel: 0x4003 sets channel 1 of chip 1, with the low
    // nibble as the level on both sides.
    const int n = (a - 0x4000) >> 1;
    k7232_[n]->SetChannelVolume(a & 1, v & 0xF, v & 0xF);
  } else if (a == 0x4006) {
    // The bits of the first two chips interleave: 0x1A gives chip 0 banks 1 and 1, and chip 1
    // banks 0 and 1. The third chip has four times their sample memory and takes three bits per
    // bank from 0x4007.
    k7232_[0]->SetBank(0, (v >> 1) & 1);
    k7232_[0]->SetBank(1, (v >> 3) & 1);
    k7232_[1]->SetBank(0, (v >> 2) & 1);
    k7232_[1]->SetBank(1, (v >> 4) & 1);
  } else if (a == 0x4007) {
    k7232_[2]->SetBank(0, v & 7);
    k7232_[2]->SetBank(1, (v >> 3) & 7);
  }
  // Every write lands in the image too, so volume and bank addresses read back their last value.
  image_[a] = v;
}
