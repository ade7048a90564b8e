/*
 * Emulates a Z80 board with a YM3812 and two DACs in two memory layouts. The constructor makes the
 * FM chip and the interrupt timer; Open loads and maps the program, starts the chips and runs a
 * boot stretch. From then on Play puts a code in the latch, the program reads it through PortRead,
 * and its writes to ports 0 and 1 go to both the FM chip and the log. The static handlers find the
 * board through instance_.
 */
#include "drivers/nichibutsu/crazyclimber2_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "nichibutsu";
// Variant numbers are the index.
constexpr const char* kSubtypes[] = {"cclimbr2", "terraf"};

constexpr int kOplMix = 336;
constexpr int kDacMix = 256;
constexpr int kBothSides = 0x100;
constexpr int kOplRealChip = 1;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "cclimbr2",
     {"CRAZY CLIMBER2", "CHOUJI MEIKYUU LEGION"},
     {{"code", "program code"}},
     {{"opl_mix", kOplMix, "YM3812 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {kTag,
     "terraf",
     {"TERRA FORCE", "KODURE OOKAMI", "ARMED FORMATION", "TATAKAE! BIG FIGHTER"},
     {{"code", "program code"}},
     {{"opl_mix", kOplMix, "YM3812 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

// Where the program ends and RAM starts, by variant.
constexpr uint16_t kRamStart[] = {0xC000, 0xF800};

}  // namespace

SS_BOARD_FACTORY_INDEXED(CrazyClimber2Driver, kTag, kSubtypes, kRecords, 0);

// opl_ is set from construction on, which is why OnTimer and PortWrite use it without a null
// check.
CrazyClimber2Driver::CrazyClimber2Driver(int variant)
    : NichibutsuFmDacBoard(kCpuClock), variant_(variant), opl_(Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, kBothSides))) {
  MakeIrqTimer(kIrqTimerId);
}

bool CrazyClimber2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kCrazyClimber2 ? "CRAZY CLIMBER2" : "TERRA FORCE", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "DAC x2");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // One boundary splits the whole map: 0xC000 gives 48 KB of ROM and 16 KB of RAM, 0xF800 leaves 2
  // KB of RAM. The RAM is mapped as code RAM, so the program may also run from it.
  const uint16_t ram = kRamStart[variant_];
  vector_ = 0xFF;
  cpu_.Init(&z80_info, &CrazyClimber2Driver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, ram - 1, image_);
  cpumem_map_code_ram(ram, 0xFFFF, image_ + ram);
  cpumem_set_port_read(&CrazyClimber2Driver::PortRead);
  cpumem_set_port_write(&CrazyClimber2Driver::PortWrite);
  StartCpu();

  task.StartChip(opl_, opl_mix, kFmClock, kOplRealChip);
  OpenLog(config, kS98TickId, S98Writer::kYM3812, "cclimbr2");
  AddDacs(dac_mix);
  ssBoardArmTimer(*irq_timer_, kIrqPeriod);
  // One emulated second at kCpuClock, run last so that the program's first register writes find
  // the chips and the log ready.
  cpu_.Execute(kBootCycles);
  return true;
}

void CrazyClimber2Driver::OnTimer(int id) {
  if (id == kBoardFmTimerA) opl_->OnTimerA();
  if (id == kBoardFmTimerB) opl_->OnTimerB();
  if (id == kIrqTimerId) PulseIrq();
}

bool CrazyClimber2Driver::Play(int code) {
  // No interrupt is raised here: the code waits until the program reads the port, and a second
  // code before that replaces it.
  ports_[kLatchPort] = LatchByte(code);
  if (s98_) s98_->Start();
  return true;
}

bool CrazyClimber2Driver::Stop() {
  // Play starts the log whenever s98_ is set, so the log is closed before the stop code goes
  // through it.
  CloseLog();
  return Play(kStopCode);
}

int CrazyClimber2Driver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}

uint8_t CrazyClimber2Driver::PortRead(uint16_t port) {
  return instance_ ? instance_->ReadPort(port & 0xFF, 0xFF) : 0xFF;
}

void CrazyClimber2Driver::PortWrite(uint16_t port, uint8_t value) {
  CrazyClimber2Driver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  if (p <= 1) {
    d->opl_->Write(p, value);
    d->LogFm(p, value);
  }
  d->WritePort(p, value);
}
