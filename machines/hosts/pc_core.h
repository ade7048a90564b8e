// The processor under a PC machine host, as the operations the host's run
// loop, controllers, counters and request mailbox, the DOS start-up and
// the players' boot code need of it: the 80286, its V30 variant, or the
// IA-32 core. Each core is one global machine; a host keeps a pointer to
// the table of the core it runs.
#pragma once

#include <cstdint>

struct PcCore {
  // Segment registers in ModR/M order, the same on every core.
  enum Segment : int { ES = 0, CS = 1, SS = 2, DS = 3 };

  void (*reset)();
  // As the core's execute: n clocks granted, the clocks accounted returned.
  int32_t (*execute)(int32_t clocks);
  // The running clock count (wraps at 32 bits).
  int32_t (*clocks)();
  bool (*interrupts_enabled)();
  // Real-mode entry through the vector table, or at segment:offset.
  void (*interrupt)(int vector);
  void (*interrupt_far)(uint16_t segment, uint16_t offset);
  // Clocks taken from the current slice (a wait port), or the rest of it.
  void (*charge)(int32_t clocks);
  void (*end_slice)();

  // Sixteen-bit register views (the low halves on the IA-32 core).
  uint16_t (*segment)(int n);
  // A real-mode segment load: the selector and its base.
  void (*load_segment)(int n, uint16_t value);
  uint16_t (*ip)();
  void (*set_ip)(uint16_t value);
  uint16_t (*sp)();
  void (*set_sp)(uint16_t value);
  // After segment registers were written directly: every base follows its
  // selector again.
  void (*reload_bases)();
  // The core's register block and its size, for the debugger's view.
  const uint8_t* (*state)();
};

// The 80286 and the V30 (machines/hosts/pch.cpp), the IA-32 core
// (machines/hosts/pch21.cpp).
extern const PcCore kI286Core;
extern const PcCore kV30Core;
extern const PcCore kIa32Core;
