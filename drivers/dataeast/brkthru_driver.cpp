/*
 * Runs three 6809 sound boards from one class, with a table row per board giving its clock, chip
 * addresses, latch and memory ranges. The constructor creates one board's chips, and the pointers
 * left null steer the later code. Open loads the program into image_, maps it, starts the CPU and
 * then sets up the chips. Play stores a code in image_ at the latch address and interrupts the
 * CPU. The program's chip accesses come back through brkthru_read and brkthru_write, which find
 * the object through instance_, and chip timers come back through OnTimer to drive the IRQ.
 */
#include "drivers/dataeast/brkthru_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dataeast";
// Index + 1 is the board number; lemmings has no row of its own.
constexpr const char* kSubtypes[] = {"brkthru", "exprraid", "lemmings"};

// These defaults appear again in Open's ssBoardOptionOr calls, so a changed level has to be
// changed in both places.
#define BRKTHRU_OPTIONS                                                                        \
  {{"opn_mix", 240, "YM2203(TOTAL) mixing level"}, {"ssg_mix", -14, "YM2203(SSG) mixing level"}, \
   {"opl_mix", 272, "YM3526 mixing level"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "brkthru", {"BREAK THRU", "DARWIN4078"}, {{"code", "program code"}}, BRKTHRU_OPTIONS},
    {kTag, "exprraid", {"EXPRESS RAIDER"}, {{"code", "program code"}}, BRKTHRU_OPTIONS},
    {},
};
#undef BRKTHRU_OPTIONS

// One board's clock, chips and map.
struct BoardMap {
  const char* title;
  int clock;
  uint16_t fm, opl, latch;
  uint16_t ram_end;
  uint16_t handlers[2][2];  // read and write handler ranges (an empty second: {0, 0})
  uint16_t rom_start;
};
// Rows follow the Board numbers, which start at 1, so MapOf subtracts one. A zero opl belongs to a
// board without a YM3526.
constexpr BoardMap kMaps[] = {
    {"BRKTHRU", 1500000, 0x6000, 0x2000, 0x4000, 0x1FFF, {{0x2000, 0x2FFF}, {0x6000, 0x6FFF}}, 0x8000},
    {"EXPRESS RAIDER", 2000000, 0x2000, 0x4000, 0x6000, 0x1FFF, {{0x2000, 0x4FFF}, {0, 0}}, 0x6000},
    {"LEMMINGS", 4027500, 0x0800, 0, 0x1800, 0x07FF, {{0x0800, 0x1FFF}, {0, 0}}, 0x8000},
};
const BoardMap& MapOf(int board) { return kMaps[board - 1]; }

constexpr uint16_t kLemmingsOki = 0x1000;
constexpr uint32_t kOpnClock = 1500000;
constexpr uint32_t kOplClock = 3000000;
constexpr uint32_t kOpmClock = 3580000;
constexpr uint32_t kOkiRate = 7492;

}  // namespace

SS_BOARD_FACTORY_INDEXED(BrkthruDriver, kTag, kSubtypes, kRecords, 1);

BrkthruDriver::BrkthruDriver(int board) : ssBoardDriver(0.0), board_(board) {
  if (board_ == kLemmings) {
    opm_ = Own(ssYM2151::Create(kIrqTimerA, kIrqTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
    oki_ = Own(new ssMSM6295());
  } else {
    opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
    opl_ = Own(new ssYM3526(kIrqTimerA, kIrqTimerB));
  }
}

// Each mapping points at image_ plus its own start, so a CPU address is also an offset into
// image_. That is how Play can hand over a code by storing one byte: on Express Raider the latch
// 0x6000 lies at the bottom of the ROM range and is read straight from image_.
void BrkthruDriver::MapMemory() {
  const BoardMap& m = MapOf(board_);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, m.ram_end, image_);
  for (const auto& range : m.handlers) {
    // Without this test the empty pair {0, 0} would install handlers at address 0, where the RAM
    // is.
    if (range[1] == 0) continue;
    cpumem_install_read(range[0], range[1], &brkthru_read);
    cpumem_install_write(range[0], range[1], &brkthru_write);
  }
  // Break Thru's latch at 0x4000 lies outside both handler ranges and below its ROM, so its page
  // needs a read mapping of its own.
  if (board_ == kBrkthru) cpumem_map_read(0x4000, 0x4FFF, image_ + 0x4000);
  cpumem_map_rom(m.rom_start, 0xFFFF, image_ + m.rom_start);
}

bool BrkthruDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const BoardMap& m = MapOf(board_);
  ssBoardDescribe(task.GetDriverInfo(), m.title, driver_cpu::kM6809, driver_cpu::kNone, opm_ ? "YM2151" : "YM2203",
                  opm_ ? "MSM6295" : "YM3526");
  // Only the levels of the chips the board carries are read.
  const int opn_mix = opn_ ? ssBoardOptionOr(config, "opn_mix", 240) : 0;
  const int ssg_mix = opn_ ? ssBoardOptionOr(config, "ssg_mix", -14) : 0;
  const int opl_mix = opl_ ? ssBoardOptionOr(config, "opl_mix", 272) : 0;
  const int opm_mix = opm_ ? ssBoardOptionOr(config, "opm_mix", 256) : 0;
  const int pcm_mix = oki_ ? ssBoardOptionOr(config, "pcm_mix", 592) : 0;

  // Items go to their offset and stop at the end of their region.
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", sample_rom_, sizeof(sample_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, oki_ ? 2 : 1, ssBoardErrorStyle::kLenient)) return false;

  cpu_clock_ = m.clock;
  latch_address_ = m.latch;
  fm_address_ = m.fm;
  opl_address_ = m.opl;
  cpu_.InitWithAck(&m6809_info, &stub_return_zero<int, int>);
  // A 6809 takes its start address from 0xFFFE, so the image must be loaded and mapped before the
  // CPU starts.
  MapMemory();
  StartCpu();

  if (opn_) {
    opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_->SetVolume(0, 0, opn_mix);
    opn_->SetVolume(1, 0, opn_mix);
    opn_->SetPartVolume(1, ssg_mix);
    task.AddChip(opn_);
  }
  if (opl_) {
    opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate());
    opl_->SetIrqTarget(this, kIrqRelease);
    opl_->SetVolume(0, 0, opl_mix);
    task.AddChip(opl_);
  }
  if (opm_) {
    opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
    opm_->SetIrqTarget(this, kIrqRelease);
    opm_->SetVolume(0, 0, opm_mix);
    task.AddChip(opm_);
  }
  if (oki_) {
    oki_->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), sample_rom_, sizeof(sample_rom_));
    oki_->SetVolume(0, 0, pcm_mix);
    // The mask is the sample ROM's size less one, 0x20000 - 1.
    oki_->SetRomMask(0x1FFFF);
    task.AddChip(oki_);
  }
  return true;
}

void BrkthruDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, cpu_clock_);
}

// The chip handles its own timer first, then the IRQ is raised. The line stays up until the
// kIrqRelease id arrives, the one given to the chip's SetIrqTarget in Open.
void BrkthruDriver::OnTimer(int id) {
  switch (id) {
    case kIrqTimerA:
      if (opl_) opl_->OnTimerA();
      if (opm_) opm_->OnTimerA();
      cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
      break;
    case kIrqTimerB:
      if (opl_) opl_->OnTimerB();
      if (opm_) opm_->OnTimerB();
      cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
      break;
    case kIrqRelease:
      cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
      break;
    default:
      break;  // the YM2203's timers do not interrupt
  }
}

bool BrkthruDriver::Play(int code) {
  image_[latch_address_ & 0xFFFF] = static_cast<uint8_t>(code);
  if (board_ == kLemmings) {
    cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_ASSERT);  // held until the program writes the latch
  } else {
    // The 6809's NMI reacts to an edge, so the line is raised and dropped at once; left asserted,
    // it would give no edge for the next code.
    cpu_.SetRememberedLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
    cpu_.SetRememberedLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  }
  return true;
}

bool BrkthruDriver::Stop() {
  Play(0);
  return true;
}

uint8_t BrkthruDriver::Read(uint16_t address) {
  if (address == fm_address_ || address == fm_address_ + 1) {
    const int port = address - fm_address_;
    if (opm_) return opm_->Read(port);
    if (opn_) return opn_->Read(port);
  }
  if (oki_ && address == kLemmingsOki) return oki_->ReadStatus();
  return image_[address];  // the YM3526's addresses read back what was written
}

// The store at the end runs for chip and latch writes too. On Lemmings the write that drops the
// FIRQ therefore also replaces the code in the latch, so the program has to read the code before
// acknowledging it.
void BrkthruDriver::Write(uint16_t address, uint8_t value) {
  if (address == fm_address_ || address == fm_address_ + 1) {
    const int port = address - fm_address_;
    if (opm_) opm_->Write(port, value);
    if (opn_) opn_->Write(port, value);
  } else if (opl_ && (address == opl_address_ || address == opl_address_ + 1)) {
    opl_->Write(address - opl_address_, value);
  } else if (oki_ && address == kLemmingsOki) {
    oki_->Write(0, value);
  } else if (board_ == kLemmings && address == latch_address_) {
    cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_CLEAR);
  }
  image_[address] = value;
}

// The cast to 16 bits keeps the index inside the 64 KB image_. With no driver object, reads give 0
// and writes are dropped.
uint32_t brkthru_read(uint32_t address) {
  return BrkthruDriver::instance_ ? BrkthruDriver::instance_->Read(static_cast<uint16_t>(address)) : 0;
}

void brkthru_write(uint32_t address, uint32_t value) {
  if (BrkthruDriver::instance_)
    BrkthruDriver::instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}
