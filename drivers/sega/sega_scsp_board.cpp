/*
 * Joins a 68000 program to its SCSPs. The CPU's register accesses and the chip's interrupt
 * callback enter through static functions, which find the live object through board_; without one
 * they read 0 or do nothing. Codes take the other way in, as MIDI bytes to chip 0. AllocatePcm
 * must come before MapPcmWindow, because the windows point into pcm_, and the memory map and chips
 * must stand before BootRun lets the program use them.
 */
#include "drivers/sega/sega_scsp_board.h"

#include <algorithm>
#include <utility>

#include "core/chip_level.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "sound/chips/scsp.h"
#include "titles/driver_config.h"

namespace {

// What a window page past the PCM area shows.
const uint8_t kZeroPage[SegaScspBoard::kPageSize] = {};

constexpr size_t kVectorBytes = 16;  // reset stack pointer and PC, and two more vectors

template <int N>
uint16_t ReadRegister(ssSCSP& chip, uint32_t address, uint16_t mask) {
  return N == 0 ? chip.Read0(address, mask) : chip.Read1(address, mask);
}

template <int N>
void WriteRegister(ssSCSP& chip, uint32_t address, uint16_t value, uint16_t mask) {
  if (N == 0)
    chip.Write0(address, value, mask);
  else
    chip.Write1(address, value, mask);
}

}  // namespace

SegaScspBoard* SegaScspBoard::board_ = nullptr;

SegaScspBoard::SegaScspBoard(double clock, bool negative_clears, int chips)
    : ssBoardDriver(clock), negative_clears_(negative_clears) {
  // scsp_ has two slots. With one chip the second stays null, which the register handlers test
  // for; Stop and SendCode use slot 0 untested, so `chips` must be at least 1.
  for (int n = 0; n < chips && n < 2; ++n) scsp_[n] = std::make_unique<ssSCSP>();
  board_ = this;
}

SegaScspBoard::~SegaScspBoard() {
  // A board built before this one is destroyed has already taken board_ over and must keep it.
  if (board_ == this) board_ = nullptr;
}

bool SegaScspBoard::Stop() {
  scsp_[0]->MidiIn(kStopByte);
  return true;
}

void SegaScspBoard::SendCode(uint8_t first, uint8_t second, uint8_t third) {
  // Held over all three bytes, so that no other holder of the lock can act in the middle of a
  // message.
  auto guard = LockGuard();
  for (uint8_t byte : {first, second, third}) scsp_[0]->MidiIn(byte);
}

template <int N>
uint32_t SegaScspBoard::ReadScspByte(uint32_t address) {
  ssSCSP* chip = board_ ? board_->scsp_[N].get() : nullptr;
  if (!chip) return 0;
  const uint16_t word = ReadRegister<N>(*chip, address, 0);
  // The bus is big-endian: of a register word 0x1234, the even address gives 0x12 and the odd one
  // 0x34.
  return (address & 1) ? word & 0xFF : word >> 8;
}

template <int N>
uint32_t SegaScspBoard::ReadScspWord(uint32_t address) {
  ssSCSP* chip = board_ ? board_->scsp_[N].get() : nullptr;
  return chip ? ReadRegister<N>(*chip, address, (address & 1) ? 0xFF00 : 0x00FF) : 0;
}

// The mask names the bits that keep their value: a byte write at an even
// address is the high byte, at an odd one the low byte.
template <int N>
void SegaScspBoard::WriteScspByte(uint32_t address, uint32_t value) {
  ssSCSP* chip = board_ ? board_->scsp_[N].get() : nullptr;
  if (!chip) return;
  const uint16_t byte = value & 0xFF;
  // Writing 0xAB to an odd address sends 0x00AB with mask 0xFF00; to an even one, 0xAB00 with mask
  // 0x00FF.
  if (address & 1)
    WriteRegister<N>(*chip, address, byte, 0xFF00);
  else
    WriteRegister<N>(*chip, address, uint16_t(byte << 8), 0x00FF);
}

template <int N>
void SegaScspBoard::WriteScspWord(uint32_t address, uint32_t value) {
  if (ssSCSP* chip = board_ ? board_->scsp_[N].get() : nullptr) WriteRegister<N>(*chip, address, uint16_t(value), 0);
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here.
template uint32_t SegaScspBoard::ReadScspByte<0>(uint32_t);
template uint32_t SegaScspBoard::ReadScspByte<1>(uint32_t);
template uint32_t SegaScspBoard::ReadScspWord<0>(uint32_t);
template uint32_t SegaScspBoard::ReadScspWord<1>(uint32_t);
template void SegaScspBoard::WriteScspByte<0>(uint32_t, uint32_t);
template void SegaScspBoard::WriteScspByte<1>(uint32_t, uint32_t);
template void SegaScspBoard::WriteScspWord<0>(uint32_t, uint32_t);
template void SegaScspBoard::WriteScspWord<1>(uint32_t, uint32_t);

void SegaScspBoard::WriteBank(uint32_t address, uint32_t value) {
  if (!board_ || (address != kBankBase && address != kBankBase + 1)) return;
  if (board_->pcm_size_ > kDefaultPcmSize) board_->SelectBank(value);
}

void SegaScspBoard::OnScspInterrupt(int level) {
  SegaScspBoard* board = board_;
  if (!board || !board->cpu_.IsReady()) return;
  if (level > 0) {
    board->interrupt_level_ = level;
    board->cpu_.SetLine(level, CPU_LINE_ASSERT);
  } else if (level == 0 || board->negative_clears_) {
    if (board->interrupt_level_ > 0) board->cpu_.SetLine(board->interrupt_level_, CPU_LINE_CLEAR);
  }
}

void SegaScspBoard::AllocatePcm(ssIfDriverConfig* config) {
  if (config) pcm_size_ = config->GetOption("pcm_size", pcm_size_);
  // A negative option counts as 0. A size of 0x810001 is rounded up to 0x820000, while pcm_size_
  // keeps the unrounded value.
  const size_t bytes = std::min(static_cast<size_t>(std::max(pcm_size_, 0)), kPcmLimit);
  pcm_.assign((bytes + kPageSize - 1) / kPageSize * kPageSize, 0);
}

void SegaScspBoard::ExchangeBytes(std::vector<uint8_t>& area) {
  // An odd last byte stays where it is.
  for (size_t i = 0; i + 1 < area.size(); i += 2) std::swap(area[i], area[i + 1]);
}

void SegaScspBoard::InitCpu() {
  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
}

void SegaScspBoard::ResetCpu(uint8_t* ram, const uint8_t* rom) {
  // The 68000 takes its stack pointer from address 0 and its PC from address 4 at reset, so the
  // copy must precede StartCpu, and `rom` must already be in bus byte order.
  std::copy(rom, rom + kVectorBytes, ram);
  StartCpu();
}

void SegaScspBoard::MapPcmWindow(uint32_t start, uint32_t end, size_t from) const {
  const size_t filled = std::min(static_cast<size_t>(std::max(pcm_size_, 0)), pcm_.size());
  // The 64-bit counter cannot wrap when `end` lies near the top of the 32-bit range. `from` must
  // be a multiple of kPageSize, or the last page would run past pcm_.
  for (uint64_t page = start; page <= end; page += kPageSize) {
    const size_t source = from + static_cast<size_t>(page - start);
    // With 0x800000 bytes filled, source 0x7F0000 is the last real page; 0x800000 and up share the
    // one zero page.
    const uint8_t* memory = source < filled ? pcm_.data() + source : kZeroPage;
    cpumem_map_read(static_cast<uint32_t>(page), static_cast<uint32_t>(page + kPageSize - 1), memory);
  }
}

void SegaScspBoard::StartScsp(int n, uint8_t* ram, int mix) {
  ssSCSP& chip = *scsp_[n];
  chip.SetBigEndianRam(true);
  chip.Init(0, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), ram, kSoundRamSize, &SegaScspBoard::OnScspInterrupt);
  // Eight times the title's level; a level past 4095 saturates rather than
  // wrapping to silence or to an inverted phase.
  chip.SetVolume(0, 0, ssChipLevel(int64_t{mix} * 8));
  // The mixer gets a plain pointer to a chip that is already set up; scsp_ remains the owner.
  ssSoundTask::GetInstance().AddChip(&chip);
}

void SegaScspBoard::BootRun() { cpu_.Execute(static_cast<int>(kBootCycles)); }
