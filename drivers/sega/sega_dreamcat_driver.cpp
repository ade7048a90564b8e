/*
 * Runs a Z80 program that finds its sound code in a port array and plays samples on an RF5C68.
 * Open loads the program ROM, installs the memory and port maps, starts the CPU and then attaches
 * the chip; from there a periodic interrupt paces the program. Port writes land in ports_, where
 * Play also leaves the code, and a write to the bank port moves the ROM window. The static bus
 * callbacks work on instance_, and with no instance they read 0xFF and ignore writes.
 */
#include "drivers/sega/sega_dreamcat_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/rf5c68.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"dreamcat"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "dreamcat",
     {"DREAM CATCHER"},
     {{"code", "program code"}},
     {{"pcm_mix", 256, "RF5C68 mixing level"}, {"stop", 0, "stop code"}}},
    {},
};

constexpr int kVector = 0xFF;
constexpr uint32_t kPcmClock = 6400000;
constexpr uint16_t kRamStart = 0xA000;
constexpr uint16_t kRamEnd = 0xA7FF;
constexpr uint16_t kPcmRegisters = 0xC000;
constexpr uint16_t kWaveStart = 0xD000;
constexpr uint16_t kWaveEnd = 0xDFFF;

}  // namespace

SS_BOARD_FACTORY(DreamCatchDriver, kTag, kSubtypes, kRecords);

DreamCatchDriver::DreamCatchDriver()
    : ssBoardDriver(kCpuClock),
      pcm_(std::make_unique<ssRF5C68>()),
      tick_(std::make_unique<ssTimer>(kTickTimerId)),
      program_(std::make_unique<uint8_t[]>(kProgramSize)) {
  ssBoardArmTimer(*tick_, kTickPeriod);
}

bool DreamCatchDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DREAM CATCHER", driver_cpu::kZ80, driver_cpu::kNone, "RF5C68A");
  stop_code_ = ssBoardOptionOr(config, "stop", 0);

  // Every code item starts at the beginning of the area, whatever its
  // offset: a later one overwrites an earlier one.
  const ssBoardRegion regions[] = {{"code", program_.get(), kProgramSize, true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &DreamCatchDriver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kBankStart - 1, program_.get());
  // Bank 4 (0x8000 / 0x2000) comes first, so the ROM reads straight on from the fixed part until
  // the program selects another bank.
  MapBank(kBankStart);
  cpumem_map_ram(kRamStart, kRamEnd, ram_);
  cpumem_install_write(kPcmRegisters, kPcmRegisters + 0x0F, &DreamCatchDriver::PcmWrite);
  cpumem_install_read(kWaveStart, kWaveEnd, &DreamCatchDriver::WaveRead);
  cpumem_install_write(kWaveStart, kWaveEnd, &DreamCatchDriver::WaveWrite);
  cpumem_set_port_read(&DreamCatchDriver::PortRead);
  cpumem_set_port_write(&DreamCatchDriver::PortWrite);
  StartCpu();

  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  pcm_->Init(kPcmClock, task.GetSettings().effective_sampling_rate());
  pcm_->SetVolume(0, 0, pcm_mix);
  // The sound task gets a plain pointer; pcm_ still owns the chip.
  task.AddChip(pcm_.get());
  return true;
}

// The offset must leave 0x2000 bytes in the program area. BankOffset sees to that for port writes:
// value 0x13 wraps to bank 3, offset 0x6000, and the highest bank, 15, gives 0x1E000, whose window
// ends exactly at 0x1FFFF.
void DreamCatchDriver::MapBank(uint32_t offset) {
  bank_ = offset;
  cpumem_map_rom(kBankStart, kBankStart + kBankSize - 1, program_.get() + offset);
}

void DreamCatchDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.PulseLine(0);
}

bool DreamCatchDriver::Play(int code) {
  // Reading does not consume the code: the program finds the same byte at this port until another
  // Play or its own write there replaces it.
  ports_[kCodePort] = static_cast<uint8_t>(code);
  return true;
}

bool DreamCatchDriver::Stop() { return Play(stop_code_); }

uint8_t DreamCatchDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void DreamCatchDriver::PortWrite(uint16_t port, uint8_t value) {
  DreamCatchDriver* d = instance_;
  if (!d) return;
  // The full value is stored even for the bank port, so reading port 0x00 returns what was
  // written, not the reduced bank number.
  d->ports_[port & 0xFF] = value;
  if ((port & 0xFF) == kBankPort) d->MapBank(BankOffset(value));
}

// The chip is given the full CPU address, 0xD000-0xDFFF, whereas PcmWrite cuts its address down to
// a register number: 0xC007 gives 7.
uint32_t DreamCatchDriver::WaveRead(uint32_t address) { return instance_ ? instance_->pcm_->ReadMemory(address) : 0xFF; }

void DreamCatchDriver::WaveWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->pcm_->WriteMemory(address, static_cast<uint8_t>(value));
}

void DreamCatchDriver::PcmWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->pcm_->Write(static_cast<int>(address & 0x0F), static_cast<uint8_t>(value));
}

int DreamCatchDriver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, kVector) : kVector;
}
