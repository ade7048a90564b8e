#include "drivers/taito/taitosj_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"taitosj"};
constexpr int kPsgMix = 256;
constexpr int kDacMix = 256;

// The four AYs' level goes under one name in the row and in Open.
const ssDriverTypeRecord kRecords[] = {
    {"taito", "taitosj", {"TAITO SJ SYSTEM"}, {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

// Two addresses for each AY, so (address - kPsgFirst) >> 1 picks the chip: 0x4802 and 0x4803 both
// give 1, the AY that drives the DAC.
constexpr uint16_t kPsgFirst = 0x4800;
constexpr uint16_t kPsgLast = 0x4807;

// DAC volume by the port B byte.
constexpr uint8_t kDacVolume[256] = {
    255, 254, 252, 251, 249, 247, 246, 244, 243, 242, 241, 239, 238, 236, 235, 234,
    232, 231, 229, 228, 226, 225, 224, 223, 222, 221, 220, 219, 217, 216, 215, 214,
    213, 212, 211, 210, 209, 208, 207, 206, 205, 204, 203, 202, 201, 200, 199, 198,
    197, 196, 195, 194, 193, 192, 191, 191, 190, 189, 188, 187, 186, 186, 185, 184,
    183, 183, 182, 181, 180, 179, 179, 178, 177, 177, 176, 175, 174, 174, 173, 172,
    171, 170, 170, 169, 168, 168, 167, 166, 166, 165, 165, 164, 163, 162, 162, 161,
    161, 160, 160, 159, 158, 158, 157, 157, 156, 156, 155, 155, 154, 153, 153, 152,
    151, 151, 150, 150, 149, 149, 148, 148, 147, 147, 146, 146, 145, 145, 144, 144,
    139, 139, 138, 138, 137, 137, 137, 136, 136, 135, 135, 135, 134, 134, 133, 133,
    132, 132, 131, 131, 130, 130, 130, 129, 129, 129, 128, 128, 127, 127, 127, 126,
    126, 126, 125, 125, 124, 124, 124, 123, 123, 123, 122, 122, 122, 121, 121, 121,
    120, 120, 119, 119, 119, 118, 118, 118, 117, 117, 117, 116, 116, 116, 115, 115,
    115, 115, 114, 114, 114, 113, 113, 113, 112, 112, 112, 112, 111, 111, 111, 110,
    110, 110, 109, 109, 109, 108, 108, 108, 108, 107, 107, 107, 107, 106, 106, 106,
    106, 105, 105, 105, 104, 104, 104, 104, 104, 103, 103, 103, 102, 102, 102, 102,
    101, 101, 101, 101, 100, 100, 100, 100, 100, 99,  99,  99,  99,  98,  98,  98,
};

}  // namespace

SS_BOARD_FACTORY(TaitoSJDriver, "taito", kSubtypes, kRecords);

TaitoSJDriver::TaitoSJDriver() : Z80VectorBoard(kCpuClock), dac_(std::make_unique<ssDAC>()), tick_(std::make_unique<ssTimer>(kTickId)) {
  for (int i = 0; i < kPsgs; ++i) psg_[i].reset(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, i + 1, ssTaskChipSettings()));
}

uint8_t TaitoSJDriver::DacVolume(uint8_t value) { return kDacVolume[value]; }

bool TaitoSJDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TAITO SJ", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x4", "DAC");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Opcode fetches see the whole image, but data accesses from 0x4800 to 0x5FFF go to the
  // handlers, so the AYs can answer there. The latch at 0x5000 lies in that range too, and
  // ReadHandler takes it from the image.
  const Z80MapRow rows[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x3FFF, Z80MapRow::kRead, image_},
      {0x4000, 0x47FF, Z80MapRow::kData, image_ + 0x4000},
      {0x4800, 0x5FFF, Z80MapRow::kNone, nullptr, &TaitoSJDriver::ReadHandler, &TaitoSJDriver::WriteHandler},
      {0x6000, 0xFFFF, Z80MapRow::kRead, image_ + 0x6000},
  };
  StartZ80(rows, 0xFF, &TaitoSJDriver::PortRead, &TaitoSJDriver::PortWrite);
  cpu_.SetLine(0, CPU_LINE_CLEAR);  // the core keeps a line's level across titles

  for (int i = 0; i < kPsgs; ++i) {
    ssAY8910* psg = psg_[i].get();
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    psg->SetVolume(0, 0, psg_mix);
    if (i == kDacPsg) {
      psg->SetPortWriteHandler(0, &TaitoSJDriver::DacSampleWrite);
      psg->SetPortWriteHandler(1, &TaitoSJDriver::DacVolumeWrite);
    }
    task.AddChip(psg);
  }
  dac_->Init();
  dac_->SetVolume(0, 0, dac_mix);
  task.AddChip(dac_.get());
  ssBoardArmTimer(*tick_, kTickPeriod);
  // At 48000 Hz this is about 167 microseconds, or 500 Z80 cycles a slice.
  ssBoardArmTimer(*pace_, 8.0 / task.GetSettings().effective_sampling_rate());

  // The program may write the AYs in this first third of a millisecond, so it runs after they are
  // set up.
  cpu_.Execute(kBootCycles);
  return true;
}

void TaitoSJDriver::OnTimer(int id) {
  if (id != kTickId) return;
  vector_ = 0xFF;
  cpu_.PulseLine(0);
}

bool TaitoSJDriver::Play(int code) {
  // The latch is filled before the NMI so that the routine it starts finds the new code. Only the
  // low byte is kept, so 0x101 arrives as 1.
  image_[kLatch] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool TaitoSJDriver::Stop() {
  return Play(0);
}

// The product is signed, and adding 0x8000 lifts it above zero before it is halved. With the
// volume at 255, sample 127 gives (32385 + 32768) >> 1 = 32576, sample 0 gives 16384 and sample
// -128 gives 64.
void TaitoSJDriver::PushDac() {
  dac_output_ = (dac_sample_ * dac_volume_ + 0x8000) >> 1;
  dac_->WriteSample(dac_output_);
}

void TaitoSJDriver::DacSampleWrite(uint8_t value) {
  if (!instance_) return;
  instance_->dac_sample_ = static_cast<int32_t>(value) - 128;
  instance_->PushDac();
}

// Both port handlers push at once, so a change of volume alone also moves the output, using the
// last sample.
void TaitoSJDriver::DacVolumeWrite(uint8_t value) {
  if (!instance_) return;
  instance_->dac_volume_ = kDacVolume[value];
  instance_->PushDac();
}

uint32_t TaitoSJDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  address &= 0xFFFF;
  if (address >= kPsgFirst && address <= kPsgLast) return instance_->psg_[(address - kPsgFirst) >> 1]->Read();
  return instance_->image_[address];
}

void TaitoSJDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  address &= 0xFFFF;
  // The byte is kept in the image for AY addresses as well, although ReadHandler asks the chip for
  // those.
  instance_->image_[address] = static_cast<uint8_t>(value);
  if (address >= kPsgFirst && address <= kPsgLast)
    instance_->psg_[(address - kPsgFirst) >> 1]->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

uint8_t TaitoSJDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void TaitoSJDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
