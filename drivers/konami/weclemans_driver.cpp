/*
 * Runs the game's sound program on a Z80 with a YM2151 and a 007232. Open loads the regions, maps
 * the bus, starts the processor and the chips, and opens the register log last. Play posts a code
 * in the latch cell, which the program collects through Read; its chip accesses pass through Read
 * and Write.
 */
#include "drivers/konami/weclemans_driver.h"

#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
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

WecLeMansDriver::WecLeMansDriver() = default;

bool WecLeMansDriver::Open(ssIfDriverConfig* config) {
  ssBoardDescribe(ssSoundTask::GetInstance().GetDriverInfo(), "WEC LE MANS", driver_cpu::kZ80, driver_cpu::kNone,
                  "YM2151", "k7232");
  if (!LoadCodeAndPcm(config, true)) return false;

  StartImageZ80(0x8000, 0x83FF);
  // Writes to this page land in the image, where Read finds both factors of the product it returns
  // at 0x9000.
  cpumem_map_write(0x9000, 0x90FF, image_ + 0x9000);
  cpumem_install_read(0x9000, 0x9000, &WecLeMansDriver::ReadHandler);
  cpumem_install_read(0xA000, 0xA000, &WecLeMansDriver::ReadHandler);
  InstallBus(0xB000, 0xB00D);
  InstallBus(0xC000, 0xC001);
  cpumem_install_write(0xF000, 0xF000, &WecLeMansDriver::WriteHandler);
  StartProcessor();

  StartChips(config, kOpmMix, kPcmMix, 0);

  s98_ = Own(ssKonamiOpenOpmLog(config, "weclemans", kS98TickId));
  return true;
}

bool WecLeMansDriver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[kLatch], code, vector_);
  StartLog();
  return true;
}

bool WecLeMansDriver::Stop() {
  // Closing comes first because Play starts the log again.
  CloseLog();
  return Play(0);
}

uint8_t WecLeMansDriver::Read(uint16_t a) {
  if (a == kLatch) return ssKonamiTakeLatch(cpu_, image_[kLatch], false);
  // The product is formed anew at each read and cut to its low byte: 20 * 13 = 260 reads as 4.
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
    // Only YM2151 writes are logged, and only when a log was opened.
    if (s98_) s98_->Write(0, a & 1, d);
  } else if (a == 0xF000) {
    // Bit 0 alone picks the sample bank, and both bank settings of the 007232 change together.
    k7232_->SetBank(0, d & 1);
    k7232_->SetBank(1, d & 1);
  }
}
