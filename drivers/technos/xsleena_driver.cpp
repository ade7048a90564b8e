/*
 * Runs an HD6309 sound program against two YM2203s. Open loads and maps the image, starts the
 * processor, attaches both chips and then executes a fixed stretch of the program before it
 * returns. Play passes a code through image_ and pulses the IRQ, while OnTimer drives the FIRQ
 * from the first chip's timers. Program writes from 0x2800 to 0x3FFF land in image_ and, at four
 * addresses, in a chip as well.
 */
#include "drivers/technos/xsleena_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"xsleena"};
constexpr int kOpnLevel = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTechnosTag, "xsleena", {"XAIN'D SLEENA"}, {{"code", "program code"}}, {}},
    {},
};

constexpr uint16_t kOpn1 = 0x2800;
constexpr uint16_t kOpn2 = 0x3000;

}  // namespace

SS_BOARD_FACTORY(XaindSleenaDriver, kTechnosTag, kSubtypes, kRecords);

XaindSleenaDriver::XaindSleenaDriver() : TechnosBoardOf(kCpuClock) {
  opn_[0] = Own(
      ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  // The second chip gets no timer ids of its own and is not made an IRQ target in Open, so the
  // FIRQ follows opn_[0] alone.
  opn_[1] = Own(ssYM2203::Create(0, 0, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool XaindSleenaDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "XAIN'D SLEENA", driver_cpu::kHD6309, driver_cpu::kNone, "YM2203 x2");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.ForgetLines();
  cpu_.InitWithAck(&hd6309_info, &XaindSleenaDriver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0x07FF, image_);
  // The latch page is readable; the chips are write-only.
  cpumem_map_read(0x1000, 0x10FF, image_ + 0x1000);
  cpumem_install_write(0x2800, 0x3FFF, &XaindSleenaDriver::WriteHandler);
  cpumem_map_rom(0x4000, 0xFFFF, image_ + 0x4000);
  StartCpu();

  for (ssYM2203* opn : opn_) {
    opn->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn->SetVolume(0, 0, kOpnLevel);
    opn->SetVolume(1, 0, kOpnLevel);
    opn->SetPartVolume(0, 0);
    opn->SetPartVolume(1, kSsgPartVolume);
    task.AddChip(opn);
  }
  opn_[0]->SetIrqTarget(this, kBoardFmIrqRelease);
  // 150000 cycles are 0.1 s at 1.5 MHz. This comes last because the program may write to the chips
  // as it starts, and they must be initialised and in the mixer by then.
  cpu_.Execute(kBootCycles);
  return true;
}

// The YM2203's own timers keep its flags; only the line moves here.
void XaindSleenaDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id, M6809_FIRQ_LINE);
}

bool XaindSleenaDriver::Play(int code) {
  // Stored before the pulse, so the interrupt routine cannot pick up the previous code.
  image_[kLatch] = static_cast<uint8_t>(code);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  return true;
}

bool XaindSleenaDriver::Stop() { return Play(kStopCode); }

void XaindSleenaDriver::Write(uint16_t a, uint8_t v) {
  image_[a] = v;
  // The chip gets the full address, not 0 or 1: a write to 0x3001 reaches opn_[1] as 0x3001.
  if (a == kOpn1 || a == kOpn1 + 1)
    opn_[0]->Write(a, v);
  else if (a == kOpn2 || a == kOpn2 + 1)
    opn_[1]->Write(a, v);
}
