/*
 * Runs the Z80 sound programs of two boards, one with a YM2151 and one with a YM3526 and an
 * AY-3-8910. Open picks clock, memory map, chips and latch address by variant. Play sends no
 * interrupt: it stores the code at latch_ in io_, the array that also backs the RAM and the
 * handler's plain reads, and the program has to look there. Update advances the Z80, and OnTimer
 * carries the YM3526's interrupts.
 */
#include "drivers/suna/suna16_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "suna";
constexpr const char* kSubtypes[] = {"suna16", "bestbest"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "suna16",
     {"ULTRA BALLOON", "BACK STREET SOCCER"},
     {{"code", "program code"}},
     {{"opm_mix", 160, "YM2151 mixing level"}, {"init_code", 0, "Initialize sound code"}}},
    {kTag,
     "bestbest",
     {"BEST OF BEST"},
     {{"code", "program code"}},
     {{"opl_mix", 256, "YM3526 mixing level"}, {"psg_mix", 96, "AY-3-8910 mixing level"}}},
    {},
};

// Until a program is loaded over it: DI / HALT / JR $.
constexpr uint8_t kIdleProgram[] = {0xF3, 0x76, 0x18, 0xFE};

// Best of Best's YM3526: timers 2 and 3, the release of its interrupt 4.
constexpr int kOplTimerA = 2;
constexpr int kOplTimerB = 3;
constexpr int kOplRelease = 4;

}  // namespace

SS_BOARD_FACTORY_INDEXED(SunA16Driver, kTag, kSubtypes, kRecords, 0);

// The base class gets a clock of 0.0 because the rate depends on the variant; Open sets clock_,
// and Update runs the Z80 by that.
SunA16Driver::SunA16Driver(int variant) : Z80VectorBoard(0.0), variant_(variant) {
  std::copy(std::begin(kIdleProgram), std::end(kIdleProgram), code_.get());
}

bool SunA16Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool best = variant_ == kBestOfBest;
  ssBoardDescribe(task.GetDriverInfo(), "SUNA16", driver_cpu::kZ80, driver_cpu::kNone, best ? "YM3526" : "YM2151",
                  best ? "AY-3-8910" : "");
  clock_ = best ? kBestOfBestClock : kSunA16Clock;

  const ssBoardRegion regions[] = {{"code", code_.get(), kImageSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &SunA16Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  const uint16_t code_end = best ? 0xBFFF : 0xEFFF;
  const uint16_t ram = best ? 0xE000 : 0xF000;
  cpumem_map_rom(0x0000, code_end, code_.get());
  // io_ is indexed by the full Z80 address, so the 2 KB of RAM sit in it at the offset where the
  // program sees them.
  cpumem_map_ram(ram, ram + 0x7FF, io_.get() + ram);
  if (best) {
    cpumem_install_read(0xF800, 0xF800, &SunA16Driver::ReadHandler);
    cpumem_install_write(0xC000, 0xC003, &SunA16Driver::WriteHandler);
    // WriteHandler has no case for 0xF000 on this board, so writes there are dropped.
    cpumem_install_write(0xF000, 0xF000, &SunA16Driver::WriteHandler);
  } else {
    cpumem_install_read(0xF800, 0xFC00, &SunA16Driver::ReadHandler);
    cpumem_install_write(0xF800, 0xFC00, &SunA16Driver::WriteHandler);
  }
  StartCpu();

  if (best) {
    opl_ = Own(new ssYM3526(kOplTimerA, kOplTimerB));
    opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate());
    // The chip reports the release of its interrupt to OnTimer as id 4. Nothing else here clears
    // the line, so without this call it would stay up after the first expiry.
    opl_->SetIrqTarget(this, kOplRelease);
    opl_->SetVolume(0, 0, ssBoardOptionOr(config, "opl_mix", 256));
    task.AddChip(opl_);
    const int psg_mix = ssBoardOptionOr(config, "psg_mix", 96);
    psg_ = Own(ssAY8910::Create(0, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    for (int output = 0; output < 3; ++output) psg_->SetVolume(output, 0, psg_mix);
    task.AddChip(psg_);
    latch_ = kBestOfBestLatch;
  } else {
    opm_ = Own(ssYM2151::Create(2, 3, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
    task.StartChip(opm_, ssBoardOptionOr(config, "opm_mix", 160), kOpmClock);
    // Its expiries do nothing but bound every Update step.
    pace_ = OwnTimer(kPaceTimerId, kPacePeriod);
  }
  // Needs the final latch_, so it follows the branches above. The option is read for both boards,
  // though only the "suna16" record lists it; without it the latch starts at 0.
  io_[latch_] = static_cast<uint8_t>(ssBoardOptionOr(config, "init_code", 0));
  return true;
}

void SunA16Driver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, clock_);
}

// Only Best of Best's YM3526 interrupts the Z80.
void SunA16Driver::OnTimer(int id) {
  // opl_ is made only for Best of Best, so this test also guards the chip calls below.
  if (variant_ != kBestOfBest) return;
  if (id == kOplTimerA) {
    opl_->OnTimerA();
    // The line is a level, not a pulse: a second expiry before the release changes nothing, and
    // one release drops it for both timers.
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else if (id == kOplTimerB) {
    opl_->OnTimerB();
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else if (id == kOplRelease) {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  }
}

bool SunA16Driver::Play(int code) {
  // Only the low 8 bits count, so 0x101 is sent as 0x01.
  io_[latch_] = static_cast<uint8_t>(code);
  return true;
}

bool SunA16Driver::Stop() { return Play(0); }

uint32_t SunA16Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (instance_->opm_ && (a == 0xF800 || a == 0xF801)) return instance_->opm_->Read(a & 1);
  return instance_->io_[a];
}

void SunA16Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SunA16Driver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  // opm_ serves as the board test. When it is null, opl_ and psg_ are used unchecked, so the Z80
  // must not run before Open has made the chips.
  if (d.opm_) {
    if (a == 0xF800 || a == 0xF801) d.opm_->Write(a & 1, v);
  } else if (a == 0xC000 || a == 0xC001) {
    d.opl_->Write(a & 1, v);
  } else if (a == 0xC002 || a == 0xC003) {
    d.psg_->Write(a & 1, v);
  }
}
