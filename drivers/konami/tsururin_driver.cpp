/*
 * Emulates one of six games on a Z80 and lets a caller request sounds from it. Open loads the ROM
 * image, lays the chosen variant's patches over it, maps memory, prepares both sound chips and
 * then runs the program for a short boot. From there Play only leaves a request in ram_, which the
 * program finds through Read, while OnTimer supplies a 60 Hz interrupt. The program's bus writes
 * arrive in Write, which keeps them in ram_ and passes some on to the chips or the bank window.
 */
#include "drivers/konami/tsururin_driver.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k051649.h"
#include "sound/chips/upd7759.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variants 0-5 in this order.
constexpr const char* kSubtypes[] = {"tsururinkun", "shuriboy", "fuusenpn", "tsupenta", "mariorou", "slimekun"};
constexpr int kSccMix = 256;
constexpr int kPcmMix = 256;
constexpr uint32_t kSccClock = 1500000;
constexpr uint32_t kUpdClock = 640000;
constexpr int kVectorFF = 0xFF;

#define TSURURIN_REGIONS {{"code", "program code"}, {"pcm", "PCM data"}}
#define TSURURIN_OPTIONS {{"scc_mix", kSccMix, "051649 mixing level"}, {"pcm_mix", kPcmMix, "uPD7759 mixing level"}}

// The second field of a record repeats a kSubtypes string, and the option defaults are the same
// constants Open falls back to, so the listed mixing levels match those used.
const ssDriverTypeRecord kRecords[] = {
    {kTag, "tsururinkun", {"KONAMI TSURURIN-KUN"}, TSURURIN_REGIONS, TSURURIN_OPTIONS},
    {kTag, "shuriboy", {"SHURIKEN BOY"}, TSURURIN_REGIONS, TSURURIN_OPTIONS},
    {kTag, "fuusenpn", {"FUUSEN PENTA"}, TSURURIN_REGIONS, TSURURIN_OPTIONS},
    {kTag, "tsupenta", {"TSURIKKO PENTA"}, TSURURIN_REGIONS, TSURURIN_OPTIONS},
    {kTag, "mariorou", {"MARIO ROULETTE"}, TSURURIN_REGIONS, TSURURIN_OPTIONS},
    {kTag, "slimekun", {"SLIME KUN"}, TSURURIN_REGIONS, TSURURIN_OPTIONS},
    {},
};

#undef TSURURIN_REGIONS
#undef TSURURIN_OPTIONS

struct Board {
  const char* title;
  int stop_code;
};
// Indexed by variant_, so the order must follow kSubtypes. Stop codes differ by game: variant 1
// sends 0xF8, variant 3 sends 0.
constexpr Board kBoards[] = {{"TSURURIN-KUN", 1}, {"SHURIKEN BOY", 0xF8}, {"FUUSEN PENTA", 0xF8},
                             {"TSURIKKO PENTA", 0},  {"MARIO ROULETTE", 0}, {"SLIME KUN", 0}};

// One patch of a game's program: `bytes` from `address` on.
struct Patch {
  int variant;
  // Offset into image_, not a banked address; the bytes replace what was loaded there. Four bytes
  // at 0x00FA cover 0x00FA-0x00FD.
  uint16_t address;
  std::initializer_list<uint8_t> bytes;
};

// The request loops and the cuts into each game's start-up.
const Patch kPatches[] = {
    {0, 0x0009, {0x31, 0x0A}},
    {0, 0x0049, {0xC3, 0xF7, 0x00}},
    {0, 0x00F7, {0xCD}},
    {0, 0x0AFF, {0x00, 0x00, 0x00}},
    {0, 0x0B20, {0x00}},
    {0, 0x170E, {0x3A, 0xFE, 0x8F, 0xA7, 0x20, 0x05, 0x3A, 0x00, 0x8E, 0x18, 0xF5, 0x3A,
                 0xFF, 0x8F, 0xCD, 0x4B, 0x42, 0xAF, 0x32, 0xFE, 0x8F, 0x18, 0xE9}},
    {1, 0x027F, {0xCD, 0xE1, 0x38, 0x3E, 0x02, 0x32, 0x5E, 0x80, 0xFB, 0xAF, 0xCD, 0xC2, 0x05,
                 0x3A, 0xFE, 0x8F, 0xA7, 0x20, 0x05, 0x3A, 0x00, 0x8E, 0x18, 0xF5, 0x3A, 0xFF,
                 0x8F, 0x4F, 0xCD, 0xC2, 0x05, 0xAF, 0x32, 0xFE, 0x8F, 0x18, 0xE8}},
    {2, 0x000A, {0xF7}},
    {2, 0x00FA, {0xAF, 0xCD, 0x5E, 0x14}},
    {2, 0x0110, {0x00, 0x00, 0x00}},
    {2, 0x0170, {0x3E, 0x02, 0x32, 0x23, 0x80, 0x3A, 0xFE, 0x8F, 0xA7, 0x20, 0x05, 0x3A, 0x00, 0x8E, 0x18, 0xF5,
                 0xAF, 0x32, 0xA1, 0x85, 0x3A, 0xFF, 0x8F, 0xCD, 0xB7, 0x00, 0xAF, 0x32, 0xFE, 0x8F, 0x18, 0xE5}},
    {2, 0x0882, {0x00, 0x00, 0x00}},
    {2, 0x08CF, {0xC3}},
    {3, 0x000F, {0x31, 0xFF, 0x87, 0xC3, 0xD4, 0x02}},
    {3, 0x0328, {0xC3, 0x4B, 0x03}},
    {3, 0x0397, {0xC9}},
    {3, 0x0459, {0x00}},
    {3, 0x0F32, {0x3A, 0xFE, 0x8F, 0xA7, 0x20, 0x05, 0x3A, 0x00, 0x8E, 0x18, 0xF5, 0x3A,
                 0xFF, 0x8F, 0xCD, 0x2B, 0x47, 0xAF, 0x32, 0xFE, 0x8F, 0x18, 0xEC}},
    {3, 0x2FFD, {0xC3, 0xDC, 0x30}},
    {3, 0x30DC, {0xCD}},
    {4, 0x000D, {0x31, 0xFF, 0x87, 0xC3, 0xE3, 0x01}},
    {4, 0x0417, {0x00}},
    {4, 0x0F8E, {0xC9}},
    {4, 0x0FE3, {0x3A, 0xFE, 0x8F, 0xA7, 0x20, 0x05, 0x3A, 0x00, 0x8E, 0x18, 0xF5, 0x3A,
                 0xFF, 0x8F, 0xCD, 0x1C, 0x2B, 0xAF, 0x32, 0xFE, 0x8F, 0x18, 0xEC}},
    {4, 0x1B23, {0xC3, 0xCC, 0x1C}},
    {5, 0x000D, {0x31, 0x00, 0x85, 0xC3, 0x75, 0x02}},
    {5, 0x0289, {0xC3}},
    {5, 0x051B, {0xC3, 0x2C, 0x05}},
    {5, 0x053C, {0x00}},
    {5, 0x11A6, {0xC9}},
    {5, 0x11D7, {0x3A, 0xFE, 0x8F, 0xA7, 0x20, 0x05, 0x3A, 0x00, 0x8E, 0x18, 0xF5, 0x3A,
                 0xFF, 0x8F, 0xCD, 0x82, 0x29, 0xAF, 0x32, 0xFE, 0x8F, 0x18, 0xEC}},
    {5, 0x2396, {0xC3, 0x48, 0x24}},
    {5, 0x2B5C, {0xC3, 0x40, 0x7F}},
    {5, 0x7F40, {0x7C, 0xB5, 0xCA, 0x61, 0x2B, 0x01, 0x20, 0x00, 0xC3, 0x5F, 0x2B}},
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(TsururinKunDriver, kTag, kSubtypes, kRecords, 0);

TsururinKunDriver::TsururinKunDriver(int variant) : ssKonamiBoard(kCpuClock), variant_(variant), pcm_(new uint8_t[kPcmSize]()) {
  scc_ = Own(new ss051649(ss051649::kType051649));
  upd_ = Own(new ssuPD7759(1));
  timer_ = OwnTimer(kTimerId, 1.0 / 60.0);
}

// Only the low two bits count, so d = 6 selects bank 2 and shows image offset 0xC000 at 0xA000.
// Bank 3 ends at offset 0xFFFF, the last byte of a 64 KB image.
void TsururinKunDriver::MapBank(uint8_t d) {
  const uint8_t* window = image_ + 0x8000 + uint32_t(d & 3) * 0x2000;
  cpumem_map_rom(0xA000, 0xBFFF, window);
}

bool TsururinKunDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  stop_code_ = board.stop_code;
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "k051649", "uPD7759");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int scc_mix = ssBoardOptionOr(config, "scc_mix", kSccMix);
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), true},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The patches must follow the load, which would otherwise overwrite them, and precede the boot
  // run, which already executes the patched program.
  for (const Patch& p : kPatches)
    if (p.variant == variant_) std::copy(p.bytes.begin(), p.bytes.end(), image_ + p.address);

  BeginZ80();
  MapZ80Low(image_);
  // Accesses in this range go to Read and Write, whose index a - 0x8000 then stays below 0x1900,
  // well inside ram_.
  InstallBus(0x8000, 0x98FF);
  MapBank(0);
  StartCpu();
  ssKonamiClearLines(cpu_);

  // Both chips are initialised before the boot run because the program may write to them during
  // it.
  scc_->Init(kSccClock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(scc_, scc_mix);
  upd_->Init(kUpdClock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
  ssKonamiAddChip(upd_, pcm_mix);

  // 50000 cycles at 6 MHz last about 8.3 ms, half of one timer period.
  cpu_.Execute(kBootCycles);
  return true;
}

void TsururinKunDriver::OnTimer(int id) {
  if (id != kTimerId) return;
  vector_ = kVectorFF;
  cpu_.PulseLine(0);
}

// There is one request slot and no queue: a second call before the program has taken the first
// replaces its code. Codes are cut to 8 bits, so 0x1F8 is sent as 0xF8.
bool TsururinKunDriver::Play(int code) {
  ram_[kFlag - 0x8000] = 0xFF;
  ram_[kCode - 0x8000] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool TsururinKunDriver::Stop() { return Play(stop_code_); }

uint8_t TsururinKunDriver::Read(uint16_t a) {
  if (a == 0x8900 || a == 0x8D00) return static_cast<uint8_t>(upd_->ReadBusy());
  // The program has nothing to do until the next request or interrupt, so the rest of the slice is
  // given up. The read still returns the RAM byte.
  if (a == kIdle) cpu_.EndSlice();
  return ram_[a - 0x8000];
}

void TsururinKunDriver::Write(uint16_t a, uint8_t d) {
  // Chip and bank writes are stored too, so reading such an address gives the last byte written,
  // except at the two busy addresses in Read.
  ram_[a - 0x8000] = d;
  // Decoding uses the high byte alone, so a write to 0x8C45 switches the bank just as 0x8C00 does.
  switch (a >> 8) {
    case 0x89:
      upd_->SetReset((d >> 1) & 1);
      // The start bit is inverted on its way to the chip, the reset bit is not: d = 2 gives reset
      // 1 and start 1, d = 3 gives reset 1 and start 0.
      upd_->SetStart(1 - (d & 1));
      break;
    case 0x8C: MapBank(d); break;
    case 0x8D: upd_->WritePort(d); break;
    case 0x98: scc_->Write(a, d); break;
    default: break;
  }
}
