/*
 * Runs the World Cup sound program on an emulated Z80 and turns its port and memory accesses into
 * calls on two YM2149s and an MSM5205. Play leaves a code in the latch and pulses the NMI, and the
 * program reads it back through ReadHandler. Samples take a longer path: writes to the first PSG's
 * I/O ports build sample_address_, the program puts an end address in its RAM, and a write to
 * kSampleStart makes StartSample join the two. The static callbacks reach the driver through
 * instance_ and back out with 0xFF or no effect while it is null.
 */
#include "drivers/tehkan/worldcup_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/tehkan/tehkan_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"worldcup"};
constexpr int kPsgMix = 64;
constexpr int kPcmMix = 115;

const ssDriverTypeRecord kRecords[] = {
    {kTehkanTag,
     "worldcup",
     {"TEHKAN WORLD CUP"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM5205"}},
     {{"psg1_mix", kPsgMix, "YM2149 #0 mixing level"},
      {"psg2_mix", kPsgMix, "YM2149 #1 mixing level"},
      {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {},
};

constexpr uint16_t kSampleStart = 0x8000;
constexpr uint16_t kIrqClear = 0x8002;
// YM2149 #n: data at port 2n, register select at 2n + 1; reads at 2n.
constexpr uint8_t kPsgPortCount = 4;

}  // namespace


SS_BOARD_FACTORY(WorldCupDriver, kTehkanTag, kSubtypes, kRecords);

WorldCupDriver::WorldCupDriver() : Z80VectorBoard(kCpuClock) {
  adpcm_ = Own(new ssMSM5205());
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_CLASSIC, 2, ssTaskChipSettings()));
}

bool WorldCupDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TEHKAN WORLD CUP", driver_cpu::kZ80, driver_cpu::kNone, "YM2149 x2", "MSM5205");
  const int psg1_mix = ssTehkanOption(config, "psg1_mix", kPsgMix);
  const int psg2_mix = ssTehkanOption(config, "psg2_mix", kPsgMix);
  const int pcm_mix = ssTehkanOption(config, "pcm_mix", kPcmMix);
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Writes below 0x4000 have no row, while 0x4000-0x47FF is RAM inside the image, which lets
  // StartSample read the end address at 0x4086 directly from image_.
  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x47FF, Z80MapRow::kRead, image_},
      {0x4000, 0x47FF, Z80MapRow::kWrite, image_ + 0x4000},
      {0x4800, 0xFFFF, Z80MapRow::kNone, nullptr, &WorldCupDriver::ReadHandler, &WorldCupDriver::WriteHandler},
  };
  StartZ80(rows, 0xFF, &WorldCupDriver::PortRead, &WorldCupDriver::PortWrite);

  psg_[0]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_[0]->SetVolume(0, 0, psg1_mix);
  // Handlers 0 and 1 supply the low and high address bytes; they are set before the boot run
  // below, in which the program may already use them.
  psg_[0]->SetPortWriteHandler(0, &WorldCupDriver::SampleLow);
  psg_[0]->SetPortWriteHandler(1, &WorldCupDriver::SampleHigh);
  task.AddChip(psg_[0]);
  psg_[1]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_[1]->SetVolume(0, 0, psg2_mix);
  psg_[1]->SetPortReadHandler(0, &WorldCupDriver::PositionLow);
  psg_[1]->SetPortReadHandler(1, &WorldCupDriver::PositionHigh);
  task.AddChip(psg_[1]);
  task.StartChip(adpcm_, pcm_mix, kAdpcmRate, pcm_, sizeof(pcm_));

  timer_ = OwnTimer(kTimerId, kTimerPeriod);
  // At 4.608 MHz this is one second of program time, run before Open returns so that the first
  // code meets a started program.
  cpu_.Execute(kBootCycles);
  return true;
}

void WorldCupDriver::OnTimer(int id) {
  if (id != kTimerId) return;
  vector_ = 0xFF;
  cpu_.PulseLine(0);
}

bool WorldCupDriver::Play(int code) {
  // The latch comes first, so the NMI routine finds the new code at 0xC000; just the low 8 bits of
  // the code get there.
  image_[kLatch] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool WorldCupDriver::Stop() { return Play(kStopCode); }

// From the sample address to the end the program keeps at 0x4086, both
// included. An end below the address plays nothing; the chip keeps the
// play inside the 32 KB image.
void WorldCupDriver::StartSample() {
  // The end is stored low byte first. With 0xFF at 0x4086, 0x12 at 0x4087 and a sample address of
  // 0x1234, the play starts at 0x1234 and lasts 0x12FF - 0x1234 + 1 = 0xCC bytes.
  const uint32_t end = image_[kSampleEnd] | (uint32_t(image_[kSampleEnd + 1]) << 8);
  adpcm_->SetVolume(15);
  if (end < sample_address_) {
    played_length_ = 0;
    adpcm_->Stop();
    return;
  }
  played_offset_ = sample_address_;
  played_length_ = end - sample_address_ + 1;
  adpcm_->Play(played_offset_, played_length_);
}

void WorldCupDriver::SampleLow(uint8_t v) {
  if (instance_) instance_->sample_address_ = (instance_->sample_address_ & 0xFF00u) | v;
}

void WorldCupDriver::SampleHigh(uint8_t v) {
  if (instance_) instance_->sample_address_ = (instance_->sample_address_ & 0x00FFu) | (uint32_t(v) << 8);
}

uint8_t WorldCupDriver::PositionLow() {
  if (!instance_) return 0xFF;
  // The position replaces the address set through SampleLow and SampleHigh, so a start after this
  // read begins from that position unless both bytes are written again.
  instance_->sample_address_ = instance_->adpcm_->GetPosition();
  return static_cast<uint8_t>(instance_->sample_address_);
}

uint8_t WorldCupDriver::PositionHigh() {
  if (!instance_) return 0xFF;
  instance_->sample_address_ = instance_->adpcm_->GetPosition();
  return static_cast<uint8_t>(instance_->sample_address_ >> 8);
}

uint32_t WorldCupDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  return (address & 0xFFFF) == kLatch ? instance_->image_[kLatch] : 0xFF;
}

void WorldCupDriver::WriteHandler(uint32_t address, uint32_t) {
  if (!instance_) return;
  switch (address & 0xFFFF) {
    case kSampleStart:
      instance_->StartSample();
      break;
    case kIrqClear:
      instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    default:
      break;
  }
}

uint8_t WorldCupDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 0x00) return instance_->psg_[0]->Read();
  if (p == 0x02) return instance_->psg_[1]->Read();
  return instance_->ports_[p];
}

void WorldCupDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p < kPsgPortCount) {
    // Port 3 gives chip 3 >> 1 = 1 and Write(0, value), its register select; port 2 gives the same
    // chip and Write(1, value), its data.
    instance_->psg_[p >> 1]->Write(1 - (p & 1), value);
    return;
  }
  instance_->ports_[p] = value;
}
