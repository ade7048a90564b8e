/*
 * Plays codes on a Z80 and one AY-3-8910 through a counted handshake. Open loads the ROM, maps the
 * bus, sets up the chip and runs the program past its start-up. Play looks the code up in the
 * ROM's own table, stores it with a count and raises the interrupt. From there the program drives
 * the exchange: HandlerWrite counts its port-A selections down and drops the line at zero, while
 * PortARead supplies the code. Until the count is back at zero, Play ignores further codes.
 */
#include "drivers/bootleg/masao_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "bootleg";
constexpr const char* kSubtypes[] = {"masao"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "masao", {"MASAO"}, {{"code", "program code"}}, {}},
    {},
};

constexpr int kPacingTimerId = 1;
constexpr double kPacingPeriod = 1.0 / 60.0;
constexpr int kBootCycles = 10000;
constexpr int kAyLevel = 256;
constexpr int kVectorFF = 0xFF;
constexpr uint8_t kTableEnd = 0xFF;
constexpr uint16_t kAyAddress = 0x6000;
constexpr uint16_t kAyData = 0x4000;

}  // namespace

SS_BOARD_FACTORY(MasaoDriver, kTag, kSubtypes, kRecords);

MasaoDriver::MasaoDriver() : Z80VectorBoard(kCpuClock) {
  ay_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings()));
  // OnTimer ignores it: it only bounds each Update.
  timer_ = OwnTimer(kPacingTimerId, kPacingPeriod);
}

bool MasaoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MASAO", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  const ssBoardRegion regions[] = {{"code", rom_, sizeof(rom_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // 0x4000 is the AY's data port, read and written; 0x6000 selects the register and takes writes
  // alone.
  const Z80MapRow rows[] = {
      {0x0000, 0x0FFF, Z80MapRow::kRom, rom_},
      {0x2000, 0x23FF, Z80MapRow::kRam, ram_},
      {kAyData, kAyData, Z80MapRow::kNone, nullptr, &MasaoDriver::HandlerRead, &MasaoDriver::HandlerWrite},
      {kAyAddress, kAyAddress, Z80MapRow::kNone, nullptr, nullptr, &MasaoDriver::HandlerWrite},
  };
  StartZ80(rows, kVectorFF);

  ay_->Init(kAyClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  ay_->SetVolume(0, 0, kAyLevel);
  ay_->SetPortReadHandler(0, &MasaoDriver::PortARead);
  task.AddChip(ay_);

  // Run after the AY is set up, since the program can already write to it; 10000 cycles are about
  // 6.5 ms at 1.536 MHz.
  cpu_.Execute(kBootCycles);
  return true;
}

void MasaoDriver::OnTimer(int) {}

int MasaoDriver::FindCommand(uint8_t code) const {
  // The end mark is tested before the match, so code 0xFF gives -1 although that byte stands in
  // the table.
  for (int k = 0; k < kCommands; ++k) {
    const uint8_t entry = rom_[kCommandTable + k];
    if (entry == kTableEnd) return -1;
    if (entry == code) return k;
  }
  return -1;
}

bool MasaoDriver::Play(int code) {
  // A hand-over under way: the program has not taken the last code yet.
  if (counter_ != 0) return true;
  const uint8_t c = static_cast<uint8_t>(code & 0xFF);
  const int k = FindCommand(c);
  // The table's first entry is not a code the program plays.
  if (k <= 0) return true;
  code_ = c;
  vector_ = kVectorFF;
  // The two tables run in parallel: a code found at 0x00A3 (k = 3) takes its count from 0x04E3.
  // Code and count are set before the line rises.
  counter_ = rom_[kCountTable + k];
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

// The program restarts with the AY silenced; a hand-over under way is kept.
bool MasaoDriver::Stop() {
  cpu_.Reset();
  ay_->Write(0, 7);
  ay_->Write(1, 0x3F);
  // These writes go to the chip directly, not through HandlerWrite, so selecting register 14 in
  // this loop does not count toward a hand-over.
  for (int reg = 8; reg < 16; ++reg) {
    ay_->Write(0, reg);
    ay_->Write(1, 0);
  }
  cpu_.Execute(kBootCycles);
  return true;
}

uint32_t MasaoDriver::HandlerRead(uint32_t) { return instance_ ? instance_->ay_->Read() : 0xFF; }

void MasaoDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  MasaoDriver& d = *instance_;
  const uint8_t v = static_cast<uint8_t>(value);
  if ((address & 0xFFFF) == kAyData) {
    d.ay_->Write(1, v);
    return;
  }
  // Each selection of the port-A register counts toward the hand-over.
  if (v == kPortARegister && d.counter_ != 0 && --d.counter_ == 0) d.cpu_.SetLine(0, CPU_LINE_CLEAR);
  // With a count of 2, the first selection of register 14 leaves 1 and the second clears the line;
  // either way the selection still reaches the chip.
  d.ay_->Write(0, v);
}

uint8_t MasaoDriver::PortARead() { return instance_ ? instance_->code_ : 0; }
