/*
 * Emulates a Z80 sound board with two YM2203 objects on its I/O ports. Open loads and maps the
 * code, creates both chips and only then runs the start-up, so the program finds them in place.
 * Play and Stop write the code into the RAM byte that the program polls, and timer events return
 * through OnTimer. PortRead and PortWrite share ChipAt to tell chip ports from plain ones.
 */
#include "drivers/upl/robokid_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/z80_board.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"robokid"};
constexpr int kOpnMix = 256;
constexpr int kClassicEngine = 1;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "robokid",
     {"ATOMIC ROBOKID", "OMEGA FIGHTER"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"showfm3ex", 0, "Show FM3Extend track"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(RobokidDriver, kTag, kSubtypes, kRecords);

bool RobokidDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ATOMIC ROBOKID", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2");
  const int mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  // Every code item goes to the start of the area, whatever its offset.
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &RobokidDriver::AcknowledgeIrq);
  // ram_ is as large as the whole address space and indexed by Z80 address, though only its top 16
  // KB is mapped. That lets Play use kLatchAddress as the index directly.
  const Z80MapRow rows[] = {
      {0x0000, 0xBFFF, Z80MapRow::kRom, code_},
      {0xC000, 0xFFFF, Z80MapRow::kRam, ram_ + 0xC000},
  };
  MapZ80(rows, std::size(rows), &RobokidDriver::PortRead, &RobokidDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  opn_[0] =
      Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, kClassicEngine, task.GetChipSettings()));
  opn_[1] =
      Own(ssYM2203::Create(kSecondTimerA, kSecondTimerB, 2, true, false, kClassicEngine, task.GetChipSettings()));
  for (int k = 0; k < 2; ++k) {
    opn_[k]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    // With no target set on the second chip, its interrupt release cannot clear a line that the
    // first chip is holding.
    if (k == 0) opn_[k]->SetIrqTarget(this, kBoardFmIrqRelease);
    opn_[k]->SetVolume(0, 0, mix);
    opn_[k]->SetVolume(1, 0, mix);
    task.AddChip(opn_[k]);
  }
  // One second of program time at 4 MHz. Run before the chips exist, it would send their register
  // writes to ports_ instead.
  cpu_.Execute(kBootCycles);
  return true;
}

// Ids 4 and 5, the second chip's timers, fall through the relay unheard.
void RobokidDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool RobokidDriver::Play(int code) {
  ram_[kLatchAddress] = static_cast<uint8_t>(code);
  return true;
}

bool RobokidDriver::Stop() { return Play(0); }

// Null means a plain port, or a chip that Open has not created yet; the callers then fall back to
// ports_.
ssYM2203* RobokidDriver::ChipAt(uint8_t port) const {
  if (port == 0x00 || port == 0x01) return opn_[0];
  if (port == 0x80 || port == 0x81) return opn_[1];
  return nullptr;
}

uint8_t RobokidDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  // Chip ports return what the chip itself reports, not the last byte written.
  if (ssYM2203* chip = instance_->ChipAt(p)) return chip->Read(p & 1);
  return instance_->ports_[p];
}

void RobokidDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  // Port 0x81 becomes Write(1) on the second chip and leaves ports_ alone, while a byte sent to
  // port 0x40 is kept for PortRead to return.
  if (ssYM2203* chip = instance_->ChipAt(p))
    chip->Write(p & 1, value);
  else
    instance_->ports_[p] = value;
}
