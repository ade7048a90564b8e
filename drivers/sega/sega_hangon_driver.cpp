#include "drivers/sega/sega_hangon_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/segapcm.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"hangon"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "hangon",
     {"HANG ON"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 128, "YM2203 mixing level"},
      {"pcm_mix", 192, "PCM mixing level"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr uint8_t kCodePort = 0x40;

}  // namespace

HangOnDriver* HangOnDriver::instance_ = nullptr;

void HangOnDriver::Register(ssDriverRegistry& registry) { registry.Register(kTag, &HangOnDriver::Create, kRecords); }

ssSoundDriver* HangOnDriver::Create(ssIfDriverConfig* config) {
  if (ssBoardMatchSubtype(config, kTag, kSubtypes, std::size(kSubtypes)) < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new HangOnDriver(); });
}

HangOnDriver::HangOnDriver()
    : opn_(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING)),
      pcm_area_(new uint8_t[kPcmAreaSize]()) {
  pcm_.Create(0);
  pcm_.chip()->Init(kPcmClock, 0x800, 16, pcm_area_.get(), kPcmAreaSize);
}

HangOnDriver::~HangOnDriver() {
  if (opened_) cpu_.Exit();
  instance_ = nullptr;
}

bool HangOnDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("HANG ON");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2203", "SEGAPCM", "");
  }
  auto option = [&](const char* name, int def) { return config ? config->GetOption(name, def) : def; };
  const int gain_fm = option("romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm);
  const int opn_mix = option("opn_mix", 128);
  const int pcm_mix = option("pcm_mix", 192);

  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"pcm", pcm_area_.get(), kPcmAreaSize, false},
  };
  ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &HangOnDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory_);
  cpumem_map_read(0x0000, 0x3FFF, memory_);
  cpumem_map_read(0x4000, 0xCFFF, memory_ + 0x4000);
  cpumem_map_write(0x4000, 0xCFFF, memory_ + 0x4000);
  cpumem_install_read(0xD000, 0xD001, &HangOnDriver::OpnRead);
  cpumem_install_write(0xD000, 0xD001, &HangOnDriver::OpnWrite);
  cpumem_install_read(0xE000, 0xE0FF, &HangOnDriver::PcmRead);
  cpumem_install_write(0xE000, 0xE0FF, &HangOnDriver::PcmWrite);
  cpumem_map_read(0xF000, 0xFFFF, memory_ + 0xF000);
  cpumem_map_write(0xF000, 0xFFFF, memory_ + 0xF000);
  cpumem_finish_map();
  cpumem_set_port_read(&HangOnDriver::PortRead);
  cpumem_set_port_write(&HangOnDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  opn_->Init(kOpnClock);
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_.get());
  pcm_.Attach(config, pcm_mix);
  return true;
}

void HangOnDriver::Update(double step_seconds, double) {
  auto guard = LockGuard();
  cpu_.RunFor(step_seconds, kZ80Clock);
}

void HangOnDriver::OnTimer(int id) {
  auto guard = LockGuard();
  // The line stays asserted through acknowledges until the program resets
  // the chip's timer flags.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVectorFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

bool HangOnDriver::Play(int code) {
  auto guard = LockGuard();
  memory_[kCodeAddress] = ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool HangOnDriver::Stop() { return Play(0); }

void HangOnDriver::FilterOutput(int group, void** outputs, unsigned frames) { pcm_.Filter(group, outputs, frames); }

uint32_t HangOnDriver::OpnRead(uint32_t address) { return instance_ ? instance_->opn_->Read(address & 1) : 0xFF; }

void HangOnDriver::OpnWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->opn_->Write(address & 1, static_cast<int>(value & 0xFF));
}

uint32_t HangOnDriver::PcmRead(uint32_t address) { return instance_ ? instance_->pcm_.Read(address) : 0xFF; }

void HangOnDriver::PcmWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->pcm_.Write(address, static_cast<uint8_t>(value));
}

uint8_t HangOnDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void HangOnDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

int HangOnDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
