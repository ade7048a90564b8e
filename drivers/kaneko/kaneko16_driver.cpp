#include "drivers/kaneko/kaneko16_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/kaneko/kaneko_patch.h"
#include "sound/chips/msm6295.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "kaneko";
constexpr const char* kSubtypes[] = {"bloodwar"};

constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "bloodwar",
     {"BLOOD WARRIOR"},
     {{"code", "main memory"}, {"pcm1", "PCM data (first MSM6295)"}, {"pcm2", "PCM data (second MSM6295)"}},
     {{"pcm_mix", kPcmMix, "PCM mixing level"}}},
    {},
};

constexpr int kTickTimerId = 1;
constexpr int kSliceTimerId = 2;
constexpr double kTickPeriod = 1.0 / 60;
constexpr int kSliceSamples = 4;
constexpr int kBootCycles = 16000000;

constexpr uint32_t kOkiPort[2] = {0x800000, 0x880000};  // and the odd byte
constexpr uint32_t kBankPort[2] = {0xE00000, 0xE80000};
constexpr uint32_t kIdlePort = 0x900000;  // a write ends the execute call
constexpr uint32_t kIrqAck = 0x900001;    // releases the level-5 interrupt

// 64 KB blocks of the first sample ROM; each 256 KB bank is the common
// first 192 KB and one block of its own.
constexpr uint32_t kBlock = 0x10000;
constexpr uint32_t kCommon = 0x30000;
constexpr int kBanks = 16;
constexpr int kFirstOwnBlock = 3;  // banks 1 and 2 repeat block 3

// Boot routine at 0xE0E: JSR the game's sound start-up at 0xF6C6;
// MOVE #$2000,SR; LEA $900000,A6; idle: CLR.W (A6); BRA idle.
constexpr uint16_t kBootPatch[] = {0x4EB9, 0x0000, 0xF6C6, 0x46FC, 0x2000, 0x4DF9, 0x0090, 0x0000, 0x4256, 0x60FC};
constexpr uint32_t kBootPatchAt = 0xE0E;
// Level-5 routine at 0xC2: MOVEM.L D0-D7/A0-A6,-(SP); JSR the game's sound
// tick at 0xF7DC; MOVEM.L (SP)+,D0-D7/A0-A6; CLR.B $900001; RTE.
constexpr uint16_t kTickPatch[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0xF7DC, 0x4CDF,
                                   0x7FFF, 0x4239, 0x0090, 0x0001, 0x4E73};
constexpr uint32_t kTickPatchAt = 0xC2;
// A byte the game's start-up expects in work RAM.
constexpr uint32_t kSeedFrom = 0x108B;
constexpr uint32_t kSeedTo = 0x10497B;

}  // namespace

SS_BOARD_FACTORY(Kaneko16Driver, kTag, kSubtypes, kRecords);

Kaneko16Driver::Kaneko16Driver() : ssBoardDriver(kCpuClock), tick_timer_(OwnTimer(kTickTimerId, kTickPeriod)) {
  oki_[0] = Own(new ssMSM6295());
  oki_[1] = Own(new ssMSM6295());
}

bool Kaneko16Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kM68000, driver_cpu::kNone);
    info->SetChipNames("MSM6295 x2", "", "");
  }
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  // Each program file holds the even or the odd bytes. The sample files are
  // read under "pcm1" and "pcm2"; items under the row's "pcm" are not.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false, false, ssBoardSpread::kAlternate},
      {"pcm1", pcm1_, sizeof(pcm1_), false},
      {"pcm2", pcm2_, sizeof(pcm2_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  if (info) info->SetTitle("BLOOD WARRIOR");

  ArrangeBanks();
  ram_[kSeedTo - kRamBase] = code_[kSeedFrom];
  kaneko::PutWords(code_ + kBootPatchAt, kBootPatch, std::size(kBootPatch));
  kaneko::PutWords(code_ + kTickPatchAt, kTickPatch, std::size(kTickPatch));

  cpu_.Init(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kCodeSize - 1, code_);
  cpumem_map_ram(kRamBase, kRamEnd, ram_);
  cpumem_install_read8(0x400000, 0xE8FFFF, &Kaneko16Driver::Read8);
  cpumem_install_read16(0x400000, 0xE8FFFF, &Kaneko16Driver::Read16);
  cpumem_install_write8(0x400000, 0xE8FFFF, &Kaneko16Driver::Write8);
  cpumem_install_write16(0x400000, 0xE8FFFF, &Kaneko16Driver::Write16);
  StartCpu();

  oki_[0]->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), pcm1_, kPcmSize);
  oki_[1]->Init(kOkiRate, task.GetSettings().effective_sampling_rate(), pcm2_, kPcmSize);
  for (ssMSM6295* oki : oki_) {
    oki->SetVolume(0, 0, pcm_mix);
    task.AddChip(oki);
  }

  cpu_.Execute(kBootCycles);  // ends at the first idle turn

  slice_timer_ = OwnTimer(kSliceTimerId, double(kSliceSamples) / task.GetSettings().effective_sampling_rate());
  return true;
}

// Bank n of the first sample ROM: the file's first 192 KB, then its block
// n (block 3 for banks 1 and 2); bank 0 keeps the file's first 256 KB.
// Built from the top down, so every block is copied before a bank covers
// it.
void Kaneko16Driver::ArrangeBanks() {
  for (int n = kBanks - 1; n >= 1; --n) {
    uint8_t* bank = pcm1_ + static_cast<uint32_t>(n) * kPcmBank;
    std::memmove(bank + kCommon, pcm1_ + static_cast<uint32_t>(std::max(n, kFirstOwnBlock)) * kBlock, kBlock);
    std::memmove(bank, pcm1_, kCommon);
  }
}

void Kaneko16Driver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(kTickLevel, CPU_LINE_ASSERT);  // held until 0x900001
}

bool Kaneko16Driver::Play(int code) {
  ram_[kCodeAddress - kRamBase] = static_cast<uint8_t>(code >> 8);
  ram_[kCodeAddress - kRamBase + 1] = static_cast<uint8_t>(code);
  return true;
}

bool Kaneko16Driver::Stop() { return Play(kStopCode); }

// Both chips bank by 256 KB within their 4 MB ROM: the low four bits of the
// value pick one of sixteen banks (the second chip's higher bits would
// point past its ROM).
void Kaneko16Driver::SetOkiBank(int n, uint32_t value) {
  bank_offset_[n] = (value & (kBanks - 1)) * kPcmBank;
  oki_[n]->SetBank(0, ssMSM6295::kPhrases - 1, bank_offset_[n]);
}

uint32_t Kaneko16Driver::Read8(uint32_t address) {
  if (!instance_) return 0;
  const uint32_t a = address & 0xFFFFFE;
  for (int n = 0; n < 2; ++n)
    if (a == kOkiPort[n]) return instance_->oki_[n]->ReadStatus();
  return 0;
}

uint32_t Kaneko16Driver::Read16(uint32_t address) { return Read8(address); }

void Kaneko16Driver::Write8(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(address & 0xFFFFFF, value & 0xFF);
}

void Kaneko16Driver::Write16(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(address & 0xFFFFFF, value & 0xFFFF);
}

void Kaneko16Driver::Write(uint32_t a, uint32_t value) {
  for (int n = 0; n < 2; ++n) {
    if ((a & ~1u) == kOkiPort[n]) {
      oki_[n]->Write(0, static_cast<uint8_t>(value));
      return;
    }
    if ((a & ~1u) == kBankPort[n]) {
      SetOkiBank(n, value);
      return;
    }
  }
  if (a == kIdlePort) cpu_.EndSlice();
  else if (a == kIrqAck) cpu_.SetLine(kTickLevel, CPU_LINE_CLEAR);
}
