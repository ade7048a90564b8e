#include "drivers/taito/emeraldhall_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_sound_request.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"emeraldhall"};
constexpr int kSsgMix = 176;

const ssDriverTypeRecord kRecords[] = {
    {"taito", "emeraldhall", {"EmeraldHall"}, {{"code", "program code"}}, {{"ssg_mix", kSsgMix, "YM2149 mixing level"}}},
    {},
};

constexpr uint16_t kPsgSelect = 0xD200;
constexpr uint16_t kPsgData = 0xD201;
// The request as the game's main loop leaves it for its interrupt code.
constexpr uint16_t kRequest = 0xEA80;
constexpr uint16_t kRequestFlag = 0xEA98;

}  // namespace

SS_BOARD_FACTORY(EmeraldHallDriver, "taito", kSubtypes, kRecords);

EmeraldHallDriver::EmeraldHallDriver()
    : ssBoardDriver(kCpuClock),
      psg_(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings())), tick_(std::make_unique<ssTimer>(kTickId)) {}

bool EmeraldHallDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "EmeraldHall", driver_cpu::kZ80, driver_cpu::kNone, "YM2149");
  ssg_mix_ = config ? config->GetOption("ssg_mix", kSsgMix) : kSsgMix;
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &EmeraldHallDriver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {kRamStart, 0xFFFF, Z80MapRow::kData, ram_},
      {kPsgSelect, kPsgData, Z80MapRow::kNone, nullptr, &EmeraldHallDriver::ReadHandler, &EmeraldHallDriver::WriteHandler},
  };
  MapZ80(rows, std::size(rows));
  cpu_.Reset();
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles
  opened_ = true;

  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_->SetVolume(0, 0, ssg_mix_);
  task.AddChip(psg_.get());
  ssBoardArmTimer(*tick_, kTickPeriod);

  cpu_.Execute(kBootCycles);
  return true;
}

void EmeraldHallDriver::OnTimer(int id) {
  auto guard = LockGuard();
  if (id == kTickId) cpu_.PulseLine(0);
}

bool EmeraldHallDriver::Play(int code) {
  auto guard = LockGuard();
  TaitoWriteSoundRequest(ram_, kRamStart, kRequest, kRequestFlag, code);
  return true;
}

bool EmeraldHallDriver::Stop() {
  auto guard = LockGuard();
  return Play(0);
}

uint32_t EmeraldHallDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  return (address & 0xFFFF) == kPsgData ? instance_->psg_->Read() : 0xFF;
}

void EmeraldHallDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->psg_->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

int EmeraldHallDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}
