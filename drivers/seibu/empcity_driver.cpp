/*
 * Drives two boards that share a Z80 and two YM2203s, one of them with an MSM5205 as well. Open
 * loads the program into space_, maps it for the CPU, creates the chips and starts a 120 Hz timer
 * whose ticks pulse the CPU's interrupt line. Play and Stop leave a command byte in space_ at
 * 0xF000, and the program picks it up through HandlerRead. That byte and hold_ together form the
 * handshake, so Play sets both.
 */
#include "drivers/seibu/empcity_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "taito";
constexpr const char* kSubtypes[] = {"empcity", "cshooter"};
constexpr int kOpn1Mix = 192;
constexpr int kOpn2Mix = 144;
constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "empcity",
     {"EMPIRE CITY 1931", "STREET FIGHT"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM5205"}},
     {{"opn1_mix", kOpn1Mix, "YM2203 #1 mixing level"},
      {"opn2_mix", kOpn2Mix, "YM2203 #2 mixing level"},
      {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {kTag,
     "cshooter",
     {"CROSS SHOOTER"},
     {{"code", "program code"}},
     {{"opn1_mix", kOpn1Mix, "YM2203 #1 mixing level"}, {"opn2_mix", kOpn2Mix, "YM2203 #2 mixing level"}}},
    {},
};

constexpr uint32_t kEmpireCityOpnClock = 4500000;
constexpr uint32_t kCrossShooterOpnClock = 1500000;
constexpr uint32_t kAdpcmRate = 7680;
constexpr double kIrqPeriod = 1.0 / 120.0;
constexpr uint32_t kLatch = 0xF000;
constexpr uint8_t kNewCommand = 0x80;
constexpr uint8_t kOpenBus = 0xFF;

}  // namespace

SS_BOARD_FACTORY_INDEXED(EmpireCityDriver, kTag, kSubtypes, kRecords, 0);

EmpireCityDriver::EmpireCityDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {}

bool EmpireCityDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool shooter = variant_ == kCrossShooter;
  ssBoardDescribe(task.GetDriverInfo(), shooter ? "CROSS SHOOTER" : "EMPIRE CITY", driver_cpu::kZ80, driver_cpu::kNone,
                  "YM2203 x2", shooter ? "" : "MSM5205");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int mixes[2] = {ssBoardOptionOr(config, "opn1_mix", kOpn1Mix), ssBoardOptionOr(config, "opn2_mix", kOpn2Mix)};
  // The MSM5205 plays its area as created: no sample item is read.
  const ssBoardRegion regions[] = {{"code", space_.data(), space_.size(), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Reads are trapped up to and including the latch at 0xF000, while trapped writes end at 0xE800,
  // so a program write to the latch doesn't reach HandlerWrite. The last row is backed by the top
  // of space_, which must therefore span a full 64 KB.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, space_.data()},
      {0x8000, 0xF000, Z80MapRow::kNone, nullptr, &EmpireCityDriver::HandlerRead},
      {0x8000, 0xE800, Z80MapRow::kNone, nullptr, nullptr, &EmpireCityDriver::HandlerWrite},
      {0xF800, 0xFFFF, Z80MapRow::kData, space_.data() + 0xF800},
  };
  StartZ80(rows);

  const uint32_t clock = variant_ == kCrossShooter ? kCrossShooterOpnClock : kEmpireCityOpnClock;
  // Neither chip is given timer ids or an interrupt target; the CPU's interrupts come from
  // irq_timer_ instead. Volumes 0 and 1 take the same level, so one option scales both parts of a
  // chip.
  for (int n = 0; n < 2; ++n) {
    opn_[n] = Own(ssYM2203::Create(0, 0, n + 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    opn_[n]->Init(clock, task.GetSettings().effective_sampling_rate());
    opn_[n]->SetVolume(0, 0, mixes[n]);
    opn_[n]->SetVolume(1, 0, mixes[n]);
    opn_[n]->SetRealChipFmGain(gain_fm);
    task.AddChip(opn_[n]);
  }
  if (variant_ == kEmpireCity) {
    adpcm_ = Own(new ssMSM5205());
    adpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), pcm_.data(), pcm_.size());
    adpcm_->ssSoundChip::SetVolume(0, 0, ssBoardOptionOr(config, "pcm_mix", kPcmMix));
    task.AddChip(adpcm_);
  }
  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
  return true;
}

void EmpireCityDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.PulseLine(0);
}

// A new code shows bit 7 on the program's first read; a code with bit 7
// set keeps it.
bool EmpireCityDriver::Play(int code) {
  // Code 5 is stored as 0x85, read once as 0x85 and from then on as 0x05. Code 0x85 is stored the
  // same, but hold_ keeps it at 0x85. Bits above 7 are lost, so 0x105 acts like 5, and a command
  // not yet read is overwritten.
  space_[kLatch] = static_cast<uint8_t>((code & 0xFF) | kNewCommand);
  hold_ = (code & kNewCommand) != 0;
  return true;
}

// Stopping is just another command: 64 first reads as 0xC0, then as 0x40; 0 first reads as 0x80,
// then as 0.
bool EmpireCityDriver::Stop() { return Play(variant_ == kCrossShooter ? 64 : 0); }

uint32_t EmpireCityDriver::HandlerRead(uint32_t address) {
  if (!instance_) return kOpenBus;
  EmpireCityDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  switch (a) {
    case 0xC000:
    case 0xC001:
      return d.opn_[0] ? d.opn_[0]->Read(static_cast<int>(a & 1)) : kOpenBus;
    case 0xC800:
    case 0xC801:
      return d.opn_[1] ? d.opn_[1]->Read(static_cast<int>(a & 1)) : kOpenBus;
    case kLatch: {
      // The value is taken before bit 7 is cleared, so this read still shows the new command.
      // Reading has a side effect: an extra read from elsewhere would use up the flag before the
      // program sees it.
      const uint8_t latch = d.space_[kLatch];
      if (!d.hold_) d.space_[kLatch] = static_cast<uint8_t>(latch & ~kNewCommand);
      return latch;
    }
    default:
      return kOpenBus;
  }
}

void EmpireCityDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  EmpireCityDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  const int data = static_cast<int>(value & 0xFF);
  if ((a == 0xC000 || a == 0xC001) && d.opn_[0]) d.opn_[0]->Write(static_cast<int>(a & 1), data);
  if ((a == 0xC800 || a == 0xC801) && d.opn_[1]) d.opn_[1]->Write(static_cast<int>(a & 1), data);
}
