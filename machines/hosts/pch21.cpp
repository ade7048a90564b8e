// The PC-9821: the IA-32 core as a host's processor, the machine's set-up,
// options, 32-bit memory accesses, the A20 ports and the board numbers.
#include "machines/hosts/pch21.h"

#include <cstring>
#include <iterator>

#include "cpu/kit/ia32/ia32.h"
#include "machines/hosts/host_callbacks.h"
#include "titles/driver_config.h"

namespace {

// ---- The IA-32 core as a host's core ------------------------------------------------

// The core gives back the rest of a slice on HLT; the hosts' run loop, like
// the 80286's HLT, lets it pass as waiting time, so that an idle program
// waits for the next slice instead of executing HLT again and again.
int32_t host386_execute(int32_t n) {
  const int32_t ran = ia32_execute(n);
  if (ran >= n) return ran;
  const uint32_t at = (ia32_cs_base() + ia32_state.ip) & ia32_a20_mask();
  if (ia32_host_read8(at) != 0xF4) return ran;
  ia32_state.slice_clocks = n;
  return n;
}

bool host386_if() { return (ia32_state.eflags & IA32_IF) != 0; }
void host386_charge(int32_t n) { ia32_state.clocks_left -= n; }
void host386_end_slice() { ia32_state.clocks_left = 0; }
uint16_t host386_segment(int n) { return ia32_state.sregs[n & 3]; }
void host386_load_segment(int n, uint16_t v) {
  ia32_state.sregs[n & 3] = v;
  ia32_state.seg[n & 3].base = static_cast<uint32_t>(v) << 4;
}
uint16_t host386_ip() { return ia32_state.ip; }
void host386_set_ip(uint16_t v) { ia32_state.eip = v; }
uint16_t host386_sp() { return ia32_state.sp; }
void host386_set_sp(uint16_t v) { ia32_state.sp = v; }
void host386_reload_bases() {
  for (int n = 0; n < 4; ++n) ia32_state.seg[n].base = static_cast<uint32_t>(ia32_state.sregs[n]) << 4;
}
const uint8_t* host386_block() { return reinterpret_cast<const uint8_t*>(&ia32_state); }

// The machine whose callbacks are installed in the core.
PCH21* g_installed = nullptr;

// PC-9821 board n takes the chips of this PC-9801 board-table row.
constexpr int kBoardRows[PCH21::kBoardCount] = {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14};

constexpr uint32_t kDirectEnd = 0xA0000;  // below it, every width reaches main memory at once
constexpr uint32_t kA20Bit = 0x100000;

}  // namespace

const PcCore kIa32Core = {.reset = ia32_reset,
                          .execute = host386_execute,
                          .clocks = ia32_clocks,
                          .interrupts_enabled = host386_if,
                          .interrupt = ia32_interrupt,
                          .interrupt_far = ia32_interrupt_far,
                          .charge = host386_charge,
                          .end_slice = host386_end_slice,
                          .segment = host386_segment,
                          .load_segment = host386_load_segment,
                          .ip = host386_ip,
                          .set_ip = host386_set_ip,
                          .sp = host386_sp,
                          .set_sp = host386_set_sp,
                          .reload_bases = host386_reload_bases,
                          .state = host386_block};

PCH21::PCH21() {
  core_ = &kIa32Core;
  pic_rule_ = PicAcknowledge::kLevelKeepsRequest;
  pc9821_sound_ = true;
  timer_ids_ = {kTimerPcm21, kTimerVsync21, kTimerMpu21, kTimerS98_21};
  clock_multiplier_ = kDefaultMultiplier;
  clocks_per_second_ = base_clock_;
  InitBiosArea();
}

void PCH21::Initialize() {
  ia32_initialize();
  CreateMachineTimers();
  mailbox_.status = kStatusRunLoop;
}

void PCH21::LoadOptions(ssIfDriverConfig* config) {
  core_->reset();
  LoadMachineOptions(config);
  memory_[0x045B] = 0x80;
  memory_[0x0484] = 0x03;
}

void PCH21::InstallCallbacks(bool (*bios_hook)(uint32_t)) {
  g_installed = this;
  const IA32HostCallbacks callbacks = pchost::Ia32Callbacks<&g_installed>(bios_hook);
  ia32_set_host_callbacks(&callbacks);
}

void PCH21::CreateSoundBoard(int board) {
  board_ = board;
  sound_row_ = board >= 0 && board < kBoardCount ? kBoardRows[board] : -1;
  CreateBoardChips();
}

void PCH21::OnTimer(int id) {
  switch (id) {
    case kTimerPcm21: PCH::OnTimer(kTimerPcm); return;
    case kTimerVsync21: PCH::OnTimer(kTimerVsync); return;
    case kTimerMpu21: PCH::OnTimer(kTimerMpu); return;
    case kTimerFmA:
    case kTimerFmB:
    case kTimerCounter0: PCH::OnTimer(id); return;
    default: return;  // the slicing timer and the S98 tick
  }
}

// ---- Memory -------------------------------------------------------------------------

uint32_t PCH21::Read32(uint32_t a) const {
  if (a < kDirectEnd - 3) {
    uint32_t v;
    std::memcpy(&v, memory_.get() + a, 4);
    return v;
  }
  return Read8(a) | static_cast<uint32_t>(Read8(a + 1)) << 8 | static_cast<uint32_t>(Read8(a + 2)) << 16 |
         static_cast<uint32_t>(Read8(a + 3)) << 24;
}

void PCH21::Write32(uint32_t a, uint32_t v) {
  if (a < kDirectEnd - 3) {
    std::memcpy(memory_.get() + a, &v, 4);
    return;
  }
  for (int i = 0; i < 4; ++i) Write8(a + static_cast<uint32_t>(i), static_cast<uint8_t>(v >> (8 * i)));
}

// ---- Ports --------------------------------------------------------------------------

uint8_t PCH21::ReadPort(uint32_t port) {
  const bool a20 = (ia32_a20_mask() & kA20Bit) != 0;
  switch (port) {
    case 0x32: return 0xFF;  // no beep type switch
    case 0xF0: return 0x19;
    case 0xF2: return a20 ? 0xFE : 0xFF;
    case 0xF6: return a20 ? 0x02 : 0x01;
    default: return PCH::ReadPort(port);
  }
}

void PCH21::WritePort(uint32_t port, uint8_t v) {
  switch (port) {
    case 0x30:  // no serial MIDI
    case 0xDC:  // no AMD-98
    case 0xDE: return;
    case 0xF0: ia32_set_a20_mask(IA32_A20_OFF); return;
    case 0xF2: ia32_set_a20_mask(IA32_A20_ON); return;
    case 0xF6:
      if (v == 2) ia32_set_a20_mask(IA32_A20_ON);
      else if (v == 3) ia32_set_a20_mask(IA32_A20_OFF);
      return;
    default: PCH::WritePort(port, v); return;
  }
}
