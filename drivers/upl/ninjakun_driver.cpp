/*
 * Runs the sound programs of two related boards on a Z80 with two AY-3-8910 objects; variant_
 * selects the chip clock, the memory map, the patches and where a code is placed. image_ is both
 * program and RAM, so Play and Stop write the request straight into it. Open has to load the image
 * before patching it, and patch it before the CPU first runs. The chips are created ahead of that
 * run, so start-up writes reach them.
 */
#include "drivers/upl/ninjakun_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"ninjakun", "raiders5"};
constexpr int kPsgMix = 80;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "ninjakun",
     {"NINJAKUN"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {kTag,
     "raiders5",
     {"RAIDERS 5"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

// What differs between the two boards.
struct Board {
  const char* title;
  uint32_t psg_clock;
  uint16_t fetch_end;    // opcodes from the image up to here
  uint16_t handler_end;  // chip and status handlers from 0x8000 up to here
  uint16_t ram_start;    // the image read and written at its address from here
};
// Entry 0 is a blank, because the variants count from 1 and variant_ is used as the index
// unchanged.
constexpr Board kBoards[3] = {
    {},
    {"NINJA KUN", 3000000, 0x1FFF, 0xA003, 0xD000},
    {"RAIDERS5", 1500000, 0x3FFF, 0x8003, 0xA000},
};

// The program's waits on the rest of the board, taken out.
struct Patch {
  uint16_t address;
  uint8_t value;
};
// 0xC9 is RET, so a call to either address returns at once.
constexpr Patch kNinjaKunPatches[] = {{0x0140, 0xC9}, {0x0390, 0xC9}};
// 0x00 is NOP: two bytes in a row are blanked at each of two places, and execution runs on through
// them.
constexpr Patch kRaiders5Patches[] = {{0x0105, 0x00}, {0x0106, 0x00}, {0x019D, 0x00}, {0x019E, 0x00}};

}  // namespace

SS_BOARD_FACTORY_INDEXED(NinjaKunDriver, kTag, kSubtypes, kRecords, 1);

bool NinjaKunDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrict)) return false;
  const Board& board = kBoards[variant_];
  if (info) {
    info->SetChipNames("AY-3-8910 x2", "", "");
    info->SetTitle(board.title);
  }
  // "psg1_mix" is the level of the chip at 0x8002, "psg2_mix" of the one at
  // 0x8000.
  const char* mixes[2] = {"psg2_mix", "psg1_mix"};
  // Chip 1 is created and started first, which puts the chips in the order of the option names,
  // psg1_mix before psg2_mix.
  for (int k : {1, 0}) {
    const int level = ssBoardOptionOr(config, mixes[k], kPsgMix);
    psg_[k] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    task.StartChip(psg_[k], level, board.psg_clock, 0, 0);
  }

  cpu_.Init(&z80_info, &NinjaKunDriver::AcknowledgeIrq);
  // Fetches, reads and writes have separate rows because their ranges differ: on Ninja Kun opcodes
  // come from below 0x2000, while data reads reach 0x7FFF. Its handler range runs to 0xA003 to
  // take in the status bytes; on Raiders 5 it ends at 0x8003, and 0xA000 is already RAM.
  const Z80MapRow rows[] = {
      {0x0000, board.fetch_end, Z80MapRow::kFetch, image_},
      {0x0000, 0x7FFF, Z80MapRow::kRead, image_},
      {0x2000, 0x7FFF, Z80MapRow::kWrite, image_ + 0x2000},
      {0x8000, board.handler_end, Z80MapRow::kNone, nullptr, &NinjaKunDriver::HandlerRead,
       &NinjaKunDriver::HandlerWrite},
      {board.ram_start, 0xFFFF, Z80MapRow::kData, image_ + board.ram_start},
  };
  MapZ80(rows, std::size(rows));
  PatchProgram();
  cpu_.Reset();
  opened_ = true;
  // One second of program time at 3 MHz. The timer is created afterwards, so it raises no IRQ
  // during the start-up.
  cpu_.Execute(kBootCycles);

  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
  return true;
}

void NinjaKunDriver::PatchProgram() {
  if (variant_ == kNinjaKun)
    for (const Patch& p : kNinjaKunPatches) image_[p.address] = p.value;
  else
    for (const Patch& p : kRaiders5Patches) image_[p.address] = p.value;
}

void NinjaKunDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

bool NinjaKunDriver::Play(int code) {
  // Each address lies in its board's RAM: 0xE000 and 0xE001 are above 0xD000, and 0xA480 is above
  // 0xA000. Ninja Kun takes two bytes, a zero followed by the code.
  if (variant_ == kNinjaKun) {
    image_[0xE000] = 0;
    image_[0xE001] = static_cast<uint8_t>(code);
  } else {
    image_[0xA480] = static_cast<uint8_t>(code);
  }
  return true;
}

bool NinjaKunDriver::Stop() { return Play(0); }

// 0xA000-0xA002 stand for the main board's status: the program finds it
// ready (2 at 0xA002) whatever was written there.
uint32_t NinjaKunDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  // Only the odd chip addresses read a chip; 0x8000 and 0x8002 fall to the default and give 0xFF.
  switch (static_cast<uint16_t>(address)) {
    case 0x8001:
      return instance_->psg_[0] ? instance_->psg_[0]->Read() : 0xFF;
    case 0x8003:
      return instance_->psg_[1] ? instance_->psg_[1]->Read() : 0xFF;
    case 0xA000:
    case 0xA001:
      return 0;
    case 0xA002:
      return 2;
    default:
      return 0xFF;
  }
}

void NinjaKunDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // The handler range of Ninja Kun goes on past the chips, so writes to the status addresses end
  // here without effect.
  if (a < 0x8000 || a > 0x8003) return;
  // Bit 1 of the address picks the chip and bit 0 its register select or data: 0x8003 is chip 1,
  // data, and 0x8000 is chip 0, select.
  if (ssAY8910* psg = instance_->psg_[(a >> 1) & 1]) psg->Write(a & 1, static_cast<uint8_t>(value));
}
