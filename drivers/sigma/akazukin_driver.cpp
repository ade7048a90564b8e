/*
 * Runs a board's own sound program on an emulated Z80 and passes it sound codes through ports_.
 * Open loads and maps the program, starts the timer and both chips, then lets the program boot.
 * Play leaves a code in a port and holds the interrupt; the program fetches it with PortRead and
 * drives the chips through PortWrite. WriteHandler keeps the flag that decides whether OnTimer's
 * ticks become NMIs. The bus handlers are static and find the driver through instance_.
 */
#include "drivers/sigma/akazukin_driver.h"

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

namespace {

constexpr const char* kTag = "sigma";
constexpr const char* kSubtypes[] = {"akazukin", "sub"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "akazukin",
     {"AKAZUKIN"},
     {{"code", "program code"}},
     {{"psg_mix", 160, "AY-3-8910 mixing level"}, {"stop", 20, "stop code"}}},
    {kTag,
     "sub",
     {"SUBMARINE"},
     {{"code", "program code"}},
     {{"psg_mix", 160, "AY-3-8910 mixing level"}, {"stop", 20, "stop code"}}},
    {},
};

// The option records above state the same default of 160; the two must change together.
constexpr int kPsgMix = 160;
constexpr int kTimerId = 1;
constexpr int kVectorFF = 0xFF;
constexpr int kRealChip = 1;
// Submarine's handshake on port 0.
constexpr uint8_t kHandshakeAsk = 0xAA;
constexpr uint8_t kHandshakeAnswer = 0x55;

// What differs between the two boards.
struct Board {
  const char* title;
  uint16_t code_end;
  uint16_t nmi_enable;  // the write address of the NMI-enable flag
  uint8_t code_port;    // the port-table entry of the sound code
  double timer_period;
};
// Indexed by variant_, so the rows must keep the order of the Variant enum.
constexpr Board kBoards[] = {
    {"AKAZUKIN", 0x2FFF, 0x5000, 0x10, 0.01650437365901964},   // 1/60.59 s
    {"SUBMARINE", 0x3FFF, 0x6000, 0x00, 0.00825218682950982},  // 1/121.18 s
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(AkazukinDriver, kTag, kSubtypes, kRecords, 0);

AkazukinDriver::AkazukinDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      psg_{Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, kRealChip, ssTaskChipSettings())),
           Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, kRealChip, ssTaskChipSettings()))} {}

bool AkazukinDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& b = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), b.title, driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  // Must come before the "stop" option is read below, which falls back on this value.
  if (variant_ == kSubmarine) stop_code_ = kSubmarineStopCode;
  // Without one archive of the list the board does not open; the error is
  // left as it stands.
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  const Z80MapRow rows[] = {
      {0x0000, b.code_end, Z80MapRow::kRom, memory_},
      {0x4000, 0x47FF, Z80MapRow::kData, memory_ + 0x4000},
      {b.nmi_enable, b.nmi_enable, Z80MapRow::kNone, nullptr, nullptr, &AkazukinDriver::WriteHandler},
  };
  StartZ80(rows, kVectorFF, &AkazukinDriver::PortRead, &AkazukinDriver::PortWrite);

  timer_ = OwnTimer(kTimerId, b.timer_period);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  stop_code_ = static_cast<uint32_t>(ssBoardOptionOr(config, "stop", static_cast<int>(stop_code_)));
  for (ssAY8910* psg : psg_) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  // Each run is about a third of a second at 3.072 MHz. The first interrupt is there for the
  // second run; the last is still held when Open returns.
  for (int i = 0; i < 2; ++i) {
    cpu_.Execute(kBootCycles);
    cpu_.SetLine(0, CPU_LINE_HOLD);
  }
  return true;
}

void AkazukinDriver::OnTimer(int id) {
  // A tick that finds the flag clear is dropped, not saved for later.
  if (id == kTimerId && nmi_enable_) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool AkazukinDriver::Play(int code) {
  // Stored before the interrupt is raised, so the program finds the new code. Only the low byte is
  // kept, and a code not yet read is overwritten.
  ports_[kBoards[variant_].code_port] = static_cast<uint8_t>(code);
  cpu_.SetLine(0, CPU_LINE_HOLD);
  return true;
}

bool AkazukinDriver::Stop() { return Play(static_cast<int>(stop_code_)); }

void AkazukinDriver::WriteHandler(uint32_t, uint32_t value) {
  // Only bit 0 counts. The address can be ignored because the map row covers a single one.
  if (instance_) instance_->nmi_enable_ = value & 1;
}

uint8_t AkazukinDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0x40:
    case 0x42: return instance_->psg_[1]->Read();
    case 0x80:
    case 0x82: return instance_->psg_[0]->Read();
    // Yields the code left by Play or the last byte the program stored; only the low half of the
    // port address matters.
    default: return instance_->ports_[p];
  }
}

void AkazukinDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  AkazukinDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0x00:
      // The handshake; the byte itself is not kept.
      if (value == kHandshakeAsk) d.ports_[0] = kHandshakeAnswer;
      if (value == kHandshakeAnswer) d.ports_[0] = 0;
      return;
    case 0x10:
      // Dropped, so the code that Akazukin's Play puts in this port survives a write by the
      // program.
      return;
    case 0x40:
    case 0x41: d.psg_[1]->Write(p & 1, value); break;
    case 0x80:
    case 0x81: d.psg_[0]->Write(p & 1, value); break;
    default: break;
  }
  // Chip writes are stored too, but reads of 0x40 and 0x80 come from the chips, while 0x41 and
  // 0x81 return the stored byte.
  d.ports_[p] = value;
}
