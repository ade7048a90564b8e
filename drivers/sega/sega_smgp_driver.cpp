#include "drivers/sega/sega_smgp_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/segapcm.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"spmonaco"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "spmonaco",
     {"SUPER MONACO GRAND PRIX"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", 128, "YM2151 mixing level"},
      {"pcm_mix", 136, "PCM mixing level"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr uint8_t kCodeFlag = 0x80;

}  // namespace

SuperMonacoGPDriver* SuperMonacoGPDriver::instance_ = nullptr;

void SuperMonacoGPDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kTag, &SuperMonacoGPDriver::Create, kRecords);
}

ssSoundDriver* SuperMonacoGPDriver::Create(ssIfDriverConfig* config) {
  if (ssBoardMatchSubtype(config, kTag, kSubtypes, std::size(kSubtypes)) < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new SuperMonacoGPDriver(); });
}

SuperMonacoGPDriver::SuperMonacoGPDriver()
    : opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING)), pcm_area_(kPcmAreaSize, 0) {
  pcm_.Create(2);
}

SuperMonacoGPDriver::~SuperMonacoGPDriver() {
  if (opened_) cpu_.Exit();
  instance_ = nullptr;
}

bool SuperMonacoGPDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("SEGA X-BOARD");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2151", "315-5218", "");
  }
  auto option = [&](const char* name, int def) { return config ? config->GetOption(name, def) : def; };
  const int opm_mix = option("opm_mix", 128);
  const int pcm_mix = option("pcm_mix", 136);
  const int gain_fm = option("romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"pcm", pcm_area_.data(), pcm_area_.size(), false},
  };
  ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &SuperMonacoGPDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory_);
  cpumem_map_read(0x0000, 0xEFFF, memory_);
  cpumem_map_write(0x0000, 0xEFFF, memory_);
  pcm_.InstallWindow(0xF000, 0xF0FF);
  cpumem_map_read(0xF100, 0xFFFF, memory_ + 0xF100);
  cpumem_map_write(0xF100, 0xFFFF, memory_ + 0xF100);
  cpumem_finish_map();
  cpumem_set_port_read(&SuperMonacoGPDriver::PortRead);
  cpumem_set_port_write(&SuperMonacoGPDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  opm_->Init(kOpmClock);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_.get());

  pcm_.chip()->Init(kPcmClock, 0x1000, 112, pcm_area_.data(), pcm_area_.size());
  pcm_.Attach(config, pcm_mix);

  // The NMI paces the program whether or not a code was sent.
  nmi_timer_ = std::make_unique<ssTimer>(kNmiTimerId);
  ssBoardArmTimer(*nmi_timer_, kNmiPeriod);
  return true;
}

void SuperMonacoGPDriver::Update(double step_seconds, double) {
  auto guard = LockGuard();
  cpu_.RunFor(step_seconds, kZ80Clock);
}

void SuperMonacoGPDriver::OnTimer(int id) {
  auto guard = LockGuard();
  if (id == kBoardFmTimerA)
    opm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm_->OnTimerB();
  else if (id == kNmiTimerId)
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool SuperMonacoGPDriver::Play(int code) {
  auto guard = LockGuard();
  memory_[kCodeAddress] = static_cast<uint8_t>(code);
  memory_[kFlagAddress] = kCodeFlag;
  return true;
}

bool SuperMonacoGPDriver::Stop() { return Play(kStopCode); }

void SuperMonacoGPDriver::FilterOutput(int group, void** outputs, unsigned frames) {
  pcm_.Filter(group, outputs, frames);
}

uint8_t SuperMonacoGPDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  return p <= 0x01 ? instance_->opm_->Read(p) : instance_->ports_[p];
}

void SuperMonacoGPDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  instance_->ports_[p] = value;
  if (p <= 0x01) instance_->opm_->Write(p, value);
}

int SuperMonacoGPDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
