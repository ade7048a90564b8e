#include "drivers/taito/mmpanic_driver.h"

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
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"mmpanic", "funkyfig"};
constexpr int kOpllMix = 320;
constexpr int kPsgMix = 160;

#define MMPANIC_RECORD(subtype, title)                                                      \
  {"taito",                                                                                 \
   subtype,                                                                                 \
   {title},                                                                                 \
   {{"code", "program code"}, {"pcm", "pcm data"}},                                         \
   {{"opll_mix", kOpllMix, "YM2413 mixing level"}, {"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    MMPANIC_RECORD("mmpanic", "MONKEY MOLE PANIC"),
    MMPANIC_RECORD("funkyfig", "THE FIRST FUNKY FIGHTYER"),
    {},
};
#undef MMPANIC_RECORD

// Indexed by Game, so the order must match kSubtypes.
constexpr const char* kTitles[] = {"MM PANIC", "FF FIGHTER"};

constexpr uint8_t kLatchPorts[] = {0x00, 0x02};
constexpr uint8_t kOpllAddress = 0x08;
constexpr uint8_t kOpllData = 0x09;
constexpr uint8_t kPsgSelect = 0x0E;
constexpr uint8_t kPsgData = 0x0C;

}  // namespace

SS_BOARD_FACTORY_INDEXED(MmPanicDriver, "taito", kSubtypes, kRecords, 0);

MmPanicDriver::MmPanicDriver(int game)
    : Z80VectorBoard(kCpuClock),
      game_(static_cast<Game>(game)),
      program_(std::make_unique<uint8_t[]>(kProgramSize)),
      ram_(std::make_unique<uint8_t[]>(kRamSize)) {}

bool MmPanicDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[game_], driver_cpu::kZ80, driver_cpu::kNone, "YM2413", "AY-3-8910");
  // The "pcm" ROM is the main board's: nothing here plays it.
  const ssBoardRegion regions[] = {{"code", program_.get(), kProgramSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Offsets in both buffers equal Z80 addresses, which is why the RAM row adds 0x6000. These rows
  // show the Z80 only the first 64 KB of the 128 KB program buffer.
  const Z80MapRow rows[] = {
      {0x0000, 0x5FFF, Z80MapRow::kRom, program_.get()},
      {0x6000, 0x66FF, Z80MapRow::kData, ram_.get() + 0x6000},
      {0x8000, 0xFFFF, Z80MapRow::kRom, program_.get() + 0x8000},
  };
  StartZ80(rows, 0xFF, &MmPanicDriver::PortRead, &MmPanicDriver::PortWrite);
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

  const int opll_mix = ssBoardOptionOr(config, "opll_mix", kOpllMix);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  tick_ = OwnTimer(kTickId, kTickPeriod);

  opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, task.GetChipSettings()));
  task.StartChip(opll_, opll_mix, kOpllClock, false);
  psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
  task.StartChip(psg_, psg_mix, kPsgClock, 0, 0);

  // About 0.84 s of emulated time. PortWrite uses both chips without a null test, so they have to
  // exist before the program first runs.
  cpu_.Execute(kBootCycles);
  return true;
}

void MmPanicDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void MmPanicDriver::OnTimer(int id) {
  if (id != kTickId) return;
  vector_ = 0xFF;
  cpu_.PulseLine(0);
}

bool MmPanicDriver::Play(int code) {
  // The latch is filled before the NMI so that the program finds the new code. Only the low byte
  // is kept: 0x140 would act as 0x40, the stop code.
  latch_ = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint8_t MmPanicDriver::PortRead(uint16_t port) {
  if (!instance_) return 0;
  // A Z80 puts a register on the upper half of the address bus during port access, so only the low
  // byte names the port: 0x1202 is port 0x02.
  const uint8_t p = static_cast<uint8_t>(port);
  for (uint8_t latch_port : kLatchPorts)
    if (p == latch_port) return instance_->latch_;
  return 0;
}

void MmPanicDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  MmPanicDriver& d = *instance_;
  switch (static_cast<uint8_t>(port)) {
    case kOpllAddress:
    case kOpllData:
      d.opll_->Write(static_cast<uint8_t>(port), value);
      break;
    case kPsgSelect:
      // The two PSG ports both have bit 0 clear, and the higher one selects the register, so they
      // are translated to 0 and 1 instead of being passed on like the YM2413's.
      d.psg_->Write(0, value);
      break;
    case kPsgData:
      d.psg_->Write(1, value);
      break;
    default:
      break;
  }
}
