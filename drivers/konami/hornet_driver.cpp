/*
 * Boots a 68000 sound program with its samples, then passes it 32-bit commands through host
 * registers. Open maps program, RAM and one wide handler range; the static handlers forward to
 * Read and Write, which sort each address into host registers, chip or nothing. Play and Stop go
 * through SetHost, where register 7 is the one that interrupts the program, so it is set last. The
 * program switches timer_enabled_ by its own writes, and OnTimer obeys it.
 */
#include "drivers/konami/hornet_driver.h"

#include <iterator>
#include <utility>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/rf5c400.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"hornet", "gticlub"};
constexpr int kPcmMix = 256;
constexpr int kPcmSize = 0x1000000;
// The RF5C400 addresses 16 MB of sample memory.
constexpr size_t kPcmLimit = 0x1000000;
constexpr uint32_t kHostBase = 0x300000;
constexpr uint32_t kHandlersEnd = 0x7FFFFF;
constexpr uint32_t kChipSpan = 0x1000;
constexpr uint32_t kViewRam2 = 0x8A8E;
constexpr uint32_t kViewRam3 = 0x8E8E;

// Both records share these lists, and the defaults are the constants Open falls back on, so the
// two cannot drift apart.
#define HORNET_OPTIONS {{"pcm_mix", kPcmMix, "RF5C400 mixing level"}, {"pcm_size", kPcmSize, "PCM size"}}
#define HORNET_REGIONS {{"code", "program code"}, {"pcm", "PCM data"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "hornet", {"KONAMI HORNET SYSTEM"}, HORNET_REGIONS, HORNET_OPTIONS},
    {kTag, "gticlub", {"KONAMI GTI CLUB SYSTEM"}, HORNET_REGIONS, HORNET_OPTIONS},
    {},
};

#undef HORNET_OPTIONS
#undef HORNET_REGIONS

}  // namespace

SS_BOARD_FACTORY_INDEXED(HornetDriver, kTag, kSubtypes, kRecords, 0);

HornetDriver::HornetDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant), program_(new uint8_t[kProgramSize]()), ram_(new uint8_t[kRamSize]()) {
  chip_ = Own(new ssRF5C400());
  timer_ = OwnTimer(kTimerId, kTimerPeriod);
  for (ssMemoryDump*& view : view_) view = Own(new ssMemoryDump(kViewSize));
}

bool HornetDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kHornet ? "KONAMI HORNET" : "KONAMI GTICLUB", driver_cpu::kM68000, driver_cpu::kNone, "RF5C400");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  pcm_size_ = ssKonamiPcmSize(ssBoardOptionOr(config, "pcm_size", kPcmSize), kPcmLimit);
  if (!ssKonamiLoadCodeAndPcm(*this, config, program_.get(), kProgramSize, pcm_, pcm_size_)) return false;
  // The program files hold little-endian words.
  for (size_t i = 0; i + 1 < kProgramSize; i += 2) std::swap(program_[i], program_[i + 1]);

  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kProgramSize - 1, program_.get());
  const uint32_t ram = GetRamBase();
  cpumem_map_ram(ram, ram + kRamSize - 1, ram_.get());
  // The range starts 0x100000 above the RAM, at 0x200000 for hornet and 0x300000 for gticlub, so
  // it takes in both the host registers at 0x300000 and the chip of either variant.
  cpumem_install_read(ram + 0x100000, kHandlersEnd, &HornetDriver::ReadHandler);
  cpumem_install_write(ram + 0x100000, kHandlersEnd, &HornetDriver::WriteHandler);
  StartCpu();

  chip_->Init(0, task.GetSettings().effective_sampling_rate(), pcm_.get(), static_cast<uint32_t>(pcm_size_));
  ssKonamiAddChip(chip_, pcm_mix);
  view_[0]->SetMemory(mirror_, kViewSize);
  view_[1]->SetMemory(ram_.get() + kViewRam2, kViewSize);
  view_[2]->SetMemory(ram_.get() + kViewRam3, kViewSize);
  for (ssMemoryDump* view : view_) task.AddChip(view);

  // 80000000 cycles are five seconds at 16 MHz. The chip is initialised before this because the
  // program can already reach it, and the first command waits until the boot is over.
  cpu_.Execute(kBootCycles);
  const uint8_t start[] = {0xF7, 0, 0, 0};
  for (int n = 0; n < 4; ++n) SetHost(n, start[n]);
  SetHost(7, 16);
  return true;
}

void HornetDriver::SetHost(int n, uint8_t value) {
  host_[n] = value;
  if (n == 7) cpu_.PulseLine(kHostLevel);
}

// A tick that comes while the program has the timer disabled is dropped, not kept for later.
void HornetDriver::OnTimer(int id) {
  if (id == kTimerId && timer_enabled_) cpu_.PulseLine(kTimerLevel);
}

bool HornetDriver::Play(int code) {
  const uint32_t c = static_cast<uint32_t>(code);
  // The highest byte goes first: 0x12345678 puts 0x12, 0x34, 0x56 and 0x78 in registers 0 to 3.
  for (int n = 0; n < 4; ++n) SetHost(n, static_cast<uint8_t>(c >> (24 - 8 * n)));
  SetHost(7, 16);
  return true;
}

bool HornetDriver::Stop() { return Play(0); }

uint32_t HornetDriver::Read(uint32_t a) {
  // Registers sit two bytes apart, so 0x300006 and 0x300007 both read register 3.
  if (a >= kHostBase && a <= kHostBase + 0xF) return host_[(a >> 1) & 0xF];
  const uint32_t chip = GetChipBase();
  if (a >= chip && a < chip + kChipSpan) return chip_->Read(a);
  return 0;
}

void HornetDriver::Write(uint32_t a, uint32_t d) {
  if (a >= kHostBase && a <= kHostBase + 0xF) {
    // Only 0x300008 and 0x300009 act, through bit 0. Other host writes are dropped, so the program
    // cannot alter a command in host_.
    if ((a & 0x1E) == 8) timer_enabled_ = (d & 1) != 0;
    return;
  }
  const uint32_t chip = GetChipBase();
  if (a < chip || a >= chip + kChipSpan) return;
  chip_->Write(a, static_cast<uint16_t>(d));
  // Keeps the low byte of each write for the first view; on gticlub the mirror stays zero.
  if (variant_ == kHornet && a < chip + kMirrorSize) mirror_[a & 0x3FF] = static_cast<uint8_t>(d);
}

uint32_t HornetDriver::ReadHandler(uint32_t address) { return instance_ ? instance_->Read(address) : 0; }

void HornetDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(address, value);
}
