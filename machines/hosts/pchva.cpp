/*
 * Runs the PC-98 host's interrupt controllers, counters and FM sound on a V30 core behind a
 * different set of port numbers. ReadPort and WritePort translate a port and pass it to the shared
 * PCH handlers, or answer it here for the sound mask and display status. Timer expiries enter
 * through OnTimer and become IRQ 0, 2 or 12. The sound mask links the two paths, because it
 * decides whether an FM timer may raise IRQ 12. CreateSoundBoard has to precede ConfigureSound,
 * which starts the chip it made, and LoadOptions creates the display status object.
 */
#include "machines/hosts/pchva.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "core/message_log.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "machines/hosts/host_sound.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"

namespace {

// push AX, DX; call the end of interrupt; pop DX, AX; IRET. Then: OCW3 0Bh
// to the master, its in-service register read; with the slave in service,
// EOI to the slave and a return while it still has lines in service; else
// EOI to the master.
constexpr uint8_t kLowVectorCode[] = {
    0x50, 0x52, 0xE8, 0x03, 0x00, 0x5A, 0x58, 0xCF, 0xB0, 0x0B, 0xBA, 0x88, 0x01, 0xEE, 0x90, 0x90,
    0xEC, 0xA8, 0x80, 0x74, 0x12, 0xBA, 0x84, 0x01, 0xB0, 0x20, 0xEE, 0x90, 0x90, 0xB0, 0x0B, 0xEE,
    0x90, 0x90, 0xEC, 0xA8, 0xFF, 0x75, 0x06, 0xBA, 0x88, 0x01, 0xB0, 0x20, 0xEE, 0xC3};
static_assert(sizeof kLowVectorCode == 46);

constexpr uint32_t kOpnaClock = 7987200;
constexpr int kDefaultSsgMix = -4;
constexpr double kSlicingPeriod = 1.0 / 3000.0;

// The controllers: master 0x188/0x18A, slave 0x184/0x186, as the PC-98's
// 0x00/0x02 and 0x08/0x0A.
int pic_port(uint32_t port) {
  // Port 0x00 is a valid result, so callers must test for >= 0 and not for nonzero.
  switch (port) {
    case 0x188: return 0x00;
    case 0x18A: return 0x02;
    case 0x184: return 0x08;
    case 0x186: return 0x0A;
    default: return -1;
  }
}
// Counters 0-2 at 0x1A0, 0x1A2, 0x1A4, as the PC-98's 0x71, 0x73, 0x75.
int counter_port(uint32_t port) {
  // The shared code takes the counter from bits 1-2 of these numbers: 0x71 gives 0, 0x73 gives 1
  // and 0x75 gives 2.
  switch (port) {
    case 0x1A0: return 0x71;
    case 0x1A2: return 0x73;
    case 0x1A4: return 0x75;
    default: return -1;
  }
}
bool is_mailbox_read(uint32_t port) { return port == 0x7E0 || (port >= 0x7E2 && port <= 0x7E5) || port == 0x7E8; }

}  // namespace

// Bit 5 flips at each expiry, and the result is true only when it has just become set, so IRQ 2 is
// raised on every second expiry. The timer is armed again on both halves.
bool PCHVAGDC::OnTimer() {
  status ^= 0x20;
  ArmTimer();
  return (status & 0x20) != 0;
}

PCHVA::PCHVA() {
  pics_.master.imr = 0x41;
  pics_.slave.imr = 0xC5;
  timer_input_clock_ = kBaseClock;
  use_v30_ = true;
  core_ = &kV30Core;
  // Fills vectors 00h-1Fh, offset word first and then segment, so that each points to F000:0000
  // until a program installs its own handler.
  for (uint32_t v = 0; v < 0x20; ++v) {
    Write16(v * 4, 0x0000);
    Write16(v * 4 + 2, 0xF000);
  }
  std::copy(std::begin(kLowVectorCode), std::end(kLowVectorCode), memory_.get() + kLowVectorRoutine);
}

void PCHVA::LoadOptions(ssIfDriverConfig* config) {
  v30_reset();
  base_clock_ = kBaseClock;
  const int32_t multiplier = ssBoardOptionOr(config, "clockmul", static_cast<int32_t>(clock_multiplier_));
  clock_multiplier_ = static_cast<uint32_t>(ssBoundOption("clockmul", multiplier, 1, kMaxMultiplier));
  clocks_per_second_ = clock_multiplier_ * kBaseClock;
  // A new object on each load discards the old status bits. It must exist before ArmTimer is
  // called, and it is armed only if the vertical sync timer was created.
  gdc_ = std::make_unique<PCHVAGDC>(timer_vsync_);
  if (timer_vsync_) gdc_->ArmTimer();
}

// Board 0 gets the YM2203 and other numbers the YM2608, although ConfigureSound names and logs
// only boards 0 and 1. The trailing parentheses in the ADPCM allocation zero the sample memory.
void PCHVA::CreateSoundBoard(int board) {
  board_ = board;
  ssIfDriverConfig* title = ssSoundTask::GetInstance().GetCurrentTitle();
  const bool slot_view = title && title->GetOption("showfm3ex", 0) != 0;
  if (board == 0) {
    opn_ = ssYM2203::Create(kTimerFmA, kTimerFmB, 1, true, slot_view, SS_ENGINE_SETTING, ssTaskChipSettings());
  } else {
    main_opna_ = ssYM2608::Create(kTimerFmA, kTimerFmB, 1, true, slot_view, SS_ENGINE_SETTING, ssTaskChipSettings(), ssYM2608::kYM2608);
    adpcm_main_.reset(new uint8_t[kAdpcmMemory]());
  }
}

void PCHVA::ConfigureSound(ssIfDriverConfig* config, ssSoundTask& task) {
  const ssSettings& settings = task.GetSettings();
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 0);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kDefaultSsgMix);
  if (opn_) {
    const int mix = ssBoardOptionOr(config, "opn_mix", 384);
    opn_->Init(kBaseClock, task.GetSettings().effective_sampling_rate());
    pchost::SetOpnLevels(opn_, mix, fm_mix, ssg_mix);
    opn_->SetRealChipFmGain(ssBoardOptionOr(config, "romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm));
    task.AddChip(opn_);
  }
  if (main_opna_) {
    const int mix = ssBoardOptionOr(config, "opna_mix", 384);
    main_opna_->Init(kOpnaClock, task.GetSettings().effective_sampling_rate(), adpcm_main_.get(), kAdpcmMemory, false, false);
    pchost::SetOpnLevels(main_opna_, mix, fm_mix, ssg_mix);
    main_opna_->SetPartVolume(2, ssBoardOptionOr(config, "rhy_mix", 0));
    main_opna_->SetPartVolume(3, ssBoardOptionOr(config, "adpcm_mix", 0));
    main_opna_->SetRealChipFmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_fm", settings.romeo_ym2608_gain_fm));
    main_opna_->SetRealChipRhythmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_rhythm", settings.romeo_ym2608_gain_rhythm));
    task.AddChip(main_opna_);
  }
  if (ssDriverInfo* info = task.GetDriverInfo()) info->SetChipNames(board_ == 0 ? "YM2203" : board_ == 1 ? "YM2608" : "", "", "");

  // Here wstimer is only a switch: any nonzero value gives the fixed rate of 3000 per second, and
  // zero leaves the timer as it was.
  if (ssBoardOptionOr(config, "wstimer", 0) != 0) {
    delete timer_slicing_;
    timer_slicing_ = new ssTimer(kTimerSlicing);
    timer_slicing_->period = kSlicingPeriod;
    timer_slicing_->due = timer_slicing_->current + timer_slicing_->period;
  }
  if (settings.s98enable && (board_ == 0 || board_ == 1)) {
    s98_ = new S98Writer(kTimerS98, 10, 1000);
    if (board_ == 0) s98_->AddDevice(S98Writer::kYM2203, kBaseClock, 0, 0);
    else s98_->AddDevice(S98Writer::kYM2608, kOpnaClock, 0, 0);
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string());
  }
}

uint8_t PCHVA::ReadPort(uint32_t port) {
  if (const int p = pic_port(port); p >= 0) return ReadPic(static_cast<uint32_t>(p));
  if (const int p = counter_port(port); p >= 0) return ReadTimerCounter(static_cast<uint32_t>(p));
  if (port >= 0x44 && port <= 0x47) {
    // The result of ReadSoundPort is ignored, so this starting value is what a program reads if
    // the handler does not set v.
    uint8_t v = 0xFF;
    ReadSoundPort(BoardPort(port), v);
    return v;
  }
  if (port == 0x32) return sound_mask_;
  if (port == 0x40) {
    if (!gdc_) return 0xFF;
    // Bit 6 flips on each read, so a loop waiting for it to change ends without a timer; bit 5
    // changes only in PCHVAGDC::OnTimer.
    gdc_->status ^= 0x40;
    return gdc_->status;
  }
  if (is_mailbox_read(port)) return ReadMailboxPort(port);
  return 0xFF;
}

void PCHVA::WritePort(uint32_t port, uint8_t v) {
  if (const int p = pic_port(port); p >= 0) return WritePic(static_cast<uint32_t>(p), v);
  // The base class is named because the number is now a PC-98 one; this class's own switch has no
  // case for 0x71 and would drop the write.
  if (const int p = counter_port(port); p >= 0) return PCH::WritePort(static_cast<uint32_t>(p), v);
  if (port >= 0x44 && port <= 0x47) {
    WriteSoundPort(BoardPort(port), v);
    return;
  }
  switch (port) {
    case 0x32: WriteSoundMask(v); return;
    case 0x1A6: WriteTimerControl(v); return;
    case 0x7E1:
    case 0x7E8: PCH::WritePort(port, v); return;
    default: return;
  }
}

// Acts only when the mask bit changes. Setting it lowers IRQ 12. Clearing it raises IRQ 12 if
// either timer flag, status bits 0 and 1, is still set, so an expiry that OnTimer held back while
// masked is delivered late instead of lost.
void PCHVA::WriteSoundMask(uint8_t v) {
  const uint8_t mask = v & kSoundMaskBit;
  if (mask != sound_mask_) {
    if (mask) {
      LowerIrq(12);
    } else {
      if (opn_ && (opn_->Read(0) & 0x03)) RaiseIrq(12);
      if (main_opna_ && (main_opna_->Read(0) & 0x03)) RaiseIrq(12);
    }
  }
  sound_mask_ = mask;
}

void PCHVA::OnTimer(int id) {
  switch (id) {
    case kTimerFmA:
    case kTimerFmB:
      if (sound_mask_ == 0) RaiseIrq(12);
      return;
    case kTimerCounter0:
      if (Timer0Expired()) RaiseIrq(0);
      return;
    case kTimerVsync:
      if (gdc_ && gdc_->OnTimer()) RaiseIrq(2);
      return;
    default: return;
  }
}
