// The PC-98 machine: construction, initialisation, options, the run loop,
// the request mailbox and the host's timers.
#include "machines/hosts/pch.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "core/message_log.h"
#include "core/s98_writer.h"
#include "core/timer.h"
#include "machines/cpu286/i286.h"
#include "machines/hosts/host_callbacks.h"
#include "sound/chips/amd98.h"
#include "sound/chips/beep98.h"
#include "sound/chips/midiout.h"
#include "sound/chips/mpu98ii.h"
#include "sound/chips/pc98_86pcm.h"
#include "sound/chips/sb16.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2612.h"
#include "sound/fm/ym3812.h"
#include "sound/fm/ymf262.h"
#include "sound/fm/ymf288.h"
#include "titles/driver_config.h"

namespace {

constexpr uint32_t kEmsPage = 0x4000;
constexpr uint32_t kLowClockFamily = 1996800, kHighClockFamily = 2457600;
// Halfway between the families, (1996800 + 2457600) / 2, so the nearer one is taken; 2227200
// itself selects the higher.
constexpr uint32_t kClockFamilyThreshold = 2227200;  // "cpuclock" below it: the 1996800 family
constexpr uint16_t kStubSegment = 0xFD80, kRequestOffset = 0x0008;

// The machine whose callbacks are installed in the core.
PCH* g_installed = nullptr;

// ---- The 80286 and V30 as a host's core ----------------------------------------------

bool host286_if() { return (i286_state.flags & I286_IF) != 0; }
void host286_charge(int32_t n) { i286_state.clocks_left -= n; }
void host286_end_slice() { i286_state.clocks_left = 0; }
uint16_t host286_segment(int n) { return i286_state.sregs[n & 3]; }
// The base is stored beside the selector, so both must change together: 0xFD80 gives base 0xFD800.
void host286_load_segment(int n, uint16_t v) {
  i286_state.sregs[n & 3] = v;
  i286_state.bases[n & 3] = static_cast<uint32_t>(v) << 4;
}
uint16_t host286_ip() { return i286_state.ip; }
void host286_set_ip(uint16_t v) { i286_state.ip = v; }
uint16_t host286_sp() { return i286_state.sp; }
void host286_set_sp(uint16_t v) { i286_state.sp = v; }
// Needed after the selectors were changed without their bases. The ea_ bases are separate copies
// and have to be refreshed too.
void host286_reload_bases() {
  for (int n = 0; n < 4; ++n) i286_state.bases[n] = static_cast<uint32_t>(i286_state.sregs[n]) << 4;
  i286_state.ea_ss_base = i286_state.ss_base;
  i286_state.ea_ds_base = i286_state.ds_base;
}
const uint8_t* host286_block() { return reinterpret_cast<const uint8_t*>(&i286_state); }

// The two variants differ only in their reset and execution.
constexpr PcCore Host286Core(void (*reset)(), int32_t (*execute)(int32_t)) {
  return {.reset = reset,
          .execute = execute,
          .clocks = i286_clocks,
          .interrupts_enabled = host286_if,
          .interrupt = i286_interrupt,
          .interrupt_far = i286_interrupt_far,
          .charge = host286_charge,
          .end_slice = host286_end_slice,
          .segment = host286_segment,
          .load_segment = host286_load_segment,
          .ip = host286_ip,
          .set_ip = host286_set_ip,
          .sp = host286_sp,
          .set_sp = host286_set_sp,
          .reload_bases = host286_reload_bases,
          .state = host286_block};
}

}  // namespace

const PcCore kI286Core = Host286Core(i286_reset, i286_execute);
const PcCore kV30Core = Host286Core(v30_reset, v30_execute);

// ---- PCHGDC ---------------------------------------------------------------------------

void PCHGDC::ArmTimer() {
  // The period is that of the phase `status` already shows, so any change of bit 5 has to come
  // before this call.
  const double period = (status & 0x20) ? kBlanking : kDisplay;
  timer_->period = period;
  timer_->due = timer_->current + period;
  timer_->enabled = true;
}

// The flip comes first, so that ArmTimer times the new phase. A request in `irq` survives the end
// of a blanking and is used up at the start of the next one, so each write asks for a single
// interrupt.
bool PCHGDC::OnTimer() {
  status ^= 0x20;
  ArmTimer();
  if (!(status & 0x20)) return false;
  const bool raise = irq != 0;
  irq = 0;
  return raise;
}

// ---- PCH ------------------------------------------------------------------------------

PCH::PCH() : memory_(new uint8_t[kMainMemory]()) {
  for (int p = 0; p < 4; ++p) ems_pages_[p] = memory_.get() + ems_window_ + static_cast<uint32_t>(p) * kEmsPage;
  InitPics();
  InitTimer();
  InitBiosArea();
}

PCH::~PCH() {
  // The installed callbacks reach the machine through this pointer; it is cleared only if no other
  // machine has been installed since.
  if (g_installed == this) g_installed = nullptr;
  delete beep_;
  delete amd98_;
  delete mpu_;
  delete serial_midi_;
  delete timer_counter0_;
  delete timer_amd_;
  delete timer_vsync_;
  if (s98_) s98_->Close();
  delete s98_;
  delete timer_slicing_;
  // Deleting a null pointer does nothing, so chips the board lacks need no test.
  for (ssSoundChip* chip : std::initializer_list<ssSoundChip*>{opn_, main_opna_, second_opna_, third_opna_, opn2c_[0],
                                                                opn2c_[1], opn2c_[2], opn3l_, stereo_opn_, opl2_,
                                                                y8950_, pcm86_, opl3_, sb16_})
    delete chip;
}

void PCH::RaiseIrq(int line) { pic_raise((line & 8) ? pics_.slave : pics_.master, line); }
void PCH::LowerIrq(int line) { pic_lower((line & 8) ? pics_.slave : pics_.master, line); }

// Looks up by this class's constants, even where timer_ids_ gave the vertical sync timer another
// id. Null for an unknown id or a timer that was not created.
ssTimer* PCH::Timer(int id) const {
  switch (id) {
    case kTimerCounter0: return timer_counter0_;
    case kTimerAmd: return timer_amd_;
    case kTimerVsync: return timer_vsync_;
    default: return nullptr;
  }
}

void PCH::Initialize(int model) {
  i286_initialize();
  v30_initialize();
  CreateMachineTimers();
  mailbox_.status = kStatusRunLoop;
  if (model <= 100) {
    mailbox_.status = kStatusRunLoop | kStatusWholeSeconds;
    pics_.master.icw4 |= 0x02;  // automatic end of interrupt
    pics_.slave.icw4 |= 0x02;
    // Serves as the default of "clockmul", so it has to be set before LoadOptions;
    // clocks_per_second_ follows only there.
    clock_multiplier_ = 2;
  }
}

// Counters 0 and 3 arm their timers when a count is loaded, timer 6 the
// display controller.
void PCH::CreateMachineTimers() {
  // Frees the timers of an earlier call. PCHGDC keeps the raw vertical sync pointer, so
  // LoadMachineOptions must build a new one afterwards.
  for (ssTimer** t : {&timer_counter0_, &timer_amd_, &timer_vsync_}) delete *t;
  timer_counter0_ = new ssTimer(kTimerCounter0);
  timer_amd_ = pc9821_sound_ ? nullptr : new ssTimer(kTimerAmd);
  timer_vsync_ = new ssTimer(timer_ids_.vsync);
  for (ssTimer* t : {timer_counter0_, timer_amd_, timer_vsync_})
    if (t) t->enabled = false;
}

void PCH::LoadOptions(ssIfDriverConfig* config) {
  use_v30_ = config->GetOption("v30", use_v30_ ? 1 : 0) != 0;
  core_ = use_v30_ ? &kV30Core : &kI286Core;
  core_->reset();
  LoadMachineOptions(config);
}

void PCH::LoadExtendedMemory(ssIfDriverConfig* config) {
  // A title option used as a byte count: none when negative, at most what
  // the processor reaches above 1 MB.
  const int32_t extra = config->GetOption("extramsize", static_cast<int32_t>(extended_size_));
  // Zero leaves the present size and contents alone, whereas a negative value removes the extended
  // memory.
  if (extra == 0) return;
  extended_size_ = extra < 0 ? 0 : std::min(static_cast<uint32_t>(extra), kMaxExtended);
  extended_.assign(extended_size_, 0);
  for (int p = 0; p < 4; ++p) ems_pages_[p] = memory_.get() + ems_window_ + static_cast<uint32_t>(p) * kEmsPage;
}

void PCH::LoadMachineOptions(ssIfDriverConfig* config) {
  const int32_t cpuclock = config->GetOption("cpuclock", static_cast<int32_t>(base_clock_));
  base_clock_ = cpuclock < static_cast<int32_t>(kClockFamilyThreshold) ? kLowClockFamily : kHighClockFamily;
  const int32_t multiplier = config->GetOption("clockmul", static_cast<int32_t>(clock_multiplier_));
  // The upper bound keeps the product below in 32 bits: 512 * 2457600 = 1258291200.
  clock_multiplier_ = static_cast<uint32_t>(ssBoundOption("clockmul", multiplier, 1, 512));
  clocks_per_second_ = clock_multiplier_ * base_clock_;
  // The counters' input does not scale with the multiplier; only the processor's clock does.
  timer_input_clock_ = base_clock_;

  if (config->GetOption("extramsize", static_cast<int32_t>(extended_size_)) != 0) {
    LoadExtendedMemory(config);
    // Eight units for each whole megabyte, the remainder dropped: 0x180000 bytes store 8, and the
    // 15 MB maximum stores 120, which still fits the byte.
    memory_[0x0401] = static_cast<uint8_t>((extended_size_ >> 20) * 8);
  }
  if (config->GetOption("dummysndrom", 0) != 0) {
    memory_[0xA3FEE] = 0x08;
    static constexpr uint8_t kSoundRom[] = {0x01, 0x00, 0x00, 0x00, 0xD2, 0x00, 0x08, 0x00, 0xCB};
    std::copy(std::begin(kSoundRom), std::end(kSoundRom), memory_.get() + 0xCEE00);
  }
  gdc_ = std::make_unique<PCHGDC>(timer_vsync_);
  // The initial status has bit 5 clear, so the first phase is display and the first blanking
  // starts one kDisplay later.
  if (timer_vsync_) gdc_->ArmTimer();
  memory_[0x0500] = 0x03;
  memory_[0x0501] = base_clock_ == kLowClockFamily ? 0xA4 : 0x24;
  memory_[0x053C] = 0x80;
  memory_[0x054C] = 0xCF;
}

void PCH::InstallCallbacks(uint32_t (*bios_hook)(uint32_t)) {
  g_installed = this;
  const I286HostCallbacks callbacks = pchost::I286Callbacks<&g_installed>(bios_hook);
  i286_set_host_callbacks(&callbacks);
}

// ---- Requests ---------------------------------------------------------------------------

bool PCH::Request(int command, int parameter) {
  PCHRequestMailbox& m = mailbox_;
  if (m.pending >= PCHRequestMailbox::kSlots) return false;
  m.queue[(m.read_index + m.pending) & 15] = {command, static_cast<uint32_t>(parameter)};
  ++m.pending;
  // In whole-second mode the program gets a second of clocks at once to act on the request.
  // Otherwise the budget is 0, the loop does not run, and the request waits for the next Run.
  RunClocks((m.status & kStatusWholeSeconds) ? clocks_per_second_ : 0);
  return true;
}

bool PCH::DeliverRequest() {
  PCHRequestMailbox& m = mailbox_;
  if (m.pending == 0 || (m.status & kStatusBusy)) return false;
  // Bound before the index moves, so the reads below still see this entry. read_index itself is
  // never wrapped, only masked on use.
  const PCHRequestMailbox::Entry& e = m.queue[m.read_index & 15];
  ++m.read_index;
  --m.pending;
  m.command = e.command;
  m.parameter = e.parameter;
  core_->interrupt_far(kStubSegment, kRequestOffset);
  // Holds back further requests until the bit is cleared again.
  m.status |= kStatusBusy;
  return true;
}

// ---- The run loop ------------------------------------------------------------------------

void PCH::Run(double seconds) {
  // In whole-second mode `seconds` is ignored, so even Run(0) executes. Otherwise the product is
  // truncated: 4915200 clocks per second for 0.01 s give 49152.
  const int64_t budget = (mailbox_.status & kStatusWholeSeconds)
                             ? static_cast<int64_t>(clocks_per_second_)
                             : static_cast<int64_t>(static_cast<double>(clocks_per_second_) * seconds);
  RunClocks(budget);
}

// Each pass offers a hardware interrupt first, then at most one request, then runs a slice. The
// request waits while interrupts are disabled or an unmasked line is in service, so that it does
// not cut into a hardware handler.
void PCH::RunClocks(int64_t budget) {
  const PCHRequestMailbox& m = mailbox_;
  while (budget > 0) {
    CheckInterrupts();
    if (m.pending > 0 && (m.status & kStatusRunLoop) && !(m.status & kStatusBusy) && core_->interrupts_enabled() &&
        !pic_unmasked_in_service(pics_))
      DeliverRequest();
    // The budget is 64 bits wide but the core takes a signed 32-bit count, so larger budgets are
    // run in several slices.
    const int32_t slice = static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX));
    const int32_t n = core_->execute(slice);
    // Without progress the budget would not shrink and the loop would not end. A slice that
    // overruns makes the budget negative, which ends the loop; the excess is not carried into the
    // next run.
    if (n <= 0) break;
    budget -= n;
  }
  // Also reached with a budget of 0, so the panel's copy is refreshed even when nothing ran.
  registers_.Keep(*core_);
}

void PCH::OnTimer(int id) {
  switch (id) {
    case kTimerFmA:
    case kTimerFmB:
    case kTimerPcm: RaiseIrq(12); return;
    case kTimerCounter0:
      if (Timer0Expired()) RaiseIrq(0);
      return;
    case kTimerAmd:
      // The chip is tested first, so without an AMD-98 the counter's expiry is not evaluated at
      // all.
      if (amd98_ && AmdTimerExpired()) RaiseIrq(13);
      return;
    case kTimerVsync:
      if (gdc_ && gdc_->OnTimer()) RaiseIrq(2);
      return;
    case kTimerMpu:
      if (mpu_) mpu_->OnTimer();
      return;
    default: return;  // the slicing timer and the S98 tick
  }
}
