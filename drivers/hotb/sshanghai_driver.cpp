#include "drivers/hotb/sshanghai_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "hotb";
constexpr const char* kSubtypes[] = {"sshangha"};

// Open also reads ssg_mix (-3), which the row does not list.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "sshangha",
        {"SUPER SHANGHAI"},
        {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
        {{"opn_mix", 256, "YM2203 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}},
    },
    {},
};

// The YM2203's timers and the release of its interrupt.
constexpr int kOpnTimerA = 0;
constexpr int kOpnTimerB = 1;
// OnTimer tells the three events apart by these numbers alone, so each must stay distinct.
constexpr int kOpnRelease = 2;

}  // namespace

SS_BOARD_FACTORY(SshanghaiDriver, kTag, kSubtypes, kRecords);

SshanghaiDriver::SshanghaiDriver() : SampleRomZ80Board(kCpuClock) {}

bool SshanghaiDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "S-SHANGHAI", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "MSM6295");

  if (!LoadCodeAndPcm(config)) return false;

  using Row = Z80MapRow;
  // The ROM row shows only the first 32 KB of the 64 KB code buffer. Offsets in image_ equal
  // processor addresses, which is why Play can index it with kCodeFlag and kCodeByte directly.
  const Row rows[] = {
      {0x0000, 0x7FFF, Row::kRom, code_.get()},
      {0xF800, 0xFFFF, Row::kData, image_.get() + 0xF800},
      {0xC000, 0xC201, Row::kNone, nullptr, &SshanghaiDriver::ReadHandler, &SshanghaiDriver::WriteHandler},
  };
  // The handlers use opn_ and oki_ unchecked, so the program must not execute until both have been
  // created below.
  StartZ80(rows);

  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 256);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", -3);
  opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kOpnRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetPartVolume(1, ssg_mix);
  task.AddChip(opn_);

  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  oki_ = Own(new ssMSM6295());
  oki_->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
  oki_->SetBank(0, 127, 0);
  // 3FFFFh is kPcmSize - 1: sample addresses wrap within the 256 KB ROM.
  oki_->SetRomMask(0x3FFFF);
  oki_->SetVolume(0, 0, pcm_mix);
  task.AddChip(oki_);
  return true;
}

void SshanghaiDriver::OnTimer(int id) {
  // Either timer raises the line, and it stays raised until the chip's release event arrives.
  // Without that branch the program would be interrupted again as soon as it enabled interrupts.
  if (id == kOpnTimerA || id == kOpnTimerB) cpu_.SetLine(0, CPU_LINE_ASSERT);
  else if (id == kOpnRelease) cpu_.SetLine(0, CPU_LINE_CLEAR);
}

// The program sees the code when it next reads the flag; a second code
// before then replaces the first.
bool SshanghaiDriver::Play(int code) {
  image_[kCodeFlag] = 0x80;
  // Only the low byte is passed on: the stop code 802Fh arrives as 2Fh.
  image_[kCodeByte] = static_cast<uint8_t>(code);
  return true;
}

bool SshanghaiDriver::Stop() { return Play(kStopCode); }

uint32_t SshanghaiDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  // The mapped range spans C000h to C201h, but only two addresses per chip are decoded; the gap
  // between them reads 0. Both MSM6295 addresses return its status.
  if (a == 0xC000 || a == 0xC001) return instance_->opn_->Read(a & 1);
  if (a == 0xC200 || a == 0xC201) return instance_->oki_->ReadStatus();
  return 0;
}

void SshanghaiDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  // Bit 0 of the address selects the chip's own port: C001h writes port 1 of the YM2203. Writes to
  // the gap are dropped.
  if (a == 0xC000 || a == 0xC001) instance_->opn_->Write(a & 1, v);
  else if (a == 0xC200 || a == 0xC201) instance_->oki_->Write(a & 1, v);
}
