/*
 * Runs a Z80 sound program that plays samples on a 007232 and a uPD7759. Open loads the program
 * and both sample regions, sets up the memory map and the chips, then runs the program for a while
 * so that it is up before the first request. Play posts a code to the latch cell and the CPU, and
 * the program fetches it through Read. Its chip accesses arrive in Read and Write, and a timer
 * pulses the NMI throughout.
 */
#include "drivers/konami/mainevt_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k007232.h"
#include "sound/chips/upd7759.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"mainevt"};
constexpr int kPcm1Mix = 160;
constexpr int kPcm2Mix = 336;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mainevt",
     {"MAIN EVENT", "RING NO OUJA"},
     {{"code", "program code"}, {"pcm", "PCM data for 007232"}, {"pcm2", "PCM data for uPD7759"}},
     {{"pcm1_mix", kPcm1Mix, "007232 mixing level"}, {"pcm2_mix", kPcm2Mix, "uPD7759 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(MainEventDriver, kTag, kSubtypes, kRecords);

MainEventDriver::MainEventDriver() : ssKonamiBoard(kCpuClock), pcm_(new uint8_t[kPcmSize]()), pcm2_(new uint8_t[kPcmSize]()) {
  k7232_ = Own(new ss007232());
  upd_ = Own(new ssuPD7759(1));
  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
}

bool MainEventDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MAIN EVENT", driver_cpu::kZ80, driver_cpu::kNone, "k7232", "uPD7759");
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", kPcm1Mix);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", kPcm2Mix);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_.get(), kPcmSize, false},
      {"pcm2", pcm2_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartImageZ80(0x8000, 0x87FF);
  // The latch cell at 0xA000 is a byte of image_ but lies inside this range, so the program's
  // access to it goes through Read and not straight to memory.
  InstallBus(0x9000, 0xFFFF);
  StartCpu();
  ssKonamiClearLines(cpu_);

  k7232_->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize, 0);
  ssKonamiAddChip(k7232_, pcm1_mix);
  upd_->Init(kUpd7759Clock, task.GetSettings().effective_sampling_rate(), pcm2_.get(), kPcmSize);
  ssKonamiAddChip(upd_, pcm2_mix);

  // This is one second of Z80 time, as the count equals the clock rate.
  cpu_.Execute(kBootCycles);
  return true;
}

void MainEventDriver::OnTimer(int id) {
  if (id == kNmiTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool MainEventDriver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[kLatch], code, vector_);
  return true;
}

bool MainEventDriver::Stop() { return Play(0); }

uint8_t MainEventDriver::Read(uint16_t a) {
  if (a == kLatch) return ssKonamiTakeLatch(cpu_, image_[kLatch], false);
  if (a >= 0xB000 && a <= 0xB0FF) return k7232_->Read(a & 0xFF);
  if (a >= 0xD000 && a <= 0xD00F) return static_cast<uint8_t>(upd_->ReadBusy());
  return 0;
}

void MainEventDriver::Write(uint16_t a, uint8_t d) {
  if (a == 0x9000) {
    upd_->WritePort(d);
  } else if (a >= 0xB000 && a <= 0xB0FF) {
    k7232_->Write(a & 0xFF, d);
  } else if (a == 0xE000) {
    // One write carries both lines. Reset is applied first, so the start bit of the same write
    // meets the new reset state.
    upd_->SetReset(d & 2);
    upd_->SetStart(d & 1);
  } else if (a == 0xF000) {
    // The byte holds three 2-bit banks. For 0x36 the 007232 channels get banks 2 and 1, and the
    // uPD7759 gets 3 << 17 = 0x60000, the last 128 KB of its 512 KB region.
    k7232_->SetBank(0, d & 3);
    k7232_->SetBank(1, (d >> 2) & 3);
    upd_->SetBank(static_cast<size_t>((d >> 4) & 3) << 17);
  }
}
