/*
 * Runs a Z80 sound program against one of two chips, chosen by the variant the factory passes.
 * Open loads the regions, maps memory and ports, builds the one chip and then lets the program
 * boot; the chip has to come first, as the port methods use its pointer directly. After that Play
 * leaves a code in latch_, which the program fetches through ReadPort. The static callbacks reach
 * the driver through instance_.
 */
#include "drivers/yubis/yubis_hexa_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/ymz280b.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "yubis";
// The position is the variant: index 0 is kOpnb and index 1 is kYmz, so the order has to follow
// the enum.
constexpr const char* kSubtypes[] = {"hexaprs", "hexaprsz"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "hexaprs",
     {"HEXA PRESIDENT"},
     {{"code", "program code"}, {"adpcma", "ADPCM-A data"}, {"adpcmb", "ADPCM-B data"}},
     {{"opnb_mix", 384, "YM2610(FM) mixing level"}, {"ssg_mix", 64, "YM2610(SSG) mixing level"}}},
    {kTag,
     "hexaprsz",
     {"HEXA PRESIDENT(YMZ)"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"pcm_mix", 160, "YMZ280B mixing level"}}},
    {},
};

constexpr int kOpnbMix = 384;
constexpr int kSsgMix = 64;
constexpr int kPcmMix = 160;
constexpr uint8_t kLatchPort = 0x04;
constexpr uint8_t kTakePort = 0x86;

}  // namespace

SS_BOARD_FACTORY_INDEXED(YubisHexaDriver, kTag, kSubtypes, kRecords, 0);

YubisHexaDriver::YubisHexaDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      code_(new uint8_t[kCodeSize]()),
      ram_(new uint8_t[kRamSize]()),
      pcm_(new uint8_t[kPcmSize]()),
      adpcm_(new uint8_t[kAdpcmSize]()) {}

bool YubisHexaDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "HEXA PRESIDENT", driver_cpu::kZ80, driver_cpu::kNone, variant_ == kOpnb ? "YM2610" : "YMZ280B");
  // The two ADPCM regions fill one 1 MB buffer, A in 0x00000-0x7FFFF and B from 0x80000, so byte 0
  // of the B data has chip address 0x80000.
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"adpcma", adpcm_.get(), kAdpcmBOffset, false},
      {"adpcmb", adpcm_.get() + kAdpcmBOffset, kAdpcmSize - kAdpcmBOffset, false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_.get());
  // ram_ is indexed by Z80 address: of its 64 KB only 0x8000-0x8FFF is mapped, and
  // GetRam()[0x8000] is the first byte the program sees.
  cpumem_map_ram(0x8000, 0x8FFF, ram_.get() + 0x8000);
  cpumem_finish_map();
  cpumem_set_port_read(&YubisHexaDriver::PortRead);
  cpumem_set_port_write(&YubisHexaDriver::PortWrite);

  if (variant_ == kOpnb)
    OpenOpnb(config);
  else
    OpenYmz(config);

  cpu_.Reset();
  opened_ = true;
  // 400000 cycles at 4 MHz give the program 0.1 s to set itself up before the first Play.
  cpu_.Execute(kBootCycles);
  return true;
}

void YubisHexaDriver::OpenOpnb(ssIfDriverConfig* config) {
  const int opnb_mix = ssBoardOptionOr(config, "opnb_mix", kOpnbMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  opnb_ = Own(ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, ssTaskChipSettings()));
  // One memory serves as both the ADPCM-A and the ADPCM-B data.
  opnb_->Init(kOpnbClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize, adpcm_.get(), kAdpcmSize);
  opnb_->SetIrqTarget(this, kBoardFmIrqRelease);
  for (int output : {0, 2, 3}) opnb_->SetVolume(output, 0, opnb_mix);
  opnb_->SetVolume(1, 0, ssg_mix);
  ssSoundTask::GetInstance().AddChip(opnb_);
}

void YubisHexaDriver::OpenYmz(ssIfDriverConfig* config) {
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  ymz_ = Own(new ssYMZ280B());
  ymz_->Init(kYmzClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize, &YubisHexaDriver::YmzInterrupt);
  ymz_->SetVolume(0, 0, pcm_mix);
  ssSoundTask::GetInstance().AddChip(ymz_);
  pace_ = OwnTimer(kPaceTimerId, kPacePeriod);
  // Stop goes through Play, so it sends 0 here where the YM2610 board keeps the initial 255.
  stop_code_ = 0;
}

void YubisHexaDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool YubisHexaDriver::Play(int code) {
  // Keeps the low 8 bits, so 0x105 arrives as 0x05, and a second call before the program reads
  // replaces the first code. The latch is set before the NMI because the handler may read it at
  // once.
  latch_ = static_cast<uint8_t>(code);
  if (variant_ == kYmz) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint8_t YubisHexaDriver::ReadPort(uint8_t port) {
  if (variant_ == kOpnb) {
    if (port <= 3) return opnb_->Read(port);
    if (port == kTakePort) {
      // Reading empties the latch, so one Play is seen once; the next read gives 0, the same as
      // after Play(0).
      const uint8_t code = latch_;
      latch_ = 0;
      return code;
    }
    return 0;
  }
  if (port <= 1) return ymz_->Read(port);
  if (port == kLatchPort) return latch_;
  return 0;
}

void YubisHexaDriver::WritePort(uint8_t port, uint8_t value) {
  if (variant_ == kOpnb) {
    if (port <= 3) opnb_->Write(port, value);
  } else if (port <= 1) {
    ymz_->Write(port, value);
  }
}

uint8_t YubisHexaDriver::PortRead(uint16_t port) {
  // IN with the port in C puts B on the upper address byte, so only the low byte is decoded:
  // 0x1286 is port 0x86.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0;
}

void YubisHexaDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

// Raised from a register write (under the lock already) or from the chip's
// rendering on the sound thread: the lock keeps it apart from Play.
void YubisHexaDriver::YmzInterrupt(int state) {
  if (!instance_) return;
  auto guard = instance_->LockGuard();
  instance_->cpu_.SetLine(0, state ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
}
