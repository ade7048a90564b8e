/*
 * Runs a Z80 sound board whose commands and FM timers share one interrupt line. Play stores a code
 * and sets pending_, OnTimer sets or clears fm_irq_, and both then call Raise, which works out the
 * line from the two flags. The Z80's side comes in through the static memory handlers, which find
 * the board through instance_: reading the latch drops the command, and writes reach the YM2151,
 * the bank and reset control, or the uPD7759.
 */
#include "drivers/videosystem/rabiolep_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "videosystem";
constexpr const char* kSubtypes[] = {"rabiolep"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "rabiolep",
     {"RABIO LEPUS", "SUPER VOLLEYBALL"},
     {{"code", "program code"}, {"pcm", "uPD7759 sample data"}},
     {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 176, "uPD7759 mixing level"}}},
    {},
};

constexpr int kOpmMix = 256;
constexpr int kPcmMix = 176;
constexpr int kInterruptVector = 0;

}  // namespace

SS_BOARD_FACTORY(RabioLepDriver, kTag, kSubtypes, kRecords);

RabioLepDriver::RabioLepDriver()
    : ssBoardDriver(kCpuClock),
      opm_(Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      pcm_(Own(new ssuPD7759(ssuPD7759::kStandalone))) {}

bool RabioLepDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "RABIO LEPUS", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "uPD7759");
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", samples_, sizeof(samples_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &RabioLepDriver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xEFFF, code_);
  cpumem_install_read(0xF000, 0xF200, &RabioLepDriver::MemoryRead);
  cpumem_install_write(0xF000, 0xF600, &RabioLepDriver::MemoryWrite);
  // high_ spans the full 64 KB so that it can be indexed by Z80 address: the RAM uses 0xF800 and
  // up, and the latch sits at its own address, 0xF200, outside the RAM.
  cpumem_map_ram(0xF800, 0xFFFF, high_ + 0xF800);
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, ssBoardOptionOr(config, "opm_mix", kOpmMix));
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(opm_);
  // In bank 1 the chip reaches past the sample ROM: its ROM view answers
  // those reads with silence.
  task.StartChip(pcm_, ssBoardOptionOr(config, "pcm_mix", kPcmMix), kPcmClock, samples_, sizeof(samples_));

  // The Z80 runs only once both chips are set up, because its first writes may already go to them.
  // 1000 cycles at 4 MHz are 250 microseconds.
  cpu_.Execute(kBootCycles);
  return true;
}

void RabioLepDriver::Raise() {
  if (pending_ || fm_irq_) {
    vector_ = kInterruptVector;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  }
}

void RabioLepDriver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
      opm_->OnTimerA();
      fm_irq_ = true;
      break;
    case kBoardFmTimerB:
      opm_->OnTimerB();
      fm_irq_ = true;
      break;
    case kBoardFmIrqRelease:
      fm_irq_ = false;
      break;
    default:
      return;
  }
  Raise();
}

// There is one latch and no queue: a second code sent before the Z80 reads the first replaces it.
bool RabioLepDriver::Play(int code) {
  high_[kLatch] = static_cast<uint8_t>(code);
  pending_ = true;
  Raise();
  return true;
}

// Clearing pending_ lowers the line only if fm_irq_ is also clear; with a timer interrupt
// outstanding, Raise asserts it again.
uint8_t RabioLepDriver::TakeLatch() {
  const uint8_t code = high_[kLatch];
  pending_ = false;
  Raise();
  return code;
}

// Bit 0 selects the sample bank and bit 7 is passed on as the reset level. For example 0x81 gives
// bank 1, offset 0x20000, with reset at 1. SetBank is called only on a change, so bank_selects_
// counts real switches and not writes.
void RabioLepDriver::Control(uint8_t value) {
  const int bank = value & 1;
  if (bank != bank_) {
    bank_ = bank;
    ++bank_selects_;
    pcm_->SetBank(bank * kSampleBank);
  }
  pcm_->SetReset(value >> 7);
}

uint32_t RabioLepDriver::MemoryRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0xF000 || a == 0xF001) return instance_->opm_->Read(a & 1);
  if (a == kLatch) return instance_->TakeLatch();
  return 0xFF;
}

void RabioLepDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (a == 0xF000 || a == 0xF001) {
    instance_->opm_->Write(a & 1, v);
  } else if (a == 0xF400) {
    instance_->Control(v);
  } else if (a == 0xF600) {
    // The sample number is latched and started on the rising edge.
    instance_->pcm_->WritePort(v);
    // The previous write left start at 1, so it has to drop to 0 first or there would be no new
    // edge.
    instance_->pcm_->SetStart(0);
    instance_->pcm_->SetStart(1);
  }
}

int RabioLepDriver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
