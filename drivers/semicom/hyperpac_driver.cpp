/*
 * Runs the Z80 program of four boards and feeds it sound codes through a 16-bit latch. Create
 * picks the variant from the title's tag and subtype; Open loads the files, puts the code blocks
 * in order, maps the bus, sets up the chips and lets the program boot. Play and Stop both go
 * through Hand, which fills latch_, and the program empties it through ReadHandler and ReadLatch.
 * The bus and port handlers are static and reach the board by instance_.
 */
#include "drivers/semicom/hyperpac_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSemicomTag = "semicom";
constexpr const char* kK1softTag = "k1soft";
// "htchctch" opens without a row of its own.
constexpr const char* kSemicomSubtypes[] = {"hyperpac", "cookbib3", "htchctch"};
// Runs parallel to kSemicomSubtypes: the index of the matched subtype is used here, so a new
// subtype needs an entry at the same place in both.
constexpr int kSemicomVariants[] = {HyperpacDriver::kHyperpac, HyperpacDriver::kCookbib3, HyperpacDriver::kHtchctch};
constexpr const char* kK1softSubtypes[] = {"4in1boot"};

const ssDriverTypeRecord kK1softRecords[] = {
    {
        kK1softTag,
        "4in1boot",
        {"PUZZLE KING"},
        {{"code", "program code"}, {"pcm", "ADPCM data"}},
        {{"opm_mix", 256, "YM2151 mixing level"},
         {"pcm_mix", 256, "MSM6295 mixing level"},
         {"stop_code", HyperpacDriver::kDefaultStopCode, "STOP CODE"}},
    },
    {},
};
const ssDriverTypeRecord kSemicomRecords[] = {
    {
        kSemicomTag,
        "hyperpac",
        {"HYPER PACMAN (ETC)"},
        {{"code", "program code"}, {"pcm", "ADPCM data"}},
        {{"opm_mix", 256, "YM2151 mixing level"},
         {"pcm_mix", 256, "MSM6295 mixing level"},
         {"stop_code", HyperpacDriver::kDefaultStopCode, "STOP CODE"}},
    },
    {
        kSemicomTag,
        "cookbib3",
        {"cookbib3"},
        {{"code", "program code"}, {"pcm", "ADPCM data"}},
        {{"opm_mix", 256, "YM2151 mixing level"},
         {"pcm_mix", 256, "MSM6295 mixing level"},
         {"stop_code", HyperpacDriver::kDefaultStopCode, "STOP CODE"}},
    },
    {},
};

// Indexed by variant_, so the order is that of the Variant enum, as it is for the rows of kOrder.
constexpr const char* kTitles[] = {"HYPER PACMAN", "COOKIE & BIBI 3", "PUZZLE KING", "HATCH CATCH"};

constexpr int kOpmClock = 4000000;
constexpr int kOkiRate = 7575;
constexpr int kBootCycles = 4000000;
constexpr int kHatchCatchPulseCycles = 10000;
constexpr uint16_t kHatchCatchIdle = 0x007F;
constexpr uint8_t kHatchCatchAnnounce = 5;
constexpr uint16_t kRamStart = 0xD000;
constexpr uint16_t kHandlerStart = 0xD800;
constexpr int kBlock = 0x4000;

// The 16 KB blocks of the code area after the reorder: new block i is old
// block kOrder[variant][i].
constexpr int kOrder[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}, {0, 1, 2, 3}};

}  // namespace

void HyperpacDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kK1softTag, &HyperpacDriver::Create, kK1softRecords);
  registry.Register(kSemicomTag, &HyperpacDriver::Create, kSemicomRecords);
}

ssSoundDriver* HyperpacDriver::Create(ssIfDriverConfig* config) {
  int variant = -1;
  const int semicom = ssBoardMatchSubtype(config, kSemicomTag, kSemicomSubtypes, std::size(kSemicomSubtypes));
  if (semicom >= 0) variant = kSemicomVariants[semicom];
  else if (ssBoardMatchSubtype(config, kK1softTag, kK1softSubtypes, std::size(kK1softSubtypes)) == 0) variant = k4in1boot;
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new HyperpacDriver(variant); });
}

HyperpacDriver::HyperpacDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      opm_(Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      oki_(Own(new ssMSM6295())),
      view_(Own(new ssMemoryDump(kViewSize))) {
  // pcm_ has no initializer in the class, so this gives a value to the bytes that no item covers.
  std::memset(pcm_, 0x80, sizeof(pcm_));
}

HyperpacDriver::~HyperpacDriver() { instance_ = nullptr; }

bool HyperpacDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 256);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  stop_code_ = ssBoardOptionOr(config, "stop_code", kDefaultStopCode);

  // Items go to their offset and stop at the end of their region.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // Must come after the load and before the program runs, and just once: both changed orders are
  // their own inverse, so a second pass would put the blocks back.
  ReorderCode();

  const Z80MapRow rows[] = {
      {0x0000, kRamStart - 1, Z80MapRow::kRom, code_},
      {kRamStart, kHandlerStart - 1, Z80MapRow::kRam, ram_},
      {kHandlerStart, 0xFFFF, Z80MapRow::kNone, nullptr, &HyperpacDriver::ReadHandler, &HyperpacDriver::WriteHandler},
  };
  StartZ80(rows, 0xFF, &HyperpacDriver::PortRead, &HyperpacDriver::PortWrite);

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  task.AddChip(opm_);
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_, sizeof(pcm_));
  view_->SetMemory(code_, kViewSize);
  task.AddChip(view_);

  // Set ahead of the boot run, because the program can read 0xF008 during it. With reads_left_ at
  // 0 those reads leave the latch alone.
  latch_ = variant_ == kHtchctch ? kHatchCatchIdle : kIdleLatch;
  reads_left_ = 0;
  cpu_.Execute(kBootCycles);
  return true;
}

// Cookie & Bibi 3 and Puzzle King keep their program's 16 KB blocks in
// another order in the file.
void HyperpacDriver::ReorderCode() {
  // For Cookie & Bibi 3 the row is {3, 2, 1, 0}, so the bytes at 0xC000 in the file land at
  // 0x0000. The copy in old is needed, since a block would otherwise be overwritten before it is
  // read.
  const int* order = kOrder[variant_];
  uint8_t old[kCodeSize];
  std::memcpy(old, code_, sizeof(old));
  for (int i = 0; i < 4; ++i) std::memcpy(code_ + i * kBlock, old + order[i] * kBlock, kBlock);
}

void HyperpacDriver::OnTimer(int id) {
  // The vector is set before the relay gets the event; 0xFF is the opcode of RST 38h, which a Z80
  // in interrupt mode 0 executes from the bus.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

// Hatch Catch: the program is told of a code by latch 5 and an interrupt,
// then finds the code in the latch. The others: the code is taken only when
// the latch is idle, and the program reads it a byte at a time.
bool HyperpacDriver::Hand(int code) {
  if (variant_ == kHtchctch) {
    latch_ = kHatchCatchAnnounce;
    vector_ = 0xFF;
    cpu_.PulseLine(0);
    // The slice runs with 5 still in the latch, so the program can see the announcement before the
    // code replaces it.
    cpu_.Execute(kHatchCatchPulseCycles);
    latch_ = static_cast<uint16_t>(code);
    return true;
  }
  // A code that comes while an earlier one is still being read is dropped, and the result is true
  // all the same.
  if (latch_ == kIdleLatch) {
    latch_ = static_cast<uint16_t>(code);
    reads_left_ = kLatchReads;
  }
  return true;
}

bool HyperpacDriver::Play(int code) {
  return Hand(code);
}

bool HyperpacDriver::Stop() {
  // The mask keeps the 16 bits the latch can hold. Hatch Catch takes 0 and ignores the stop_code
  // option.
  return Hand(variant_ == kHtchctch ? 0 : stop_code_ & 0xFFFF);
}

// Each byte of the code is read four times, the high byte first; then the
// latch reads 0xFF and is idle again.
uint8_t HyperpacDriver::ReadLatch() {
  if (variant_ == kHtchctch) return static_cast<uint8_t>(latch_);
  const uint8_t value = static_cast<uint8_t>(latch_ >> 8);
  // With 0x1234 in the latch four reads give 0x12, the fourth leaves 0x34FF, four more give 0x34
  // and the last leaves 0xFFFF, which Hand takes as idle. The counter starts again at 4, but
  // shifting 0xFFFF yields 0xFFFF again.
  if (reads_left_ > 0 && --reads_left_ == 0) {
    latch_ = static_cast<uint16_t>((latch_ << 8) | 0xFF);
    reads_left_ = kLatchReads;
  }
  return value;
}

uint32_t HyperpacDriver::ReadHandler(uint32_t address) {
  HyperpacDriver* d = instance_;
  if (!d) return 0xFF;
  switch (address) {
    case 0xF000: case 0xF001: return d->opm_->Read(static_cast<int>(address & 1));
    case 0xF008: return d->ReadLatch();
    default: return 0xFF;
  }
}

void HyperpacDriver::WriteHandler(uint32_t address, uint32_t value) {
  HyperpacDriver* d = instance_;
  if (!d) return;
  switch (address) {
    case 0xF000: case 0xF001: d->opm_->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF)); break;
    case 0xF002: d->oki_->Write(0, static_cast<uint8_t>(value)); break;
    default: break;
  }
}

// A Z80 puts 16 bits on the address bus for I/O; the low byte alone counts here. ports_ is plain
// storage, so a read gives back the last write.
uint8_t HyperpacDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void HyperpacDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
