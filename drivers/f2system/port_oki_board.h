// The sound board Cross Pang (crospang_driver) and Dragon Bowl
// (drivers/nics) share: a Z80 whose program fills the address space up to
// 2 KB of RAM, an FM chip and an MSM6295 over a 256 KB sample ROM, all on
// I/O ports. The boards differ in the FM chip, the clocks and how a code
// reaches the program.
//
// A board derives as `class Board : public PortOkiBoardOf<Board>`, declares
// the base its friend and gives `uint8_t ReadPort(int port)` and
// `void WritePort(int port, uint8_t value)` for its chips and latch (the
// base keeps every byte written in `ports_` after WritePort), and a
// `kStopCode` that Stop plays.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssMemoryDump;
class ssMSM6295;

class PortOkiBoard : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x800;
  static constexpr int kPcmSize = 0x40000;
  static constexpr int kViewSize = 512;

  // State, for the tests.
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssMSM6295* GetOki() const { return oki_; }
  ssMemoryDump* GetView() const { return view_; }

 protected:
  using PortRead = uint8_t (*)(uint16_t);
  using PortWrite = void (*)(uint16_t, uint8_t);

  // The program shows at 0x0000 up to `ram_start`, the RAM from there. The
  // sample ROM reads as ADPCM silence until a file fills it.
  PortOkiBoard(double cpu_clock, uint16_t ram_start);
  // The MSM6295 and the memory view, made after the board's FM chip.
  void CreateSampleChips();
  // Loads the program and the samples (items go to their offset and stop at
  // the end of their region; a missing file leaves its region as it is) and
  // starts the processor over the board's map and ports.
  bool LoadAndStart(ssIfDriverConfig* config, int (*acknowledge)(int), PortRead read, PortWrite write);
  // After the FM chip: the MSM6295 at `rate`, the panel's view of the RAM,
  // then the program's first steps.
  void StartSamplesAndBoot(int rate, int pcm_mix);
  // The acknowledge cycle: the vector on the bus.
  int AcknowledgeVector(int line) { return cpu_.AcknowledgeHold(line, vector_); }

  ssMSM6295* oki_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  uint8_t vector_ = 0xFF;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};  // the last byte written to each port
  uint8_t pcm_[kPcmSize];

 private:
  uint16_t ram_start_;
};

template <class Board>
class PortOkiBoardOf : public PortOkiBoard {
 public:
  static Board* Instance() { return instance_; }
  bool Stop() override { return Play(Board::kStopCode); }

  // The processor's port accesses (the low byte names the port) and its
  // interrupt acknowledge, given to the live board.
  static uint8_t PortRead(uint16_t port) {
    Board* d = instance_;
    if (!d) return 0xFF;
    return d->ReadPort(port & 0xFF);
  }
  static void PortWrite(uint16_t port, uint8_t value) {
    Board* d = instance_;
    if (!d) return;
    const int p = port & 0xFF;
    d->WritePort(p, value);
    d->ports_[p] = value;
  }
  static int AcknowledgeIrq(int line) {
    Board* d = instance_;
    if (!d) return 0xFF;
    return d->AcknowledgeVector(line);
  }

 protected:
  using PortOkiBoard::PortOkiBoard;
  // PortOkiBoard::LoadAndStart on this board's handlers.
  bool LoadAndStart(ssIfDriverConfig* config) {
    return PortOkiBoard::LoadAndStart(config, &AcknowledgeIrq, &PortRead, &PortWrite);
  }

  // The board the processor's handlers reach (one board plays at a time).
  static inline Board* instance_ = nullptr;
};
