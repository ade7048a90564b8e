/*
 * Emulates three related Z80 boards that differ in patch bytes, command cell, PCM settings and one
 * status polarity, all picked by variant_. Open loads and maps the program, patches it, creates
 * the chips and then runs the start-up cycles. Afterwards Play drops a code directly into the
 * program's RAM, and the program reaches both chips through the static handlers at the top of the
 * address space.
 */
#include "drivers/tatsumi/tatsumi_opm_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tatsumi";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"bigfight", "cyclwarr", "roundup5"};

#define TATSUMI_OPM_ROW(subtype, title)                                       \
  {kTag, subtype, {title}, {{"code", "main memory"}, {"pcm", "PCM data"}},    \
   {{"opm_mix", 448, "YM2151 mixing level"}, {"pcm_mix", 192, "MSM6295 mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    TATSUMI_OPM_ROW("roundup5", "ROUND UP 5"),
    TATSUMI_OPM_ROW("bigfight", "BIG FIGHT"),
    TATSUMI_OPM_ROW("cyclwarr", "CYCLE WARRIORS"),
    {},
};

#undef TATSUMI_OPM_ROW

constexpr int kOpmMix = 448;
constexpr int kPcmMixBigFight = 136, kPcmMix = 192;
// Big Fight runs its MSM6295 at half the rate of the other two, rounded down: 15151 / 2 gives
// 7575.
constexpr uint32_t kOkiRateBigFight = 7575, kOkiRate = 15151;

constexpr uint16_t kRamStart = 0xE000, kRamEnd = 0xFFEF;
constexpr uint16_t kChipsStart = 0xFFF0, kOki = 0xFFF4;

}  // namespace

SS_BOARD_FACTORY_INDEXED(TatsumiOpmDriver, kTag, kSubtypes, kRecords, 1);

TatsumiOpmDriver::TatsumiOpmDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {}

// The start-up of the loaded program skips its own checks: a no-operation
// and a jump over them.
void TatsumiOpmDriver::PatchProgram() {
  if (variant_ == kRoundUp5) {
    // 0xC3 is the Z80's absolute jump, which takes its target from the next two bytes, low byte
    // first. Here those bytes, at 0xB4 and 0xB5, stay as loaded.
    code_[0xB2] = 0x00;
    code_[0xB3] = 0xC3;
  } else {
    code_[0xA0] = 0x00;
    code_[0xA1] = 0xC3;
    // This is the low byte of the jump target; the high byte at 0xA3 comes from the loaded
    // program.
    code_[0xA2] = 0xCA;
  }
}

bool TatsumiOpmDriver::Open(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &cpu_irq_ack_ff);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kRamStart - 1, code_);
  cpumem_install_read(kRamStart, kRamEnd, static_cast<const void*>(ram_ + kRamStart));
  cpumem_install_write(kRamStart, kRamEnd, static_cast<void*>(ram_ + kRamStart));
  // Fetches have their own mapping, so code the program places in RAM can be executed as well as
  // read.
  cpumem_map_fetch(kRamStart, kRamEnd, ram_ + kRamStart);
  cpumem_install_read(kChipsStart, kOki, &TatsumiOpmDriver::ReadChips);
  cpumem_install_write(kChipsStart, kOki, &TatsumiOpmDriver::WriteChips);
  StartCpu();

  ssSoundTask& task = ssSoundTask::GetInstance();
  static constexpr const char* kTitles[] = {"BIG FIGHT", "CYCLE WARRIORS", "ROUND UP 5"};
  // Variants count from 1, hence the subtraction: Round Up 5 is 3 and takes entry 2. The titles
  // must keep the order of kSubtypes.
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_ - 1], driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  // The patch needs the loaded image and must be in place before the first Execute below, because
  // the start-up code is what it changes.
  PatchProgram();

  const bool big_fight = variant_ == kBigFight;
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, ssBoardOptionOr(config, "opm_mix", kOpmMix));
  task.AddChip(opm_);

  oki_ = Own(new ssMSM6295());
  task.StartChip(oki_, ssBoardOptionOr(config, "pcm_mix", big_fight ? kPcmMixBigFight : kPcmMix), big_fight ? kOkiRateBigFight : kOkiRate, pcm_, sizeof(pcm_));

  cpu_.Execute(kBootCycles);
  return true;
}

void TatsumiOpmDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

bool TatsumiOpmDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code & 0xFF);
  // ram_ is indexed by full Z80 address, so the cell constants are used as they are. The program
  // sees the same byte and may overwrite it, whereas latch_ keeps the last code sent. A new code
  // replaces one not yet read.
  ram_[variant_ == kRoundUp5 ? kRoundUp5CodeCell : kCodeCell] = latch_;
  return true;
}

bool TatsumiOpmDriver::Stop() { return Play(kStopCode); }

uint32_t TatsumiOpmDriver::ReadChips(uint32_t address) {
  if (!instance_) return 0;
  TatsumiOpmDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  // The low address bit selects the YM2151 port: 0xFFF0 is 0 and 0xFFF1 is 1. Addresses 0xFFF2 and
  // 0xFFF3 fall through and read as 0.
  if (a == kChipsStart || a == kChipsStart + 1) return d.opm_ ? d.opm_->Read(a & 1) : 0;
  if (a == kOki && d.oki_) {
    const uint8_t status = d.oki_->ReadStatus();
    // Cycle Warriors gets the status inverted, so 0x01 becomes 0xFE. The cast removes the upper
    // bits that the complement sets after promotion to int.
    return d.variant_ == kCycleWarriors ? static_cast<uint8_t>(~status) : status;
  }
  return 0;
}

void TatsumiOpmDriver::WriteChips(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TatsumiOpmDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if ((a == kChipsStart || a == kChipsStart + 1) && d.opm_)
    d.opm_->Write(a & 1, static_cast<uint8_t>(value));
  else if (a == kOki && d.oki_)
    d.oki_->Write(0, static_cast<uint8_t>(value));
}
