/*
 * Runs a game's 68000 program with two patches, so that it does nothing but serve sound on a
 * YMZ280B. Open loads the program, patches it, maps memory and starts the processor and the chip.
 * From then on the timer raises an interrupt, the program reads the code Play left in ram_, and
 * its writes return through Write8 and Write16. A write to the idle address gives up the rest of
 * the time slice.
 */
#include "drivers/kaneko/galpani3_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/kaneko/kaneko_patch.h"
#include "sound/chips/ymz280b.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "kaneko";
constexpr const char* kSubtypes[] = {"galpani3"};

constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "galpani3",
     {"GALS PANIC 3"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"pcm_mix", kPcmMix, "YMZ280B mixing level"}}},
    {},
};

constexpr int kTickTimerId = 1;
constexpr double kTickPeriod = 1.0 / 60;
// The boot patch loads SR with 0x2000, which sets the interrupt mask to 0, so a level 5 request is
// accepted while the program idles.
constexpr int kTickLevel = 5;

// Each program file holds the even or the odd bytes; at most 512 KB of one
// file is taken.
constexpr size_t kFileLimit = 0x80000;

constexpr uint32_t kYmzFirst = 0xF00020;
constexpr uint32_t kYmzLast = 0xF00023;

// Boot routine at 0x25A8: MOVE #$2000,SR; JSR the game's sound start-up
// routines at 0x3A76, 0x2E1A, 0x16CC and 0x22B6; LEA $FF0000,A6;
// idle: CLR.W (A6); BRA idle.
constexpr uint16_t kBootPatch[] = {0x46FC, 0x2000, 0x4EB9, 0x0000, 0x3A76, 0x4EB9, 0x0000, 0x2E1A, 0x4EB9, 0x0000,
                                   0x16CC, 0x4EB9, 0x0000, 0x22B6, 0x4DF9, 0x00FF, 0x0000, 0x4256, 0x60FC};
constexpr uint32_t kBootPatchAt = 0x25A8;
// The routine at 0x1816 returns at once.
constexpr uint32_t kReturnPatchAt = 0x1816;
constexpr uint16_t kRts = 0x4E75;

}  // namespace

SS_BOARD_FACTORY(GalsPanic3Driver, kTag, kSubtypes, kRecords);

GalsPanic3Driver::GalsPanic3Driver() : ssBoardDriver(kCpuClock), ymz_(Own(new ssYMZ280B())), tick_(OwnTimer(kTickTimerId, kTickPeriod)) {}

bool GalsPanic3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "GALS PANIC 3", driver_cpu::kM68000, driver_cpu::kNone, "YMZ280B");
  // Title lists written when the row named the level "pcm" still set it.
  const int pcm_mix = config ? config->GetOption("pcm_mix", config->GetOption("pcm", kPcmMix)) : kPcmMix;

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false, false, ssBoardSpread::kAlternate, 2 * kFileLimit},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The patches must follow the load, which would otherwise overwrite them, and must be in place
  // before StartCpu runs the program.
  kaneko::PutWords(code_ + kBootPatchAt, kBootPatch, std::size(kBootPatch));
  kaneko::PutWords(code_ + kReturnPatchAt, &kRts, 1);

  cpu_.Init(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kCodeSize - 1, code_);
  cpumem_map_ram(kRamBase, kRamBase + kRamSize - 1, ram_);
  cpumem_install_write8(0xF00000, 0xFFFFFF, &GalsPanic3Driver::Write8);
  cpumem_install_write16(0xF00000, 0xFFFFFF, &GalsPanic3Driver::Write16);
  StartCpu();

  task.StartChip(ymz_, pcm_mix, kChipClock, pcm_, kPcmSize, nullptr);
  return true;
}

void GalsPanic3Driver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.PulseLine(kTickLevel);
}

bool GalsPanic3Driver::Play(int code) {
  // The 68000 is big-endian, so the high byte goes first: kStopCode is stored as 0xFF, 0xFE at
  // 0x208C42. No interrupt is raised here; a second code sent before the program looks replaces
  // the first.
  ram_[kCodeWord] = static_cast<uint8_t>(code >> 8);
  ram_[kCodeWord + 1] = static_cast<uint8_t>(code);
  return true;
}

bool GalsPanic3Driver::Stop() { return Play(kStopCode); }

void GalsPanic3Driver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFFFF;
  // Bit 1 selects the chip's port and bit 0 is ignored: 0xF00020 and 0xF00021 reach port 0,
  // 0xF00022 and 0xF00023 port 1. Writes elsewhere in the range are dropped.
  if (a >= kYmzFirst && a <= kYmzLast) instance_->ymz_->Write((a >> 1) & 1, static_cast<uint8_t>(value));
}

void GalsPanic3Driver::Write16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  // A word write passes its low byte to the chip, so 0x1234 at 0xF00022 writes 0x34 to port 1.
  Write8(address, value);
  // The idle loop clears a word here on each turn. Ending the slice skips turns that would do
  // nothing until the next interrupt; a byte write to this address does not end it.
  if ((address & 0xFFFFFF) == kIdleAddress) instance_->cpu_.EndSlice();
}
