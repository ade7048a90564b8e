/*
 * Emulates four related arcade sound boards in one driver, with most differences held in a table
 * indexed by variant. Open loads the images, starts the Z80 and creates the chips its table row
 * asks for; Update then runs the CPU for each time step. Play leaves a two-byte command for the
 * program, which works the FM chips, the ROM bank and the sample voices through HandlerRead and
 * HandlerWrite. Those handlers are static and find the driver through instance_; without one they
 * ignore writes and read as 0.
 */
#include "drivers/seibu/deadang_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr SeibuTagSubtypes kTags[] = {
    {"seibu", {"deadang", "popnrun"}, {DeadAngleDriver::kDeadAngle, DeadAngleDriver::kPopnRun}, 2},
    {"success", {"kothello"}, {DeadAngleDriver::kKothello}, 1},
    {"tad", {"cabal"}, {DeadAngleDriver::kCabal}, 1},
};

constexpr ssDriverRegionSlot kCode = {"code", "program code"};
constexpr ssDriverRegionSlot kPcm0 = {"pcm", "PCM data for MSM5205 #0"};
constexpr ssDriverRegionSlot kPcm1 = {"pcm2", "PCM data for MSM5205 #1"};
// StartChips looks options up by these same names and falls back to these same defaults, so the
// levels listed in kRecords and those applied can't drift apart.
constexpr ssDriverOptionSlot kOpnMix = {"opn_mix", 256, "YM2203(FM) mixing level"};
constexpr ssDriverOptionSlot kSsgMix = {"ssg_mix", 224, "YM2203(SSG) mixing level"};
constexpr ssDriverOptionSlot kOpmMix = {"opm_mix", 256, "YM2151 mixing level"};
constexpr ssDriverOptionSlot kPcmMix = {"pcm_mix", 256, "MSM5205 mixing level"};

const ssDriverTypeRecord kRecords[] = {
    {"seibu", "deadang", {"DEAD ANGLE"}, {kCode, kPcm0, kPcm1}, {kOpnMix, kSsgMix, kPcmMix}},
    {"seibu", "popnrun", {"POP'N RUN", "CROSS SHOOTER"}, {kCode}, {kOpmMix}},
    {"tad", "cabal", {"CABAL"}, {kCode, kPcm0, kPcm1}, {kOpmMix, kPcmMix}},
    {"success", "kothello", {"KYUKYOKU NO OTHELLO GAME"}, {kCode, {"pcm", "PCM data"}}, {kOpnMix, kSsgMix, kPcmMix}},
    {},
};

// One board: its title, chips and the regions and mixing levels it uses.
struct Board {
  const char* title;
  const char* chips[2];
  int opn_count;  // YM2203s; none: a YM2151
  int adpcm_count;
  int stop;
};
// Rows are indexed by the Variant enum, so both must keep the same order. The adpcm_count also
// decides how many sample regions Open loads.
constexpr Board kBoards[] = {
    {"DEAD ANGLE", {"YM2203 x2", "MSM5205 x2"}, 2, 2, 1023},
    {"POPNRUN", {"YM2151", ""}, 0, 0, 1023},
    {"CABAL", {"YM2151", "MSM5205 x2"}, 0, 2, 0},
    {"K OTHELLO", {"YM2203", "MSM5205"}, 1, 1, 32},
};

constexpr double kKothelloClock = 4000000.0;
constexpr uint32_t kKothelloFmClock = 4000000;
constexpr uint32_t kAdpcmRate = 7812;
constexpr uint32_t kKothelloAdpcmRate = 9259;
constexpr uint8_t kKothelloLatch = 0x77;
constexpr int kAdpcmVolume = 15;

}  // namespace

void DeadAngleDriver::Register(ssDriverRegistry& registry) {
  SeibuRegister(registry, kTags, std::size(kTags), &DeadAngleDriver::Create, kRecords);
}

ssSoundDriver* DeadAngleDriver::Create(ssIfDriverConfig* config) {
  const int variant = SeibuMatchVariant(config, kTags, std::size(kTags));
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new DeadAngleDriver(variant); });
}

DeadAngleDriver::DeadAngleDriver(int variant) : SeibuSoundBoard(0.0, 1023), variant_(variant) {}

DeadAngleDriver::~DeadAngleDriver() { instance_ = nullptr; }

bool DeadAngleDriver::Open(ssIfDriverConfig* config) {
  const Board& board = kBoards[variant_];
  // Only the areas of the board's MSM5205s are read.
  const ssBoardRegion regions[] = {
      {"code", code_.data(), code_.size(), false},
      {"pcm", pcm_.data(), kPcmAreaSize, false},
      {"pcm2", pcm_.data() + kPcmAreaSize, kPcmAreaSize, false},
  };
  // The region list is cut by chip count: two MSM5205s give 3 regions, Kyukyoku no Othello's
  // single one gives 2, and Pop'n Run loads code alone.
  const size_t region_count = 1 + static_cast<size_t>(board.adpcm_count);
  if (!ssBoardLoadRegions(*this, config, regions, region_count, ssBoardErrorStyle::kQuiet)) return false;
  // SelectBank shows 0x10000 when bit 0 is set, so this copy makes that bank repeat the first 32
  // KB of the program. It must follow the load, and code_ has to hold at least 0x18000 bytes.
  if (variant_ == kKothello) std::copy(code_.begin(), code_.begin() + 0x8000, code_.begin() + 0x10000);
  StartSeibuBoard(&DeadAngleDriver::AcknowledgeIrq, &DeadAngleDriver::HandlerRead, &DeadAngleDriver::HandlerWrite,
                  nullptr, board.title, board.chips[0], board.chips[1]);
  StartChips(config);
  if (variant_ == kKothello) {
    io_[kLatch0] = kKothelloLatch;
    io_[kLatch1At] = kKothelloLatch;
    cpu_clock_ = kKothelloClock;
  }
  stop_code_ = ssBoardOptionOr(config, "stop", board.stop);
  return true;
}

void DeadAngleDriver::SelectBank(uint32_t data) { MapWindow((data & 1) ? 0x10000 : 0x8000); }

void DeadAngleDriver::StartChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  auto option = [config](const ssDriverOptionSlot& o) {
    const int fallback = static_cast<int>(o.value);
    return ssBoardOptionOr(config, o.name, fallback);
  };
  const uint32_t fm_clock = variant_ == kKothello ? kKothelloFmClock : kFmClock;
  // The first YM2203 alone gets the timer ids and the interrupt target; the second, where fitted,
  // is created with 0 for both ids and no target.
  for (int n = 0; n < board.opn_count; ++n) {
    const bool first = n == 0;
    opn_[n] = Own(ssYM2203::Create(first ? kFmTimerA : 0, first ? kFmTimerB : 0, n + 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    opn_[n]->Init(fm_clock, task.GetSettings().effective_sampling_rate());
    opn_[n]->SetVolume(0, 0, option(kOpnMix));
    opn_[n]->SetVolume(1, 0, option(kSsgMix));
    if (first) opn_[n]->SetIrqTarget(this, kFmRelease);
    task.AddChip(opn_[n]);
  }
  if (board.opn_count == 0) StartOpm(option(kOpmMix));
  if (board.adpcm_count == 0) return;
  const int pcm_mix = option(kPcmMix);
  const uint32_t rate = variant_ == kKothello ? kKothelloAdpcmRate : kAdpcmRate;
  for (int n = 0; n < board.adpcm_count; ++n) StartAdpcm(n, rate, pcm_mix);
}

// Chip n plays from its own half of pcm_: chip 1 starts at 0x10000, matching where Open loaded the
// second region.
void DeadAngleDriver::StartAdpcm(int n, uint32_t rate, int mix) {
  adpcm_[n] = Own(new ssMSM5205());
  adpcm_[n]->Init(rate, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), pcm_.data() + static_cast<size_t>(n) * kPcmAreaSize, kPcmAreaSize);
  // Two separate volumes: the qualified call sets the mixing level from the options, the
  // one-argument call after it the chip's own level.
  adpcm_[n]->ssSoundChip::SetVolume(0, 0, mix);
  adpcm_[n]->SetVolume(kAdpcmVolume);
  ssSoundTask::GetInstance().AddChip(adpcm_[n]);
}

void DeadAngleDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, cpu_clock_);
}

// The low byte of the code goes to the first latch and bits 8-10 pick the second from kLatch1:
// 1023 (0x3FF) sends 0xFF with entry 3. Higher bits are dropped, so 0x800 acts like 0.
bool DeadAngleDriver::Play(int code) {
  // Kyukyoku no Othello's second latch keeps its value.
  const uint8_t latch1 = variant_ == kKothello ? io_[kLatch1At] : kLatch1[(static_cast<unsigned>(code) >> 8) & 7];
  SendCommand(static_cast<uint8_t>(code & 0xFF), latch1);
  return true;
}

// Data 0 stops the voice, 1 plays it over its span; a span that ends before
// it starts plays nothing.
void DeadAngleDriver::VoiceControl(int n, uint8_t data) {
  ssMSM5205* adpcm = adpcm_[n];
  if (!adpcm) return;
  if (data == 0) {
    adpcm->Stop();
  } else if (data == 1 && voice_end_[n] >= voice_start_[n]) {
    // The second argument is a length: start 0x1200 and end 0x1500 give 0x300. Both bounds are
    // multiples of 256 and at most 0xFF00, which stays below kPcmAreaSize.
    adpcm->Play(static_cast<uint32_t>(voice_start_[n]), static_cast<uint32_t>(voice_end_[n] - voice_start_[n]));
  }
}

uint32_t DeadAngleDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0;
  DeadAngleDriver& d = *instance_;
  // Bit 15 is dropped, so 0xC008 and 0x4008 reach the same register.
  const uint32_t a = address & 0x7FFF;
  switch (a) {
    case 0x4008:
    case 0x4009:
      if (d.opn_[0]) return d.opn_[0]->Read(static_cast<int>(a & 1));
      if (d.opm_) return d.opm_->Read(static_cast<int>(a & 1));
      return 0;
    case 0x6008:
    case 0x6009:
      return d.opn_[1] ? d.opn_[1]->Read(static_cast<int>(a & 1)) : 0u;
    default:
      return d.ReadLatchOrCode(a);
  }
}

void DeadAngleDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  DeadAngleDriver& d = *instance_;
  const uint32_t a = address & 0x7FFF;
  const uint8_t data = static_cast<uint8_t>(value);
  switch (a) {
    case 0x4001:
      // The pending sources and the CPU line are dropped together, so the line isn't left asserted
      // for sources already cleared.
      d.irq_.Clear();
      d.cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    case 0x4005:
    case 0x6005:
      // Bit 13 tells the voices apart: 0x4005 gives 0, 0x6005 gives 1. The data is the high byte,
      // so 0x12 means 0x1200; the bound is only stored here and takes effect when VoiceControl
      // next gets a 1.
      d.voice_start_[a >> 13 & 1] = data << 8;
      break;
    case 0x4006:
    case 0x6006:
      d.voice_end_[a >> 13 & 1] = data << 8;
      break;
    case 0x4007:
      d.SelectBank(data);
      break;
    case 0x4008:
    case 0x4009:
      if (d.opn_[0]) d.opn_[0]->Write(static_cast<int>(a & 1), data);
      if (d.opm_) d.opm_->Write(static_cast<int>(a & 1), data);
      break;
    case 0x6008:
    case 0x6009:
      if (d.opn_[1]) d.opn_[1]->Write(static_cast<int>(a & 1), data);
      break;
    case 0x4018:
      d.io_[kLatch0] = 0;
      break;
    case 0x401A:
    case 0x601A:
      d.VoiceControl(static_cast<int>(a >> 13 & 1), data);
      break;
    default:
      break;
  }
}

int DeadAngleDriver::AcknowledgeIrq(int line) {
  if (!instance_) return SeibuVectorIrq::kIdle;
  return instance_->cpu_.AcknowledgeHold(line, instance_->irq_.Vector());
}
