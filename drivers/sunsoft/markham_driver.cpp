/*
 * Runs the sound program on an emulated Z80 and passes its writes at two addresses to a pair of
 * SN76489s. Open loads the image, maps memory, starts the chips and lets the program boot; from
 * then on OnTimer supplies the interrupt, while Play and Stop just leave a byte in ram_ for the
 * program to find. The static bus and interrupt callbacks reach the board through instance_.
 */
#include "drivers/sunsoft/markham_driver.h"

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

constexpr const char* kTag = "sunsoft";
constexpr const char* kSubtypes[] = {"markham"};
constexpr int kPsgMix = 240;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "markham",
     {"MARKHAM"},
     {{"code", "program code"}},
     {{"dcsg_mix", kPsgMix, "SN76489 #1 mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {},
};

// The program's start-up value that the main processor leaves in the RAM:
// 1025, low byte first.
constexpr uint16_t kStartValueAt = 0x8062;
constexpr uint16_t kStartValue = 1025;

}  // namespace

SS_BOARD_FACTORY(MarkhamDriver, kTag, kSubtypes, kRecords);

MarkhamDriver::MarkhamDriver() : ssBoardDriver(kCpuClock) {
  for (ssSN76496*& psg : psg_) psg = Own(new ssSN76496(ssSN76496::kSN76489));
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
}

bool MarkhamDriver::Open(ssIfDriverConfig* config) {
  const int mixes[2] = {ssBoardOptionOr(config, "dcsg_mix", kPsgMix),
                        ssBoardOptionOr(config, "dcsg2_mix", kPsgMix)};
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MARKHAM", driver_cpu::kZ80, driver_cpu::kNone, "SN76489 x2");
  // A missing member is reported and the rest is still read; the board
  // plays whatever was loaded.
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrictGoOn)) return false;

  cpu_.Init(&z80_info, &MarkhamDriver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, 0x5FFF, Z80MapRow::kRom, program_},
      {0x8000, 0x87FF, Z80MapRow::kData, ram_ + 0x8000},
      {0xC000, 0xCFFF, Z80MapRow::kNone, nullptr, nullptr, &MarkhamDriver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows));
  cpu_.Reset();
  opened_ = true;

  for (int i = 0; i < 2; ++i) {
    task.StartChip(psg_[i], mixes[i], kPsgClock);
  }
  // Stored after the reset but before the boot run, so the program can find it from its first
  // instruction: 1025 is 0x0401, which puts 0x01 at 0x8062 and 0x04 at 0x8063.
  ram_[kStartValueAt] = static_cast<uint8_t>(kStartValue);
  ram_[kStartValueAt + 1] = static_cast<uint8_t>(kStartValue >> 8);
  cpu_.Execute(kBootCycles);
  return true;
}

void MarkhamDriver::OnTimer(int id) {
  // The line stays raised until the Z80 takes the interrupt and AcknowledgeIrq ends the hold, so a
  // tick that comes while interrupts are disabled still gets served.
  if (id == kTickTimerId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

bool MarkhamDriver::Play(int code) {
  // The mask keeps the index within 0x81E0-0x81FF, so code 33 raises the same flag as code 1.
  ram_[kRequestFlags + (code & 0x1F)] = 1;
  return true;
}

bool MarkhamDriver::Stop() { return Play(kStopCode); }

void MarkhamDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (a == 0xC000 || a == 0xC001)
    instance_->psg_[a & 1]->Write(v);
  else
    instance_->ram_[a] = v;
}

int MarkhamDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}
