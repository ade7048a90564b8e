/*
 * Emulates four related Z80 sound boards that differ mainly by one row of a table. Open loads the
 * program, maps memory, builds the chips and timers and lets the program boot; afterwards Update
 * gives the CPU its time and OnTimer delivers chip and tick events. Play leaves a code in
 * ports_[kLatchPort] and the program fetches it through PortRead, so that one byte is shared by
 * Play, OnTick and the port handlers. The static handlers reach the board through instance_ and
 * return early or give a fixed value when it is null.
 */
#include "drivers/nichibutsu/cop01_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/nichibutsu/mightguy_sample_chip.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nichibutsu";
// Variant numbers are the index.
constexpr const char* kSubtypes[] = {"cop01", "magmax", "tubep", "mightguy"};

constexpr int kPsgMix = 80;
constexpr int kTubePanicPsgMix = 48;
constexpr int kOplMix = 256;
constexpr int kDacMix = 224;
constexpr int kPsgClassic = 1;
constexpr int kOplClock = 4000000;

// The rows stand in a different order from kSubtypes, so this table must not be indexed by variant
// number.
const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "cop01",
     {"COP 01"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"},
      {"psg3_mix", kPsgMix, "AY-3-8910 #3 mixing level"}}},
    {kTag,
     "tubep",
     {"TUBE PANIC"},
     {{"code", "program code"}},
     {{"psg1_mix", kTubePanicPsgMix, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", kTubePanicPsgMix, "AY-3-8910 #2 mixing level"},
      {"psg3_mix", kTubePanicPsgMix, "AY-3-8910 #3 mixing level"}}},
    {kTag,
     "magmax",
     {"MAGMAX"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"},
      {"psg3_mix", kPsgMix, "AY-3-8910 #3 mixing level"}}},
    {kTag,
     "mightguy",
     {"MIGHTY GUY"},
     {{"code", "program code"}, {"prot_chip", "protect code"}},
     {{"opl_mix", kOplMix, "YM3526 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

// Each board by variant.
struct Board {
  const char* title;
  double clock;
  // The end is inclusive: 0x7FFF maps 32 KB of ROM.
  uint16_t code_end;   // program code from 0
  uint16_t ram_start;  // 2 KB of RAM
  bool ram_fetch;      // the program may run from RAM
  uint16_t irq_clear;  // reading it clears the interrupt
  // Stop sends this through Play, so it is latched in the board's own encoding: 126 on Cop 01
  // becomes 252, 63 on Mighty Guy becomes 127.
  int stop_code;
  double tick_period;  // timer 2
  // Counted in output samples; Open divides by the sampling rate, so 8 samples at 44100 Hz give
  // about 181 microseconds.
  int pacing_samples;  // timer 3 on the AY boards (0: none)
  int psg_clock;
  int psg_mix;
};
// Indexed by variant_, so the rows must keep the order of the Variant enum.
constexpr Board kBoards[] = {
    {"COP01", 3000000.0, 0x7FFF, 0xC000, false, 0x8000, 126, 1.0 / 132, 4, 1250000, kPsgMix},
    {"MAGMAX", 2500000.0, 0x3FFF, 0x6000, false, 0x4000, 255, 1.0 / 120, 8, 1250000, kPsgMix},
    {"TUBE PANIC", 2496000.0, 0x3FFF, 0xE000, true, 0xD000, 255, 1.0 / 120, 8, 1248000, kTubePanicPsgMix},
    {"MIGHTY GUY", 4000000.0, 0x7FFF, 0xC000, false, 0x8000, 63, 1.0 / 7680, 0, 0, 0},
};
constexpr uint16_t kRamSize = 0x800;

constexpr const char* kPsgMixNames[] = {"psg1_mix", "psg2_mix", "psg3_mix"};

}  // namespace

SS_BOARD_FACTORY_INDEXED(Cop01Driver, kTag, kSubtypes, kRecords, 0);

// Ports never written read 0xFF, the latch too until the first code.
Cop01Driver::Cop01Driver(int variant) : Z80VectorBoard(0.0), variant_(variant), tick_timer_(Own(new ssTimer(kTickTimerId))) {
  std::memset(ports_, 0xFF, sizeof(ports_));
}


bool Cop01Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  const Board& board = kBoards[variant_];

  // Only Mighty Guy has the sample chip and so a sample ROM to read.
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"prot_chip", sample_rom_, sizeof(sample_rom_), false},
  };
  const size_t region_count = variant_ == kMightyGuy ? std::size(regions) : 1;
  if (!ssBoardLoadRegions(*this, config, regions, region_count, ssBoardErrorStyle::kQuiet)) return false;

  const uint16_t ram_end = board.ram_start + kRamSize - 1;
  // RAM lives in image_ at its own bus address, so ROM and RAM share one array; on Cop 01 RAM
  // covers 0xC000 to 0xC7FF. The last row is a single address whose read handler drops the
  // interrupt line.
  const Z80MapRow rows[] = {
      {0x0000, board.code_end, Z80MapRow::kRom, image_},
      {board.ram_start, ram_end, board.ram_fetch ? Z80MapRow::kRam : Z80MapRow::kData, image_ + board.ram_start},
      {board.irq_clear, board.irq_clear, Z80MapRow::kNone, nullptr, &Cop01Driver::InterruptClearRead},
  };
  StartZ80(rows, 0xFF, &Cop01Driver::PortRead, &Cop01Driver::PortWrite);

  // Update turns seconds into cycles with this value; without it the boards would all run at the
  // member's 4 MHz default.
  clock_ = board.clock;
  if (info) info->SetTitle(board.title);
  if (variant_ == kMightyGuy) {
    if (info) info->SetChipNames("YM3526", "", "");
    MakeMightyGuyChips(config);
  } else {
    if (info) info->SetChipNames("AY-3-8910 x3", "", "");
    MakePsgs(config);
    pacing_timer_ = OwnTimer(kPacingTimerId, board.pacing_samples / double(task.GetSettings().effective_sampling_rate()));
  }
  ssBoardArmTimer(*tick_timer_, board.tick_period);
  // Boots the program for one emulated second, 3,000,000 cycles on Cop 01. The chips have to exist
  // by now, because PortWrite drops register writes while their pointers are null.
  cpu_.Execute(static_cast<int>(clock_));
  return true;
}

// The psg options only mean something on the boards that have the chips.
void Cop01Driver::MakePsgs(ssIfDriverConfig* config) {
  const Board& board = kBoards[variant_];
  for (int n = 0; n < kPsgCount; ++n) {
    const int mix = ssBoardOptionOr(config, kPsgMixNames[n], board.psg_mix);
    psg_[n] = Own(ssAY8910::Create(0, kPsgClassic, n + 1, ssTaskChipSettings()));
    psg_[n]->Init(board.psg_clock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0, 0);
    psg_[n]->SetVolume(0, 0, mix);
    ssSoundTask::GetInstance().AddChip(psg_[n]);
  }
  // Port B of AY #1 carries the tick's enable bit, so the handlers go in before the boot run, when
  // the program may already write it.
  if (variant_ == kMagMax) {
    psg_[0]->SetPortWriteHandler(0, &Cop01Driver::IgnorePortWrite);
    psg_[0]->SetPortWriteHandler(1, &Cop01Driver::MagMaxFlagWrite);
  }
}

void Cop01Driver::MakeMightyGuyChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  opl_ = Own(new ssYM3526(kOplTimerA, kOplTimerB));
  task.StartChip(opl_, opl_mix, kOplClock);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);
  dac_ = Own(new ssDAC());
  dac_->Init();
  dac_->SetVolume(0, 0, dac_mix);
  task.AddChip(dac_);
  // The sample chip is handed the DAC pointer, so dac_ has to be made first.
  sample_ = std::make_unique<MightyGuySampleChip>(sample_rom_, dac_, kSampleFlagTimerId, kSampleTimerId);
}

void Cop01Driver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, clock_);
}

// Asserts the line instead of pulsing it. A second request before the program reads the clear
// address therefore merges with the first.
void Cop01Driver::Interrupt() {
  vector_ = 0xFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

void Cop01Driver::OnTick() {
  switch (variant_) {
    case kCop01:
    // Cop 01 latches even values, which leaves bit 0 free to mark a tick: code 5 waits as 10 and
    // reads as 11 once the tick has come. After a read has zeroed the latch, the next tick makes
    // it 1.
    case kMightyGuy: ports_[kLatchPort] |= 1; break;
    case kMagMax:
      // The flag is not a counter: ticks that come while it is already set are lost.
      if (timer_enable_) timer_flag_ = 1;
      break;
    case kTubePanic: Interrupt(); break;
    default: break;
  }
}

void Cop01Driver::OnTimer(int id) {
  switch (id) {
    case kOplTimerA:
    case kOplTimerB:
      if (!opl_) return;
      if (id == kOplTimerA)
        opl_->OnTimerA();
      else
        opl_->OnTimerB();
      Interrupt();
      return;
    case kTickTimerId: OnTick(); return;
    default: break;
  }
  // Ids 3 and 4 are the sample chip's on Mighty Guy; elsewhere timer 3 only
  // bounds the scheduler's step.
  if (!sample_) return;
  if (id == kSampleFlagTimerId) sample_->OnFlagTimer();
  if (id == kSampleTimerId) sample_->OnSampleTimer();
}

bool Cop01Driver::Play(int code) {
  switch (variant_) {
    case kCop01:
    case kMagMax:
      // The doubled code is cut to a byte, so code 130 gives 260 and is latched as 4. The latch is
      // filled before the interrupt so that the program finds the new code.
      ports_[kLatchPort] = static_cast<uint8_t>(code * 2);
      Interrupt();
      break;
    // Bit 7 tells a waiting code from an empty latch: code 0 becomes 0x80, while a write to port 7
    // leaves 0.
    case kTubePanic: ports_[kLatchPort] = static_cast<uint8_t>(code | 0x80); break;
    default: ports_[kLatchPort] = static_cast<uint8_t>(code * 2 + 1); break;
  }
  return true;
}

bool Cop01Driver::Stop() { return Play(kBoards[variant_].stop_code); }

uint32_t Cop01Driver::InterruptClearRead(uint32_t) {
  if (instance_) instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return 0;
}

uint8_t Cop01Driver::PortRead(uint16_t port) {
  Cop01Driver* d = instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  if (p == kLatchPort) {
    const uint8_t latch = d->ports_[kLatchPort];
    switch (d->variant_) {
      case kMagMax: return static_cast<uint8_t>(latch | d->timer_flag_);
      case kTubePanic: return latch;
      // Reading consumes the latch on Cop 01 and Mighty Guy, so the value is copied out before it
      // is zeroed. The other two boards keep theirs after a read.
      default: d->ports_[kLatchPort] = 0; return latch;
    }
  }
  if (p == kSampleDataPort && d->sample_) return d->sample_->Read();
  return d->ports_[p];
}

void Cop01Driver::PortWrite(uint16_t port, uint8_t value) {
  Cop01Driver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  if (d->variant_ == kMightyGuy) {
    if (p <= 1 && d->opl_) d->opl_->Write(p, value);
    if (p == kSampleSelectPort && d->sample_) d->sample_->Select(value);
    if (p == kSampleDataPort && d->sample_) d->sample_->Write(value);
  } else {
    // The chips take ports in pairs: port 3 selects chip 3 >> 1 = 1 and passes 3 & 1 = 1 as the
    // side of the chip to write.
    if (p < 2 * kPsgCount && d->psg_[p >> 1]) d->psg_[p >> 1]->Write(p & 1, value);
    if (p == kLatchClearPort && d->variant_ == kTubePanic) d->ports_[kLatchPort] = 0;
  }
  d->ports_[p] = value;
}

// AY #1 port B: bit 0 enables the tick's flag; clearing it drops the flag.
void Cop01Driver::MagMaxFlagWrite(uint8_t data) {
  Cop01Driver* d = instance_;
  if (!d) return;
  d->timer_enable_ = data & 1;
  if (!d->timer_enable_) d->timer_flag_ = 0;
}
