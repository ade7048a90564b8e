// What the Taito YM2151 boards with a paged program share (Rainbow Islands,
// Operation Wolf, Top Secret, Full Throttle and Rastan Saga): a Z80 at 4 MHz
// whose 64 KB program shows one of its four 16 KB pages at 0x4000, the
// YM2151 at 0x9000-0x9001 (its writes logged when there is a log), a port
// space that keeps every byte written, the mailbox's arrival NMI at the
// start of each Update.
//
// A board derived from TaitoOpmBoard<Board, RamSize> makes `opm_` (and
// `comm_` where the mailbox is fitted) with Own in its constructor, and
// maps, starts and pages the program with the pieces here; what it answers
// at 0xA000 up is its own.
#pragma once
#include <cstdint>

#include "drivers/taito/taito_opm.h"
#include "drivers/taito/taito_sound_comm.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym2151.h"

class S98Writer;

template <typename Board, int RamSize>
class TaitoOpmBoard : public Z80VectorBoard<Board> {
 public:
  static constexpr int kProgramSize = 0x10000;  // four 16 KB pages
  static constexpr int kPageSize = 0x4000;
  static constexpr int kRamSize = RamSize;
  static constexpr double kCpuClock = 4000000.0;

  // The mailbox's arrival NMI, then the processor's step.
  void Update(double step_seconds, double) override {
    if (comm_) TaitoArrivalNmi(*comm_, this->cpu_);
    this->cpu_.RunFor(step_seconds, kCpuClock);
  }

  int GetPage() const { return page_; }
  ssYM2151* GetOpm() const { return opm_; }
  TaitoSoundComm* GetComm() const { return comm_; }
  S98Writer* GetS98() const { return s98_; }

  // Z80 bus handlers: the YM2151 and the ports.
  static uint32_t OpmRead(uint32_t address) {
    return Board::instance_ ? Board::instance_->opm_->Read(static_cast<int>(address & 1)) : 0;
  }
  static void OpmWrite(uint32_t address, uint32_t value) {
    if (Board::instance_) TaitoOpmWrite(Board::instance_->opm_, Board::instance_->s98_, address, value);
  }
  static uint8_t PortRead(uint16_t port) { return Board::instance_ ? Board::instance_->ports_[port & 0xFF] : 0xFF; }
  static void PortWrite(uint16_t port, uint8_t value) {
    if (Board::instance_) Board::instance_->ports_[port & 0xFF] = value;
  }

 protected:
  TaitoOpmBoard() : Z80VectorBoard<Board>(kCpuClock) {}

  // The shared map (TaitoMapOpmBoard), page 1 at 0x4000: the caller installs
  // its own I/O and finishes the map.
  void MapOpmBoard() {
    TaitoMapOpmBoard(program_, ram_, &TaitoOpmBoard::OpmRead, &TaitoOpmBoard::OpmWrite);
    MapPage(1);
  }
  // The map finished with the board's ports, the processor reset.
  void FinishOpmBoard() {
    cpumem_set_port_read(&TaitoOpmBoard::PortRead);
    cpumem_set_port_write(&TaitoOpmBoard::PortWrite);
    this->StartCpu();
  }
  // Page `page` of the program at 0x4000-0x7FFF.
  void MapPage(int page) {
    page_ = page;
    const uint8_t* bank = program_ + kPageSize * page;
    cpumem_map_rom(0x4000, 0x7FFF, bank);
  }

  ssYM2151* opm_ = nullptr;
  TaitoSoundComm* comm_ = nullptr;
  S98Writer* s98_ = nullptr;
  int page_ = 1;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
};
