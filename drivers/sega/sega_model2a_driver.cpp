/*
 * Keeps sound RAM and program ROM in one buffer that the 68000 and the SCSP share. Opcode fetches
 * read the buffer directly, while data accesses go through handlers that fold the address by the
 * SCSP's memory-size bit. Open loads the images and exchanges their bytes, builds the map, resets
 * the CPU, starts the SCSP and ends with the boot run. From then on Play sends codes, and
 * SelectBank moves the two upper sample windows.
 */
#include "drivers/sega/sega_model2a_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/scsp.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"model2a"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "model2a",
     {"SEGA Model2", "SCSP sound board"},
     {{"code", "program code"}, {"pcm", "PCM data for SCSP"}},
     {{"pcm_size", 8388608, "PCM size"}, {"pcm_mix", 256, "SCSP mixing level"}}},
    {},
};

constexpr uint32_t kRamEnd = 0x07FFFF;
constexpr uint32_t kRamMask = 0x7FFFF;
constexpr uint32_t kSmallRamMask = 0x3FFFF;  // 256 KB while the memory-size bit is 0
constexpr uint32_t kRomWindow = 0x600000, kRomWindowEnd = 0x67FFFF;

// The sample windows: 2 MB fixed, then 4 MB and 2 MB that the bank bit moves.
struct Window {
  uint32_t start, end;
  uint32_t banked_from, unbanked_from;  // bit 5 of the latch set / clear
};
// Both sources are equal because the bank bit does not move this window.
constexpr Window kFixedWindow = {0x800000, 0x9FFFFF, 0x000000, 0x000000};
// With the bit set, these windows continue the fixed one, so 0x800000-0xFFFFFF shows the first 8
// MB in order. With it clear they show offsets 0x800000 and 0xA00000; the second then repeats the
// upper half of the first, as 0xC00000 also lands on 0xA00000.
constexpr Window kBankedWindows[] = {
    {0xA00000, 0xDFFFFF, 0x200000, 0x800000},
    {0xE00000, 0xFFFFFF, 0x600000, 0xA00000},
};
constexpr uint32_t kBankBit = 0x20;

}  // namespace

SS_BOARD_FACTORY(Model2ADriver, kTag, kSubtypes, kRecords);

Model2ADriver::Model2ADriver()
    : SegaScspBoard(kCpuClock, false, 1), board_area_(kAreaSize, 0), view_(std::make_unique<ssMemoryDump>(kViewSize)) {}

bool Model2ADriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA MODEL2", driver_cpu::kM68000, driver_cpu::kNone, "YMF292");
  AllocatePcm(config);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);

  // A negative pcm_size_ is raised to 0 before the cast; cast directly, -1 would become a huge
  // size and std::min would pick the whole buffer. The other bound keeps a large option value from
  // loading past the end of pcm_.
  const ssBoardRegion regions[] = {
      {"code", board_area_.data(), board_area_.size(), false},
      {"pcm", pcm_.data(), std::min(pcm_.size(), static_cast<size_t>(std::max(pcm_size_, 0))), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  ExchangeBytes(board_area_);

  InitCpu();
  // This mapping covers opcode fetches only and ignores the memory-size bit; the handlers
  // installed next serve the data accesses.
  cpumem_map_fetch(0x000000, kRamEnd, board_area_.data());
  cpumem_install_read8(0x000000, kRamEnd, &Model2ADriver::ReadRamByte);
  cpumem_install_read16(0x000000, kRamEnd, &Model2ADriver::ReadRamWord);
  cpumem_install_write8(0x000000, kRamEnd, &Model2ADriver::WriteRamByte);
  cpumem_install_write16(0x000000, kRamEnd, &Model2ADriver::WriteRamWord);
  const uint32_t scsp_end = kScspBase[0] + kScspSpan - 1;
  cpumem_install_read8(kScspBase[0], scsp_end, &ReadScspByte<0>);
  cpumem_install_read16(kScspBase[0], scsp_end, &ReadScspWord<0>);
  // Long accesses have their own handlers because a long read yields one 16-bit register, not two
  // joined words.
  cpumem_install_read32(kScspBase[0], scsp_end, &Model2ADriver::ReadScspDword);
  cpumem_install_write8(kScspBase[0], scsp_end, &WriteScspByte<0>);
  cpumem_install_write16(kScspBase[0], scsp_end, &WriteScspWord<0>);
  cpumem_install_write32(kScspBase[0], scsp_end, &Model2ADriver::WriteScspDword);
  cpumem_install_write8(kBankBase, kBankEnd, &SegaScspBoard::WriteBank);
  cpumem_install_write16(kBankBase, kBankEnd, &SegaScspBoard::WriteBank);
  cpumem_map_rom(kRomWindow, kRomWindowEnd, board_area_.data() + kRomOffset);
  MapPcmWindow(kFixedWindow.start, kFixedWindow.end, kFixedWindow.banked_from);
  // The windows start as if the bank bit were set, which gives the program a linear 8 MB until it
  // writes the latch.
  for (const Window& w : kBankedWindows) MapPcmWindow(w.start, w.end, w.banked_from);
  ResetCpu(board_area_.data(), board_area_.data() + kRomOffset);

  step_timer_ = std::make_unique<ssTimer>(kStepTimerId);
  ssBoardArmTimer(*step_timer_, kStepPeriod);

  // The SCSP addresses the 512 KB of sound RAM the board has, not the PCM
  // area's size.
  StartScsp(0, board_area_.data(), pcm_mix);
  view_->SetMemory(scsp_[0]->GetRegisterPointer(kViewOffset), kViewSize);
  task.AddChip(view_.get());

  BootRun();
  return true;
}

// The step timer only bounds the scheduler's slices.
void Model2ADriver::OnTimer(int) {}

// A zero high byte is replaced by 0x10: code 0x0023 goes out as A0 10 23, while 0x1123 goes out as
// A0 11 23. The result is true for every code.
bool Model2ADriver::Play(int code) {
  const uint8_t high = static_cast<uint8_t>(code >> 8);
  SendCode(0xA0, high ? high : 0x10, static_cast<uint8_t>(code));
  return true;
}

// Only bit 5 of the value matters. Both windows are mapped again on each call, even if the bit has
// not changed.
void Model2ADriver::SelectBank(uint32_t value) {
  for (const Window& w : kBankedWindows) MapPcmWindow(w.start, w.end, (value & kBankBit) ? w.banked_from : w.unbanked_from);
}

// The size bit is read on every access, so a change by the program counts from the next one.
// Address 0x45678 gives 0x05678 while the bit is 0 and 0x45678 once it is 1.
uint32_t Model2ADriver::RamOffset(uint32_t address) {
  const bool full = instance_ && instance_->scsp_[0]->GetMemorySizeBit();
  return address & (full ? kRamMask : kSmallRamMask);
}

uint32_t Model2ADriver::ReadRamByte(uint32_t address) {
  return instance_ ? instance_->board_area_[RamOffset(address)] : 0;
}

uint32_t Model2ADriver::ReadRamWord(uint32_t address) {
  if (!instance_) return 0;
  const uint32_t at = RamOffset(address);
  const uint8_t* ram = instance_->board_area_.data();
  // High byte first, as the 68000 expects. The mask on the second byte wraps 0x7FFFF to 0; without
  // it the access would run into the program ROM that follows in the same buffer.
  return uint32_t(ram[at]) << 8 | ram[(at + 1) & kRamMask];
}

void Model2ADriver::WriteRamByte(uint32_t address, uint32_t value) {
  if (instance_) instance_->board_area_[RamOffset(address)] = static_cast<uint8_t>(value);
}

void Model2ADriver::WriteRamWord(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t at = RamOffset(address);
  uint8_t* ram = instance_->board_area_.data();
  ram[at] = static_cast<uint8_t>(value >> 8);
  ram[(at + 1) & kRamMask] = static_cast<uint8_t>(value);
}

uint32_t Model2ADriver::ReadScspDword(uint32_t address) {
  return instance_ ? instance_->scsp_[0]->Read0(address, 0xFFFF) : 0;
}

void Model2ADriver::WriteScspDword(uint32_t address, uint32_t value) {
  if (!instance_) return;
  // The high half goes first, to the lower address: 0x12345678 writes 0x1234 at address and 0x5678
  // at address + 2.
  instance_->scsp_[0]->Write0(address, static_cast<uint16_t>(value >> 16), 0);
  instance_->scsp_[0]->Write0(address + 2, static_cast<uint16_t>(value), 0);
}
