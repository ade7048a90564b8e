#include "drivers/metro/metro7810_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/upd7810/upd7810.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "metro";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"daitorid", "dharma"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "daitorid",
     {"DAITORIDE"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM6295 #0"}},
     {{"opm_mix", 512, "YM2151 mixing level"}, {"pcm_mix", 192, "MSM6295 mixing level"}}},
    {kTag,
     "dharma",
     {"DARUMA DOUJYOU"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM6295 #0"}},
     {{"opll_mix", 2048, "YM2413 mixing level"}, {"pcm_mix", 192, "MSM6295 mixing level"}}},
    {},
};

// The processor runs as the uPD7810 itself, its serial input answered by
// the code latch.
constexpr upd7810_config kCpuConfig{UPD7810_TYPE_7810, &Metro7810Driver::IoLine};

constexpr uint32_t kFmClock = 3579545;
constexpr uint32_t kOkiRate = 9090;
constexpr double kPacingPeriod = 0.001;
// The processor's view: the fixed first 16 KB of the code, the banked
// window, the sound RAM and the on-chip RAM.
constexpr uint32_t kBankWindow = 0x4000;
constexpr uint32_t kRamStart = 0x8000;
constexpr uint32_t kRamEnd = 0x87FF;
constexpr uint32_t kOnChipStart = 0xFF00;
constexpr uint32_t kOnChipEnd = 0xFFFF;

// Port B strobes: a chip acts on the falling edge of its bit.
constexpr uint8_t kStrobeGuard = 0x80;  // falling: nothing strobes
constexpr uint8_t kStrobeOpm = 0x40;
constexpr uint8_t kStrobeOpll = 0x20;
constexpr uint8_t kSelect = 0x10;  // low: the MSM6295 is selected
constexpr uint8_t kRead = 0x08;    // low: a read onto port A
constexpr uint8_t kWrite = 0x04;   // low: a write from port A

// The stop sequence after the leading 0xFF.
constexpr uint8_t kStopByte = 0xFA;
constexpr uint8_t kStopTail = 0x00;  // Daitoride only

}  // namespace

SS_BOARD_FACTORY_INDEXED(Metro7810Driver, kTag, kSubtypes, kRecords, 1);

Metro7810Driver::Metro7810Driver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant), code_(new uint8_t[kCodeSize]()), pcm_(new uint8_t[kPcmSize]()), ram_(new uint8_t[kRamSize]()) {}

bool Metro7810Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kUPD7810, driver_cpu::kNone);

  // Each code file gives at most `code_size` bytes, never past the region.
  const int code_size = ssBoardOptionOr(config, "code_size", static_cast<int>(kCodeSize));
  const ssBoardRegion regions[] = {
      {"pcm", pcm_.get(), kPcmSize, false},
      {"code", code_.get(), kCodeSize, false, false, ssBoardSpread::kContiguous,
       std::min(static_cast<size_t>(code_size > 0 ? code_size : 0), kCodeSize)},
  };
  // A code_size of 0 or less reads no code at all (a limit of 0 would not bound it).
  if (!ssBoardLoadRegions(*this, config, regions, code_size > 0 ? 2 : 1, ssBoardErrorStyle::kLenient)) return false;

  cpu_.InitWithAck(&upd7810_info, stub_return_zero, &kCpuConfig);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kBankWindow - 1, code_.get());
  SelectBank(1);
  cpumem_map_code_ram(kRamStart, kRamEnd, ram_.get() + kRamStart);
  cpumem_map_code_ram(kOnChipStart, kOnChipEnd, ram_.get() + kOnChipStart);
  cpumem_set_port_read(&Metro7810Driver::PortRead);
  cpumem_set_port_write(&Metro7810Driver::PortWrite);
  StartCpu();

  if (variant_ == kDharma) {
    if (info) {
      info->SetTitle("DARUMA DOUJYOU");
      info->SetChipNames("YM2413", "MSM6295", "");
    }
    const int opll_mix = ssBoardOptionOr(config, "opll_mix", 2048);
    opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, task.GetChipSettings()));
    task.StartChip(opll_, opll_mix, kFmClock, false);
    pacing_ = OwnTimer(kPacingTimerId, kPacingPeriod);
  } else {
    if (info) {
      info->SetTitle("DAI TORIDE");
      info->SetChipNames("YM2151", "MSM6295", "");
    }
    const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
    const int opm_mix = ssBoardOptionOr(config, "opm_mix", 512);
    opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
    opm_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
    opm_->SetIrqTarget(this, kBoardFmIrqRelease);
    opm_->SetVolume(0, 0, opm_mix);
    opm_->SetRealChipFmGain(gain_fm);
    task.AddChip(opm_);
  }

  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 192);
  oki_ = Own(new ssMSM6295());
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_.get(), kPcmSize);
  return true;
}

// The YM2151's interrupt output is INT1; the 1 ms pacing timer does nothing.
void Metro7810Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id, UPD7810_LINE_INT1);
}

void Metro7810Driver::SendByte(uint8_t byte) {
  code_latch_ = byte;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// The last byte waits for the program to take it in the next Update.
bool Metro7810Driver::Play(int code) {
  SendByte(0xFF);
  cpu_.Execute(kByteGap);
  SendByte(0xFE);
  cpu_.Execute(kByteGap);
  SendByte(static_cast<uint8_t>(code));
  return true;
}

bool Metro7810Driver::Stop() {
  SendByte(0xFF);
  cpu_.Execute(kByteGap);
  SendByte(kStopByte);
  if (variant_ == kDaitorid) {
    cpu_.Execute(kByteGap);
    SendByte(kStopTail);
  }
  return true;
}

void Metro7810Driver::SelectBank(int bank) {
  bank_ = bank;
  const uint8_t* window = code_.get() + static_cast<size_t>(bank) * kBankSize;
  cpumem_map_rom(kBankWindow, 2 * kBankWindow - 1, window);
}

uint8_t Metro7810Driver::PortRead(uint16_t port) {
  if (!instance_) return 0;
  return port == UPD7810_PORT_A ? instance_->port_a_ : 0;
}

void Metro7810Driver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  Metro7810Driver& d = *instance_;
  switch (port) {
    case UPD7810_PORT_A:
      d.port_a_ = value;
      break;
    case UPD7810_PORT_B:
      d.WritePortB(value);
      break;
    case UPD7810_PORT_C:
      d.SelectBank((value >> 4) & (d.variant_ == kDaitorid ? 7 : 3));
      break;
    default:
      break;
  }
}

// The chip port of a strobe is bit 1 of port B. With the guard bit falling
// nothing strobes; otherwise the FM chip's bit falling reaches it, and when
// it does not, the write and read bits falling reach the MSM6295.
void Metro7810Driver::WritePortB(uint8_t v) {
  const uint8_t p = port_b_;
  port_b_ = v;
  const auto fell = [p, v](uint8_t bit) { return (p & bit) && !(v & bit); };
  const auto low = [v](uint8_t bit) { return !(v & bit); };
  if (fell(kStrobeGuard)) return;
  const int chip_port = (v >> 1) & 1;
  if (variant_ == kDaitorid && fell(kStrobeOpm)) {
    if (low(kWrite)) opm_->Write(chip_port, port_a_);
    if (low(kRead)) port_a_ = opm_->Read(chip_port);
    return;
  }
  if (variant_ == kDharma && fell(kStrobeOpll)) {
    if (low(kWrite)) opll_->Write(chip_port, port_a_);
    return;
  }
  if (fell(kWrite) && low(kSelect)) oki_->Write(0, port_a_);
  if (variant_ == kDaitorid && fell(kRead) && low(kSelect)) port_a_ = oki_->ReadStatus();
}

// The serial receive input takes the code latch's bits lowest first; every
// other line answers the state it was given.
int Metro7810Driver::IoLine(int line, int state) {
  if (line != kSerialLine) return state;
  if (!instance_) return 0;
  const int bit = instance_->code_latch_ & 1;
  instance_->code_latch_ >>= 1;
  return bit;
}
