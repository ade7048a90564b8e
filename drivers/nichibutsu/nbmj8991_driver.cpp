/*
 * Runs the board's sound program against a code latch, a paged ROM window, an FM chip and two
 * DACs. Play and Stop just set the latch, and the program finds the code when it reads port 0. A
 * fast timer raises the interrupt line, which stays up until the program writes port 6. The port
 * that selects the ROM page also decides whether the latch is cleared.
 */
#include "drivers/nichibutsu/nbmj8991_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nichibutsu";
constexpr const char* kSubtypes[] = {"triplew1"};

constexpr int kOplMix = 352;
constexpr int kDacMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "triplew1",
     {"MAHJONG TRIPLE WARS", "MAHJONG TRIPLE WARS 2"},
     {{"code", "program code"}},
     {{"opl2_mix", kOplMix, "YM3812 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

// The YM3812's own timers.
constexpr int kFmTimerA = 0;
constexpr int kFmTimerB = 1;
constexpr int kBothSides = 0x100;
constexpr int kOplRealChip = 1;

constexpr int kLatchPort = 0x00;
constexpr int kDac1Port = 0x02;
constexpr int kPagePort = 0x04;
constexpr int kIrqClearPort = 0x06;
constexpr uint8_t kKeepLatch = 0x80;

}  // namespace

SS_BOARD_FACTORY(Nbmj8991Driver, kTag, kSubtypes, kRecords);

// RAM and ports never written read 0xFF.
Nbmj8991Driver::Nbmj8991Driver()
    : ssBoardDriver(kCpuClock),
      opl_(Own(new ssYM3812(kFmTimerA, kFmTimerB, kBothSides))), dac_{Own(new ssDAC()), Own(new ssDAC())} {
  std::memset(ram_, 0xFF, sizeof(ram_));
  std::memset(ports_, 0xFF, sizeof(ports_));
}

bool Nbmj8991Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TRIPLE WARS", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "DAC x2");
  const int opl_mix = ssBoardOptionOr(config, "opl2_mix", kOplMix);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);
  // Without a "stop" option the present stop code stays, 62 by default.
  stop_code_ = ssBoardOptionOr(config, "stop", stop_code_);

  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The window is a copy of program bytes, so it can be filled only after loading, and it must be
  // filled before the Z80 runs.
  SelectPage(1);

  cpu_.Init(&z80_info, &Nbmj8991Driver::Acknowledge);
  cpumem_set_bus16_be();
  // Addresses 0x0000-0x77FF read the program image directly. The upper half reads ram_, so a page
  // change rewrites those bytes and the map itself stays as it is.
  cpumem_map_rom(0x0000, kRamStart - 1, program_);
  cpumem_map_ram(kRamStart, 0x7FFF, ram_ + kRamStart);
  cpumem_map_rom(0x8000, 0xFFFF, ram_ + 0x8000);
  cpumem_set_port_read(&Nbmj8991Driver::PortRead);
  cpumem_set_port_write(&Nbmj8991Driver::PortWrite);
  StartCpu();

  task.StartChip(opl_, opl_mix, kFmClock, kOplRealChip);
  for (ssDAC* dac : dac_) {
    dac->Init();
    TimeDacWrites(*dac, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    dac->SetVolume(0, 0, dac_mix);
    task.AddChip(dac);
  }
  // A repeated Open keeps the timer it already has.
  if (!irq_timer_) irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
  // Gives the program half a second of Z80 time (2000000 cycles at 4 MHz) before Open returns.
  cpu_.Execute(kBootCycles);
  return true;
}

// The window at 0x8000 shows one 32 KB page of the program.
void Nbmj8991Driver::SelectPage(int page) {
  // Four pages of 0x8000 bytes make up the 0x20000-byte image, so the mask keeps the copy inside
  // it.
  page_ = page & 3;
  std::memcpy(ram_ + 0x8000, program_ + page_ * kPageSize, kPageSize);
}

void Nbmj8991Driver::OnTimer(int id) {
  if (id == kFmTimerA) opl_->OnTimerA();
  if (id == kFmTimerB) opl_->OnTimerB();
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);  // until the program writes port 6
}

bool Nbmj8991Driver::Play(int code) {
  // Zero is also what the latch holds once cleared, so code 0 looks the same as no request.
  latch_ = code & 0xFF;
  return true;
}

bool Nbmj8991Driver::Stop() { return Play(stop_code_); }

int Nbmj8991Driver::Acknowledge(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }

uint8_t Nbmj8991Driver::PortRead(uint16_t port) {
  Nbmj8991Driver* d = instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  // Port 0 reads the latch but writes to a DAC. Writes to the device ports are not stored, so
  // reading ports 2, 4 or 6 gives the initial 0xFF.
  return p == kLatchPort ? static_cast<uint8_t>(d->latch_) : d->ports_[p];
}

void Nbmj8991Driver::PortWrite(uint16_t port, uint8_t value) {
  Nbmj8991Driver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  switch (p) {
    case kLatchPort: d->dac_[0]->WriteOffset8(value); break;
    case kDac1Port: d->dac_[1]->WriteOffset8(value); break;
    case kPagePort:
      // The page is one above the written value, modulo 4: 0 selects page 1, 3 selects page 0, and
      // 0x81 selects page 2 while its bit 7 keeps the latch.
      d->SelectPage(value + 1);
      if (!(value & kKeepLatch)) d->latch_ = 0;
      break;
    case kIrqClearPort: d->cpu_.SetLine(0, CPU_LINE_CLEAR); break;
    case 0x80: case 0x81: d->opl_->Write(p, value); break;
    default: d->ports_[p] = value; break;
  }
}
