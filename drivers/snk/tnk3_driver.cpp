/*
 * Runs a one-chip board in which commands and timer expiries reach the Z80 by the same pulse of
 * its interrupt. Open loads the program, makes the YM3526, maps the bus and lets the program boot.
 * Play and Stop put a code in latch_ and pulse; the program fetches it through ReadHandler and
 * plays by writing the chip through WriteHandler.
 */
#include "drivers/snk/tnk3_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/snk/snk_opl_expiry.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"tnk3"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "tnk3", {"T.A.N.K"}, {{"code", "program code"}}, {{"opl_mix", 512, "YM3526 mixing level"}}},
    {},
};

constexpr int kOplMix = 512;
constexpr int kTimerA = 1;
constexpr int kTimerB = 2;

}  // namespace

SS_BOARD_FACTORY_INDEXED(Tnk3Driver, kTag, kSubtypes, kRecords, 1);

Tnk3Driver::Tnk3Driver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {}

bool Tnk3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TNK3", driver_cpu::kZ80, driver_cpu::kNone, "YM3526");
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);

  opl_ = Own(new ssYM3526(kTimerA, kTimerB));
  task.StartChip(opl_, opl_mix, kChipClock);

  const Z80MapRow rows[] = {
      {0x0000, 0x87FF, Z80MapRow::kRom, memory_},
      {0x8000, 0x87FF, Z80MapRow::kWrite, memory_ + 0x8000},
      {0xA000, 0xE000, Z80MapRow::kNone, nullptr, &Tnk3Driver::ReadHandler},
      {0xE000, 0xE001, Z80MapRow::kNone, nullptr, nullptr, &Tnk3Driver::WriteHandler},
  };
  StartZ80(rows);
  // The chip has to exist before the Z80 runs, because both bus handlers use opl_ without a null
  // test.
  cpu_.Execute(kBootCycles);
  return true;
}

// The chip's enables are not consulted: every expiry interrupts, also
// before the program has programmed the timers.
void Tnk3Driver::OnTimer(int id) {
  if (ssSnkOplExpiry(opl_, id, kTimerA, kTimerB)) Pulse();
}

void Tnk3Driver::Pulse() {
  vector_ = 0;
  cpu_.PulseLine(0);
}

void Tnk3Driver::SendCommand(uint8_t code) {
  latch_ = code;
  Pulse();
}

bool Tnk3Driver::Play(int code) {
  // The wait code gets a quarter of a second (1,000,000 cycles at 4 MHz) to be fetched, since the
  // song code goes into the same latch.
  SendCommand(kWaitCode);
  cpu_.Execute(kPlayGapCycles);
  SendCommand(static_cast<uint8_t>(code));
  return true;
}

bool Tnk3Driver::Stop() {
  SendCommand(kStopCode);
  return true;
}

uint32_t Tnk3Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  switch (address & 0xFFFF) {
    case 0xA000: return instance_->latch_ & 0xFF;
    case 0xC000: instance_->latch_ = 0; return 0;
    case 0xE000: return instance_->opl_->Read(0);
    default: return 0xFF;
  }
}

void Tnk3Driver::WriteHandler(uint32_t address, uint32_t value) {
  // The low address bit picks the chip port: 0xE000 selects a register and 0xE001 writes its data.
  if (instance_) instance_->opl_->Write(address & 1, static_cast<uint8_t>(value));
}
