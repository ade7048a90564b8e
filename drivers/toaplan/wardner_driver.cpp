/*
 * Plays Wardner's sound codes by running the board's Z80 program against one YM3812. Opening maps
 * program and RAM from separate buffers, prepares the chip, boots the program around a handshake
 * byte and finally replaces one program byte. Play and Stop then only change the code byte in RAM.
 */
#include "drivers/toaplan/wardner_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
constexpr const char* kSubtypes[] = {"wardner"};
constexpr int kOplMix = 384;
constexpr uint32_t kOplClock = 3500000;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "wardner", {"WARDNER", "PYROS"}, {{"code", "program code"}}, {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {},
};

// The board's acknowledge puts 0 on the bus and leaves the line alone.
int AcknowledgeZero(int) { return 0; }

}  // namespace

SS_BOARD_FACTORY(WardnerDriver, kTag, kSubtypes, kRecords);

WardnerDriver::WardnerDriver() : ToaplanOplBoard(kCpuClock, 0x100) {}

bool WardnerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "WARDNER", driver_cpu::kZ80, driver_cpu::kNone, "YM3812");
  const int mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  // Items past the image's end are cut there.
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &AcknowledgeZero);
  // The RAM buffer spans the whole address space, so the handshake and code addresses index it
  // directly.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0x8000, 0xCFFF, Z80MapRow::kData, ram_ + 0x8000},
  };
  MapZ80(rows, std::size(rows), &WardnerDriver::PortRead, &WardnerDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  // Must precede the first Execute, since the booting program can already reach the chip.
  opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl_->SetVolume(0, 0, mix);
  task.AddChip(opl_);

  // About 0.29 ms at 3.5 MHz, then the handshake, then about 0.98 s of start-up.
  cpu_.Execute(kHandshakeCycles);
  ram_[kHandshakeAddress] = 0xAA;
  cpu_.Execute(kBootCycles);
  // Changed only after the boot, which therefore runs with the byte as loaded.
  program_[kPatchAddress] = kPatchByte;
  return true;
}

// Only the low eight bits are kept, and an unread earlier code is overwritten.
bool WardnerDriver::Play(int code) {
  ram_[kCodeAddress] = static_cast<uint8_t>(code);
  return true;
}

bool WardnerDriver::Stop() { return Play(kStopCode); }
