#include "drivers/taito/arkanoid_driver.h"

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

constexpr const char* kSubtypes[] = {"arkanoid"};
constexpr int kPsgMix = 32;

const ssDriverTypeRecord kRecords[] = {
    {"taito", "arkanoid", {"ARKANOID"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

// The mode-1 interrupt entry: save AF BC DE HL, CALL 6792h, restore, EI,
// RET.
constexpr uint16_t kIrqPatchAt = 0x0038;
constexpr uint8_t kIrqPatch[] = {0xF5, 0xC5, 0xD5, 0xE5, 0xCD, 0x92, 0x67, 0xE1, 0xD1, 0xC1, 0xF1, 0xFB, 0xC9};
// SP C7FEh; CALL 67AEh with A = EFh and with A = 0; EI; then the loop on
// the mailbox: FFh writes 0 to D081h and reads again, anything else goes to
// 67AEh and the mailbox is set back to FFh.
constexpr uint16_t kLoopPatchAt = 0x17A7;
constexpr uint8_t kLoopPatch[] = {0x31, 0xFE, 0xC7, 0x3E, 0xEF, 0xCD, 0xAE, 0x67, 0xAF, 0xCD, 0xAE, 0x67,
                                  0xFB, 0x3A, 0x80, 0xD0, 0x3C, 0x20, 0x05, 0x32, 0x81, 0xD0, 0x18, 0xF5,
                                  0x3D, 0xCD, 0xAE, 0x67, 0x3E, 0xFF, 0x32, 0x80, 0xD0, 0x18, 0xEA};

constexpr uint16_t kPsgSelect = 0xD000;
constexpr uint16_t kPsgData = 0xD001;

}  // namespace

SS_BOARD_FACTORY(ArkanoidDriver, "taito", kSubtypes, kRecords);

ArkanoidDriver::ArkanoidDriver()
    : ssBoardDriver(kCpuClock),
      psg_(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings())), tick_(std::make_unique<ssTimer>(kTickId)) {}

void ArkanoidDriver::Patch() {
  std::memcpy(program_ + kIrqPatchAt, kIrqPatch, sizeof(kIrqPatch));
  std::memcpy(program_ + kLoopPatchAt, kLoopPatch, sizeof(kLoopPatch));
}

bool ArkanoidDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ARKANOID", driver_cpu::kZ80, driver_cpu::kNone, "YM2149");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The interrupt entry is the patched RST 38h: the acknowledge answers 0
  // and leaves the line alone.
  cpu_.Init(&z80_info, &ArkanoidDriver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, 0xBFFF, Z80MapRow::kRom, program_},
      {0xC000, 0xC7FF, Z80MapRow::kData, data_ + 0xC000},
      {0xD000, 0xFFFF, Z80MapRow::kNone, nullptr, &ArkanoidDriver::ReadHandler, &ArkanoidDriver::WriteHandler},
  };
  MapZ80(rows, std::size(rows));

  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_->SetVolume(0, 0, psg_mix);
  task.AddChip(psg_.get());
  cpu_.Reset();
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles
  opened_ = true;
  Patch();
  data_[kMailbox] = kNoRequest;
  ssBoardArmTimer(*tick_, kTickPeriod);

  cpu_.Execute(kBootCycles);
  return true;
}

void ArkanoidDriver::OnTimer(int id) {
  if (id == kTickId) cpu_.PulseLine(0);
}

bool ArkanoidDriver::Play(int code) {
  data_[kMailbox] = static_cast<uint8_t>(code);
  return true;
}

uint32_t ArkanoidDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  address &= 0xFFFF;
  if (address == kPsgSelect) return instance_->psg_->Read();
  return instance_->data_[address];
}

void ArkanoidDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  ArkanoidDriver& d = *instance_;
  address &= 0xFFFF;
  d.data_[address] = static_cast<uint8_t>(value);
  if (address == kPsgSelect || address == kPsgData)
    d.psg_->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
  else if (address == kIdle)
    d.cpu_.EndSlice();
}

int ArkanoidDriver::AcknowledgeIrq(int) { return 0; }
