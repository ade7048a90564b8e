#include "drivers/tecmo/tbowl_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"tbowl"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tbowl",
     {"TECMO BOWL"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"opl2_mix", 256, "YM3812 mixing level"}, {"pcm_mix", 208, "MSM5205 mixing level"}}},
    {},
};

constexpr int kOplMix = 256;
constexpr int kPcmMix = 208;

}  // namespace

void TbowlDriver::Register(ssDriverRegistry& registry) { registry.Register(kTag, &TbowlDriver::Create, kRecords); }

ssSoundDriver* TbowlDriver::Create(ssIfDriverConfig* config) {
  if (ssBoardMatchSubtype(config, kTag, kSubtypes, std::size(kSubtypes)) < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new TbowlDriver(); });
}

TbowlDriver::~TbowlDriver() {
  for (int n = 0; n < 2; ++n) {
    delete opl_[n];
    delete pcm_[n];
  }
}

bool TbowlDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opl_mix = TecmoOption(config, "opl2_mix", kOplMix);
  const int pcm_mix = TecmoOption(config, "pcm_mix", kPcmMix);
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), true},
      {"pcm", pcm_rom_, sizeof(pcm_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(&TbowlDriver::AcknowledgeHold);
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("TECMO BOWL");
    info->SetChipNames("YM3812 x2", "MSM5205 x2", "");
  }
  MapCode(0x0000, 0x7FFF, program_);
  MapRam(0xC000, 0xC7FF, ram_ + 0xC000);
  cpumem_install_read(0xD000, 0xE010, &TbowlDriver::MemoryRead);
  cpumem_install_write(0xD000, 0xE010, &TbowlDriver::MemoryWrite);
  ResetZ80();

  // The second chip's timers report id 0, which OnTimer passes over; only
  // the first one interrupts the Z80.
  opl_[0] = new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100);
  opl_[1] = new ssYM3812(0, 0, 0x100);
  for (int n = 0; n < 2; ++n) {
    opl_[n]->Init(kOplClock, task.GetSettings().effective_sampling_rate(), n + 1);
    opl_[n]->SetVolume(0, 0, opl_mix);
    if (n == 0) opl_[n]->SetIrqTarget(this, kBoardFmIrqRelease);
    task.AddChip(opl_[n]);
  }
  for (int n = 0; n < 2; ++n) {
    const uint32_t base = n * kSecondVoice;
    pcm_[n] = new ssMSM5205();
    pcm_[n]->Init(kPcmRate, task.GetSettings().effective_sampling_rate(), pcm_rom_ + base, kPcmSize - base);
    pcm_[n]->SetVolume(0, 0, pcm_mix);
    task.AddChip(pcm_[n]);
  }
  cpu_.Execute(kBootCycles);
  return true;
}

void TbowlDriver::Update(double step_seconds, double) {
  auto guard = LockGuard();
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void TbowlDriver::OnTimer(int id) {
  auto guard = LockGuard();
  ssBoardFmInterruptRelay(cpu_, opl_[0], id);
}

// A block whose end lies at or before its start plays nothing: the voice
// is stopped instead of being given a length below zero.
void TbowlDriver::StartVoice(int n, uint8_t block) {
  start_[n] = static_cast<uint16_t>(block * 256u);
  if (end_[n] > start_[n])
    pcm_[n]->Play(start_[n], end_[n] - start_[n]);
  else
    pcm_[n]->Stop();
}

uint32_t TbowlDriver::MemoryRead(uint32_t address) {
  if (!instance_) return 0;
  switch (address & 0xFFFF) {
    case 0xD000:
      return instance_->opl_[0]->Read(0);
    case 0xD800:
      return instance_->opl_[1]->Read(0);
    case 0xE010:
      return instance_->latch_;
    default:
      return 0;
  }
}

void TbowlDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TbowlDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  const int n = a & 1;
  switch (a) {
    case 0xD000:
    case 0xD001:
      d.opl_[0]->Write(a, v);
      break;
    case 0xD800:
    case 0xD801:
      d.opl_[1]->Write(a, v);
      break;
    case 0xE000:
    case 0xE001:
      d.end_[n] = static_cast<uint16_t>((v + 1u) * 256u);
      break;
    case 0xE002:
    case 0xE003:
      d.StartVoice(n, v);
      break;
    case 0xE004:
    case 0xE005:
      d.pcm_[n]->SetVolume((v & 0x7F) * 15 / 127);
      break;
    default:
      break;
  }
}
