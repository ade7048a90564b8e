/*
 * Runs three related boards with one class, taking the addresses, ports and rates from the kBoards
 * row of the variant. Open loads the image, builds the Z80's map from that row, then creates the
 * AYs and starts them with the timer. Play puts a command into the image at the latch address,
 * where the program collects it through LatchRead, while timer ticks interrupt the Z80. Pinball
 * Action uses one interrupt line for both events, and vector_ tells them apart.
 */
#include "drivers/tehkan/bombjack_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/tehkan/tehkan_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

// In the order of the variants.
constexpr const char* kSubtypes[] = {"bombjack", "pbaction", "au"};

// These rows are not in variant order, so a variant number must not index them. Each psg_mix
// default repeats the one in kBoards.
const ssDriverTypeRecord kRecords[] = {
    {kTehkanTag, "au", {"AU"}, {{"code", "program code"}}, {{"psg_mix", 104, "AY-3-8910 mixing level"}}},
    {kTehkanTag, "bombjack", {"BOMB JACK"}, {{"code", "program code"}}, {{"psg_mix", 40, "AY-3-8910 mixing level"}}},
    {kTehkanTag,
     "pbaction",
     {"PINBALL ACTION"},
     {{"code", "program code"}},
     {{"psg_mix", 80, "AY-3-8910 mixing level"}}},
    {},
};

}  // namespace


SS_BOARD_FACTORY_INDEXED(BombjackDriver, kTehkanTag, kSubtypes, kRecords, 0);

// The variant must be 0-2, as it indexes kBoards unchecked. The base gets a clock of 0 because
// Update runs the Z80 from clock_, which is settled only in Open.
BombjackDriver::BombjackDriver(int variant) : TehkanPsgBoard(0.0, 1), variant_(variant), board_(kBoards[variant]) {
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool BombjackDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), board_.title, driver_cpu::kZ80, driver_cpu::kNone, board_.chips);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  // This has to come before the "stop" option is read, which takes stop_code_ as its default, and
  // before the AYs start at half of clock_: 1536000 Hz on Au, 1500000 Hz on the others.
  if (variant_ == kAu) {
    clock_ = kAuClock;
    stop_code_ = 2;
  }
  // RAM is written at the same offset it is read from. On Pinball Action the latch at 0x8000 lies
  // inside the read and write ranges, so keep its row last.
  const Z80MapRow rows[] = {
      {0x0000, board_.fetch_end, Z80MapRow::kFetch, image_},
      {0x0000, board_.read_end, Z80MapRow::kRead, image_},
      {board_.ram_start, board_.read_end, Z80MapRow::kWrite, image_ + board_.ram_start},
      {board_.latch, board_.latch, Z80MapRow::kNone, nullptr, &BombjackDriver::LatchRead,
       board_.latch_writes ? &BombjackDriver::LatchWrite : nullptr},
  };
  StartZ80(rows, 0xFF, &BombjackDriver::PortRead, &BombjackDriver::PortWrite);

  stop_code_ = ssTehkanOption(config, "stop", stop_code_);
  const int psg_mix = ssTehkanOption(config, "psg_mix", board_.psg_mix);
  // The AYs are created here because their number depends on the board; on Au only psg_[0] is
  // made. StartPsgBoard needs them to exist.
  for (int n = 0; n < board_.psg_count; ++n)
    psg_[n] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, n + 1, task.GetChipSettings()));
  StartPsgBoard(board_.psg_count, clock_ / 2, psg_mix, board_.view, board_.timer_period);
  return true;
}

void BombjackDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, clock_);
}

void BombjackDriver::OnTimer(int id) {
  if (id != kTimerId) return;
  if (variant_ == kPbaction) {
    vector_ = kTimerVector;
    cpu_.PulseLine(0);
  } else {
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  }
}

bool BombjackDriver::Play(int code) {
  image_[board_.latch] = static_cast<uint8_t>(code);
  // The other two boards get no interrupt here: the command waits until the program reads the
  // latch.
  if (variant_ == kPbaction) {
    vector_ = kPlayVector;
    cpu_.PulseLine(0);
  }
  return true;
}

// Au's one AY: port 0x00 writes data, 0x01 selects and reads.
uint8_t BombjackDriver::ReadPort(uint8_t port) {
  // Only the register-select port reads the chip; the data port gives back the last value written.
  for (int n = 0; n < board_.psg_count; ++n)
    if (port == board_.psg_ports[n]) return psg_[n]->Read();
  return ports_[port];
}

void BombjackDriver::WritePort(uint8_t port, uint8_t value) {
  ports_[port] = value;
  // Au's ports are swapped, and its table entry 0x01 is odd, so the even-port comparison below
  // could never match it.
  if (variant_ == kAu) {
    if (port == 0x00) psg_[0]->Write(1, value);
    if (port == 0x01) psg_[0]->Write(0, value);
    return;
  }
  // Dropping bit 0 finds the AY and bit 0 picks register or data: on Bomb Jack 0x11 is a data
  // write to the second AY.
  for (int n = 0; n < board_.psg_count; ++n)
    if ((port & 0xFE) == board_.psg_ports[n]) psg_[n]->Write(port & 1, value);
}

// A command is read once.
uint32_t BombjackDriver::LatchRead(uint32_t address) {
  if (!instance_) return 0xFF;
  uint8_t& cell = instance_->image_[address & 0xFFFF];
  const uint8_t v = cell;
  // Zero marks an empty latch, so a command of 0 looks the same as none.
  cell = 0;
  return v;
}
