// The glue of the IA-32 core: state, host callbacks and their defaults,
// initialisation, reset, the execute loop and its clock accounting,
// interrupt and exception entry, FLAGS loads and the segment-load rules.
#include <cstring>

#include "cpu/kit/ia32/core.h"

IA32State ia32_state{};
uint8_t ia32_flag_table[65536];

namespace ia32_internal {

// The entries are null until ia32_initialize or ia32_set_host_callbacks fills them, and the calls
// below don't test for null, so one of the two must run before any bus access.
IA32HostCallbacks host{};
Decode D{};

}  // namespace ia32_internal

using namespace ia32_internal;

namespace {

constexpr uint32_t kVectorSize = 4;
constexpr uint8_t kHltOpcode = 0xF4;
constexpr uint16_t kResetSegment = 0xF000;
constexpr uint32_t kResetIp = 0xFFF0;
constexpr uint32_t kFlagsAlwaysOne = 0x0002;
constexpr uint32_t kRealSegmentLimit = 0xFFFF;

// ---- Default callbacks: open bus reads 0xFF, writes vanish; the wide forms
// call whatever byte callback is in force, low byte first.

template <typename T, uint8_t (*Byte)(uint32_t)>
T compose(uint32_t at) {
  T v = 0;
  // Byte i lands at bit 8 * i, so bytes 34 12 at successive addresses give 0x1234.
  for (uint32_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | static_cast<T>(Byte(at + i)) << (8 * i));
  return v;
}
template <typename T, void (*Byte)(uint32_t, uint8_t)>
void split(uint32_t at, T v) {
  for (uint32_t i = 0; i < sizeof(T); ++i) Byte(at + i, static_cast<uint8_t>(v >> (8 * i)));
}
// These wrappers look up `host` at call time. A wide default bound to them therefore reaches a
// byte callback installed later, which a direct pointer to open_bus or discard would not.
uint8_t host_read8(uint32_t a) { return host.read8(a); }
void host_write8(uint32_t a, uint8_t v) { host.write8(a, v); }
uint8_t host_in8(uint32_t p) { return host.in8(p); }
void host_out8(uint32_t p, uint8_t v) { host.out8(p, v); }

uint8_t open_bus(uint32_t) { return 0xFF; }
void discard(uint32_t, uint8_t) {}
bool no_service(uint32_t) { return false; }

// The initialisers are positional and must stay in the field order of IA32HostCallbacks. Memory
// and port entries share signatures, so a swapped pair would still compile.
constexpr IA32HostCallbacks kDefaults = {
    open_bus,
    compose<uint16_t, host_read8>,
    compose<uint32_t, host_read8>,
    discard,
    split<uint16_t, host_write8>,
    split<uint32_t, host_write8>,
    open_bus,
    compose<uint16_t, host_in8>,
    compose<uint32_t, host_in8>,
    discard,
    split<uint16_t, host_out8>,
    split<uint32_t, host_out8>,
    no_service,
};

void build_flag_table() {
  for (uint32_t n = 0; n < 65536; ++n) {
    // Parity looks at the low byte only: n = 0x8001 has one bit set there, so PF stays clear and
    // the entry is 0x80, while n = 0 gives PF and ZF, 0x44.
    uint8_t f = (std::popcount(n & 0xFF) & 1) ? 0 : IA32_PF;
    if (n == 0) f |= IA32_ZF;
    if (n & 0x8000) f |= IA32_SF;
    ia32_flag_table[n] = f;
  }
}

uint16_t flags_image() { return static_cast<uint16_t>(S.eflags | kFlagsAlwaysOne); }

// Pushes FLAGS, CS and the return offset (16 bits each), masks IF and TF.
void push_frame(uint16_t return_ip) {
  // FLAGS go out before IF and TF are cleared, so the handler's IRET brings back the interrupted
  // program's own settings.
  ia32_push16(flags_image());
  ia32_push16(S.cs);
  ia32_push16(return_ip);
  S.eflags &= ~(IA32_IF | IA32_TF);
}

void enter(uint16_t segment, uint16_t offset, uint16_t return_ip) {
  // The frame must be pushed before CS is loaded, because push_frame saves whatever CS holds at
  // that moment.
  push_frame(return_ip);
  load_cs_real(segment);
  S.eip = offset;
}

// Vector n of the real-mode table at linear 0 (IDTR is not consulted).
void enter_vector(int vector, uint16_t return_ip) {
  // Each entry is an offset word followed by a segment word, so vector 0x21 is read at 0x84 and
  // 0x86.
  const uint32_t entry = static_cast<uint32_t>(vector & 0xFF) * kVectorSize;
  const uint16_t offset = host.read16(entry);
  const uint16_t segment = host.read16(entry + 2);
  enter(segment, offset, return_ip);
}

void step_past_hlt() {
  // HLT leaves EIP on its own byte. Without this step the pushed return address would lead IRET
  // straight back into the halt.
  if (host.read8((S.seg[IA32_CS].base + (S.eip & 0xFFFF)) & S.a20_mask) == kHltOpcode) S.eip = (S.eip + 1) & 0xFFFF;
}

// Descriptor at the selector's index in the GDT or (TI set) the LDT.
IA32SegmentCache read_descriptor(uint16_t selector) {
  const IA32DescriptorTable& table = (selector & 4) ? S.ldt : S.gdtr;
  const uint32_t at = table.base + (selector & 0xFFF8u);
  const uint32_t lo = host.read32(at);
  const uint32_t hi = host.read32(at + 4);
  IA32SegmentCache c;
  // The base is scattered over both dwords: lo = 0x1234FFFF with hi = 0x00CF9A56 gives base
  // 0x00561234. The limit 0xFFFFF then has G set and grows to 0xFFFFFFFF.
  c.base = (lo >> 16) | ((hi & 0xFF) << 16) | (hi & 0xFF000000u);
  c.limit = (lo & 0xFFFF) | (hi & 0x000F0000u);
  if (hi & 0x00800000u) c.limit = (c.limit << 12) | 0xFFF;  // G: 4 KB units
  c.big = (hi & 0x00400000u) != 0;
  return c;
}

}  // namespace

namespace ia32_internal {

void load_segment(int n, uint16_t selector) {
  S.sregs[n] = selector;
  if ((S.cr[0] & IA32_CR0_PE) && !(S.eflags & IA32_VM)) {
    // A null selector in a data segment register gets an empty cache without a table read; CS and
    // SS go on to read entry 0 like any other selector.
    if ((selector & 0xFFFC) == 0 && n != IA32_CS && n != IA32_SS) {
      S.seg[n] = {0, 0, false};  // the null selector
      return;
    }
    S.seg[n] = read_descriptor(selector);
    return;
  }
  // Real mode changes only the base: a limit and size loaded under PE stay
  // (unreal mode). CS and SS loads return to 16-bit code and stack.
  S.seg[n].base = static_cast<uint32_t>(selector) << 4;
  if (n == IA32_CS || n == IA32_SS) S.seg[n].big = false;
}

void load_cs_real(uint16_t selector) {
  // Interrupt entry comes here instead of load_segment, so CS gets a paragraph base even while PE
  // is set. The cached limit is left as it was.
  S.cs = selector;
  S.seg[IA32_CS].base = static_cast<uint32_t>(selector) << 4;
  S.seg[IA32_CS].big = false;
}

void raise(int vector, uint32_t return_eip) {
  // Charged ahead of the entry, so the clocks are already taken when the vector reads and stack
  // writes reach the host.
  charge(ia32_cycles::kInterruptEntry);
  enter_vector(vector, static_cast<uint16_t>(return_eip));
}

// Returns to the current EIP, unlike the divide faults, which hand raise the start of their
// instruction. No clocks are charged here.
void software_interrupt(int vector) { enter_vector(vector, static_cast<uint16_t>(S.eip)); }

void load_flags_from_program(uint32_t value, bool dword) {
  // IF is sampled before the load because only a change from 0 to 1 ends the slice, which gives
  // the host a chance to deliver a waiting interrupt.
  const bool was_enabled = S.eflags & IA32_IF;
  // POPF keeps VM and RF; in real mode IOPL and NT load.
  constexpr uint32_t kLoadable = 0x7FD5;
  uint32_t keep = dword ? (S.eflags & IA32_VM) : (S.eflags & 0xFFFF0000u & ~IA32_RF);
  // The mask drops bits 1, 3, 5 and 15 of the value, and bit 1 is then forced on: 0xFFFF loads as
  // 0x7FD7 in the low half.
  S.eflags = keep | (value & kLoadable) | kFlagsAlwaysOne;
  if (!was_enabled && (S.eflags & IA32_IF)) end_slice();
}

}  // namespace ia32_internal

void ia32_initialize() {
  build_flag_table();
  // Callbacks set earlier are lost here, so a host installs its own after this call. ia32_reset
  // leaves them in place.
  host = kDefaults;
  std::memset(&ia32_state, 0, sizeof ia32_state);
  ia32_reset();
}

void ia32_reset() {
  // Clears the clock counters along with the registers, so the running clock total also starts
  // again.
  std::memset(&ia32_state, 0, sizeof ia32_state);
  S.eflags = kFlagsAlwaysOne;
  for (auto& s : S.seg) s = {0, kRealSegmentLimit, false};
  S.cs = kResetSegment;
  // Together with EIP this puts the first fetch at linear 0xFFFF0.
  S.seg[IA32_CS].base = static_cast<uint32_t>(kResetSegment) << 4;
  S.eip = kResetIp;
  S.gdtr.limit = S.idtr.limit = 0xFFFF;
  S.idtr.limit = 0x3FF;
  S.a20_mask = IA32_A20_OFF;
}

void ia32_set_host_callbacks(const IA32HostCallbacks* callbacks) {
  // Each call starts from the defaults, so entries from an earlier record don't survive, and a
  // null record just restores the defaults.
  host = kDefaults;
  if (!callbacks) return;
  if (callbacks->read8) host.read8 = callbacks->read8;
  if (callbacks->read16) host.read16 = callbacks->read16;
  if (callbacks->read32) host.read32 = callbacks->read32;
  if (callbacks->write8) host.write8 = callbacks->write8;
  if (callbacks->write16) host.write16 = callbacks->write16;
  if (callbacks->write32) host.write32 = callbacks->write32;
  if (callbacks->in8) host.in8 = callbacks->in8;
  if (callbacks->in16) host.in16 = callbacks->in16;
  if (callbacks->in32) host.in32 = callbacks->in32;
  if (callbacks->out8) host.out8 = callbacks->out8;
  if (callbacks->out16) host.out16 = callbacks->out16;
  if (callbacks->out32) host.out32 = callbacks->out32;
  if (callbacks->bios_hook) host.bios_hook = callbacks->bios_hook;
}

int32_t ia32_execute(int32_t n) {
  if (n <= 0) return 0;
  cpu_slice::open(S, n);
  while (S.clocks_left > 0) ia32_step();
  return cpu_slice::close(S, n);
}

int64_t ia32_clocks64() { return cpu_slice::clocks64(S); }
// Keeps the low 32 bits, so the value wraps; callers should compare two readings by their unsigned
// difference.
int32_t ia32_clocks() { return static_cast<int32_t>(static_cast<uint32_t>(ia32_clocks64())); }

uint16_t ia32_flags() { return flags_image(); }

void ia32_load_flags(uint16_t image) {
  const bool was_enabled = S.eflags & IA32_IF;
  // Only bits 0 to 11 come from the image. IOPL, NT and bit 15 are cleared, and the upper half of
  // EFLAGS is kept.
  S.eflags = (S.eflags & 0xFFFF0000u) | (image & 0x0FFFu) | kFlagsAlwaysOne;
  if (!was_enabled && (S.eflags & IA32_IF) && S.clocks_left > 0) end_slice();
}

void ia32_interrupt(int vector) {
  // Must come before the entry, which takes EIP as the return address. IF is not tested here, so
  // the caller decides whether the interrupt may be delivered.
  step_past_hlt();
  enter_vector(vector, static_cast<uint16_t>(S.eip));
  charge(ia32_cycles::kInterruptEntry);
}

void ia32_interrupt_far(uint16_t segment, uint16_t offset) {
  step_past_hlt();
  // The handler address comes from the caller, so the vector table is not read.
  enter(segment, offset, static_cast<uint16_t>(S.eip));
  charge(ia32_cycles::kInterruptEntry);
}

void ia32_push16(uint16_t value) {
  // Only SP moves and the upper half of ESP is kept: SP = 0 wraps to 0xFFFE. The 16-bit form is
  // used whatever stack size SS has cached.
  S.esp = (S.esp & 0xFFFF0000u) | static_cast<uint16_t>(S.esp - 2);
  host.write16((S.seg[IA32_SS].base + (S.esp & 0xFFFF)) & S.a20_mask, value);
}

uint32_t ia32_cs_base() { return S.seg[IA32_CS].base; }
uint32_t ia32_a20_mask() { return S.a20_mask; }
void ia32_set_a20_mask(uint32_t mask) { S.a20_mask = mask; }

// These pass the address to the callback as it is, without the A20 mask.
uint8_t ia32_host_read8(uint32_t a) { return host.read8(a); }
uint16_t ia32_host_read16(uint32_t a) { return host.read16(a); }
uint32_t ia32_host_read32(uint32_t a) { return host.read32(a); }
void ia32_host_write8(uint32_t a, uint8_t v) { host.write8(a, v); }
void ia32_host_write16(uint32_t a, uint16_t v) { host.write16(a, v); }
void ia32_host_write32(uint32_t a, uint32_t v) { host.write32(a, v); }
