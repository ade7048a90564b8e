#include "drivers/cave/donpachi_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/cave/cave_words.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "cave";
constexpr const char* kSubtypes[] = {"donpachi"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "donpachi",
        {"DONPACHI"},
        {{"code", "main memory"}, {"pcm1", "PCM1 data"}, {"pcm2", "PCM2 data"}},
        {{"pcm1_mix", 384, "PCM1 mixing level"}, {"pcm2_mix", 256, "PCM2 mixing level"}},
    },
    {},
};

constexpr int kFrameTimerId = 1;
constexpr int kSliceTimerId = 2;
constexpr int kSliceSamples = 4;
constexpr int kBootCycles = 16000000;

// Routines written over the program, as 68000 words.
struct Routine {
  uint32_t address;
  uint16_t words[26];
  int count;
};
constexpr Routine kRoutines[] = {
    // Idle: JSR 394Eh; MOVE #2000h,SR; LEA 0B10000h,A6; idle: CLR.W (A6); BRA idle.
    {0x034260, {0x4EB9, 0x0000, 0x394E, 0x46FC, 0x2000, 0x4DF9, 0x00B1, 0x0000, 0x4256, 0x60FC}, 10},
    // Frame: MOVEM.L D0-D7/A0-A6,-(SP); JSR 15E6h; MOVEM.L (SP)+,...; CLR.B 0B10002h; RTE.
    {0x000622, {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0x15E6, 0x4CDF, 0x7FFF, 0x4239, 0x00B1, 0x0002, 0x4E73}, 11},
    // Level 5: save; MOVE.W #code,D0; CMP.B #70h,D0; BCC other; ADD.W D0,D0;
    // LEA 17B6h,A0; MOVE.W (0,A0,D0.W),D0; JSR 37C0h; BRA done;
    // other: JSR 1578h; done: restore; CLR.B 0B10004h; RTE.
    {0x07FF20,
     {0x48E7, 0xFFFE, 0x303C, 0x0000, 0xB03C, 0x5970, 0x6414, 0xD040, 0x41F9, 0x0000, 0x17B6, 0x3030, 0x0000,
      0x4EB9, 0x0000, 0x37C0, 0x6006, 0x4EB9, 0x0000, 0x1578, 0x4CDF, 0x7FFF, 0x4239, 0x00B1, 0x0004, 0x4E73},
     26},
    // The level-5 autovector.
    {0x000074, {0x0007, 0xFF20}, 2},
};

// Bank registers: four slots per chip; chip 0 has 32 pages, chip 1 48.
constexpr uint32_t kChip0Banks = 0xB00020;
constexpr uint32_t kChip1Banks = 0xB00028;
constexpr int kChip1Pages = 48;
constexpr uint32_t kIdlePort = 0xB10000;
constexpr uint32_t kFrameAck = 0xB10002;
constexpr uint32_t kRequestAck = 0xB10004;

int ChipOfPort(uint32_t a) {
  if (a >= 0xB00000 && a <= 0xB00003) return 0;
  if (a >= 0xB00010 && a <= 0xB00013) return 1;
  return -1;
}

}  // namespace

// The second factory of "cave": the YMZ280B boards' factory goes before it.
SS_BOARD_FACTORY_INDEXED(DonPachiDriver, kTag, kSubtypes, kRecords, 0);

DonPachiDriver::DonPachiDriver(int subtype) : ssBoardDriver(kCpuClock), subtype_(subtype) {
  oki_[0] = Own(new ssMSM6295());
  oki_[1] = Own(new ssMSM6295());
}

bool DonPachiDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kM68000, driver_cpu::kNone);
    info->SetChipNames("MSM6295 x2", "", "");
  }
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", 384);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", 256);

  // Program words come low byte first; every item stops at its area's end.
  const ssBoardRegion regions[] = {
      {"code", main_, sizeof(main_), false, true},
      {"pcm1", rom_[0], kRomSize, false},
      {"pcm2", rom_[1], kRomSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  if (info) info->SetTitle("DONPACHI");
  InstallRoutines();

  cpu_.Init(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, 0x07FFFF, main_);
  cpumem_map_code_ram(kWorkBase, kWorkBase + 0xFFFF, work_);
  cpumem_install_read8(0xB00000, 0xB1FFFF, &DonPachiDriver::Read8);
  cpumem_install_write8(0xB00000, 0xB1FFFF, &DonPachiDriver::Write8);
  cpumem_install_read16(0xB00000, 0xB1FFFF, &DonPachiDriver::Read16);
  cpumem_install_write16(0xB00000, 0xB1FFFF, &DonPachiDriver::Write16);
  StartCpu();

  for (int n = 0; n < 2; ++n) std::memcpy(window_[n], rom_[n], kWindowSize);

  frame_timer_ = OwnTimer(kFrameTimerId, kFramePeriod);

  const uint32_t rates[2] = {kOkiRate0, kOkiRate1};
  const int mixes[2] = {pcm1_mix, pcm2_mix};
  for (int n = 0; n < 2; ++n) {
    task.StartChip(oki_[n], mixes[n], rates[n], window_[n], kWindowSize);
  }

  cpu_.Execute(kBootCycles);  // ends in the idle loop

  slice_timer_ = OwnTimer(kSliceTimerId, double(kSliceSamples) / task.GetSettings().effective_sampling_rate());
  return true;
}

void DonPachiDriver::InstallRoutines() {
  for (const Routine& r : kRoutines) CaveWriteWords(main_, r.address, r.words, r.count);
}

void DonPachiDriver::OnTimer(int id) {
  if (id == kFrameTimerId) cpu_.SetLine(1, CPU_LINE_ASSERT);
}

bool DonPachiDriver::Play(int code) {
  main_[kCodeOperand] = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetLine(5, CPU_LINE_ASSERT);
  return true;
}

bool DonPachiDriver::Stop() { return Play(kStopCode); }

uint16_t DonPachiDriver::GetWorkWord(uint32_t address) const {
  const uint32_t n = (address - kWorkBase) & 0xFFFE;
  return static_cast<uint16_t>(work_[n] << 8 | work_[n + 1]);
}

void DonPachiDriver::SelectBank(int chip, int slot, uint16_t value) {
  const int page = chip == 0 ? (value & 0x1F) : (value % kChip1Pages);
  const uint8_t* src = rom_[chip] + static_cast<uint32_t>(page) * kPageSize;
  uint8_t* dst = window_[chip] + static_cast<uint32_t>(slot) * kPageSize;
  // Slot 0 keeps the window's phrase table.
  const uint32_t from = slot == 0 ? kPhraseTable : 0;
  std::memcpy(dst + from, src + from, kPageSize - from);
  // Chip 1's phrase table follows the last page written, whatever the slot.
  if (chip == 1) std::memcpy(window_[1], src, kPhraseTable);
}

void DonPachiDriver::WriteWord(uint32_t address, uint16_t value) {
  const uint32_t a = address & 0xFFFFFF;
  if (a == 0xB00000 || a == 0xB00002) {
    oki_[0]->Write(0, static_cast<uint8_t>(value));
  } else if (a == 0xB00010 || a == 0xB00012) {
    oki_[1]->Write(0, static_cast<uint8_t>(value));
  } else if (a >= kChip0Banks && a < kChip0Banks + 8 && !(a & 1)) {
    SelectBank(0, static_cast<int>((a - kChip0Banks) / 2), value);
  } else if (a >= kChip1Banks && a < kChip1Banks + 8 && !(a & 1)) {
    SelectBank(1, static_cast<int>((a - kChip1Banks) / 2), value);
  } else if (a == kIdlePort) {
    if (int32_t* icount = cpu_get_info(&m68000_info, CPU_INFO_CYCLE_COUNTER).icount) *icount = 0;
  } else if (a == kFrameAck) {
    cpu_.SetLine(1, CPU_LINE_CLEAR);
  } else if (a == kRequestAck) {
    cpu_.SetLine(5, CPU_LINE_CLEAR);
  }
}

uint32_t DonPachiDriver::Read8(uint32_t address) {
  if (!instance_) return 0;
  const int chip = ChipOfPort(address & 0xFFFFFF);
  return chip < 0 ? 0 : instance_->oki_[chip]->ReadStatus();
}

uint32_t DonPachiDriver::Read16(uint32_t address) { return Read8(address); }

void DonPachiDriver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  DonPachiDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  const int chip = ChipOfPort(a);
  if (chip >= 0) {
    d.oki_[chip]->Write(0, static_cast<uint8_t>(value));
  } else if (a == kFrameAck || a == kRequestAck) {
    // The routines release their request with a byte write (CLR.B); a
    // request raised while the routine ran is withdrawn with it.
    d.cpu_.SetLine(a == kFrameAck ? 1 : 5, CPU_LINE_CLEAR);
  }
}

void DonPachiDriver::Write16(uint32_t address, uint32_t value) {
  if (instance_) instance_->WriteWord(address, static_cast<uint16_t>(value));
}
