#include "drivers/taito/roi_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"retofinv"};
constexpr int kDcsgMix = 256;
// One name per chip level, the same in the row and in Open.
constexpr const char* kMixOptions[2] = {"dcsg1_mix", "dcsg2_mix"};

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "retofinv",
     {"RETURN OF THE INVADERS"},
     {{"code", "program code"}},
     {{"dcsg1_mix", kDcsgMix, "SN76496 mixing level"}, {"dcsg2_mix", kDcsgMix, "SN76496 mixing level"}}},
    {},
};

// The index is the chip number, as in kMixOptions and psg_.
constexpr uint16_t kPsgAddress[2] = {0x8000, 0xA000};

}  // namespace

SS_BOARD_FACTORY(ROIDriver, "taito", kSubtypes, kRecords);

ROIDriver::ROIDriver() : Z80VectorBoard(kCpuClock) {}

bool ROIDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "RETURN OF INVADERS", driver_cpu::kZ80, driver_cpu::kNone, "SN76496 x2");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  for (int n = 0; n < 2; ++n) {
    psg_[n] = Own(new ssSN76496(ssSN76496::kSN76496));
    task.StartChip(psg_[n], ssBoardOptionOr(config, kMixOptions[n], kDcsgMix), kPsgClock);
  }

  // ROM and RAM share image_: the 2 KB at 0x2000 are read and written in place, but opcodes cannot
  // be fetched from there. The write handler's window is wider than the two chip addresses, so the
  // handler itself picks them out.
  const Z80MapRow rows[] = {
      {0x0000, 0x1FFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x27FF, Z80MapRow::kRead, image_},
      {0x2000, 0x27FF, Z80MapRow::kWrite, image_ + 0x2000},
      {kLatch, kLatch, Z80MapRow::kNone, nullptr, &ROIDriver::ReadHandler},
      {0x6000, 0xA000, Z80MapRow::kNone, nullptr, nullptr, &ROIDriver::WriteHandler},
      {0xE000, 0xFFFF, Z80MapRow::kRead, image_ + 0xE000},
  };
  StartZ80(rows);
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

  // About 0.65 s of emulated time at 3.072 MHz.
  cpu_.Execute(kBootCycles);
  // The board's NMI timer starts once the program has booted.
  tick_ = OwnTimer(kTickId, kTickPeriod);
  return true;
}

void ROIDriver::OnTimer(int id) {
  if (id == kTickId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool ROIDriver::Play(int code) {
  // The latch and the vector must both be set before the pulse, since the interrupt uses them. The
  // whole int is kept, and ReadHandler cuts it to a byte: 0x101 reads as 0x01.
  latch_ = static_cast<uint32_t>(code);
  vector_ = 0;
  cpu_.PulseLine(0);
  return true;
}

uint32_t ROIDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  return (address & 0xFFFF) == kLatch ? (instance_->latch_ & 0xFF) : 0xFF;
}

void ROIDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  for (int n = 0; n < 2; ++n)
    if ((address & 0xFFFF) == kPsgAddress[n] && instance_->psg_[n])
      instance_->psg_[n]->Write(static_cast<int>(value & 0xFF));
}
