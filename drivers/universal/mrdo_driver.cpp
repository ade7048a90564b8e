/*
 * Runs the game's main Z80 program and plays sounds by setting that program's own request bytes.
 * ROM, RAM and the request bytes share one image, so Play and Stop edit memory the program sees
 * when it next runs. A 60 Hz timer pulses its interrupt, and its chip writes come back through
 * HandlerWrite.
 */
#include "drivers/universal/mrdo_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "universal";
constexpr const char* kSubtypes[] = {"mrdo"};
constexpr int kPsgMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mrdo",
     {"Mr Do!"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "SN76489 #1 mixing level"}, {"psg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {},
};

constexpr uint16_t kPsgPorts[2] = {0x9801, 0x9802};

}  // namespace

SS_BOARD_FACTORY(MrDoDriver, kTag, kSubtypes, kRecords);

MrDoDriver::MrDoDriver() : Z80VectorBoard(kCpuClock) {
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
}

bool MrDoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MR DO!", driver_cpu::kZ80, driver_cpu::kNone, "SN76489 x2");
  const int mixes[2] = {ssBoardOptionOr(config, "psg1_mix", kPsgMix),
                        ssBoardOptionOr(config, "psg2_mix", kPsgMix)};
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The 0x9000 page has no memory behind it, only the write handler for the chips. The last row
  // holds the request bytes at 0xEC00.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, image_},
      {0x8000, 0x8FFF, Z80MapRow::kData, image_ + 0x8000},
      {0x9000, 0x9FFF, Z80MapRow::kNone, nullptr, nullptr, &MrDoDriver::HandlerWrite},
      {0xE000, 0xFFFF, Z80MapRow::kData, image_ + 0xE000},
  };
  StartZ80(rows);

  // The chips can follow StartZ80 because Open itself executes no cycles.
  for (int i = 0; i < 2; ++i) {
    psg_[i] = Own(new ssSN76496(ssSN76496::kSN76489));
    task.StartChip(psg_[i], mixes[i], kPsgClock);
  }
  return true;  // the program starts from reset with the first Update
}

void MrDoDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.PulseLine(0);
}

// Only the new request is raised; the one before it is withdrawn.
bool MrDoDriver::Play(int code) {
  // Play(3) and then Play(7) sets 0xEC03 back to 0xFF and 0xEC07 to 1. Withdrawing comes first so
  // that repeating a code still leaves its flag requested.
  image_[kRequestFlags + last_code_] = kIdle;
  last_code_ = static_cast<uint8_t>(code);
  image_[kRequestFlags + last_code_] = kRequested;
  return true;
}

bool MrDoDriver::Stop() {
  // Idles 39 flags, 0xEC00 to 0xEC26, including those the program raised itself.
  std::memset(image_ + kRequestFlags, kIdle, kStopFlags);
  last_code_ = 0;
  return true;
}

void MrDoDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // Only the two exact addresses reach a chip; other writes to the page are dropped.
  for (int i = 0; i < 2; ++i)
    if (a == kPsgPorts[i] && instance_->psg_[i]) instance_->psg_[i]->Write(static_cast<uint8_t>(value));
}
