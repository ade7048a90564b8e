/*
 * Emulates a Z80 sound board on which a command travels through a one-byte latch that the program
 * polls. Play fills the latch, and ReadRam hands it over and empties it. Open builds the memory
 * and port maps, then the YM2203, and finally lets the program run through its start-up. RAM and
 * port bytes share the array io_, and the static handlers reach the board through instance_.
 */
#include "drivers/tatsumi/lockon_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "tatsumi";
constexpr const char* kSubtypes[] = {"lockon"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "lockon", {"LOCK-ON"}, {{"code", "program code"}},
     {{"opn_mix", 320, "YM2203(FM) mixing level"}, {"ssg_mix", 288, "YM2203(SSG) mixing level"}}},
    {},
};

constexpr int kOpnMix = 320, kSsgMix = 288;
constexpr uint16_t kCodeEnd = 0x6FFF;
constexpr uint16_t kIgnoredWrite = 0x7000;
constexpr uint16_t kZeroStart = 0x7400, kZeroEnd = 0x77FF;
constexpr uint16_t kRamStart = 0x7800, kRamEnd = 0x7FFF;
constexpr uint16_t kRamMirror = 0x8000, kRamMirrorEnd = 0x87FF;

// The program's reads of 0x7810 by where they are made from.
struct CheckAnswer {
  uint16_t pc;
  uint8_t value;
};
// Each pair is a program counter and the value 0x7810 gives there: a read made with the counter at
// 0x0A58 returns 4. From anywhere else it returns 0.
constexpr CheckAnswer kCheckAnswers[] = {{0x0A4C, 2}, {0x0A58, 4}, {0x0A67, 6}};

uint32_t ReadZero(uint32_t) { return 0; }
void IgnoreWrite(uint32_t, uint32_t) {}

}  // namespace

SS_BOARD_FACTORY(LockOnDriver, kTag, kSubtypes, kRecords);

LockOnDriver::LockOnDriver() : ssBoardDriver(kCpuClock) {}

bool LockOnDriver::Open(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &cpu_irq_ack_ff);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kCodeEnd, code_);
  cpumem_install_write(kIgnoredWrite, kIgnoredWrite, &IgnoreWrite);
  cpumem_install_read(kZeroStart, kZeroEnd, &ReadZero);
  cpumem_install_read(kRamStart, kRamEnd, &LockOnDriver::ReadRam);
  // Writes go straight into io_, but reads of the same range pass through ReadRam because two
  // addresses there have special answers. A byte the program writes to 0x7809 is therefore stored
  // without touching latch_.
  cpumem_install_write(kRamStart, kRamEnd, static_cast<void*>(io_ + kRamStart));
  // The mirror reads io_ directly: 0x8009 gives the stored byte of 0x7809 and does not empty the
  // latch.
  cpumem_install_read(kRamMirror, kRamMirrorEnd, static_cast<const void*>(io_ + kRamStart));
  cpumem_install_write(kRamMirror, kRamMirrorEnd, static_cast<void*>(io_ + kRamStart));
  cpumem_set_port_read(&LockOnDriver::PortRead);
  cpumem_set_port_write(&LockOnDriver::PortWrite);
  StartCpu();

  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "LOCK-ON", driver_cpu::kZ80, driver_cpu::kNone, "YM2203");
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, ssBoardOptionOr(config, "opn_mix", kOpnMix));
  opn_->SetVolume(1, 0, ssBoardOptionOr(config, "ssg_mix", kSsgMix));
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(opn_);

  // 40000 cycles are 10 ms at 4 MHz. The chip has to exist by now, since PortWrite would otherwise
  // store the start-up writes without passing them on.
  cpu_.Execute(kBootCycles);
  return true;
}

void LockOnDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool LockOnDriver::Play(int code) {
  // There is no queue: a second code sent before the program polls replaces the first. Code 0
  // looks the same as an empty latch, and 0x100 is cut to 0.
  latch_ = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool LockOnDriver::Stop() { return Play(kStopCode); }

uint32_t LockOnDriver::ReadRam(uint32_t address) {
  if (!instance_) return 0;
  LockOnDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == kLatch) {
    const uint8_t code = d.latch_;
    d.latch_ = 0;
    return code;
  }
  if (a == kCheck) {
    const int64_t pc = d.cpu_.GetRegister(Z80_PC);
    for (const CheckAnswer& c : kCheckAnswers)
      if (pc == c.pc) return c.value;
    return 0;
  }
  return d.io_[a];
}

uint8_t LockOnDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  // Only the low half of the port number counts, because the Z80 places a register on the upper
  // half during port access: 0x1201 is port 1.
  const uint8_t p = port & 0xFF;
  if (p < 2) return instance_->opn_ ? instance_->opn_->Read(p) : 0;
  // Other ports return the last byte written to them. They use io_ from 0x02 to 0xFF, well clear
  // of the RAM bytes at 0x7800.
  return instance_->io_[p];
}

void LockOnDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = port & 0xFF;
  instance_->io_[p] = value;
  if (p < 2 && instance_->opn_) instance_->opn_->Write(p, value);
}
