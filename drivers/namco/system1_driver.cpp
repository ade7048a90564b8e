/*
 * Runs a 6809 sound program against a YM2151 and a C30, and passes requests to it by storing bytes
 * in its RAM. The constructor creates both chips; Open loads the code, maps memory and handlers,
 * starts the processor and then starts the chips. Play writes straight into memory_, where the
 * program finds the request when it next looks. OnTimer drives the two interrupt lines, and the
 * optional S98 log receives YM2151 writes through OpmWrite.
 */
#include "drivers/namco/system1_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/namco/namco_opm.h"
#include "sound/chips/c30.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"system1"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "system1", {"NAMCO SYSTEM-1"}, {{"code", "program code"}}, {{"stop", 175, "stop code"}}},
    {},
};

// The C30's wave RAM and registers as the 6809 sees them.
constexpr int kWaveAreaSize = 0x500;
constexpr uint16_t kWaveRegisters = 0x5100;

}  // namespace

SS_BOARD_FACTORY(System1Driver, kTag, kSubtypes, kRecords);

System1Driver::System1Driver() : ssBoardDriver(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  wave_ = Own(new ssC30(ssC30::kC30Stereo));
}

bool System1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NAMCO SYSTEM1", driver_cpu::kM6809, driver_cpu::kNone, "YM2151", "C30");
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The option is cut to 8 bits, so Stop's call to Play takes the song branch whatever value was
  // configured. The default 0xAF equals the 175 in the record.
  if (config) stop_code_ = static_cast<uint8_t>(config->GetOption("stop", stop_code_));

  cpu_.ForgetLines();
  cpu_.InitWithAck(&m6809_info, &System1Driver::Acknowledge);
  cpumem_set_bus16_be();
  MapBank(0);
  cpumem_map_ram(0x5000, 0x54FF, memory_ + 0x5000);
  cpumem_map_ram(0x7000, 0x77FF, memory_ + 0x7000);
  cpumem_map_ram(0x8000, 0x9FFF, memory_ + 0x8000);
  cpumem_map_rom(0xC000, 0xFFFF, code_);
  cpumem_install_read(0x4000, 0x4001, &System1Driver::OpmRead);
  cpumem_install_write(0x4000, 0x4001, &System1Driver::OpmWrite);
  // These registers lie inside the RAM mapped at 0x5000. WaveWrite therefore stores the byte in
  // memory_ as well as passing it to the C30, so a later read finds it.
  cpumem_install_write(kWaveRegisters, kWaveRegisters + 0x3F, &System1Driver::WaveWrite);
  cpumem_install_write(0xC000, 0xC001, &System1Driver::BankWrite);
  StartCpu();

  memory_[0x5000] = 0xA6;
  memory_[0x7000] = 0xA6;

  timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);

  // Passing the release id lets OnTimer drop the FIRQ that the YM2151's timers raised.
  NamcoOpmStart(opm_, this, config, kBoardFmIrqRelease, 256);
  task.StartChip(wave_, 256, kWaveClock, memory_ + kWaveArea, kWaveAreaSize);
  s98_ = Own(NamcoOpmOpenLog(config, kS98TickId));
  return true;
}

// 0x0000-0x3FFF shows code bank `bank`. Bank values run to 15 but the code
// region holds eight banks: the value is taken modulo the region.
void System1Driver::MapBank(int bank) {
  // The region holds 0x20000 / 0x4000 = 8 banks, so the mask is 7: bank value 10 becomes bank 2,
  // at code offset 0x8000.
  bank_ = bank & (kCodeSize / kBankSize - 1);
  const uint8_t* base = code_ + kBankSize * bank_;
  cpumem_map_rom(0x0000, 0x3FFF, base);
}

void System1Driver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
      opm_->OnTimerA();
      cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_ASSERT);
      break;
    case kBoardFmTimerB:
      opm_->OnTimerB();
      cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_ASSERT);
      break;
    case kBoardFmIrqRelease:
      cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_CLEAR);
      break;
    case kIrqTimerId:
      // Asserted and cleared with no cycles run in between, unlike the FIRQ above, which stays up
      // until its release event.
      cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
      cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
      break;
    default:
      break;
  }
}

// Bits 8 to 15 choose the kind of request. Code 0x0012 is a song: 0x12 goes to 0x7100 and then the
// mark 0x40 to 0x7101. Code 0x0105 is an effect: the flag at 0x5245 becomes 1. The highest flag,
// 0x533F, still lies within the mapped RAM.
bool System1Driver::Play(int code) {
  const uint8_t low = static_cast<uint8_t>(code);
  if ((code & 0xFF00) == 0) {
    memory_[kSongRequest] = low;
    memory_[kSongRequest + 1] = kSongMark;
  } else {
    memory_[kEffectFlags + low] = 1;
  }
  if (s98_) s98_->Start();
  return true;
}

bool System1Driver::Stop() {
  if (s98_) s98_->Close();
  return Play(stop_code_);
}

uint32_t System1Driver::OpmRead(uint32_t address) {
  return instance_ ? instance_->opm_->Read(static_cast<int>(address & 1)) : 0;
}

void System1Driver::OpmWrite(uint32_t address, uint32_t value) {
  if (instance_) NamcoOpmWrite(instance_->opm_, instance_->s98_, address, value);
}

void System1Driver::WaveWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  instance_->memory_[a] = static_cast<uint8_t>(value);
  // The chip takes an offset, not an address: a write to 0x5105 reaches register 5.
  instance_->wave_->Write(a - kWaveRegisters, static_cast<uint8_t>(value));
}

void System1Driver::BankWrite(uint32_t, uint32_t value) {
  // The bank number sits in the high nibble: value 0x30 selects bank 3.
  if (instance_) instance_->MapBank(static_cast<int>((value >> 4) & 0x0F));
}

int System1Driver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}
