/*
 * Emulates the board by running its 8085 program against memory, port and chip handlers. Play and
 * Stop leave a code in a latch, which the program reads and clears through the static handlers;
 * these reach the driver through instance_. Open maps memory and makes the chips before the boot
 * run, because the handlers use the chip pointers unchecked. Update runs the processor in slices
 * and shares slice_ with WriteTimerCommand, so that cycles before and after a timer command are
 * charged to the right count.
 */
#include "drivers/alpha/equites_driver.h"

#include <algorithm>

#include <iterator>

#include "core/message_log.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8085/i8085.h"
#include "drivers/alpha/alpha_dac.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm5232.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "alpha";
constexpr const char* kSubtypes[] = {"equites"};

constexpr int kMsmMix = 128;
constexpr int kPsgMix = 96;
constexpr int kDacMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "equites",
        {"EQUITES"},
        {{"code", "program code"}},
        {{"msm5232_mix", kMsmMix, "MSM5232 mixing level"},
         {"msm5232_clk", static_cast<int>(EquitesDriver::kMsmClock), "MSM5232 clock"},
         {"psg_mix", kPsgMix, "AY-3-8910 mixing level"},
         {"dac_mix", kDacMix, "DAC mixing level"}},
    },
    {},
};

constexpr int kSweepTimerId = 1;
// OnTimer takes no action on this id; one period is 384 processor cycles at 3.072 MHz.
constexpr int kPaceTimerId = 2;
constexpr double kSweepPeriod = 1.0 / 60;
constexpr double kPacePeriod = 0.000125;  // keeps the DAC writes' timing
constexpr int kBootCycles = 10000;
constexpr int kOutCycles = 10;  // T-states of OUT, the only instruction reaching the 8155
constexpr uint8_t kBootCode = 0xF0;
constexpr double kCapacitor = 0.47e-6;

constexpr int kSweep[EquitesDriver::kSweepSteps] = {-128, -98, -43, 42, 97, 127, 77, -13, -83};

constexpr uint16_t kLatchRead = 0xC000;
constexpr uint16_t kBusEnd = 0xC0FF;

// The AY's I/O ports lead nowhere on this board.
void IgnorePort(uint8_t) {}

}  // namespace

SS_BOARD_FACTORY(EquitesDriver, kTag, kSubtypes, kRecords);

bool EquitesDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "EQUITES", driver_cpu::kI8085, driver_cpu::kNone, "MSM5232", "AY-3-8910", "DAC");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&i8085_info, &EquitesDriver::IrqAck);
  MapMemory();
  // The core keeps its input levels across a reset; a new board starts with
  // every line low.
  for (int line : {I8085_INTR_LINE, I8085_RST55_LINE, I8085_RST65_LINE, I8085_RST75_LINE, I8085_TRAP_LINE})
    cpu_.SetLine(line, CPU_LINE_CLEAR);
  cpu_.Reset();
  timer8155_ = Equites8155{};

  auto option = [config](const char* name, int fallback) {
    return ssBoardOptionOr(config, name, fallback);
  };
  const int psg_mix = option("psg_mix", kPsgMix);
  const int msm_mix = option("msm5232_mix", kMsmMix);
  const int dac_mix = option("dac_mix", kDacMix);

  pace_timer_ = OwnTimer(kPaceTimerId, kPacePeriod);
  sweep_timer_ = OwnTimer(kSweepTimerId, kSweepPeriod);

  const int64_t msm_clock =
      ssBoundOption("msm5232_clk", option("msm5232_clk", static_cast<int>(kMsmClock)), 1, kMaxMsmClock);
  const double capacitors[ssMSM5232::kChannels] = {kCapacitor, kCapacitor, kCapacitor, kCapacitor,
                                                   kCapacitor, kCapacitor, kCapacitor, kCapacitor};
  msm_ = Own(new ssMSM5232());
  msm_->Init(static_cast<uint32_t>(msm_clock), task.GetSettings().effective_sampling_rate(), capacitors);
  msm_->SetVolume(0, 0, msm_mix);
  msm_->SetVolume(1, 0, msm_mix);
  task.AddChip(msm_);

  psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, -1, 1, task.GetChipSettings()));
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_->SetVolume(0, 0, psg_mix);
  psg_->SetPortWriteHandler(0, &IgnorePort);
  psg_->SetPortWriteHandler(1, &IgnorePort);
  task.AddChip(psg_);

  for (ssDAC*& dac : dac_) {
    dac = Own(new ssDAC());
    dac->Init();
    dac->SetVolume(0, 0, dac_mix);
    task.AddChip(dac);
  }

  // The first run starts the program with the latch as it stands, 0 in a new driver; the second
  // offers it kBootCode. No slice is open here, so a timer started during boot keeps its full
  // count until the first Update.
  cpu_.Execute(kBootCycles);
  latch_ = kBootCode;
  cpu_.Execute(kBootCycles);
  return true;
}

void EquitesDriver::MapMemory() {
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xBFFF, image_);
  cpumem_install_read(kLatchRead, kBusEnd, &EquitesDriver::ReadHandler);
  cpumem_install_write(kLatchRead, kBusEnd, &EquitesDriver::WriteHandler);
  cpumem_map_ram(0xE000, 0xE0FF, image_ + 0xE000);
  cpumem_finish_map();
  cpumem_set_port_write(&EquitesDriver::PortWrite);
}

// The 8155 counts down by what each instruction took and raises TRAP after
// the one that empties it. The processor runs in slices that end where that
// can happen: at the end of the step, after the instruction emptying a
// running timer, and after a command write (which may start the timer).
void EquitesDriver::Update(double step_seconds, double) {
  const int64_t total = static_cast<int64_t>(step_seconds * kCpuClock);
  for (int64_t ran = 0; ran < total;) {
    int64_t budget = total - ran;
    // With 90 left on the timer and 384 cycles left in the step, the slice gets 90. The floor of 1
    // matters for a count of 0 loaded outside a slice, which would otherwise give a budget of 0.
    if (timer8155_.running) budget = std::max<int64_t>(1, std::min<int64_t>(budget, timer8155_.counter));
    slice_.start = slice_.synced = cpu_.ElapsedCycles();
    slice_.budget = budget;
    slice_.open = true;
    const int returned = cpu_.Execute(static_cast<int>(budget));
    slice_.open = false;
    // Without this, a core that makes no progress would keep the loop going for ever.
    if (returned <= 0) break;
    const uint64_t end = cpu_.ElapsedCycles();
    ran += static_cast<int64_t>(end - slice_.start);
    // Tested after the run, since a command inside the slice may have started the timer; synced is
    // then the start of that OUT, not of the slice.
    if (!timer8155_.running) continue;
    timer8155_.counter -= static_cast<int32_t>(end - slice_.synced);
    if (timer8155_.counter <= 0) {
      // The line stays asserted until the program writes 0xC0F8, and the timer rests until the
      // next start command, so one start gives one TRAP.
      cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);  // TRAP
      timer8155_.running = false;
    }
  }
}

void EquitesDriver::OnTimer(int id) {
  if (id == kSweepTimerId) SweepClock();
}

// (t x depth + centre x 14825) x 4 + 214000 Hz: 1,696,500 + 120 t.
void EquitesDriver::SweepClock() {
  // The table spans 1,681,140 Hz (t = -128) to 1,711,740 Hz (t = 127), and its nine steps repeat
  // about 6.7 times a second.
  const int clock = (kSweep[sweep_step_] * sweep_depth_ + sweep_centre_ * 14825) * 4 + 214000;
  if (msm_) msm_->SetClock(static_cast<uint32_t>(clock));
  sweep_step_ = sweep_step_ == kSweepSteps - 1 ? 0 : sweep_step_ + 1;
}

// Only the latch changes here; a second code that comes before the program has read the first
// replaces it.
bool EquitesDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  return true;
}

bool EquitesDriver::Stop() { return Play(kStopCode); }

uint32_t EquitesDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  return (address & 0xFFFF) == kLatchRead ? instance_->latch_ : 0xFF;
}

// Data of 64 and above would overflow the DAC's byte: held at full scale.
void EquitesDriver::WriteDac(uint8_t data) {
  // Bit 1 of the command makes port B an output on the 8155; without it the write is dropped. Port
  // B's two low bits, not the address written, pick the DACs, so 0x03 sends the value to both.
  if (!(timer8155_.command & 0x02)) return;
  const int value = ssAlphaDacValue(data);
  if (timer8155_.port_b & 0x01) dac_[0]->WriteOffset8(value);
  if (timer8155_.port_b & 0x02) dac_[1]->WriteOffset8(value);
}

void EquitesDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  EquitesDriver& d = *instance_;
  const uint16_t a = address & 0xFFFF;
  const uint8_t data = static_cast<uint8_t>(value);
  if (a >= 0xC080 && a <= 0xC09D) {
    const bool tone = a <= 0xC087;
    // A non-zero tone value gets bit 7 set: 0x25 written to 0xC083 reaches register 3 as 0xA5,
    // while 0 passes unchanged and so does not key on.
    d.msm_->Write(a & 0x0F, tone && data ? static_cast<uint8_t>(data | 0x80) : data);
    return;
  }
  switch (a) {
    case 0xC0A0: d.psg_->Write(1, data); break;
    case 0xC0A1: d.psg_->Write(0, data); break;
    case 0xC0D0:
    case 0xC0E0: d.WriteDac(data); break;
    case 0xC0F8: d.cpu_.SetLine(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR); break;
    case 0xC0F9: d.cpu_.PulseLine(I8085_RST75_LINE); break;
    case 0xC0FA: d.cpu_.SetLine(I8085_INTR_LINE, CPU_LINE_ASSERT); break;
    case 0xC0FF: d.latch_ = 0; break;
    default: break;
  }
}

void EquitesDriver::WriteTimerCommand(uint8_t value) {
  if (slice_.open) {
    // Inside an OUT: the instructions before it count against the timer as
    // it stood, the OUT itself against what the command leaves; the slice
    // ends after it unless it ends there anyway.
    const uint64_t now = cpu_.ElapsedCycles();
    // The elapsed count already includes the OUT. If the slice began at 1000 and now is 1050, a
    // running timer loses the 40 cycles up to 1040, synced becomes 1040, and Update later takes
    // the OUT's 10 cycles from whatever counter the command leaves.
    const uint64_t out_start = now - kOutCycles;
    if (timer8155_.running) timer8155_.counter -= static_cast<int32_t>(out_start - slice_.synced);
    slice_.synced = out_start;
    if (static_cast<int64_t>(now - slice_.start) < slice_.budget) cpu_.EndSlice();
  }
  timer8155_.command = value;
  // Both top bits together start the timer, reloading the full count even while it runs.
  if ((value & 0xC0) == 0xC0) {
    timer8155_.counter = timer8155_.count;
    timer8155_.running = true;
  }
}

void EquitesDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  Equites8155& t = instance_->timer8155_;
  switch (port & 0xFF) {
    case 0xE0: instance_->WriteTimerCommand(value); break;
    case 0xE1: t.port_a = value; break;
    case 0xE2:
      // A zero is ignored, so the last DAC choice holds.
      if (value) t.port_b = value;
      break;
    case 0xE3: t.port_c = value & 0x3F; break;
    case 0xE4: t.count = static_cast<uint16_t>((t.count & 0x3F00) | value); break;
    // Only six bits are kept: 0x34 to port 0xE4 and 0xD2 to 0xE5 make 0x1234, or 4660 cycles. A
    // running counter is not touched until the next start command.
    case 0xE5: t.count = static_cast<uint16_t>((t.count & 0x00FF) | (value & 0x3F) << 8); break;
    default: break;
  }
}

// INTR was asserted by a write to 0xC0FA and would interrupt again if it were not dropped on
// acceptance. The 0xFF returned is the opcode of RST 7.
int EquitesDriver::IrqAck(int line) {
  if (line == I8085_INTR_LINE && instance_) instance_->cpu_.SetLine(I8085_INTR_LINE, CPU_LINE_CLEAR);
  return 0xFF;
}
