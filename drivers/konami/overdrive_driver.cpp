/*
 * Runs a 6809 sound program that plays a YM2151 and two 053260 sample chips. Open loads the
 * program and samples, builds the memory map and attaches the chips. Play hands a code over
 * through register 0 of the first 053260 and raises the IRQ, which the program's read of 0x0400
 * takes down again. Chip accesses arrive in Read and Write, and OnTimer passes timer ticks on to
 * the YM2151.
 */
#include "drivers/konami/overdrive_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k053260.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"overdrive"};
constexpr int kOpmMix = 256;
constexpr int kPcmMix = 179;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "overdrive",
     {"OVER DRIVE"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"},
      {"pcm1_mix", kPcmMix, "053260 #1 mixing level"},
      {"pcm2_mix", kPcmMix, "053260 #2 mixing level"}}},
    {},
};

bool InRange(uint16_t a, uint16_t lo, uint16_t hi) { return a >= lo && a <= hi; }

}  // namespace

SS_BOARD_FACTORY(OverDriveDriver, kTag, kSubtypes, kRecords);

// The sample region is zeroed: memory no file fills stays silent.
OverDriveDriver::OverDriveDriver() : ssKonamiBoard(kCpuClock), pcm_(new uint8_t[kPcmSize]()) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  pcm_chip_[0] = Own(new ss053260(0));
  pcm_chip_[1] = Own(new ss053260(0));
}

bool OverDriveDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "OVER DRIVE", driver_cpu::kM6809, driver_cpu::kNone, "YM2151", "k53260x2");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", kPcmMix);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", kPcmMix);
  // The title's own option wins; without one, the gain comes from the global settings.
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  ssKonamiInit6809(cpu_, &m6809_info, &OverDriveDriver::AcknowledgeIrq);
  cpumem_map_ram(0x0000, 0x01FF, ram_low_);
  InstallBus(0x0200, 0x062F);
  cpumem_map_ram(0x0800, 0x0FFF, ram_);
  // Image offsets equal CPU addresses, so the 6809 vectors at the top of memory come from the end
  // of the image. Its first 4 KB are hidden behind RAM and the chips.
  cpumem_map_rom(0x1000, 0xFFFF, image_ + 0x1000);
  StartCpu();

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);
  for (int n = 0; n < 2; ++n) {
    // Both chips are given the same sample region, so they can play the same data.
    pcm_chip_[n]->Init(kChipClock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
    ssKonamiAddChip(pcm_chip_[n], n ? pcm2_mix : pcm1_mix);
  }
  return true;
}

void OverDriveDriver::OnTimer(int id) {
  ssKonamiOpmTimer(opm_, id);
}

bool OverDriveDriver::Play(int code) {
  // The code has to be in the register before the IRQ is raised, or the program could fetch the
  // old one.
  pcm_chip_[0]->Write(0, static_cast<uint8_t>(code & 0xFF));
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  return true;
}

bool OverDriveDriver::Stop() { return Play(0); }

uint8_t OverDriveDriver::Read(uint16_t a) {
  if (InRange(a, 0x0200, 0x02FF)) return opm_->Read(a);
  if (InRange(a, 0x0400, 0x04FF)) {
    // The line was asserted and not pulsed, so without this the IRQ would still be pending when
    // the handler returns, and would be taken again.
    if (a == 0x0400) cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
    return pcm_chip_[0]->Read(a & 0xFF);
  }
  if (InRange(a, 0x0600, 0x062F)) return pcm_chip_[1]->Read(a & 0xFF);
  // The gaps at 0x0300-0x03FF and 0x0500-0x05FF end up here.
  return 0xFF;
}

void OverDriveDriver::Write(uint16_t a, uint8_t d) {
  // The YM2151 gets the full address, while the 053260s get a register number: 0x0623 becomes
  // register 0x23 of the second one. Writes to the gaps are ignored.
  if (InRange(a, 0x0200, 0x02FF))
    opm_->Write(a, d);
  else if (InRange(a, 0x0400, 0x04FF))
    pcm_chip_[0]->Write(a & 0xFF, d);
  else if (InRange(a, 0x0600, 0x062F))
    pcm_chip_[1]->Write(a & 0xFF, d);
}
