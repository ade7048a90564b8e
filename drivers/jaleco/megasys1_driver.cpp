/*
 * Runs a 68000 board in three variants that differ in interrupt level, stop code and handling of
 * latch writes. The constructor creates the chips, and Open loads the ROMs, maps the bus, starts
 * the CPU and then sets up the chips. Play and Stop both go through SetLatch, which refreshes the
 * memory that the program polls. The remaining traffic in the I/O window passes through the static
 * Read and Write handlers, which find the board through instance_.
 */
#include "drivers/jaleco/megasys1_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "jaleco";
constexpr const char* kSubtypes[] = {"megasys1", "jitsupro", "cybattlr"};  // variants 0-2

#define MEGASYS1_RECORD(subtype, title)                                                              \
  {                                                                                                  \
    kTag, subtype, {title},                                                                          \
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}}, \
    {                                                                                                \
      {"opm_mix", 205, "YM2151 mixing level"}, {"pcm_mix", 77, "MSM6295 mixing level"},              \
          {"code_size", 65536, "size of sound CPU image"}                                            \
    }                                                                                                \
  }

// The defaults repeat kDefaultCodeSize (65536 is 0x10000) and the mixing levels in
// jaleco_sound_bus.h. Those constants are the fallbacks used on opening, so a change has to be
// made in both places.
const ssDriverTypeRecord kRecords[] = {
    MEGASYS1_RECORD("megasys1", "JALECO MEGA SYSTEM 1"),
    MEGASYS1_RECORD("jitsupro", "JITURYOKU PRO YAKYU"),
    MEGASYS1_RECORD("cybattlr", "CYBATTLER"),
    {},
};

#undef MEGASYS1_RECORD

}  // namespace

SS_BOARD_FACTORY_INDEXED(Megasys1Driver, kTag, kSubtypes, kRecords, 0);

// Cybattler interrupts on level 2 and the others on level 4; the stop code is 0 on Mega System 1
// and 255 on the other two. The chips are created here because the bus handlers use them without a
// null test.
Megasys1Driver::Megasys1Driver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant), irq_line_(variant == kCybattlr ? 2 : 4), stop_code_(variant == kMegasys1 ? 0 : 255) {
  chips_.opm = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  chips_.oki[0] = Own(new ssMSM6295());
  chips_.oki[1] = Own(new ssMSM6295());
  slice_timer_ = OwnTimer(kSliceTimerId, kSlicePeriod);
}

// Bounds the size of one half, not of the whole program: 0x30000 becomes 0x20000, and -1 becomes
// 0.
int Megasys1Driver::ClampCodeSize(int code_size) {
  if (code_size <= 0) return 0;
  const int most = static_cast<int>(jaleco::kCodeSize / 2);
  return code_size > most ? most : code_size;
}

bool Megasys1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "JALECO MEGA SYSTEM1", driver_cpu::kM68000, driver_cpu::kNone, "YM2151", "MSM6295 x2");
  const int code_size =
      ClampCodeSize(ssBoardOptionOr(config, "code_size", kDefaultCodeSize));
  if (!jaleco::LoadImages(*this, config, code_, static_cast<size_t>(code_size), pcm_[0], pcm_[1])) return false;

  cpu_.InitWithAck(&m68000_info, nullptr);  // autovectored
  // A 68000 fetches its initial stack pointer and program counter from address 0, so the program
  // must be loaded and mapped before the CPU starts.
  MapBus();
  StartCpu();

  jaleco::StartChips(chips_, this, kBoardFmIrqRelease, config, pcm_[0], pcm_[1]);
  return true;
}

// The board's map (jaleco::MapBoard's) with the latch's reads at 0x40000
// and 0x60000 taken from memory between the I/O handler's ranges: the
// program's polling loop then reads memory only, which the 68000's loop
// watch passes over. Writes there still reach the handler.
void Megasys1Driver::MapBus() {
  // The null read handlers make MapBoard leave reads alone, so the split below is free to install
  // them. The end address 0x1FFFF fits two halves of the default 0x10000 bytes.
  jaleco::MapBoard(code_, 0x1FFFF, {nullptr, nullptr, &Megasys1Driver::Write8, &Megasys1Driver::Write16}, work_);
  uint32_t from = 0x40000;
  // Fills the gaps between the latch addresses, which must be listed in ascending order. The first
  // pass finds no gap and moves `from` to 0x40002; the second gives the handlers 0x40002 to
  // 0x5FFFF and moves it to 0x60002. The calls after the loop cover the rest up to 0xCFFFF.
  for (uint32_t at : {kLatchAt, kLatchMirrorAt}) {
    cpumem_install_read8(at, at + 1, static_cast<const void*>(latch_bytes_));
    cpumem_install_read16(at, at + 1, static_cast<const void*>(latch_word_));
    if (from < at) {
      cpumem_install_read8(from, at - 1, &Megasys1Driver::Read8);
      cpumem_install_read16(from, at - 1, &Megasys1Driver::Read16);
    }
    from = at + 2;
  }
  cpumem_install_read8(from, 0xCFFFF, &Megasys1Driver::Read8);
  cpumem_install_read16(from, 0xCFFFF, &Megasys1Driver::Read16);
}

// The latch as its reads see it: a byte read gives the low byte at the even
// address and the high byte at the odd one, a word read the whole latch.
void Megasys1Driver::SetLatch(int value) {
  latch_ = value;
  // The two views hold opposite byte orders, so one array could not serve both widths. For 0x1234,
  // latch_bytes_ is 0x34, 0x12 and latch_word_ is 0x12, 0x34. All latch changes must come through
  // here to keep the views in step with latch_.
  latch_bytes_[0] = static_cast<uint8_t>(value);
  latch_bytes_[1] = static_cast<uint8_t>(value >> 8);
  latch_word_[0] = static_cast<uint8_t>(value >> 8);
  latch_word_[1] = static_cast<uint8_t>(value);
}

void Megasys1Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, chips_.opm, id, irq_line_);  // the slice timer: nothing
}

bool Megasys1Driver::Play(int code) {
  SetLatch(code);
  return true;
}

bool Megasys1Driver::Stop() {
  // Stopping is just another code for the program to poll; the CPU and the chips keep running.
  SetLatch(stop_code_);
  return true;
}

uint32_t Megasys1Driver::Read8(uint32_t address) {
  if (!instance_) return 0;
  const Megasys1Driver& d = *instance_;
  // The latch's reads come from memory (MapBus).
  switch (address & 0xFFFFFF) {
    case 0x80002:
    case 0x80003: return jaleco::ReadOpmStatus(d.chips_);
    case 0xA0000: return d.chips_.oki[0]->ReadStatus();
    case 0xC0000: return d.chips_.oki[1]->ReadStatus();
    default: return 0;
  }
}

uint32_t Megasys1Driver::Read16(uint32_t address) {
  if (!instance_) return 0;
  switch (address & 0xFFFFFF) {
    // The status sits in the low byte of the word, and the high byte reads 0.
    case 0x80002: return jaleco::ReadOpmStatus(instance_->chips_) & 0xFF;
    default: return 0;
  }
}

void Megasys1Driver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  Megasys1Driver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (d.variant_ == kJitsupro && (a == 0x60000 || a == 0x60001)) {
    // Jitsuryoku Pro Yakyu's program writes the latch back a byte at a time.
    const int shift = a == 0x60000 ? 8 : 0;
    // Replaces one byte and keeps the other. With the latch at 0x1234, writing 0x56 to 0x60000
    // gives 0x5634, and then 0x78 to 0x60001 gives 0x5678.
    d.SetLatch((d.latch_ & ~(0xFF << shift)) | static_cast<int>((value & 0xFF) << shift));
    return;
  }
  jaleco::WriteChip8(d.chips_, a, value);
}

void Megasys1Driver::Write16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  Megasys1Driver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (a == 0x60000) {
    // The written value is ignored. On Mega System 1 the latch keeps its code until the next Play
    // or Stop.
    if (d.variant_ != kMegasys1) d.SetLatch(0);  // the program acknowledges the code
    return;
  }
  jaleco::WriteChip16(d.chips_, a, value);
}
