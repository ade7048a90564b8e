/*
 * Adds two independent sample voices and a register window to the shared OPL board design. The
 * base class's Open builds the FM chips, calls AddPcm and then runs the boot cycles. Afterwards
 * the program sets a voice's end and volume through MemoryWrite, and writing its start block sets
 * it playing.
 */
#include "drivers/tecmo/tbowl_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"tbowl"};

// This board's clock, panel, chips, PCM default and map.
constexpr TecmoOplBoardSpec kSpec = {TbowlDriver::kCpuClock, "TECMO BOWL", "YM3812 x2", "MSM5205 x2", 2, 208,
                                     0x7FFF, 0xC000, 0xC7FF, 0xD000, 0xE010, 0xE010};

const ssDriverTypeRecord kRecords[] = {
    TecmoOplRecord(kTag, kSubtypes[0], "TECMO BOWL", "MSM5205 mixing level", kSpec),
    {},
};

}  // namespace

SS_BOARD_FACTORY(TbowlDriver, kTag, kSubtypes, kRecords);

TbowlDriver::TbowlDriver()
    : TecmoBoardOf(kSpec, &TbowlDriver::AcknowledgeHold, &TbowlDriver::MemoryRead, &TbowlDriver::MemoryWrite) {}

void TbowlDriver::AddPcm(ssSoundTask& task, int mix) {
  for (int n = 0; n < 2; ++n) {
    // Voice 0 sees the whole ROM, while voice 1 sees it from 0x10000 on, with 0x70000 bytes left.
    // Block addresses are therefore relative to each voice's own base.
    const uint32_t base = n * kSecondVoice;
    pcm_[n] = Own(new ssMSM5205());
    task.StartChip(pcm_[n], mix, kPcmRate, pcm_rom_ + base, kPcmSize - base);
  }
}

// A block whose end lies at or before its start plays nothing: the voice
// is stopped instead of being given a length below zero.
void TbowlDriver::StartVoice(int n, uint8_t block) {
  start_[n] = static_cast<uint16_t>(block * 256u);
  if (end_[n] > start_[n])
    pcm_[n]->Play(start_[n], end_[n] - start_[n]);
  else
    pcm_[n]->Stop();
}

uint32_t TbowlDriver::MemoryRead(uint32_t address) {
  if (!instance_) return 0;
  switch (address & 0xFFFF) {
    case 0xD000:
      return instance_->opl_[0]->Read(0);
    case 0xD800:
      return instance_->opl_[1]->Read(0);
    case 0xE010:
      return instance_->latch_;
    default:
      return 0;
  }
}

void TbowlDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TbowlDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  // Paired PCM registers differ in the lowest bit: even addresses belong to voice 0, odd ones to
  // voice 1.
  const int n = a & 1;
  switch (a) {
    case 0xD000:
    case 0xD001:
      d.opl_[0]->Write(a, v);
      break;
    case 0xD800:
    case 0xD801:
      d.opl_[1]->Write(a, v);
      break;
    case 0xE000:
    case 0xE001:
      // The end block is included, and it must be written before the start, which triggers
      // playback. End 3 gives 0x400; with start 2 (0x200) the voice plays 512 bytes.
      d.end_[n] = static_cast<uint16_t>((v + 1u) * 256u);
      break;
    case 0xE002:
    case 0xE003:
      d.StartVoice(n, v);
      break;
    case 0xE004:
    case 0xE005:
      // Scales a 7-bit level to 0-15, rounding down: 127 gives 15, 64 gives 7, and 8 or less gives
      // silence.
      d.pcm_[n]->SetVolume((v & 0x7F) * 15 / 127);
      break;
    default:
      break;
  }
}
