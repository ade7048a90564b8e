/*
 * Runs a 6809 sound program that is told of each code by an NMI and keeps time with a programmable
 * timer modelled here. Play stores the code in ram_ and pulses the NMI. The program sets the timer
 * through WriteTimer, and OnTimer counts board ticks against that period to raise the IRQ. Chip
 * writes go to the Y8950 or the PSG and, if logging is enabled, to an S98 log that Play starts and
 * Stop closes.
 */
#include "drivers/jaleco/ginganin_driver.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/y8950.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"ginganin"};
// The record lists 1664 for both levels; Open's defaults are its own.
constexpr int kListedMix = 1664;
constexpr int kOplMix = 2560;
constexpr int kPsgMix = 512;
constexpr int kBothSides = 0x100;

const ssDriverTypeRecord kRecords[] = {
    {"jaleco",
     "ginganin",
     {"GINGA NINKYODEN"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"opl_mix", kListedMix, "Y8950 mixing level"}, {"psg_mix", kListedMix, "AY8910 mixing level"}}},
    {},
};

// With a period of 26 the interrupt comes every 28 ticks, about 116 times a second.
constexpr double kTickPeriod = 1.0 / 3240.0;
constexpr uint16_t kTimerControl = 0x0800;
constexpr uint16_t kTimerPeriod = 0x0802;
constexpr uint8_t kTimerRun = 0x80;
// The log names the Y8950 by the YM3526's device type.
constexpr int32_t kLogOplType = S98Writer::kYM3526;
// S98 device numbers of the log.
constexpr int kLogOpl = 0;
// These numbers must match the order of the AddDevice calls in Open.
constexpr int kLogPsg = 1;

}  // namespace

SS_BOARD_FACTORY(GinganinDriver, "jaleco", kSubtypes, kRecords);

GinganinDriver::GinganinDriver()
    : ssBoardDriver(kCpuClock),
      opl_(Own(new ssY8950(kTickId, kTickId, kBothSides))),
      psg_(Own(ssAY8910::Create(0, -1, 1, ssTaskChipSettings()))),
      tick_(OwnTimer(kTickId, kTickPeriod)),
      dump_(Own(new ssMemoryDump(kDumpSize))) {}


bool GinganinDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "GINGA NINKYODEN", driver_cpu::kM6809, driver_cpu::kNone, "Y8950", "AY-3-8910");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}, {"pcm", adpcm_, sizeof(adpcm_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.ForgetLines();
  cpu_.InitWithAck(&m6809_info, &GinganinDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  // ram_ is indexed by CPU address even though only its first 2 KB are mapped as RAM; the latch
  // and the handlers use higher offsets in the same array.
  cpumem_map_ram(0x0000, 0x07FF, ram_);
  cpumem_install_read(0x0800, 0x0803, &GinganinDriver::HandlerRead);
  cpumem_install_write(0x0800, 0x0803, &GinganinDriver::HandlerWrite);
  // The latch is mapped for reading alone, straight from the byte that Play writes, so polling it
  // calls no handler.
  cpumem_map_read(kLatch, kLatch, ram_ + kLatch);
  cpumem_install_read(0x2000, 0x2001, &GinganinDriver::HandlerRead);
  cpumem_install_write(0x2000, 0x2001, &GinganinDriver::HandlerWrite);
  cpumem_install_read(0x2800, 0x2801, &GinganinDriver::HandlerRead);
  cpumem_install_write(0x2800, 0x2801, &GinganinDriver::HandlerWrite);
  cpumem_map_code_ram(0x4000, 0xFFFF, image_ + 0x4000);
  StartCpu();

  task.StartChip(opl_, opl_mix, kOplClock, adpcm_, kAdpcmSize);
  task.StartChip(psg_, psg_mix, kPsgClock, 0, 0);

  // Without logging s98_ stays null, which is why each later use tests it first.
  if (task.GetSettings().s98enable) {
    s98_ = std::make_unique<S98Writer>(kS98TickId, 10, 1000);
    s98_->AddDevice(kLogOplType, static_cast<int32_t>(kOplClock), 0, 0);
    s98_->AddDevice(S98Writer::kAY38910, static_cast<int32_t>(kPsgClock), 0, 0);
    // The log is named after the archive when the configuration is a full ssDriverConfig. Any
    // other type, or a null pointer, makes the cast yield null and selects the fixed name.
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string("ginganin"));
  }

  dump_->SetMemory(image_ + 0x4000, kDumpSize);
  task.AddChip(dump_);
  // The log is already open here, so register writes made while booting are passed to it before
  // Play has called Start.
  cpu_.Execute(kBootCycles);
  return true;
}

// The board timer's tick (the Y8950's timers report the same id): a new
// period restarts the count; an enabled timer interrupts once the count
// passes the period, so every period + 2 ticks.
void GinganinDriver::OnTimer(int id) {
  if (id != kTickId) return;
  if (period_ != seen_period_) {
    seen_period_ = period_;
    counter_ = 0;
  }
  // A stopped timer keeps its count, so enabling it again with the same period carries on from
  // where it stood.
  if (!enabled_) return;
  if (period_ < counter_) {
    // The line goes up and down within one tick, so each expiry is a single request and nothing
    // has to lower the line later.
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
    counter_ = 0;
  } else {
    ++counter_;
  }
}

bool GinganinDriver::Play(int code) {
  // The code must be in place before the NMI that makes the program look for it. Only its low byte
  // is kept.
  ram_[kLatch] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  if (s98_) s98_->Start();
  return true;
}

bool GinganinDriver::Stop() {
  // The log is closed before the CPU restarts, so it ends with the music and not with the
  // program's new start.
  if (s98_) s98_->Close();
  cpu_.Reset();
  return true;
}

void GinganinDriver::WriteTimer(uint16_t address, uint8_t value) {
  // Every register write is stored, but only the control register acts. The program therefore
  // writes the period first; a new period written while the timer runs waits for the next control
  // write.
  timer_regs_[address & 3] = value;
  if (address != kTimerControl) return;
  if (value & kTimerRun) {
    const int period = timer_regs_[kTimerPeriod & 3];
    // A zero period leaves the previous one in force, though the timer is still enabled. For
    // example, 26 written to 0x0802 and then 0x80 to 0x0800 gives period_ 26 and a running timer.
    if (period != 0 && period != period_) period_ = period;
    enabled_ = true;
  } else {
    enabled_ = false;
  }
}

// Nothing on the board answers a read: the RAM image there holds 0.
uint32_t GinganinDriver::HandlerRead(uint32_t address) {
  return instance_ ? instance_->ram_[static_cast<uint16_t>(address)] : 0xFF;
}

void GinganinDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  GinganinDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  if (a >= 0x0800 && a <= 0x0803) {
    // Timer writes go to timer_regs_ and not to ram_, so the program cannot read them back.
    d.WriteTimer(a, data);
  } else if (a == 0x2000 || a == 0x2001) {
    d.opl_->Write(a & 1, data);
    if (d.s98_) d.s98_->Write(2 * kLogOpl, a & 1, data);
  } else if (a == 0x2800 || a == 0x2801) {
    d.psg_->Write(a & 1, data);
    // S98 gives each device two command numbers, the even one for its normal register bank, so
    // device 1 is written as 2.
    if (d.s98_) d.s98_->Write(2 * kLogPsg, a & 1, data);
  } else {
    d.ram_[a] = data;
  }
}

// The core calls this when it takes an interrupt, and the answer comes from the line state that
// OnTimer set.
int GinganinDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}
