/*
 * Connects a banked Z80 to a YM2151 and a 054539 through the handlers Read and Write. Open loads
 * the regions, maps memory and starts the processor, then initialises both chips and registers
 * them with the sound task. A sound code travels through the cell at kLatch: Play posts it and the
 * Z80 fetches it through Read. The chips are tied together by a callback, since the 054539's pan
 * levels become the YM2151's output volumes.
 */
#include "drivers/konami/xmen_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k054539.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"054539"};
constexpr int kOpmMix = 256;
constexpr int kPcmMix = 256;
constexpr int kPcmSize = 0x400000;
constexpr size_t kPcmLimit = 0x1000000;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "054539",
     {"X-MEN", "XEXEX", "etc..."},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"},
      {"pcm_mix", kPcmMix, "054539 mixing level"},
      {"pcm_size", kPcmSize, "054539 PCM data size"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"}}},
    {},
};

// The mask drops bits 10 and 0, so 0xEC01 reduces to 0xE800 and matches, while 0xE802 does not.
bool IsOpm(uint16_t a) { return (a & 0xFBFE) == 0xE800; }  // 0xE800-0xE801, 0xEC00-0xEC01

}  // namespace

SS_BOARD_FACTORY(XmenDriver, kTag, kSubtypes, kRecords);

XmenDriver::XmenDriver() : ssKonamiBoard(kCpuClock), code_(new uint8_t[kCodeSize]()) {}

bool XmenDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "KONAMI 054539", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "k54539");
  opm_mix_ = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  pcm_size_ = ssKonamiPcmSize(ssBoardOptionOr(config, "pcm_size", kPcmSize), kPcmLimit);
  opm_ = Own(new ssMono2151(kBoardFmTimerA, kBoardFmTimerB, task.GetChipSettings()));
  chip_ = Own(new ss054539(0, 480));
  // The PCM size has to be settled before this call, which receives it. A failed load returns
  // before the memory map is built or the processor started.
  if (!ssKonamiLoadCodeAndPcm(*this, config, code_.get(), kCodeSize, pcm_, pcm_size_)) return false;

  StartBankedZ80(code_.get(), kCodeSize);
  cpumem_map_code_ram(0xC000, 0xDFFF, image_ + 0xC000);
  InstallBus(0xE000, 0xE22F);
  InstallBus(0xE800, 0xE801);
  InstallBus(0xEC00, 0xEC01);
  cpumem_install_read(kLatch, kLatch, &XmenDriver::ReadHandler);
  cpumem_install_write(0xF800, 0xF800, &XmenDriver::WriteHandler);
  StartProcessor();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  for (int output = 0; output < 2; ++output)
    for (int sub = 0; sub < 2; ++sub) opm_->SetVolume(output, sub, opm_mix_);
  task.AddChip(opm_);

  chip_->Init(kChipRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), pcm_size_);
  chip_->SetIrqCallback(&XmenDriver::SetOpmPan, this);
  ssKonamiAddChip(chip_, pcm_mix);
  ssKonamiAddFilteredChip(chip_, filter_, ssBoardOptionOr(config, "pcm_lpf_order", 0), ssBoardOptionOr(config, "pcm_lpf_freq", 0));
  return true;
}

void XmenDriver::SetOpmPan(int index, double left, double right, void* driver) {
  auto* self = static_cast<XmenDriver*>(driver);
  if (!self || !self->opm_) return;
  self->opm_->SetVolume(index, 0, static_cast<int>(self->opm_mix_ * left));
  self->opm_->SetVolume(index, 1, static_cast<int>(self->opm_mix_ * right));
}

void XmenDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA)
    opm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm_->OnTimerB();
}

bool XmenDriver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[kLatch], code, vector_);
  return true;
}

bool XmenDriver::Stop() { return Play(0); }

void XmenDriver::FilterOutput(int group, void** outputs, unsigned frames) {
  if (group == 0) filter_.Apply(outputs, frames);
}

uint8_t XmenDriver::Read(uint16_t a) {
  if (a == kLatch) return ssKonamiTakeLatch(cpu_, image_[a], false);
  if (IsOpm(a)) return opm_->Read(a & 0xFF);
  // The mask keeps the offset from 0xE000, so 0xE22F reaches register 0x22F.
  return chip_->Read(a & 0x3FF);
}

void XmenDriver::Write(uint16_t a, uint8_t d) {
  if (a == 0xF800)
    ssKonamiMapZ80Window(code_.get(), kCodeSize, uint32_t(d & 0xF) * 0x4000);
  else if (IsOpm(a))
    opm_->Write(a & 0xFF, d);
  else
    chip_->Write(a & 0x3FF, d);
}
