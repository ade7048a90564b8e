/*
 * Runs a Z80 program over a single image and interrupts it from a fixed 60 Hz timer rather than
 * from the YM2203. Open picks the variant's addresses, maps memory, sets up the chip and then runs
 * the start-up around the first code. Play just stores a byte and raises no interrupt, so a code
 * is noticed when the program next reads that address, and a second code stored before then
 * replaces the first. The static handlers serve the chip's page, with the image behind the rest of
 * it.
 */
#include "drivers/taito/kikikai_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

// Variants 1-3 in this order.
constexpr const char* kSubtypes[] = {"kikikai", "kurikint", "kicknrun"};
constexpr int kOpnMix = 384;

#define KIKIKAI_RECORD(subtype, title) \
  {"taito", subtype, {title}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    KIKIKAI_RECORD("kikikai", "KIKI KAIKAI"),
    KIKIKAI_RECORD("kurikint", "KURI KINTON"),
    KIKIKAI_RECORD("kicknrun", "KICK & RUN"),
    {},
};
#undef KIKIKAI_RECORD

// The map of each variant (index 0 unused).
struct VariantMap {
  const char* title;
  uint16_t command_address;
  uint16_t chip_address;  // the handlers' page starts here
};
// Indexed directly by variant, so the order must follow the enum. Each command address lies in a
// range the Z80 reads straight from image_, which is how a byte stored by Play reaches the
// program.
constexpr VariantMap kMaps[] = {
    {},
    {"KIKI KAI KAI", 0x9FFF, 0xC000},
    {"KURI KINNTONN", 0xE7F0, 0xE800},
    {"KICK & RUN", 0xA700, 0xC000},
};
constexpr uint16_t kHandlerPage = 0x0FFF;  // the handlers' page reaches this far past its start

constexpr double kTickPeriod = 1.0 / 60.0;

}  // namespace

SS_BOARD_FACTORY_INDEXED(KikikaiDriver, "taito", kSubtypes, kRecords, 1);

KikikaiDriver::KikikaiDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      opn_(Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      tick_(OwnTimer(kTickId, kTickPeriod)) {}

bool KikikaiDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const VariantMap& map = kMaps[variant_];
  ssBoardDescribe(task.GetDriverInfo(), map.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2203");
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Both addresses must be set before the Z80 runs, because the handlers compare against
  // chip_address_ and the first code is stored at command_address_.
  command_address_ = map.command_address;
  chip_address_ = map.chip_address;
  // 0xC000 gives 0xCFFF and 0xE800 gives 0xF7FF, so the sum stays within 16 bits.
  const uint16_t page_end = chip_address_ + kHandlerPage;
  const Z80MapRow handlers = {chip_address_, page_end, Z80MapRow::kNone, nullptr, &HandlerRead, &HandlerWrite};
  if (variant_ == kKurikint) {
    const Z80MapRow rows[] = {{0x0000, 0x7FFF, Z80MapRow::kRom, image_},
                                {0xC000, 0xE7FF, Z80MapRow::kData, image_ + 0xC000},
                                handlers};
    StartZ80(rows);
  } else {
    // The write row points at the same bytes the first row reads, which makes 0x8000-0xBFFF work
    // as RAM and lets the program change its own command byte.
    const Z80MapRow rows[] = {{0x0000, 0xBFFF, Z80MapRow::kRom, image_},
                                {0x8000, 0xBFFF, Z80MapRow::kWrite, image_ + 0x8000},
                                handlers};
    StartZ80(rows);
  }

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain);
  task.AddChip(opn_);

  // 6000000 cycles are one second at 6 MHz. The first run gives the program its start-up before
  // the code is placed, the second gives it time to find the code.
  cpu_.Execute(kBootCycles);
  image_[command_address_] = kFirstCode;
  cpu_.Execute(kBootCycles);
  return true;
}

void KikikaiDriver::OnTimer(int id) {
  if (id != kTickId) return;  // the YM2203's timers raise nothing here
  vector_ = 0xFF;
  cpu_.PulseLine(0);
}

bool KikikaiDriver::Play(int code) {
  image_[command_address_] = static_cast<uint8_t>(code);
  return true;
}

uint32_t KikikaiDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  KikikaiDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  // Both chip addresses in use are even, so bit 0 is the port: on Kuri Kinton 0xE801 is port 1,
  // while 0xE802 already falls through to the image.
  if (a == d.chip_address_ || a == d.chip_address_ + 1) return d.opn_->Read(a & 1);
  return d.image_[a];
}

void KikikaiDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  KikikaiDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  if (a == d.chip_address_ || a == d.chip_address_ + 1) d.opn_->Write(a & 1, data);
  // Chip writes are stored too, but the Z80 never reads those copies back, since HandlerRead sends
  // the two addresses to the chip.
  d.image_[a] = data;
}
