/*
 * Runs four 6502 sound boards that differ in memory map, NMI rate and, on Counter Steer, a DAC.
 * The constructor creates the NMI timer and both PSGs; Open loads image_, maps it, resets the CPU,
 * sets up the chips and lets the program boot. Play stores a code at the latch address in image_
 * and raises the IRQ, and the program's read through ReadHandler lowers it. WriteHandler sorts
 * writes by 4 KB page to the PSGs, the NMI switch or image_. Both handlers are static and find the
 * object through instance_.
 */
#include "drivers/dataeast/burgertime_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dataeast";
constexpr const char* kSubtypes[] = {"btime", "disco", "zerotrgt", "cntsteer"};

#define BTIME_ROW(type, title)                                                                        \
  {                                                                                                   \
    kTag, type, {title}, {{"code", "program code"}},                                                  \
        {{"psg1_mix", 48, "AY8910 #1 mixing level"}, {"psg2_mix", 48, "AY8910 #2 mixing level"}}, \
  }
const ssDriverTypeRecord kRecords[] = {
    BTIME_ROW("btime", "BURGER TIME"),
    BTIME_ROW("disco", "DISCO NO.1"),
    BTIME_ROW("zerotrgt", "ZERO TARGET"),
    // Counter Steer's DAC has a level of its own.
    {
        kTag,
        "cntsteer",
        {"COUNTER STEER"},
        {{"code", "program code"}},
        {{"psg1_mix", 48, "AY8910 #1 mixing level"},
         {"psg2_mix", 48, "AY8910 #2 mixing level"},
         {"dac_mix", 80, "DAC mixing level"}},
    },
    {},
};
#undef BTIME_ROW

// The board titles (BurgerTime's as the board spells it).
constexpr const char* kTitles[] = {"BURGUR TIME", "DISCO NO.1", "ZERO TARGET", "COUNTER STEER"};

constexpr int kNmiTimerId = 0;
constexpr uint8_t kCounterSteerBootCode = 0x30;

}  // namespace

SS_BOARD_FACTORY_INDEXED(BurgerTimeDriver, kTag, kSubtypes, kRecords, 0);

BurgerTimeDriver::BurgerTimeDriver(int subtype) : ssBoardDriver(kCpuClock), subtype_(subtype) {
  timer_ = Own(new ssTimer(kNmiTimerId));
  timer_->period = 1.0 / kNmiRate;
  // The first tick is due one period ahead, 1/912 s or about 1.1 ms. For Zero Target, Open later
  // changes the period but not this first due time.
  timer_->due = timer_->current + timer_->period;
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 2, ssTaskChipSettings()));
}

bool BurgerTimeDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  const int psg1_mix = ssBoardOptionOr(config, "psg1_mix", 48);
  const int psg2_mix = ssBoardOptionOr(config, "psg2_mix", 48);
  ssBoardDescribe(info, kTitles[subtype_], driver_cpu::kM6502, driver_cpu::kNone, "AY-3-8910 x2");

  // Items go to their offset and stop at the end of the 64 KB image.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  MapMemory();
  cpumem_finish_map();
  // A 6502 fetches its start address from 0xFFFC on reset, so the image and the map must be
  // complete by now.
  cpu_.Reset();

  const int mix[2] = {psg1_mix, psg2_mix};
  for (int n = 0; n < 2; ++n) {
    task.StartChip(psg_[n], mix[n], kPsgClock, 0, 0);
  }
  // The DAC is created before the boot runs below, because WritePsg drops DAC values while dac_ is
  // null.
  if (subtype_ == kCounterSteer) {
    const int dac_mix = ssBoardOptionOr(config, "dac_mix", 80);
    dac_ = Own(new ssDAC());
    dac_->Init();
    TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    dac_->SetVolume(0, 0, dac_mix);
    task.AddChip(dac_);
    if (info) info->AddChipName("DAC");
  }
  if (subtype_ == kZeroTarget) timer_->period = 1.0 / kZeroTargetNmiRate;

  // One million cycles at 500 kHz give the program two seconds of its own time to initialise.
  // Counter Steer then gets its boot code the way Play would send it, and the second run gives the
  // program time to take it.
  cpu_.Execute(kBootCycles);
  if (subtype_ == kCounterSteer) {
    image_[GetLatchAddress()] = kCounterSteerBootCode;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  }
  cpu_.Execute(kBootCycles);
  return true;
}

void BurgerTimeDriver::MapMemory() {
  switch (subtype_) {
    case kBtime:
      cpumem_map_code_ram(0x0000, 0x03FF, image_);
      // 0x0400-0x0FFF mirrors the top of the ROM.
      cpumem_map_rom(0x0400, 0x0FFF, image_ + 0xF400);
      cpumem_install_read(0xA000, 0xAFFF, &BurgerTimeDriver::ReadHandler);
      cpumem_install_write(0x2000, 0x8FFF, &BurgerTimeDriver::WriteHandler);
      cpumem_install_write(0xC000, 0xCFFF, &BurgerTimeDriver::WriteHandler);
      cpumem_map_rom(0xF000, 0xFFFF, image_ + 0xF000);
      break;
    case kDisco:
      cpumem_map_ram(0x0000, 0x03FF, image_);
      cpumem_install_read(0x8000, 0x8FFF, &BurgerTimeDriver::ReadHandler);
      cpumem_install_write(0x4000, 0x8FFF, &BurgerTimeDriver::WriteHandler);
      cpumem_map_rom(0xF000, 0xFFFF, image_ + 0xF000);
      break;
    default:  // Zero Target, Counter Steer
      cpumem_map_ram(0x0000, 0x01FF, image_);
      cpumem_install_read(0x2000, 0xAFFF, &BurgerTimeDriver::ReadHandler);
      cpumem_install_write(0x2000, 0xDFFF, &BurgerTimeDriver::WriteHandler);
      cpumem_map_rom(0xE000, 0xFFFF, image_ + 0xE000);
      break;
  }
}

// nmi_enable_ starts at 0, so the ticks have no effect until the program writes the enable.
// Disco's branch of WriteHandler has no such page, so the NMI stays off there.
void BurgerTimeDriver::OnTimer(int id) {
  if (id != kNmiTimerId || !nmi_enable_) return;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// The latch holds one code: a second one sent before the program reads the first replaces it.
bool BurgerTimeDriver::Play(int code) {
  image_[GetLatchAddress()] = static_cast<uint8_t>(code & 0xFF);
  cpu_.SetLine(0, CPU_LINE_ASSERT);  // lowered when the program reads the latch
  return true;
}

bool BurgerTimeDriver::Stop() { return Play(0); }

uint32_t BurgerTimeDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  // The whole 4 KB page reads the latch, and reading it answers the IRQ.
  instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return instance_->image_[address & 0xF000];
}

// The PSG gets each write, and Counter Steer's first PSG is also watched: port 0 records the
// selected register, and port 1 data is copied to the DAC while register 14 is selected. Writing
// 14 to port 0 and then 0x80 to port 1 sends 0x80 to both chips.
void BurgerTimeDriver::WritePsg(int n, int port, uint8_t value) {
  psg_[n]->Write(port, value);
  if (subtype_ != kCounterSteer || n != 0) return;
  if (port == 0) psg1_register_ = value;
  else if (psg1_register_ == kDacRegister && dac_) dac_->WriteUnsigned8(value);
}

void BurgerTimeDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  BurgerTimeDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  const int page = a & 0xF000;
  if (d.subtype_ == kDisco) {
    switch (page) {
      case 0x4000: d.WritePsg(0, 1, data); return;
      case 0x5000: d.WritePsg(0, 0, data); return;
      case 0x6000: d.WritePsg(1, 1, data); return;
      case 0x7000: d.WritePsg(1, 0, data); return;
      default: d.image_[a] = data; return;
    }
  }
  switch (page) {
    case 0x2000: d.WritePsg(0, 1, data); return;
    case 0x4000: d.WritePsg(0, 0, data); return;
    case 0x6000: d.WritePsg(1, 1, data); return;
    case 0x8000: d.WritePsg(1, 0, data); return;
    // Page 0xC000 takes any non-zero byte as on, while 0xD000 looks only at bit 7 and inverts it:
    // 0x80 switches the NMI off and 0x00 switches it on.
    case 0xC000: d.nmi_enable_ = data; return;
    case 0xD000: d.nmi_enable_ = (data & 0x80) ? 0 : 1; return;
    default: d.image_[a] = data; return;
  }
}
