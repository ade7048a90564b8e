// What the Z80 sound boards share (the Taito, Jaleco, Tehkan and Toaplan
// ones among them): the processor's map as rows of data, and a base for the
// boards whose Z80 takes its interrupts by the hold acknowledge with a
// vector the board sets before raising the line.
//
// A board derived from Z80VectorBoard<Board> keeps its instance in the base's
// `instance_` (the factory and the handlers reach it there), names the vector
// its next interrupt answers in `vector_`, and starts its processor in Open
// with StartZ80 on its map rows. What differs from board to board (regions,
// chips, latch and timers) stays in the board's own file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cpu/env/cpumem.h"
#include "drivers/base/board_sound_driver.h"

// One row of a Z80 map: `memory` (its first byte at `start`) behind the
// accesses named in `access`, and the handlers installed over the range.
// The rows are applied in order; within a row the fetch, read and write
// pages are mapped first, then the read and write handlers installed.
struct Z80MapRow {
  enum Access : uint8_t {
    kNone = 0,
    kFetch = 1,
    kRead = 2,
    kWrite = 4,
    kRom = kFetch | kRead,
    kData = kRead | kWrite,
    kRam = kFetch | kRead | kWrite,
  };
  uint16_t start;
  uint16_t end;
  uint8_t access;
  uint8_t* memory = nullptr;
  cpumem_read_handler read = nullptr;
  cpumem_write_handler write = nullptr;
};

// The map of a Z80's 16-bit bus: the bus set up, the rows applied, the port
// handlers set when given, the map finished.
void MapZ80(const Z80MapRow* rows, size_t count, cpumem_port_read_handler port_read = nullptr,
            cpumem_port_write_handler port_write = nullptr);

// The Z80's own interrupt entry (z80_info), for StartZ80.
void InitZ80(ssBoardCpu& cpu, cpu_irq_callback ack);

template <typename Board>
class Z80VectorBoard : public ssBoardDriver {
 protected:
  explicit Z80VectorBoard(double cpu_clock) : ssBoardDriver(cpu_clock) {}

  // The processor started: `vector` for the first interrupt, Z80 init with
  // the hold acknowledge, the map of `rows`, reset.
  void StartZ80(const Z80MapRow* rows, size_t count, int vector = 0xFF,
                cpumem_port_read_handler port_read = nullptr, cpumem_port_write_handler port_write = nullptr) {
    vector_ = vector;
    InitZ80(this->cpu_, &Z80VectorBoard::AcknowledgeIrq);
    MapZ80(rows, count, port_read, port_write);
    this->cpu_.Reset();
    this->opened_ = true;
  }
  template <size_t N>
  void StartZ80(const Z80MapRow (&rows)[N], int vector = 0xFF, cpumem_port_read_handler port_read = nullptr,
                cpumem_port_write_handler port_write = nullptr) {
    StartZ80(rows, N, vector, port_read, port_write);
  }

  // The hold acknowledge: a held line cleared, `vector_` answered.
  static int AcknowledgeIrq(int line) {
    return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
  }

  // The board the Z80's handlers reach (one board plays at a time).
  static inline Board* instance_ = nullptr;
  int vector_ = 0xFF;
};
