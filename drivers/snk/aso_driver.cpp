#include "drivers/snk/aso_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/snk/snk_opl_expiry.h"
#include "drivers/snk/snk_status_line.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"aso"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "aso", {"ASO - Armord Scrum Object"}, {{"code", "program code"}}, {{"mixer", 128, "YM3526 mixing level"}}},
    {},
};

constexpr int kMix = 128;
constexpr int kVectorFF = 0xFF;
// The frame timer only bounds the scheduler's steps.
constexpr int kFrameTimerId = 1;
constexpr int kTimerA = 2;
constexpr int kTimerB = 3;

}  // namespace

SS_BOARD_FACTORY(ASO_Driver, kTag, kSubtypes, kRecords);

ASO_Driver::ASO_Driver()
    : Z80VectorBoard(kCpuClock), opl_(Own(new ssYM3526(kTimerA, kTimerB))), frame_(OwnTimer(kFrameTimerId, kFramePeriod)) {}

bool ASO_Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ASO", driver_cpu::kZ80, driver_cpu::kNone, "YM3526");
  const int mix = ssBoardOptionOr(config, "mixer", kMix);
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  task.StartChip(opl_, mix, kChipClock);

  // Addresses from 0xD000 up reach the handlers and not memory_, so bytes the code region loads
  // there are not visible to the program.
  const Z80MapRow rows[] = {
      {0x0000, 0xCFFF, Z80MapRow::kRam, memory_},
      {0xD000, 0xFFFF, Z80MapRow::kNone, nullptr, &ASO_Driver::ReadHandler, &ASO_Driver::WriteHandler},
  };
  StartZ80(rows, kVectorFF);
  latch_ = kWaitCode;
  return true;
}

void ASO_Driver::OnTimer(int id) {
  if (!ssSnkOplExpiry(opl_, id, kTimerA, kTimerB)) return;
  status_ |= kSnkStatusTimer1;
  vector_ = kVectorFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

void ASO_Driver::SendCommand(uint8_t code) {
  status_ |= kSnkStatusPending;
  latch_ = code;
  vector_ = kVectorFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// Clearing one cause must not drop the other: with status 0x09, a read of 0xF004 leaves 0x01, and
// the line stays up until 0xF006 is read.
void ASO_Driver::UpdateLine() {
  if (ssSnkStatusLineState(status_) != CPU_LINE_CLEAR) vector_ = kVectorFF;
  ssSnkUpdateStatusLine(cpu_, 0, status_);
}

// The program gets 100 cycles, 25 microseconds at 4 MHz, to fetch wait code 5 before the real code
// replaces it in the single latch. Stop takes the same path, sending 5 and then 6.
bool ASO_Driver::Play(int code) {
  SendCommand(kWaitCode);
  cpu_.Execute(kPlayGapCycles);
  SendCommand(static_cast<uint8_t>(code));
  return true;
}

bool ASO_Driver::Stop() { return Play(kStopCode); }

uint32_t ASO_Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  switch (address & 0xFFFF) {
    case 0xD000: {
      const uint32_t code = instance_->latch_ & 0xFF;
      instance_->latch_ = 0;
      return code;
    }
    case 0xF000: return instance_->opl_->Read(0);
    case 0xF004:
      instance_->status_ &= static_cast<uint8_t>(~kSnkStatusPending);
      instance_->UpdateLine();
      return 0xFF;
    case 0xF006:
      instance_->status_ &= static_cast<uint8_t>(~kSnkStatusTimer1);
      instance_->UpdateLine();
      return 0xFF;
    default: return 0xFF;
  }
}

void ASO_Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFF;
  if (a == 0xF000 || a == 0xF001) instance_->opl_->Write(a & 1, static_cast<uint8_t>(value));
}
