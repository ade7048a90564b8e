/*
 * Runs a Z80 sound program that drives a YM2151 and two 007232s. Open loads the files, installs
 * handlers for the chip addresses alone, starts the chips and then lets the program boot. Play
 * leaves a code and a flag in image_ and pulses the interrupt, while the YM2151's timers reach the
 * program as NMIs. The program's own accesses come back through Read and Write, which sort them by
 * address.
 */
#include "drivers/konami/chqflag_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k007232.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"chqflag"};
constexpr int kOpmMix = 288;
constexpr int kPcmMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "chqflag",
     {"CHEQUERED FLAG"},
     {{"code", "program code"}, {"pcm", "PCM data for 007232 #0"}, {"pcm2", "PCM data for 007232 #1"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"},
      {"pcm_mix", kPcmMix, "007232 #0 mixing level"},
      {"pcm2_mix", kPcmMix, "007232 #1 mixing level"}}},
    {},
};

constexpr int kVectorFF = 0xFF;

}  // namespace

SS_BOARD_FACTORY(ChequeredFlagDriver, kTag, kSubtypes, kRecords);

ChequeredFlagDriver::ChequeredFlagDriver() : ssKonamiBoard(kCpuClock), pcm_(new uint8_t[kPcmSize]()), pcm2_(new uint8_t[kPcmSize]()) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  k7232_[0] = Own(new ss007232());
  k7232_[1] = Own(new ss007232());
}

bool ChequeredFlagDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "CHQFLAG", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "k7232 x2");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  // Every item lands at its region's start whatever its offset.
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), true},
      {"pcm", pcm_.get(), kPcmSize, true},
      {"pcm2", pcm2_.get(), kPcmSize, true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartImageZ80(0x8000, 0x87FF);
  // Each handled address is installed separately, so a new case in Read or Write needs an entry
  // here as well. 0x9000 and 0xA01C get a write handler only.
  cpumem_install_write(0x9000, 0x9000, &ChequeredFlagDriver::WriteHandler);
  InstallBus(0xA000, 0xA00D);
  cpumem_install_write(0xA01C, 0xA01C, &ChequeredFlagDriver::WriteHandler);
  InstallBus(0xB000, 0xB00D);
  InstallBus(0xC000, 0xC001);
  // Plain RAM over image_, the array Play also writes to.
  cpumem_map_ram(0xD000, 0xFFFF, image_ + 0xD000);
  StartProcessor();

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);
  k7232_[0]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize, 0);
  ssKonamiAddChip(k7232_[0], pcm_mix);
  k7232_[1]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm2_.get(), kPcmSize, 0);
  ssKonamiAddChip(k7232_[1], pcm2_mix);

  // Runs last because the program can touch the chips as soon as it executes.
  cpu_.Execute(kBootCycles);
  return true;
}

void ChequeredFlagDriver::OnTimer(int id) {
  // The NMI follows only when the helper returns true for this id.
  if (ssKonamiOpmTimer(opm_, id)) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool ChequeredFlagDriver::Play(int code) {
  // Code, flag and vector are all set before the pulse, so the interrupt routine finds them ready.
  // Only the low byte survives: 0x123 is posted as 0x23.
  image_[kLatch] = static_cast<uint8_t>(code & 0xFF);
  image_[kFlag] = 1;
  vector_ = kVectorFF;
  cpu_.PulseLine(0);
  return true;
}

bool ChequeredFlagDriver::Stop() { return Play(0); }

uint8_t ChequeredFlagDriver::Read(uint16_t a) {
  // The mask turns the address into a register number, 0xA00D into 13.
  if (a >= 0xA000 && a <= 0xA00D) return k7232_[0]->Read(a & 0xF);
  if (a >= 0xB000 && a <= 0xB00D) return k7232_[1]->Read(a & 0xF);
  if (a == 0xC000 || a == 0xC001) return opm_->Read(a);
  return 0xFF;
}

void ChequeredFlagDriver::Write(uint16_t a, uint8_t d) {
  if (a == 0x9000) {
    // Here the first chip takes the high half: 0xE4 gives chip 0 banks 2 and 3, and chip 1 banks 0
    // and 1.
    k7232_[0]->SetBank(0, (d >> 4) & 3);
    k7232_[0]->SetBank(1, (d >> 6) & 3);
    k7232_[1]->SetBank(0, d & 3);
    k7232_[1]->SetBank(1, (d >> 2) & 3);
  } else if (a == 0xA00C) {
    // This test has to come before the 0xA000-0xA00D range, which would otherwise send the byte to
    // Write as register 12.
    k7232_[0]->SetVolumeByte(1, d);
  } else if (a == 0xA01C) {
    // The other volume byte of the first chip has its own address, outside the register range.
    k7232_[0]->SetVolumeByte(0, d);
  } else if (a >= 0xA000 && a <= 0xA00D) {
    k7232_[0]->Write(a & 0xF, d);
  } else if (a >= 0xB000 && a <= 0xB00D) {
    // The second chip has no such split: 0xB00C goes through as register 12.
    k7232_[1]->Write(a & 0xF, d);
  } else if (a == 0xC000 || a == 0xC001) {
    opm_->Write(a, d);
  }
}
