#include "drivers/taito/tinkle2_driver.h"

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

constexpr const char* kSubtypes[] = {"tinkle2"};
constexpr int kSsgMix = 176;

const ssDriverTypeRecord kRecords[] = {
    {"taito", "tinkle2", {"Tinkle Tinkle"}, {{"code", "program code"}}, {{"ssg_mix", kSsgMix, "YM2149 mixing level"}}},
    {},
};

constexpr uint16_t kPsgBase[2] = {0xA000, 0xB000};
// A byte cleared and two routines turned into a RET.
constexpr uint16_t kClearAt = 0x013E;
constexpr uint16_t kReturnAt[] = {0x02A7, 0x02BF};
constexpr uint8_t kRet = 0xC9;
constexpr uint16_t kRequest = 0x8F00;
constexpr uint16_t kRequestFlag = 0x8F1B;

}  // namespace

SS_BOARD_FACTORY(Tinkle2Driver, "taito", kSubtypes, kRecords);

Tinkle2Driver::Tinkle2Driver() : ssBoardDriver(kCpuClock), tick_(std::make_unique<ssTimer>(kTickId)) {
  for (auto& psg : psg_) psg.reset(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings()));
}

bool Tinkle2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "Tinkle2", driver_cpu::kZ80, driver_cpu::kNone, "YM2149x2");
  ssg_mix_ = config ? config->GetOption("ssg_mix", kSsgMix) : kSsgMix;
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &Tinkle2Driver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {kRamStart, 0x9FFF, Z80MapRow::kData, ram_},
      {0xA000, 0xDFFF, Z80MapRow::kNone, nullptr, &Tinkle2Driver::ReadHandler, &Tinkle2Driver::WriteHandler},
  };
  MapZ80(rows, std::size(rows));
  cpu_.Reset();
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles
  opened_ = true;

  for (auto& psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    psg->SetVolume(0, 0, ssg_mix_);
    task.AddChip(psg.get());
  }
  program_[kClearAt] = 0x00;
  for (uint16_t at : kReturnAt) program_[at] = kRet;
  ssBoardArmTimer(*tick_, kTickPeriod);

  cpu_.Execute(kBootCycles);
  return true;
}

void Tinkle2Driver::OnTimer(int id) {
  auto guard = LockGuard();
  if (id == kTickId) cpu_.PulseLine(0);
}

bool Tinkle2Driver::Play(int code) {
  auto guard = LockGuard();
  TaitoWriteSoundRequest(ram_, kRamStart, kRequest, kRequestFlag, code);
  return true;
}

bool Tinkle2Driver::Stop() {
  auto guard = LockGuard();
  return Play(0);
}

ssAY8910* Tinkle2Driver::PsgAt(uint32_t address) const {
  for (int n = 0; n < 2; ++n)
    if ((address & 0xFFFE) == kPsgBase[n]) return psg_[n].get();
  return nullptr;
}

uint32_t Tinkle2Driver::ReadHandler(uint32_t address) {
  if (!instance_ || !(address & 1)) return 0xFF;
  ssAY8910* psg = instance_->PsgAt(address);
  return psg ? psg->Read() : 0xFF;
}

void Tinkle2Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  if (ssAY8910* psg = instance_->PsgAt(address)) psg->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

int Tinkle2Driver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}
