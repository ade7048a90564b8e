/*
 * Runs a Z80 sound program beside an emulated YM2203 and hands it one request byte at a time. Open
 * loads the code, lays out the memory map, starts the chip and then runs the program's start-up.
 * Play picks a request byte and restarts the processor, and the program can fetch that byte by
 * reading port B of the chip. The static bus handlers reach the driver through instance_, while
 * OnTimer turns the chip's timer expiries into the Z80 interrupt line.
 */
#include "drivers/namco/sweetland_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"sweetland"};

constexpr int kOpnMix = 128;
constexpr int kSsgMix = 64;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "sweetland",
     {"SWEET LAND"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203(FM) mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {},
};

constexpr double kPacingPeriod = 1.0 / 60.0;

uint8_t PortAZero() { return 0; }

}  // namespace

SS_BOARD_FACTORY(SweetLandDriver, kTag, kSubtypes, kRecords);

SweetLandDriver::SweetLandDriver() : ssBoardDriver(kCpuClock) {
  timer_ = OwnTimer(kPacingTimerId, kPacingPeriod);
}

bool SweetLandDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SWEET LAND", driver_cpu::kZ80, driver_cpu::kNone, "YM2203");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &SweetLandDriver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, code_);
  // This RAM shares its bytes with 0xC000: a store to 0x4123 lands in data_[0xC123], which
  // DataRead returns for address 0xC123.
  cpumem_map_ram(0x4000, 0x4FFF, data_ + 0xC000);
  cpumem_install_read(0x5000, 0xFFFF, &SweetLandDriver::DataRead);
  cpumem_install_write(0x5000, 0xFFFF, &SweetLandDriver::DataWrite);
  cpumem_finish_map();
  opened_ = true;

  opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->SetIrqTarget(this, kOpnRelease);
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetPortReadHandler(0, &PortAZero);
  opn_->SetPortReadHandler(1, &SweetLandDriver::PortBRead);
  opn_->SetVolume(0, 0, opn_mix);
  // The bound follows the output count the chip reports: with two outputs, output 1 alone takes
  // the SSG level.
  for (int output = 1; output <= 3 && output < opn_->GetOutputCount(); ++output) opn_->SetVolume(output, 0, ssg_mix);
  task.AddChip(opn_);

  // Must follow the creation of opn_, which the bus handlers dereference as soon as the program
  // touches 0x8000.
  Restart();
  return true;
}

void SweetLandDriver::Restart() {
  cpu_.Reset();
  // 400,000 cycles at 4 MHz are 0.1 s of Z80 time, spent inside the call to Play or Open.
  cpu_.Execute(kRequestCycles);
}

void SweetLandDriver::OnTimer(int id) {
  if (id == kOpnTimerA || id == kOpnTimerB) cpu_.SetLine(0, CPU_LINE_ASSERT);
  if (id == kOpnRelease) cpu_.SetLine(0, CPU_LINE_CLEAR);
}

bool SweetLandDriver::Play(int code) {
  // The mask keeps the index inside the table for negative or large codes: 5 & 3 is 1, which gives
  // request 3.
  request_ = kRequests[code & 3];
  Restart();
  return true;
}

bool SweetLandDriver::Stop() { return Play(0); }

uint32_t SweetLandDriver::DataRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0x8000 || a == 0x8001) return instance_->opn_->Read(a & 1);
  return instance_->data_[a];
}

void SweetLandDriver::DataWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  instance_->data_[a] = static_cast<uint8_t>(value);
  if (a == 0x8000 || a == 0x8001) instance_->opn_->Write(a & 1, static_cast<int>(value & 0xFF));
  if (a == kYieldAddress) instance_->cpu_.EndSlice();
}

uint8_t SweetLandDriver::PortBRead() { return instance_ ? instance_->request_ : 0; }

// Drops the line so that one expiry does not interrupt repeatedly. 0xFF is the RST 38h opcode,
// which a Z80 in interrupt mode 0 executes.
int SweetLandDriver::Acknowledge(int) {
  if (instance_) instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return 0xFF;
}
