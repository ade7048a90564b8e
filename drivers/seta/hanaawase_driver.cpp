#include "drivers/seta/hanaawase_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "seta";
constexpr const char* kSubtypes[] = {"hanaawas"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "hanaawas",
        {"HANA AWASE"},
        {{"code", "program code"}},
        {{"psg_mix", 64, "AY-3-8910 mixing level"}},
    },
    {},
};

constexpr int kPsgClock = 1536000;

// The command loop at 0x2782: DI / IM 1 / LD SP,8BFFh, the AY's mixer set
// up and the RAM cleared; then it waits for the flag at port 0xF0, takes the
// code from port 0xF1, calls the game's start routine for it through the
// table at 0x27E6 (or its stop routine), clears the flag and waits again.
constexpr uint16_t kLoopAddress = 0x2782;
constexpr uint8_t kLoop[128] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0x8B, 0x3E, 0x07, 0xD3, 0x10, 0x3E, 0xBF, 0xD3, 0x11, 0x3E, 0x0F,
    0xD3, 0x10, 0x3E, 0xF0, 0xD3, 0x11, 0x21, 0x00, 0x80, 0x11, 0x01, 0x80, 0x01, 0xFF, 0x07, 0x36,
    0x00, 0xED, 0xB0, 0x3E, 0x01, 0x32, 0x8E, 0x8A, 0xDB, 0xF0, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0x20,
    0x28, 0xDB, 0xF1, 0xF3, 0xFE, 0x0F, 0x30, 0x16, 0xFE, 0x0E, 0x28, 0x18, 0xF5, 0x87, 0x21, 0xE6,
    0x27, 0x06, 0x00, 0x4F, 0x09, 0x7E, 0x23, 0x46, 0x60, 0x6F, 0xF1, 0xCD, 0x5C, 0x14, 0xAF, 0xD3,
    0xF0, 0xFB, 0x18, 0xD4, 0xCD, 0xAE, 0x14, 0x18, 0xF5, 0x21, 0x00, 0x00, 0xCD, 0x5C, 0x14, 0xAF,
    0xD3, 0xF0, 0x18, 0xC4, 0xC6, 0x13, 0xCA, 0x13, 0xCE, 0x13, 0xD2, 0x13, 0xD6, 0x13, 0xDA, 0x13,
    0xDE, 0x13, 0xE2, 0x13, 0xE6, 0x13, 0xEA, 0x13, 0xEE, 0x13, 0xF2, 0x13, 0xF6, 0x13, 0xFA, 0x13,
};
// The interrupt routine at 0x0038: every register saved, the game's sound
// routine at 0x1193 called, interrupts enabled again.
constexpr uint16_t kIrqAddress = 0x0038;
constexpr uint8_t kIrq[22] = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x93,
                              0x11, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};
// Two of the game's routines return at once (RET).
constexpr uint16_t kReturns[] = {0x1495, 0x14D3};

}  // namespace

SS_BOARD_FACTORY(HanaAwaseDriver, kTag, kSubtypes, kRecords);

HanaAwaseDriver::HanaAwaseDriver()
    : ssBoardDriver(kCpuClock),
      psg_(Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings()))),
      irq_timer_(OwnTimer(kIrqTimerId, kIrqPeriod)) {}

bool HanaAwaseDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "HANA AWASE", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 64);

  // A missing archive fails the start; items stop at the end of the area.
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrictArchive)) return false;

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  const Z80MapRow rows[] = {
      {0x0000, 0x6FFF, Z80MapRow::kRom, code_},
      {kRamStart, kRamEnd, Z80MapRow::kRam, ram_ + kRamStart},
  };
  MapZ80(rows, std::size(rows), &HanaAwaseDriver::PortRead, &HanaAwaseDriver::PortWrite);
  PlantPatches();
  cpu_.Reset();
  opened_ = true;

  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  for (int output = 0; output < 3; ++output) psg_->SetVolume(output, 0, psg_mix);
  task.AddChip(psg_);
  return true;
}

void HanaAwaseDriver::PlantPatches() {
  std::memcpy(code_ + kLoopAddress, kLoop, sizeof(kLoop));
  std::memcpy(code_ + kIrqAddress, kIrq, sizeof(kIrq));
  for (uint16_t address : kReturns) code_[address] = 0xC9;
}

void HanaAwaseDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool HanaAwaseDriver::Play(int code) {
  ports_[kFlagPort] = kPlayFlag;
  ports_[kCodePort] = static_cast<uint8_t>(code);
  return true;
}

bool HanaAwaseDriver::Stop() {
  ports_[kFlagPort] = kStopFlag;
  ports_[kCodePort] = 0;
  return true;
}

// The loop's wait on the flag ends the slice: the program goes on at the
// next Update.
uint8_t HanaAwaseDriver::PortRead(uint16_t port) {
  HanaAwaseDriver* d = instance_;
  if (!d) return 0xFF;
  switch (port & 0xFF) {
    case 0x10: return d->psg_->Read();
    case kFlagPort:
      d->cpu_.EndSlice();
      return d->ports_[kFlagPort];
    case kCodePort: return d->ports_[kCodePort];
    default: return 0xFF;
  }
}

void HanaAwaseDriver::PortWrite(uint16_t port, uint8_t value) {
  HanaAwaseDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  if (p == 0x10 || p == 0x11) d->psg_->Write(p - 0x10, value);
  d->ports_[p] = value;
}
