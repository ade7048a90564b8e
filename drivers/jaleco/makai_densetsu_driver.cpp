/*
 * Runs a Z80 board whose program, work RAM and code latch all live in image_, indexed directly by
 * Z80 address. Open loads that image, maps it, attaches the YM2203 and runs the program briefly.
 * From then on Play stores a code in the latch byte, the program reads it through PageRead, and
 * its port writes reach the chip. Timer events from the chip come back through OnTimer as the
 * CPU's interrupt line.
 */
#include "drivers/jaleco/makai_densetsu_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"lomakai"};
constexpr int kOpnMix = 256;
constexpr int kClassicEngine = 1;

const ssDriverTypeRecord kRecords[] = {
    {"jaleco", "lomakai", {"MAKAI DENSETSU"}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(MakaiDensetsuDriver, "jaleco", kSubtypes, kRecords);


bool MakaiDensetsuDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MakaiDensetsu", driver_cpu::kZ80, driver_cpu::kNone, "YM2203");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, image_},
      {0xC000, 0xC7FF, Z80MapRow::kRam, image_ + 0xC000},
      {0xE000, 0xEFFF, Z80MapRow::kNone, nullptr, &MakaiDensetsuDriver::PageRead, &MakaiDensetsuDriver::PageWrite},
  };
  // The port handlers are in place before the chip is created, which is why they test opn_ for
  // null.
  StartZ80(rows, 0xFF, &MakaiDensetsuDriver::PortRead, &MakaiDensetsuDriver::PortWrite);

  opn_ = Own(ssYM2203::Create(kTimerA, kTimerB, 1, true, false, kClassicEngine, task.GetChipSettings()));
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  task.AddChip(opn_);

  // 30000 cycles at 3 MHz are 10 ms of board time.
  cpu_.Execute(kBootCycles);
  return true;
}

// Either timer raises the line, and it stays raised until the chip reports its release through the
// target set in Open. Without the release the Z80 would go on seeing the interrupt as pending.
void MakaiDensetsuDriver::OnTimer(int id) {
  if (id == kTimerA || id == kTimerB) cpu_.SetLine(0, CPU_LINE_ASSERT);
  else if (id == kRelease) cpu_.SetLine(0, CPU_LINE_CLEAR);
}

bool MakaiDensetsuDriver::Play(int code) {
  // Only the low byte is kept. Stop uses this path with code 0.
  image_[kLatch] = static_cast<uint8_t>(code);
  return true;
}

uint32_t MakaiDensetsuDriver::PageRead(uint32_t address) {
  return instance_ ? instance_->image_[static_cast<uint16_t>(address)] : 0xFF;
}

// The program can write this page too, so a write to 0xE000 replaces the code that Play left
// there.
void MakaiDensetsuDriver::PageWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->image_[static_cast<uint16_t>(address)] = static_cast<uint8_t>(value);
}

// Port 0 reads the chip's status; every other port reads back what was last
// written to it.
uint8_t MakaiDensetsuDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 0 && instance_->opn_) return instance_->opn_->Read(0);
  return instance_->ports_[p];
}

void MakaiDensetsuDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 1 && instance_->opn_) instance_->opn_->Write(p, value);
  // Bytes for the chip are stored here as well, so a read of port 1 returns the last one written.
  instance_->ports_[p] = value;
}
