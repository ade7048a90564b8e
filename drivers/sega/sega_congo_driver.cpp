/*
 * Emulates a Z80 board whose windows, second chip clock and timer period come from a Layout, so
 * one class can serve several boards. Open loads the program, creates the timer and chips,
 * installs the map and gives the program a boot run; Update then advances the CPU by the elapsed
 * time while timer ticks raise its interrupt. Play and Stop talk to the program through latch_,
 * which HandlerRead returns, and HandlerWrite carries the program's bytes to the chips. Both
 * handlers find the board through mapped_, not instance_.
 */
#include "drivers/sega/sega_congo_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"congo"};
constexpr int kPsgMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "congo",
     {"CONGO BONGO"},
     {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489 #1 mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {},
};

// Bit i moves to bit 7 - i: 0x9F (10011111) becomes 0xF9 (11111001).
uint8_t ReverseBits(uint8_t v) {
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i)
    if (v & (1 << i)) out = static_cast<uint8_t>(out | (0x80 >> i));
  return out;
}

// The lower bound is tested first, so the difference is never negative. With from at 0x8000,
// 0x9FFF gives 0x1FFF and is inside, while 0xA000 gives 0x2000 and is outside.
bool InWindow(uint16_t address, uint16_t from) {
  return address >= from && address - from < CongoDriver::kWindowSize;
}

}  // namespace

const CongoDriver::Layout CongoDriver::kCongoLayout = {
    "CONGO BONGO", 0.004096, 1000000, 0x4000, 0x6000, 0x8000, 0x6000, 0x6000, 0xA000, false, true,
};

SS_BOARD_FACTORY_BODY(CongoDriver, kTag, kSubtypes, kRecords, new CongoDriver(kCongoLayout));

// layout_ is a reference, so the Layout passed in must outlive the board; kCongoLayout is static
// and does.
CongoDriver::CongoDriver(const Layout& layout) : ssBoardDriver(kCpuClock), layout_(layout) {}

CongoDriver::~CongoDriver() {
  // Another board may have installed its map since, so the pointer is cleared only if it still
  // names this one.
  if (mapped_ == this) mapped_ = nullptr;
}

bool CongoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), layout_.title, driver_cpu::kZ80, driver_cpu::kNone, "SN76489A x2");
  // Without the archives Open fails with no error kind; a missing member
  // leaves the program area clear.
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  // The timer, like the chips below, is created by the first successful load and reused if Open
  // runs again.
  if (!tick_) tick_ = OwnTimer(kTickTimerId, layout_.tick_period);

  const int mixes[2] = {ssBoardOptionOr(config, "dcsg1_mix", kPsgMix), ssBoardOptionOr(config, "dcsg2_mix", kPsgMix)};
  const uint32_t clocks[2] = {kPsg1Clock, layout_.psg2_clock};
  for (int i = 0; i < 2; ++i) {
    if (!psg_[i]) psg_[i] = Own(new ssSN76496(ssSN76496::kSN76489A));
    task.StartChip(psg_[i], mixes[i], clocks[i]);
  }

  // This has to precede the boot run: while mapped_ is null the handlers drop writes and read 0,
  // so the program's first chip writes would be lost.
  mapped_ = this;
  cpu_.Init(&z80_info, &CongoDriver::AcknowledgeIrq);
  const uint16_t ram_end = static_cast<uint16_t>(layout_.ram_start + kRamSize - 1);
  // ram_ is indexed by CPU address, hence the added ram_start; for Congo Bongo the RAM is
  // 0x4000-0x47FF.
  const Z80MapRow rows[] = {
      {0x0000, kCodeEnd, Z80MapRow::kRom, program_},
      {layout_.ram_start, ram_end, Z80MapRow::kData, ram_ + layout_.ram_start},
      {layout_.read_from, 0xFFFF, Z80MapRow::kNone, nullptr, &CongoDriver::HandlerRead},
      {layout_.write_from, 0xFFFF, Z80MapRow::kNone, nullptr, nullptr, &CongoDriver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows));
  cpu_.Reset();
  opened_ = true;

  if (layout_.boot_latch) latch_ = kIdleLatch;
  cpu_.Execute(kRunCycles);
  return true;
}

void CongoDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void CongoDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

bool CongoDriver::Play(int code) {
  SetLatch(code);
  return true;
}

// The program hears the stop code under an interrupt, then the latch goes
// back to its idle value.
bool CongoDriver::Stop() {
  latch_ = kStopLatch;
  cpu_.SetLine(0, CPU_LINE_HOLD);
  cpu_.Execute(kRunCycles);
  latch_ = kIdleLatch;
  return true;
}

// In the latch window, addresses whose two low bits are clear give the
// latch; every other address reads 0.
uint32_t CongoDriver::HandlerRead(uint32_t address) {
  const CongoDriver* d = mapped_;
  if (!d) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  return InWindow(a, d->layout_.latch_from) && (a & 3) == 0 ? d->latch_ : 0;
}

void CongoDriver::HandlerWrite(uint32_t address, uint32_t value) {
  CongoDriver* d = mapped_;
  if (!d) return;
  const uint16_t a = static_cast<uint16_t>(address);
  uint8_t v = static_cast<uint8_t>(value);
  if (d->layout_.reverse_bits) v = ReverseBits(v);
  // With the Congo layout 0x6000-0x7FFF goes to the first chip and 0xA000-0xBFFF to the second,
  // whatever the address within the window. Other writes are dropped.
  if (InWindow(a, d->layout_.psg1_from)) d->psg_[0]->Write(v);
  else if (InWindow(a, d->layout_.psg2_from)) d->psg_[1]->Write(v);
}

int CongoDriver::AcknowledgeIrq(int line) { return mapped_ ? mapped_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }
