#include "drivers/konami/combatsc_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kKonamiTag = "konami";
constexpr const char* kBootlegTag = "bootleg";
constexpr const char* kKonamiSubtypes[] = {"combatsc"};
constexpr const char* kBootlegSubtypes[] = {"combatscb"};

constexpr int kPcmMix = 128;
// Open's own YM2203 levels when the title gives none; the bootleg's record
// lists 256.
constexpr int kOpnMix[] = {288, 192};

// Filed under both tags: the factory answers either.
const ssDriverTypeRecord kRecords[] = {
    {kKonamiTag,
     "combatsc",
     {"COMBAT SCHOOL", "BOOT CAMP"},
     {{"code", "program code"}, {"pcm", "PCM data for uPD7759"}},
     {{"opn_mix", 288, "YM2203 mixing level"}, {"pcm_mix", kPcmMix, "uPD7759 mixing level"}}},
    {kBootlegTag,
     "combatscb",
     {"COMBAT SCHOOL (bootleg)"},
     {{"code", "program code"}},
     {{"opn_mix", 256, "YM2203 mixing level"}, {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {},
};

constexpr uint32_t kRamStart = 0x8000;
constexpr uint32_t kRamEnd = 0x87FF;
constexpr uint32_t kHandlersStart = 0x9000;
constexpr uint8_t kOpenBus = 0xFF;

}  // namespace

void CombatSchoolDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kKonamiTag, &CombatSchoolDriver::Create, kRecords);
  registry.Register(kBootlegTag, &CombatSchoolDriver::Create, kRecords);
}

// Since this function is registered under both tags, it works out the variant itself: the
// original's subtypes are tried first, then the bootleg's, and a title matching neither gets
// nullptr.
ssSoundDriver* CombatSchoolDriver::Create(ssIfDriverConfig* config) {
  int variant = -1;
  if (ssBoardMatchSubtype(config, kKonamiTag, kKonamiSubtypes, std::size(kKonamiSubtypes)) >= 0)
    variant = kOriginal;
  else if (ssBoardMatchSubtype(config, kBootlegTag, kBootlegSubtypes, std::size(kBootlegSubtypes)) >= 0)
    variant = kBootleg;
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] {
    auto* driver = new CombatSchoolDriver(variant);
    // Clearing instance_ on deletion makes the static handlers take their no-instance path instead
    // of following a dangling pointer.
    ssBoardForgetOnDelete(driver, [] { instance_ = nullptr; });
    return driver;
  });
}

// The sample buffer is allocated zero-filled for both variants, because Open lists it as a load
// region for both.
CombatSchoolDriver::CombatSchoolDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant), pcm_(new uint8_t[kPcmSize]()) {
  opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  if (variant_ == kOriginal) {
    upd_ = Own(new ssuPD7759(ssuPD7759::kStandalone));
  } else {
    msm_ = Own(new ssMSM5205());
    // One pulse every 1/5150 s is about 695 Z80 cycles at 3579545 Hz.
    pulse_timer_ = OwnTimer(kPulseTimerId, kPulsePeriod);
  }
}

bool CombatSchoolDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool original = variant_ == kOriginal;
  ssBoardDescribe(task.GetDriverInfo(), original ? "COMBATSC" : "COMBATSC [B]", driver_cpu::kZ80, driver_cpu::kNone,
                  "YM2203", original ? "uPD7759" : "MSM5205");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  // The variant doubles as the index: 0 takes 288 and 1 takes 192, so the enum values and the
  // order of kOpnMix must stay in step.
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix[variant_]);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  // The regions are loaded before the processor and chips are set up, so a failed load leaves Open
  // early with neither started.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &CombatSchoolDriver::AcknowledgeIrq);
  ssKonamiMapZ80Image(image_, kRamStart, kRamEnd);
  // The code cells at 0xD000 and 0xA000 lie in this range, so the program reads them through the
  // handlers. The bootleg's flag at 0x8000 lies below it, in the RAM range.
  cpumem_install_read(kHandlersStart, 0xFFFF, &CombatSchoolDriver::ReadHandler);
  cpumem_install_write(kHandlersStart, 0xFFFF, &CombatSchoolDriver::WriteHandler);
  StartCpu();
  ssKonamiClearLines(cpu_);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_);

  if (original) {
    upd_->Init(kUpd7759Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
    ssKonamiAddChip(upd_, pcm_mix);
    return true;
  }
  // The sample window is the tail of the program image: 0x10000 - 0xC000 = 0x4000 bytes.
  msm_->Init(kMsm5205Rate, task.GetSettings().effective_sampling_rate(), image_ + kBootlegAdpcmStart, kImageSize - kBootlegAdpcmStart);
  ssKonamiAddChip(msm_, pcm_mix);
  // One second of processor time, run last because the program may write to the chips, which must
  // be initialised by then. The original board returns above without this run.
  cpu_.Execute(kBootCycles);
  return true;
}

// Only the bootleg's pulse timer reaches the Z80; the YM2203's timer ids do
// nothing.
void CombatSchoolDriver::OnTimer(int id) {
  if (id != kPulseTimerId || variant_ != kBootleg) return;
  vector_ = kVectorFF;
  cpu_.PulseLine(0);
}

// Only the low byte is posted, so 0x123 becomes 0x23. The line stays up until the program answers:
// by reading page 0xD000 on the original, by writing to page 0xA800 on the bootleg. There is a
// single cell and no queue, so a second call before the program has read the first code replaces
// it.
bool CombatSchoolDriver::Play(int code) {
  if (variant_ == kOriginal) {
    image_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  } else {
    image_[kBootlegCodeCell] = static_cast<uint8_t>(code & 0xFF);
    image_[kBootlegFlag] = 1;
  }
  vector_ = kVectorFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

// Code 0 is posted like any other, interrupt included, so the program has to run on for it to take
// effect.
bool CombatSchoolDriver::Stop() { return Play(0); }

// Only the top four address bits are decoded, so each device repeats through its 4 KB page: 0xE005
// reads YM2203 port 1, as 0xE001 does.
uint8_t CombatSchoolDriver::ReadOriginal(uint16_t a) {
  switch (a & 0xF000) {
    case 0xB000:
      return static_cast<uint8_t>(upd_->ReadBusy());
    case 0xD000:
      // Any read in this page counts as taking the code. Without this the line raised by Play
      // would stay up.
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      return image_[a];
    case 0xE000:
      return opn_->Read(a & 1);
    default:
      return kOpenBus;
  }
}

// Nothing here stores into image_, so the program cannot alter the code cell. The masks pass the
// bit in place: d = 3 hands 2 to SetStart and 1 to SetReset.
void CombatSchoolDriver::WriteOriginal(uint16_t a, uint8_t d) {
  switch (a & 0xF000) {
    case 0x9000:
      upd_->SetStart(d & 2);
      break;
    case 0xA000:
      upd_->WritePort(d);
      break;
    case 0xC000:
      upd_->SetReset(d & 1);
      break;
    case 0xE000:
      opn_->Write(a & 1, d);
      break;
    default:
      break;  // dropped
  }
}

// Reading the code does not release the interrupt here, unlike on the original; that takes the
// separate write handled in WriteBootleg.
uint8_t CombatSchoolDriver::ReadBootleg(uint16_t a) {
  switch (a & 0xF000) {
    case 0x9000:
      return opn_->Read(a & 1);
    case 0xA000:
      return image_[a];
    default:
      return kOpenBus;
  }
}

// Writes are decoded by 256-byte page, finer than the 4 KB pages of ReadBootleg: 0x9005 reaches
// YM2203 port 1, while a write to 0x9105 is dropped.
void CombatSchoolDriver::WriteBootleg(uint16_t a, uint8_t d) {
  switch (a & 0xFF00) {
    case 0x9000:
      opn_->Write(a & 1, d);
      break;
    case 0xA800:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    default:
      break;  // dropped
  }
}

uint32_t CombatSchoolDriver::ReadHandler(uint32_t address) {
  if (!instance_) return kOpenBus;
  const auto a = static_cast<uint16_t>(address);
  return instance_->variant_ == kOriginal ? instance_->ReadOriginal(a) : instance_->ReadBootleg(a);
}

void CombatSchoolDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const auto a = static_cast<uint16_t>(address);
  const auto d = static_cast<uint8_t>(value);
  if (instance_->variant_ == kOriginal)
    instance_->WriteOriginal(a, d);
  else
    instance_->WriteBootleg(a, d);
}

// Supplies the byte the Z80 sees on its bus when it takes the interrupt. In interrupt mode 0 it is
// executed as an instruction, and 0xFF is RST 38h.
int CombatSchoolDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
