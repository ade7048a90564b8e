#include "drivers/alpha/alpha68k_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "alpha";
constexpr const char* kSubtypes[] = {"68k2"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "68k2",
     {"ALPHA 68K-II SYSTEM"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", 166, "YM2203 mixing level"},
      {"opll_mix", 256, "YM2413 mixing level"},
      {"pcm_mix", 384, "DAC mixing level"}}},
    {},
};

// Used when the config gives no level; kRecords lists the same numbers as option defaults, so
// change both together.
constexpr int kOpnMix = 166;
constexpr int kOpllMix = 256;
constexpr int kPcmMix = 384;
// In interrupt mode 0 this byte acts as RST 38h (0xFF & 0x38 = 0x38), the address mode 1 calls
// anyway.
constexpr int kVectorFF = 0xFF;
constexpr int kRealChip = 1;
// Timer ids: the NMI timer, the YM2203's timers A and B, and the release of
// its interrupt.
constexpr int kNmiTimerId = 1;
constexpr int kOpnTimerA = 2;
constexpr int kOpnTimerB = 3;
constexpr int kOpnIrqRelease = 4;
// Ports.
constexpr uint8_t kPortCode = 0x00;
constexpr uint8_t kPortDac = 0x08;
constexpr uint8_t kPortBank = 0x0E;

}  // namespace

SS_BOARD_FACTORY(Alpha68kDriver, kTag, kSubtypes, kRecords);

Alpha68kDriver::Alpha68kDriver()
    : ssBoardDriver(kCpuClock),
      opn_(Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, kRealChip, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      opll_(Own(ssYM2413::Create(SS_ENGINE_SETTING, ssTaskChipSettings()))),
      dac_(Own(new ssDAC())),
      nmi_timer_(OwnTimer(kNmiTimerId, kNmiPeriod)),
      code_(new uint8_t[kCodeSize]()) {}

bool Alpha68kDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "ALPHA 68K-II", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "YM2413", "DAC");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int opll_mix = ssBoardOptionOr(config, "opll_mix", kOpllMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  // The "pcm" items are not the sound processor's: only the code is read.
  const ssBoardRegion regions[] = {{"code", code_.get(), kCodeSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &Alpha68kDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_.get());
  cpumem_map_ram(0x8000, 0x87FF, ram_);
  SelectBank(kStartBank);
  cpumem_set_port_read(&Alpha68kDriver::PortRead);
  cpumem_set_port_write(&Alpha68kDriver::PortWrite);
  StartCpu();

  opn_->SetPortReadHandler(0, &Alpha68kDriver::ReadSoundCode);
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kOpnIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_);
  task.StartChip(opll_, opll_mix, kOpllClock, false);
  dac_->Init();
  TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  dac_->SetVolume(0, 0, pcm_mix);
  task.AddChip(dac_);

  // The chips are set up before this run because the booting program may write to them. The start
  // code follows it, since a boot-time write to port 0 would erase the code.
  cpu_.Execute(kBootCycles);
  Play(kStartCode);
  return true;
}

void Alpha68kDriver::OnTimer(int id) {
  switch (id) {
    case kNmiTimerId:
      cpu_.PulseLine(CPU_INPUT_LINE_NMI);
      break;
    case kOpnTimerA:
    case kOpnTimerB:
      // With interrupts disabled the asserted line waits for the program to enable them, unless
      // the release timer or a write to port 0 clears it first.
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kOpnIrqRelease:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    default:
      break;
  }
}

// Holds one code: a second call before the program polls replaces the first. Only the low byte is
// kept, so 0x1A0 arrives as 0xA0.
bool Alpha68kDriver::Play(int code) {
  ports_[kPortCode] = static_cast<uint8_t>(code);
  return true;
}

bool Alpha68kDriver::Stop() { return Play(kStopCode); }

void Alpha68kDriver::SelectBank(uint8_t value) {
  // The mask needs kBanks to be a power of two: 0x25 selects bank 5, at offset 0x14000.
  bank_ = value & (kBanks - 1);
  const uint8_t* bank = code_.get() + size_t(bank_) * kBankSize;
  cpumem_map_rom(0xC000, 0xFFFF, bank);
}

uint8_t Alpha68kDriver::ReadSoundCode() { return instance_ ? instance_->ports_[kPortCode] : 0; }

uint8_t Alpha68kDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void Alpha68kDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  Alpha68kDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case kPortCode:
      // The program's acknowledge: the line falls and the code is gone.
      d.cpu_.SetLine(0, CPU_LINE_CLEAR);
      // Returning here keeps the store at the end from leaving the written value behind as a new
      // code.
      d.ports_[kPortCode] = 0;
      return;
    case kPortDac: d.dac_->WriteOffset8(value); break;
    case 0x0A:
    case 0x0B: d.opll_->Write(p & 1, value); break;
    case 0x0C:
    case 0x0D: d.opn_->Write(p & 1, value); break;
    case kPortBank: d.SelectBank(value); break;
    default: break;
  }
  // PortRead returns this copy, so reading a chip's port gives the last byte written, not the
  // chip's status.
  d.ports_[p] = value;
}

int Alpha68kDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, kVectorFF) : kVectorFF;
}
