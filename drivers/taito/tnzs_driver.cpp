/*
 * Runs the sound program of six related games on a Z80 and stands in for the main processor around
 * it. The variant picks a row of kStarts, which gives the command address, the stop code, the
 * mixing level and the RAM presets, and it also decides which reads HandlerRead answers itself.
 * Play and Stop only store a byte in ram_, which the program finds by polling. Open has to load
 * and map the program, reset the Z80 and set the presets before the boot slices, and it leaves the
 * first code once they are over.
 */
#include "drivers/taito/tnzs_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

// Variants 1-6 in this order.
constexpr const char* kSubtypes[] = {"tnzs", "chukatai", "kageki", "plumppop", "arkanoid2", "insectx"};
constexpr int kOpnMix = 384;
constexpr int kKagekiOpnMix = 192;

#define TNZS_RECORD(subtype, title, mix)                                                   \
  {"taito",                                                                                 \
   subtype,                                                                                 \
   {title},                                                                                 \
   {{"code", "program code"}},                                                              \
   {{"stop", 0, "stop code"}, {"opn_mix", mix, "YM2203 mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    TNZS_RECORD("tnzs", "THE NEWZEALAND STORY", kOpnMix),
    TNZS_RECORD("chukatai", "CHUKA TAISEN", kOpnMix),
    TNZS_RECORD("kageki", "KAGEKI", kKagekiOpnMix),
    TNZS_RECORD("plumppop", "PLUMP POP", kOpnMix),
    TNZS_RECORD("arkanoid2", "ARKANOID - REVENGE OF DOH -", kOpnMix),
    TNZS_RECORD("insectx", "INSECTOR X", kOpnMix),
    {},
};
#undef TNZS_RECORD

// Board titles by variant (index 0 unused).
constexpr const char* kTitles[] = {"", "NEWZEALAND STORY", "CHUKA TAISEN", "KAGEKI",
                                   "PLUMP POP", "REVENGE OF DOH", "INSECTOR X"};

// What each variant starts with: the command address, the stop code, the
// mixing level and the RAM bytes the main processor would have set.
struct VariantStart {
  uint16_t command_address;
  uint32_t stop_code;
  int opn_mix;
  struct Preset {
    uint16_t address;
    uint8_t value;
  } presets[2];
};
// Indexed by variant, so the first row is empty. A preset with address 0 is unused; Kageki, for
// one, takes commands at 0xE03E and starts with 1 at 0xE002 and 0xFF at 0xC002.
constexpr VariantStart kStarts[] = {
    {},
    {0xEF10, 0, kOpnMix, {{0xEF11, 1}, {}}},
    {0xE005, 0, kOpnMix, {{}, {}}},
    {0xE03E, 0, kKagekiOpnMix, {{0xE002, 1}, {0xC002, 0xFF}}},
    {0xEF10, 0, kOpnMix, {{0xEF11, 1}, {}}},
    {0xE733, 2, kOpnMix, {{}, {}}},
    {0xEC70, 2, kOpnMix, {{0xC002, 0xFF}, {}}},
};

// The protection answers of 0xC000 (and 0xE003 on Chuka Taisen).
constexpr uint8_t kAnswerA[3] = {0x5A, 0xA5, 0x55};
constexpr uint8_t kAnswerB[3] = {0x55, 0xAA, 0x5A};

// Insector X's boot hand-shake at 0xEC09.
constexpr uint16_t kHandshakeAddress = 0xEC09;
constexpr uint8_t kHandshake[] = {0x55, 0xAA, 0xEE};

constexpr double kTickPeriod = 1.0 / 60.0;

}  // namespace

SS_BOARD_FACTORY_INDEXED(TnzsDriver, "taito", kSubtypes, kRecords, 1);

TnzsDriver::TnzsDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      opn_(Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      tick_(OwnTimer(kTickId, kTickPeriod)) {}

bool TnzsDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2203");
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &TnzsDriver::AcknowledgeIrq);
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0xA000, 0xFFFF, Z80MapRow::kNone, nullptr, &TnzsDriver::HandlerRead, &TnzsDriver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows), &TnzsDriver::PortRead, &TnzsDriver::PortWrite);
  // The rows above leave out 0x8000-0x9FFF, which gets its memory only here, so this comes before
  // the Z80 runs.
  SelectBank(0);
  cpu_.Reset();
  opened_ = true;

  const VariantStart& start = kStarts[variant_];
  // Restarts the protection answers, which otherwise stay at 0 once used up.
  answers_ = 0;
  command_address_ = start.command_address;
  stop_code_ = start.stop_code;
  for (const auto& preset : start.presets)
    if (preset.address) ram_[preset.address] = preset.value;
  command_address_ = static_cast<uint16_t>(ssBoardOptionOr(config, "codeaddr", static_cast<int>(command_address_)));
  stop_code_ = static_cast<uint32_t>(ssBoardOptionOr(config, "stop", static_cast<int>(stop_code_)));
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", start.opn_mix);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  task.AddChip(opn_);

  // Each step runs the program for two slices of 6000000 cycles, a second each at 6 MHz, so
  // Insector X spends six seconds of emulated time here before the common boot slice.
  if (variant_ == kInsectx)
    for (uint8_t step : kHandshake) Handshake(step);
  cpu_.Execute(kBootCycles);
  // Stored after the boot slice, so the program meets the first code only when its start-up has
  // had a second to run.
  ram_[command_address_] = kFirstCode;
  return true;
}

// The value stays in RAM for one slice and is then cleared for another, so the program has time to
// see each value arrive and go before the next.
void TnzsDriver::Handshake(uint8_t value) {
  ram_[kHandshakeAddress] = value;
  cpu_.Execute(kBootCycles);
  ram_[kHandshakeAddress] = 0;
  cpu_.Execute(kBootCycles);
}

void TnzsDriver::OnTimer(int id) {
  if (id != kTickId) return;  // the YM2203's timers raise nothing here
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  if (variant_ != kTnzs) cpu_.SetLine(0, CPU_LINE_CLEAR);  // a write to 0xD000 clears it on the first board
}

// No interrupt announces the code, so a second one stored before the program polls replaces the
// first.
bool TnzsDriver::Play(int code) {
  ram_[command_address_] = static_cast<uint8_t>(code);
  return true;
}

bool TnzsDriver::Stop() { return Play(static_cast<int>(stop_code_)); }

void TnzsDriver::SelectBank(uint8_t value) {
  // Two bits choose one of four 8 KB banks from 0x8000 of the image upward: bank 3 starts at
  // 0xE000 and ends exactly at the image's end.
  bank_ = value & 3;
  cpumem_map_rom(0x8000, 0x9FFF, program_ + 0x8000 + bank_ * 0x2000);
}

// One counter serves both sequences, which works because a variant reads its answers at a single
// address from a single sequence.
uint8_t TnzsDriver::Answer(const uint8_t (&sequence)[3]) {
  if (answers_ >= std::size(sequence)) return 0;
  return sequence[answers_++];
}

uint32_t TnzsDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  TnzsDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const int v = d.variant_;
  switch (a) {
    case 0xB000:
    case 0xB001:
      return d.opn_->Read(a & 1);
    case 0xC000:
      if (v == kTnzs || v == kPlumppop) return d.Answer(kAnswerA);
      if (v == kArkanoid2 || v == kInsectx) return d.Answer(kAnswerB);
      break;
    case 0xC001:
      if (v != kKageki) return 1;
      break;
    case 0xE003:
      if (v == kChukatai) return d.Answer(kAnswerB);
      break;
    case 0xE017:
      if (v == kChukatai) return 0;
      break;
    default:
      break;
  }
  // Special addresses that the variant does not claim end here as plain RAM, as do presets such as
  // 0xC002.
  return d.ram_[a];
}

void TnzsDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TnzsDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  if (a == 0xA000) d.SelectBank(data);
  else if (a == 0xB000 || a == 0xB001) d.opn_->Write(a & 1, data);
  else if (a == 0xD000) d.cpu_.SetLine(0, CPU_LINE_CLEAR);
  d.ram_[a] = data;
}

uint8_t TnzsDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void TnzsDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

int TnzsDriver::AcknowledgeIrq(int) { return 0; }
