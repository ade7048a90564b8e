/*
 * Runs a 6809 program that plays music on a YM2151 and speech on a VLM5030. Addresses below 0x7000
 * pass through Read and Write, which pick out the chip ports and treat the rest as plain memory in
 * image_; the area above is mapped directly. Play runs the CPU itself, so a request has had its
 * cycles before the call returns. YM2151 writes are also copied to an S98 log when there is one.
 */
#include "drivers/konami/rocknrage_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/vlm5030.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"rocknrage"};
constexpr int kOpmMix = 256;
constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "rocknrage",
     {"ROCK'N RAGE", "KOI NO HOT ROCK"},
     {{"code", "program code"}, {"pcm", "PCM data for VLM5030"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "VLM5030 mixing level"}}},
    {},
};

constexpr uint16_t kVlmData = 0x2000;
constexpr uint16_t kVlmBusy = 0x3000;
constexpr uint16_t kVlmControl = 0x4000;
constexpr uint16_t kOpmAddress = 0x6000;
constexpr uint16_t kOpmData = 0x6001;

}  // namespace

SS_BOARD_FACTORY(RocknRageDriver, kTag, kSubtypes, kRecords);

RocknRageDriver::RocknRageDriver() : ssKonamiBoard(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  vlm_ = Own(new ssVLM5030());
}

bool RocknRageDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ROCK'N RAGE", driver_cpu::kM6809, driver_cpu::kNone, "YM2151", "VLM5030");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", speech_, sizeof(speech_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  Begin6809();
  InstallBus(0x0000, 0x6FFF);
  cpumem_map_ram(0x7000, 0x7FFF, image_ + 0x7000);
  cpumem_map_read(0x8000, 0xFFFF, image_ + 0x8000);
  Start6809();

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);
  vlm_->Init(kVlmClock, task.GetSettings().effective_sampling_rate(), speech_, sizeof(speech_));
  ssKonamiAddChip(vlm_, pcm_mix);

  // The log is opened before the boot run, so Write can already pass it the YM2151 writes of the
  // program's start-up.
  s98_ = Own(ssKonamiOpenOpmLog(config, "rocknrage", kS98TickId));

  cpu_.Execute(kBootCycles);
  Play(kOpenCode);
  return true;
}

// The YM2151's interrupt reaches no line.
void RocknRageDriver::OnTimer(int id) {
  ssKonamiOpmTimer(opm_, id);
}

bool RocknRageDriver::Play(int code) {
  // The code is stored before the IRQ so that the handler finds it; the program reads it back
  // through Read, which returns image_ for this address.
  image_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  cpu_.Execute(kPlayCycles);
  // Neither Read nor Write releases the line, so Play has to do it, after 20000 cycles or about 13
  // ms.
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  StartLog();
  return true;
}

bool RocknRageDriver::Stop() {
  Play(0);
  // Closing comes last, so the register writes the program makes for code 0 happen before the log
  // ends.
  CloseLog();
  return true;
}

uint8_t RocknRageDriver::Read(uint16_t a) {
  if (a == kVlmBusy) return vlm_->ReadBusy() ? 1 : 0;
  if (a == kOpmAddress || a == kOpmData) return opm_->Read(a);
  return image_[a];
}

void RocknRageDriver::Write(uint16_t a, uint8_t v) {
  if (a == kVlmData) {
    vlm_->WriteData(v);
  } else if (a == kVlmControl) {
    // Bit 1 drives reset and bit 0 start, with reset applied first: value 2 gives reset 1 and
    // start 0.
    vlm_->SetReset((v >> 1) & 1);
    vlm_->SetStart(v & 1);
  } else if (a == kOpmAddress || a == kOpmData) {
    opm_->Write(a, v);
    if (s98_) s98_->Write(0, a & 1, v);
  }
  // Chip writes are stored too, so reading 0x2000 or 0x4000 returns the last byte written there.
  image_[a] = v;
}
