/*
 * Runs the game's own 68000 program, patched at two places, and plays it through a YM2610B. Open
 * loads the two regions, writes the patches over the program, maps the bus and sets up the chip;
 * FinishStart then sends the samples on and runs the boot slice. From there Play leaves a request
 * in RAM, the frame timer raises an interrupt level, and the program's writes come back through
 * Write to reach the chip, end the slice or drop the level.
 */
#include "drivers/taito/twomindril_driver.h"

#include <initializer_list>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym2610b.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"2mindril"};
constexpr int kOpnMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "2mindril",
     {"TWO MINUTE DRILL"},
     {{"code", "main memory"}, {"adpcma", "ADPCM data"}},
     {{"opn_mix", kOpnMix, "YM2610B mixing level"}}},
    {},
};

// Big-endian words from `address` upward.
void PutWords(uint8_t* memory, uint32_t address, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    memory[address++] = static_cast<uint8_t>(w >> 8);
    memory[address++] = static_cast<uint8_t>(w);
  }
}

// The chip sits at four even addresses, which (a >> 1) & 3 turns into 0 to 3: 0x600004 gives 2.
bool IsChipAddress(uint32_t a) { return a >= 0x600000 && a <= 0x600006 && (a & 1) == 0; }

}  // namespace

SS_BOARD_FACTORY(TwoMinuteDrillDriver, "taito", kSubtypes, kRecords);

TwoMinuteDrillDriver::TwoMinuteDrillDriver()
    : ssBoardDriver(kCpuClock),
      chip_(Own(new ssYM2610B(kBoardFmTimerA, kBoardFmTimerB, 1, ssTaskChipSettings()))),
      program_(new uint8_t[kProgramSize]()),
      adpcm_(new uint8_t[kAdpcmSize]()),
      ram_(new uint8_t[kRamSize]()) {}

// Needs the loaded image, since it writes over it. The first patch calls two routines, then sets
// SR to 0x2000, which is supervisor mode with no interrupt level masked, and loops for good on a
// write to 0x650000. The second raises the mask to at least 4, keeps D0-A6 on the stack around its
// two calls and returns from the interrupt.
void TwoMinuteDrillDriver::Patch() {
  uint8_t* p = program_.get();
  // JSR $9222 / JSR $958 / MOVE #$2000,SR / LEA $650000,A2 / CLR.W (A2) / BRA.S *-2.
  PutWords(p, 0x010058,
           {0x4EB9, 0x0000, 0x9222, 0x4EB9, 0x0000, 0x0958, 0x46FC, 0x2000, 0x45F9, 0x0065, 0x0000, 0x4252, 0x60FC});
  // ORI #$0400,SR / save all / JSR $9314 / JSR $958 / restore / MOVE #$2000,SR / RTE.
  PutWords(p, 0x0007BA,
           {0x007C, 0x0400, 0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0x9314, 0x4EB9, 0x0000, 0x0958, 0x4CDF, 0x7FFF, 0x46FC,
            0x2000, 0x4E73});
}

bool TwoMinuteDrillDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TWO MINUTE DRILL", driver_cpu::kM68000, driver_cpu::kNone, "YM2610B");
  const int setting = task.GetSettings().romeo_ym2608_gain_fm;
  const int gain = ssBoardOptionOr(config, "romeo_ym2608_gain_fm", setting);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);

  // Each "code" member one byte lane (offset 0 the even bytes, 1 the odd),
  // at most the 2 MB load buffer and never past the program image.
  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, false, false, ssBoardSpread::kAlternate, kLoadBuffer},
      {"adpcma", adpcm_.get(), kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  Patch();

  // Read and Write find the board through this pointer, so it is set before the program can run.
  instance_ = this;
  // Autovectored, and the frame level stays asserted through the
  // acknowledge until the program writes 0x650002.
  cpu_.InitWithAck(&m68000_info, &TwoMinuteDrillDriver::AcknowledgeIrq);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kProgramMapped - 1, program_.get());
  cpumem_map_code_ram(kRamBase, kRamBase + kRamSize - 1, ram_.get());
  cpumem_install_read(0x600000, 0x6FFFFF, &TwoMinuteDrillDriver::Read);
  cpumem_install_write(0x600000, 0x6FFFFF, &TwoMinuteDrillDriver::Write);
  StartCpu();

  frame_timer_ = OwnTimer(kFrameTimerId, 1.0 / 60.0);

  // The same buffer is passed twice, so both ADPCM parts of the chip play from one set of samples.
  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize, adpcm_.get(), kAdpcmSize);
  chip_->SetIrqTarget(this, kBoardFmIrqRelease);
  chip_->SetVolume(0, 0, opn_mix);
  chip_->SetVolume(1, 0, opn_mix);
  chip_->SetRealChipFmGain(gain);
  task.AddChip(chip_);
  return true;
}

bool TwoMinuteDrillDriver::FinishStart() {
  // The samples go first, since the program may already start notes in its boot slice.
  chip_->UploadAdpcmToRealChip(adpcm_.get(), kAdpcmSize, adpcm_.get(), kAdpcmSize, ssSoundTask::GetInstance());
  cpu_.Execute(kBootCycles);
  return true;
}

void TwoMinuteDrillDriver::OnTimer(int id) {
  // The YM2610B's timers (1-3) reach no interrupt on this board.
  if (id == kFrameTimerId) cpu_.SetLine(kFrameLevel, CPU_LINE_ASSERT);
}

bool TwoMinuteDrillDriver::Play(int code) {
  // kRequest is a bus address, so the RAM base is taken off to index ram_. Code 0x0123 is left as
  // a flag of 1 followed by 0x01 and 0x23.
  uint8_t* request = ram_.get() + (kRequest - kRamBase);
  request[0] = 1;
  request[1] = static_cast<uint8_t>(code >> 8);
  request[2] = static_cast<uint8_t>(code);
  return true;
}

int TwoMinuteDrillDriver::AcknowledgeIrq(int) { return M68K_INT_ACK_AUTOVECTOR; }

uint32_t TwoMinuteDrillDriver::Read(uint32_t address) {
  const uint32_t a = address & 0xFFFFFF;
  if (!instance_ || !IsChipAddress(a)) return 0xFF;
  return instance_->chip_->Read(static_cast<int>((a >> 1) & 3));
}

void TwoMinuteDrillDriver::Write(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TwoMinuteDrillDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  // A write to kIdleEnd gives up the rest of the slice, so idling need not be emulated to its end.
  // One to kFrameAck drops the frame level, which would otherwise stay asserted and interrupt
  // again.
  if (IsChipAddress(a)) d.chip_->Write(static_cast<int>((a >> 1) & 3), static_cast<int>(value & 0xFF));
  else if (a == kIdleEnd) d.cpu_.EndSlice();
  else if (a == kFrameAck) d.cpu_.SetLine(kFrameLevel, CPU_LINE_CLEAR);
}
