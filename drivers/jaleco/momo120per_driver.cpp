/*
 * Runs a Z80 sound program from one 64 KB image that also serves as its RAM. Open loads and maps
 * the image before it sets up the two YM2203s, and gives up before the processor starts if loading
 * fails. Play merely stores a code; the program finds it by reading a port of the second chip,
 * while the first chip's timers interrupt the processor. The static callbacks reach the driver
 * through instance_.
 */
#include "drivers/jaleco/momo120per_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"momoko"};
constexpr int kFmMix = 0;    // half-decibel steps
constexpr int kSsgMix = -7;  // half-decibel steps
constexpr int kChipLevel = 128;

const ssDriverTypeRecord kRecords[] = {
    {"jaleco",
     "momoko",
     {"MOMOKO 120%"},
     {{"code", "program code"}},
     {{"fm_mix", kFmMix, "FM volume (1/2dB)"}, {"ssg_mix", kSsgMix, "SSG volume (1/2dB)"}}},
    {},
};

constexpr double kIdlePeriod = 1.0 / 60.0;

// The mute of Stop: total levels, then release rates, each register with
// (r & 3) != 3 (the slots of the three channels).
struct MuteRange {
  int first, last, value;
};
constexpr MuteRange kMute[] = {{0x40, 0x5F, 0x7F}, {0x80, 0x8F, 0xFF}};

}  // namespace

SS_BOARD_FACTORY(Momo120PerDriver, "jaleco", kSubtypes, kRecords);

Momo120PerDriver::Momo120PerDriver()
    : Z80VectorBoard(kCpuClock),
      opn_{Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings())),
           Own(ssYM2203::Create(0, 0, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))},
      idle_(OwnTimer(kIdleTimerId, kIdlePeriod)) {}


bool Momo120PerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MOMOKO 120%", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2");
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", kFmMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Reads and writes have separate handler rows because their ranges differ: reads are handled
  // from 0xA000, writes from 0x9000. The 2 KB of RAM at 0x8000 lies inside image_, so it starts
  // with whatever was loaded there.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, image_},
      {0x8000, 0x87FF, Z80MapRow::kData, image_ + 0x8000},
      {0xA000, 0xCFFF, Z80MapRow::kNone, nullptr, &Momo120PerDriver::HandlerRead},
      {0x9000, 0xCFFF, Z80MapRow::kNone, nullptr, nullptr, &Momo120PerDriver::HandlerWrite},
  };
  StartZ80(rows);

  for (ssYM2203* opn : opn_) {
    opn->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn->SetVolume(0, 0, kChipLevel);
    // Part 0 is FM and part 1 is SSG; the default SSG step of -7 means -3.5 dB.
    opn->SetPartVolume(0, fm_mix);
    opn->SetPartVolume(1, ssg_mix);
    opn->SetRealChipFmGain(gain);
    task.AddChip(opn);
  }
  opn_[0]->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_[1]->SetPortReadHandler(0, &Momo120PerDriver::LatchPort);
  return true;
}

void Momo120PerDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);  // the idle timer's id is none of them
}

bool Momo120PerDriver::Play(int code) {
  latch_ = static_cast<uint32_t>(code);
  return true;
}

bool Momo120PerDriver::Stop() {
  Play(kStopCode);
  // The program needs processor time to read the stop code: 1000 cycles are 0.4 ms at 2.5 MHz.
  // Writing the registers before this run would let the program's own writes undo them.
  cpu_.Execute(kStopCycles);
  for (const MuteRange& m : kMute)
    for (int r = m.first; r <= m.last; ++r)
      if ((r & 3) != 3) WriteBoth(r, m.value);
  return true;
}

void Momo120PerDriver::WriteBoth(int reg, int value) {
  opn_[0]->Write(0, reg);
  opn_[1]->Write(0, reg);
  opn_[0]->Write(1, value);
  opn_[1]->Write(1, value);
}

ssYM2203* Momo120PerDriver::ChipAt(uint16_t address) const {
  // Dropping bit 0 lets both ports of a chip match. 0xA000 and 0xA001 have bit 14 clear and give
  // opn_[0]; 0xC000 and 0xC001 have it set and give opn_[1].
  const uint16_t pair = address & 0xFFFE;
  if (pair != 0xA000 && pair != 0xC000) return nullptr;
  return opn_[(address >> 14) & 1];  // bit 14 picks the chip
}

uint32_t Momo120PerDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (ssYM2203* chip = instance_->ChipAt(a)) return chip->Read(a & 1);
  return instance_->image_[a];
}

void Momo120PerDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  if (ssYM2203* chip = instance_->ChipAt(a)) chip->Write(a & 1, static_cast<uint8_t>(value));
}

// The program sees the low byte alone, so a code of 0x180 reads as 0x80. Reading does not clear
// the latch.
uint8_t Momo120PerDriver::LatchPort() { return instance_ ? static_cast<uint8_t>(instance_->latch_) : 0xFF; }
