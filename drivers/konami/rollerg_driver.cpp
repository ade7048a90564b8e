/*
 * Emulates a Z80 board whose program plays through a YM3812 and a 053260. Open maps memory, starts
 * both chips and runs the program's start-up before it returns. Play then puts a code in the
 * 053260 and holds the interrupt until the program reads it through Read. OnTimer feeds the
 * YM3812's two timers and the steady NMI, and Update runs the CPU for each time slice.
 */
#include "drivers/konami/rollerg_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k053260.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"rollerg"};
constexpr int kOplMix = 896;
constexpr int kPcmMix = 179;
constexpr int kBothSides = 0x100;
constexpr int kVectorFF = 0xFF;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "rollerg",
     {"ROLLERGAMES"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opl_mix", kOplMix, "YM3812 mixing level"}, {"pcm_mix", kPcmMix, "053260 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(RollerGamesDriver, kTag, kSubtypes, kRecords);

RollerGamesDriver::RollerGamesDriver() : ssKonamiBoard(kCpuClock), pcm_(new uint8_t[kPcmSize]()) {
  opl_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, kBothSides));
  pcm_chip_ = Own(new ss053260(0));
  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
}

bool RollerGamesDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ROLLERGAMES", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "k53260");
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  BeginZ80();
  MapZ80Low(image_);
  cpumem_map_ram(0x8000, 0x87FF, ram_);
  InstallBus(0xA000, 0xFC00);
  StartCpu();
  ssKonamiClearLines(cpu_);

  opl_->Init(kChipClock, task.GetSettings().effective_sampling_rate(), 1);
  ssKonamiAddChip(opl_, ssBoardOptionOr(config, "opl_mix", kOplMix));
  pcm_chip_->Init(kChipClock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
  ssKonamiAddChip(pcm_chip_, ssBoardOptionOr(config, "pcm_mix", kPcmMix));

  // The chips must be initialised by now, since the program can write to them during this run of
  // about 11 seconds of its own time.
  cpu_.Execute(kBootCycles);
  return true;
}

void RollerGamesDriver::Update(double step_seconds, double) {
  // Only a record for GetLongestSlice; it does not change how long the CPU runs. Slices of 1, 4
  // and 2 ms leave 4 ms here.
  if (step_seconds > longest_slice_) longest_slice_ = step_seconds;
  cpu_.RunFor(step_seconds, kCpuClock);
}

void RollerGamesDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA)
    opl_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opl_->OnTimerB();
  else if (id == kNmiTimerId)
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool RollerGamesDriver::Play(int code) {
  // Written before the line is asserted, so the interrupt handler cannot see an older code.
  pcm_chip_->Write(0, static_cast<uint8_t>(code & 0xFF));
  vector_ = kVectorFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

bool RollerGamesDriver::Stop() { return Play(0); }

uint8_t RollerGamesDriver::Read(uint16_t a) {
  if (a >= 0xA000 && a <= 0xA0FF) {
    // Only reads of 0xA000-0xA007 release the interrupt raised by Play; the chip's higher
    // registers can be read without losing a pending request.
    if (a <= 0xA007) cpu_.SetLine(0, CPU_LINE_CLEAR);
    return pcm_chip_->Read(a & 0xFF);
  }
  if (a >= 0xC000 && a <= 0xC0FF) return opl_->Read(a);
  // Addresses in the bus range that belong to neither chip read as 0xFF, and Write drops what is
  // sent to them.
  return 0xFF;
}

void RollerGamesDriver::Write(uint16_t a, uint8_t d) {
  if (a >= 0xA000 && a <= 0xA0FF)
    pcm_chip_->Write(a & 0xFF, d);
  else if (a >= 0xC000 && a <= 0xC0FF)
    opl_->Write(a, d);
}
