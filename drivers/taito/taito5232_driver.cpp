#include "drivers/taito/taito5232_driver.h"

#include <array>
#include <cmath>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm5232.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"msm5232_ym1dac", "msm5232_ym2b", "msm5232_ym2", "msm5232_ym2dac"};
constexpr int kSsgMix = 40;
constexpr int kMsmMix = 256;
constexpr int kDacMix = 256;
constexpr int kStop = 0;

#define TAITO5232_CODE {{"code", "program code"}}
#define TAITO5232_SSG2 {"ssg0_mix", kSsgMix, "YM2149 #0 mixing level"}, {"ssg1_mix", kSsgMix, "YM2149 #1 mixing level"}
#define TAITO5232_MSM {"msm5232_mix", kMsmMix, "MSM5232 mixing level"}
#define TAITO5232_DAC {"dac_mix", kDacMix, "DAC mixing level"}
#define TAITO5232_STOP {"stop", kStop, "stop code"}

const ssDriverTypeRecord kRecords[] = {
    {"taito", "msm5232_ym1dac", {"THE FAIRYLAND STORY, etc."}, TAITO5232_CODE,
     {{"ssg_mix", kSsgMix, "YM2149 mixing level"}, TAITO5232_MSM, TAITO5232_DAC, TAITO5232_STOP}},
    {"taito", "msm5232_ym2b", {"BUGGY CHALLENGE, etc."}, TAITO5232_CODE,
     {TAITO5232_SSG2, TAITO5232_MSM, TAITO5232_STOP}},
    {"taito", "msm5232_ym2", {"METAL SOLDIER ISAAC II, LEGEND OF KAGE (MSM5232ver)"}, TAITO5232_CODE,
     {TAITO5232_SSG2, TAITO5232_MSM, TAITO5232_STOP}},
    {"taito", "msm5232_ym2dac", {"WYVERN F-0, N.Y.CAPTOR, CYCLE SHOOTING, etc."}, TAITO5232_CODE,
     {TAITO5232_SSG2, TAITO5232_MSM, TAITO5232_DAC, TAITO5232_STOP}},
    {},
};
#undef TAITO5232_CODE
#undef TAITO5232_SSG2
#undef TAITO5232_MSM
#undef TAITO5232_DAC
#undef TAITO5232_STOP

// How a byte written to the volume register becomes two levels: kLevel divided by 255 or by 100
// and then balanced, or two independent lookups in kVolume.
enum class VolumeForm : uint8_t { kLevel255, kLevel100, kTable };
enum class DacForm : uint8_t { kNone, kUnsigned, kCentred };

// Where each layout puts things. A PSG's two addresses are select and data;
// the MSM5232's fourteen registers start at `msm`.
struct LayoutMap {
  // Inclusive, as is io_end; RAM is given by its start alone and is kRamSize long.
  uint16_t code_end;
  uint16_t ram;
  uint16_t io_start;
  uint16_t io_end;
  bool work_window;  // E000h-EFFFh shows work memory from 2000h
  uint16_t latch;
  uint16_t psg0;
  uint16_t psg1;     // 0: none
  uint16_t msm;
  uint16_t volume;
  VolumeForm form;
  uint16_t dac;      // 0: none
  DacForm dac_form;
  int ticks_per_irq;
  const char* chips[3];
  // The option that sets the first YM2149's level, since the layout with a single one names it
  // without a number.
  const char* psg0_option;
};

// Indexed by layout_, so the rows must stay in the order of kSubtypes. The write decoder masks
// addresses, so each PSG address must be even and each msm address a multiple of 16.
constexpr LayoutMap kLayouts[] = {
    // "msm5232_ym1dac"
    {0xBFFF, 0xC000, 0xC800, 0xDFFF, true, 0xD800, 0xC800, 0, 0xCA00, 0xCC00, VolumeForm::kLevel255, 0xDE00,
     DacForm::kUnsigned, 10, {"MSM5232", "YM2149", "DAC"}, "ssg_mix"},
    // "msm5232_ym2b"
    {0x3FFF, 0x4000, 0x4800, 0xFFFF, false, 0x5000, 0x4800, 0x4802, 0x4810, 0x4820, VolumeForm::kLevel100, 0,
     DacForm::kNone, 10, {"MSM5232", "YM2149x2", ""}, "ssg0_mix"},
    // "msm5232_ym2"
    {0x3FFF, 0x4000, 0x8000, 0xDFFF, false, 0xC000, 0x8000, 0x8002, 0x8010, 0x8020, VolumeForm::kTable, 0,
     DacForm::kNone, 20, {"MSM5232", "YM2149x2", ""}, "ssg0_mix"},
    // "msm5232_ym2dac"
    {0xBFFF, 0xC000, 0xC800, 0xDFFF, true, 0xD000, 0xC800, 0xC802, 0xC900, 0xCA00, VolumeForm::kLevel100, 0xD600,
     DacForm::kCentred, 10, {"MSM5232", "YM2149x2", "DAC"}, "ssg0_mix"},
};

constexpr uint16_t kRamSize = 0x800;
constexpr uint16_t kWindowStart = 0xE000;
constexpr uint16_t kWindowEnd = 0xEFFF;
constexpr uint16_t kWindowOffset = 0x2000;
constexpr int kMsmRegisters = 14;
constexpr double kCapacitor = 1.0e-6;
constexpr uint8_t kBootCode = 0xEF;
constexpr uint8_t kSecondBootCode = 0xFF;

// The volume stage: a level by the high nibble, a balance by the low one.
constexpr int kLevel[16] = {0, 3, 5, 7, 11, 16, 22, 32, 43, 67, 98, 115, 145, 175, 216, 255};
constexpr double kBalanceExponent[8] = {-0.5, -0.3625, -0.2, -0.1, -0.0625, -0.0375, -0.0175, -0.00625};
// Entries 8 to 15 are 1.0 and the lower ones attenuate, from about 0.316 at 0 to about 0.986 at 7.
// One side is looked up with the low nibble and the other with 15 minus it, so at least one side
// is always unattenuated.
const std::array<double, 16> kBalance = [] {
  std::array<double, 16> t{};
  for (int i = 0; i < 16; ++i) t[i] = i < 8 ? std::pow(10.0, kBalanceExponent[i]) : 1.0;
  return t;
}();
// "msm5232_ym2": entry 15 - k is 10^-e(k).
constexpr double kVolumeExponent[16] = {0,      0.075,   0.15625, 0.24375, 0.3375, 0.4375, 0.54375, 0.65625,
                                        0.775,  0.9,     1.03125, 1.16875, 1.3125, 1.4625, 1.61875, 1.78125};
// Entry 15 is 1.0 and entry 0 about 0.0165, so the lowest setting is quiet but not silent: with a
// mix of 256 it still gives level 4.
const std::array<double, 16> kVolume = [] {
  std::array<double, 16> t{};
  for (int k = 0; k < 16; ++k) t[15 - k] = std::pow(10.0, -kVolumeExponent[k]);
  return t;
}();

void IgnorePort(uint8_t) {}

}  // namespace

SS_BOARD_FACTORY_INDEXED(Taito5232Driver, "taito", kSubtypes, kRecords, 0);

// The base gets a clock of 0 because Update passes the real one with each run. The tick is armed
// here, ahead of Open, which restarts the count.
Taito5232Driver::Taito5232Driver(int layout) : ssBoardDriver(0.0), layout_(static_cast<Layout>(layout)), tick_(std::make_unique<ssTimer>(kTickId)) {
  ssBoardArmTimer(*tick_, kTickPeriod);
}

int Taito5232Driver::TicksPerIrq() const { return kLayouts[layout_].ticks_per_irq; }

void Taito5232Driver::MapMemory() {
  const LayoutMap& m = kLayouts[layout_];
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, m.code_end, code_);
  // For a RAM start of 0xC000 this ends at 0xC7FF, just below that layout's handlers at 0xC800.
  cpumem_map_ram(m.ram, m.ram + kRamSize - 1, work_);
  cpumem_install_read(m.io_start, m.io_end, &Taito5232Driver::ReadHandler);
  cpumem_install_write(m.io_start, m.io_end, &Taito5232Driver::WriteHandler);
  if (m.work_window) {
    // Mapped as ROM, and beyond the 0x800 bytes of work_ mapped as RAM, so the program's own
    // writes to RAM do not show through it.
    cpumem_map_rom(kWindowStart, kWindowEnd, work_ + kWindowOffset);
  }
  cpumem_finish_map();
}

bool Taito5232Driver::Open(ssIfDriverConfig* config) {
  const LayoutMap& m = kLayouts[layout_];
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TAITO MSM5232", driver_cpu::kZ80, driver_cpu::kNone, m.chips[0], m.chips[1], m.chips[2]);
  // Only the levels of the chips this layout has are read.
  stop_code_ = static_cast<uint32_t>(ssBoardOptionOr(config, "stop", static_cast<int>(stop_code_)));
  const int ssg_mix[2] = {ssBoardOptionOr(config, m.psg0_option, kSsgMix), m.psg1 ? ssBoardOptionOr(config, "ssg1_mix", kSsgMix) : 0};
  msm_mix_ = ssBoardOptionOr(config, "msm5232_mix", kMsmMix);
  const int dac_mix = m.dac ? ssBoardOptionOr(config, "dac_mix", kDacMix) : 0;

  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  MapMemory();
  cpu_.Reset();
  // The core keeps its input levels across titles: this board starts with
  // line 0 low and its interrupt count at 0.
  cpu_.SetLine(0, CPU_LINE_CLEAR);
  // This also lets WriteHandler through, although the chips are made further down. The boot run
  // must therefore stay below their creation, or the program's first writes would reach null
  // pointers.
  opened_ = true;
  ticks_ = 0;

  // The chips run at a quarter of the board clock, half the CPU's rate.
  const uint32_t chip_clock = kBoardClock / 4;
  const double capacitors[ssMSM5232::kChannels] = {kCapacitor, kCapacitor, kCapacitor, kCapacitor,
                                                   kCapacitor, kCapacitor, kCapacitor, kCapacitor};
  msm_ = std::make_unique<ssMSM5232>();
  msm_->Init(chip_clock, task.GetSettings().effective_sampling_rate(), capacitors);
  // Both outputs start at the full mix and stay there until the program first writes the volume
  // register.
  msm_->SetVolume(0, 0, static_cast<int>(msm_mix_));
  msm_->SetVolume(1, 0, static_cast<int>(msm_mix_));
  task.AddChip(msm_.get());

  // Without a second PSG psg_[1] is not created, and WriteHandler tests psg1 before using it.
  for (int n = 0; n < (m.psg1 ? 2 : 1); ++n) {
    psg_[n].reset(ssAY8910::Create(ssAY8910::kYM2149, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    psg_[n]->Init(chip_clock, task.GetSettings().effective_sampling_rate(), 0, 0);
    for (int output = 0; output < 3; ++output) psg_[n]->SetVolume(output, 0, ssg_mix[n]);
    psg_[n]->SetPortWriteHandler(0, &IgnorePort);
    task.AddChip(psg_[n].get());
  }
  // dac_ doubles as the sign of a DAC board: Update tests it to choose how the CPU is run.
  if (m.dac) {
    dac_ = std::make_unique<ssDAC>();
    dac_->Init();
    // Each sample sounds at the cycle it is written on.
    dac_->SetWriteClock(&ssBoardCpu::ElapsedOf, &cpu_, static_cast<double>(kBoardClock / 2),
                        task.GetSettings().effective_sampling_rate());
    dac_->SetVolume(0, 0, dac_mix);
    task.AddChip(dac_.get());
  }

  // The program gets time to set itself up before the first NMI arrives.
  cpu_.Execute(kBootCycles);
  Play(kBootCode);
  // Play has a single latch, so this layout's two boot codes need a run between them. No boot run
  // follows the last code on any layout.
  if (layout_ == kYm2B) {
    cpu_.Execute(kBootCycles);
    Play(kSecondBootCode);
  }
  return true;
}

// The clock here must match the one given to SetWriteClock in Open, which places DAC samples by
// elapsed CPU cycles.
void Taito5232Driver::Update(double step_seconds, double) {
  // A board with a DAC keeps to the clock over the slices: its program
  // times the samples by its own cycles.
  if (dac_)
    cpu_.RunForExact(step_seconds, static_cast<double>(kBoardClock / 2));
  else
    cpu_.RunFor(step_seconds, static_cast<double>(kBoardClock / 2));
}

void Taito5232Driver::OnTimer(int id) {
  if (id != kTickId) return;
  // With 10 ticks per interrupt the first nine return here and the tenth asserts the line and
  // restarts the count.
  if (++ticks_ < TicksPerIrq()) return;
  ticks_ = 0;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// The latch is filled before the NMI so that the program's handler finds the new code. Just the
// low 8 bits are kept, and a later call overwrites a code not yet read.
bool Taito5232Driver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

void Taito5232Driver::VolumeLevels(uint8_t value, int levels[2]) const {
  const int hi = value >> 4;
  const int lo = value & 15;
  const double m = msm_mix_;
  const VolumeForm form = kLayouts[layout_].form;
  // Here the nibbles are separate levels, the low one for output 0 and the high one for output 1.
  // With a mix of 256, 0xF0 gives 4 and 256.
  if (form == VolumeForm::kTable) {
    levels[0] = static_cast<int>(kVolume[lo] * m);
    levels[1] = static_cast<int>(kVolume[hi] * m);
    return;
  }
  // Dividing by 100 lets levels pass the configured mix: kLevel entry 10 is 98, just under it, and
  // entry 15 is 255, about 2.5 times it.
  const double divisor = form == VolumeForm::kLevel255 ? 255.0 : 100.0;
  // With a mix of 256 and divisor 255, 0xF0 gives 256 on output 0 and 80 on output 1; 0xFF swaps
  // them. The casts truncate.
  levels[0] = static_cast<int>(kLevel[hi] * m / divisor * kBalance[15 - lo]);
  levels[1] = static_cast<int>(kLevel[hi] * m / divisor * kBalance[lo]);
}

// Changes the MSM5232 alone; the PSG and DAC levels stay as Open set them.
void Taito5232Driver::WriteVolume(uint8_t value) {
  int levels[2];
  VolumeLevels(value, levels);
  msm_->SetVolume(0, 0, levels[0]);
  msm_->SetVolume(1, 0, levels[1]);
}

uint32_t Taito5232Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  // The latch is the one readable address in the handler range. Reading does not clear it, so the
  // code can be read again until the next Play.
  return (address & 0xFFFF) == kLayouts[instance_->layout_].latch ? instance_->latch_ : 0xFF;
}

void Taito5232Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_ || !instance_->opened_) return;
  Taito5232Driver& d = *instance_;
  const LayoutMap& m = kLayouts[d.layout_];
  const uint32_t a = address & 0xFFFF;
  const uint8_t v = static_cast<uint8_t>(value);
  if (a == m.psg0 || a == m.psg0 + 1u) {
    // PSG addresses are even, so the low bit separates select (0) from data (1).
    d.psg_[0]->Write(static_cast<int>(a & 1), v);
  } else if (m.psg1 && (a == m.psg1 || a == m.psg1 + 1u)) {
    d.psg_[1]->Write(static_cast<int>(a & 1), v);
  } else if (a >= m.msm && a < m.msm + static_cast<uint32_t>(kMsmRegisters)) {
    // The base ends in a zero nibble, so the low four bits are the register number: 0x481D on the
    // 0x4810 layout is register 13, the last.
    d.msm_->Write(static_cast<int>(a & 15), v);
  } else if (a == m.volume) {
    d.WriteVolume(v);
  } else if (m.dac && a == m.dac) {
    // The dac test also protects dac_, which is null on layouts without one. Addresses that match
    // no branch, the latch among them, are ignored.
    if (m.dac_form == DacForm::kUnsigned)
      d.dac_->WriteUnsigned8(v);
    else
      d.dac_->WriteOffset8(v);
  }
}
