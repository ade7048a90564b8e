/*
 * Emulates one sound board in two variants that share the memory map, the chips and the bus
 * handlers. The constructor creates the chips and the frame timer; Open loads the data, maps the
 * CPU's bus, sets the chips up and then lets the program boot. After that Play leaves a code in
 * latch_ and raises the NMI, and the program fetches it through Read and drives the chips through
 * Write. The free functions midres_read and midres_write carry bus accesses to the object in
 * instance_.
 */
#include "drivers/dataeast/midres_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/h6280/h6280.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/dataeast/decohu6280_driver.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dataeast";
// The order here and in kBoardTitles must follow the Variant enum, since Open indexes the titles
// with variant_: 1 is "slyspy" and SECRET AGENT.
constexpr const char* kSubtypes[] = {"midres", "slyspy"};
constexpr const char* kBoardTitles[] = {"MIDNIGHT RESISTANCE", "SECRET AGENT"};

// The variadic part becomes the title list, so a row can name several games. The mixing defaults
// appear again in Open's ssBoardOptionOr calls and have to be changed in both places.
#define MIDRES_ROW(subtype, ...)                                                                        \
  {kTag, subtype, {__VA_ARGS__}, {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},            \
   {{"opn_mix", 154, "YM2203  mixing level"}, {"opl2_mix", 156, "YM3812  mixing level"},                  \
    {"pcm_mix", 256, "MSM6295 mixing level"}, {"pcm_size", 131072, "ADPCM data buffer size"}}}

const ssDriverTypeRecord kRecords[] = {
    MIDRES_ROW("midres", "MIDNIGHT RESISTANCE"),
    MIDRES_ROW("slyspy", "SECRET AGENT", "BOULDER DASH"),
    {},
};
#undef MIDRES_ROW

constexpr uint32_t kRamStart = 0x1F0000;
constexpr uint32_t kRamMapped = 0x2000;
constexpr uint16_t kSlyspyPatch = 0x0F2D;  // two NOPs
constexpr uint8_t kNop = 0xEA;

}  // namespace

SS_BOARD_FACTORY_INDEXED(MidnightResistanceDriver, kTag, kSubtypes, kRecords, 0);

MidnightResistanceDriver::MidnightResistanceDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  opn_ = Own(ssYM2203::Create(1, 2, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  opl_ = Own(new ssYM3812(3, 4, 0x100));
  oki_ = Own(new ssMSM6295());
  frame_timer_ = Own(new ssTimer(kFrameTimerId));
  frame_timer_->period = 1.0 / 60.0;
  // The first pulse falls one full period, about 16.7 ms, after the timer's present time.
  frame_timer_->due = frame_timer_->current + frame_timer_->period;
}

// The core's exit entry is not called: the board leaves the kit core as it is.
bool MidnightResistanceDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 154);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  const int pcm_size =
      DecoHu6280Driver::SanePcmSize(ssBoardOptionOr(config, "pcm_size", DecoHu6280Driver::kDefaultPcmSize));
  const int opl2_mix = ssBoardOptionOr(config, "opl2_mix", 156);
  // The buffer needs its final size before the region table takes its pointer and length; resizing
  // it later could move it away from the address given to the MSM6295 below.
  pcm_.assign(static_cast<size_t>(pcm_size), 0);
  ssBoardDescribe(task.GetDriverInfo(), kBoardTitles[variant_], driver_cpu::kHuC6280, driver_cpu::kNone, "YM2203", "YM3812", "MSM6295");

  // Items go to their offset and stop at the end of their region.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_.data(), pcm_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&h6280_info, &stub_return_zero<int, int>);
  cpumem_set_bus21_be();
  // The patch has to follow the load, which would otherwise overwrite it, and precede the boot
  // run. It replaces the bytes at 0x0F2D and 0x0F2E.
  if (variant_ == kSlyspy) code_[kSlyspyPatch] = code_[kSlyspyPatch + 1] = kNop;
  cpumem_map_rom(0x000000, kCodeSize - 1, code_);
  // This window spans both variants' chip addresses; the one at 0x1FE000 takes in the CPU's
  // interrupt registers at 0x1FF400-0x1FF403.
  cpumem_install_read(0x090000, 0x14FFFF, &midres_read);
  cpumem_install_write(0x090000, 0x14FFFF, &midres_write);
  cpumem_install_read(0x1FE000, 0x1FFFFF, &midres_read);
  cpumem_install_write(0x1FE000, 0x1FFFFF, &midres_write);
  cpumem_map_ram(kRamStart, kRamStart + kRamMapped - 1, ram_);
  cpumem_finish_map();
  // The HuC6280 fetches its start address from memory on reset, so the program must be mapped by
  // now.
  cpu_.Reset();

  opn_->Init(1500000, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  task.AddChip(opn_);

  opl_->Init(3000000, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetIrqTarget(this, 6);  // not wired to a line
  opl_->SetVolume(0, 0, opl2_mix);
  task.AddChip(opl_);

  oki_->Init(7628, task.GetSettings().effective_sampling_rate(), pcm_.data(), pcm_.size());
  oki_->SetVolume(0, 0, pcm_mix);
  // Size minus one works as a mask for a power of two: 131072 gives 0x1FFFF.
  oki_->SetRomMask(static_cast<uint32_t>(pcm_size - 1));
  task.AddChip(oki_);

  // 6,000,000 cycles are one second of board time. The run comes last because the program may
  // write to any of the chips.
  cpu_.Execute(static_cast<int>(kCpuClock));  // boot run
  return true;
}

void MidnightResistanceDriver::OnTimer(int id) {
  switch (id) {
    case 3: opl_->OnTimerA(); break;
    case 4: opl_->OnTimerB(); break;
    case kFrameTimerId:
      // The CPU runs between the two line changes, about 0.83 ms at 6 MHz; without those cycles it
      // would have no chance to see the request.
      cpu_.SetLine(H6280_IRQ2, CPU_LINE_ASSERT);
      cpu_.Execute(kPulseCycles);
      cpu_.SetLine(H6280_IRQ2, CPU_LINE_CLEAR);
      break;
    default: break;
  }
}

// The NMI is never set back to 0: the core takes one for every asserting
// write, so every code reaches the program.
bool MidnightResistanceDriver::Play(int code) {
  // The latch is filled before the NMI so that the program's handler finds the new code.
  latch_ = static_cast<uint8_t>(code);
  cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  return true;
}

bool MidnightResistanceDriver::Stop() { return Play(1); }

uint8_t MidnightResistanceDriver::Read(uint32_t address) {
  switch (address) {
    case 0x0A0000: case 0x0A0001: return 1;
    case 0x0E0000: case 0x0E0001: case 0x130000: case 0x130001: return oki_->ReadStatus();
    case 0x0F0000: case 0x0F0001: case 0x138000: case 0x138001: return latch_;
    case 0x1FF400: case 0x1FF401: case 0x1FF402: case 0x1FF403:
      return h6280_irq_read(static_cast<int>(address & 0x0F));
    default: return 0;
  }
}

void MidnightResistanceDriver::Write(uint32_t address, uint8_t value) {
  // The low address bit picks the chip's port in either address set: 0x108000 gives 0 and 0x108001
  // gives 1.
  const int port = static_cast<int>(address & 1);
  switch (address) {
    case 0x090000: case 0x090001: case 0x108000: case 0x108001: opl_->Write(port, value); break;
    case 0x0B0000: case 0x0B0001: case 0x118000: case 0x118001: opn_->Write(port, value); break;
    case 0x0E0000: case 0x0E0001: case 0x130000: case 0x130001: oki_->Write(port, value); break;
    case 0x1FF400: case 0x1FF401: case 0x1FF402: h6280_irq_write(static_cast<int>(address & 0x0F), value); break;
    case 0x1FF403:
      // A write to register 3 also drops the timer request; the other three registers leave that
      // line alone.
      h6280_irq_write(3, value);
      cpu_.SetLine(H6280_TIMER, CPU_LINE_CLEAR);
      break;
    default: break;
  }
}

uint32_t midres_read(uint32_t address) {
  return MidnightResistanceDriver::instance_ ? MidnightResistanceDriver::instance_->Read(address) : 0;
}

void midres_write(uint32_t address, uint32_t value) {
  if (MidnightResistanceDriver::instance_)
    MidnightResistanceDriver::instance_->Write(address, static_cast<uint8_t>(value));
}
