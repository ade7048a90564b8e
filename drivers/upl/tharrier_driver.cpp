/*
 * Runs a sound Z80 with a YM2203 on I/O ports and two MSM6295s in memory, and feeds it codes
 * through a latch. Open loads the three regions, maps the CPU, then starts the chips, each MSM6295
 * on a window buffer of its own rather than on the whole PCM file. While the program runs, its
 * accesses come back through the static handlers, which find the driver by instance_, and its bank
 * writes make SelectBank copy new samples into a window.
 */
#include "drivers/upl/tharrier_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"tharrier"};
constexpr int kOpnMix = 1216;
constexpr int kPcmMix = 112;
// One less than kWindowSize, so a masked sample address stays inside the window; the two must
// change together.
constexpr uint32_t kOkiMask = 0x3FFFF;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tharrier",
     {"TASK FORCE HARRIER"},
     {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"},
      {"pcm1_mix", kPcmMix, "MSM6295 #0 mixing level"},
      {"pcm2_mix", kPcmMix, "MSM6295 #1 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(TaskForceHarrierDriver, kTag, kSubtypes, kRecords);

TaskForceHarrierDriver::TaskForceHarrierDriver() : UplBoardOf(kCpuClock) {
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  for (ssMSM6295*& oki : oki_) {
    oki = Own(new ssMSM6295());
    oki->SetRomMask(kOkiMask);
  }
}

bool TaskForceHarrierDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TASK FORCE HARRIER", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "MSM6295 x2");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int pcm_mix[2] = {ssBoardOptionOr(config, "pcm1_mix", kPcmMix), ssBoardOptionOr(config, "pcm2_mix", kPcmMix)};
  // Without a board option the gain falls back to the user's global setting, unlike the mixing
  // levels, whose defaults are constants here.
  const int real_gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm1", pcm_[0], sizeof(pcm_[0]), false},
      {"pcm2", pcm_[1], sizeof(pcm_[1]), false},
  };
  // Leaves before the CPU is set up or a chip is added to the task, so a failed load starts no
  // sound.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &TaskForceHarrierDriver::AcknowledgeIrq);
  // Reads and writes have separate handler rows because their ranges differ: the write range runs
  // on to 0xF700 to take in the second bank select.
  const Z80MapRow rows[] = {
      {0x0000, 0xBFFF, Z80MapRow::kRom, code_},
      {0xC000, 0xC7FF, Z80MapRow::kData, ram_},
      {0xF000, 0xF500, Z80MapRow::kNone, nullptr, &TaskForceHarrierDriver::HandlerRead},
      {0xF000, 0xF700, Z80MapRow::kNone, nullptr, nullptr, &TaskForceHarrierDriver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows), &TaskForceHarrierDriver::PortRead, &TaskForceHarrierDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(real_gain);
  task.AddChip(opn_);
  // The first half of each window is fixed; the second stays empty until
  // the program picks a bank.
  for (int k = 0; k < 2; ++k) {
    // SelectBank later overwrites the other half of this same buffer in place and leaves this half
    // alone.
    std::memcpy(window_[k], pcm_[k], kBankSize);
    task.StartChip(oki_[k], pcm_mix[k], kOkiRate, window_[k], kWindowSize);
  }
  return true;
}

void TaskForceHarrierDriver::SelectBank(int chip, int value) {
  const int bank = value & 3;
  // This test also keeps the copy in bounds. Bank 2 copies from 0x20000 + 2 * 0x20000 = 0x60000
  // and ends exactly at the 0x80000 bytes of pcm_; bank 3 would start at that end.
  if (bank == kNoBank) return;
  std::memcpy(window_[chip] + kBankSize, pcm_[chip] + kBankSize + bank * kBankSize, kBankSize);
}

void TaskForceHarrierDriver::OnTimer(int id) {
  // The timer ids given to the YM2203 in the constructor come back here, and the shared relay
  // turns them into interrupts on cpu_.
  ssBoardFmInterruptRelay(cpu_, id);
}

bool TaskForceHarrierDriver::Play(int code) {
  // No interrupt is raised: the code stays in the latch until the next Play, and reading it at
  // 0xF000 does not clear it.
  latch_ = static_cast<uint8_t>(code);
  return true;
}

bool TaskForceHarrierDriver::Stop() { return Play(0); }

uint32_t TaskForceHarrierDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  // The high byte alone selects the device, so 0xF000 and 0xF012 both read the latch.
  switch (static_cast<uint16_t>(address) >> 8) {
    case 0xF0:
      return instance_->latch_;
    case 0xF4:
      return instance_->oki_[0]->ReadStatus();
    case 0xF5:
      return instance_->oki_[1]->ReadStatus();
    default:
      return 0xFF;
  }
}

void TaskForceHarrierDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t v = static_cast<uint8_t>(value);
  switch (static_cast<uint16_t>(address) >> 8) {
    case 0xF4:
      instance_->oki_[0]->Write(static_cast<int>(address), v);
      break;
    case 0xF5:
      instance_->oki_[1]->Write(static_cast<int>(address), v);
      break;
    case 0xF6:
      instance_->SelectBank(0, v);
      break;
    case 0xF7:
      instance_->SelectBank(1, v);
      break;
    default:
      break;
  }
}

uint8_t TaskForceHarrierDriver::PortRead(uint16_t port) {
  // The Z80 puts other data on the upper half of the port address, so just the low byte counts:
  // 0x1201 is port 0x01.
  const uint8_t p = static_cast<uint8_t>(port);
  if (instance_ && p <= 0x01) return instance_->opn_->Read(p);
  return 0xFF;
}

void TaskForceHarrierDriver::PortWrite(uint16_t port, uint8_t value) {
  const uint8_t p = static_cast<uint8_t>(port);
  if (instance_ && p <= 0x01) instance_->opn_->Write(p, value);
}
