/*
 * Connects a Z80 program to a YM2203 and to a one-byte sound latch. Open loads the image, maps it
 * with a handler on the latch address and sets the chip's levels. A request goes from Play into
 * the latch together with INT, and the program's own read through LatchRead takes it and lets INT
 * go. Chip traffic runs separately, through PortRead and PortWrite.
 */
#include "drivers/konami/ironhors_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"ironhors"};
constexpr int kFmMix = 0;
constexpr int kSsgMix = -10;
constexpr int kOutputLevel = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "ironhors",
     {"IRON HORSE", "DAI RESSYA GOUTOU"},
     {{"code", "program code"}},
     {{"fm_mix", kFmMix, "FM volume (1/2dB)"}, {"ssg_mix", kSsgMix, "SSG volume (1/2dB)"}}},
    {},
};

// The timers of this YM2203 share id 0: they reach no line.
constexpr int kNoTimer = 0;
constexpr uint16_t kOpnAddressPort = 0x00;
constexpr uint16_t kOpnDataPort = 0x01;

}  // namespace

SS_BOARD_FACTORY(IronHorseDriver, kTag, kSubtypes, kRecords);

IronHorseDriver::IronHorseDriver() : ssBoardDriver(kCpuClock) {
  opn_ = Own(ssYM2203::Create(kNoTimer, kNoTimer, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool IronHorseDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // A value in the title's configuration wins over the global setting.
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", kFmMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  ssBoardDescribe(task.GetDriverInfo(), "IRON HORSE", driver_cpu::kZ80, driver_cpu::kNone, "YM2203");

  // The vector is static, so every Open puts it back. To a Z80 in interrupt mode 0, 0xFF is the
  // instruction RST 38h, the same target that mode 1 uses.
  vector_ = 0xFF;
  cpu_.Init(&z80_info, &IronHorseDriver::AcknowledgeIrq);
  using Row = Z80MapRow;
  // ROM and the 1 KB of RAM at 0x4000 are both backed by the loaded image. Writes to 0x8000 go to
  // IgnoreWrite, so the program cannot overwrite a waiting code in the latch byte.
  const Row rows[] = {
      {0x0000, 0x3FFF, Row::kRom, image_},
      {0x4000, 0x43FF, Row::kData, image_ + 0x4000},
      {kLatch, kLatch, Row::kNone, nullptr, &IronHorseDriver::LatchRead},
      {0x8000, 0x8001, Row::kNone, nullptr, nullptr, &IronHorseDriver::IgnoreWrite},
  };
  MapZ80(rows, std::size(rows), &IronHorseDriver::PortRead, &IronHorseDriver::PortWrite);
  StartCpu();
  ssKonamiClearLines(cpu_);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetPartVolume(0, fm_mix);
  opn_->SetPartVolume(1, ssg_mix);
  opn_->SetVolume(0, 0, kOutputLevel);
  opn_->SetVolume(1, 0, kOutputLevel);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_);
  return true;
}

// The driver makes no timer of its own and the chip's timers drive no interrupt, so there is
// nothing to do.
void IronHorseDriver::OnTimer(int) {}

bool IronHorseDriver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[kLatch], code, vector_);
  return true;
}

bool IronHorseDriver::Stop() { return Play(0); }

// This has to be a handler and not plain mapped memory, because the read itself releases INT.
uint32_t IronHorseDriver::LatchRead(uint32_t) {
  return instance_ ? ssKonamiTakeLatch(instance_->cpu_, instance_->image_[kLatch], false) : 0;
}

void IronHorseDriver::IgnoreWrite(uint32_t, uint32_t) {}

uint8_t IronHorseDriver::PortRead(uint16_t port) {
  if (!instance_) return 0;
  // The Z80 puts a register on the upper half of the port address, so only the low byte counts:
  // 0x1200 is port 0.
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == kOpnAddressPort) return instance_->opn_->Read(0);
  // Other ports, the data port included, return the last byte written to them, or 0 before that.
  return instance_->ports_[p];
}

void IronHorseDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  instance_->ports_[p] = value;
  // The port number doubles as the chip's address line: 0 selects a register, 1 writes its data.
  if (p == kOpnAddressPort || p == kOpnDataPort) instance_->opn_->Write(p, value);
}

// INT stays up until the latch is read: only a held line is released here.
int IronHorseDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, vector_) : vector_;
}
