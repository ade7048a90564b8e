/*
 * Emulates a Z80 board with three AY-3-8910s, plus an MSM5205 on one of its two variants. Open
 * takes the memory map, stop code and timer from kMaps, builds the chips and boots the program.
 * Play stores a code in the latch and pulses the NMI; the program reads the code through PortRead
 * and acknowledges it by writing the same port. The port array, the interrupt enable and the chips
 * are reached from the static handlers through instance_.
 */
#include "drivers/nichibutsu/dacholer_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/msm5205.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nichibutsu";
// Variant numbers are the index.
constexpr const char* kSubtypes[] = {"dacholer", "itaten"};

constexpr int kPsgMix = 40;
constexpr int kPcmMix = 80;
constexpr int kPsgClassic = 1;
constexpr int kAdpcmRate = 7812;
constexpr int kAdpcmVolume = 15;
constexpr uint8_t kEnableOn = 1;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "dacholer",
     {"DACHOLER", "KICK BOY"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"},
      {"psg3_mix", kPsgMix, "AY-3-8910 #3 mixing level"},
      {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {kTag,
     "itaten",
     {"ITAZURA TENSHI"},
     {{"code", "program code"}},
     {{"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"},
      {"psg3_mix", kPsgMix, "AY-3-8910 #3 mixing level"}}},
    {},
};

// The memory map by variant.
struct Map {
  uint16_t code_end;
  uint16_t ram_start;
  uint16_t ram_end;
  int stop_code;
  double timer_period;
  int timer_id;
  const char* title;
};
// Indexed by variant_, so the rows follow kSubtypes. RAM ends at 0xE7FF in both, but starts at
// 0xD000 for 6 KB or at 0xE000 for 2 KB.
constexpr Map kMaps[] = {
    {0x5FFF, 0xD000, 0xE7FF, 0, 1.0 / 60, DachokerDriver::kFrameTimerId, "DACHOLER"},
    {0x2FFF, 0xE000, 0xE7FF, 156, 1.0 / 6000, DachokerDriver::kStepTimerId, "ITAZURA TENSHI"},
};

constexpr const char* kPsgMixNames[] = {"psg1_mix", "psg2_mix", "psg3_mix"};
// The register port of each AY (the data port is one below).
constexpr int kPsgSelect[] = {0x87, 0x8B, 0x8F};

}  // namespace

SS_BOARD_FACTORY_INDEXED(DachokerDriver, kTag, kSubtypes, kRecords, 0);

// Ports never written read 0xFF, the latch too until the first code.
DachokerDriver::DachokerDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) { std::memset(ports_, 0xFF, sizeof(ports_)); }


bool DachokerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  const Map& map = kMaps[variant_];
  const bool dacholer = variant_ == kDacholer;

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, map.code_end, Z80MapRow::kRom, image_},
      {map.ram_start, map.ram_end, Z80MapRow::kData, image_ + map.ram_start},
  };
  StartZ80(rows, 0xFF, &DachokerDriver::PortRead, &DachokerDriver::PortWrite);

  int psg_mix[kPsgCount];
  for (int n = 0; n < kPsgCount; ++n) psg_mix[n] = ssBoardOptionOr(config, kPsgMixNames[n], kPsgMix);
  if (info) {
    info->SetChipNames("AY-3-8910 x3", dacholer ? "MSM5205" : "", "");
    info->SetTitle(map.title);
  }
  // PortWrite uses psg_ without a null check, so the chips have to be made before cpu_.Execute
  // lets the program write to them.
  for (int n = 0; n < kPsgCount; ++n) {
    psg_[n] = Own(ssAY8910::Create(0, kPsgClassic, n + 1, task.GetChipSettings()));
    task.StartChip(psg_[n], psg_mix[n], kPsgClock, 0, 0);
  }
  // adpcm_ is made for Dacholer alone, the one variant whose record offers pcm_mix.
  if (dacholer) {
    const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
    adpcm_ = Own(new ssMSM5205());
    adpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), image_, sizeof(image_));
    adpcm_->SetVolume(kAdpcmVolume);
    adpcm_->SetVolume(0, 0, pcm_mix);
    task.AddChip(adpcm_);
  }
  timer_ = OwnTimer(map.timer_id, map.timer_period);
  cpu_.Execute(kBootCycles);
  return true;
}

void DachokerDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

// Only Dacholer's frame timer interrupts, and only while the program has
// enabled it.
void DachokerDriver::OnTimer(int id) {
  // The enable is compared as a whole byte, so a program that writes 3 has the interrupt off
  // although bit 0 is set. Itazura Tenshi's timer also arrives here and is ignored.
  if (variant_ != kDacholer || id != kFrameTimerId || irq_enable_ != kEnableOn) return;
  // Set before the pulse, so that the frame vector is in place when the CPU takes the interrupt.
  vector_ = kFrameVector;
  cpu_.PulseLine(0);
}

bool DachokerDriver::Play(int code) {
  // The latch is filled before the NMI so that the handler finds the new code. Codes are cut to a
  // byte, so 256 is latched as 0. An NMI cannot be masked, so a code gets through whatever the
  // state of irq_enable_.
  ports_[kLatchPort] = static_cast<uint8_t>(code & 0xFF);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool DachokerDriver::Stop() { return Play(kMaps[variant_].stop_code); }

// Reading has no side effect: the latch keeps its code until the program writes the port.
uint8_t DachokerDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void DachokerDriver::PortWrite(uint16_t port, uint8_t value) {
  DachokerDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  if (p == kLatchPort) {
    d->ports_[p] = 0;  // the program answers the code; the byte is not kept
    return;
  }
  if (p == kEnablePort) d->irq_enable_ = value;
  // Setting bit 0 maps a data port to its register port, so 0x86 and 0x87 both match chip 0.
  // Inverting bit 0 then gives the chip's own order: 0x87 becomes 0, the register select, and 0x86
  // becomes 1, the data.
  for (int n = 0; n < kPsgCount; ++n)
    if ((p | 1) == kPsgSelect[n]) d->psg_[n]->Write((p ^ 1) & 1, value);
  d->ports_[p] = value;
}
