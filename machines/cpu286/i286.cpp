// The frame of the 80286 core: state, host callbacks and their defaults,
// initialisation, reset, the execute loop and its clock accounting,
// interrupt and exception entry, FLAGS loads and the selector-base rule.
#include <cstring>

#include "machines/cpu286/core.h"
#include "machines/cpu286/i286.h"

I286State i286_state{};

using namespace i286_internal;

namespace {

// Vector table entries are 4 bytes: offset, then segment.
constexpr uint32_t kVectorSize = 4;
constexpr int kInterruptClocks = 20;
constexpr uint8_t kHlt = 0xF4;
constexpr uint32_t kResetSegment = 0xF000;
constexpr uint16_t kResetIp = 0xFFF0;

// ---- Default callbacks: open bus reads 0xFF, writes vanish; the word forms
// call whatever byte callback is in force.

uint8_t default_read8(uint32_t) { return 0xFF; }
uint16_t default_read16(uint32_t a) {
  const uint8_t lo = S.host.read8(a);
  return static_cast<uint16_t>(lo | S.host.read8(a + 1) << 8);
}
void default_write8(uint32_t, uint8_t) {}
void default_write16(uint32_t a, uint16_t v) {
  S.host.write8(a, static_cast<uint8_t>(v));
  S.host.write8(a + 1, static_cast<uint8_t>(v >> 8));
}
uint8_t default_in8(uint32_t) { return 0xFF; }
uint16_t default_in16(uint32_t port) {
  const uint8_t lo = S.host.in8(port);
  return static_cast<uint16_t>(lo | S.host.in8(port + 1) << 8);
}
void default_out8(uint32_t, uint8_t) {}
void default_out16(uint32_t port, uint16_t v) {
  S.host.out8(port, static_cast<uint8_t>(v));
  S.host.out8(port + 1, static_cast<uint8_t>(v >> 8));
}
uint32_t default_bios_hook(uint32_t) { return 0; }

constexpr I286HostCallbacks kDefaults = {
    default_read8, default_read16, default_write8, default_write16, default_in8,
    default_in16,  default_out8,   default_out16,  default_bios_hook,
};

// Pushes FLAGS, CS and the return offset and masks TF and IF.
void push_frame(uint16_t return_ip) {
  push(flags_image());
  push(S.cs);
  push(return_ip);
  S.flags &= static_cast<uint16_t>(~(I286_TF | I286_IF));
}

// Enters through the real-mode vector table at linear 0 (IDTR is never
// consulted), after the pushes, and charges the entry.
void enter_vector(int vector, uint16_t return_ip) {
  const uint32_t entry = static_cast<uint32_t>(vector & 0xFF) * kVectorSize;
  push_frame(return_ip);
  S.ip = read16(entry);
  load_cs_real(read16(entry + 2));
  charge(kInterruptClocks);
}

// An interrupt taken while the processor waits on HLT returns past it.
void step_past_hlt() {
  if (read8(S.cs_base + S.ip) == kHlt) ++S.ip;
}

}  // namespace

void i286_initialize() {
  build_tables();
  std::memset(&i286_state, 0, sizeof i286_state);
  i286_state.host = kDefaults;
}

void i286_internal::reset_state(uint16_t flags) {
  const I286HostCallbacks host = S.host;
  std::memset(&i286_state, 0, sizeof i286_state);
  S.host = host;
  S.cs = kResetSegment;
  S.cs_base = kResetSegment << 4;
  S.ip = kResetIp;
  S.flags = flags;
}

void i286_reset() { reset_state(0); }

void i286_set_host_callbacks(const I286HostCallbacks* callbacks) {
  S.host = kDefaults;
  if (!callbacks) return;
  if (callbacks->read8) S.host.read8 = callbacks->read8;
  if (callbacks->read16) S.host.read16 = callbacks->read16;
  if (callbacks->write8) S.host.write8 = callbacks->write8;
  if (callbacks->write16) S.host.write16 = callbacks->write16;
  if (callbacks->in8) S.host.in8 = callbacks->in8;
  if (callbacks->in16) S.host.in16 = callbacks->in16;
  if (callbacks->out8) S.host.out8 = callbacks->out8;
  if (callbacks->out16) S.host.out16 = callbacks->out16;
  if (callbacks->bios_hook) S.host.bios_hook = callbacks->bios_hook;
}

int32_t i286_execute(int32_t n) { return i286_internal::execute_with(i286_op_table, n); }

int32_t i286_internal::execute_with(const i286_table& table, int32_t n) {
  if (n <= 0) return 0;
  cpu_slice::open(S, n);
  while (S.clocks_left > 0) table[fetch8()]();
  return cpu_slice::close(S, n);
}

int64_t i286_clocks64() { return cpu_slice::clocks64(S); }

int32_t i286_clocks() { return static_cast<int32_t>(static_cast<uint32_t>(i286_clocks64())); }

void i286_interrupt(int vector) {
  step_past_hlt();
  enter_vector(vector, S.ip);
}

void i286_interrupt_far(uint16_t segment, uint16_t offset) {
  step_past_hlt();
  push_frame(S.ip);
  load_cs_real(segment);
  S.ip = offset;
  charge(kInterruptClocks);
}

void i286_exception(int vector, uint16_t return_ip) { enter_vector(vector, return_ip); }

void i286_load_flags(uint16_t image) {
  const bool was_enabled = S.flags & I286_IF;
  S.overflow = image & I286_OF;
  S.flags = image & 0x07FF;
  // Interrupts became enabled: end the slice so the host can deliver one.
  if (!was_enabled && (S.flags & I286_IF)) cpu_slice::end(S);
}

uint32_t i286_selector_base(uint16_t selector) {
  // TI (bit 2) picks the LDT; the descriptor's base is bytes 2-4.
  const uint32_t table = (selector & 4) ? S.ldt_base : S.gdtr_base;
  const uint32_t descriptor = table + (selector & 0xFFF8u);
  return read16(descriptor + 2) | static_cast<uint32_t>(read8(descriptor + 4)) << 16;
}
