/*
 * Plays sound codes by running the board's 6809 program against two AY-3-8910 chips. Open loads
 * the ROM into a 64 KB image, maps that image as the CPU's memory and lays handlers over the latch
 * and the chip addresses. Play then stores a code in the image and pulses FIRQ, while the timer
 * made in the constructor pulses IRQ; the program's chip writes come back through WriteHandler.
 * The bus handlers are static and reach the driver through instance_, so they return early when it
 * is null.
 */
#include "drivers/capcom/sonson_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"sonson"};

// The row lists no options; Open still reads psg_mix.
const ssDriverTypeRecord kRecords[] = {
    {kTag, "sonson", {"SON SON"}, {{"code", "program code"}}, {}},
    {},
};

constexpr int kIrqTimerId = 1;
constexpr int kPsgMixDefault = 592;

}  // namespace

SS_BOARD_FACTORY(SonsonDriver, kTag, kSubtypes, kRecords);

SonsonDriver::SonsonDriver() : ssBoardDriver(kCpuClock) {
  psg_a_ = Own(ssAY8910::Create(ssAY8910::kAY8910, 0, 1, ssTaskChipSettings()));
  psg_b_ = Own(ssAY8910::Create(ssAY8910::kAY8910, 0, 2, ssTaskChipSettings()));
  // At 1.5 MHz and 240 Hz the program gets 6250 CPU cycles from one IRQ to the next.
  timer_ = OwnTimer(kIrqTimerId, 1.0 / kIrqRate);
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool SonsonDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SON SON", driver_cpu::kM6809, driver_cpu::kNone, "AY-3-8910 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMixDefault);

  // The sound ROM sits at the top of the address space whatever the item's
  // offset says.
  const ssBoardRegion regions[] = {{"code", image_ + kRomStart, kImageSize - kRomStart, true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  for (int32_t& state : line_state_) state = CPU_LINE_CLEAR;
  cpu_.Init(&m6809_info, &SonsonDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0xFFFF, image_);
  cpumem_install_read(kLatch, kLatch, &SonsonDriver::LatchRead);
  cpumem_install_write(0x2000, 0x4001, &SonsonDriver::WriteHandler);
  // The 6809 takes its reset vector from 0xFFFE-0xFFFF, inside the sound ROM, so the image must be
  // loaded and mapped by now.
  StartCpu();

  for (ssAY8910* psg : {psg_b_, psg_a_}) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  view_->SetMemory(image_, kViewSize);
  task.AddChip(view_);
  return true;
}

void SonsonDriver::PulseLine(int line) {
  // The state is recorded ahead of the SetLine call, so an acknowledge made during that call sees
  // the new value.
  line_state_[line] = CPU_LINE_ASSERT;
  cpu_.SetLine(line, CPU_LINE_ASSERT);
  line_state_[line] = CPU_LINE_CLEAR;
  cpu_.SetLine(line, CPU_LINE_CLEAR);
}

void SonsonDriver::OnTimer(int id) {
  if (id == kIrqTimerId) PulseLine(M6809_IRQ_LINE);
}

bool SonsonDriver::Play(int code) {
  // The code must be in the latch before the FIRQ announces it. The low byte alone is kept: 0x123
  // arrives as 0x23.
  image_[kLatch] = static_cast<uint8_t>(code & 0xFF);
  PulseLine(M6809_FIRQ_LINE);
  return true;
}

bool SonsonDriver::Stop() { return Play(0); }

uint32_t SonsonDriver::LatchRead(uint32_t) { return instance_ ? instance_->image_[kLatch] : 0xFF; }

void SonsonDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const int data = static_cast<int>(value & 0xFF);
  // Only the two chip pairs are decoded; the rest of the window is lost.
  if (a == 0x2000 || a == 0x2001) instance_->psg_b_->Write(a & 1, data);
  if (a == 0x4000 || a == 0x4001) instance_->psg_a_->Write(a & 1, data);
}

int SonsonDriver::AcknowledgeIrq(int line) {
  // The range check keeps a line other than 0 or 1 from indexing outside line_state_.
  if (!instance_ || line < 0 || line >= kLineCount) return 0;
  if (instance_->line_state_[line] == CPU_LINE_HOLD) {
    instance_->line_state_[line] = CPU_LINE_CLEAR;
    instance_->cpu_.SetLine(line, CPU_LINE_CLEAR);
  }
  return 0;
}
