#include "drivers/sega/sega_sharrier_driver.h"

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
constexpr const char* kSubtypes[] = {"sharrier"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "sharrier",
     {"SPACE HARRIER"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 128, "YM2203 mixing level"},
      {"pcm_mix", 192, "PCM mixing level"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr uint8_t kCodePort = 0x40;
constexpr uint8_t kCodeMirror = 0xC0;

}  // namespace

ShrDriver* ShrDriver::instance_ = nullptr;

void ShrDriver::Register(ssDriverRegistry& registry) { registry.Register(kTag, &ShrDriver::Create, kRecords); }

ssSoundDriver* ShrDriver::Create(ssIfDriverConfig* config) {
  if (ssBoardMatchSubtype(config, kTag, kSubtypes, std::size(kSubtypes)) < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new ShrDriver(); });
}

ShrDriver::ShrDriver() : pcm_area_(new uint8_t[kPcmAreaSize]()) {
  pcm_.Create(0);
  pcm_.chip()->Init(kPcmClock, 0x800, 16, pcm_area_.get(), kPcmAreaSize);
}

ShrDriver::~ShrDriver() {
  if (opened_) cpu_.Exit();
  instance_ = nullptr;
}

bool ShrDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("SPACE HARRIER");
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
  cpu_.Init(&z80_info, &ShrDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory_);
  cpumem_map_read(0x0000, 0xCFFF, memory_);
  cpumem_map_write(0x0000, 0xCFFF, memory_);
  cpumem_install_read(0xD000, 0xD0FF, &ShrDriver::OpnWindowRead);
  cpumem_install_write(0xD000, 0xD0FF, &ShrDriver::OpnWindowWrite);
  cpumem_map_read(0xD100, 0xDFFF, memory_ + 0xD100);
  cpumem_map_write(0xD100, 0xDFFF, memory_ + 0xD100);
  cpumem_install_read(0xE000, 0xE0FF, &ShrDriver::PcmRead);
  cpumem_install_write(0xE000, 0xE0FF, &ShrDriver::PcmWrite);
  cpumem_map_read(0xE100, 0xFFFF, memory_ + 0xE100);
  cpumem_map_write(0xE100, 0xFFFF, memory_ + 0xE100);
  cpumem_finish_map();
  cpumem_set_port_read(&ShrDriver::PortRead);
  cpumem_set_port_write(&ShrDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  // The YM2203's interrupt output is not wired to the Z80.
  opn_.reset(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING));
  opn_->Init(kOpnClock);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_.get());
  pcm_.Attach(config, pcm_mix);
  return true;
}

void ShrDriver::Update(double step_seconds, double) {
  auto guard = LockGuard();
  cpu_.RunFor(step_seconds, kZ80Clock);
}

void ShrDriver::OnTimer(int) {}

bool ShrDriver::Play(int code) {
  auto guard = LockGuard();
  ports_[kCodePort] = ports_[kCodeMirror] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool ShrDriver::Stop() { return Play(0); }

void ShrDriver::FilterOutput(int group, void** outputs, unsigned frames) { pcm_.Filter(group, outputs, frames); }

// 0xD000-0xD0FF: the YM2203 at low bytes 0 and 1, work RAM elsewhere.
uint32_t ShrDriver::OpnWindowRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint8_t low = static_cast<uint8_t>(address);
  return low <= 1 ? instance_->opn_->Read(low) : instance_->memory_[address & 0xFFFF];
}

void ShrDriver::OpnWindowWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t low = static_cast<uint8_t>(address);
  if (low <= 1)
    instance_->opn_->Write(low, static_cast<int>(value & 0xFF));
  else
    instance_->memory_[address & 0xFFFF] = static_cast<uint8_t>(value);
}

uint32_t ShrDriver::PcmRead(uint32_t address) { return instance_ ? instance_->pcm_.Read(address) : 0xFF; }

void ShrDriver::PcmWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->pcm_.Write(address, static_cast<uint8_t>(value));
}

uint8_t ShrDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void ShrDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

int ShrDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
