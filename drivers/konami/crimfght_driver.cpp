#include "drivers/konami/crimfght_driver.h"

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
constexpr const char* kSubtypes[] = {"crimfght"};
constexpr int kOpmMix = 512;
constexpr int kPcmMix = 304;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "crimfght",
     {"CRIME FIGHTERS"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "007232 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(CrimeFightersDriver, kTag, kSubtypes, kRecords);

CrimeFightersDriver::CrimeFightersDriver() : ssKonamiBoard(kCpuClock), pcm_(new uint8_t[kPcmSize]()) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  k7232_ = Own(new ss007232());
}

bool CrimeFightersDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "CRIME FIGHTERS", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "k7232");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The vector byte of the board: RST 38h.
  StartImageZ80(0x8000, 0x87FF);
  InstallBus(0xA000, 0xA001);
  cpumem_map_read(0xC000, 0xC0FF, image_ + 0xC000);
  cpumem_map_write(0xC000, 0xC0FF, image_ + 0xC000);
  InstallBus(0xE000, 0xE00D);
  StartProcessor();

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);
  opm_->SetPortWriteHandler(&CrimeFightersDriver::OpmPortWrite);
  k7232_->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize, 1);
  ssKonamiAddChip(k7232_, pcm_mix);

  pending_ = false;
  cpu_.Execute(kBootCycles);
  return true;
}

void CrimeFightersDriver::Update(double step_seconds, double) {
  if (pending_) {
    // The main board's interrupt reaches the program whatever its own
    // interrupt mask says.
    cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_IFF1, 1);
    vector_ = 0xFF;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
    cpu_.Execute(kDeliveryCycles);
    cpu_.SetLine(0, CPU_LINE_CLEAR);
    pending_ = false;
  }
  cpu_.RunFor(step_seconds, kCpuClock);
}

void CrimeFightersDriver::OnTimer(int id) {
  ssKonamiOpmTimer(opm_, id);
}

bool CrimeFightersDriver::Play(int code) {
  image_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  pending_ = true;
  return true;
}

bool CrimeFightersDriver::Stop() { return Play(0); }

uint8_t CrimeFightersDriver::Read(uint16_t a) {
  if (a == 0xA000 || a == 0xA001) return opm_->Read(a & 0xFF);
  return k7232_->Read(a & 0xF);
}

void CrimeFightersDriver::Write(uint16_t a, uint8_t d) {
  if (a == 0xA000 || a == 0xA001)
    opm_->Write(a, d);
  else
    k7232_->Write(a & 0xF, d);
}

void CrimeFightersDriver::OpmPortWrite(uint8_t data, uint8_t) {
  if (!instance_) return;
  instance_->k7232_->SetBank(0, (data >> 7) & 1);
  instance_->k7232_->SetBank(1, (data >> 6) & 1);
}
