#include "drivers/eighting/bbakraid_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/eighting/bb280b.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "eighting";
constexpr const char* kSubtypes[] = {"bbakraid"};
constexpr int kDefaultMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "bbakraid",
        {"BATTLE BAKRAID"},
        {{"code", "main memory"}, {"pcm", "PCM data"}},
        {{"pcm_mix", kDefaultMix, "YMZ280B mixing level"}},
    },
    {},
};

constexpr int kStepTimerId = 1;
constexpr uint32_t kViewSize = 512;
constexpr int kBootCycles = 8000000;

// Pan registers 03h, 07h ... 1Fh of the eight voices: the board plays mono.
bool IsPanRegister(uint8_t reg) { return reg < 0x80 && (reg & 0xE3) == 3; }
constexpr uint8_t kCentrePan = 8;

int AckNone(int) { return 0; }

}  // namespace

SS_BOARD_FACTORY_INDEXED(BattelBakraidDriver, kTag, kSubtypes, kRecords, 0);

BattelBakraidDriver::BattelBakraidDriver(int variant) : ssBoardDriver(0.0), variant_(variant) {
  chip_ = Own(new ssBB280B());
  step_timer_ = OwnTimer(kStepTimerId, kStepPeriod);
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool BattelBakraidDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "BAKRAID", driver_cpu::kZ80, driver_cpu::kNone, "YMZ280B");
  const int mix = ssBoardOptionOr(config, "pcm_mix", kDefaultMix);

  // Each item is read with the archive's length at its offset, up to the
  // end of its area.
  const ssBoardRegion regions[] = {
      {"code", program_, kProgramSize, false},
      {"pcm", samples_, kSampleSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &AckNone);
  MapMemory();
  // The core keeps its input levels across a reset (an NMI left high by the
  // board before would swallow the first command's edge): a new board
  // starts with its lines low.
  cpu_.SetLine(0, CPU_LINE_CLEAR);
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  StartCpu();

  view_->SetMemory(ram_, kViewSize);  // Z80 0xC000-0xC1FF in the register view
  task.AddChip(view_);

  chip_->SetCyclesPerSample(kCpuClock / task.GetSettings().effective_sampling_rate());
  chip_->Attach(&cpu_, &GetLock());
  task.StartChip(chip_, mix, kChipClock, samples_, kSampleSize, &BattelBakraidDriver::YmzIrq);

  cpu_.Execute(kBootCycles);
  return true;
}

void BattelBakraidDriver::MapMemory() {
  cpumem_set_bus16_le();
  cpumem_map_rom(0x0000, 0x7FFF, program_);
  cpumem_map_read(0x8000, 0xBFFF, program_ + 0x8000);
  cpumem_install_read(kRamBase, kRamBase + 0xFF, &BattelBakraidDriver::RamRead);
  cpumem_map_read(kRamBase + 0x100, 0xFFFF, ram_ + 0x100);
  cpumem_map_write(kRamBase, 0xFFFF, ram_);
  cpumem_set_port_read(&BattelBakraidDriver::PortRead);
  cpumem_set_port_write(&BattelBakraidDriver::PortWrite);
}

// The step timer only bounds the scheduler's steps.
void BattelBakraidDriver::OnTimer(int) {}

bool BattelBakraidDriver::Play(int code) {
  const uint8_t number = static_cast<uint8_t>(code - 1);  // the program's sound numbers start at 0
  latch_[kStatusPort] = 1;
  latch_[kCodePort] = number;
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  last_code_ = number;
  return true;
}

bool BattelBakraidDriver::Stop() {
  latch_[kCodePort] = last_code_;
  latch_[kStatusPort] = 2;
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  return true;
}

// The idle loop polls a byte of this page at kIdlePc: while it is 0 the run
// ends there.
uint32_t BattelBakraidDriver::RamRead(uint32_t address) {
  if (!instance_) return 0;
  BattelBakraidDriver& d = *instance_;
  const uint8_t value = d.ram_[(address - kRamBase) & 0xFF];
  if (value == 0 && d.cpu_.GetRegister(Z80_PC) == kIdlePc) d.cpu_.EndSlice();
  return value;
}

uint8_t BattelBakraidDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = port & 0xFF;
  return p == kDataPort ? instance_->chip_->Read(0) : instance_->latch_[p];
}

void BattelBakraidDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  BattelBakraidDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case kAckPort:
      d.cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
      break;
    case kRegisterPort:
      d.ymz_register_ = value;
      d.chip_->Write(kRegisterPort, value);
      break;
    case kDataPort:
      if (IsPanRegister(d.ymz_register_)) value = kCentrePan;
      d.chip_->Write(kDataPort, value);
      break;
    default:
      break;
  }
  d.latch_[p] = value;
}

// Only a raised interrupt counts; the program reads the chip's interrupt
// through this counter alone.
void BattelBakraidDriver::YmzIrq(int state) {
  if (!state || !instance_) return;
  uint8_t* counter = instance_->ram_ + (kChipIrqCounter - kRamBase);
  const uint16_t next = static_cast<uint16_t>((counter[0] | counter[1] << 8) + 1);
  counter[0] = static_cast<uint8_t>(next);
  counter[1] = static_cast<uint8_t>(next >> 8);
}
