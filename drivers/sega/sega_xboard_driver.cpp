/*
 * Drives a family of Z80 boards that share one structure and differ by a variant number fixed at
 * creation. Create turns the configured tag and subtype into that number, and Open uses it to size
 * the PCM area, load the files and start the processor and chips. Play delivers a code either by
 * leaving it in memory for the program to poll or by raising an NMI and running the Z80 for a
 * moment. While the program runs, its port writes copy pieces of the bank area over its own
 * memory, so memory_ changes without any remapping.
 */
#include "drivers/sega/sega_xboard_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/segapcm.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSegaTag = "sega";
constexpr const char* kBootlegTag = "bootleg";
// The subtypes of "sega" and their board types; the bootleg set (type 5)
// answers under its own tag.
constexpr const char* kSegaSubtypes[] = {"other", "eropm", "shangon", "aburner", "outrun", "toutrun", "gforce", "pdrift"};
// Entry i belongs to kSegaSubtypes[i], so the two lists must stay in step. The numbers skip 5:
// "toutrun" at index 5 gives variant 6.
constexpr int kSegaVariants[] = {0, 1, 2, 3, 4, 6, 7, 8};
constexpr const char* kBootlegSubtypes[] = {"outrun"};

// One record of the boards: the program and PCM files, the mixing levels,
// the stop code and the PCM filter.
constexpr ssDriverTypeRecord Record(const char* tag, const char* subtype, int pcm_mix, const char* title,
                                    const char* title2 = nullptr, const char* title3 = nullptr) {
  return {tag,
          subtype,
          {title, title2, title3},
          {{"code", "program code"}, {"pcm", "PCM data"}},
          {{"opm_mix", 128, "YM2151 mixing level"},
           {"pcm_mix", pcm_mix, "PCM mixing level"},
           {"stop", 0, "stop code"},
           {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
           {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}};
}

// The eight records, filed under both tags: the factory answers "sega" with
// the seven subtypes and "bootleg" with "outrun".
constexpr ssDriverTypeRecord kRecords[] = {
    Record(kSegaTag, "eropm", 224, "ENDURO RACER"),
    {kSegaTag,
     "shangon",
     {"SUPER HANG ON"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"bootleg", 0, "if non-zero, for SUPER HANG ON BOOTLEG"},
      {"opm_mix", 128, "YM2151 mixing level"}, {"pcm_mix", 136, "PCM mixing level"}, {"stop", 0, "stop code"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"}, {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    Record(kSegaTag, "aburner", 136, "AFTER BURNER", "AFTER BURNER II", "THUNDER BLADE"),
    Record(kSegaTag, "outrun", 136, "OUT RUN"),
    Record(kSegaTag, "toutrun", 136, "TURBO OUT RUN"),
    Record(kSegaTag, "gforce", 136, "GALAXY FORCE"),
    Record(kSegaTag, "pdrift", 136, "POWER DRIFT"),
    Record(kBootlegTag, "outrun", 136, "OUT RUN (BOOTLEG SET)"),
    {},
};

constexpr uint8_t kCodePort = 0x40;
constexpr uint8_t kCodeMirror = 0xC0;
constexpr uint8_t kCopyPort = 0xF0;
constexpr uint8_t kCopyPortLarge = 0xF1;
constexpr uint8_t kNmiFlag = 0x80;

// A null title leaves the driver information without one. Super Hang On, Turbo Out Run and both
// Out Run sets share the default.
const char* BoardTitle(int variant) {
  switch (variant) {
    case SegaDriver::kEnduroRacer:
      return "ENDURO RACER";
    case SegaDriver::kAfterBurner:
      return "SEGA X-BOARD";
    case SegaDriver::kGalaxyForce:
    case SegaDriver::kPowerDrift:
      return "SEGA Y-BOARD";
    case SegaDriver::kOther:
      return nullptr;
    default:
      return "OUT RUN";
  }
}

}  // namespace

void SegaDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kSegaTag, &SegaDriver::Create, kRecords);
  registry.Register(kBootlegTag, &SegaDriver::Create, kRecords);
}

// "outrun" exists under both tags, so the tag decides: under "bootleg" it gives variant 5, under
// "sega" it is index 4 and gives variant 4. A subtype found under neither tag yields null and no
// driver.
ssSoundDriver* SegaDriver::Create(ssIfDriverConfig* config) {
  int variant = -1;
  if (ssBoardMatchSubtype(config, kBootlegTag, kBootlegSubtypes, std::size(kBootlegSubtypes)) >= 0) {
    variant = kOutRunBootleg;
  } else {
    const int index = ssBoardMatchSubtype(config, kSegaTag, kSegaSubtypes, std::size(kSegaSubtypes));
    if (index >= 0) variant = kSegaVariants[index];
  }
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new SegaDriver(variant); });
}

// Each row gives the area in bytes, the bank size and the bank mask. The bootleg option matters to
// Super Hang On alone, which then gets the same layout as Enduro Racer. An area of 0 makes Open
// skip both the chip's Init and the "pcm" region.
SegaDriver::PcmLayout SegaDriver::LayoutOf(int variant, int bootleg) {
  switch (variant) {
    case kEnduroRacer:
      return {0x30000, 0x1000, 16};
    case kSuperHangOn:
      return bootleg ? PcmLayout{0x30000, 0x1000, 16} : PcmLayout{0x30000, 0x800, 48};
    case kAfterBurner:
    case kTurboOutRun:
      return {0x80000, 0x1000, 112};
    case kOutRun:
      return {0x40000, 0x800, 112};
    case kOutRunBootleg:
      return {0x60000, 0x1000, 112};
    case kGalaxyForce:
      return {0x200000, 0x2000, 248};
    case kPowerDrift:
      return {0x100000, 0x2000, 120};
    default:
      return {0, 0, 0};
  }
}

SegaDriver::SegaDriver(int variant)
    : variant_(variant), bank_(new uint8_t[kBankAreaSize]()) {}

// Clears the static pointer, which would otherwise go on pointing at the destroyed driver.
SegaDriver::~SegaDriver() { instance_ = nullptr; }

bool SegaDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2151", variant_ == kEnduroRacer ? "SEGAPCM" : "315-5218", "");
    if (const char* title = BoardTitle(variant_)) info->SetTitle(title);
  }
  pcm_.Create(variant_ == kEnduroRacer ? 1 : 2);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", variant_ == kEnduroRacer ? 224 : 136);
  const int bootleg = ssBoardOptionOr(config, "bootleg", 0);
  stop_code_ = ssBoardOptionOr(config, "stop", 0);

  const PcmLayout layout = LayoutOf(variant_, bootleg);
  // The area gets its final size before its address goes to the chip and to the region list.
  // Resizing it later would leave both with a stale pointer.
  pcm_area_.assign(layout.area, 0);
  if (layout.area)
    pcm_.chip()->Init(kPcmClock, task.GetSettings().effective_sampling_rate(), layout.bank_size, layout.bank_mask, pcm_area_.data(), pcm_area_.size());

  // The "pcm" region must remain last, because a board without a PCM area passes a count of 2 to
  // drop it.
  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"bank", bank_.get(), kBankAreaSize, false},
      {"pcm", pcm_area_.data(), pcm_area_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, layout.area ? 3 : 2, ssBoardErrorStyle::kLenient)) return false;

  StartZ80();

  // The copies fill 0x10000, 0x30000 and 0x50000 from the 32 KB just below each. The last one ends
  // at 0x58000, inside this variant's 0x60000 area. They have to follow the load, since they copy
  // what it read.
  if (variant_ == kOutRunBootleg) {
    // The bootleg set's sample ROMs leave every other 32 KB to be mirrored.
    for (size_t from : {0x08000u, 0x28000u, 0x48000u})
      std::memcpy(pcm_area_.data() + from + 0x8000, pcm_area_.data() + from, 0x8000);
  }

  StartOpm(config);

  // A non-zero "dump" option adds a view of Z80 memory from that address to the top: 0xF800 shows
  // the last 0x800 bytes. Zero and values outside 16 bits add nothing.
  const int dump = ssBoardOptionOr(config, "dump", 0);
  if (dump >= 1 && dump <= 0xFFFF) {
    const uint32_t length = 0x10000u - static_cast<uint32_t>(dump);
    view_ = std::make_unique<ssMemoryDump>(length);
    view_->SetMemory(memory_ + dump, length);
    task.AddChip(view_.get());
  }
  pcm_.Attach(config, pcm_mix);
  return true;
}

// The "other" board is plain RAM throughout with no PCM window. On the rest, the PCM registers
// take 0xF000 to 0xF0FF between the program and the RAM, and the code address 0xF800 lies in that
// RAM.
void SegaDriver::MapMemory() {
  if (variant_ == kOther) {
    cpumem_map_ram(0x0000, 0xFFFF, memory_);
    return;
  }
  cpumem_map_read(0x0000, 0xEFFF, memory_);
  pcm_.InstallWindow(0xF000, 0xF0FF);
  cpumem_map_ram(0xF100, 0xFFFF, memory_ + 0xF100);
}

// These boards watch kCodeAddress by themselves, so Play needs neither an NMI nor a run of the Z80
// for them.
bool SegaDriver::PolledCode() const {
  return variant_ == kEnduroRacer || variant_ == kSuperHangOn || variant_ == kOutRun || variant_ == kOutRunBootleg;
}

bool SegaDriver::Play(int code) {
  const uint8_t c = static_cast<uint8_t>(code);
  // Both ports get the code on every board, before any NMI, so that the handler finds it there as
  // soon as it starts.
  ports_[kCodePort] = ports_[kCodeMirror] = c;
  if (PolledCode()) {
    memory_[kCodeAddress] = c;
    return true;
  }
  // The NMI boards read the code from the ports and find 0x80 at 0xF800.
  memory_[kCodeAddress] = variant_ == kOther ? c : kNmiFlag;
  // The run lets the NMI handler take the code before Play returns. 3000 cycles are 0.75 ms at 4
  // MHz.
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  cpu_.Execute(kPlayCycles);
  return true;
}

// The stop code defaults to 0, so without a "stop" option this plays code 0.
bool SegaDriver::Stop() { return Play(stop_code_); }

// A copy whose source runs past the bank area copies the part inside it.
void SegaDriver::CopyBank(size_t source, size_t length, uint16_t target) {
  // The source is bounded here but the target is not. Both callers keep within memory_ by ending
  // at 0xF000, just below the PCM window: 0x8000 + 0x7000 and 0x5000 + 0xA000.
  if (source >= kBankAreaSize) return;
  std::memcpy(memory_ + target, bank_.get() + source, std::min(length, kBankAreaSize - source));
}

// Bank 7 on port 0xF0 starts at 0x38000 and fits, while bank 8 starts at 0x40000, the end of the
// bank area, and is ignored. On port 0xF1, bank 6 starts at 0x3C000, so only the remaining 0x4000
// of its 0xA000 bytes are copied.
void SegaDriver::WriteBoardPort(uint8_t port, uint8_t value) {
  if (port == kCopyPort)
    CopyBank(size_t(value) * 0x8000, 0x7000, 0x8000);
  else if (port == kCopyPortLarge && variant_ == kPowerDrift)
    CopyBank(size_t(value) * 0xA000, 0xA000, 0x5000);
}
