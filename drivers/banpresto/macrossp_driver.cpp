/*
 * Feeds sound codes to a 68000 program as command words and connects the program to an ES5506.
 * Play splits a code into words; SendWord puts each in latch_, raises the interrupt and runs the
 * processor, so the program can consume it inside the call. The program's read comes back through
 * ReadHandler, which drops the interrupt and sets taken_. Open has to map memory and start the
 * chip before its boot run.
 */
#include "drivers/banpresto/macrossp_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "banpresto";
constexpr const char* kSubtypes[] = {"macrossp", "quizmoon"};  // variants 1 and 2
constexpr const char* kTitles[] = {"MACROSS PLUS", "QUIZ SAILOR MOON"};

// No rows: the driver list does not show the board.
const ssDriverTypeRecord kRecords[] = {{}};

constexpr uint32_t kItemLimit = 0x400000;  // the work buffer an item is read into
constexpr int kTimerId = 1;
constexpr uint32_t kRamBase = 0x200000;
constexpr uint32_t kChipBase = 0x400000;
constexpr uint32_t kChipEnd = 0x40007F;
constexpr uint32_t kLatchBase = 0x600000;

// The command words of a code: the last one carries the code above bit 9.
constexpr uint32_t kSongWords[] = {0x0005, 0x0204, 0xFE03};
constexpr uint32_t kEffectWords[] = {0x0014, 0xFE13, 0x0015};
constexpr uint32_t kSongTail = 0x01;
constexpr uint32_t kEffectTail = 0x11;

}  // namespace

SS_BOARD_FACTORY_INDEXED(MacrossPlusDriver, kTag, kSubtypes, kRecords, 1);

MacrossPlusDriver::MacrossPlusDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant), duart_(kTimerId, &cpu_), chip_(Own(new ssES5506())) {}

bool MacrossPlusDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_ - 1], driver_cpu::kM68000, driver_cpu::kNone, "ES5506");
  const int mix = ssBoardOptionOr(config, "es5506_mix", kMixDefault);

  // The program's ROMs fill the even and the odd bytes from the start; the
  // sample ROMs the even and the odd bytes from their offsets.
  const ssBoardRegion regions[] = {
      {"code0", program_.data(), kProgramSize, true, false, ssBoardSpread::kAlternate, 2 * kItemLimit},
      {"code1", program_.data() + 1, kProgramSize - 1, true, false, ssBoardSpread::kAlternate, 2 * kItemLimit},
      {"pcm0", samples_.data(), kSampleSize, false, false, ssBoardSpread::kAlternate, 2 * kItemLimit},
      {"pcm1", samples_.data() + 1, kSampleSize - 1, false, false, ssBoardSpread::kAlternate, 2 * kItemLimit},
  };
  // Spreading over every other byte halves the room: each program ROM fills at most 0x80000 bytes,
  // and 2 * kItemLimit caps a sample ROM at 0x400000 bytes.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.InitWithAck(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_code_ram(0, kProgramSize - 1, program_.data());
  cpumem_map_ram(kRamBase, kRamBase + kRamSize - 1, ram_.data());
  cpumem_install_read(kChipBase, kChipBase + 0xFFFF, &MacrossPlusDriver::ReadHandler);
  cpumem_install_write(kChipBase, kChipBase + 0xFFFF, &MacrossPlusDriver::WriteHandler);
  cpumem_install_read(kLatchBase, kLatchBase + 0xFFFF, &MacrossPlusDriver::ReadHandler);
  StartCpu();

  // Each region is 4 MB of interleaved samples; macrossp leaves the last two entries empty.
  roms_[0] = {samples_.data(), kRegionSize};
  roms_[1] = {samples_.data() + kRegionSize, kRegionSize};
  if (variant_ == kQuizmoon) {
    roms_[2] = {samples_.data() + 2 * kRegionSize, kRegionSize};
    roms_[3] = {samples_.data() + 3 * kRegionSize, kRegionSize};
  }
  task.StartChip(chip_, mix, kChipClock, roms_[0], roms_[1], roms_[2], roms_[3], nullptr);

  // 16,000,000 cycles at 20 MHz are 0.8 s, which gives the program time to set itself up before
  // the first code.
  cpu_.Execute(kBootCycles);
  return true;
}

void MacrossPlusDriver::OnTimer(int) {}

void MacrossPlusDriver::SendWord(uint32_t word) {
  // The latch is filled before the interrupt because the program may read it within the run below.
  // 5000 cycles are 0.25 ms; a word still unread after that is overwritten by the next.
  latch_ = word;
  cpu_.SetLine(kIrqLine, CPU_LINE_ASSERT);
  cpu_.Execute(kStepCycles);
}

bool MacrossPlusDriver::Play(int code) {
  if (code == kStopCode) {
    SendWord(0);
  } else if (code == kWaitCode) {
    latch_ = 0;
    // Forgets reads of earlier words, so that only a read from here on ends the wait.
    taken_ = false;
    for (int i = 0; i < kWaitSteps && !taken_; ++i) SendWord(0);
  } else if (code >= 0 && code <= 0xFFFE) {
    const bool song = code < 256;
    for (uint32_t w : song ? kSongWords : kEffectWords) SendWord(w);
    // Song 5 ends with 5 << 9 | 1 = 0x0A01, effect 0x105 with 0x20A11, of which the program reads
    // the low 16 bits, 0x0A11.
    SendWord(uint32_t(code) << 9 | (song ? kSongTail : kEffectTail));
  }
  // Other negative or larger codes send nothing and still return true.
  return true;
}

bool MacrossPlusDriver::Stop() { return Play(kStopCode); }

uint32_t MacrossPlusDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFFFF;
  MacrossPlusDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (a >= kChipBase && a <= kChipEnd) return d.chip_->Read(a);
  if (a == kLatchBase || a == kLatchBase + 1) {
    d.taken_ = true;
    // A read of either byte address acknowledges the word; with the line left up, the level would
    // interrupt the program again.
    d.cpu_.SetLine(kIrqLine, CPU_LINE_CLEAR);
    return d.latch_ & 0xFFFF;
  }
  return 0xFFFF;
}

void MacrossPlusDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFFFF;
  if (a >= kChipBase && a <= kChipEnd) instance_->chip_->Write(a, uint8_t(value));
}
