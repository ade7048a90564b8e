/*
 * Runs a Z80 with a YM3438 on ports 0 to 3 and an X1-010 in the top 4 KB of memory. Play puts a
 * code in ports_, where PortRead finds it, and pulses the IRQ. The YM3438's timers come in through
 * OnTimer and become NMIs while nmi_enabled_ is set, a flag the program controls through
 * PortWrite. Update drives the processor forward by one step of time.
 */
#include "drivers/banpresto/utoukon_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/x1_010.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "banpresto";
constexpr const char* kSubtypes[] = {"utoukond"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "utoukond",
        {"ULTRA TOUKON DENSETU"},
        {{"code", "program code"}, {"pcm", "PCM data"}},
        {{"fm_mix", 128, "YM3438 mixing level"}, {"pcm_mix", 592, "X1-010 mixing level"}},
    },
    {},
};

constexpr int kClassicEngine = 1;
constexpr uint16_t kX1Base = 0xF000;

}  // namespace

SS_BOARD_FACTORY(UtoukonDriver, kTag, kSubtypes, kRecords);

UtoukonDriver::UtoukonDriver() : ssBoardDriver(kCpuClock) {
  opn2_ = Own(ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM3438, kClassicEngine, ssTaskChipSettings(), ssYM2612::kPlain));
  x1_ = Own(new ssX1_010());
}

bool UtoukonDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ULTRA TOUKON", driver_cpu::kZ80, driver_cpu::kNone, "YM3438", "X1-010");
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 128);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 592);

  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, true},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &UtoukonDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xDFFF, code_.get());
  // RAM sits in image_ at its own address, apart from the ROM in code_; WriteHandler indexes the
  // array the same way.
  uint8_t* ram = image_.get() + 0xE000;
  cpumem_map_code_ram(0xE000, 0xEFFF, ram);
  cpumem_install_read(kX1Base, 0xFFFF, &UtoukonDriver::ReadHandler);
  cpumem_install_write(kX1Base, 0xFFFF, &UtoukonDriver::WriteHandler);
  cpumem_set_port_read(&UtoukonDriver::PortRead);
  cpumem_set_port_write(&UtoukonDriver::PortWrite);
  StartCpu();

  opn2_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
  opn2_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn2_->SetVolume(0, 0, fm_mix);
  task.AddChip(opn2_);

  task.StartChip(x1_, pcm_mix, kX1Clock, pcm_.get(), kPcmSize, 0);

  // Both chips are started by now, as the program may write to them during this run of 2.5 ms.
  cpu_.Execute(kBootCycles);
  return true;
}

void UtoukonDriver::Update(double step_seconds, double) {
  // Rounds to the nearest cycle: a step of 1/44100 s is 90.7 cycles and runs 91. The remainder is
  // not carried over.
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

// The timers reach the NMI only while the program enables it; with the
// enable off the line is not touched at all.
void UtoukonDriver::OnTimer(int id) {
  // An overflow that comes while the enable is off is lost, not kept for later.
  if (!nmi_enabled_) return;
  // The Z80 takes an NMI on the edge, so the line has to fall before another overflow can count.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  else if (id == kBoardFmIrqRelease) cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

bool UtoukonDriver::Play(int code) {
  // The code has to be in the port before the interrupt; only its low byte is kept, so 0x105
  // arrives as 0x05.
  ports_[kCodePort] = static_cast<uint8_t>(code);
  vector_ = 0xFF;
  cpu_.PulseLine(0);
  return true;
}

bool UtoukonDriver::Stop() { return Play(1); }

uint32_t UtoukonDriver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->x1_->Read((address & 0xFFFF) - kX1Base) : 0xFF;
}

void UtoukonDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // This copy serves GetImage; the program's own reads go to the chip.
  instance_->image_[a] = static_cast<uint8_t>(value);
  instance_->x1_->Write(a - kX1Base, static_cast<uint8_t>(value));
}

uint8_t UtoukonDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  return p <= 3 ? instance_->opn2_->Read(p) : instance_->ports_[p];
}

// Timer A's high byte written through the first register bank is lowered
// by 16; the second bank's ports pass everything unchanged.
void UtoukonDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  UtoukonDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  switch (p) {
    case 0:
      // The register number and its data come in two writes, so port 1 needs to know which
      // register was last selected.
      d.register_latch_ = value;
      d.opn2_->Write(0, value);
      break;
    case 1:
      // The high byte holds bits 9 to 2 of a 10-bit count N, and the period is 1024 - N steps:
      // 0xC8 becomes 0xB8, which lowers N by 64 and makes the period 64 steps longer.
      if (d.register_latch_ == kTimerAHigh) value = static_cast<uint8_t>(value - kTimerAAdjust);
      d.opn2_->Write(1, value);
      break;
    case 2:
    case 3: d.opn2_->Write(p, value); break;
    case kNmiEnablePort: d.nmi_enabled_ = (value & kNmiEnableBit) != 0; break;
    default: break;
  }
  d.ports_[p] = value;
}

int UtoukonDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
