/*
 * Runs a Z80 sound program that reaches its YM2608 and the waiting code through memory, not
 * through ports. Open loads the program and the ADPCM data, maps the memory and sets up the chip,
 * and FinishStart later sends the same ADPCM data to a real chip. Z80 accesses from 0xF800 up go
 * through MemoryRead and MemoryWrite, which pick out the chip's registers and the latch filled by
 * StoreCode. The chip's timer events come back through OnTimer and become Z80 interrupts.
 */
#include "drivers/tecmo/wc90_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"wc90"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "wc90",
     {"TECMO WORLD CUP '90"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opna_mix", 256, "YM2608 mixing level"},
      {"fm_mix", 0, "FM volume (1/2dB)"},
      {"ssg_mix", 0, "SSG volume (1/2dB)"},
      {"rhythm_mix", 0, "RHYTHM volume (1/2dB)"}}},
    {},
};

constexpr int kOpnaMix = 256;
constexpr uint16_t kLatchAddress = 0xFC10;

}  // namespace

SS_BOARD_FACTORY(TecmoWC90Driver, kTag, kSubtypes, kRecords);

TecmoWC90Driver::TecmoWC90Driver()
    : TecmoBoardOf(kCpuClock), opna_(Own(ssYM2608::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_CLASSIC, ssTaskChipSettings(),
                                 ssYM2608::kYM2608))),
      adpcm_(new uint8_t[kAdpcmSize]()) {}

// The answer is the same for every configuration, as FinishStart always has the upload to do.
bool TecmoWC90Driver::IsDeferredStart(ssIfDriverConfig*) { return true; }

bool TecmoWC90Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "TECMO WC90", driver_cpu::kZ80, driver_cpu::kNone, "YM2608");
  const int opna_mix = TecmoOption(config, "opna_mix", kOpnaMix);
  const int fm_mix = TecmoOption(config, "fm_mix", 0);
  const int ssg_mix = TecmoOption(config, "ssg_mix", 0);
  const int rhythm_mix = TecmoOption(config, "rhythm_mix", 0);
  // The two real-chip gains fall back to the global settings, so a title overrides them only when
  // it names the option.
  const int gain_fm = TecmoOption(config, "romeo_ym2608_gain_fm", settings.romeo_ym2608_gain_fm);
  const int gain_rhythm = TecmoOption(config, "romeo_ym2608_gain_rhythm", settings.romeo_ym2608_gain_rhythm);
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", adpcm_.get(), kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartZ80(&TecmoWC90Driver::AcknowledgeHold);
  // The image holds 64 KB, but this maps it only up to 0xBFFF. Its last 2 KB can still be read
  // through MemoryRead, wherever no register or latch answers.
  MapCode(0x0000, 0xBFFF, program_);
  MapData(0xF000, 0xF7FF, ram_);
  cpumem_install_read(0xF800, 0xFFFF, &TecmoWC90Driver::MemoryRead);
  cpumem_install_write(0xF800, 0xFFFF, &TecmoWC90Driver::MemoryWrite);
  cpumem_set_port_read(&TecmoWC90Driver::PortRead);
  cpumem_set_port_write(&TecmoWC90Driver::PortWrite);
  StartCpu();

  opna_->Init(kOpnaClock, task.GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize, true, false);
  opna_->SetIrqTarget(this, kBoardFmIrqRelease);
  // Parts 0, 1 and 2 are FM, SSG and rhythm, each with its own level in half decibels beside the
  // mixing level of the whole chip.
  opna_->SetPartVolume(0, fm_mix);
  opna_->SetPartVolume(1, ssg_mix);
  opna_->SetPartVolume(2, rhythm_mix);
  opna_->SetVolume(0, 0, opna_mix);
  opna_->SetRealChipFmGain(gain_fm);
  opna_->SetRealChipRhythmGain(gain_rhythm);
  task.AddChip(opna_);
  return true;
}

// The sound task holds the driver's lock around this call.
bool TecmoWC90Driver::FinishStart() {
  // The source is the array Open filled, so this has to come after a successful Open.
  opna_->UploadAdpcmToRealChip(adpcm_.get(), kAdpcmSize, false, ssSoundTask::GetInstance());
  return true;
}

void TecmoWC90Driver::OnTimer(int id) {
  // The vector is set before the relay runs, so it is in place when the Z80 takes the interrupt.
  // Other ids leave it as it was.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVector;
  ssBoardFmInterruptRelay(cpu_, id);
}

// The program starts again from its reset address at the next Update; the
// latch keeps the last code.
bool TecmoWC90Driver::Stop() {
  cpu_.Reset();
  return true;
}

uint32_t TecmoWC90Driver::MemoryRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  // Bit 1 of the address picks the chip's read port: 0xF800 gives 0 and 0xF802 gives 1. The odd
  // addresses 0xF801 and 0xF803 read the program image instead.
  if (a == 0xF800 || a == 0xF802) return instance_->opna_->Read((a >> 1) & 1);
  // Reading does not clear the latch, so the program sees the same code until StoreCode replaces
  // it.
  if (a == kLatchAddress) return instance_->latch_;
  return instance_->program_[a];
}

void TecmoWC90Driver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // The four addresses map to chip ports 0-3. Writes elsewhere in the window are dropped, so the
  // program can change neither the latch nor the image through it.
  if (a >= 0xF800 && a <= 0xF803) instance_->opna_->Write(a & 3, static_cast<uint8_t>(value));
}

// The board has nothing on its I/O ports: reads give 0xFF and writes have no effect.
uint8_t TecmoWC90Driver::PortRead(uint16_t) { return 0xFF; }

void TecmoWC90Driver::PortWrite(uint16_t, uint8_t) {}
