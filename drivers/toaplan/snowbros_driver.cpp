#include "drivers/toaplan/snowbros_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
constexpr const char* kSubtypes[] = {"snowbros"};
constexpr int kOplMix = 384;
constexpr uint32_t kOplClock = 3000000;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "snowbros", {"SNOW BROTHERS"}, {{"code", "program code"}}, {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {},
};

}  // namespace


SS_BOARD_FACTORY(SnowBrosDriver, kTag, kSubtypes, kRecords);

SnowBrosDriver::SnowBrosDriver() : Z80VectorBoard(kCpuClock), opl_(Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100))) {}

bool SnowBrosDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SNOW BROS", driver_cpu::kZ80, driver_cpu::kNone, "YM3812");
  const int mix = config ? config->GetOption("opl_mix", kOplMix) : kOplMix;
  // Items past the image's end are cut there.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, image_},
      {0x8000, 0x87FF, Z80MapRow::kData, image_ + 0x8000},
  };
  StartZ80(rows, 0xFF, &SnowBrosDriver::PortRead, &SnowBrosDriver::PortWrite);

  opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetVolume(0, 0, mix);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(opl_);
  return true;
}

void SnowBrosDriver::OnTimer(int id) {
  auto guard = LockGuard();
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, opl_, id);
}

bool SnowBrosDriver::Play(int code) {
  auto guard = LockGuard();
  ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool SnowBrosDriver::Stop() { return Play(kStopCode); }

uint8_t SnowBrosDriver::PortRead(uint16_t port) {
  SnowBrosDriver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  return p == 2 ? d->opl_->Read(2) : d->ports_[p];
}

void SnowBrosDriver::PortWrite(uint16_t port, uint8_t value) {
  SnowBrosDriver* d = instance_;
  if (!d) return;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 2 || p == 3) d->opl_->Write(p & 1, value);
  d->ports_[p] = value;
}
