#include "drivers/jaleco/tetrisp2_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ymz280b.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "jaleco";
constexpr const char* kSubtypes[] = {"tetrisp2"};
constexpr int kPcmMix = 256;
constexpr uint32_t kYmzClock = 16934400;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "tetrisp2", {"TETRIS PLUS 2"}, {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"pcm_mix", kPcmMix, "YMZ280B mixing level"}}},
    {},
};

// The command loop written over the game's main loop at 0x2492: call the
// game's sound start (0x1D67A), enable interrupts, then wait on the flag
// word at 0x8F0000 (clearing it while it is 0 ends the slice); for a code
// below 0xC4 call the game's routines at 0x1D74A and 0x1D28C.
constexpr uint8_t kPatch[48] = {0x4E, 0xB9, 0x00, 0x01, 0xD6, 0x7A, 0x46, 0xFC, 0x20, 0x00, 0x45, 0xF9,
                                0x00, 0x8F, 0x00, 0x00, 0x4A, 0x52, 0x66, 0x04, 0x42, 0x52, 0x60, 0xF8,
                                0x32, 0x2A, 0x00, 0x02, 0xB2, 0x3C, 0x59, 0xC4, 0x64, 0x0C, 0x4E, 0xB9,
                                0x00, 0x01, 0xD7, 0x4A, 0x4E, 0xB9, 0x00, 0x01, 0xD2, 0x8C, 0x60, 0xE0};

}  // namespace

SS_BOARD_FACTORY(TetrisPlus2Driver, kTag, kSubtypes, kRecords);

TetrisPlus2Driver::TetrisPlus2Driver()
    : ssBoardDriver(kCpuClock),
      ymz_(Own(new ssYMZ280B())), frame_(OwnTimer(kFrameTimerId, 1.0 / 60.0)), code_(kCodeSize), pcm_(kPcmSize), work_(kWorkSize) {}

bool TetrisPlus2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TETRIS PLUS 2", driver_cpu::kM68000, driver_cpu::kNone, "YMZ280B");
  // Title lists written when the row named the level "pcm" still set it.
  const int pcm_mix = config ? config->GetOption("pcm_mix", config->GetOption("pcm", kPcmMix)) : kPcmMix;

  // The program is kept as two byte lanes: an item's byte i lands at its
  // offset + 2i (offsets 0 and 1 give the lanes), never past the region.
  const ssBoardRegion regions[] = {
      {"code", code_.data(), code_.size(), false, false, ssBoardSpread::kAlternate},
      {"pcm", pcm_.data(), pcm_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  std::memcpy(code_.data() + kPatchAddress, kPatch, sizeof(kPatch));

  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kCodeSize - 1, code_.data());
  cpumem_map_code_ram(kWorkStart, kWorkStart + kWorkSize - 1, work_.data());
  cpumem_install_read8(kIoStart, kIoEnd, &TetrisPlus2Driver::Read);
  cpumem_install_read16(kIoStart, kIoEnd, &TetrisPlus2Driver::Read);
  cpumem_install_write8(kIoStart, kIoEnd, &TetrisPlus2Driver::Write);
  cpumem_install_write16(kIoStart, kIoEnd, &TetrisPlus2Driver::Write);
  StartCpu();

  task.StartChip(ymz_, pcm_mix, kYmzClock, pcm_.data(), kPcmSize, nullptr);
  return true;
}

void TetrisPlus2Driver::OnTimer(int id) {
  if (id == kFrameTimerId) cpu_.SetLine(kFrameLevel, CPU_LINE_HOLD);
}

bool TetrisPlus2Driver::Play(int code) {
  flag_ = 1;
  command_ = static_cast<uint16_t>(code & 0xFF);
  return true;
}

bool TetrisPlus2Driver::Stop() { return Play(0); }

uint32_t TetrisPlus2Driver::Read(uint32_t address) {
  TetrisPlus2Driver* d = instance_;
  if (!d) return 0;
  if (address - kIoStart < 4) return d->ymz_->Read(address & 3) & 0xFF;
  if (address == kFlagAddress) {
    const uint16_t flag = d->flag_;
    d->flag_ = 0;
    return flag;
  }
  if (address == kCodeAddress) return d->command_;
  return 0;
}

void TetrisPlus2Driver::Write(uint32_t address, uint32_t value) {
  TetrisPlus2Driver* d = instance_;
  if (!d) return;
  if (address - kIoStart < 4)
    d->ymz_->Write((address >> 1) & 1, static_cast<uint8_t>(value));
  else if (address == kFlagAddress)
    d->cpu_.EndSlice();  // the idle loop: the rest of the slice is not run
}
