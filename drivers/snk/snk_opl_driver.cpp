/*
 * Drives five SNK boards from one class, the variant number deciding which chips are made. Open
 * loads, builds and maps, and leaves the boot to FinishStart. After that, commands and timer
 * expiries meet in status_: each sets bits and raises the interrupt line, and the program's write
 * to 0xF800 takes bits away and works the line out again. The two register windows are groups 0
 * and 1; Chip turns a group into the chip the variant has there, so reads, writes and timers share
 * one path.
 */
#include "drivers/snk/snk_opl_driver.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/snk/snk_opl_expiry.h"
#include "drivers/snk/snk_status_line.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
// In the order the factory tests them; variant = index + 1.
constexpr const char* kSubtypes[] = {"3526x2", "3526_8950", "fitegolf", "chopper", "tdfever2"};

// The order here is not the variant order: "tdfever2" stands before "chopper", while the variant
// number comes from kSubtypes.
const ssDriverTypeRecord kRecords[] = {
    {kTag, "3526x2", {"DUAL YM3526"}, {{"code", "program code"}}, {{"ym3526_mix", 512, "YM3526 mixing level"}}},
    {kTag,
     "3526_8950",
     {"YM3526 & Y8950"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"ym3526_mix", 512, "YM3526 mixing level"}, {"y8950_mix", 512, "Y8950 mixing level"}}},
    {kTag, "fitegolf", {"FIGHTING GOLF"}, {{"code", "program code"}}, {{"ym3812_mix", 512, "YM3812 mixing level"}}},
    {kTag,
     "tdfever2",
     {"TOUCH DOWN FEVER2", "FIGHTING SOCCER"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"y8950_mix", 512, "Y8950 mixing level"}}},
    {kTag,
     "chopper",
     {"CHOPPER I"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"y8950_mix", 512, "Y8950 mixing level"}, {"ym3812_mix", 512, "YM3812 mixing level"}}},
    {},
};

constexpr int kMixDefault = 512;
constexpr int kBothSides = 0x100;
constexpr int kRealChip = 1;
constexpr int kVectorFF = 0xFF;
// Timer ids: 1 and 2 for the chip at 0xE800/0xEC00, 3 and 4 for the one at
// 0xF000/0xF400.
constexpr int kTimer1A = 1;
constexpr int kTimer1B = 2;
constexpr int kTimer2A = 3;
constexpr int kTimer2B = 4;
// S98: the Y8950's device type, and the port bytes of the two chips.
constexpr int32_t kLogY8950 = 10;
constexpr int kLogFirst = 0;
constexpr int kLogSecond = 2;

struct VariantInfo {
  const char* title;
  const char* chip_names[3];
};
// Indexed by variant, which starts at 1, so entry 0 is blank. "chopper" has index 3 in kSubtypes,
// becomes variant 4 and finds "CHOPPER I". A new subtype needs its entry at the matching place.
constexpr VariantInfo kVariants[] = {
    {"", {"", "", ""}},
    {"SNK 3526 x2", {"YM3526 x2", "", ""}},
    {"SNK 3526_8950", {"YM3526", "Y8950", ""}},
    {"FIGHTING GOLF", {"YM3812", "", ""}},
    {"CHOPPER I", {"YM3812", "Y8950", ""}},
    {"TOUCH DOWN FEVER2", {"Y8950", "", ""}},
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(SnkDriver, kTag, kSubtypes, kRecords, 1);

// The log closes with its member, before the owned chips go.
SnkDriver::SnkDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      dump_(Own(new ssMemoryDump(kDumpSize))),
      memory_(new uint8_t[0x10000]()),
      pcm_(new uint8_t[kPcmSize]()) {}

bool SnkDriver::IsDeferredStart(ssIfDriverConfig*) { return true; }

bool SnkDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const VariantInfo& v = kVariants[variant_];
  ssBoardDescribe(task.GetDriverInfo(), v.title, driver_cpu::kZ80, driver_cpu::kNone, v.chip_names[0], v.chip_names[1], v.chip_names[2]);
  // Only the boards with a Y8950 have a use for its sample memory.
  const bool has_y8950 = variant_ == k3526And8950 || variant_ == kChopper || variant_ == kTdFever2;
  // The sample region stands second so that a count of 1 leaves it out.
  const ssBoardRegion regions[] = {{"code", memory_.get(), 0x10000, false}, {"pcm", pcm_.get(), kPcmSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, has_y8950 ? 2 : 1, ssBoardErrorStyle::kLenient)) return false;

  MakeChips(config);
  // This has to follow MakeChips, since OpenLog adds a device for each chip pointer that is set.
  if (task.GetSettings().s98enable && variant_ != kTdFever2) OpenLog(config);
  dump_->SetMemory(memory_.get() + 0xC000, kDumpSize);
  task.AddChip(dump_);

  // The acknowledge answers 0xFF.
  const Z80MapRow rows[] = {
      {0x0000, 0xCFFF, Z80MapRow::kRom, memory_.get()},
      {0xC000, 0xCFFF, Z80MapRow::kWrite, memory_.get() + 0xC000},
      {0xD000, 0xFFFF, Z80MapRow::kNone, nullptr, &SnkDriver::ReadHandler, &SnkDriver::WriteHandler},
  };
  StartZ80(rows, kVectorFF);
  return true;
}

// Timer ids follow the address window, not the number of chips: the Y8950 gets 3 and 4 even where
// it is the only chip, because OnTimer ties those ids to group 1.
void SnkDriver::MakeChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // Each chip's level is read where the board has the chip.
  if (variant_ == kDual3526 || variant_ == k3526And8950) {
    const int ym3526_mix = ssBoardOptionOr(config, "ym3526_mix", kMixDefault);
    opl_[0] = Own(new ssYM3526(kTimer1A, kTimer1B));
    task.StartChip(opl_[0], ym3526_mix, kChipClock);
    if (variant_ == kDual3526) {
      opl_[1] = Own(new ssYM3526(kTimer2A, kTimer2B));
      task.StartChip(opl_[1], ym3526_mix, kChipClock);
    }
  }
  if (variant_ == kFiteGolf || variant_ == kChopper) {
    opl2_ = Own(new ssYM3812(kTimer1A, kTimer1B, kBothSides));
    task.StartChip(opl2_, ssBoardOptionOr(config, "ym3812_mix", kMixDefault), kChipClock, kRealChip);
  }
  if (variant_ == k3526And8950 || variant_ == kChopper || variant_ == kTdFever2) {
    y8950_ = Own(new ssY8950(kTimer2A, kTimer2B, kBothSides));
    task.StartChip(y8950_, ssBoardOptionOr(config, "y8950_mix", kMixDefault), kChipClock, pcm_.get(), kPcmSize);
  }
}

void SnkDriver::OpenLog(ssIfDriverConfig* config) {
  s98_ = std::make_unique<S98Writer>(kLogTimerId, 10, 1000);
  const int32_t clock = static_cast<int32_t>(kChipClock);
  // Devices are numbered in the order they are added, so the group 0 chip has to come before the
  // group 1 chip to agree with kLogFirst and kLogSecond. On "tdfever2" the only chip is in group 1
  // and would become the first device while its writes carry kLogSecond; Open makes no log for
  // that variant.
  if (opl_[0]) s98_->AddDevice(S98Writer::kYM3526, clock, 0, 0);
  if (opl2_) s98_->AddDevice(S98Writer::kYM3812, clock, 0, 0);
  if (opl_[1]) s98_->AddDevice(S98Writer::kYM3526, clock, 0, 0);
  if (y8950_) s98_->AddDevice(kLogY8950, clock, 0, 0);
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  s98_->Open(entry ? entry->archive : std::string("snk"));
}

// The sound task calls this on the sound thread with the mixing lock and
// the driver's lock already held; taking the lock here again is not needed.
bool SnkDriver::FinishStart() {
  // The samples go over before the program gets its first half second (2,000,000 cycles at 4 MHz).
  if (y8950_) y8950_->UploadAdpcmToRealChip(pcm_.get(), kPcmSize, ssSoundTask::GetInstance());
  cpu_.Execute(kBootCycles);
  SendCommand(kWaitCode);
  return true;
}

void SnkDriver::OnTimer(int id) {
  if (ssSnkOplExpiry(Chip(0), id, kTimer1A, kTimer1B)) {
    status_ |= kSnkStatusTimer1;
  } else if (ssSnkOplExpiry(Chip(1), id, kTimer2A, kTimer2B)) {
    status_ |= kSnkStatusTimer2;
  } else {
    return;
  }
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

void SnkDriver::SendCommand(uint8_t code) {
  // The bits are OR-ed in, so timer bits still waiting survive. The latch holds a single code: a
  // second command sent before the program reads 0xE000 replaces the first.
  status_ |= kSnkStatusCommand;
  latch_ = code;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

void SnkDriver::UpdateLine() { ssSnkUpdateStatusLine(cpu_, 0, status_); }

bool SnkDriver::Play(int code) {
  // The wait code gets 1,000,000 cycles, a quarter of a second, to be read before the song code
  // overwrites the latch. The log starts after this gap.
  SendCommand(kWaitCode);
  cpu_.Execute(kPlayGapCycles);
  SendCommand(static_cast<uint8_t>(code));
  if (s98_) s98_->Start();
  return true;
}

bool SnkDriver::Stop() {
  if (s98_) s98_->Close();
  SendCommand(kStopCode);
  return true;
}

ssOPLChip* SnkDriver::Chip(int group) const {
  // No variant has both opl_[0] and opl2_, nor both opl_[1] and y8950_, so the order of the tests
  // decides nothing. The cast gives both branches one pointer type.
  if (group == 0) return opl_[0] ? static_cast<ssOPLChip*>(opl_[0]) : opl2_;
  return opl_[1] ? static_cast<ssOPLChip*>(opl_[1]) : y8950_;
}

uint8_t SnkDriver::ReadChip(int group) {
  ssOPLChip* chip = Chip(group);
  return chip ? chip->Read(0) : 0xFF;
}

void SnkDriver::WriteChip(int group, int port, uint8_t data) {
  ssOPLChip* chip = Chip(group);
  if (!chip) return;
  chip->Write(port, data);
  if (s98_) s98_->Write(group == 0 ? kLogFirst : kLogSecond, port, data);
}

uint32_t SnkDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  switch (address & 0xFFFF) {
    // Reading the latch changes neither it nor the status; the line stays up until the program
    // writes to 0xF800.
    case 0xE000: return instance_->latch_ & 0xFF;
    case 0xE800: return instance_->ReadChip(0);
    case 0xF000: return instance_->ReadChip(1);
    case 0xF800: return instance_->status_;
    default: return 0xFF;
  }
}

void SnkDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t data = static_cast<uint8_t>(value);
  switch (address & 0xFFFF) {
    case 0xE800: instance_->WriteChip(0, 0, data); break;
    case 0xEC00: instance_->WriteChip(0, 1, data); break;
    case 0xF000: instance_->WriteChip(1, 0, data); break;
    case 0xF400: instance_->WriteChip(1, 1, data); break;
    case 0xF800:
      // The high nibble is a mask of the bits to keep. With status 0x0D (first timer and a
      // command), writing 0xE0 keeps 0x0E and leaves 0x0C, so the line stays up; writing 0x70 then
      // leaves 0x04, which is outside 0x0B, and the line drops.
      instance_->status_ &= static_cast<uint8_t>(data >> 4);
      instance_->UpdateLine();
      break;
    default: break;
  }
}
