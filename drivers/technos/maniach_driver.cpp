/*
 * Emulates a sound board on which a 6809 program drives a YM3526 and a DAC. Open loads the 64 KB
 * image, maps it, starts the processor and then readies the chips. Accesses from 0x2000 to 0x2FFF
 * pass through Read and Write, while the rest of the mapped space goes straight to image_. Play
 * stores a code in that same image and raises the IRQ, and OnTimer relays the FM chip's timer
 * events to the FIRQ.
 */
#include "drivers/technos/maniach_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"maniach"};
constexpr int kOplMix = 512;
constexpr int kDacMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {kTechnosTag,
     "maniach",
     {"MANIA CHALLENGE"},
     {{"code", "program code"}},
     {{"opl_mix", kOplMix, "YM3526 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

constexpr uint16_t kOplAddress = 0x2000;
constexpr uint16_t kOplData = 0x2001;
constexpr uint16_t kDacPort = 0x2002;
constexpr uint16_t kOplStatus = 0x2800;
constexpr uint16_t kOplRead = 0x2801;

}  // namespace

SS_BOARD_FACTORY(ManiaChallengeDriver, kTechnosTag, kSubtypes, kRecords);

ManiaChallengeDriver::ManiaChallengeDriver() : TechnosBoardOf(kCpuClock) {
  opl_ = Own(new ssYM3526(kBoardFmTimerA, kBoardFmTimerB));
  dac_ = Own(new ssDAC());
}

bool ManiaChallengeDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MANIA CHALLENGE", driver_cpu::kM6809, driver_cpu::kNone, "YM3526", "DAC");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrictArchive))
    return false;

  cpu_.ForgetLines();
  cpu_.InitWithAck(&m6809_info, &ManiaChallengeDriver::Acknowledge);
  cpumem_set_bus16_be();
  // The RAM is a window on the image, so a "code" file that covers the first 4 KB also sets the
  // RAM's starting contents.
  cpumem_map_ram(0x0000, 0x0FFF, image_);
  cpumem_install_read(0x2000, 0x2FFF, &ManiaChallengeDriver::ReadHandler);
  cpumem_install_write(0x2000, 0x2FFF, &ManiaChallengeDriver::WriteHandler);
  cpumem_map_rom(0x4000, 0xFFFF, image_ + 0x4000);
  StartCpu();

  opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate());
  ssTechnosAddChip(opl_, ssTechnosOption(config, "opl_mix", kOplMix));
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  dac_->Init();
  TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  ssTechnosAddChip(dac_, ssTechnosOption(config, "dac_mix", kDacMix));
  // At 48000 Hz the period is 8 / 48000 s, about 167 microseconds or 250 cycles of the 1.5 MHz
  // clock.
  OwnTimer(kPaceId, 8.0 / task.GetSettings().effective_sampling_rate());
  return true;
}

void ManiaChallengeDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opl_, id, M6809_FIRQ_LINE);
}

bool ManiaChallengeDriver::Play(int code) {
  // The latch is filled before the line is raised, so the interrupt routine finds the new code.
  // Only the low 8 bits survive, and a second Play before the program reads the latch replaces the
  // first code.
  image_[kLatch] = static_cast<uint8_t>(code);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_HOLD);
  return true;
}

bool ManiaChallengeDriver::Stop() { return Play(kStopCode); }

uint8_t ManiaChallengeDriver::Read(uint16_t a) {
  if (a == kOplStatus || a == kOplRead) return opl_->Read(a);
  return image_[a];
}

void ManiaChallengeDriver::Write(uint16_t a, uint8_t v) {
  switch (a) {
    case kOplAddress:
    case kOplData:
      opl_->Write(a, v);
      break;
    case kDacPort:
      dac_->WriteOffset8(v);
      break;
    case kLatch:
      break;  // the latch belongs to the main processor
    default:
      // The rest of the window acts as plain memory and reads back what was written, except at the
      // two chip read addresses, which Read answers from the YM3526.
      image_[a] = v;
      break;
  }
}
