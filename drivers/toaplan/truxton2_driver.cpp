#include "drivers/toaplan/truxton2_driver.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
constexpr const char* kSubtypes[] = {"truxton2"};
constexpr int kOpmMix = 192, kPcmMix = 256;
constexpr uint32_t kOpmClock = 3375000;
constexpr uint32_t kOkiRate = 24242;
constexpr int kBootCycles = 1000000;
constexpr int kPostCycles = 1000;
constexpr int kTickLevel = 6;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "truxton2", {"TRUXTON 2", "TATSUJIN OH"}, {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "MSM6295 mixing level"}}},
    {},
};

// The board's addresses inside 0x700000-0x70FFFF.
constexpr uint32_t kOpmSelect = 0x700015, kOpmData = 0x700017;
constexpr uint32_t kOki = 0x700010;
constexpr uint32_t kYield = 0x708000, kFlag = 0x708001, kValue = 0x708800;

// The driver's program, in 68000 order. The main part masks interrupts,
// resets the peripherals, calls the game's sound start (0x2799E), lowers
// the mask to 5 and loops: while the flag at 0x708001 is 0 it reads
// 0x708000 (the end of its slice); otherwise it clears the flag, copies the
// value at 0x708800 to 0x108000 and calls the game's command routine
// (0x27B6E). The level-6 handler saves everything and calls the game's sound
// tick (0x279F0).
constexpr uint8_t kResetPc[] = {0x00, 0x00, 0x01, 0x00};
constexpr uint8_t kLevel6Vector[] = {0x00, 0x07, 0xFF, 0x00};
constexpr uint8_t kMain[] = {0x46, 0xFC, 0x27, 0x00, 0x4E, 0x70, 0x4E, 0xB9, 0x00, 0x02, 0x79, 0x9E, 0x46, 0xFC,
                             0x25, 0x00, 0x4A, 0x39, 0x00, 0x70, 0x80, 0x01, 0x66, 0x08, 0x42, 0x39, 0x00, 0x70,
                             0x80, 0x00, 0x67, 0xF0, 0x42, 0x39, 0x00, 0x70, 0x80, 0x01, 0x33, 0xF9, 0x00, 0x70,
                             0x88, 0x00, 0x00, 0x10, 0x80, 0x00, 0x4E, 0xB9, 0x00, 0x02, 0x7B, 0x6E, 0x60, 0xD8};
constexpr uint8_t kTick[] = {0x40, 0xE7, 0x00, 0x7C, 0x06, 0x00, 0x48, 0xE7, 0xFF, 0xFE, 0x4E, 0xB9,
                             0x00, 0x02, 0x79, 0xF0, 0x4C, 0xDF, 0x7F, 0xFF, 0x46, 0xDF, 0x4E, 0x73};
constexpr uint32_t kMainAt = 0x000100, kTickAt = 0x07FF00;

}  // namespace

SS_BOARD_FACTORY(Truxton2Driver, kTag, kSubtypes, kRecords);

// The YM2151's timers give no ids: the 60 Hz tick paces the program.
Truxton2Driver::Truxton2Driver()
    : ssBoardDriver(kCpuClock),
      opm_(Own(ssYM2151::Create(0, 0, 1, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      oki_(Own(new ssMSM6295())),
      tick_(OwnTimer(kTickTimerId, 1.0 / 60.0)) {}

bool Truxton2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int setting = task.GetSettings().romeo_ym2151_gain_fm;
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", setting);

  // Items past a region's end are cut there.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // A program dumped low byte first is made big-endian.
  if (code_[0x100] == 0x71 && code_[0x101] == 0x4E)
    for (int i = 0; i < kCodeSize; i += 2) std::swap(code_[i], code_[i + 1]);

  ssBoardDescribe(task.GetDriverInfo(), "TRUXTON 2", driver_cpu::kM68000, driver_cpu::kNone, "YM2151", "MSM6295");

  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_code_ram(0x000000, kCodeSize - 1, code_);
  cpumem_map_ram(kWorkStart, kWorkStart + kWorkSize - 1, work_);
  cpumem_install_read8(kIoStart, kIoEnd, &Truxton2Driver::Read8);
  cpumem_install_read16(kIoStart, kIoEnd, &Truxton2Driver::Read16);
  cpumem_install_write8(kIoStart, kIoEnd, &Truxton2Driver::Write8);
  cpumem_install_write16(kIoStart, kIoEnd, &Truxton2Driver::Write16);
  cpumem_finish_map();
  PlantProgram();
  cpu_.Reset();
  opened_ = true;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_, sizeof(pcm_));

  cpu_.Execute(kBootCycles);
  return true;
}

void Truxton2Driver::PlantProgram() {
  std::memcpy(code_ + 0x000004, kResetPc, sizeof(kResetPc));
  std::memcpy(code_ + 0x000078, kLevel6Vector, sizeof(kLevel6Vector));
  std::memcpy(code_ + kMainAt, kMain, sizeof(kMain));
  std::memcpy(code_ + kTickAt, kTick, sizeof(kTick));
}

void Truxton2Driver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.PulseLine(kTickLevel);
}

// Every code goes in after a 256: the program's command routine sees the
// reset value first.
bool Truxton2Driver::Play(int code) {
  Post(kStopCode);
  Post(static_cast<uint32_t>(code));
  return true;
}

void Truxton2Driver::Post(uint32_t value) {
  flag_ = 1;
  command_ = value;
  cpu_.Execute(kPostCycles);
}

bool Truxton2Driver::Stop() { return Play(kStopCode); }

uint32_t Truxton2Driver::Read8(uint32_t address) {
  Truxton2Driver* d = instance_;
  if (!d) return 0;
  switch (address) {
    case kOpmData: return d->opm_->Read(1);
    case kFlag: return d->flag_;
    case kYield:
      d->cpu_.EndSlice();  // the idle loop: the rest of the slice is not run
      return 0;
    default: return 0;
  }
}

uint32_t Truxton2Driver::Read16(uint32_t address) {
  Truxton2Driver* d = instance_;
  if (!d) return 0;
  switch (address) {
    case kOki: return d->oki_->ReadStatus();
    case kValue: return d->command_ & 0xFFFF;
    default: return 0;
  }
}

void Truxton2Driver::Write8(uint32_t address, uint32_t value) {
  Truxton2Driver* d = instance_;
  if (!d) return;
  const auto v = static_cast<uint8_t>(value);
  switch (address) {
    case kOpmSelect: d->opm_->Write(0, v); break;
    case kOpmData: d->opm_->Write(1, v); break;
    case kFlag: d->flag_ = v; break;
    default: break;
  }
}

void Truxton2Driver::Write16(uint32_t address, uint32_t value) {
  Truxton2Driver* d = instance_;
  if (d && address == kOki) d->oki_->Write(0, static_cast<uint8_t>(value));
}
