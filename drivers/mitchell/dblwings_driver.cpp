/*
 * Runs the board's sound program on an emulated Z80 and connects it to its chips and to requests
 * from outside. Play stores a code and raises the interrupt; the program fetches the code through
 * Read and reaches the chips through Write. The YM2151's timers arrive in OnTimer and share that
 * line, so flags_ records each source and the line may fall only when it is zero. Open has to
 * create both chips before the boot run, since Read and Write use them without testing.
 */
#include "drivers/mitchell/dblwings_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "mitchell";
constexpr const char* kSubtypes[] = {"dblewing"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "dblewing",
     {"DOUBLE WINGS"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"opm_mix", 192, "YM2151 mixing level"}, {"pcm_mix", 384, "MSM6295 mixing level"}}},
    {},
};

// Equal to kPcmSize - 1, so the two must change together.
constexpr uint32_t kOkiRomMask = 0x7FFFF;
constexpr uint16_t kOpmAddress = 0xA000;
constexpr uint16_t kOkiAddress = 0xB000;
constexpr uint16_t kIoStart = 0xA000;
constexpr uint16_t kIoEnd = 0xF000;

}  // namespace

SS_BOARD_FACTORY(DblWingsDriver, kTag, kSubtypes, kRecords);

// The sample ROM reads as ADPCM silence where no file reaches.
DblWingsDriver::DblWingsDriver()
    : ssBoardDriver(kCpuClock),
      code_(new uint8_t[kMemorySize]()), ram_(new uint8_t[kMemorySize]()), pcm_(new uint8_t[kPcmSize]) {
  std::memset(pcm_.get(), 0x80, kPcmSize);
}

bool DblWingsDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kMemorySize, false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &dblwings_irq_ack);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_.get());
  // ram_ is a full 64 KB indexed by CPU address, hence the + 0x8000; just 2 KB of it is mapped.
  cpumem_map_ram(0x8000, 0x87FF, ram_.get() + 0x8000);
  cpumem_install_read(kIoStart, kIoEnd, &DblWingsDriver::Read);
  cpumem_install_write(kIoStart, kIoEnd, &DblWingsDriver::Write);
  cpumem_set_port_read(&dblwings_port_read);
  StartCpu();

  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 192);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 384);
  if (info) {
    info->SetTitle("DOUBLE WINGS");
    info->SetChipNames("YM2151", "MSM6295", "");
  }
  if (!opm_) opm_ = Own(ssYM2151::Create(kOpmTimerA, kOpmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  // Hands the chip the id that OnTimer takes as the signal to withdraw the YM2151's flag.
  opm_->SetIrqTarget(this, kOpmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  task.AddChip(opm_);
  if (!oki_) oki_ = Own(new ssMSM6295());
  oki_->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
  oki_->SetRomMask(kOkiRomMask);
  oki_->SetVolume(0, 0, pcm_mix);
  task.AddChip(oki_);

  {
    auto guard = LockGuard();
    // About 0.84 s of board time (3000000 / 3580000), which the program gets for its start-up
    // before Open returns.
    cpu_.Execute(kBootCycles);
  }
  return true;
}

void DblWingsDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void DblWingsDriver::UpdateLine() { cpu_.SetLine(0, flags_ ? CPU_LINE_ASSERT : CPU_LINE_CLEAR); }

void DblWingsDriver::OnTimer(int id) {
  switch (id) {
    case kOpmTimerA:
      if (opm_) opm_->OnTimerA();
      // Both timers set the same flag, so the flags byte does not say which one fired. Asserting
      // directly equals UpdateLine here, as flags_ cannot be zero.
      flags_ |= kOpmFlag;
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kOpmTimerB:
      if (opm_) opm_->OnTimerB();
      flags_ |= kOpmFlag;
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kOpmIrqRelease:
      // With the latch still unread, flags_ goes from 0x03 to 0x02 and the line stays up; from
      // 0x01 it goes to 0 and the line drops.
      flags_ &= static_cast<uint8_t>(~kOpmFlag);
      UpdateLine();
      break;
    default:
      break;
  }
}

// The latch holds one 8-bit code: a second call before the program reads it replaces the first,
// and 0x105 arrives as 0x05.
bool DblWingsDriver::Play(int code) {
  flags_ |= kLatchFlag;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  latch_ = static_cast<uint8_t>(code);
  return true;
}

bool DblWingsDriver::Stop() { return Play(0); }

uint32_t DblWingsDriver::Read(uint32_t address) {
  DblWingsDriver* d = instance_;
  if (!d) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == kOpmAddress || a == kOpmAddress + 1) return d->opm_->Read(a & 1);
  if (a == kOkiAddress) return d->oki_->ReadStatus();
  if (a == kLatchAddress) {
    // From 0x03 this leaves 0x01, so a pending YM2151 interrupt still holds the line. latch_
    // itself is kept, and a second read returns the same code.
    d->flags_ &= static_cast<uint8_t>(~kLatchFlag);
    d->UpdateLine();
    return d->latch_;
  }
  if (a == kFlagsAddress) return d->flags_;
  return 0xFF;
}

void DblWingsDriver::Write(uint32_t address, uint32_t value) {
  DblWingsDriver* d = instance_;
  if (!d) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // Address bit 0 picks the YM2151's side: 0xA000 takes the register number, 0xA001 its data.
  if (a == kOpmAddress || a == kOpmAddress + 1) d->opm_->Write(a & 1, static_cast<int>(value & 0xFF));
  if (a == kOkiAddress) d->oki_->Write(0, static_cast<uint8_t>(value));
}

// The program reads its own code through the I/O ports.
uint8_t dblwings_port_read(uint16_t port) {
  // All 16 port bits form the index, so port 0x1234 returns code_[0x1234], and the 64 KB buffer
  // covers every port. This is also the way to the upper 32 KB of the image, which the memory map
  // leaves out.
  DblWingsDriver* d = DblWingsDriver::instance_;
  return d ? d->code_[port] : 0xFF;
}

int dblwings_irq_ack(int line) {
  DblWingsDriver* d = DblWingsDriver::instance_;
  // In the Z80's interrupt mode 0, 0xFF on the bus is RST 38h, the same address that mode 1 calls.
  return d ? d->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}
