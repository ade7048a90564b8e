/*
 * Emulates a complete 68000 sound section that a board driver owns and runs beside its main
 * processor. The expected order is Load, StartCpu, StartChips, then BootWith once and RunWith for
 * each slice. The 68000's map calls plain static functions, which reach the object through
 * current_ and pass device accesses to the bus decoder or the DUART. The two processors meet only
 * in the shared RAM. The free functions at the end load and map the main processor's side.
 */
#include "drivers/taito/taito_ensoniq_sound.h"

#include <algorithm>
#include <iterator>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/sound_driver.h"
#include "dsp/es5510/es5510.h"
#include "sound/chips/es5505.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr uint32_t kItemLimit = 0x200000;  // the staging buffer's size
constexpr uint32_t kViewBytes = 512;
// The ES5505 window is only 32 bytes here; the addresses between it and the host port read all
// ones.
constexpr uint32_t kChipEnd = 0x20001F;

}  // namespace

TaitoEnsoniqSound* TaitoEnsoniqSound::current_ = nullptr;

TaitoEnsoniqSound::TaitoEnsoniqSound(uint32_t sample_size, uint32_t bank_mask)
    : duart_(kTimerId, &cpu_), esp_(std::make_unique<ES5510>()), samples_(sample_size) {
  // The ES5505 does not exist yet, so its pointer stays null until StartChips fills it in.
  bus_ = {nullptr, esp_.get(), kChipEnd, bank_mask};
  cpu_.SetSlot(kSlot);
  current_ = this;
}

TaitoEnsoniqSound::~TaitoEnsoniqSound() {
  // The processor is shut down only if StartCpu ran to its end. The ES5505 is deleted in this
  // body, before the sample memory and the ES5510 it was given are destroyed as members.
  if (started_) cpu_.Exit();
  delete chip_;
  delete view_;
  // A newer object may have taken over current_, and its handlers must keep working.
  if (current_ == this) current_ = nullptr;
}

bool TaitoEnsoniqSound::Load(ssSoundDriver& driver, ssIfDriverConfig* config, bool split) {
  std::vector<uint8_t> lanes(2 * kSubRom);
  ssBoardRegion regions[] = {
      {"sub0", lanes.data(), kSubRom, true},
      {"sub1", lanes.data() + kSubRom, kSubRom, true},
      // Each ROM byte is the high byte of a little-endian sample word.
      {"pcm", samples_.data() + 1, samples_.size() - 1, false, false, ssBoardSpread::kAlternate, 2 * kItemLimit},
  };
  regions[0].program = regions[1].program = true;  // the sound 68000's program
  if (!ssBoardLoadRegions(driver, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The two ROMs are staged one after the other and only then merged into the program the 68000
  // sees.
  ssBoardInterleaveHalves(program_.data(), program_.size(), lanes.data(), lanes.size(), kSubRom);
  if (split) LoadSplit(driver, config);
  return true;
}

// A split item's 256 KB quarters land second, first, fourth, third: byte j
// goes to the high byte of word offset / 2 + (j ^ 0x40000).
void TaitoEnsoniqSound::LoadSplit(ssSoundDriver& driver, ssIfDriverConfig* config) {
  // Split items are optional: a config of another type or an archive that does not open ends the
  // step quietly, and Load still succeeds.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) return;
  ssUnZip zip;
  if (!zip.Open(entry->archive)) return;
  std::vector<uint8_t> staging;
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != "pcms" || item.offset < 0) continue;
    // The buffer is cleared for each item, so a short file never leaves bytes of the one before
    // it.
    staging.assign(kPcmsSpan, 0);
    const int32_t got = zip.ReadFile(item.file, staging.data(), staging.size(), 0, item.crc32);
    ssBoardWarnMember(driver, item, got, staging.size());
    // The extra 1 selects the high byte of each little-endian sample word.
    const uint64_t base = uint64_t(uint32_t(item.offset)) + 1;
    for (int32_t j = 0; j < got; ++j) {
      // With an item offset of 0, byte 0 lands at 0x80001 and byte 0x40000 at 1, which swaps
      // neighbouring quarters. The sum is 64-bit so it cannot wrap before the range check below.
      const uint64_t at = base + 2 * uint64_t(uint32_t(j) ^ 0x40000u);
      if (at < samples_.size()) samples_[at] = staging[size_t(j)];
    }
  }
  zip.Close();
}

void TaitoEnsoniqSound::StartCpu() {
  cpu_.InitWithAck(&m68000_info, &TaitoEnsoniqSound::AcknowledgeIrq);
  // The map calls below act on the active slot, so this processor must be selected first.
  cpu_.Select();
  cpumem_set_bus24_be();
  // The 64 KB of work RAM appears four times, filling 0 to 0x3FFFF.
  for (uint32_t base = 0; base < 0x40000; base += kWorkSize) {
    cpumem_map_code_ram(base, base + kWorkSize - 1, work_.data());
  }
  cpumem_install_read8(0x140000, 0x140FFF, &TaitoEnsoniqSound::SharedRead8);
  cpumem_install_read16(0x140000, 0x140FFF, &TaitoEnsoniqSound::SharedRead16);
  cpumem_install_write8(0x140000, 0x140FFF, &TaitoEnsoniqSound::SharedWrite8);
  cpumem_install_write16(0x140000, 0x140FFF, &TaitoEnsoniqSound::SharedWrite16);
  // Two windows leave a gap at 0x280000-0x28FFFF, where the DUART has handlers of its own.
  const uint32_t windows[][2] = {{0x200000, 0x27FFFF}, {0x290000, 0x34FFFF}};
  for (const auto& w : windows) {
    cpumem_install_read8(w[0], w[1], &TaitoEnsoniqSound::DeviceRead8);
    cpumem_install_read16(w[0], w[1], &TaitoEnsoniqSound::DeviceRead16);
    cpumem_install_write8(w[0], w[1], &TaitoEnsoniqSound::DeviceWrite8);
    cpumem_install_write16(w[0], w[1], &TaitoEnsoniqSound::DeviceWrite16);
  }
  cpumem_install_read8(0x280000, 0x28001F, &TaitoEnsoniqSound::DuartRead8);
  cpumem_install_read16(0x280000, 0x28001F, &TaitoEnsoniqSound::DuartRead16);
  cpumem_install_write8(0x280000, 0x28001F, &TaitoEnsoniqSound::DuartWrite);
  cpumem_install_write16(0x280000, 0x28001F, &TaitoEnsoniqSound::DuartWrite);
  // The program's 256 KB; the rest of the 512 KB window stays unmapped.
  cpumem_map_rom(0xC00000, 0xC00000 + kProgramSize - 1, program_.data());
  // 0xFF0000: code from the program's start, data in work RAM.
  cpumem_map_fetch(0xFF0000, 0xFFFFFF, program_.data());
  cpumem_map_ram(0xFF0000, 0xFFFFFF, work_.data());
  cpumem_finish_map();
  // The 68000 takes its reset vectors from address 0, which is work RAM on this map, so they must
  // be copied there before the reset.
  std::copy_n(program_.begin(), 8, work_.begin());  // reset stack pointer and program counter
  cpu_.Reset();
  started_ = true;
}

// Must come before the boot: while bus_.chip is null, the program's writes to the ES5505 and the
// voice banks are lost.
void TaitoEnsoniqSound::StartChips(int mix) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  esp_->Reset();
  chip_ = new ssES5505();
  task.StartChip(chip_, mix, kEs5505Clock, samples_.data(), uint32_t(samples_.size()), esp_.get());
  bus_.chip = chip_;
  view_ = new ssMemoryDump(kViewBytes);
  view_->SetMemory(reinterpret_cast<const uint8_t*>(esp_->GeneralRegisters), kViewBytes);
  task.AddChip(view_);
}

// The sound 68000 runs the slice's own length, like the main processor.
void TaitoEnsoniqSound::RunWith(ssBoardCpu& main, double seconds, double main_clock) {
  main.RunFor(seconds, main_clock);
  cpu_.RunFor(seconds, kCpuClock);
  // Running the 68000 leaves its slot active, so the main processor's is selected again for
  // whatever the caller does next.
  main.Select();
}

void TaitoEnsoniqSound::BootWith(ssBoardCpu& main, int cycles) {
  main.Execute(cycles);
  cpu_.Execute(cycles);
  main.Select();
}

// ---- Bus -------------------------------------------------------------------------

// The main processor's byte i is at both bytes of word 0x140000 + 2i.
uint32_t TaitoEnsoniqSound::SharedRead8(uint32_t address) {
  // Dropping address bit 0 gives both bytes of a word the same cell: 0x140006 and 0x140007 both
  // reach cell 3.
  return current_ ? current_->shared_[SharedIndex(address)] : 0xFF;
}

uint32_t TaitoEnsoniqSound::SharedRead16(uint32_t address) {
  if (!current_) return 0xFFFF;
  const uint32_t i = SharedIndex(address);
  return uint32_t(current_->shared_[i]) << 8 | current_->shared_[(i + 1) & (kSharedSize - 1)];
}

void TaitoEnsoniqSound::SharedWrite8(uint32_t address, uint32_t value) {
  if (current_) current_->shared_[SharedIndex(address)] = uint8_t(value);
}

void TaitoEnsoniqSound::SharedWrite16(uint32_t address, uint32_t value) {
  if (!current_) return;
  const uint32_t i = SharedIndex(address);
  current_->shared_[i] = uint8_t(value >> 8);
  current_->shared_[(i + 1) & (kSharedSize - 1)] = uint8_t(value);
}

uint32_t TaitoEnsoniqSound::DeviceRead8(uint32_t address) { return current_ ? current_->bus_.Read8(address) : 0xFF; }

uint32_t TaitoEnsoniqSound::DeviceRead16(uint32_t address) {
  return current_ ? current_->bus_.Read16(address) : 0xFFFF;
}

void TaitoEnsoniqSound::DeviceWrite8(uint32_t address, uint32_t value) {
  if (current_) current_->bus_.Write8(address, value);
}

void TaitoEnsoniqSound::DeviceWrite16(uint32_t address, uint32_t value) {
  if (current_) current_->bus_.Write16(address, value);
}

uint32_t TaitoEnsoniqSound::DuartRead8(uint32_t address) {
  return current_ ? current_->duart_.ReadRegister(Duart68681Timer::RegisterOf(address)) : 0xFF;
}

uint32_t TaitoEnsoniqSound::DuartRead16(uint32_t address) {
  return current_ ? current_->duart_.ReadRegister(Duart68681Timer::RegisterOf(address), true) : 0xFFFF;
}

void TaitoEnsoniqSound::DuartWrite(uint32_t address, uint32_t value) {
  // Serves byte and word writes alike, since only the low 8 bits of the value are kept.
  if (current_) current_->duart_.WriteRegister(Duart68681Timer::RegisterOf(address), uint8_t(value));
}

int TaitoEnsoniqSound::AcknowledgeIrq(int line) {
  // Only the DUART's line has a programmed vector; the other lines use the 68000's autovectors.
  if (line == kIrqLine && current_) return current_->duart_.GetVector();
  return M68K_INT_ACK_AUTOVECTOR;
}

// ---- Main processor -------------------------------------------------------------

bool TaitoLoadMainLanes(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* program, uint32_t program_size) {
  const uint32_t lane = program_size / 4;
  // The lanes need a buffer of their own because spreading them in place would overwrite bytes not
  // yet moved. Each lane is a quarter of the program, so with 0x100000 bytes lane 1 starts at
  // 0x40000.
  std::vector<uint8_t> lanes(program_size);
  const ssBoardRegion regions[] = {
      {"main0", lanes.data(), lane, true},
      {"main1", lanes.data() + lane, lane, true},
      {"main2", lanes.data() + 2 * lane, lane, true},
      {"main3", lanes.data() + 3 * lane, lane, true},
  };
  if (!ssBoardLoadRegions(driver, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  TaitoSpreadMainLanes(program, lanes.data(), lane);
  return true;
}

void TaitoMapMain(const TaitoMainMap& m) {
  cpumem_set_bus24_be();
  cpumem_map_rom(0, m.program_size - 1, m.program);
  const uint32_t ram_end = m.ram_base + m.ram_size - 1;
  cpumem_map_ram(m.ram_base, ram_end, m.ram);
  // Laid over the plain RAM mapping, so word accesses go through the board's handlers while bytes
  // go straight to the array.
  cpumem_install_read16(m.ram_base, ram_end, m.ram_read16);
  cpumem_install_write16(m.ram_base, ram_end, m.ram_write16);
  // A whole 64 KB page is mapped, so the array behind it must be that large, although the 68000
  // sees only its first 2 KB.
  cpumem_map_ram(m.shared_base, m.shared_base + TaitoEnsoniqSound::kSharedPage - 1, m.shared_page);
  cpumem_finish_map();
}
