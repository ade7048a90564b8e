#include "drivers/snk/tnk3_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/snk/snk_opl_expiry.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"tnk3"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "tnk3", {"T.A.N.K"}, {{"code", "program code"}}, {{"opl_mix", 512, "YM3526 mixing level"}}},
    {},
};

constexpr int kOplMix = 512;
constexpr int kTimerA = 1;
constexpr int kTimerB = 2;

}  // namespace

Tnk3Driver* Tnk3Driver::instance_ = nullptr;

void Tnk3Driver::Register(ssDriverRegistry& registry) { registry.Register(kTag, &Tnk3Driver::Create, kRecords); }

ssSoundDriver* Tnk3Driver::Create(ssIfDriverConfig* config) {
  const int index = ssBoardMatchSubtype(config, kTag, kSubtypes, std::size(kSubtypes));
  if (index < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new Tnk3Driver(index + 1); });
}

Tnk3Driver::Tnk3Driver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {}

Tnk3Driver::~Tnk3Driver() {
  delete opl_;
  instance_ = nullptr;
}

bool Tnk3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TNK3", driver_cpu::kZ80, driver_cpu::kNone, "YM3526");
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  const int opl_mix = config ? config->GetOption("opl_mix", kOplMix) : kOplMix;

  opl_ = new ssYM3526(kTimerA, kTimerB);
  opl_->Init(kChipClock, task.GetSettings().effective_sampling_rate());
  opl_->SetVolume(0, 0, opl_mix);
  task.AddChip(opl_);

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &Tnk3Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0x87FF, memory_);
  cpumem_map_read(0x0000, 0x87FF, memory_);
  cpumem_map_write(0x8000, 0x87FF, memory_ + 0x8000);
  cpumem_install_read(0xA000, 0xE000, &Tnk3Driver::ReadHandler);
  cpumem_install_write(0xE000, 0xE001, &Tnk3Driver::WriteHandler);
  StartCpu();
  cpu_.Execute(kBootCycles);
  return true;
}

// The chip's enables are not consulted: every expiry interrupts, also
// before the program has programmed the timers.
void Tnk3Driver::OnTimer(int id) {
  auto guard = LockGuard();
  if (ssSnkOplExpiry(opl_, id, kTimerA, kTimerB)) Pulse();
}

void Tnk3Driver::Pulse() {
  vector_ = 0;
  cpu_.PulseLine(0);
}

void Tnk3Driver::SendCommand(uint8_t code) {
  latch_ = code;
  Pulse();
}

bool Tnk3Driver::Play(int code) {
  auto guard = LockGuard();
  SendCommand(kWaitCode);
  cpu_.Execute(kPlayGapCycles);
  SendCommand(static_cast<uint8_t>(code));
  return true;
}

bool Tnk3Driver::Stop() {
  auto guard = LockGuard();
  SendCommand(kStopCode);
  return true;
}

uint32_t Tnk3Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  switch (address & 0xFFFF) {
    case 0xA000: return instance_->latch_ & 0xFF;
    case 0xC000: instance_->latch_ = 0; return 0;
    case 0xE000: return instance_->opl_->Read(0);
    default: return 0xFF;
  }
}

void Tnk3Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->opl_->Write(address & 1, static_cast<uint8_t>(value));
}

int Tnk3Driver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
