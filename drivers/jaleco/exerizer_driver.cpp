/*
 * Runs a Z80 sound program that polls a byte of memory for its codes. The program sits in code_,
 * while work_ backs the RAM and the handler window, including the latch that Play writes directly.
 * Both bus handlers ask ChipAt whether an address belongs to one of the YM2203s. Open maps memory,
 * starts the CPU and creates the chips, without running any boot cycles itself.
 */
#include "drivers/jaleco/exerizer_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"exerizer"};
constexpr int kOpnMix = 256;
constexpr int kSsgMix = 640;

const ssDriverTypeRecord kRecords[] = {
    {"jaleco",
     "exerizer",
     {"EXERIZER", "SKYFOX"},
     {{"code", "program code"}},
     {{"opn1_mix", kOpnMix, "YM2203 #1 mixing level"},
      {"ssg1_mix", kSsgMix, "YM2203(SSG) #1 mixing level"},
      {"opn2_mix", kOpnMix, "YM2203 #2 mixing level"},
      {"ssg2_mix", kSsgMix, "YM2203(SSG) #2 mixing level"}}},
    {},
};

// The options of each chip.
struct ChipOptions {
  const char* opn;
  const char* ssg;
};
// Open uses one index for this table and for opn_, so the rows must stay in chip order.
constexpr ChipOptions kChipOptions[] = {{"opn1_mix", "ssg1_mix"}, {"opn2_mix", "ssg2_mix"}};

// The idle timer's period in output samples.
constexpr double kIdleSamples = 4.0;

}  // namespace

SS_BOARD_FACTORY(ExerizerDriver, "jaleco", kSubtypes, kRecords);

// The period follows the output rate: at 44,100 Hz four samples last about 91 microseconds. The
// rate is read once, when the board is constructed.
ExerizerDriver::ExerizerDriver() : Z80VectorBoard(kCpuClock), idle_(OwnTimer(kIdleTimerId, kIdleSamples / ssSoundTask::GetInstance().GetSettings().effective_sampling_rate())) {}


bool ExerizerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // work_ is indexed by the full CPU address, hence the 0x8000 offset in the second row. The last
  // row spans both chips and the latch at 0xB000.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, code_},
      {0x8000, 0x87FF, Z80MapRow::kData, work_ + 0x8000},
      {0xA000, 0xCFFF, Z80MapRow::kNone, nullptr, &ExerizerDriver::HandlerRead, &ExerizerDriver::HandlerWrite},
  };
  // The chips do not exist yet at this point. Until the loop below fills opn_, ChipAt returns null
  // and the handlers skip the chip access.
  StartZ80(rows);

  ssBoardDescribe(task.GetDriverInfo(), "EXERIZER", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2");
  for (int k = 0; k < 2; ++k) {
    const int opn_mix = ssBoardOptionOr(config, kChipOptions[k].opn, kOpnMix);
    const int ssg_mix = ssBoardOptionOr(config, kChipOptions[k].ssg, kSsgMix);
    opn_[k] = Own(ssYM2203::Create(0, 0, k + 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    opn_[k]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_[k]->SetVolume(0, 0, opn_mix);
    opn_[k]->SetVolume(1, 0, ssg_mix);
    task.AddChip(opn_[k]);
  }
  return true;
}

bool ExerizerDriver::Play(int code) {
  // The code is cut to one byte, so 0x180 arrives as 0x80, which is also the stop code. Reading
  // does not clear it; it stays until the next call.
  work_[kLatch] = static_cast<uint8_t>(code);
  return true;
}

ssYM2203* ExerizerDriver::ChipAt(uint16_t address) const {
  // Dropping bit 0 lets one comparison cover both addresses of a chip: 0xA001 becomes 0xA000. The
  // callers pass that bit on as the chip's own offset.
  const uint16_t pair = address & 0xFFFE;
  if (pair == 0xA000) return opn_[0];
  if (pair == 0xC000) return opn_[1];
  return nullptr;
}

uint32_t ExerizerDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (ssYM2203* chip = instance_->ChipAt(a)) return chip->Read(a & 1);
  return instance_->work_[a];
}

void ExerizerDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // Writes that hit no chip are dropped, so the program cannot change the latch.
  if (ssYM2203* chip = instance_->ChipAt(a)) chip->Write(a & 1, static_cast<uint8_t>(value));
}
