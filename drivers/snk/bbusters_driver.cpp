/*
 * Runs the Z80 sound program of two boards that differ in their FM chip, in their sample memory
 * and in the codes that start and stop them. Open loads the memories, builds either opnb_ or opna_
 * by variant and maps the bus, but leaves the boot to FinishStart, which uploads the samples, runs
 * the program and sends the start code. Play and Stop then write a code into the program's memory
 * and pulse the NMI. The port handlers pick whichever chip pointer is set, so one of them must
 * exist before the program runs.
 */
#include "drivers/snk/bbusters_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
// The order follows the Variant values, bbusters 0 and mechatt 1, because the constructor gets an
// index and not a name.
constexpr const char* kSubtypes[] = {"bbusters", "mechatt"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "bbusters",
     {"BEAST BUSTERS"},
     {{"code", "program code"}, {"adpcma", "ADPCM-A data"}, {"adpcmb", "ADPCM-B data"}},
     {
         {"opnb_mix", 544, "YM2610 mixing level"},
         {"ssg_mix", 544, "YM2610(SSG) mixing level"},
         {"fm_mix", 0, "YM2610(FM) mixing level"},
         {"adpcma_mix", 0, "YM2610(ADPCM-A) mixing level"},
         {"adpcmb_mix", 0, "YM2610(ADPCM-B) mixing level"},
     }},
    {kTag,
     "mechatt",
     {"MECHANIZED ATTACK"},
     {{"code", "program code"}, {"adpcma", "ADPCM-A data"}},
     {
         {"opna_mix", 208, "YM2608 mixing level"},
         {"ssg_mix", 208, "YM2608(SSG) mixing level"},
         {"fm_mix", 0, "YM2608(FM) mixing level"},
         {"adpcm_mix", 0, "YM2608(ADPCM) mixing level"},
         {"rhythm_mix", 0, "YM2608(RHYTHM) mixing level"},
     }},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr int kRealChip = 1;

}  // namespace

SS_BOARD_FACTORY_INDEXED(BbustersDriver, kTag, kSubtypes, kRecords, 0);

BbustersDriver::BbustersDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      memory_(new uint8_t[0x10000]()),
      adpcm_a_(new uint8_t[kSampleSize]()),
      adpcm_b_(new uint8_t[kSampleSize]()) {
  // A port the program has not yet written reads back as 0xFF.
  std::memset(ports_, 0xFF, sizeof(ports_));
}

bool BbustersDriver::IsDeferredStart(ssIfDriverConfig*) { return true; }

bool BbustersDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  // The adpcmb region is listed for both variants, but only the YM2610 path hands that array to
  // its chip.
  const ssBoardRegion regions[] = {
      {"code", memory_.get(), 0x10000, false},
      {"adpcma", adpcm_a_.get(), kSampleSize, false},
      {"adpcmb", adpcm_b_.get(), kSampleSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  if (variant_ == kMechatt)
    OpenOpna(config);
  else
    OpenOpnb(config);
  if (opna_)
    task.AddChip(opna_);
  else
    task.AddChip(opnb_);

  // Three views of one array: instructions come from below 0xF800, data reads cover all 64 KB, and
  // writes land only from 0xF000 up. The sound code at 0xF800 lies in the part that is both
  // readable and writable.
  uint8_t* m = memory_.get();
  const Z80MapRow rows[] = {
      {0x0000, 0xF7FF, Z80MapRow::kFetch, m},
      {0x0000, 0xFFFF, Z80MapRow::kRead, m},
      {0xF000, 0xFFFF, Z80MapRow::kWrite, m + 0xF000},
  };
  StartZ80(rows, kVectorFF, &BbustersDriver::PortRead, &BbustersDriver::PortWrite);
  return true;
}

void BbustersDriver::OpenOpnb(ssIfDriverConfig* config) {
  if (ssDriverInfo* info = ssSoundTask::GetInstance().GetDriverInfo()) {
    info->SetTitle("BEAST BUSTERS");
    info->SetChipNames("YM2610", "", "");
  }
  const int opnb_mix = ssBoardOptionOr(config, "opnb_mix", 544);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", 544);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 0);
  const int adpcma_mix = ssBoardOptionOr(config, "adpcma_mix", 0);
  const int adpcmb_mix = ssBoardOptionOr(config, "adpcmb_mix", 0);
  opnb_ = Own(ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, ssTaskChipSettings()));
  opnb_->Init(kFmClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), adpcm_a_.get(), kSampleSize, adpcm_b_.get(), kSampleSize);
  opnb_->SetIrqTarget(this, kBoardFmIrqRelease);
  opnb_->SetVolume(0, 0, opnb_mix);
  opnb_->SetVolume(1, 0, ssg_mix);
  // Part numbers depend on the chip: 0 is FM on both, while 2 and 3 are ADPCM-A and ADPCM-B here
  // but rhythm and ADPCM on the YM2608.
  opnb_->SetPartVolume(0, int16_t(fm_mix));
  opnb_->SetPartVolume(2, int16_t(adpcma_mix));
  opnb_->SetPartVolume(3, int16_t(adpcmb_mix));
  // Kept per board because FinishStart, Play and Stop are shared. The two codes must differ, or
  // Play would swallow the stop code as a repeated start.
  start_code_ = 4;
  stop_code_ = 0x20;
}

void BbustersDriver::OpenOpna(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("MECHANIZED ATTACK");
    info->SetChipNames("YM2608", "", "");
  }
  const int opna_mix = ssBoardOptionOr(config, "opna_mix", 208);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", 208);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 0);
  const int adpcm_mix = ssBoardOptionOr(config, "adpcm_mix", 0);
  const int rhythm_mix = ssBoardOptionOr(config, "rhythm_mix", 0);
  // The board's program is tuned to the classic engine: it is used
  // whatever the user's YM2608 setting says.
  opna_ = Own(ssYM2608::Create(kBoardFmTimerA, kBoardFmTimerB, kRealChip, true, false, SS_ENGINE_CLASSIC, task.GetChipSettings()));
  opna_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), kOpnaAdpcmSize, false, false);
  opna_->SetIrqTarget(this, kBoardFmIrqRelease);
  opna_->SetVolume(0, 0, opna_mix);
  opna_->SetVolume(1, 0, ssg_mix);
  opna_->SetPartVolume(0, int16_t(fm_mix));
  opna_->SetPartVolume(2, int16_t(rhythm_mix));
  opna_->SetPartVolume(3, int16_t(adpcm_mix));
  opna_->SetRealChipFmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_fm", settings.romeo_ym2608_gain_fm));
  opna_->SetRealChipRhythmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_rhythm", settings.romeo_ym2608_gain_rhythm));
  start_code_ = 1;
  stop_code_ = 0x60;
}

bool BbustersDriver::FinishStart() {
  // The sound task calls this with the driver's lock held.
  if (opna_) opna_->UploadAdpcmToRealChip(adpcm_a_.get(), kOpnaAdpcmSize, false, ssSoundTask::GetInstance());
  if (opnb_) opnb_->UploadAdpcmToRealChip(adpcm_a_.get(), kSampleSize, adpcm_b_.get(), kSampleSize, ssSoundTask::GetInstance());
  // At 4 MHz, 100000 cycles are 25 ms. The first run lets the program set itself up before an NMI
  // reaches it; the second lets it take the start code before Play can overwrite the byte.
  cpu_.Execute(kStartCycles);
  SendCode(uint8_t(start_code_));
  cpu_.Execute(kStartCycles);
  return true;
}

void BbustersDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVectorFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

void BbustersDriver::SendCode(uint8_t code) {
  // The byte goes in first, since the NMI makes the program read it.
  memory_[kCodeAddress] = code;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool BbustersDriver::Play(int code) {
  // FinishStart has already sent this code, so a request for it succeeds without sending it again.
  if (code == start_code_) return true;
  SendCode(uint8_t(code));
  return true;
}

bool BbustersDriver::Stop() { return Play(stop_code_); }

uint8_t BbustersDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = uint8_t(port);
  if (p <= 0x03) return instance_->opna_ ? instance_->opna_->Read(p) : instance_->opnb_->Read(p);
  return instance_->ports_[p];
}

void BbustersDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = uint8_t(port);
  if (p <= 0x03) {
    if (instance_->opna_)
      instance_->opna_->Write(p, value);
    else
      instance_->opnb_->Write(p, value);
  }
  // Chip writes are recorded here too, but PortRead takes ports 0 to 3 from the chip, so those
  // four copies are seen only through GetPorts.
  instance_->ports_[p] = value;
}
