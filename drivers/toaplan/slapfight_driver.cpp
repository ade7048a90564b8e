/*
 * Runs one of three Toaplan sound programs on a Z80 whose writes at 0xA080-0xA092 drive two
 * AY-3-8910s. The variant picks a row of kBoards, which sets the title, the mailbox address and
 * the NMI rate. Open loads the image, maps it, resets the CPU, arms the NMI timer and performs the
 * handshake. Play then drops codes in the mailbox, which lies in mapped RAM so that the program
 * can read it, and runs the CPU briefly.
 */
#include "drivers/toaplan/slapfight_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
constexpr const char* kSubtypes[] = {"slapfght", "tigerh", "perfrman"};
constexpr int kPsgMix = 64;
constexpr uint32_t kPsgClock = 1500000;
constexpr int kHandshakeCycles = 1000;
constexpr int kBootCycles = 3000;
constexpr int kRestartCycles = 1000000;
constexpr int kCodeCycles = 3000;

struct Board {
  const char* title;
  uint16_t mailbox;
  double nmi_period;
};
// Rows follow the order of kSubtypes and of the Variant enum, since variant_ is the index. At 3
// MHz a period of 1/240 s puts 12,500 cycles between NMIs.
constexpr Board kBoards[] = {
    {"SLAP FIGHT", 0xC800, 1.0 / 180.0},
    {"TIGER HELI", 0xC800, 1.0 / 360.0},
    {"PERFORMAN", 0x8800, 1.0 / 240.0},
};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "slapfght", {"SLAP FIGHT"}, {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"}}},
    {kTag, "tigerh", {"TIGER HELI"}, {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"}}},
    {kTag, "perfrman", {"PERFORMAN"}, {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"}, {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"}}},
    {},
};

// Returns a chip that is set up and already in the mixer; Open hands the pointer to Own. The
// option name selects the mixing level, with kPsgMix as the fallback.
ssAY8910* MakePsg(ssIfDriverConfig* config, const char* option) {
  ssAY8910* psg = ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings());
  psg->Init(kPsgClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0, 0);
  psg->SetVolume(0, 0, ssBoardOptionOr(config, option, kPsgMix));
  ssSoundTask::GetInstance().AddChip(psg);
  return psg;
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(SlapFightDriver, kTag, kSubtypes, kRecords, 0);

SlapFightDriver::SlapFightDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant), mailbox_(kBoards[variant].mailbox) {}

bool SlapFightDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  // Every item goes to the start of the image and is cut at its end.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Reads of 0x2000-0x7FFF and 0x9000-0x9FFF do not see the image; every
  // fetch does.
  cpu_.Init(&z80_info, &SlapFightDriver::Acknowledge);
  // Data accesses in 0xA000-0xAFFF go to the handlers, but fetches there still come from the
  // image.
  const Z80MapRow rows[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x1FFF, Z80MapRow::kData, image_},
      {0x8000, 0x8FFF, Z80MapRow::kData, image_ + 0x8000},
      {0xA000, 0xAFFF, Z80MapRow::kNone, nullptr, &SlapFightDriver::ReadHandler, &SlapFightDriver::WriteHandler},
      {0xB000, 0xFFFF, Z80MapRow::kData, image_ + 0xB000},
  };
  MapZ80(rows, std::size(rows));

  nmi_timer_ = Own(new ssTimer(kNmiTimerId));
  psg_a090_ = Own(MakePsg(config, "psg1_mix"));
  psg_a080_ = Own(MakePsg(config, "psg2_mix"));
  cpu_.Reset();
  opened_ = true;
  ssBoardArmTimer(*nmi_timer_, board.nmi_period);

  // The panel shows the mailbox area.
  view_ = Own(new ssMemoryDump(kViewSize));
  view_->SetMemory(image_ + mailbox_, kViewSize);
  task.AddChip(view_);

  Handshake(kBootCycles);
  return true;
}

// The start handshake: the program runs 1,000 cycles, then finds 0xAA
// beside the mailbox and goes on.
void SlapFightDriver::Handshake(int cycles) {
  cpu_.Execute(kHandshakeCycles);
  image_[mailbox_ + 1] = 0xAA;
  cpu_.Execute(cycles);
}

void SlapFightDriver::OnTimer(int id) {
  if (id == kNmiTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool SlapFightDriver::Play(int code) {
  // The bit is tested before the cast below drops it. A code of 0x123 resets the CPU, runs the
  // handshake with 1,000 + 1,000,000 cycles, posts 0x23 and runs 3,000 more, which is 1 ms.
  if (code & kRestartBit) {
    cpu_.Reset();
    Handshake(kRestartCycles);
  }
  image_[mailbox_] = static_cast<uint8_t>(code);
  cpu_.Execute(kCodeCycles);
  return true;
}

bool SlapFightDriver::Stop() {
  // Unlike Play, this runs no cycles: the program can see the byte when the CPU next executes.
  image_[mailbox_] = kStopCode;
  return true;
}

uint32_t SlapFightDriver::ReadHandler(uint32_t address) {
  SlapFightDriver* d = instance_;
  if (!d) return 0xFF;
  // A chip is read one address above its register select, and its data is written two above it.
  switch (address) {
    case 0xA081: return d->psg_a080_->Read();
    case 0xA091: return d->psg_a090_->Read();
    default: return 0xFF;
  }
}

void SlapFightDriver::WriteHandler(uint32_t address, uint32_t value) {
  SlapFightDriver* d = instance_;
  if (!d) return;
  const uint8_t v = static_cast<uint8_t>(value);
  // Writes are kept in the image too, where opcode fetches can see them; data reads of this range
  // go to ReadHandler and do not.
  d->image_[address & 0xFFFF] = v;
  switch (address) {
    case 0xA080: d->psg_a080_->Write(0, v); break;
    case 0xA082: d->psg_a080_->Write(1, v); break;
    case 0xA090: d->psg_a090_->Write(0, v); break;
    case 0xA092: d->psg_a090_->Write(1, v); break;
    default: break;
  }
}

int SlapFightDriver::Acknowledge(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }
