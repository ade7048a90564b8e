/*
 * Runs a sound program on an emulated Z80 and passes its port writes to two AY-3-8910 objects.
 * Open loads the image, maps it, runs the start-up and only then creates the timer and the chips,
 * which is why PortWrite and Stop test for null chips. Play leaves a code in latch_ and raises the
 * IRQ, and the program fetches it through LatchRead. The static handlers find the driver through
 * instance_.
 */
#include "drivers/upl/mouser_driver.h"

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
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/z80_board.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"mouser"};
constexpr int kPsgMix = 80;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mouser",
     {"MOUSER"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

constexpr int kTonePeriodRegisters = 6;

}  // namespace

SS_BOARD_FACTORY(MouserDriver, kTag, kSubtypes, kRecords);

bool MouserDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MOUSER", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrict)) return false;

  cpu_.Init(&z80_info, &MouserDriver::AcknowledgeIrq);
  // The RAM at 0x2000 is part of image_ itself, so what was loaded there is its first content and
  // the program's writes change the image.
  const Z80MapRow rows[] = {
      {0x0000, 0x0FFF, Z80MapRow::kRom, image_},
      {0x2000, 0x23FF, Z80MapRow::kData, image_ + 0x2000},
      {0x3000, 0x3000, Z80MapRow::kNone, nullptr, &MouserDriver::LatchRead},
      {0x4000, 0x4000, Z80MapRow::kNone, nullptr, nullptr, &MouserDriver::NmiClear},
  };
  MapZ80(rows, std::size(rows), nullptr, &MouserDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;
  // 4,000,000 cycles at 4 MHz are one second of program time. psg_ is still null on a fresh
  // driver, so PortWrite drops chip writes made in this run.
  cpu_.Execute(kBootCycles);

  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
  const char* mixes[2] = {"psg1_mix", "psg2_mix"};
  for (int i = 0; i < 2; ++i) {
    const int level = ssBoardOptionOr(config, mixes[i], kPsgMix);
    psg_[i] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    psg_[i]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    for (int output = 0; output < 3; ++output) psg_[i]->SetVolume(output, 0, level);
    task.AddChip(psg_[i]);
  }
  return true;
}

// The NMI is a level the program drops itself: an expiry while it is still
// high raises no second edge.
void MouserDriver::OnTimer(int id) {
  if (id == kNmiTimerId) cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
}

bool MouserDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  // Raised after latch_ is set, so that the interrupt handler reads the new code and not the
  // previous one.
  cpu_.SetLine(0, CPU_LINE_HOLD);
  return true;
}

// The sound program starts again from reset over silenced tone periods.
bool MouserDriver::Stop() {
  cpu_.Reset();
  for (ssAY8910* psg : psg_) {
    if (!psg) continue;
    // Registers 0 to 5 hold the tone periods of the three channels, two registers each. Write(0)
    // selects the register and Write(1) stores the zero.
    for (int reg = 0; reg < kTonePeriodRegisters; ++reg) {
      psg->Write(0, reg);
      psg->Write(1, 0);
    }
  }
  cpu_.Execute(kBootCycles);
  return true;
}

uint32_t MouserDriver::LatchRead(uint32_t) { return instance_ ? instance_->latch_ : 0xFF; }

void MouserDriver::NmiClear(uint32_t, uint32_t) {
  if (instance_) instance_->cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

// The board swaps the chips' address lines: the odd port selects the
// register, the even one writes it.
void MouserDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  // The Z80 drives the upper half of the port address too, so only the low byte identifies a port.
  const uint8_t p = static_cast<uint8_t>(port);
  const int chip = p == 0x00 || p == 0x01 ? 0 : p == 0x80 || p == 0x81 ? 1 : -1;
  // Port 0x81 gives chip 1 and address 0, the register select; port 0x80 gives address 1, the
  // data. Other ports leave chip at -1 and are ignored.
  if (chip >= 0 && instance_->psg_[chip]) instance_->psg_[chip]->Write((p & 1) ^ 1, value);
}
