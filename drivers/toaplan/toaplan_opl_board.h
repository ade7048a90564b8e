// What the Toaplan Z80 boards with one YM3812 on the Z80's ports share (Snow
// Bros, Wardner, the family's generic board and Pipi & Bibi's): the chip,
// its timers relayed to the Z80's line 0 (an expiry sets the vector 0xFF for
// the acknowledge) and the port handlers over the board's port file, which
// the program reads back.
//
// A board keeps its port file, `uint8_t ports_[256]`, and names the ports
// its chip answers on: Board::OplReadPort(p) is the chip port
// a read of port `p` reaches (-1: the read answers the port file),
// Board::OplWritePort(p) the chip port a write reaches (-1: none). Every
// write also lands in the port file. A board that logs the chip's writes
// declares its own WriteChip(port, value). The class names
// ToaplanOplBoard<Board> its friend.
#pragma once
#include <cstdint>

#include "drivers/base/board_driver.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym3812.h"

template <typename Board>
class ToaplanOplBoard : public Z80VectorBoard<Board> {
  using Base = Z80VectorBoard<Board>;

 public:
  void OnTimer(int id) override {
    if (id == kBoardFmTimerA || id == kBoardFmTimerB) this->vector_ = 0xFF;
    ssBoardFmInterruptRelay(this->cpu_, opl_, id);
  }

  // The Z80's port handlers (also reached by the tests).
  static uint8_t PortRead(uint16_t port) {
    Board* d = Base::instance_;
    if (!d) return 0xFF;
    const uint8_t p = static_cast<uint8_t>(port);
    const int chip = Board::OplReadPort(p);
    return chip >= 0 ? d->opl_->Read(chip) : d->ports_[p];
  }
  static void PortWrite(uint16_t port, uint8_t value) {
    Board* d = Base::instance_;
    if (!d) return;
    const uint8_t p = static_cast<uint8_t>(port);
    const int chip = Board::OplWritePort(p);
    if (chip >= 0) d->WriteChip(chip, value);
    d->ports_[p] = value;
  }

  ssYM3812* GetOpl() const { return opl_; }

 protected:
  // `sides`: the chip's output sides (ssYM3812's third argument).
  ToaplanOplBoard(double cpu_clock, int sides)
      : Base(cpu_clock), opl_(this->Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, sides))) {}
  void WriteChip(int port, uint8_t value) { opl_->Write(port, value); }

  ssYM3812* opl_;
};
