/*
 * Runs a Z80 whose program and RAM sit in separate arrays, both indexed by Z80 address. A code
 * travels through Announce into a latch with a flag, followed by an NMI that the program can
 * postpone; HandlerRead drops the flag when the latch is read, and HandlerWrite delivers a
 * postponed NMI on release. The YM2203's timer interrupts take a separate path through OnTimer.
 * Update sets the CPU's pace from the length of the step.
 */
#include "drivers/taito/lsasquad_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"lsasquad", "daikaiju"};  // variants 0, 1; Daikaijyu has no row
constexpr int kOpnMix = 240;
constexpr int kSsgMix = 144;
constexpr int kOpnSsgPart = -8;  // half-decibel steps

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "lsasquad",
     {"RIKU KAI KUU"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"ssg_mix", kSsgMix, "YM2149 mixing level"}}},
    {},
};

constexpr const char* kTitles[] = {"RIKU KAI KUU", "DAIKAIJYU"};

constexpr uint16_t kStatus = 0xD800;  // read: the command flag; write: the NMI released
constexpr uint16_t kNmiHold = 0xD400;

}  // namespace

SS_BOARD_FACTORY_INDEXED(LsaDriver, "taito", kSubtypes, kRecords, 0);

LsaDriver::LsaDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      opn_(Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      psg_(Own(ssAY8910::Create(0, SS_ENGINE_SETTING, 1, ssTaskChipSettings()))) {}

bool LsaDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "YM2149");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The latch, the status and both chips share the last row, so these accesses reach the handlers,
  // where reads and writes can have side effects.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0x8000, 0x87FF, Z80MapRow::kRam, ram_ + 0x8000},
      {0xA000, 0xDFFF, Z80MapRow::kNone, nullptr, &LsaDriver::HandlerRead, &LsaDriver::HandlerWrite},
  };
  StartZ80(rows);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  // Part 1 is the SSG: -8 half-decibel steps put it 4 dB down, on top of the mixing level set
  // above.
  opn_->SetPartVolume(1, kOpnSsgPart);
  task.AddChip(opn_);
  task.StartChip(psg_, ssg_mix, kPsgClock, 0, 0);

  // 80000 cycles are about 27 ms at 3 MHz. If the program still holds the NMI off after that, the
  // first code stays pending and the further 10000 cycles give it a chance to release it.
  cpu_.Execute(kBootCycles);
  if (variant_ == kLsasquad) {
    Announce(kFirstCode);
    cpu_.Execute(kFirstCodeCycles);
  }
  return true;
}

void LsaDriver::Update(double step_seconds, double) {
  // A step of 0.01 s comes to 30000 cycles.
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void LsaDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

// The code and its flag; the NMI now, or at the program's next write to
// 0xD800 while it holds it off.
void LsaDriver::Announce(uint8_t code) {
  // Latch and flag are written before the NMI, so its handler finds both. There is one latch and
  // one pending flag: codes 5 and 7 announced during a hold end as a single NMI with 7 in the
  // latch.
  ram_[kLatch] = code;
  command_ = 1;
  if (nmi_hold_) nmi_pending_ = true;
  else cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool LsaDriver::Play(int code) {
  Announce(static_cast<uint8_t>(code));
  return true;
}

uint32_t LsaDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  LsaDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0xA000 || a == 0xA001) return d.opn_->Read(a & 1);
  if (a == kLatch) {
    // Reading the latch is the acknowledgement, so a later status read shows the code as taken.
    d.command_ = 0;
    return d.ram_[kLatch];
  }
  // With a code waiting the status is 1 on the first variant and 2 on the other; with none it is 0
  // and 3.
  if (a == kStatus) return d.variant_ == kLsasquad ? d.command_ : d.command_ ^ 3;
  return d.ram_[a];
}

void LsaDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  LsaDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  // Every write is kept, so an address without its own case in HandlerRead, such as the YM2149's
  // 0xC000, reads back the last byte written.
  d.ram_[a] = data;
  if (a == 0xA000 || a == 0xA001) {
    d.opn_->Write(a & 1, data);
  } else if (a == 0xC000 || a == 0xC001) {
    d.psg_->Write(a & 1, data);
  } else if (a == kNmiHold) {
    d.nmi_hold_ = true;
  } else if (a == kStatus) {
    d.nmi_hold_ = false;
    if (d.nmi_pending_) {
      // Cleared before the pulse, so one postponed NMI is delivered once and the next release does
      // not repeat it.
      d.nmi_pending_ = false;
      d.cpu_.PulseLine(CPU_INPUT_LINE_NMI);
    }
  }
}
