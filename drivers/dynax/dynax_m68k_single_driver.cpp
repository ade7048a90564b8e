#include "drivers/dynax/dynax_m68k_single_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dynax";
// The order here, in kGames and in the Variant enum has to agree: a subtype's index plus one is
// its variant number, and kGames is read at variant_ - 1.
constexpr const char* kSubtypes[] = {"ddenlovj", "quiz365", "nettoqc", "akamaru"};

#define DYNAX_M68K_ROW(subtype, title)                                                         \
  {                                                                                            \
    kTag, subtype, {title}, {{"code", "main memory"}},                                         \
        {{"pcm_mix", 256, "YM2413 mixing level"}, {"ssg_mix", 128, "AY-3-8910 mixing level"}}, \
  }
const ssDriverTypeRecord kRecords[] = {
    DYNAX_M68K_ROW("ddenlovj", "DON DEN LOVER"),
    DYNAX_M68K_ROW("quiz365", "QUIZ 365"),
    DYNAX_M68K_ROW("nettoqc", "NETTOH QUIZ CHAMPION"),
    DYNAX_M68K_ROW("akamaru", "AKAMARU Q JOUSHOU DONT-R"),
    {},
};
#undef DYNAX_M68K_ROW

constexpr int kFrameTimer = 1;
constexpr int kStepTimer = 2;
constexpr uint32_t kOpllClock = 3579545;
constexpr uint32_t kPsgClock = 1789772;

// Per game: where our routines go, the game's routines they call, one more
// patch, and the chips' windows.
struct DynaxM68kGame {
  const char* board_title;
  // Program addresses that InstallRoutines overwrites with the idle loop and the level-1 routine;
  // whatever the game had there is lost.
  uint32_t idle;
  uint32_t level1;
  uint32_t sequencer;
  uint32_t request;
  // patch_words tells how many entries of patch count: two NOPs (0x4E71) over four bytes, or a
  // single RTS (0x4E75).
  uint32_t patch_at;
  uint16_t patch[2];
  int patch_words;
  uint32_t opll;
  // Write windows take the register number at +1 and the data at +3. The read window has its own
  // start, which may be odd: quiz365 writes from 0x300380 but reads from 0x300385.
  uint32_t psg_write;
  uint32_t psg_read;
};
constexpr DynaxM68kGame kGames[] = {
    {"DON DEN LOVER", 0x00B0FC, 0x0002D2, 0x060004, 0x060000, 0x000862, {0x4E71, 0x4E71}, 2, 0x3000C0, 0x300140,
     0x300140},
    {"QUIZ 365", 0x016560, 0x000436, 0x016E84, 0x016E62, 0x0005F8, {0x4E71, 0x4E71}, 2, 0x300300, 0x300380,
     0x300385},
    {"NETTOH QUIZ CHAMP", 0x033602, 0x000436, 0x033DBA, 0x033D98, 0x00061C, {0x4E71, 0x4E71}, 2, 0x3000C0,
     0x300140, 0x300140},
    {"AKAMARU Q JOUSHOU", 0x01261C, 0x0002D2, 0x0A8004, 0x0A8000, 0x0126CC, {0x4E75, 0}, 1, 0xE00400, 0xE00600,
     0xE00605},
};

uint16_t High(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
uint16_t Low(uint32_t v) { return static_cast<uint16_t>(v); }
// One unsigned comparison checks both ends of a four-byte window: 0x3000C2 - 0x3000C0 is 2 and
// matches, while 0x3000BF wraps to 0xFFFFFFFF and doesn't.
bool Within(uint32_t a, uint32_t window) { return a - window < 4; }

}  // namespace

SS_BOARD_FACTORY_INDEXED(DynaxM68KSingleDriver, kTag, kSubtypes, kRecords, 1);

DynaxM68KSingleDriver::DynaxM68KSingleDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      program_(new uint8_t[kProgramSize]()),
      ram_(new uint8_t[kRamSize]()),
      stub_(new uint8_t[kStubSize]()) {
  psg_ = Own(ssAY8910::Create(ssAY8910::kYMZ284, SS_ENGINE_SETTING, 1, ssTaskChipSettings()));
  opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, ssTaskChipSettings()));
  frame_timer_ = OwnTimer(kFrameTimer, 1.0 / 60.0);
}

// Stores words high byte first, the 68000's order. The buffer's size is chosen by comparing the
// pointer with stub_, so any other pointer is taken to be program memory. A word that doesn't fit
// is dropped, but the address still advances.
void DynaxM68KSingleDriver::PutWords(uint8_t* memory, uint32_t address, std::initializer_list<uint16_t> words) {
  const size_t size = memory == stub_.get() ? kStubSize : kProgramSize;
  for (uint16_t w : words) {
    if (address + 1 < size) {
      memory[address] = static_cast<uint8_t>(w >> 8);
      memory[address + 1] = static_cast<uint8_t>(w);
    }
    address += 2;
  }
}

void DynaxM68KSingleDriver::InstallRoutines() {
  const DynaxM68kGame& g = kGames[variant_ - 1];
  uint8_t* p = program_.get();
  // MOVE #$2000,SR / LEA $3F0000,A6 / loop: CLR.W (A6) / BRA loop.
  PutWords(p, g.idle, {0x46FC, 0x2000, 0x4DF9, 0x003F, 0x0000, 0x4256, 0x60FC});
  // Save all / JSR sequencer / restore / CLR.B $3F0004 / RTE.
  PutWords(p, g.level1, {0x48E7, 0xFFFE, 0x4EB9, High(g.sequencer), Low(g.sequencer), 0x4CDF, 0x7FFF, 0x4239,
                         0x003F, 0x0004, 0x4E73});
  // Save all / MOVE.W #request,D0 / JSR request / restore / CLR.B $F00008 / RTE.
  PutWords(stub_.get(), 0, {0x48E7, 0xFFFE, 0x303C, 0x0000, 0x4EB9, High(g.request), Low(g.request), 0x4CDF,
                            0x7FFF, 0x4239, 0x00F0, 0x0008, 0x4E73});
  // With one word, patch[1] must stay out of the program: its 0 would overwrite the word after the
  // RTS.
  if (g.patch_words == 2)
    PutWords(p, g.patch_at, {g.patch[0], g.patch[1]});
  else
    PutWords(p, g.patch_at, {g.patch[0]});
  // The handler address is stored as a big-endian long: 0x400000 becomes 0x0040, 0x0000. Level 1
  // keeps the vector that the loaded program holds at 0x64.
  PutWords(p, 0x68, {High(kStubBase), Low(kStubBase)});  // level-2 autovector
  opll_window_ = g.opll;
  psg_write_window_ = g.psg_write;
  psg_read_window_ = g.psg_read;
}

bool DynaxM68KSingleDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kGames[variant_ - 1].board_title, driver_cpu::kM68000, driver_cpu::kNone, "YM2413",
                  "YMZ284");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 128);

  // The even and odd bytes of an 8-bit ROM pair: each file at most the 1 MB
  // load buffer (the limit counts the bytes it fills, every other one), never
  // past program memory.
  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, false, false, ssBoardSpread::kAlternate, 2 * kLoadBuffer},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  InstallRoutines();

  cpu_.Init(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kProgramSize - 1, program_.get());
  cpumem_map_rom(kStubBase, kStubBase + kStubSize - 1, stub_.get());
  // Both areas get the same handlers: akamaru has its chips at 0xE00400 and up, yet the idle loop
  // and the level-1 routine write to 0x3F0000 and 0x3F0004 on each board.
  for (uint32_t base : {0x300000u, 0xE00000u}) {
    cpumem_install_read(base, base + 0xFFFFF, &DynaxM68KSingleDriver::Read);
    cpumem_install_write(base, base + 0xFFFFF, &DynaxM68KSingleDriver::Write);
  }
  // Maps 64 KB, the first part of the larger ram_ buffer.
  cpumem_map_code_ram(0xFF0000, 0xFFFFFF, ram_.get());
  StartCpu();

  // The chips are started before the boot run below, because the game's code can already write to
  // them there.
  task.StartChip(opll_, pcm_mix, kOpllClock, false);
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  for (int ch = 0; ch < 3; ++ch) psg_->SetVolume(ch, 0, psg_mix);
  task.AddChip(psg_);

  {
    auto guard = LockGuard();
    cpu_.Execute(kCpuClock);  // the boot: one second of the board
  }
  // The period is four output samples, about 91 us at 44100 Hz. OnTimer does nothing for this id.
  step_timer_ = OwnTimer(kStepTimer, 4.0 / task.GetSettings().effective_sampling_rate());
  return true;
}

void DynaxM68KSingleDriver::OnTimer(int id) {
  // The line stays raised until the level-1 routine clears 0x3F0004, so a tick that comes while
  // interrupts are masked is kept, though two such ticks merge into one.
  if (id == kFrameTimer) cpu_.SetLine(1, CPU_LINE_ASSERT);
}

// Bytes 6 and 7 are the immediate operand of the level-2 routine's MOVE.W #request,D0. They are
// written before the line is raised, so the routine finds the new word: Play(0x23) gives D0 =
// 0x0123 and Stop gives 0. Only the low eight bits of a code survive.
void DynaxM68KSingleDriver::SetRequest(uint8_t high, uint8_t low) {
  stub_[6] = high;
  stub_[7] = low;
  cpu_.SetLine(2, CPU_LINE_ASSERT);
}

bool DynaxM68KSingleDriver::Play(int code) {
  SetRequest(1, static_cast<uint8_t>(code));
  return true;
}

bool DynaxM68KSingleDriver::Stop() {
  SetRequest(0, 0);
  return true;
}

uint32_t DynaxM68KSingleDriver::Read(uint32_t address) {
  if (!instance_) return 0;
  const DynaxM68KSingleDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (d.opll_window_ && Within(a, d.opll_window_)) return d.opll_->Read(0);
  if (d.psg_read_window_ && Within(a, d.psg_read_window_)) return d.psg_->Read();
  return 0;
}

void DynaxM68KSingleDriver::Write(uint32_t address, uint32_t value) {
  if (!instance_) return;
  DynaxM68KSingleDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  const int v = static_cast<int>(value & 0xFF);
  if (a == d.opll_window_ + 1) d.opll_->Write(0, v);
  if (a == d.opll_window_ + 3) d.opll_->Write(1, v);
  if (a == d.psg_write_window_ + 1) d.psg_->Write(0, v);
  if (a == d.psg_write_window_ + 3) d.psg_->Write(1, v);
  // The idle loop has nothing left to do until the next interrupt, so its write gives up the rest
  // of the slice.
  if (a == kIdleEnd) d.cpu_.EndSlice();
  // Without this release the RTE of the level-1 routine would be followed at once by the same
  // interrupt.
  if (a == kLevel1Release) d.cpu_.SetLine(1, CPU_LINE_CLEAR);
  if (a == kLevel2Release) d.cpu_.SetLine(2, CPU_LINE_CLEAR);
}
