/*
 * Plays one game's sound by running its 6809 program against an emulated YM2203 and uPD7759. Open
 * loads the files, maps the bus, sets up the chips and lets the program boot; after that a
 * periodic interrupt keeps it going and Play hands it codes. Read and Write sit between the
 * program and the chips, while the YM2203's two port callbacks carry the sample number and bank on
 * to the uPD7759. The array image_ backs both the program and its work cells.
 */
#include "drivers/konami/bladestl_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"bladestl"};
constexpr int kOpnMix = 256;
constexpr int kPcmMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "bladestl",
     {"BLADES OF STEEL"},
     {{"code", "program code"}, {"pcm", "PCM data for uPD7759"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"pcm_mix", kPcmMix, "PCM mixing level"}}},
    {},
};

constexpr uint16_t kOpnFirst = 0x1000;
constexpr uint16_t kOpnLast = 0x1001;
constexpr uint16_t kUpdControl = 0x3000;
constexpr uint16_t kUpdBusy = 0x4000;

}  // namespace

SS_BOARD_FACTORY(BladesOfSteelDriver, kTag, kSubtypes, kRecords);

// The trailing () zeroes the sample buffer, so whatever the loaded files do not cover stays zero.
BladesOfSteelDriver::BladesOfSteelDriver() : ssKonamiBoard(kCpuClock), pcm_(new uint8_t[kPcmSize]()) {
  opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  upd_ = Own(new ssuPD7759(ssuPD7759::kStandalone));
  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
}

bool BladesOfSteelDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "BLADES OF STEEL", driver_cpu::kM6809, driver_cpu::kNone, "YM2203", "uPD7759");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  Begin6809();
  // The lower half goes through Read and Write so that chip addresses can be picked out; the upper
  // half is read straight from image_.
  InstallBus(0x0000, 0x7FFF);
  cpumem_map_read(0x8000, 0xFFFF, image_ + 0x8000);
  Start6809();

  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 0);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", 0);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetRealChipFmGain(gain_fm);
  // The port callbacks are in place before the boot run, so a port write made during start-up
  // already reaches the uPD7759.
  opn_->SetPortWriteHandler(0, &BladesOfSteelDriver::SsgPortA);
  opn_->SetPortWriteHandler(1, &BladesOfSteelDriver::SsgPortB);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetPartVolume(0, fm_mix);
  opn_->SetPartVolume(1, ssg_mix);
  task.AddChip(opn_);

  task.StartChip(upd_, pcm_mix, kUpd7759Clock, pcm_.get(), kPcmSize);

  // 400000 cycles at 2 MHz give the program 0.2 s of its own time to start up before Open returns.
  cpu_.Execute(kBootCycles);
  return true;
}

// The YM2203's own timer ids reach no line on this board.
void BladesOfSteelDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_HOLD);
}

bool BladesOfSteelDriver::Play(int code) {
  image_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  const int64_t cc = cpu_.GetRegister(M6809_CC);
  // Only the mask bit changes: a CC of 0x50 becomes 0x40. With the bit left set, the 6809 would
  // ignore the IRQ asserted below.
  cpu_set_int(&m6809_info, CPU_INFO_REGISTER + M6809_CC, cc & ~int64_t(kIrqMask));
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  cpu_.Execute(kPlayCycles);
  // The line drops only after the run, and the cell is overwritten last, so the program has the
  // code in front of it for all 500 cycles.
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  image_[kCodeCell] = kCellAfterPlay;
  return true;
}

bool BladesOfSteelDriver::Stop() { return Play(0); }

uint8_t BladesOfSteelDriver::Read(uint16_t a) {
  if (a >= kOpnFirst && a <= kOpnLast) return opn_->Read(a & 1);
  if (a == kUpdBusy) return static_cast<uint8_t>(upd_->ReadBusy());
  // Other addresses read back from image_, which Write keeps up to date.
  return image_[a];
}

void BladesOfSteelDriver::Write(uint16_t a, uint8_t d) {
  image_[a] = d;
  if (a >= kOpnFirst && a <= kOpnLast) {
    opn_->Write(a & 1, d);
  } else if (a == kUpdControl) {
    // The two low bits go to separate inputs, reset first: a value of 3 passes 1 to SetReset and 2
    // to SetStart.
    upd_->SetReset(d & 1);
    upd_->SetStart(d & 2);
  }
}

void BladesOfSteelDriver::SsgPortA(uint8_t data) {
  if (instance_) instance_->upd_->WritePort(data);
}

void BladesOfSteelDriver::SsgPortB(uint8_t data) {
  // Banks are 128 KB apart: 0x28 has 5 in bits 3-5, giving offset 0xA0000.
  if (instance_) instance_->upd_->SetBank(static_cast<size_t>((data >> 3) & 7) << 17);
}
