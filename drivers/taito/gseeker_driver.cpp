/*
 * Hosts three games' main programs so that their own sound routines do the talking to the sound
 * section. Each game has a patch set that puts a polling loop into its program, and kBoards
 * selects the set by variant. Play fills an entry of pairs_; the loop sees it through RamRead16,
 * clears its flag through RamWrite16 and calls the game's routine. A write to kIdleAddress ends
 * the loop's slice.
 */
#include "drivers/taito/gseeker_driver.h"

#include <iterator>

#include <algorithm>

#include "core/timer.h"
#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "taito";
// Variants 1-3.
constexpr const char* kSubtypes[] = {"gseeker", "ridingf", "ringrage"};

#define GSEEKER_RECORD(subtype, title)                                                                        \
  {                                                                                                           \
    kTag, subtype, {title},                                                                                   \
        {{"main0", "main cpu program code #0"},                                                               \
         {"main1", "main cpu program code #1"},                                                               \
         {"main2", "main cpu program code #2"},                                                               \
         {"main3", "main cpu program code #3"},                                                               \
         {"sub0", "sub cpu program code #0"},                                                                 \
         {"sub1", "sub cpu program code #1"},                                                                 \
         {"pcm", "PCM data for ES5505"}},                                                                     \
    {                                                                                                         \
      { "es5505_mix", GridSeekerDriver::kMixDefault, "ES5505 mixing level" }                                  \
    }                                                                                                         \
  }

const ssDriverTypeRecord kRecords[] = {
    GSEEKER_RECORD("gseeker", "GRID SEEKER"),
    GSEEKER_RECORD("ridingf", "RIDING FIGHT"),
    GSEEKER_RECORD("ringrage", "RING RAGE"),
    {},
};

#undef GSEEKER_RECORD

// The command loops: A5 = 410000h, the game's initialisation, interrupts
// on, then on every pass the interrupt cleared and the slice ended (a word
// write to 408000h); a set flag A hands code A to the game's first sound
// routine, else a set flag B hands code B to the second.
constexpr uint8_t kGseekerLoop[] = {
    0x4B, 0xF9, 0x00, 0x41, 0x00, 0x00, 0x4E, 0xB8, 0x59, 0x74, 0x42, 0x2D, 0xD1, 0x3D, 0x02, 0x7C, 0xF0, 0xFF,
    0x42, 0x79, 0x00, 0x40, 0x80, 0x00, 0x4A, 0x79, 0x00, 0x40, 0x00, 0x00, 0x67, 0x16, 0x42, 0x79, 0x00, 0x40,
    0x00, 0x00, 0x43, 0xED, 0xD1, 0x6C, 0x32, 0xB9, 0x00, 0x40, 0x00, 0x02, 0x4E, 0xB8, 0x64, 0x0C, 0x60, 0xDC,
    0x4A, 0x79, 0x00, 0x40, 0x00, 0x04, 0x67, 0xD4, 0x42, 0x79, 0x00, 0x40, 0x00, 0x04, 0x43, 0xED, 0xD1, 0x68,
    0x32, 0xB9, 0x00, 0x40, 0x00, 0x06, 0x4E, 0xB8, 0x63, 0x70, 0x60, 0xBE,
};
constexpr uint8_t kGseeker437E[] = {0x59, 0xD4};
constexpr uint8_t kReturn[] = {0x4E, 0x75};
constexpr uint8_t kRidingfLoop[] = {
    0x4B, 0xF9, 0x00, 0x41, 0x00, 0x00, 0x4E, 0xB8, 0x6B, 0xAE, 0x02, 0x7C, 0xF0, 0xFF, 0x42, 0x79, 0x00, 0x40,
    0x80, 0x00, 0x4A, 0x79, 0x00, 0x40, 0x00, 0x00, 0x67, 0x1A, 0x42, 0x79, 0x00, 0x40, 0x00, 0x00, 0x43, 0xED,
    0x85, 0x36, 0x30, 0x39, 0x00, 0x40, 0x00, 0x02, 0x12, 0x80, 0x4E, 0xB9, 0x00, 0x00, 0x8A, 0x72, 0x60, 0xD8,
    0x4A, 0x79, 0x00, 0x40, 0x00, 0x04, 0x67, 0xD0, 0x42, 0x79, 0x00, 0x40, 0x00, 0x04, 0x43, 0xED, 0x85, 0x36,
    0x30, 0x39, 0x00, 0x40, 0x00, 0x06, 0x12, 0x80, 0x4E, 0xB9, 0x00, 0x00, 0x8A, 0x38, 0x60, 0xB6,
};
constexpr uint8_t kRidingf7CAC[] = {0x6C, 0x1C};
constexpr uint8_t kRingrageLoop[] = {
    0x4B, 0xF9, 0x00, 0x41, 0x00, 0x00, 0x41, 0xF9, 0x00, 0x40, 0x00, 0x00, 0x42, 0x2D, 0xAC, 0x86, 0x3F, 0x3C,
    0xFF, 0xFE, 0x4E, 0xB8, 0x1B, 0xFA, 0x54, 0x8F, 0x02, 0x7C, 0xF0, 0xFF, 0x42, 0x79, 0x00, 0x40, 0x80, 0x00,
    0x4A, 0x50, 0x67, 0x18, 0x42, 0x50, 0x4E, 0xB8, 0x1E, 0x2E, 0x30, 0x28, 0x00, 0x02, 0x67, 0xEA, 0x53, 0x40,
    0x3F, 0x00, 0x4E, 0xB8, 0x1B, 0xFA, 0x54, 0x8F, 0x60, 0xDE, 0x4A, 0x68, 0x00, 0x04, 0x67, 0xD8, 0x42, 0x68,
    0x00, 0x04, 0x4E, 0xB8, 0x1E, 0x2E, 0x30, 0x28, 0x00, 0x06, 0x67, 0xCA, 0x53, 0x40, 0x3F, 0x00, 0x4E, 0xB8,
    0x1D, 0x82, 0x54, 0x8F, 0x60, 0xBE,
};
// Patched in at 0x68, the level-2 autovector (0x60 + 2 * 4), so this is the handler address for
// the 60 Hz interrupt.
constexpr uint8_t kRingrageLevel2[] = {0x00, 0x00, 0x09, 0xF4};

// Offsets are into the main program image, and sizeof keeps each length in step with its bytes.
constexpr TaitoPatch kGseekerPatches[] = {{0x424, kGseekerLoop, sizeof(kGseekerLoop)},
                                          {0x437E, kGseeker437E, sizeof(kGseeker437E)},
                                          {0x639E, kReturn, sizeof(kReturn)},
                                          {0x6436, kReturn, sizeof(kReturn)}};
constexpr TaitoPatch kRidingfPatches[] = {{0x404, kRidingfLoop, sizeof(kRidingfLoop)},
                                          {0x7CAC, kRidingf7CAC, sizeof(kRidingf7CAC)}};
constexpr TaitoPatch kRingragePatches[] = {{0x400, kRingrageLoop, sizeof(kRingrageLoop)},
                                           {0x68, kRingrageLevel2, sizeof(kRingrageLevel2)}};

struct Board {
  const char* title;
  const TaitoPatch* patches;
  size_t count;
};
// Indexed by variant - 1, so the order must follow kSubtypes and the Variant values: Riding Fight
// is variant 2 and entry 1.
constexpr Board kBoards[] = {
    {"GRID SEEKER", kGseekerPatches, std::size(kGseekerPatches)},
    {"RIDING FIGHT", kRidingfPatches, std::size(kRidingfPatches)},
    {"RING RAGE", kRingragePatches, std::size(kRingragePatches)},
};

constexpr uint32_t kRidingfReady = 0x81D2;  // main-RAM byte set at Open
constexpr uint8_t kRidingfFirstCode = 0xFF;

}  // namespace

SS_BOARD_FACTORY_INDEXED(GridSeekerDriver, kTag, kSubtypes, kRecords, 1);

GridSeekerDriver::GridSeekerDriver(int variant)
    : variant_(variant), frame_timer_(std::make_unique<ssTimer>(kFrameTimerId)) {
  // Armed once: OnTimer does not arm it again, and the period stays 1/60 s.
  ssBoardArmTimer(*frame_timer_, kFramePeriod);
}

bool GridSeekerDriver::Open(ssIfDriverConfig* config) {
  const Board& board = kBoards[variant_ - 1];
  int mix = 0;
  if (!LoadHost(config, board.title, false, &mix)) return false;  // no split samples on these boards
  MapHost();
  // The 68000 family fetches the level-n autovector from 0x60 + 4n, so 0x6C belongs to level 3 and
  // 0x68 to level 2. The frame interrupt arrives on level 2 and, after this copy, enters the
  // game's level-3 handler. The copy works on the loaded image, so it has to follow LoadHost.
  if (variant_ == kRidingf) std::copy_n(main_.begin() + 0x6C, 4, main_.begin() + 0x68);  // level 2 as level 3
  TaitoApplyPatches(main_.data(), main_.size(), board.patches, board.count);
  if (variant_ == kRidingf) {
    // The index counts from the start of ram_ and is not a bus address. The first code is queued
    // just as Play(0xFF) would do it, and waits until the loop tests flag A.
    ram_[kRidingfReady] = 1;
    pairs_[0] = {1, kRidingfFirstCode};
  }
  StartHost(mix);
  return true;
}

// The frame interrupt is a level that stays asserted until the loop writes to kIdleAddress. Select
// comes last so that main_cpu_ is the selected processor on return, whichever timer fired.
void GridSeekerDriver::OnTimer(int id) {
  if (id == TaitoEnsoniqSound::kTimerId) sound_.RaiseTimerInterrupt();
  if (id == kFrameTimerId) main_cpu_.SetLine(kMainIrqLine, CPU_LINE_ASSERT);
  main_cpu_.Select();
}

// Code 0x42 goes to pair A, and 0x105 goes to pair B as code 5. Each pair holds one command, so a
// second Play to the same pair before the loop has looked replaces the first. With both flags set,
// the loop serves A first.
bool GridSeekerDriver::Play(int code) {
  pairs_[code >= 256 ? 1 : 0] = {1, uint16_t(code & 0xFF)};
  return true;
}

uint32_t GridSeekerDriver::RamRead16(uint32_t address) {
  if (!instance_) return 0xFFFF;
  const GridSeekerDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  // Bits 2 and 1 of the offset select pair and word: 0x400006 is pair 1 (6 >> 2) with bit 1 set,
  // so code B.
  if (a >= kPairAddress && a < kPairAddress + 8) {
    const Pair& p = d.pairs_[(a - kPairAddress) >> 2];
    return (a & 2) ? p.code : p.flag;
  }
  return d.RamWord(a);
}

void GridSeekerDriver::RamWrite16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  GridSeekerDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  // The loop clears a flag here to accept a command. Code words are not covered: a write to
  // 0x400002 lands in ordinary RAM and does not change what RamRead16 returns there.
  if (a == kPairAddress || a == kPairAddress + 4) {
    d.pairs_[(a - kPairAddress) >> 2].flag = uint16_t(value);
  } else if (a == kIdleAddress) {
    // Left asserted, the line would interrupt the program again as soon as its mask allowed. The
    // write acts as a signal, and its value is not stored.
    d.main_cpu_.SetLine(kMainIrqLine, CPU_LINE_CLEAR);
    d.main_cpu_.EndSlice();
  } else {
    d.SetRamWord(a, value);
  }
}
