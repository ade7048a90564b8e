// The execute loop: requests are served at instruction boundaries, then one
// instruction runs, then the program counter is compared with the trap.
#include "players/nesgb/cpu/core.h"

NsfCpu nsf_cpu_context{};

namespace nsf6502 {

namespace {

uint32_t trap = 0xFFFF;

constexpr uint32_t kInterruptCycles = 7;

// Pushes the return address and the status, sets I and jumps through the
// IRQ/BRK vector.
void enter_interrupt(uint8_t pushed_status) {
  push16(cpu.pc);
  push(pushed_status);
  cpu.p |= NSF_FLAG_I;
  cpu.pc = read_vector(kVectorIrq);
  cpu.cycles += kInterruptCycles;
}

// Serves the pending requests in order: reset, BRK, IRQ (only with I clear).
// False when a reset was served: no instruction runs in that pass.
bool serve_requests() {
  if (cpu.requests & NSF_REQUEST_RESET) {
    cpu.a = cpu.x = cpu.y = 0;
    cpu.s = 0xFF;
    cpu.p = NSF_FLAG_U | NSF_FLAG_I | NSF_FLAG_Z;  // 0x26
    cpu.requests = 0;
    cpu.cycles += kInterruptCycles;
    return false;
  }
  if (cpu.requests & NSF_REQUEST_BRK) {
    cpu.requests &= ~NSF_REQUEST_BRK;
    enter_interrupt(static_cast<uint8_t>(cpu.p | NSF_FLAG_B | NSF_FLAG_U));
  }
  if ((cpu.requests & NSF_REQUEST_IRQ) && !(cpu.p & NSF_FLAG_I)) {
    cpu.requests &= ~NSF_REQUEST_IRQ;
    enter_interrupt(static_cast<uint8_t>((cpu.p & ~NSF_FLAG_B) | NSF_FLAG_U));
  }
  return true;
}

void execute_one() {
  cpu.opcode = fetch();
  cpu.cycles += base_cycles[cpu.opcode];
  ops[cpu.opcode]();
}

}  // namespace

}  // namespace nsf6502

using namespace nsf6502;

void nsf_cpu_set_trap(uint32_t address) { trap = address & 0xFFFF; }
uint32_t nsf_cpu_trap() { return trap; }

int nsf_cpu_run(uint32_t budget) {
  if (cpu.cycles >= budget) {
    cpu.cycles -= budget;
    return 0;
  }
  do {
    if (!cpu.requests || serve_requests()) execute_one();
    if (cpu.pc == trap) {
      cpu.cycles = 0;
      return 1;
    }
  } while (cpu.cycles < budget);
  cpu.cycles -= budget;
  return 0;
}

void nsf_cpu_raise_irq() { cpu.requests |= NSF_REQUEST_IRQ; }

uint8_t nsf_cpu_dma_read(uint32_t address) {
  cpu.cycles += 1;
  return nsf_cpu_read(address);
}
