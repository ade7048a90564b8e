/*
 * Runs a Z80 sound program that polls a RAM byte for its codes and plays through three PSGs. The
 * constructor creates the chips; Open loads the image, maps memory, starts the chips and runs a
 * short boot. Play stores a code in image_, and Stop clears it and resets the CPU. PsgAt decodes
 * the page for both bus handlers, which fall back to image_ for the rest.
 */
#include "drivers/jaleco/fieldcombat_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"fcombat"};
constexpr int kPsgMix = 192;
constexpr int kYM2149 = 1;
constexpr int kFmsynEngine = 0;

const ssDriverTypeRecord kRecords[] = {
    {"jaleco", "fcombat", {"FIELD COMBAT"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "YM2149 mixing level"}}},
    {},
};

constexpr double kIdlePeriod = 1.0 / 600.0;
// Offsets in a PSG's page: the data read, the data write, the register
// select.
constexpr uint16_t kReadData = 1;
// These two do not match the chip's own offsets; HandlerWrite translates them.
constexpr uint16_t kWriteData = 2;
constexpr uint16_t kSelect = 3;

}  // namespace

SS_BOARD_FACTORY(FieldCombatDriver, "jaleco", kSubtypes, kRecords);

FieldCombatDriver::FieldCombatDriver() : Z80VectorBoard(kCpuClock) {
  for (int n = 0; n < kPsgs; ++n) psg_[n] = Own(ssAY8910::Create(kYM2149, kFmsynEngine, n + 1, ssTaskChipSettings()));
}


bool FieldCombatDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "FIELD COMBAT", driver_cpu::kZ80, driver_cpu::kNone, "YM2149 x3");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  // The latch at 0x6000 lies inside the RAM row, so the program's polling needs no handler.
  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, image_},
      {0x4000, 0x7FFF, Z80MapRow::kRam, image_ + 0x4000},
      {0x8000, 0xCFFF, Z80MapRow::kNone, nullptr, &FieldCombatDriver::HandlerRead, &FieldCombatDriver::HandlerWrite},
  };
  StartZ80(rows, 0xFF, &FieldCombatDriver::PortRead, &FieldCombatDriver::PortWrite);

  idle_ = OwnTimer(kIdleTimerId, kIdlePeriod);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  for (ssAY8910* psg : psg_) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  // About 9 ms at 3.328 MHz. The chips are started first, so register writes made while booting
  // reach them.
  cpu_.Execute(kBootCycles);
  return true;
}

bool FieldCombatDriver::Play(int code) {
  // One byte is kept, and it remains until the next Play or Stop, or until the program overwrites
  // it.
  image_[kLatch] = static_cast<uint8_t>(code);
  return true;
}

bool FieldCombatDriver::Stop() {
  // The latch is cleared before the reset because memory is not wiped here: the restarted program
  // would otherwise find the old code and could play it again.
  image_[kLatch] = 0;
  cpu_.Reset();
  return true;
}

ssAY8910* FieldCombatDriver::PsgAt(uint16_t address) const {
  // The top four address bits pick the chip: 0xA003 gives psg_[1], while 0x9001 gives null.
  switch (address & 0xF000) {
    case 0x8000: return psg_[0];
    case 0xA000: return psg_[1];
    case 0xC000: return psg_[2];
    default: return nullptr;
  }
}

uint32_t FieldCombatDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  // Both tests must pass: 0x8001 reads the first PSG, but 0x9001 has the right offset and no chip,
  // so it reads image_.
  if ((a & 0x0FFF) == kReadData)
    if (ssAY8910* psg = instance_->PsgAt(a)) return psg->Read();
  return instance_->image_[a];
}

void FieldCombatDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  const uint16_t offset = a & 0x0FFF;
  // Offset 2 becomes chip offset 1 and offset 3 becomes chip offset 2: a write to 0xC002 reaches
  // the third PSG as Write(1, data).
  if (offset == kWriteData || offset == kSelect)
    if (ssAY8910* psg = instance_->PsgAt(a)) psg->Write(offset == kWriteData ? 1 : 2, data);
  // Chip writes are stored as well, so 0x8003 reads back the last value written to it.
  instance_->image_[a] = data;
}

uint8_t FieldCombatDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

// Ports act as 256 bytes of plain storage: a read returns the last value written to the same low
// byte.
void FieldCombatDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
