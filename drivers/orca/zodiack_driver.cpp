#include "drivers/orca/zodiack_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "orca";
// Index = variant.
constexpr const char* kSubtypes[] = {"zodiack", "espial", "dogfight"};
constexpr int kPsgMix = 80;

struct BoardSpec {
  const char* title;
  double cpu_clock;
  double frame_rate;
  uint32_t psg_clock;
};

// Indexed by variant_, so the rows must keep the order of kSubtypes and of the Variant enum.
constexpr BoardSpec kBoards[] = {
    {"ZODIACK", 3072000.0, 62.0, 1536000},
    {"ESPIAL", 3000000.0, 59.0, 1500000},
    {"DOG FIGHT", 3072000.0, 59.0, 1536000},
};

// A port A value that picks an NMI rate, as the fraction of a frame between
// two NMIs.
struct RateChoice {
  uint8_t value;
  double factor;
};

// At Espial's 59 frames a second, 0xF8 gives 0.03125 / 59 s, or 1,888 NMIs a second, and 0xFE
// gives 236.
constexpr RateChoice kEspialRates[] = {{0xF8, 0.03125}, {0xFE, 0.25}};
constexpr RateChoice kZodiackRates[] = {{0xC0, 0.25}, {0xE0, 0.125}};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "zodiack", {"ZODIACK"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {kTag, "dogfight", {"DOG FIGHT"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {kTag,
     "espial",
     {"ESPIAL", "NET WARS"},
     {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(ZodiackDriver, kTag, kSubtypes, kRecords, 0);

bool ZodiackDriver::Open(ssIfDriverConfig* config) {
  const BoardSpec& board = kBoards[variant_];
  cpu_clock_ = board.cpu_clock;
  frame_rate_ = board.frame_rate;
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  // Without the archives Open fails with no error kind; items go to their
  // offset.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  // The RAM is a window into the image at its own address, so it needs no separate array.
  const Z80MapRow rows[] = {
      {0x0000, kCodeEnd, Z80MapRow::kRom, image_},
      {kRamStart, kRamEnd, Z80MapRow::kData, image_ + kRamStart},
      {kIoStart, kIoEnd, Z80MapRow::kNone, nullptr, &ZodiackDriver::MemoryRead, &ZodiackDriver::MemoryWrite},
  };
  StartZ80(rows, 0xFF, &ZodiackDriver::PortRead, &ZodiackDriver::PortWrite);

  // A later Open keeps the existing timer. For Zodiack a new one starts at 0.125 / 62 s, about 2
  // ms.
  if (!nmi_timer_) nmi_timer_ = OwnTimer(kNmiTimerId, kFirstNmiFactor / frame_rate_);

  const int mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  if (!psg_) psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
  psg_->Init(board.psg_clock, task.GetSettings().effective_sampling_rate(), 0, 0);
  for (int output = 0; output < 3; ++output) psg_->SetVolume(output, 0, mix);
  psg_->SetPortWriteHandler(0, &ZodiackDriver::RateWrite);
  task.AddChip(psg_);

  // Comes last because PortWrite and RateWrite use psg_ and nmi_timer_ without a null check. The
  // cycles make one second at 3.072 MHz, so the program has started up before the first code
  // arrives.
  cpu_.Execute(kBootCycles);
  return true;
}

void ZodiackDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, cpu_clock_);
}

// The enable is tested at the tick, so a tick that falls while NMIs are off is dropped, not saved.
void ZodiackDriver::OnTimer(int id) {
  if (id != kNmiTimerId || !nmi_enable_) return;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// Keeps the low byte only: 0x1F2 becomes 0xF2, which is 242, the stop code.
bool ZodiackDriver::Play(int code) {
  latch_ = code & 0xFF;
  cpu_.SetLine(0, CPU_LINE_HOLD);
  return true;
}

bool ZodiackDriver::Stop() { return Play(kStopCode); }

uint32_t ZodiackDriver::MemoryRead(uint32_t address) {
  if (!instance_ || (address & 0xFFFF) != kLatchAddress) return 0;
  return uint32_t(instance_->latch_);
}

void ZodiackDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  switch (address & 0xFFFF) {
    case kNmiEnableAddress: instance_->nmi_enable_ = int(value & 1); break;
    case kLatchAddress: instance_->latch_ = int(value & 0xFF); break;
    default: break;
  }
}

uint8_t ZodiackDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const int p = port & 0xFF;
  if (p <= 0x01) return instance_->psg_->Read();
  return instance_->ports_[p];
}

void ZodiackDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const int p = port & 0xFF;
  instance_->ports_[p] = value;
  if (p <= 0x01) instance_->psg_->Write(p, value);
}

// Looks the value up in the game's table; Dog Fight shares Zodiack's. A repeated value leaves the
// timer alone, and as last_port_a_ starts at 0, a first write of 0 counts as a repeat. A value
// outside the table is remembered but keeps the current rate.
void ZodiackDriver::RateWrite(uint8_t data) {
  ZodiackDriver* self = instance_;
  if (!self || data == self->last_port_a_) return;
  self->last_port_a_ = data;
  const bool espial = self->variant_ == kEspial;
  const RateChoice* begin = espial ? std::begin(kEspialRates) : std::begin(kZodiackRates);
  const RateChoice* end = espial ? std::end(kEspialRates) : std::end(kZodiackRates);
  for (const RateChoice* r = begin; r != end; ++r) {
    if (r->value != data) continue;
    ssBoardArmTimer(*self->nmi_timer_, r->factor / self->frame_rate_);
    return;
  }
}
