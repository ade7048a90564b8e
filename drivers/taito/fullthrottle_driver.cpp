/*
 * Runs two related boards, Full Throttle with two MSM5205s and Rastan with one, on the same Z80,
 * YM2151 and mailbox. Play posts a code to comm_, and the program answers with bus writes that
 * BoardWrite hands to Write, where variant_ selects the address layout. Program pages take another
 * way in, through the YM2151's output port and SelectPage. Open finishes all chips before it boots
 * the program and posts the first code.
 */
#include "drivers/taito/fullthrottle_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_opm.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "taito";
constexpr const char* kSubtypes[] = {"fullt", "rastan"};  // variants 1, 2

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "fullt",
     {"FULL THROTTLE"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 512, "MSM5205 mixing level"}}},
    {kTag,
     "rastan",
     {"RASNTAN SAGA"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 512, "MSM5205 mixing level"}}},
    {},
};

constexpr int kOpmMix = 256;
constexpr int kPcmMix = 512;

}  // namespace


SS_BOARD_FACTORY_INDEXED(FullThrottleDriver, kTag, kSubtypes, kRecords, 1);

// Both sample chips are created for either variant, so Stop can call both without a check; Open
// initialises the second for Full Throttle only.
FullThrottleDriver::FullThrottleDriver(int variant) : variant_(variant) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  adpcm_[0] = Own(new ssMSM5205());
  adpcm_[1] = Own(new ssMSM5205());
  comm_ = Own(new TaitoSoundComm(0));
}

bool FullThrottleDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool two = variant_ == kFullThrottle;
  ssBoardDescribe(task.GetDriverInfo(), two ? "FULL THROTTLE" : "RASTAN SAGA", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", two ? "MSM5205x2" : "MSM5205");
  opm_level_ = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  pcm_level_ = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  // The program starts at the image's first byte whatever the item's offset.
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), true},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &FullThrottleDriver::AcknowledgeIrq);
  MapOpmBoard();
  cpumem_install_read(0xA000, 0xDFFF, &FullThrottleDriver::BoardRead);
  cpumem_install_write(0xA000, 0xDFFF, &FullThrottleDriver::BoardWrite);
  FinishOpmBoard();

  opm_->SetPortWriteHandler(&FullThrottleDriver::SelectPage);
  for (int n = 0; n < 2; ++n) {
    // The chip keeps one volume; each call sets it.
    opm_->SetVolume(n, 0, opm_level_);
    opm_->SetVolume(n, 1, opm_level_);
  }
  TaitoOpmStart(opm_, this, config, kOpmClock);

  for (int n = 0; n < (two ? 2 : 1); ++n) {
    // Each chip sees its own window of the PCM data: chip 0 the first, chip 1 the one after it.
    // Start offsets are relative to that window.
    adpcm_[n]->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), pcm_ + kWindowSize * n, kWindowSize);
    adpcm_[n]->SetVolume(0, 0, pcm_level_);
    // Rastan's address layout has no volume register, so its level is fixed at 15, the highest
    // value the nibble writes of Full Throttle can give.
    if (!two) adpcm_[n]->SetVolume(15);
    task.AddChip(adpcm_[n]);
  }
  // May be null when no log is opened, which is why Play and Stop test it.
  s98_ = Own(TaitoOpmOpenLog(config, kOpmClock));

  // The program runs its start-up code first, so that it is ready when the first code arrives.
  cpu_.Execute(kBootCycles);
  comm_->MasterWrite(kFirstCode, 0);
  return true;
}

void FullThrottleDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

bool FullThrottleDriver::Play(int code) {
  comm_->MasterWrite(code, 0);
  if (s98_) s98_->Start();
  return true;
}

// Silences both sample chips directly, in addition to sending the program code 0, and closes the
// log last.
bool FullThrottleDriver::Stop() {
  Play(0);
  adpcm_[0]->Stop();
  adpcm_[1]->Stop();
  if (s98_) s98_->Close();
  return true;
}

void FullThrottleDriver::StartSample(int n) {
  // A start offset of at most 0xFF00: the rest of the 64 KB window plays.
  const uint32_t start = static_cast<uint32_t>(start_[n]);
  // Data byte 0x12 gives start 0x1200 and length 0xEE00. The largest start, 0xFF00, still leaves
  // 0x100 bytes, so the length is never zero.
  played_[n] = {start, kWindowSize - start};
  adpcm_[n]->Play(start, kWindowSize - start);
}

// Scales the option level linearly: 255 keeps it whole, and 0x80 with a level of 256 gives 128. As
// the chip keeps one volume, the later of the writes to 0xD400 and 0xD600 decides it for the whole
// chip.
void FullThrottleDriver::SetOpmLevel(int n, uint8_t data) {
  const int level = data * opm_level_ / 255;
  opm_->SetVolume(n, 0, level);
  opm_->SetVolume(n, 1, level);
}

void FullThrottleDriver::Write(uint16_t address, uint8_t data) {
  if (address == 0xA000) {
    comm_->SlaveSelect(data);
    return;
  }
  if (variant_ == kRastan) {
    switch (address) {
      // Only latches the start; a sample already playing is not touched until the write to 0xC000
      // begins a new one.
      case 0xB000: start_[0] = data << 8; break;
      case 0xC000: StartSample(0); break;
      case 0xD000: adpcm_[0]->Stop(); break;
      default: break;
    }
    return;
  }
  // Full Throttle: MSM5205 0 at 0xBx00 and 0xD000/0xD400, 1 at 0xCx00 and
  // 0xD200/0xD600.
  switch (address) {
    case 0xB000: start_[0] = data << 8; break;
    case 0xC000: start_[1] = data << 8; break;
    case 0xB400: StartSample(0); break;
    case 0xC400: StartSample(1); break;
    case 0xB800: adpcm_[0]->Stop(); break;
    case 0xC800: adpcm_[1]->Stop(); break;
    // The high nibble is the volume, 0-15; the low one is ignored.
    case 0xD000: adpcm_[0]->SetVolume(data >> 4); break;
    case 0xD200: adpcm_[1]->SetVolume(data >> 4); break;
    case 0xD400: SetOpmLevel(0, data); break;
    case 0xD600: SetOpmLevel(1, data); break;
    default: break;
  }
}

uint32_t FullThrottleDriver::BoardRead(uint32_t address) {
  // 0xA001, the mailbox data port, is the one readable address here; others give 0.
  if (!instance_ || (address & 0xFFFF) != 0xA001) return 0;
  return instance_->comm_->SlaveRead();
}

void FullThrottleDriver::BoardWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

void FullThrottleDriver::SelectPage(uint8_t data, uint8_t) {
  // The top two bits choose the page, so the result is within 0-3: 0xC0 maps page 3.
  if (instance_) instance_->MapPage(data >> 6);
}
