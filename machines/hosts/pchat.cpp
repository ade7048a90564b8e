// The PC/AT: construction, options, the run loop's budget, the timers, the
// 8253 at 0x40-0x43, the speaker port and the machine's I/O space; the
// sound cards' ports are in pchat_sound.cpp.
#include "machines/hosts/pchat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/message_log.h"
#include "core/timer.h"
#include "cpu/kit/ia32/ia32.h"
#include "drivers/base/board_driver.h"
#include "machines/hosts/host_callbacks.h"
#include "sound/chips/beep98.h"
#include "sound/chips/dac.h"
#include "sound/chips/mpu98ii.h"
#include "sound/chips/saa1099.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym3812.h"
#include "sound/fm/ymf262.h"
#include "titles/driver_config.h"

namespace {

// Power-on, in the order ICW1-ICW4, IMR, ISR, IRR, OCW3, priority base, step.
constexpr PicState kMasterPowerOn = {0x11, 0x08, 0x04, 0x01, 0xF8, 0, 0, 0, 0, 0};  // 08h-0Fh, slave on 2
constexpr PicState kSlavePowerOn = {0x11, 0x70, 0x02, 0x01, 0xFE, 0, 0, 0, 0, 0};   // 70h-77h, id 2
constexpr uint8_t kCounterPowerOn[3] = {0x74, 0x76, 0x76};
constexpr double kCounterClock = 1193181.66666666;
// Dividing by the largest multiplier keeps the product in LoadOptions within 32 bits: 67,108,863 *
// 64 = 4,294,967,232, just below 2^32.
constexpr uint32_t kMaxCpuClock = 0xFFFFFFFFu / PCHAT::kMaxMultiplier;
constexpr uint32_t kReloadHook = 0xFD8AC;

// The machine whose callbacks are installed in the core.
PCHAT* g_installed = nullptr;

}  // namespace

// The base constructors have already run, so these assignments replace their settings. InitTimer
// comes before Initialize creates timer 1, so it sets counts and deadlines but starts no timer.
PCHAT::PCHAT() {
  pic_rule_ = PicAcknowledge::kClearRequest;
  pc9821_sound_ = false;
  base_clock_ = kBaseClock;
  clock_multiplier_ = kDefaultMultiplier;
  clocks_per_second_ = kBaseClock * kDefaultMultiplier;
  timer_input_clock_ = kCounterClock;
  ems_window_ = kEmsWindow;
  for (uint32_t p = 0; p < 4; ++p) ems_pages_[p] = memory_.get() + kEmsWindow + p * 0x4000;
  pics_.master = kMasterPowerOn;
  pics_.slave = kSlavePowerOn;
  InitTimer();
  InitBiosArea();
}

// Deletes the chips this class adds; the first OPL2 belongs to the base class. g_installed is
// cleared only if it points here, so destroying an old machine leaves a newer one's callbacks
// connected.
PCHAT::~PCHAT() {
  if (g_installed == this) g_installed = nullptr;
  delete opl2_second_;
  delete dcsg_;
  delete dac_;
  delete saa_[0];
  delete saa_[1];
}

void PCHAT::Initialize() {
  ia32_initialize();
  delete timer_counter0_;
  timer_counter0_ = new ssTimer(kTimerCounter0);
  // The timer stays idle until LoadCount receives a complete count for counter 0.
  timer_counter0_->enabled = false;
  mailbox_.status = kStatusRunLoop;
}

// The current members serve as defaults, so a missing option keeps the value already set.
// Unchanged, they give 1,193,180 * 16 = 19,090,880 clocks per second.
void PCHAT::LoadOptions(ssIfDriverConfig* config) {
  core_->reset();
  const int32_t cpuclock = ssBoardOptionOr(config, "cpuclock", static_cast<int32_t>(base_clock_));
  base_clock_ = static_cast<uint32_t>(ssBoundOption("cpuclock", cpuclock, 1, kMaxCpuClock));
  const int32_t multiplier = ssBoardOptionOr(config, "clockmul", static_cast<int32_t>(clock_multiplier_));
  clock_multiplier_ = static_cast<uint32_t>(ssBoundOption("clockmul", multiplier, 1, kMaxMultiplier));
  clocks_per_second_ = clock_multiplier_ * base_clock_;
  if (config) LoadExtendedMemory(config);
}

void PCHAT::InstallCallbacks(bool (*bios_hook)(uint32_t)) {
  // The callbacks find their machine through this pointer, so the last machine to install receives
  // the core's calls.
  g_installed = this;
  const IA32HostCallbacks callbacks = pchost::Ia32Callbacks<&g_installed>(bios_hook);
  ia32_set_host_callbacks(&callbacks);
}

void PCHAT::Run(double seconds) {
  // The cast drops the fraction, so adding 0.5 first rounds to the nearest clock: 1 ms at
  // 19,090,880 clocks per second is 19,090.88, which becomes 19,091.
  RunClocks(static_cast<int64_t>(static_cast<double>(clocks_per_second_) * seconds + 0.5));
}

bool PCHAT::OnBiosHook(uint32_t address) { return address == kReloadHook; }

void PCHAT::OnTimer(int id) {
  switch (id) {
    case kTimerCounter0:
      if (Timer0Expired()) RaiseIrq(0);
      return;
    case kTimerOplA:
      if (opl2_) opl2_->OnTimerA();
      if (opl3_) opl3_->OnTimerA();
      return;
    case kTimerOplB:
      if (opl2_) opl2_->OnTimerB();
      if (opl3_) opl3_->OnTimerB();
      return;
    case kTimerMpu:
      if (mpu_) mpu_->OnTimer();
      return;
    default: return;  // the slicing timer and the S98 tick
  }
}

// ---- The 8253: counter 0 the system timer (IR0, timer 1), 1 stored only,
// 2 the speaker's divider. ------------------------------------------------------------

void PCHAT::InitTimer() {
  for (int c = 0; c < 3; ++c) {
    pit_power_on(pit_[c], kCounterPowerOn[c]);
    LoadCount(c, 0);  // 65536, low byte then high byte
    LoadCount(c, 0);
  }
  pit_[3] = {};
}

uint16_t PCHAT::CountNow(int c) const {
  const uint32_t now = static_cast<uint32_t>(core_->clocks());
  switch (c) {
    case 0: return pit_count_down(counter0_deadline_, now);
    case 2: return pit_count_down(counter2_deadline_, now);
    default: return 0xFFFF;
  }
}

void PCHAT::LoadCount(int c, uint8_t v) {
  const uint32_t n = pit_load(pit_[c], v);
  if (n == 0) return;  // the low byte waits for the high byte
  const uint32_t now = static_cast<uint32_t>(core_->clocks());
  if (c == 0) {
    // The deadline, used to read the count back, is in CPU clocks, while the timer's period is in
    // seconds at the 8253's own rate. A count of 65,536 gives about 54.9 ms, or 18.2 expiries a
    // second.
    counter0_deadline_ = now + n;
    if (timer_counter0_) {
      timer_counter0_->period = n / kCounterClock;
      timer_counter0_->due = timer_counter0_->current + timer_counter0_->period;
      timer_counter0_->enabled = true;
    }
  } else if (c == 2) {
    counter2_deadline_ = now + n;
    if (beep_) beep_->SetDivider(n);
  }
}

// Compares v with the latch, which still holds the previous value because WritePort stores the new
// one after its switch; latching first would hide the change. Bit 0 opens the gate and bit 1 lets
// the beep through, so going from 0x00 to 0x03 turns both on.
void PCHAT::WriteSpeaker(uint8_t v) {
  const uint8_t old = port_latches_[0x61];
  const uint8_t changed = static_cast<uint8_t>(v ^ old);
  if ((changed & 3) && beep_) {
    if (changed & 1) beep_->SetGateOff(!(v & 1));
    beep_->SetBeepOff(!(v & 2));
  }
}

// ---- Ports ----------------------------------------------------------------------------

uint8_t PCHAT::ReadPort(uint32_t port) {
  switch (port) {
    case 0x08: return 0x0F;
    case 0x20:
    case 0x21:
    case 0xA0:
    case 0xA1: return pic_port_read(pics_, kAtPicPorts, port);
    case 0x40:
    case 0x41:
    case 0x42: return pit_read(pit_[port & 3], CountNow(static_cast<int>(port & 3)));
    // Bit 4 flips on each read, so a program waiting for the refresh bit to change does not hang.
    // Bits 0 and 1 stay as written, which WriteSpeaker relies on.
    case 0x61: return port_latches_[0x61] ^= 0x10;
    // Bits 0 and 1 are clear, so a program polling the keyboard controller finds no byte waiting
    // and room to write.
    case 0x64: return 0x10;
    case 0x330: return mpu_ ? mpu_->Read(0) : 0xFF;
    case 0x331: return mpu_ ? mpu_->Read(1) : 0xFF;
    case 0x7E0:
    case 0x7E2:
    case 0x7E3:
    case 0x7E4:
    case 0x7E5:
    case 0x7E8: return ReadMailboxPort(port);
    default:
      if (uint8_t v; ReadCardPort(port, v)) return v;
      return 0xFF;
  }
}

void PCHAT::WritePort(uint32_t port, uint8_t v) {
  switch (port) {
    case 0x20:
    case 0x21:
    case 0xA0:
    case 0xA1: pic_port_write(pics_, kAtPicPorts, port, v); break;
    case 0x40:
    case 0x41:
    case 0x42: LoadCount(static_cast<int>(port & 3), v); break;
    case 0x43:
      // The top two bits pick the counter. The 8253 has no counter 3, so values from 0xC0 up are
      // ignored and pit_[3] is left alone.
      if (v < 0xC0) pit_control(pit_[v >> 6], v, CountNow(v >> 6));
      break;
    case 0x60:
      // Keyboard-controller data: the output-port values that gate A20.
      if (v == 0xDD) ia32_set_a20_mask(IA32_A20_OFF);
      else if (v == 0xDF) ia32_set_a20_mask(IA32_A20_ON);
      break;
    case 0x61: WriteSpeaker(v); break;
    case 0x330:
      if (mpu_) mpu_->Write(0, v);
      break;
    case 0x331:
      if (mpu_) mpu_->Write(1, v);
      break;
    case 0x7E1: PollPort(); break;
    case 0x7E8: WriteMailboxStatus(v); break;
    default: WriteCardPort(port, v); break;
  }
  // Ports are 16 bits wide; only 0x000-0xFFF have a latch.
  if (port < kLatchedPorts) port_latches_[port] = v;
}
