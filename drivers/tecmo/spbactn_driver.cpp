#include "drivers/tecmo/spbactn_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"spbactn"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "spbactn",
     {"SUPER PINBALL ACTION"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"opl2_mix", 256, "YM3812 mixing level"}, {"pcm_mix", 144, "MSM6295 mixing level"}}},
    {},
};

constexpr int kOplMix = 256;
constexpr int kPcmMix = 144;

}  // namespace

void SpbactnDriver::Register(ssDriverRegistry& registry) { registry.Register(kTag, &SpbactnDriver::Create, kRecords); }

ssSoundDriver* SpbactnDriver::Create(ssIfDriverConfig* config) {
  if (ssBoardMatchSubtype(config, kTag, kSubtypes, std::size(kSubtypes)) < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new SpbactnDriver(); });
}

SpbactnDriver::~SpbactnDriver() {
  delete opl_;
  delete pcm_;
}

bool SpbactnDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opl_mix = TecmoOption(config, "opl2_mix", kOplMix);
  const int pcm_mix = TecmoOption(config, "pcm_mix", kPcmMix);
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), true},
      {"pcm", pcm_rom_, sizeof(pcm_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(&SpbactnDriver::AcknowledgeZero);
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("SUPER PINBALL ACT");
    info->SetChipNames("YM3812", "MSM6295", "");
  }
  MapCode(0x0000, 0xEFFF, program_);
  MapRam(0xF000, 0xF7FF, ram_ + 0xF000);
  cpumem_install_read(0xF800, 0xFC20, &SpbactnDriver::MemoryRead);
  cpumem_install_write(0xF800, 0xFC00, &SpbactnDriver::MemoryWrite);
  ResetZ80();

  opl_ = new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100);
  opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetVolume(0, 0, opl_mix);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(opl_);
  pcm_ = new ssMSM6295();
  pcm_->Init(kPcmRate, task.GetSettings().effective_sampling_rate(), pcm_rom_, sizeof(pcm_rom_));
  pcm_->SetVolume(0, 0, pcm_mix);
  task.AddChip(pcm_);
  cpu_.Execute(kBootCycles);
  return true;
}

void SpbactnDriver::Update(double step_seconds, double) {
  auto guard = LockGuard();
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void SpbactnDriver::OnTimer(int id) {
  auto guard = LockGuard();
  ssBoardFmInterruptRelay(cpu_, opl_, id);
}

uint32_t SpbactnDriver::MemoryRead(uint32_t address) {
  if (!instance_) return 0;
  switch (address & 0xFFFF) {
    case 0xF800:
      return instance_->pcm_->ReadStatus();
    case 0xF810:
    case 0xF811:
      return instance_->opl_->Read(static_cast<int>(address & 1));
    case 0xFC00:
      return instance_->readback_;
    case 0xFC20:
      return instance_->latch_;
    default:
      return 0;
  }
}

void SpbactnDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t d = static_cast<uint8_t>(value);
  switch (address & 0xFFFF) {
    case 0xF800:
      instance_->pcm_->Write(0, d);
      break;
    case 0xF810:
    case 0xF811:
      instance_->opl_->Write(static_cast<int>(address & 1), d);
      break;
    case 0xFC00:
      instance_->readback_ = d;
      break;
    default:
      break;
  }
}
