/*
 * Runs the sound code of two 68000 games by replacing parts of the program with small start and
 * interrupt routines. Open loads the data, plants those routines, maps memory, makes the chips and
 * lets the program boot. From then on the 60 Hz timer asserts the interrupt, the planted routine
 * calls the game's sound code, and a write to kIrqRelease drops the line again. Play posts into
 * the mailbox in work_, restarting the program first unless the code is the stop code. Chip, bank
 * and CPU control writes share one handler range and are told apart by address.
 */
#include "drivers/toaplan/snowbros2_driver.h"

#include <cstring>
#include <cstddef>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kHanaframTag = "hanafram";
constexpr const char* kToaplanTag = "toaplan";
constexpr const char* kHanaframSubtypes[] = {"snowbros2"};
constexpr const char* kToaplanSubtypes[] = {"enmadaio"};
constexpr int kFmMix = 256, kPcmMix = 128;
constexpr uint32_t kOpmClock = 3375000;
constexpr uint32_t kOkiRate = 23674;
constexpr int kBootCycles = 16000000;
constexpr int kRestartCycles = 16000000;
constexpr uint8_t kMailboxCommand = 6;

// One table, filed under both tags.
const ssDriverTypeRecord kRecords[] = {
    {kHanaframTag, "snowbros2", {"SNOW BROS 2"}, {{"code", "main memory"}, {"pcm", "PCM data"}},
     {{"fm_mix", kFmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "PCM mixing level"}}},
    {kToaplanTag, "enmadaio", {"ENMA DAIO"}, {{"code", "main memory"}, {"pcm", "PCM data"}},
     {{"fm_mix", kFmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "PCM mixing level"}}},
    {},
};

struct Board {
  const char* title;
  uint32_t mailbox;  // offset in work RAM
  uint32_t opm;      // four byte addresses from here
  uint32_t oki;      // one word
};
// Indexed by variant_. 0x500000 is the YM2151 on one board and the MSM6295 on the other, so the
// handlers compare with the addresses Open copies from here and not with constants.
constexpr Board kBoards[] = {
    {"SNOW BROS2", 0x8000, 0x500000, 0x600000},
    {"ENMA DAIO", 0x4000, 0x400000, 0x500000},
};

constexpr uint32_t kHandlersStart = 0x400000, kHandlersEnd = 0x8FFFFF;
constexpr uint32_t kBankSelect = 0x700020, kBankToggle = 0x700030;
// The planted routines write to these two addresses. Write16 answers the first by ending the CPU's
// slice and the second by clearing the interrupt line, so their values must agree with the ones
// built into the patch words.
constexpr uint32_t kYield = 0x800000, kIrqRelease = 0x800002;

// The replaced words, in 68000 order. Snow Bros 2: at 0x7D6 the start
// enables interrupts and idles clearing 0x800000 (the end of its slice); at
// 0x40C the interrupt routine reads the mailbox, selects the sample bank
// the code's entry of the game's table at 0x3BE38 names, calls the game's
// sound routine at 0x215CA and releases the interrupt at 0x800002. Enma
// Daio: at 0x42C the start calls the game's sound start (0xA568) and idles;
// at 0x11A the interrupt routine calls its sound routine (0xA5C2).
constexpr uint16_t kSnowBros2Start[] = {0x46FC, 0x2000, 0x4DF9, 0x0080, 0x0000, 0x4256, 0x60FC};
constexpr uint16_t kSnowBros2Irq[] = {0x48E7, 0xFFFE, 0x41F9, 0x0010, 0x8000, 0x3010, 0x0C00, 0x00FF, 0x6712,
                                      0x1200, 0xD241, 0x41F9, 0x0003, 0xBE38, 0x33F0, 0x1000, 0x0070, 0x0030,
                                      0x4EB9, 0x0002, 0x15CA, 0x4CDF, 0x7FFF, 0x4279, 0x0080, 0x0002, 0x4E73};
constexpr uint16_t kEnmaDaioStart[] = {0x4EB9, 0x0000, 0xA568, 0x46FC, 0x2000,
                                       0x4DF9, 0x0080, 0x0000, 0x4256, 0x60FC};
constexpr uint16_t kEnmaDaioIrq[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0xA5C2, 0x4CDF,
                                     0x7FFF, 0x4279, 0x0080, 0x0002, 0x4E73};
// The position is a byte address but count is a number of words: the 7 words of kSnowBros2Start
// cover 0x7D6-0x7E3.
struct Patch {
  uint32_t at;
  const uint16_t* words;
  size_t count;
};
constexpr Patch kPatches[2][2] = {
    {{0x7D6, kSnowBros2Start, std::size(kSnowBros2Start)}, {0x40C, kSnowBros2Irq, std::size(kSnowBros2Irq)}},
    {{0x42C, kEnmaDaioStart, std::size(kEnmaDaioStart)}, {0x11A, kEnmaDaioIrq, std::size(kEnmaDaioIrq)}},
};

}  // namespace

void SnowBros2Driver::Register(ssDriverRegistry& registry) {
  registry.Register(kHanaframTag, &SnowBros2Driver::Create, kRecords);
  registry.Register(kToaplanTag, &SnowBros2Driver::Create, kRecords);
}

// Tries the two tags in turn. Both subtype lists have a single name, so index 0 is the one
// possible match; otherwise no driver is made.
ssSoundDriver* SnowBros2Driver::Create(ssIfDriverConfig* config) {
  int variant = -1;
  if (ssBoardMatchSubtype(config, kHanaframTag, kHanaframSubtypes, std::size(kHanaframSubtypes)) == 0)
    variant = kSnowBros2;
  else if (ssBoardMatchSubtype(config, kToaplanTag, kToaplanSubtypes, std::size(kToaplanSubtypes)) == 0)
    variant = kEnmaDaio;
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new SnowBros2Driver(variant); });
}

SnowBros2Driver::SnowBros2Driver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      oki_(Own(new ssMSM6295())),
      code_(kCodeSize),
      work_(kWorkSize),
      window_(kBankSize),
      pcm_(static_cast<size_t>(kBankSize) * kBanks) {}

SnowBros2Driver::~SnowBros2Driver() { instance_ = nullptr; }

bool SnowBros2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int gain_fm = task.GetSettings().romeo_ym2151_gain_fm;
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", kFmMix);
  const Board& board = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kM68000, driver_cpu::kNone, "YM2151", "MSM6295");
  // The program is dumped low byte first; items past a region's end are cut.
  const ssBoardRegion regions[] = {
      {"code", code_.data(), code_.size(), false, true},
      {"pcm", pcm_.data(), pcm_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  mailbox_ = board.mailbox;
  opm_address_ = board.opm;
  oki_address_ = board.oki;
  // The patches go in after the load, which would otherwise overwrite them, and bank 0 is in the
  // window before the MSM6295 is given it.
  PlantProgram();
  MapBank(0);

  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, 0x07FFFF, code_.data());
  cpumem_map_code_ram(kWorkStart, kWorkStart + kMappedWork - 1, work_.data());
  cpumem_install_read8(kHandlersStart, kHandlersEnd, &SnowBros2Driver::Read8);
  cpumem_install_read16(kHandlersStart, kHandlersEnd, &SnowBros2Driver::Read16);
  cpumem_install_write8(kHandlersStart, kHandlersEnd, &SnowBros2Driver::Write8);
  cpumem_install_write16(kHandlersStart, kHandlersEnd, &SnowBros2Driver::Write16);
  StartCpu();

  irq_timer_ = OwnTimer(kIrqTimerId, 1.0 / 60.0);
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, fm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);
  task.StartChip(oki_, pcm_mix, kOkiRate, window_.data(), window_.size());

  // The boot run comes after the chips are made, as Read8 and Write8 use opm_ without a null test.
  cpu_.Execute(kBootCycles);
  // Its expiries keep every scheduler step, and so every Update, short.
  step_timer_ = OwnTimer(kStepTimerId, 1.0 / 6000.0);
  return true;
}

void SnowBros2Driver::PlantProgram() {
  for (const Patch& p : kPatches[variant_]) {
    for (size_t i = 0; i < p.count; ++i) {
      // High byte first, as the 68000 reads words: 0x46FC at 0x7D6 becomes 0x46 at 0x7D6 and 0xFC
      // at 0x7D7.
      code_[p.at + 2 * i] = static_cast<uint8_t>(p.words[i] >> 8);
      code_[p.at + 2 * i + 1] = static_cast<uint8_t>(p.words[i]);
    }
  }
}

void SnowBros2Driver::MapBank(uint32_t bank) {
  // The MSM6295 is given window_ as its sample memory, so a bank switch copies the data there and
  // needs no call on the chip. The bank must be below kBanks, or the copy would read past pcm_.
  std::memcpy(window_.data(), pcm_.data() + static_cast<size_t>(bank) * kBankSize, kBankSize);
}

void SnowBros2Driver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA: opm_->OnTimerA(); break;
    case kBoardFmTimerB: opm_->OnTimerB(); break;
    case kIrqTimerId: cpu_.SetLine(kIrqLevel, CPU_LINE_ASSERT); break;
    default: break;
  }
}

// A code restarts the program, which then finds 6 and the code in the
// mailbox; 256 only posts 1, 0.
bool SnowBros2Driver::Play(int code) {
  // The full value is compared, since 256 cut to a byte would be 0. This path does not touch the
  // CPU, so the program keeps its state.
  if (code == kStopCode) {
    work_[mailbox_] = 1;
    work_[mailbox_ + 1] = 0;
    return true;
  }
  // The code is posted after the restart run, so nothing the start does to work RAM in that run
  // can wipe it. For code 0x25 the mailbox then holds 0x06, 0x25; no cycles run here afterwards.
  cpu_.Reset();
  cpu_.Execute(kRestartCycles);
  work_[mailbox_] = kMailboxCommand;
  work_[mailbox_ + 1] = static_cast<uint8_t>(code);
  return true;
}

bool SnowBros2Driver::Stop() { return Play(kStopCode); }

uint32_t SnowBros2Driver::Read8(uint32_t address) {
  SnowBros2Driver* d = instance_;
  // Unsigned subtraction makes one test of both bounds, as an address below the chip wraps to a
  // huge value. Bit 1 is what the chip gets: for Snow Bros 2, 0x500000 gives 0 and 0x500002 gives
  // 1.
  if (!d || address - d->opm_address_ >= 4) return 0;
  return d->opm_->Read(static_cast<int>((address >> 1) & 1));
}

void SnowBros2Driver::Write8(uint32_t address, uint32_t value) {
  SnowBros2Driver* d = instance_;
  if (!d || address - d->opm_address_ >= 4) return;
  d->opm_->Write(static_cast<int>((address >> 1) & 1), static_cast<int>(value & 0xFF));
}

uint32_t SnowBros2Driver::Read16(uint32_t address) {
  SnowBros2Driver* d = instance_;
  if (!d || address - d->oki_address_ >= 2) return 0;
  return d->oki_->ReadStatus();
}

void SnowBros2Driver::Write16(uint32_t address, uint32_t value) {
  SnowBros2Driver* d = instance_;
  if (!d) return;
  if (address - d->oki_address_ < 2) {
    d->oki_->Write(static_cast<int>(address & 1), static_cast<uint8_t>(value));
  } else if (address - kBankSelect < 2) {
    // A bank number past the last is ignored and the present window stays.
    if ((value & 0xFFFF) < kBanks) d->MapBank(value & 0xFFFF);
  } else if (address - kBankToggle < 2) {
    d->MapBank(value & 1);
  } else if (address == kYield) {
    d->cpu_.EndSlice();
  } else if (address == kIrqRelease) {
    d->cpu_.SetLine(kIrqLevel, CPU_LINE_CLEAR);
  }
}
