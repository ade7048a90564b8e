#include "drivers/taito/darkmist_driver.h"

#include <iterator>

#include "core/settings.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

// The position in this list plus 1 is the variant number, so the order must match the Variant enum
// and kTitles.
constexpr const char* kTaitoSubtypes[] = {"darkmist", "panicr"};  // variants 1, 2
constexpr const char* kSeibuSubtypes[] = {"mustache"};            // variant 3
constexpr int kOpmMix = 256;

#define DARKMIST_RECORD(family, subtype, title) \
  {family, subtype, {title}, {{"code", "program code"}}, {{"opm_mix", kOpmMix, "YM2151 mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    DARKMIST_RECORD("taito", "darkmist", "DARK MIST"),
    DARKMIST_RECORD("taito", "panicr", "PANIC ROAD"),
    DARKMIST_RECORD("seibu", "mustache", "MUSTACHE BOY"),
    {},
};
#undef DARKMIST_RECORD

// Indexed by variant; entry 0 is a filler, since variants start at 1.
constexpr const char* kTitles[] = {"", "DARK MIST", "PANIC ROAD", "MUSTACHE BOY"};

constexpr uint8_t kPortStatus = 0x01;
constexpr uint8_t kPortPending = 0x20;
constexpr uint8_t kPortTimerAck = 0x12;
constexpr uint8_t kPortCommandAck = 0x13;
constexpr uint8_t kCommandMarker = 2;

}  // namespace

void DarkMistDriver::Register(ssDriverRegistry& registry) {
  registry.Register("taito", &DarkMistDriver::Create, kRecords);
}

void DarkMistDriver::RegisterSeibu(ssDriverRegistry& registry) {
  registry.Register("seibu", &DarkMistDriver::Create, kRecords);
}

ssSoundDriver* DarkMistDriver::Create(ssIfDriverConfig* config) {
  // A failed match must come back as -1, so that adding 1 gives 0, no variant; "panicr" at index 1
  // becomes 2, kPanicRoad. The seibu list is tried only after that.
  int variant = ssBoardMatchSubtype(config, "taito", kTaitoSubtypes, std::size(kTaitoSubtypes)) + 1;
  if (variant == 0 && ssBoardMatchSubtype(config, "seibu", kSeibuSubtypes, std::size(kSeibuSubtypes)) == 0)
    variant = kMustache;
  if (variant == 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new DarkMistDriver(variant); });
}

DarkMistDriver::DarkMistDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant), opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())) {}

DarkMistDriver::~DarkMistDriver() {
  // The port handlers test this pointer, so once it is cleared they return without touching the
  // freed board.
  instance_ = nullptr;
}

bool DarkMistDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kT5182, driver_cpu::kNone);
    info->AddChipName("YM2151");
  }
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  // Falls back to the user's global setting when the title gives no gain of its own.
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  if (info) info->SetTitle(kTitles[variant_]);

  cpu_.Init(&z80_info, &DarkMistDriver::AcknowledgeIrq);
  // Each row maps image_ at its own address, so the RAM areas are part of the loaded image and
  // start with its bytes. This is also why Play can use kCommandBlock, a Z80 address, as an index
  // into image_.
  const Z80MapRow rows[] = {
      {0x0000, 0x1FFF, Z80MapRow::kRom, image_},
      {0x2000, 0x27FF, Z80MapRow::kData, image_ + 0x2000},
      {0x4000, 0x40FF, Z80MapRow::kData, image_ + 0x4000},
      {0x8000, 0xF7FF, Z80MapRow::kRead, image_ + 0x8000},
  };
  MapZ80(rows, std::size(rows), &DarkMistDriver::PortRead, &DarkMistDriver::PortWrite);
  cpu_.Reset();
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles
  opened_ = true;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_.get());

  // One second of CPU time for start-up code. The stop command comes after it, so that start-up
  // cannot overwrite the block, and is taken when the CPU next runs.
  cpu_.Execute(kBootCycles);
  Play(kStopCode);
  return true;
}

void DarkMistDriver::UpdateLine() { cpu_.SetLine(0, flags_ ? CPU_LINE_ASSERT : CPU_LINE_CLEAR); }

// A timer sets two flags and the chip's release clears one. From 0, a timer gives 5; the release
// leaves 4, so the line stays asserted until the program writes port 0x12.
void DarkMistDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) {
    flags_ |= kFlagChip | kFlagTimer;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else if (id == kBoardFmIrqRelease) {
    flags_ &= ~kFlagChip;
    UpdateLine();
  }
}

// The word is the code plus 0x8000, cut to 16 bits and stored high byte first. Stop's 0x1000
// becomes 0x9000, so the block reads 2, 0x90, 0x00. There is one block and no queue: a second call
// before the program takes the first overwrites it.
bool DarkMistDriver::Play(int code) {
  flags_ |= kFlagCommand;
  const uint32_t w = (static_cast<uint32_t>(code) + 0x8000) & 0xFFFF;
  image_[kCommandBlock] = kCommandMarker;
  image_[kCommandBlock + 1] = static_cast<uint8_t>(w >> 8);
  image_[kCommandBlock + 2] = static_cast<uint8_t>(w);
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

uint8_t DarkMistDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  DarkMistDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == kPortStatus) return d.opm_->Read(1);
  // Gives 2 while a command waits and 0 otherwise.
  if (p == kPortPending) return static_cast<uint8_t>(d.flags_ & kFlagCommand);
  // Other ports read back the last byte written to them, or 0 before any write.
  return d.ports_[p];
}

void DarkMistDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  DarkMistDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  d.ports_[p] = value;
  if (p <= 1) {
    d.opm_->Write(p & 1, value);
  } else if (p == kPortTimerAck) {
    // Drops the timer flag alone; a waiting command keeps the line asserted.
    d.flags_ &= ~kFlagTimer;
    d.UpdateLine();
  } else if (p == kPortCommandAck) {
    d.flags_ &= ~kFlagCommand;
    d.UpdateLine();
  }
}

// Timer and command interrupts get the same vector; port 0x20 shows whether a command is waiting.
int DarkMistDriver::AcknowledgeIrq(int) { return 0; }
