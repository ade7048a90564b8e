/*
 * Runs the sound code of five Metro games on a 68000 with a YM2413 and an MSM6295, without running
 * the games themselves. Open loads the program, and InstallRoutines adds short boot, tick and
 * request routines and sets the level 1 and 2 vectors. A timer asserts level 2 for the sound tick,
 * while Play stores a code in the request routine and asserts level 1. Each routine drops its own
 * level by a store that Write catches. The addresses, clocks and stop codes of each game come from
 * kGames.
 */
#include "drivers/metro/metro_m68k_single_driver.h"

#include <iterator>
#include <span>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "metro";
// The order is shared with kGames, which is indexed with the variant minus 1.
constexpr const char* kSubtypes[] = {"dokyusei", "dokyusp", "mouja", "gakusai", "gakusai2"};

// The rows differ only in subtype, title and default levels. Open repeats those levels as its
// fallbacks, so a change here needs one there.
#define METRO_M68K_ROW(subtype, title, opll, pcm)                                                    \
  {                                                                                                   \
    kTag, subtype, {title}, {{"code", "main memory"}, {"pcm", "PCM data"}},                           \
        {{"opll_mix", opll, "YM2413 mixing level"}, {"pcm_mix", pcm, "MSM6295 mixing level"}},        \
  }
const ssDriverTypeRecord kRecords[] = {
    METRO_M68K_ROW("dokyusei", "MAHJONG DOKYUSEI", 2048, 256),
    METRO_M68K_ROW("dokyusp", "MAHJONG DOKYUSEI SPECIAL", 2048, 256),
    METRO_M68K_ROW("mouja", "MOUJA", 512, 128),
    METRO_M68K_ROW("gakusai", "MAHJONG GAKUENSAI", 2048, 256),
    METRO_M68K_ROW("gakusai2", "MAHJONG GAKUENSAI2", 2048, 256),
    {},
};
#undef METRO_M68K_ROW

constexpr uint32_t kOpllClock = 3579545;
// The MSM6295's sample rate is its clock divided by this: 1056000 gives 8000 Hz, 2062500 gives
// 15625 Hz.
constexpr int kOkiDivider = 132;
constexpr double kTickPeriod = 1.0 / 60;

// The routines written over each game (68000 words). The boots clear the
// sound work RAM where they have a loop, start the MSM6295 where they have
// that store, call the game's sound start-up, lower the mask and loop
// clearing the word at EF0000h. The level-2 routines save everything, call
// the game's tick, restore and release the level at EF0004h. The request
// routines load the code from their own operand word (offset 6), call the
// game's request routine, restore and release level 1 at EF0008h.
constexpr uint16_t kBoot1[] = {0x2C7C, 0x00FF, 0xC000, 0x323C, 0x2E57, 0x4236, 0x1000, 0x51C9,
                               0xFFFA, 0x303C, 0x0060, 0x13C0, 0x00D0, 0x0001, 0x4EB9, 0x0000,
                               0x60B8, 0x46FC, 0x2000, 0x4BF9, 0x00EF, 0x0000, 0x4255, 0x60FC};
constexpr uint16_t kTick1[] = {0x48E7, 0xFFFE, 0x2C7C, 0x00FF, 0xC000, 0x4EB9, 0x0000, 0x5D5C, 0x4EB9,
                               0x0000, 0x5CC6, 0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0004, 0x4E73};
// The 0x0000 in the fourth word, bytes 6 and 7, is a gap that Play fills with the code. Each
// request routine keeps it in that place, so one offset serves all five games.
constexpr uint16_t kRequest1[] = {0x48E7, 0xFFFE, 0x3E3C, 0x0000, 0x4EB9, 0x0000, 0x60FC,
                                  0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0008, 0x4E73};
constexpr uint16_t kBoot2[] = {0x2C7C, 0x00FF, 0xC000, 0x323C, 0x3DC7, 0x4236, 0x1000, 0x51C9, 0xFFFA,
                               0x303C, 0x0060, 0x13C0, 0x0070, 0x0001, 0x2C7C, 0x00FF, 0xC000, 0x4EB9,
                               0x0000, 0x60D6, 0x3E3C, 0x00FF, 0x4EB9, 0x0000, 0x6A1A, 0x46FC, 0x2000,
                               0x4BF9, 0x00EF, 0x0000, 0x4255, 0x60FC};
constexpr uint16_t kTick2[] = {0x48E7, 0xFFFE, 0x2C7C, 0x00FF, 0xC000, 0x4EB9, 0x0000, 0x667A, 0x4EB9,
                               0x0000, 0x65E4, 0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0004, 0x4E73};
constexpr uint16_t kRequest2[] = {0x48E7, 0xFFFE, 0x3E3C, 0x0000, 0x4EB9, 0x0000, 0x6A1A,
                                  0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0008, 0x4E73};
constexpr uint16_t kBoot3[] = {0x4EB9, 0x0001, 0x7618, 0x13FC, 0x0005, 0x0080, 0x0001, 0x70FF, 0x4EB9,
                               0x0001, 0x353E, 0x46FC, 0x2000, 0x4BF9, 0x00EF, 0x0000, 0x4255, 0x60FC};
constexpr uint16_t kTick3[] = {0x48E7, 0xFFFE, 0x4DF9, 0x00F0, 0x0000, 0x4EB9, 0x0001,
                               0x7ACE, 0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0004, 0x4E73};
constexpr uint16_t kRequest3[] = {0x48E7, 0xFFFE, 0x303C, 0x0000, 0x4EB9, 0x0001, 0x7648,
                                  0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0008, 0x4E73};
constexpr uint16_t kBoot4[] = {0x4EB9, 0x0000, 0x16F2, 0x46FC, 0x2000, 0x4BF9, 0x00EF, 0x0000, 0x4255, 0x60FC};
constexpr uint16_t kTick4[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0x1342, 0x4CDF,
                               0x7FFF, 0x4239, 0x00EF, 0x0004, 0x4E73};
constexpr uint16_t kRequest4[] = {0x48E7, 0xFFFE, 0x4878, 0x0000, 0x4EB9, 0x0000, 0x1736,
                                  0x584F, 0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0008, 0x4E73};
constexpr uint16_t kBoot5[] = {0x4EB9, 0x0000, 0x2BE0, 0x4EB9, 0x0000, 0x2C9A, 0x46FC,
                               0x2000, 0x4BF9, 0x00EF, 0x0000, 0x4255, 0x60FC};
constexpr uint16_t kTick5[] = {0x48E7, 0xFFFE, 0x207C, 0x00FF, 0x200C, 0x4EB9, 0x0000,
                               0x2724, 0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0004, 0x4E73};
constexpr uint16_t kRequest5[] = {0x48E7, 0xFFFE, 0x4878, 0x0000, 0x4EB9, 0x0000, 0x2A98,
                                  0x584F, 0x4CDF, 0x7FFF, 0x4239, 0x00EF, 0x0008, 0x4E73};

// One game's board data and the routines to install. The reset vector is left alone, so boot_at
// has to be a place that the game's own start reaches.
struct MetroGame {
  const char* board_title;
  MetroM68KSingleDriver::Board board;
  uint32_t boot_at;
  std::span<const uint16_t> boot;
  uint32_t tick_at;
  std::span<const uint16_t> tick;
  std::span<const uint16_t> request;
  uint32_t level2_vector;  // the level-2 routine, or on Mouja the game's entry ahead of it
};
// A bank2 of 0 means the board has no second bank register. On Mouja the level 2 vector 0x172C
// lies 0x22 bytes ahead of the tick at 0x174E, so the game's code in between runs first; elsewhere
// the two are equal.
constexpr MetroGame kGames[] = {
    {"DOKYUSEI", {0xC00000, 0xD00001, 0xA00001, 0x800001, 1056000, 16000000, 255}, 0x528, kBoot1, 0x4BA, kTick1,
     kRequest1, 0x4BA},
    {"DOKYUSEI SPECIAL", {0x600000, 0x700001, 0x500001, 0, 2112000, 16000000, 255}, 0x548, kBoot2, 0x41A, kTick2,
     kRequest2, 0x41A},
    {"MOUJA", {0xC00000, 0xD00000, 0x800001, 0, 2062500, 16000000, 0xFFFF}, 0xE00, kBoot3, 0x174E, kTick3,
     kRequest3, 0x172C},
    {"MJ GAKUENSAI", {0x600000, 0x700001, 0x500001, 0xD00001, 2112000, 13333000, 255}, 0x56C, kBoot4, 0x672, kTick4,
     kRequest4, 0x672},
    {"MJ GAKUENSAI2", {0xC00000, 0xB00001, 0x900001, 0xA00001, 2112000, 13333000, 255}, 0x4CA, kBoot5, 0x426, kTick5,
     kRequest5, 0x426},
};

// The 68000 autovectors lie at 0x60 plus four times the level.
constexpr uint32_t kLevel1Vector = 0x64;
constexpr uint32_t kLevel2Vector = 0x68;

// Stores each word high byte first, as the 68000 reads it. A word that would not fit completely is
// skipped, so a table cannot write past size.
void PutWords(uint8_t* memory, size_t size, uint32_t address, std::span<const uint16_t> words) {
  for (uint16_t w : words) {
    if (address + 1 < size) {
      memory[address] = static_cast<uint8_t>(w >> 8);
      memory[address + 1] = static_cast<uint8_t>(w);
    }
    address += 2;
  }
}

void PutLong(uint8_t* memory, uint32_t address, uint32_t value) {
  const uint16_t words[] = {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value)};
  PutWords(memory, MetroM68KSingleDriver::kCodeSize, address, words);
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(MetroM68KSingleDriver, kTag, kSubtypes, kRecords, 1);

MetroM68KSingleDriver::MetroM68KSingleDriver(int variant)
    : ssBoardDriver(0.0),
      variant_(variant),
      code_(new uint8_t[kCodeSize]()),
      pcm_(new uint8_t[kPcmSize]()),
      ram_(new uint8_t[kRamSize]()),
      patch_(new uint8_t[kPatchSize]()) {
  opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_ = Own(new ssMSM6295());
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
}

// Has to run after the regions are loaded, or the load would overwrite the routines and vectors,
// and before the processor starts. It also sets board_, which the rest of Open reads for the
// clocks.
void MetroM68KSingleDriver::InstallRoutines() {
  const MetroGame& g = kGames[variant_ - 1];
  PutWords(code_.get(), kCodeSize, g.boot_at, g.boot);
  PutWords(code_.get(), kCodeSize, g.tick_at, g.tick);
  PutWords(patch_.get(), kPatchSize, 0, g.request);
  PutLong(code_.get(), kLevel1Vector, kPatchBase);
  PutLong(code_.get(), kLevel2Vector, g.level2_vector);
  board_ = g.board;
}

bool MetroM68KSingleDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kM68000, driver_cpu::kNone);
    info->SetChipNames("YM2413", "MSM6295", "");
  }
  const bool mouja = variant_ == kMouja;
  const int opll_mix = ssBoardOptionOr(config, "opll_mix", mouja ? 512 : 2048);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", mouja ? 128 : 256);

  // Each code file holds the even or the odd bytes of the program: at most
  // the 1 MB load buffer of one, never past the code region; sample items
  // stop at the end of the 4 MB region.
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false, false, ssBoardSpread::kAlternate, 2 * kLoadBuffer},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  if (info) info->SetTitle(kGames[variant_ - 1].board_title);
  InstallRoutines();

  cpu_.Init(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kCodeWindow - 1, code_.get());
  cpumem_map_rom(kPatchBase, kPatchBase + kPatchSize - 1, patch_.get());
  cpumem_install_read(0x470000, 0xEFFFFF, &MetroM68KSingleDriver::Read);
  cpumem_install_write(0x470000, 0xEFFFFF, &MetroM68KSingleDriver::Write);
  for (uint32_t base : {0xF00000u, 0xFF0000u}) {
    cpumem_map_code_ram(base, base + kRamWindow - 1, ram_.get());
  }
  StartCpu();

  // The chips start before the boot because the boot may already write to them.
  task.StartChip(opll_, opll_mix, kOpllClock, false);
  task.StartChip(oki_, pcm_mix, board_.oki_clock / kOkiDivider, pcm_.get(), kPcmSize);

  {
    auto guard = LockGuard();
    cpu_.Execute(static_cast<int>(board_.cpu_clock));  // the boot: one second of the board
  }
  // Keeps every Update slice at most four output samples long.
  step_ = OwnTimer(kStepTimerId, 4.0 / task.GetSettings().effective_sampling_rate());
  return true;
}

void MetroM68KSingleDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, board_.cpu_clock);
}

void MetroM68KSingleDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(2, CPU_LINE_ASSERT);  // until the routine releases it
}

// Overwrites the operand in the request routine, high byte first: 0x0123 stores 01 and 23. There
// is one operand and one line, so a second call before the routine has run replaces the first
// code.
bool MetroM68KSingleDriver::Play(int code) {
  patch_[6] = static_cast<uint8_t>(code >> 8);
  patch_[7] = static_cast<uint8_t>(code);
  cpu_.SetLine(1, CPU_LINE_ASSERT);
  return true;
}

bool MetroM68KSingleDriver::Stop() { return Play(board_.stop_code); }

void MetroM68KSingleDriver::WriteBank1(uint8_t v) {
  if (variant_ == kMouja) {
    // Mouja switches only entries 64 to 127, in 128 KB steps by bits 3 to 5: 0x18 gives bank 3 at
    // offset 0x60000.
    oki_->SetBank(64, 127, static_cast<uint32_t>((v >> 3) & 7) << 17);
    return;
  }
  bank_latch_[0] = v;
  // Bits 0 to 2 come from this register and bit 3 from the other, in 256 KB steps: a v of 2 with a
  // second latch of 1 gives bank 10 at 0x280000. The highest bank, 15, ends at 4 MB.
  oki_->SetBank(0, 127, static_cast<uint32_t>(((bank_latch_[1] & 1) << 3) | (v & 7)) << 18);
}

void MetroM68KSingleDriver::WriteBank2(uint8_t v) {
  // Both registers keep their last value, so the bank comes out the same whichever is written
  // last.
  bank_latch_[1] = v;
  oki_->SetBank(0, 127, static_cast<uint32_t>((bank_latch_[0] & 7) | ((v & 1) << 3)) << 18);
}

uint32_t MetroM68KSingleDriver::Read(uint32_t address) {
  if (!instance_) return 0;
  const MetroM68KSingleDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (a == d.board_.opll + 3) return d.opll_->Read(1);
  if (a == d.board_.oki) return d.oki_->ReadStatus();
  return 0;
}

void MetroM68KSingleDriver::Write(uint32_t address, uint32_t value) {
  if (!instance_) return;
  MetroM68KSingleDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  const uint8_t v = static_cast<uint8_t>(value);
  const Board& b = d.board_;
  if (a == b.bank1) {
    d.WriteBank1(v);
  } else if (b.bank2 && a == b.bank2) {
    d.WriteBank2(v);
  } else if (a == b.oki) {
    d.oki_->Write(0, v);
  } else if (a - b.opll < 4) {
    // The subtraction in the test is unsigned, so an address below opll wraps to a large number
    // and fails it. Offsets 0 and 1 go to port 0, 2 and 3 to port 1.
    d.opll_->Write((a >> 1) & 1, v);
  }
  // Sets the tick period from v, where higher values are slower: 255 gives 58 Hz, 35 gives 158 Hz
  // and 0 about 174 Hz.
  if (a == kMoujaTickRate && d.variant_ == kMouja) ssBoardArmTimer(*d.tick_, 1.0 / ((255 - v) / 2.2 + 58));
  if (a == kIdleEnd) d.cpu_.EndSlice();
  // The level stays asserted until this write, so the routine must make it before returning or it
  // would be entered again at once.
  if (a == kLevel2Release) d.cpu_.SetLine(2, CPU_LINE_CLEAR);
  if (a == kLevel1Release) d.cpu_.SetLine(1, CPU_LINE_CLEAR);
}
