// What the FM-7 sound drivers share: the title's own 6809 program runs on the
// machine's 64 KB main memory, the I/O page from the board's first handler
// address up answered by the board's Read and Write, and the IRQ taken by
// the acknowledge of the remembered line.
//
// A board derived from Fm7Board<Board> keeps its instance in the base's
// `instance_`, gives `uint8_t Read(uint16_t)` and `void Write(uint16_t,
// uint8_t)` (the base is its friend) and starts its processor in Open with
// StartFm7Cpu. The S98 log it opens in `s98_` is closed and deleted with it.
#pragma once
#include <cstdint>
#include <memory>

#include "cpu/env/cpumem.h"
#include "drivers/base/board_sound_driver.h"

class S98Writer;

// The 6809 on `ram`: fetched everywhere, read and written below `io_start`,
// the handlers from `io_start` to the top.
void MapFm7Memory(uint8_t* ram, uint16_t io_start, cpumem_read_handler read, cpumem_write_handler write);
// The 6809's own interrupt entry (m6809_info) with `ack`.
void InitFm7Cpu(ssBoardCpu& cpu, cpu_irq_callback ack);
// The log closed and deleted (null: nothing).
void CloseFm7Log(S98Writer* log);

template <typename Board>
class Fm7Board : public ssBoardDriver {
 public:
  static constexpr uint32_t kMemorySize = 0x10000;

  // The I/O page's handlers and the acknowledge (also reached by the tests).
  static uint32_t ReadIo(uint32_t address) {
    return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0xFF;
  }
  static void WriteIo(uint32_t address, uint32_t value) {
    if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
  }
  static int AcknowledgeIrq(int line) { return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0; }

  const uint8_t* GetRam() const { return ram_.get(); }

 protected:
  explicit Fm7Board(double cpu_clock) : ssBoardDriver(cpu_clock), ram_(new uint8_t[kMemorySize]()) {}
  ~Fm7Board() override {
    CloseFm7Log(s98_);
    instance_ = nullptr;
  }

  // The processor started on the main memory: lines forgotten, the 6809
  // initialised with the acknowledge, the map, reset.
  void StartFm7Cpu(uint16_t io_start) {
    cpu_.ForgetLines();
    InitFm7Cpu(cpu_, &Fm7Board::AcknowledgeIrq);
    MapFm7Memory(ram_.get(), io_start, &Fm7Board::ReadIo, &Fm7Board::WriteIo);
    StartCpu();
  }

  // The board the 6809's handlers reach (one board plays at a time).
  static inline Board* instance_ = nullptr;
  std::unique_ptr<uint8_t[]> ram_;  // the 64 KB main memory
  S98Writer* s98_ = nullptr;
};
