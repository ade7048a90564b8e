// The LR35902 interpreter of the Game Boy player: the Sharp LR35902's
// instruction set (the Z80-like base set with the Game Boy's own loads, LDH,
// SWAP, the stack-pointer arithmetic and the CB-prefixed set) with the
// player's cycle model, interrupt mode and HALT. Table-driven: a four-byte
// descriptor per opcode (operation, destination, source, argument) and a
// table of internal cycles.
//
// Cycle model: every memory access costs 4 cycles (opcode fetch, each
// operand byte, each data read and write; a push is two writes, a pop two
// reads), and each instruction adds the internal cycles of its table entry;
// a taken conditional JP, JR or CALL adds 1 more.
//
// Interrupt mode 4 (the player's): the vectors are handler addresses, and a
// "both-mode" request (bit 0x40, set by the player's events) makes the
// dispatch write two stubs into video RAM that call the play routine after
// the image's own handler has returned.
//
// With a page table (`pages`) the bus's memory is read and written directly
// and only its I/O pages reach handlers, and idle loops are passed over in
// whole steps (Lr35902Loop below).
#pragma once

#include <cstddef>
#include <cstdint>

struct GbsEventList;

// Flags as the interpreter keeps them (register view, byte 6).
inline constexpr uint8_t LR_FLAG_Z = 0x40;
inline constexpr uint8_t LR_FLAG_H = 0x10;
inline constexpr uint8_t LR_FLAG_N = 0x02;
inline constexpr uint8_t LR_FLAG_C = 0x01;

inline constexpr uint8_t LR_MODE_STANDARD = 3;
inline constexpr uint8_t LR_MODE_PLAYER = 4;
inline constexpr uint8_t LR_BOTH_REQUEST = 0x40;
inline constexpr uint32_t LR_STUB_B = 0x9FD0;  // after the image's handler: save, call play
inline constexpr uint32_t LR_STUB_A = 0x9FDF;
inline constexpr uint32_t LR_STUB_RETI = 0x9FF2;

// One 4 KB page of the bus as the interpreter reads it directly: memory
// through `read` (or open bus, 0xFF, without one), a handler where
// `read_handler` is set (it wins over `read`); writes likewise.
struct Lr35902Page {
  const uint8_t* read;
  uint8_t (*read_handler)(uint32_t address);
  uint8_t* write;
  void (*write_handler)(uint32_t address, uint8_t value);
};

// An idle loop the interpreter found, passed over in whole steps. A program
// waiting for its interrupt spins in a short loop (EI; HALT; JR back, where
// an interrupt bit that is requested but not enabled keeps ending the
// HALT). While nothing outside the processor acts, every turn of such a
// loop does what the turn before did, so the steps up to the next event or
// the end of the run are counted at once. That is exact when a turn
//   - writes nothing and reads only plain memory (no handler), the same
//     bytes each time (they are checked again before every pass);
//   - lets no event fall due, takes no interrupt and does not skip a HALT;
//   - comes back to its backward jump with every register, latch and
//     pending bit as it was.
// The registers are kept at every step's end (after the interrupt check),
// so that a pass may end on any step of the turn, as the run would have.
inline constexpr int LR_LOOP_STEPS = 8;
inline constexpr int LR_LOOP_READS = 24;
inline constexpr int LR_LOOP_PAGES = 4;
inline constexpr int LR_RECORD_BYTES = 0x24;  // b .. pc of the register record

struct Lr35902Loop {
  uint8_t mode;     // LR_LOOP_* below
  uint8_t steps;    // steps of the turn (recorded so far, while recording)
  uint8_t reads;
  uint8_t rest;     // backward jumps to let go by before recording again
  uint8_t spoiled;  // since the last step's end: a write, a handler, an event
  uint8_t back;     // the step took a backward jump
  uint8_t parked;   // the last run ended in the found loop, on step end `end`
  uint8_t end;
  uint32_t target;  // the loop's first step, where its backward jump goes
  uint32_t turn;    // cycles of a whole turn
  uint32_t step_cycles[LR_LOOP_STEPS + 1];  // [i]: the step that ends at step end i (end 0 = end steps)
  uint8_t record[LR_LOOP_STEPS][LR_RECORD_BYTES];
  uint8_t both_request[LR_LOOP_STEPS];
  uint16_t pc[LR_LOOP_STEPS];
  // The bytes a turn reads, and the pages they lie in with the memory each
  // was mapped to.
  const uint8_t* read_at[LR_LOOP_READS];
  uint8_t read_value[LR_LOOP_READS];
  uint8_t page_count;
  uint8_t page[LR_LOOP_PAGES];
  const uint8_t* page_memory[LR_LOOP_PAGES];
};
inline constexpr uint8_t LR_LOOP_IDLE = 0;
inline constexpr uint8_t LR_LOOP_RECORDING = 1;
inline constexpr uint8_t LR_LOOP_FOUND = 2;

struct Lr35902State {
  // The first 256 bytes are the register view's record.
  uint8_t b, c, d, e, h, l, f, a;  // 0-7
  uint8_t reserved08[7];
  uint8_t ime1;            // 0x0F
  uint8_t ime2;            // 0x10
  uint8_t interrupt_mode;  // 0x11
  uint8_t reserved12;
  uint8_t pending;         // 0x13: IF bits
  uint8_t halted;          // 0x14
  uint8_t extra_cycles;    // 0x15: per instruction
  uint8_t access_cycles;   // 0x16: per memory access
  uint8_t reserved17[3];
  uint8_t enable_mask;     // 0x1A: IE AND 5
  uint8_t reserved1b;
  uint32_t sp;             // 0x1C
  uint32_t pc;             // 0x20
  uint8_t reserved24[0x100 - 0x24];

  uint32_t cycles;         // of the current run
  uint32_t vectors[5];     // vertical blank, LCD status, timer, serial, joypad
  uint32_t rst_base;
  uint32_t both_play;      // the both-mode play address
  uint8_t both_request;
  uint8_t clear_dispatched;  // the dispatched IF bit is cleared
  uint8_t (*read)(uint32_t address);
  void (*write)(uint32_t address, uint8_t value);
  GbsEventList* events;
  // The bus as pages (null: every access through `read` and `write`, and no
  // loop is passed over).
  const Lr35902Page* pages;
  Lr35902Loop loop;
};
static_assert(offsetof(Lr35902State, ime1) == 0x0F);
static_assert(offsetof(Lr35902State, pending) == 0x13);
static_assert(offsetof(Lr35902State, enable_mask) == 0x1A);
static_assert(offsetof(Lr35902State, sp) == 0x1C);
static_assert(offsetof(Lr35902State, pc) == 0x20);
static_assert(offsetof(Lr35902State, cycles) == 0x100);

// Clears every register, latch, pending bit and counter; interrupt mode 3,
// no extra cycles, 4 cycles per access. The bus, its pages and the event
// list are kept.
void lr35902_setup(Lr35902State* state);
// Runs whole instructions until the run's counter reaches `cycles` (0 runs
// nothing) and returns it; it may pass the request by the last instruction.
// Idle loops are passed over while cpu_loop::enabled (cpu/kit/loop_watch.h).
uint32_t lr35902_run(Lr35902State* state, uint32_t cycles);
// Memory the processor reads was written from outside it (between runs):
// a run that ended in a found loop checks the loop's bytes again before it
// takes the loop up.
void lr35902_memory_changed(Lr35902State* state);
// Internal cycles of an opcode (prefix 0) or a CB opcode (prefix 0xCB).
int lr35902_internal_cycles(int prefix, int opcode);
