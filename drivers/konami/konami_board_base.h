// The frame of the Konami sound boards whose processor sees a 64 KB image:
// the image, the port array, the vector byte the interrupt acknowledge
// hands over, and the processor's memory handlers that pass each access to
// the live board's Read and Write.
//
// A board derives as `class Board : public ssKonamiBoard<Board>` (the
// second argument names what a read gives while no board is live, 0xFF by
// default; the third how the processor's acknowledge answers), keeps
// `static Board* Instance()`, declares the base its friend and gives
// `uint8_t Read(uint16_t)` and `void Write(uint16_t, uint8_t)`. Its Open
// installs ReadHandler/WriteHandler over its chips' addresses and
// AcknowledgeIrq as the processor's acknowledge.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/konami/konami_board.h"

// How AcknowledgeIrq answers: kHold clears a held line and gives the board's
// vector byte (0xFF without a board), as the Z80 boards' Init takes it;
// kRemembered clears the line the board remembers and gives 0, as the 6809
// boards' InitWithAck takes it.
enum class ssKonamiAck { kHold, kRemembered };

template <class Board, uint32_t kOpenBus = 0xFF, ssKonamiAck kAck = ssKonamiAck::kHold>
class ssKonamiBoard : public ssBoardDriver {
 public:
  static constexpr size_t kImageSize = 0x10000;

  // The processor's reads and writes of the handler ranges, given to the
  // live board (a read without one gives kOpenBus).
  static uint32_t ReadHandler(uint32_t address) {
    Board* board = Board::Instance();
    return board ? board->Read(static_cast<uint16_t>(address)) : kOpenBus;
  }
  static void WriteHandler(uint32_t address, uint32_t value) {
    if (Board* board = Board::Instance()) board->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
  }
  // The interrupt acknowledge (see ssKonamiAck).
  static int AcknowledgeIrq(int line) {
    Board* board = Board::Instance();
    if constexpr (kAck == ssKonamiAck::kHold)
      return board ? board->cpu_.AcknowledgeHold(line, board->vector_) : 0xFF;
    else
      return board ? board->cpu_.AcknowledgeRemembered(line, 0) : 0;
  }

  const uint8_t* GetImage() const { return image_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }

 protected:
  explicit ssKonamiBoard(double cpu_clock) : ssBoardDriver(cpu_clock) {}
  ~ssKonamiBoard() override { ssKonamiReleasePorts(ports_); }

  // A Z80 on banked code: the vector byte 0xFF, the processor set up with
  // AcknowledgeIrq on a big-endian 16-bit bus, 0x0000-0x7FFF (opcodes and
  // reads) from the start of `code` and the window 0x8000-0xBFFF on its
  // offset 0x8000 (ssKonamiMapZ80Window). The board's RAM and handlers
  // follow.
  void StartBankedZ80(const uint8_t* code, size_t code_size) {
    vector_ = 0xFF;
    cpu_.Init(&z80_info, &AcknowledgeIrq);
    cpumem_set_bus16_be();
    cpumem_map_fetch(0x0000, 0x7FFF, code);
    cpumem_map_read(0x0000, 0x7FFF, code);
    ssKonamiMapZ80Window(code, code_size, 0x8000);
  }
  // ReadHandler and WriteHandler over first-last.
  static void InstallBus(uint32_t first, uint32_t last) {
    cpumem_install_read(first, last, &ReadHandler);
    cpumem_install_write(first, last, &WriteHandler);
  }
  // After the board's handlers: the map finished and the processor started
  // on the port array (ssKonamiStartZ80); the base then leaves it.
  void StartProcessor() {
    ssKonamiStartZ80(cpu_, ports_);
    opened_ = true;
  }

  int vector_ = 0xFF;
  uint8_t image_[kImageSize] = {};
  // The port array of a Z80 board (see ssKonamiInstallPorts).
  uint8_t ports_[256] = {};
};
