#include "drivers/konami/weclemans_driver.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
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
constexpr const char* kSubtypes[] = {"weclemans"};
constexpr int kOpmMix = 288;
constexpr int kPcmMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "weclemans",
     {"WEC Le Mans 24"},
     {{"code", "program code"}, {"pcm", "PCM data for 007232"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "007232 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(WecLeMansDriver, kTag, kSubtypes, kRecords);

WecLeMansDriver::WecLeMansDriver() : ssKonamiBoard(kCpuClock), pcm_(new uint8_t[kPcmSize]()) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  k7232_ = Own(new ss007232());
}

bool WecLeMansDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "WEC LE MANS", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "k7232");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), true},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartImageZ80(0x8000, 0x83FF);
  cpumem_map_write(0x9000, 0x90FF, image_ + 0x9000);
  cpumem_install_read(0x9000, 0x9000, &WecLeMansDriver::ReadHandler);
  cpumem_install_read(0xA000, 0xA000, &WecLeMansDriver::ReadHandler);
  InstallBus(0xB000, 0xB00D);
  InstallBus(0xC000, 0xC001);
  cpumem_install_write(0xF000, 0xF000, &WecLeMansDriver::WriteHandler);
  StartProcessor();

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);

  k7232_->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize, 0);
  ssKonamiAddChip(k7232_, pcm_mix);

  s98_ = Own(ssKonamiOpenOpmLog(config, "weclemans", kS98TickId));
  return true;
}

void WecLeMansDriver::OnTimer(int id) {
  ssKonamiOpmTimer(opm_, id);
}

bool WecLeMansDriver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[kLatch], code, vector_);
  StartLog();
  return true;
}

bool WecLeMansDriver::Stop() {
  CloseLog();
  return Play(0);
}

uint8_t WecLeMansDriver::Read(uint16_t a) {
  if (a == kLatch) return ssKonamiTakeLatch(cpu_, image_[kLatch], false);
  if (a == 0x9000) return static_cast<uint8_t>(image_[0x9000] * image_[0x9001]);
  if (a >= 0xB000 && a <= 0xB00D) return k7232_->Read(a & 0xFF);
  if (a == 0xC000 || a == 0xC001) return opm_->Read(a);
  return 0xFF;
}

void WecLeMansDriver::Write(uint16_t a, uint8_t d) {
  if (a >= 0xB000 && a <= 0xB00D) {
    k7232_->Write(a & 0xFF, d);
  } else if (a == 0xC000 || a == 0xC001) {
    opm_->Write(a, d);
    if (s98_) s98_->Write(0, a & 1, d);
  } else if (a == 0xF000) {
    k7232_->SetBank(0, d & 1);
    k7232_->SetBank(1, d & 1);
  }
}
