#include "drivers/konami/fastlane_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k007232.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"fastlane"};
constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "fastlane",
     {"FAST LANE"},
     {{"code", "program code"}, {"pcm1", "PCM data for 007232 #1"}, {"pcm2", "PCM data for 007232 #2"}},
     {{"pcm1_mix", kPcmMix, "007232 #1 mixing level"}, {"pcm2_mix", kPcmMix, "007232 #2 mixing level"}}},
    {},
};

// LDA #$32 / TFR A,DP / LDS #$3FFF / JSR $C77C (the sound code's start) /
// LDA #$0B / STA $0007 (arms the NMI) / ANDCC #$EF; idle: STA $0F00 (end
// of slice) / BRA idle.
constexpr uint8_t kBootProgram[] = {0x86, 0x32, 0x1F, 0x8B, 0x10, 0xCE, 0x3F, 0xFF, 0xBD, 0xC7, 0x7C, 0x86,
                                    0x0B, 0xB7, 0x00, 0x07, 0x1C, 0xEF, 0xB7, 0x0F, 0x00, 0x20, 0xFB};
static_assert(sizeof(kBootProgram) == 23);

// The IRQ routine: PSHS A,B / LDA $3321 / CMPA #$1D / BHS done / JSR $C740
// (the sound entry); done: PULS A,B / RTI.
constexpr uint8_t kIrqRoutine[] = {0x34, 0x06, 0xB6, 0x33, 0x21, 0x81, 0x1D, 0x24,
                                   0x03, 0xBD, 0xC7, 0x40, 0x35, 0x06, 0x3B};
static_assert(sizeof(kIrqRoutine) == 15);

// The sound entry reads its table from 0xD536 instead, which the driver
// builds from the program's own table at 0xC750 and six more addresses.
constexpr uint16_t kTablePointer = 0xC744;
constexpr uint8_t kTablePointerBytes[] = {0xD5, 0x36};
constexpr uint16_t kTable = 0xD536;
constexpr uint8_t kTableHead[] = {0xC7, 0x7C};
constexpr uint16_t kTableCopyFrom = 0xC750;
constexpr uint16_t kTableCopyTo = 0xD538;
constexpr size_t kTableCopySize = 44;  // 0xC750-0xC77B
constexpr uint16_t kTableTail = 0xD564;
constexpr uint8_t kTableTailBytes[] = {0xD3, 0xC7, 0xD4, 0x06, 0xD4, 0x45, 0xD4, 0x84, 0xD4, 0xC3, 0xD4, 0xF6};

// A bank select made by the instruction that ends here clears 0x33D2.
constexpr uint16_t kBankResetPc = 0x8621;
constexpr uint16_t kBankResetCell = 0x33D2;

constexpr uint32_t kBankSize = 0x4000;

// Pages of the 0x0800-0x0FFF handlers.
constexpr uint32_t kSilentFirst = 0x08;  // reads of 0x0800-0x09FF give 0
constexpr uint32_t kSilentLast = 0x09;
constexpr uint32_t kBankPage = 0x0C;
constexpr uint32_t kChip1Page = 0x0D;
constexpr uint32_t kChip2Page = 0x0E;
constexpr uint32_t kIdlePage = 0x0F;

// The 007232 sees the low byte of the address with its two lowest register
// numbers of each pair swapped.
int ChipRegister(uint16_t address) { return (address ^ 1) & 0xFF; }

}  // namespace

SS_BOARD_FACTORY(FastLaneDriver, kTag, kSubtypes, kRecords);

FastLaneDriver::FastLaneDriver() : ssKonamiHd6309Board(kCpuClock), pcm1_(new uint8_t[kPcm1Size]()), pcm2_(new uint8_t[kPcm2Size]()) {
  k7232_[0] = Own(new ss007232());
  k7232_[1] = Own(new ss007232());
}

bool FastLaneDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "FAST LANE", driver_cpu::kHD6309, driver_cpu::kNone, "k7232 x2");
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", kPcmMix);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm1", pcm1_.get(), kPcm1Size, false},
      {"pcm2", pcm2_.get(), kPcm2Size, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  StartProcessor();
  cpumem_map_ram(0x0000, 0x07FF, work_);
  cpumem_install_read(0x0800, 0x0FFF, &FastLaneDriver::PageRead);
  cpumem_install_write(0x0800, 0x0FFF, &FastLaneDriver::PageWrite);
  cpumem_map_ram(0x1000, 0x3FFF, work_ + 0x1000);
  StartProgram();
  PatchProgram();

  k7232_[0]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm1_.get(), kPcm1Size, 0);
  ssKonamiAddChip(k7232_[0], pcm1_mix);
  k7232_[1]->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm2_.get(), kPcm2Size, 0);
  ssKonamiAddChip(k7232_[1], pcm2_mix);
  StartNmi(kNmiPeriod);

  cpu_.Execute(kBootCycles);
  return true;
}

void FastLaneDriver::PatchProgram() {
  auto put = [this](uint16_t at, const uint8_t* bytes, size_t n) { std::copy_n(bytes, n, program_ + at); };
  put(kBootPatch, kBootProgram, sizeof(kBootProgram));
  put(kIrqPatch, kIrqRoutine, sizeof(kIrqRoutine));
  put(kTablePointer, kTablePointerBytes, sizeof(kTablePointerBytes));
  put(kTableCopyTo, program_ + kTableCopyFrom, kTableCopySize);
  put(kTable, kTableHead, sizeof(kTableHead));
  put(kTableTail, kTableTailBytes, sizeof(kTableTailBytes));
}

// The sound NMI, an edge, once the sound code has been armed.
void FastLaneDriver::OnTimer(int id) {
  if (id != kNmiTimerId || !(work_[kNmiArm] & 1)) return;
  ssKonamiPulseNmi(cpu_);
}

bool FastLaneDriver::Play(int code) {
  work_[kCodeCell] = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetRememberedLine(0, CPU_LINE_HOLD);
  return true;
}

void FastLaneDriver::SelectBank(uint8_t value) {
  const uint32_t offset = (((value >> 2) & 3) + 4) * kBankSize;
  cpumem_map_rom(kWindow, 0x7FFF, program_ + offset);
  const int bank = (value >> 4) & 1;
  k7232_[1]->SetBank(0, bank);
  k7232_[1]->SetBank(1, bank + 2);
  if (cpu_.GetRegister(M6809_PC) == kBankResetPc) work_[kBankResetCell] = 0;
}

uint32_t FastLaneDriver::PageRead(uint32_t address) {
  if (!instance_) return 0;
  FastLaneDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint32_t page = a >> 8;
  if (page >= kSilentFirst && page <= kSilentLast) return 0;
  if (page == kChip1Page) return d.k7232_[0]->Read(ChipRegister(a));
  if (page == kChip2Page) return d.k7232_[1]->Read(ChipRegister(a));
  return d.work_[a];
}

void FastLaneDriver::PageWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  FastLaneDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const auto v = static_cast<uint8_t>(value);
  switch (a >> 8) {
    case kBankPage: d.SelectBank(v); break;
    case kChip1Page: d.k7232_[0]->Write(ChipRegister(a), v); break;
    case kChip2Page: d.k7232_[1]->Write(ChipRegister(a), v); break;
    case kIdlePage: d.cpu_.EndSlice(); break;
    default: d.work_[a] = v; break;
  }
}
