/*
 * Runs a V30 sound program whose chips and code latch sit in one memory window. Two flags record
 * who wants an interrupt: Play sets one and the YM2151 timers the other. The processor's line
 * stays asserted while either is set, and the acknowledge chooses the vector from them. Open maps
 * the ROM in two blocks, repairs the reset area, connects the chips and then runs the program for
 * two emulated seconds with code 0 sent halfway.
 */
#include "drivers/irem/irem_m92_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/v30/v30.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/ga20.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "irem";
constexpr const char* kSubtypes[] = {"m92"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "m92",
        {"IREM M92 SYSTEM"},
        {{"code", "program code"}, {"pcm", "PCM data for GA20"}},
        {
            {"opm_mix", 128, "YM2151 mixing level"},
            {"pcm_mix", 256, "GA20 mixing level"},
        },
    },
    {},
};

constexpr int kOpmMix = 128;
constexpr int kPcmMix = 256;
// A "code" item holds one byte-wide ROM of the 16-bit pair: at most 64 KB,
// spread over every other byte from its offset.
constexpr size_t kItemBytes = 0x10000;
// The reset vector at 0xFFFF0 is the last 16 bytes of the lower program
// block, repeated at the top of the upper one.
constexpr size_t kResetSource = 0x1FFF0;
// Address 0xFFFF0 lies 0xFFF0 into the block mapped at 0xF0000, which starts at 0x20000 in the
// region. The 16 bytes end exactly at kCodeSize.
constexpr size_t kResetCopy = 0x2FFF0;
constexpr size_t kResetBytes = 16;

}  // namespace

SS_BOARD_FACTORY(IremM92Driver, kTag, kSubtypes, kRecords);

IremM92Driver::IremM92Driver() : ssBoardDriver(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  ga20_ = Own(new ssGA20());
}

bool IremM92Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "IREM M92", driver_cpu::kV30, driver_cpu::kNone, "YM2151", "GA20");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  ssBoardRegion regions[] = {
      {"code", code_region_, sizeof(code_region_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  regions[0].spread = ssBoardSpread::kAlternate;
  // Every other byte is skipped, so a 64 KB ROM spans 128 KB of the region.
  regions[0].item_limit = 2 * kItemBytes;
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpumem_set_bus20_le();
  cpu_.InitWithAck(&v30_info, &IremM92Driver::AcknowledgeIrq);
  cpumem_map_rom(0x00000, 0x1FFFF, code_region_);
  cpumem_map_ram(0xA0000, 0xA3FFF, work_);
  cpumem_install_read(kIoStart, kIoEnd, &IremM92Driver::ReadHandler);
  cpumem_install_write(kIoStart, kIoEnd, &IremM92Driver::WriteHandler);
  cpumem_map_rom(0xF0000, 0xFFFFF, code_region_ + 0x20000);
  cpumem_finish_map();
  // Has to be in place before the processor runs, because its first instruction is fetched from
  // 0xFFFF0.
  std::memcpy(code_region_ + kResetCopy, code_region_ + kResetSource, kResetBytes);
  cpu_.Reset();
  opened_ = true;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(opm_);

  task.StartChip(ga20_, pcm_mix, kGa20Clock, pcm_, sizeof(pcm_));

  // The first second is for start-up; the second gives the program time to take code 0 before Open
  // returns.
  cpu_.Execute(static_cast<int>(kCpuClock));
  Play(0);
  cpu_.Execute(static_cast<int>(kCpuClock));
  return true;
}

void IremM92Driver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
      opm_->OnTimerA();
      // Both timers share one flag, so a single release withdraws the request of either.
      flags_ |= kFlagOpm;
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kBoardFmTimerB:
      opm_->OnTimerB();
      flags_ |= kFlagOpm;
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kBoardFmIrqRelease:
      flags_ &= ~kFlagOpm;
      // The line is recomputed rather than cleared, because a code may still be waiting.
      UpdateLine();
      break;
    default:
      break;
  }
}

bool IremM92Driver::Play(int code) {
  flags_ |= kFlagCode;
  // Sixteen bits are kept here, and a new code replaces one not yet taken.
  code_ = static_cast<uint16_t>(code);
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

bool IremM92Driver::Stop() { return Play(0x20); }

void IremM92Driver::UpdateLine() { cpu_.SetLine(0, flags_ != 0 ? CPU_LINE_ASSERT : CPU_LINE_CLEAR); }

uint32_t IremM92Driver::Read(uint32_t address) {
  // Registers sit on word addresses: 0xA8006 and 0xA8007 both give register 3.
  if (address < 0xA8040) return ga20_->Read(static_cast<int>((address >> 1) & 0x3F));
  if (address < kCodeLatch) return address == 0xA8042 ? opm_->Read(1) : 0;
  if (address == kCodeLatch) return code_;
  // The odd address gives the upper byte: for code 0x1234 it returns 0x12.
  if (address == kCodeLatch + 1) return code_ >> 8;
  return 0;
}

void IremM92Driver::Write(uint32_t address, uint32_t value) {
  if (address < 0xA8040) {
    ga20_->Write(static_cast<int>((address >> 1) & 0x3F), static_cast<uint8_t>(value));
  } else if (address < kCodeLatch) {
    // 0xA8040 and 0xA8041 reach chip port 0, 0xA8042 and 0xA8043 port 1.
    opm_->Write(static_cast<int>((address >> 1) & 1), static_cast<uint8_t>(value));
  } else if (address == kCodeLatch) {
    // The written value is ignored, and code_ stays readable after the acknowledge. A write to
    // 0xA8045 does not acknowledge.
    flags_ &= ~kFlagCode;
    UpdateLine();
  }
}

uint32_t IremM92Driver::ReadHandler(uint32_t address) { return instance_ ? instance_->Read(address) : 0; }

void IremM92Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(address, value);
}

int IremM92Driver::AcknowledgeIrq(int) {
  if (!instance_) return 0;
  // The YM2151 goes first. With both flags set the processor gets 0x18, and 0x19 once the chip has
  // released. The flags are not changed here.
  if (instance_->flags_ & kFlagOpm) return kVectorOpm;
  if (instance_->flags_ & kFlagCode) return kVectorCode;
  return 0;
}
