/*
 * Runs the sound program on an emulated Z80 and carries its YM2151 accesses to the chip. Open
 * loads the program, maps memory, starts the CPU and registers the chip, in that order. Play then
 * talks to the program through the first byte of ram_, and chip timer events return through
 * OnTimer. The static bus handlers find the board through instance_ and do nothing while it is
 * null.
 */
#include "drivers/taito/daisenpuu_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

// The row names the board "daisenpu"; titles that spell it out reach it too.
constexpr const char* kSubtypes[] = {"daisenpu", "daisenpuu"};
constexpr int kOpmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {"taito", "daisenpu", {"DAISENPUU", "TWIN HAWK"}, {{"code", "program code"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"}}},
    {},
};

constexpr uint8_t kStopRunCodes[] = {6, 2, 3, 4, 5, 26, 24, 25};
constexpr uint16_t kOpmAddress = 0xE000;
constexpr uint16_t kOpmData = 0xE001;

}  // namespace

SS_BOARD_FACTORY(DaisenpuuDriver, "taito", kSubtypes, kRecords);

DaisenpuuDriver::DaisenpuuDriver()
    : Z80VectorBoard(kCpuClock),
      opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())) {}

// Compares the low byte alone, the part Play stores, so code 0x102 counts as 2.
bool DaisenpuuDriver::TakesStopRun(int code) {
  const uint8_t low = static_cast<uint8_t>(code);
  for (uint8_t c : kStopRunCodes)
    if (c == low) return true;
  return false;
}

bool DaisenpuuDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DAISENPUU", driver_cpu::kZ80, driver_cpu::kNone, "YM2151");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The first 32 KB of the 64 KB image are visible to the CPU; nothing is mapped at 0x8000-0xBFFF.
  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, program_},
      {0x4000, 0x7FFF, Z80MapRow::kRead, program_ + 0x4000},
      {0xC000, 0xDFFF, Z80MapRow::kData, ram_},
      {0xE000, 0xFFFF, Z80MapRow::kNone, nullptr, &DaisenpuuDriver::ReadHandler, &DaisenpuuDriver::WriteHandler},
  };
  StartZ80(rows);
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

  // Play also tests this buffer. A failed load returns before it is allocated, so after a failed
  // first Open no stop run touches the CPU.
  state_ = std::make_unique<uint8_t[]>(cpumem_state_size());
  std::memset(state_.get(), 0, cpumem_state_size());

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  task.AddChip(opm_.get());
  return true;
}

void DaisenpuuDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_.get(), id);
}

bool DaisenpuuDriver::Play(int code) {
  if (TakesStopRun(code) && state_) {
    // The program's stop handling runs first; what it leaves in the memory
    // environment (ports, banks) is undone, RAM and registers keep it.
    cpumem_save_state(state_.get());
    // At 4 MHz each run lasts 0.25 s: the first lets the polling loop meet 0xFE, the second
    // follows an interrupt. 0xFF is the opcode of RST 38h, which a Z80 in interrupt mode 0 would
    // execute.
    ram_[0] = kStopRunCode;
    cpu_.Execute(kStopRunCycles);
    vector_ = 0xFF;
    cpu_.PulseLine(0);
    cpu_.Execute(kStopRunCycles);
    cpumem_load_state(state_.get());
  }
  // Written after the restore, so the new code replaces 0xFE. Stop's own code, 254, is that same
  // byte and is not in the list, so it is stored without any runs.
  ram_[0] = static_cast<uint8_t>(code);
  return true;
}

uint32_t DaisenpuuDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0;
  address &= 0xFFFF;
  if (address == kOpmAddress || address == kOpmData) return instance_->opm_->Read(static_cast<int>(address & 1));
  return 0;
}

void DaisenpuuDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  address &= 0xFFFF;
  if (address == kOpmAddress || address == kOpmData)
    instance_->opm_->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}
