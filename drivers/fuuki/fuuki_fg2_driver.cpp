/*
 * Runs a Z80 sound program and turns its port traffic into chip writes, ROM banking and sample
 * copies. Open loads the two regions, lays out memory, creates the three chips and then lets the
 * program start up. From then on Update spends the elapsed time on the processor, while Play hands
 * over codes through ports_, the array that keeps the last byte of each port. The bus callbacks
 * are static and find the board through instance_; they use the chip pointers unchecked, so the
 * program must not run before Open has created the chips.
 */
#include "drivers/fuuki/fuuki_fg2_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "fuuki";
constexpr const char* kSubtypes[] = {"fg2"};

// Open repeats these four default levels as its fallbacks, so a changed default belongs in both
// places.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "fg2",
        {"SUSUME! MILE SMILE", "GYAKUTEN PUZZLE BANCHO"},
        {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
        {{"opn_mix", 224, "YM2203 mixing level"},
         {"ssg_mix", -12, "YM2203(SSG) mixing level"},
         {"opl2_mix", 280, "YM3812 mixing level"},
         {"pcm_mix", 640, "MSM6295 mixing level"}},
    },
    {},
};

// Phrase addresses are masked to 20 bits: from 40000h up they read the
// sample region, which follows the window.
constexpr uint32_t kOkiMask = 0xFFFFF;

}  // namespace

SS_BOARD_FACTORY(FuukiFg2Driver, kTag, kSubtypes, kRecords);

FuukiFg2Driver::FuukiFg2Driver() : ssBoardDriver(0.0) {}

bool FuukiFg2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 224);
  const int opl2_mix = ssBoardOptionOr(config, "opl2_mix", 280);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", -12);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 640);

  // Stored ports read as FFh until something is written to them; the code latch starts at 0
  // instead.
  std::memset(ports_, 0xFF, sizeof(ports_));
  ports_[kLatchPort] = 0;
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"pcm", samples_.get() + kWindowSize, kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The bank latch starts at 0: the window shows the first bank until the
  // program picks one.
  CopySampleBank(0);

  cpu_.Init(&z80_info, &FuukiFg2Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x5FFF, code_.get());
  cpumem_map_ram(0x6000, 0x7FFF, image_.get() + 0x6000);
  MapBank(0);
  cpumem_set_port_read(&FuukiFg2Driver::PortRead);
  cpumem_set_port_write(&FuukiFg2Driver::PortWrite);
  StartCpu();

  ssBoardDescribe(task.GetDriverInfo(), "FUUKI FG-2", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "YM3812", "MSM6295");

  opn_ = Own(ssYM2203::Create(0, 0, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetPartVolume(1, ssg_mix);
  task.AddChip(opn_);

  opl2_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100));
  opl2_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), 1);
  opl2_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl2_->SetVolume(0, 0, opl2_mix);
  task.AddChip(opl2_);

  oki_ = Own(new ssMSM6295());
  oki_->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), samples_.get(), kWindowSize + kPcmSize);
  // The highest address, FFFFFh, is offset BFFFFh of the sample region. The last 256 KB are
  // therefore heard only as bank 3, copied into the window.
  oki_->SetRomMask(kOkiMask);
  oki_->SetVolume(0, 0, pcm_mix);
  task.AddChip(oki_);

  // 16,000,000 cycles are four seconds at 4 MHz, spent here so that the program is past its
  // start-up when the first code arrives. The run comes last because the program's port writes go
  // to the chips.
  cpu_.Execute(kBootCycles);
  return true;
}

// Bank n is region offset (n + 1) x 32 KB. The ROM has no fifth bank: its
// address wraps, so bank 3 shows the start of the region again.
void FuukiFg2Driver::MapBank(uint8_t value) {
  // Value 2 gives 3 x 8000h = 18000h. Value 3 gives 20000h, the size of the ROM, so the remainder
  // is 0.
  bank_offset_ = (((value & 3) + 1) * kBankSize) % kCodeSize;
  cpumem_map_rom(0x8000, 0xFFFF, code_.get() + bank_offset_);
}

void FuukiFg2Driver::CopySampleBank(uint8_t value) {
  const uint8_t* pcm = samples_.get() + kWindowSize;
  // Bits 1 and 2 pick the bank and bit 0 is ignored: values 2 and 3 both copy from 40000h, value 6
  // from C0000h. The source starts behind the window, so the two ranges cannot overlap, as memcpy
  // requires.
  std::memcpy(samples_.get(), pcm + ((value >> 1) & 3) * kWindowSize, kWindowSize);
}

void FuukiFg2Driver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void FuukiFg2Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opl2_, id);
}

bool FuukiFg2Driver::Play(int code) {
  // Bits 8 to 11 of the code travel in the upper half of the first byte, raised by 80h. Code 123h
  // sends 90h and then 23h; the stop code 200h sends A0h and then 00h.
  ports_[kLatchPort] = static_cast<uint8_t>(((code >> 4) & 0xF0) + 0x80);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  // Both bytes use the same latch, so the program gets 1000 cycles (250 microseconds) to take the
  // first before the second replaces it.
  cpu_.Execute(kLatchGapCycles);
  ports_[kLatchPort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool FuukiFg2Driver::Stop() { return Play(kStopCode); }

uint8_t FuukiFg2Driver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  FuukiFg2Driver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 0x50 || p == 0x51) return d.opl2_->Read(p & 1);
  if (p == 0x60) return d.oki_->ReadStatus();
  return d.ports_[p];
}

void FuukiFg2Driver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  FuukiFg2Driver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  d.ports_[p] = value;
  switch (p) {
    case 0x00: d.MapBank(value); break;
    case 0x20: d.CopySampleBank(value); break;
    case 0x40:
    case 0x41: d.opn_->Write(p & 1, value); break;
    case 0x50:
    case 0x51: d.opl2_->Write(p & 1, value); break;
    case 0x61: d.oki_->Write(0, value); break;
    default: break;
  }
}

// The line is left as it is: the YM3812's flag reset releases it.
int FuukiFg2Driver::AcknowledgeIrq(int) { return 0xFF; }
