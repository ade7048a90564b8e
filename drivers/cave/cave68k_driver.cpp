#include "drivers/cave/cave68k_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/cave/cave_words.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ymz280b.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "cave";
constexpr const char* kSubtypes[] = {"dfeveron", "ddonpach", "guwange", "esprade",
                                     "uopoko",   "gaia",     "korokoro", "crusherm"};
static_assert(std::size(kSubtypes) == Cave68kDriver::kSubtypeCount);

#define CAVE68K_ROW(subtype, title)                                                  \
  {                                                                                  \
    kTag, subtype, {title}, {{"code", "main memory"}, {"pcm", "PCM data"}},          \
        {{"pcm_mix", 256, "YMZ280B mixing level"}},                                  \
  }
const ssDriverTypeRecord kRecords[] = {
    CAVE68K_ROW("dfeveron", "DANGAN FEVERON"), CAVE68K_ROW("ddonpach", "DODONPACHI"),
    CAVE68K_ROW("guwange", "GUWANGE"),         CAVE68K_ROW("esprade", "ESP RA.DE."),
    CAVE68K_ROW("uopoko", "UOPOKO"),           CAVE68K_ROW("gaia", "GAIA CRUSADERS"),
    CAVE68K_ROW("korokoro", "KORO KORO QUEST"), CAVE68K_ROW("crusherm", "CRUSHER MAKOCHAN"),
    {},
};
#undef CAVE68K_ROW

constexpr int kFrameTimerId = 1;
constexpr int kDefaultMix = 256;

using Window = Cave68kDriver::Window;

// Where each board puts its RAM, chip and interrupt-cause register, the
// ranges the handlers cover (a second one of {0, 0} is none) and the line
// of the frame interrupt.
struct Board {
  Window ram, chip, cause;
  Window handlers[2];
  int line;
};
constexpr Window kNone{0, 0};
constexpr Board kBoards[Cave68kDriver::kSubtypeCount] = {
    {{0x100000, 0x10FFFF}, {0x300000, 0x300003}, {0x800000, 0x800007}, {{0x210000, 0x80FFFF}, kNone}, 1},
    {{0x100000, 0x10FFFF}, {0x300000, 0x300003}, {0x800000, 0x800007}, {{0x210000, 0x80FFFF}, kNone}, 1},
    {{0x200000, 0x20FFFF}, {0x800000, 0x800003}, {0x300000, 0x300007}, {{0x210000, 0x80FFFF}, kNone}, 1},
    {{0x100000, 0x10FFFF}, {0x300000, 0x300003}, {0x800000, 0x800007}, {{0x210000, 0x80FFFF}, kNone}, 1},
    {{0x100000, 0x10FFFF}, {0x300000, 0x300003}, {0x600000, 0x600007}, {{0x210000, 0x80FFFF}, kNone}, 1},
    {{0x100000, 0x10FFFF}, {0x300000, 0x300003}, {0x800000, 0x800007}, {{0x210000, 0x80FFFF}, kNone}, 1},
    {{0x300000, 0x30FFFF},
     {0x240000, 0x240003},
     {0x1C0000, 0x1C0007},
     {{0x1C0000, 0x2FFFFF}, {0x400000, 0x80FFFF}},
     2},
    {{0x340000, 0x34FFFF},
     {0x240000, 0x240003},
     {0x300000, 0x300007},
     {{0x1C0000, 0x31FFFF}, {0x400000, 0x80FFFF}},
     2},
};

// The command loops written over each program, as 68000 words. Each points
// A6 at the mailbox, opens the interrupt mask, and waits on flag 1 (CLR.W
// (A6) ends the execute call while idle); a code goes to a first routine of
// the game, and unless its bit 15 is set, marked, to a second one.
struct Patch {
  int subtype;
  uint32_t address;
  uint16_t words[58];
  int count;
};
constexpr Patch kPatches[] = {
    {Cave68kDriver::kDfeveron, 0x8CBC,
     {0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x6604, 0x4256, 0x60F8, 0x7000, 0x302E, 0x0004, 0x3F00, 0x4EB9,
      0x0007, 0xAE76, 0x301F, 0x6BE6, 0x0C40, 0x006E, 0x64E0, 0x08C0, 0x001F, 0x4EB9, 0x0007, 0xA8DA, 0x60D4},
     27},
    // Also tests flag 2 and sends value 2 (below 33h) to a routine of its own.
    {Cave68kDriver::kDdonpach, 0x5300,
     {0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x660A, 0x4A6E, 0x0002, 0x6632, 0x4256, 0x60F2,
      0x7000, 0x302E, 0x0004, 0x3F00, 0x50F9, 0x0010, 0x13E6, 0x4EB9, 0x0006, 0xD400, 0x4239, 0x0010,
      0x14EB, 0x301F, 0x6BD4, 0x0600, 0x0037, 0xD040, 0xD040, 0x4EB9, 0x0006, 0xD49C, 0x60C4, 0x7000,
      0x302E, 0x0006, 0x3F00, 0x4EB9, 0x0006, 0xD400, 0x4239, 0x0010, 0x14EB, 0x301F, 0x0C40, 0x0033,
      0x64A8, 0x4EB9, 0x0006, 0xD194, 0x60A0},
     53},
    {Cave68kDriver::kGuwange, 0x6CD4,
     {0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x6604, 0x4256, 0x60F8, 0x7000, 0x302E, 0x0004,
      0x3F00, 0x723D, 0x7402, 0x4EB9, 0x0009, 0x2294, 0x301F, 0x6BE2, 0x08C0, 0x001F, 0x4241, 0x4EB9,
      0x0009, 0x2136, 0x60D4},
     27},
    {Cave68kDriver::kEsprade, 0x5958,
     {0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x6604, 0x4256, 0x60F8, 0x7000, 0x302E, 0x0004,
      0x3F00, 0x723D, 0x7402, 0x4EB9, 0x0006, 0x5408, 0x301F, 0x6BE2, 0x08C0, 0x000C, 0x4241, 0x4EB9,
      0x0006, 0x4EBE, 0x60D4},
     27},
    {Cave68kDriver::kUopoko, 0x05C2,
     {0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x6604, 0x4256, 0x60F8, 0x7000, 0x302E,
      0x0004, 0x3F00, 0x4EB9, 0x0000, 0x7B56, 0x301F, 0x6BE6, 0x08C0, 0x000C, 0x4241, 0x0680,
      0x8000, 0x0500, 0x4EB9, 0x0000, 0x79F0, 0x60D2},
     28},
    // Calls the game's sound start-up once first.
    {Cave68kDriver::kGaia, 0x03BC,
     {0x4EB9, 0x0000, 0x292C, 0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x6604, 0x4256,
      0x60F8, 0x7000, 0x302E, 0x0004, 0x3F00, 0x4EB9, 0x0000, 0x29CE, 0x301F, 0x6BEA, 0x08C0,
      0x001F, 0x4241, 0x4EB9, 0x0000, 0x2A1A, 0x60DC},
     28},
    {Cave68kDriver::kGaia, 0x29CA, {0x4E75}, 1},  // RTS
    {Cave68kDriver::kKorokoro, 0x0B58,
     {0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x6604, 0x4256, 0x60F8, 0x7000, 0x302E, 0x0004,
      0x3F00, 0x702E, 0x4EB9, 0x0000, 0x4D4A, 0x301F, 0x6BE4, 0x08C0, 0x001F, 0x4241, 0x4EB9, 0x0000,
      0x4D4A, 0x60D6},
     26},
    {Cave68kDriver::kCrusherm, 0x0D3E,
     {0x4DF9, 0x007F, 0x0000, 0x46FC, 0x2000, 0x4A56, 0x6604, 0x4256, 0x60F8, 0x7000, 0x302E, 0x0004,
      0x3F00, 0x7000, 0x4EB9, 0x0000, 0x4B1C, 0x301F, 0x6BE4, 0x08C0, 0x001F, 0x4241, 0x4EB9, 0x0000,
      0x4B1C, 0x60D6},
     26},
};

bool SwapsWords(int subtype) { return subtype == Cave68kDriver::kKorokoro || subtype == Cave68kDriver::kCrusherm; }

}  // namespace

// The first factory of "cave": "donpachi" falls through to the next one.
SS_BOARD_FACTORY_INDEXED(Cave68kDriver, kTag, kSubtypes, kRecords, 0);

Cave68kDriver::Cave68kDriver(int subtype) : ssBoardDriver(kCpuClock), subtype_(subtype) {
  frame_timer_ = OwnTimer(kFrameTimerId, kFramePeriod);
  chip_ = Own(new ssYMZ280B());
}

int Cave68kDriver::GetInterruptLine() const { return kBoards[subtype_].line; }

bool Cave68kDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CAVE HARDWARE", driver_cpu::kM68000, driver_cpu::kNone, "YMZ280B");
  const int mix = ssBoardOptionOr(config, "pcm_mix", kDefaultMix);
  if (!LoadFiles(config)) return false;

  cpu_.Init(&m68000_info, nullptr);  // autovectored
  InstallLoop();
  MapMemory();
  cpu_.SetLine(GetInterruptLine(), CPU_LINE_CLEAR);  // no request left from an earlier board
  StartCpu();

  task.StartChip(chip_, mix, kChipClock, samples_, kSampleSize, &Cave68kDriver::YmzIrq);
  return true;
}

// A code file fills the 512 KB load buffer at most. Interleaved boards place
// an item's byte i at main[offset + 2i], so offset 0 gives the even (high)
// bytes and 1 the odd ones; any other offset is kept inside main memory.
// The word-swapped boards read one image from the start whatever its offset.
bool Cave68kDriver::LoadFiles(ssIfDriverConfig* config) {
  ssBoardRegion code{"code", main_, kMainSize, false};
  if (SwapsWords(subtype_)) {
    code.ignore_offset = true;
    code.swap_words = true;
    code.item_limit = kLoadSize;
  } else {
    code.spread = ssBoardSpread::kAlternate;
    code.item_limit = 2 * kLoadSize;  // destination bytes: 512 KB of the item
  }
  const ssBoardRegion regions[] = {code, {"pcm", samples_, kSampleSize, false}};
  return ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
}

void Cave68kDriver::InstallLoop() {
  for (const Patch& p : kPatches)
    if (p.subtype == subtype_) CaveWriteWords(main_, p.address, p.words, p.count);
  const Board& b = kBoards[subtype_];
  ram_ = b.ram;
  chip_window_ = b.chip;
  cause_ = b.cause;
}

void Cave68kDriver::MapMemory() {
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kMainSize - 1, main_);
  cpumem_map_ram(ram_.first, ram_.last, work_);
  for (const Window& w : kBoards[subtype_].handlers) {
    if (w.last == 0) continue;
    cpumem_install_read8(w.first, w.last, &Cave68kDriver::Read8);
    cpumem_install_read16(w.first, w.last, &Cave68kDriver::Read16);
    cpumem_install_write8(w.first, w.last, &Cave68kDriver::Write8);
    cpumem_install_write16(w.first, w.last, &Cave68kDriver::Write16);
  }
}

void Cave68kDriver::OnTimer(int id) {
  if (id == kFrameTimerId) cpu_.SetLine(GetInterruptLine(), CPU_LINE_ASSERT);
}

bool Cave68kDriver::Play(int code) {
  if ((code >= 0 && code <= 0xFF) || code == kStopCode) {
    flag_[0] = 1;
    value_[0] = static_cast<uint16_t>(code);
  } else {
    flag_[1] = 1;
    value_[1] = static_cast<uint16_t>(code - 256);
  }
  return true;
}

bool Cave68kDriver::Stop() { return Play(kStopCode); }

uint16_t Cave68kDriver::GetWorkWord(uint32_t offset) const {
  const uint32_t n = offset & (kWorkSize - 2);
  return static_cast<uint16_t>(work_[n] << 8 | work_[n + 1]);
}

uint32_t Cave68kDriver::GetWorkLong(uint32_t offset) const {
  return uint32_t(GetWorkWord(offset)) << 16 | GetWorkWord(offset + 2);
}

// Always 3. The words at offsets 4 and 6 acknowledge the sound interrupt;
// once none is left, the frame request still pending is withdrawn. The
// register decodes words: a byte read counts as a read of its word.
uint32_t Cave68kDriver::ReadCause(uint32_t address) {
  const uint32_t offset = (address - cause_.first) & ~1u;
  if (offset == 4 || offset == 6) irq_status_ = false;
  if (!irq_status_) cpu_.SetLine(GetInterruptLine(), CPU_LINE_CLEAR);
  return 3;
}

uint32_t Cave68kDriver::Read8(uint32_t address) {
  if (!instance_) return 0;
  Cave68kDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (d.cause_.Contains(a)) return d.ReadCause(a) & 0xFF;
  if (d.chip_window_.Contains(a)) return d.chip_->Read(a & 3);
  return 0;
}

uint32_t Cave68kDriver::Read16(uint32_t address) {
  if (!instance_) return 0;
  Cave68kDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (d.cause_.Contains(a)) return d.ReadCause(a);
  if (a == kMailbox || a == kMailbox + 2) {
    uint16_t& flag = d.flag_[(a - kMailbox) / 2];
    const uint16_t value = flag;
    flag = 0;
    return value;
  }
  if (a == kMailbox + 4 || a == kMailbox + 6) return d.value_[(a - kMailbox - 4) / 2];
  if (d.chip_window_.Contains(a)) return d.chip_->Read(a & 3);
  return 0;
}

void Cave68kDriver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  Cave68kDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (d.chip_window_.Contains(a)) d.chip_->Write((a >> 1) & 1, static_cast<uint8_t>(value));
}

void Cave68kDriver::Write16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  Cave68kDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (d.chip_window_.Contains(a))
    d.chip_->Write((a >> 1) & 1, static_cast<uint8_t>(value));
  else if (a == kMailbox)
    d.cpu_.EndSlice();
}

// Raised and cleared alike, the chip's callback only marks a sound
// interrupt; the frame line is the board's only request to the 68000.
void Cave68kDriver::YmzIrq(int) {
  if (instance_) instance_->irq_status_ = true;
}
