#include "drivers/taito/gladiatr_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"gladiatr"};
constexpr int kOpnMix = 192;
constexpr int kFmMix = -4;   // half-decibel steps
constexpr int kSsgMix = 15;  // half-decibel steps
constexpr int kPcmMix = 256;
constexpr int kPcmVolumeIndex = 15;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "gladiatr",
     {"OUGON NO SIRO", "GLADIATOR"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"},
      {"fm_mix", kFmMix, "YM2203(FM) mixing level"},
      {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {},
};

// The main processor's answers on the sound processor's ports.
struct FixedAnswer {
  uint8_t port, value;
};
constexpr FixedAnswer kAnswers[] = {{0x21, 1}, {0x61, 1}, {0x81, 1}, {0x60, 0x48}, {0x80, 0x66}};

constexpr double kFirstTick = 1.0 / 60.0;
constexpr double kEdgePeriod = 1.0 / 120.0;

}  // namespace

SS_BOARD_FACTORY(GladiatorDriver, "taito", kSubtypes, kRecords);

// A port that was never written reads back as 0xFF.
GladiatorDriver::GladiatorDriver() : Z80VectorBoard(kCpuClock) { std::memset(ports_, 0xFF, sizeof(ports_)); }

bool GladiatorDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "GLADIATOR", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "MSM5205");
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // ram_ is indexed by the processor's own address, hence the 0x8000 offset. Of the 64 KB in
  // program_, the lower 32 KB is visible to the program.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0x8000, 0x83FF, Z80MapRow::kRam, ram_ + 0x8000},
  };
  StartZ80(rows, 0xFF, &GladiatorDriver::PortRead, &GladiatorDriver::PortWrite);

  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", kFmMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  // Both values are in half decibels: the defaults put FM at -2 dB and SSG at +7.5 dB, on top of
  // opn_mix.
  opn_->SetPartVolume(0, fm_mix);
  opn_->SetPartVolume(1, ssg_mix);
  task.AddChip(opn_);

  // Nothing starts a voice: the chip is mixed and silent.
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  pcm_ = Own(new ssMSM5205());
  pcm_->Init(kPcmRate, task.GetSettings().effective_sampling_rate(), samples_, sizeof(samples_));
  pcm_->SetVolume(kPcmVolumeIndex);
  pcm_->SetVolume(0, 0, pcm_mix);
  task.AddChip(pcm_);

  tick_ = OwnTimer(kTickId, kFirstTick);
  return true;
}

// Line 0: asserted at the first tick (1/60 s), then cleared and asserted
// in turn every 1/120 s. The YM2203's timers drive the NMI.
void GladiatorDriver::OnTimer(int id) {
  if (id == kTickId && tick_) {
    const bool was = phase_;
    phase_ = !phase_;
    if (was) {
      cpu_.SetLine(0, CPU_LINE_CLEAR);
    } else {
      vector_ = 0xFF;
      cpu_.SetLine(0, CPU_LINE_ASSERT);
    }
    ssBoardArmTimer(*tick_, kEdgePeriod);
    return;
  }
  ssBoardFmInterruptRelay(cpu_, id, CPU_INPUT_LINE_NMI);
}

// Resetting latch_reads_ is what makes the code visible: port 0x20 then returns it for 32 reads
// and 0 after that. Before the first Play the counter already stands at its limit, so the port
// reads 0. A second Play replaces a code that is still being read.
bool GladiatorDriver::Play(int code) {
  latch_ = static_cast<uint32_t>(code) & 0xFF;
  latch_reads_ = 0;
  return true;
}

uint8_t GladiatorDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  GladiatorDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 1) return d.opn_->Read(p);
  if (p == kLatchPort) {
    if (d.latch_reads_ >= kLatchReads) return 0;
    ++d.latch_reads_;
    return static_cast<uint8_t>(d.latch_);
  }
  // A fixed answer wins over ports_, so a value the program writes to 0x21, for example, is stored
  // but not read back.
  for (const FixedAnswer& a : kAnswers)
    if (a.port == p) return a.value;
  return d.ports_[p];
}

void GladiatorDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  instance_->ports_[p] = value;
  if (p <= 1) instance_->opn_->Write(p, value);
}
