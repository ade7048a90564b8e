/*
 * Runs a Z80 sound program with two 007232s for two boards, the variant number choosing between
 * them. The constructor creates either a YM3812 or a plain NMI timer, and later code tests which
 * one exists. Codes travel from Play through a latch cell in image_ to the program, which fetches
 * them through Read; its answers come back through Write as chip registers, sample banks and the
 * NMI enable. Open must have the memory map and chips ready before it runs the processor.
 */
#include "drivers/konami/bottom9_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k007232.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variant numbers are the index.
constexpr const char* kSubtypes[] = {"bottom9", "spy"};
constexpr int kOplMix = 768;
constexpr int kPcmMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "bottom9",
     {"BOTTOM OF THE NINTH", "MAIN STADIUM"},
     {{"code", "program code"}, {"pcm1", "PCM data for 007232 #0"}, {"pcm2", "PCM data for 007232 #1"}},
     {{"pcm1_mix", kPcmMix, "007232 #0 mixing level"}, {"pcm2_mix", kPcmMix, "007232 #1 mixing level"}}},
    {kTag,
     "spy",
     {"S.P.Y."},
     {{"code", "program code"}, {"pcm1", "PCM data for 007232 #0"}, {"pcm2", "PCM data for 007232 #1"}},
     {{"opl_mix", kOplMix, "YM3812 mixing level"},
      {"pcm1_mix", kPcmMix, "007232 #0 mixing level"},
      {"pcm2_mix", kPcmMix, "007232 #1 mixing level"}}},
    {},
};

constexpr uint8_t kOpenBus = 0xFF;
// The YM3812's output on both sides.
constexpr int kBothSides = 0x100;

}  // namespace

SS_BOARD_FACTORY_INDEXED(Bottom9Driver, kTag, kSubtypes, kRecords, 0);

Bottom9Driver::Bottom9Driver(int variant)
    : ssKonamiBoard(kCpuClock),
      variant_(variant), pcm1_(new uint8_t[kPcmSize]()), pcm2_(new uint8_t[kPcmSize]()) {
  k7232_[0] = Own(new ss007232());
  k7232_[1] = Own(new ss007232());
  // One of the two pointers stays null for the driver's life: opl_ on the first variant,
  // nmi_timer_ on S.P.Y.
  if (variant_ == kSpy)
    opl_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, kBothSides));
  else
    nmi_timer_ = Own(new ssTimer(kNmiTimerId));
}

bool Bottom9Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (variant_ == kSpy)
    ssBoardDescribe(task.GetDriverInfo(), "SPY", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "k7232 x2");
  else
    ssBoardDescribe(task.GetDriverInfo(), "BOTTOM9", driver_cpu::kZ80, driver_cpu::kNone, "k7232 x2");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", kPcmMix);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm1", pcm1_.get(), kPcmSize, false},
      {"pcm2", pcm2_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartImageZ80(0x8000, 0x87FF);
  InstallBus(0x9000, 0xFFFF);
  StartProcessor();

  if (opl_) {
    opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
    ssKonamiAddChip(opl_, opl_mix);
  } else {
    // The timer may fire before the program wants it; OnTimer drops those ticks while the enable
    // cell is zero.
    ssBoardArmTimer(*nmi_timer_, kNmiPeriod);
  }
  // The bank register reaches banks 2 and 3, past these 256 KB regions: the
  // chips' bounded ROM view plays such a sample as silence.
  k7232_[0]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm1_.get(), kPcmSize, 0);
  ssKonamiAddChip(k7232_[0], pcm1_mix);
  k7232_[1]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm2_.get(), kPcmSize, 0);
  ssKonamiAddChip(k7232_[1], pcm2_mix);

  // Each run is about 1.1 s of processor time. The first lets the program start up, the second
  // gives it time to deal with code 0 before Open returns.
  cpu_.Execute(kBootCycles);
  Play(0);
  cpu_.Execute(kBootCycles);
  return true;
}

void Bottom9Driver::OnTimer(int id) {
  switch (id) {
    case kNmiTimerId:
      // Any nonzero byte counts as enabled, not just 1.
      if (image_[kNmiEnable] != 0) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
      break;
    case kBoardFmTimerA:
    case kBoardFmTimerB:
      if (!opl_) break;
      // The chip hears of its timer first, so its state is current when the NMI routine runs.
      if (id == kBoardFmTimerA)
        opl_->OnTimerA();
      else
        opl_->OnTimerB();
      cpu_.PulseLine(CPU_INPUT_LINE_NMI);
      break;
    default:
      break;
  }
}

bool Bottom9Driver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[kLatch], code, vector_);
  return true;
}

// Code 0 is the stop request, the same one Open posts after the boot run.
bool Bottom9Driver::Stop() { return Play(0); }

uint8_t Bottom9Driver::Read(uint16_t a) {
  if (a >= 0xA000 && a <= 0xA00D) return k7232_[0]->Read(a - 0xA000);
  if (a >= 0xB000 && a <= 0xB00D) return k7232_[1]->Read(a - 0xB000);
  if (a == 0xC000 && opl_) return opl_->Read(a);
  // The latch read also hands the processor to the helper, so this address has to stay a handled
  // one and cannot become plain RAM.
  if (a == kLatch) return ssKonamiTakeLatch(cpu_, image_[kLatch], false);
  return kOpenBus;
}

void Bottom9Driver::Write(uint16_t a, uint8_t d) {
  if (a == 0x9000) {
    // Two bits per voice, the first chip in the low half: 0xE4 gives chip 0 banks 0 and 1, and
    // chip 1 banks 2 and 3.
    k7232_[0]->SetBank(0, d & 3);
    k7232_[0]->SetBank(1, (d >> 2) & 3);
    k7232_[1]->SetBank(0, (d >> 4) & 3);
    k7232_[1]->SetBank(1, (d >> 6) & 3);
  } else if (a >= 0xA000 && a <= 0xA00D) {
    k7232_[0]->Write(a - 0xA000, d);
  } else if (a >= 0xB000 && a <= 0xB00D) {
    k7232_[1]->Write(a - 0xB000, d);
  } else if ((a == 0xC000 || a == 0xC001) && opl_) {
    opl_->Write(a, d);
  } else if (a == kNmiEnable) {
    // Kept in image_ because OnTimer looks there at each tick. S.P.Y. may store it too, but has no
    // timer that consults it.
    image_[kNmiEnable] = d;
  }
}
