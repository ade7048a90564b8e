/*
 * Runs a Z80 sound program that drives two PSGs. Open loads the program, maps the bus, starts the
 * chips and lets the program boot; from then on a periodic timer interrupts it, and Play hands it
 * codes through one byte of memory plus an NMI. That byte, the PSG registers and the other
 * addresses from 0xA000 up pass through the static handlers, which share memory_ with SendCode.
 */
#include "drivers/snk/mainsnk_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"mainsnk"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mainsnk",
     {"MAIN EVENT", "CANVAS CROQUIS"},
     {{"code", "program code"}},
     {{"psg_mix", 80, "AY-3-8910 mixing level"}}},
    {},
};

constexpr int kPsgMix = 80;
constexpr int kTimerId = 0;
constexpr int kVectorFF = 0xFF;
// The PSGs play on the first engine whatever the settings choose.
constexpr int kPsgEngine = 0;
// The sequence of codes Play sends before its own.
constexpr uint8_t kLeadCodes[] = {4, 3};

}  // namespace

SS_BOARD_FACTORY(SNKMainEvent, kTag, kSubtypes, kRecords);

SNKMainEvent::SNKMainEvent()
    : Z80VectorBoard(kCpuClock),
      psg_{Own(ssAY8910::Create(ssAY8910::kAY8910, kPsgEngine, 1, ssTaskChipSettings())),
           Own(ssAY8910::Create(ssAY8910::kAY8910, kPsgEngine, 2, ssTaskChipSettings()))},
      timer_(OwnTimer(kTimerId, kTimerPeriod)) {}

bool SNKMainEvent::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SNK MAIN EVENT", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Only 0x8000 to 0x87FF takes direct writes. From 0xA000 up, accesses go to the handlers, which
  // is how the program sees the code byte that SendCode stores.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kFetch, memory_},
      {0x0000, 0x87FF, Z80MapRow::kRead, memory_},
      {0x8000, 0x87FF, Z80MapRow::kWrite, memory_ + 0x8000},
      {0xA000, 0xFFFF, Z80MapRow::kNone, nullptr, &SNKMainEvent::ReadHandler, &SNKMainEvent::WriteHandler},
  };
  StartZ80(rows, kVectorFF, &SNKMainEvent::PortRead, &SNKMainEvent::PortWrite);

  for (ssAY8910* psg : psg_) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  // Eight million cycles, two seconds at 4 MHz, pass before Play can send its first code.
  cpu_.Execute(kBootCycles);
  return true;
}

void SNKMainEvent::OnTimer(int id) {
  if (id != kTimerId) return;
  vector_ = 0;
  cpu_.PulseLine(0);
}

void SNKMainEvent::SendCode(uint8_t code) {
  memory_[kCodeAddress] = code;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// Playing 0x20 sends 4, 3 and 0x20, with 10,000 cycles (2.5 ms) after each lead code so that the
// program can read the byte before the next one replaces it. Stop sends 4, 3 and 0.
bool SNKMainEvent::Play(int code) {
  for (uint8_t lead : kLeadCodes) {
    SendCode(lead);
    cpu_.Execute(kCodeGapCycles);
  }
  SendCode(static_cast<uint8_t>(code));
  return true;
}

bool SNKMainEvent::Stop() { return Play(kStopCode); }

uint32_t SNKMainEvent::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint32_t a = address & 0xFFFF;
  // Address 0xC000 reads 0xFF whatever was written there; elsewhere the last stored byte comes
  // back, PSG addresses included.
  return a == 0xC000 ? 0xFF : instance_->memory_[a];
}

void SNKMainEvent::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFF;
  const uint8_t data = static_cast<uint8_t>(value);
  instance_->memory_[a] = data;
  if (a == 0xE000 || a == 0xE001) {
    instance_->psg_[0]->Write(static_cast<int>(a & 1), data);
  } else if (a == 0xE008 || a == 0xE009) {
    instance_->psg_[1]->Write(static_cast<int>(a & 1), data);
  }
}

uint8_t SNKMainEvent::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void SNKMainEvent::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
