// The NES player's 6502: an NMOS 6502 without decimal arithmetic, as in the
// NES processor, stepped instruction by instruction against a cycle budget.
// It is the engine's own interpreter (not a core of the processor kit): the
// player calls it directly and sets its registers in the context.
//
// Particulars of this interpreter:
// - ADC and SBC are binary whatever the D flag holds.
// - Indexed reads (abs,X / abs,Y of ORA AND EOR ADC LDA CMP SBC, LDY abs,X,
//   LDX abs,Y) spend an extra cycle when their operand bytes straddle a page
//   (the low byte of the instruction's address + 1 is 0xFF), and (zp),Y reads
//   of the same group when the low byte of the effective address is 0xFF; not
//   on page crossings of the effective address. Stores and read-modify-write
//   instructions never add one.
// - BRK only raises a request (and skips its padding byte); the push and the
//   jump through 0xFFFE happen when the request is served before the next
//   instruction. The opcode itself counts 0 cycles, the service 7.
// - The 105 undocumented opcodes do nothing but spend their base count, and
//   take one byte.
// - The run ends early when the program counter reaches the trap address.
//
// Memory: sixteen 4 KB pages, each with one read and one write operation.
// Installing the first record of a page makes its operation the page's
// (serving every address of the page without a range check); a second record
// puts the page behind a range dispatcher that tries the page's records, the
// most recently installed first. A record serves addresses of one page only:
// tables list one record per 4 KB page.
#pragma once

#include <cstdint>

using NsfReadFn = uint8_t (*)(uint32_t address);
using NsfWriteFn = void (*)(uint32_t address, uint8_t value);

// One address range of a page; `read` is used by read tables, `write` by write
// tables. A table ends with a record whose operation is null.
struct NsfMemoryHandler {
  uint32_t first;  // first address served
  uint32_t last;   // last address served (inclusive), on the same page
  NsfReadFn read;
  NsfWriteFn write;
  NsfMemoryHandler* link;  // next record of the same page
};

// Status flags.
inline constexpr uint32_t NSF_FLAG_C = 0x01;
inline constexpr uint32_t NSF_FLAG_Z = 0x02;
inline constexpr uint32_t NSF_FLAG_I = 0x04;
inline constexpr uint32_t NSF_FLAG_D = 0x08;
inline constexpr uint32_t NSF_FLAG_B = 0x10;
inline constexpr uint32_t NSF_FLAG_U = 0x20;  // always pushed as 1
inline constexpr uint32_t NSF_FLAG_V = 0x40;
inline constexpr uint32_t NSF_FLAG_N = 0x80;

// Pending requests.
inline constexpr uint32_t NSF_REQUEST_RESET = 0x01;
inline constexpr uint32_t NSF_REQUEST_BRK = 0x08;
inline constexpr uint32_t NSF_REQUEST_IRQ = 0x10;

// The processor context (one per process). The first six words are what the
// register view shows.
struct NsfCpu {
  uint32_t a;         // 0-255
  uint32_t p;         // status flags
  uint32_t x;         // 0-255
  uint32_t y;         // 0-255
  uint32_t s;         // 0-255, the stack is 0x0100 + S
  uint32_t pc;        // 0-0xFFFF
  uint32_t requests;  // NSF_REQUEST_* bits
  uint32_t cycles;    // spent beyond the start of the current budget
  uint32_t opcode;    // the opcode being executed
  NsfReadFn read[16];
  NsfWriteFn write[16];
};

// ---- run.cpp: execute loop, requests, trap

extern NsfCpu nsf_cpu_context;
inline NsfCpu& nsf_cpu() { return nsf_cpu_context; }
// The address at which a run stops (compared after every instruction).
void nsf_cpu_set_trap(uint32_t address);
uint32_t nsf_cpu_trap();
// Runs until the budget is spent (0; the excess is carried into the next run)
// or the program counter reaches the trap (1; the rest of the budget is
// dropped). A budget already spent at entry runs nothing.
int nsf_cpu_run(uint32_t budget);
void nsf_cpu_raise_irq();
// One cycle charged to the processor, then a read through the bus (the APU's
// sample fetch).
uint8_t nsf_cpu_dma_read(uint32_t address);

// ---- bus.cpp: pages and their handlers

// Every page reads 0 and ignores writes; all range lists emptied.
void nsf_cpu_clear_handlers();
void nsf_cpu_add_read_handlers(NsfMemoryHandler* table);
void nsf_cpu_add_write_handlers(NsfMemoryHandler* table);

inline uint8_t nsf_cpu_read(uint32_t address) {
  return nsf_cpu().read[(address >> 12) & 15](address & 0xFFFF);
}
inline void nsf_cpu_write(uint32_t address, uint8_t value) {
  nsf_cpu().write[(address >> 12) & 15](address & 0xFFFF, value);
}
