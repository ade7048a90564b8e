/*
 * Emulates a sound board whose HuC6280 runs the loaded program and drives a YM2203 and the
 * processor's own PSG through memory-mapped ports. Play leaves a code in a latch and raises IRQ1,
 * and the program reads that latch at 0x1FF000. The MSM5205 has no port here: Play starts its
 * samples directly from the program image. OnTimer raises IRQ2 and the on-chip timer interrupt,
 * which are released by different routes. CPU accesses arrive through free functions that forward
 * to the single driver instance.
 */
#include "drivers/dataeast/battlera_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h6280/h6280.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/pce_psg.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dataeast";
constexpr const char* kSubtypes[] = {"battlera"};

// The three default levels are repeated as fallbacks in Open, so change both together.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "battlera",
        {"BATTLE RANGERS", "BLOODY WOLF"},
        {{"code", "program code"}},
        {{"opn_mix", 154, "YM2203 mixing level"},
         {"wsg_mix", 224, "HuC6208 mixing level"},
         {"pcm_mix", 224, "MSM5205 mixing level"}},
    },
    {},
};

constexpr uint32_t kRamStart = 0x1F0000;
constexpr uint32_t kRamMapped = 0x2000;

// The samples the main board's codes 73-83 start, in program memory.
struct Sample {
  uint32_t offset, length;
};
constexpr int kFirstSampleCode = 73;
// Indexed by code minus kFirstSampleCode, so order matters: code 76 gives entry 3, 2048 from
// 0x9200. Offsets count from the start of code_, the buffer handed to the MSM5205.
constexpr Sample kSamples[] = {
    {0x8000, 1024}, {0x8400, 1024}, {0x8800, 1024}, {0x9200, 2048}, {0x9A00, 3584}, {0xA800, 2048},
    {0xB000, 3072}, {0xBC00, 2048}, {0xC400, 5120}, {0xD800, 4096}, {0xE800, 1536},
};

}  // namespace

SS_BOARD_FACTORY(BattleraDriver, kTag, kSubtypes, kRecords);

bool BattleraDriver::Open(ssIfDriverConfig* config) {
  if (opened_) return true;
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 154);
  const int wsg_mix = ssBoardOptionOr(config, "wsg_mix", 224);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 224);
  ssBoardDescribe(task.GetDriverInfo(), "BATTLE RANGERS", driver_cpu::kHuC6280, driver_cpu::kNone, "YM2203", "HuC6280 WSG", "MSM5205");

  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&h6280_info, &battlera_irq_ack);
  cpumem_set_bus21_be();
  cpumem_map_rom(0x000000, kCodeSize - 1, code_);
  // The YM2203's range; its status is read at the same addresses.
  cpumem_install_read(0x040000, 0x080001, &battlera_read);
  cpumem_install_write(0x040000, 0x080001, &battlera_write);
  cpumem_map_code_ram(kRamStart, kRamStart + kRamMapped - 1, ram_);
  cpumem_install_read(0x1FE800, 0x1FF403, &battlera_read);
  cpumem_install_write(0x1FE800, 0x1FF403, &battlera_write);
  StartCpu();

  opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  task.AddChip(opn_);  // its interrupt is not wired

  psg_ = Own(new ssPCEPSG());
  task.StartChip(psg_, wsg_mix, kPsgClock);

  adpcm_ = Own(new ssMSM5205());
  adpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), code_, sizeof(code_));
  adpcm_->SetVolume(15);
  // The qualified call names the base class's mixing level, separate from the chip's own
  // one-argument volume above.
  adpcm_->ssSoundChip::SetVolume(0, 0, pcm_mix);
  task.AddChip(adpcm_);

  timer_ = Own(new ssTimer(kOnChipTimerId));  // 0.1 s until the program sets its latch
  sample_clock_ = OwnTimer(kSampleClockId, kSampleClockPeriod);
  return true;
}

void BattleraDriver::OnTimer(int id) {
  switch (id) {
    case kSampleClockId:
      // The phase bit halves the rate: IRQ2 comes once per two periods of kSampleClockPeriod.
      sample_phase_ ^= 1;
      if (sample_phase_) cpu_.SetLine(H6280_IRQ2, CPU_LINE_ASSERT);  // every second expiry
      break;
    case kOnChipTimerId:
      // One request per arming: an expiry while disabled or unarmed is dropped, not kept for
      // later. The program arms the timer again by writing 0x1FF403.
      if (timer_enable_ && timer_armed_) {
        timer_armed_ = 0;
        cpu_.SetLine(H6280_TIMER, CPU_LINE_ASSERT);
      }
      break;
    default:
      break;  // the YM2203's timers
  }
}

void BattleraDriver::PlaySample(int code) {
  const int n = code - kFirstSampleCode;
  // The whole code is tested, not its low byte: 329 latches as 73 but starts no sample.
  if (!adpcm_ || n < 0 || n >= static_cast<int>(std::size(kSamples))) return;
  adpcm_->Play(kSamples[n].offset, kSamples[n].length);
}

bool BattleraDriver::Play(int code) {
  PlaySample(code);
  latch_ = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetLine(H6280_IRQ1, CPU_LINE_ASSERT);
  return true;
}

// Code 0 is below the first sample code, so it only reaches the program, through the latch and
// IRQ1.
bool BattleraDriver::Stop() { return Play(0); }

// Open installs the handlers before it creates the chips, hence the null checks. Addresses inside
// the installed ranges but not decoded here read as 0.
uint8_t BattleraDriver::Read(uint32_t address) {
  if (address == 0x040000 || address == 0x040001) return opn_ ? opn_->Read(static_cast<int>(address & 1)) : 0;
  if (address >= 0x1FE800 && address <= 0x1FE809) return psg_ ? psg_->Read(static_cast<int>(address & 0xF)) : 0;
  if (address >= 0x1FF400 && address <= 0x1FF403) return h6280_irq_read(static_cast<int>(address & 0xF));
  switch (address) {
    case 0x1FEC00: return static_cast<uint8_t>(timer_latch_);
    case 0x1FEC01: return static_cast<uint8_t>(timer_enable_);
    case 0x1FF000: return latch_;
    default: return 0;
  }
}

void BattleraDriver::Write(uint32_t address, uint8_t value) {
  if (address == 0x040000 || address == 0x040001) {
    if (opn_) opn_->Write(static_cast<int>(address & 1), value);
  } else if (address >= 0x1FE800 && address <= 0x1FE80F) {
    if (psg_) psg_->Write(static_cast<int>(address & 0xF), value);
  } else if (address == 0x1FEC00) {
    timer_latch_ = value & 0x7F;
    // Seven bits count, in units of 1024 clocks: 0x83 is kept as 3 and gives 4096 clocks, 0x7F
    // gives 131072.
    if (timer_) ssBoardArmTimer(*timer_, (timer_latch_ + 1) * 1024 / kTimerClock);
  } else if (address == 0x1FEC01) {
    timer_enable_ = value & 1;
  } else if (address >= 0x1FF400 && address <= 0x1FF402) {
    h6280_irq_write(static_cast<int>(address & 0xF), value);
  } else if (address == 0x1FF403) {
    h6280_irq_write(3, value);
    // Whatever the value written, this acknowledges the timer request; without it the line stays
    // asserted and OnTimer raises no further one.
    if (!timer_armed_) {
      cpu_.SetLine(H6280_TIMER, CPU_LINE_CLEAR);
      timer_armed_ = 1;
    }
  }
}

uint32_t battlera_read(uint32_t address) {
  return BattleraDriver::instance_ ? BattleraDriver::instance_->Read(address) : 0;
}

void battlera_write(uint32_t address, uint32_t value) {
  if (BattleraDriver::instance_) BattleraDriver::instance_->Write(address, static_cast<uint8_t>(value));
}

// IRQ1 and IRQ2 drop as soon as the processor takes them, so one assertion is served once. The
// timer line is left alone, since the program releases it itself.
int battlera_irq_ack(int line) {
  BattleraDriver* d = BattleraDriver::instance_;
  if (d && (line == H6280_IRQ1 || line == H6280_IRQ2)) d->cpu_.SetLine(line, CPU_LINE_CLEAR);
  return 0;
}
