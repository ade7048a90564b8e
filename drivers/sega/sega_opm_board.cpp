/*
 * Connects a Z80 to its YM2151 and a port array for the boards derived from it. The CPU core calls
 * plain static functions, so these reach the live object through board_. A derived board supplies
 * MapMemory, which StartZ80 calls before it starts the CPU.
 */
#include "drivers/sega/sega_opm_board.h"

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/sega/sega_opm.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"

namespace {
constexpr int kVectorFF = 0xFF;
}  // namespace

SegaOpmBoard* SegaOpmBoard::board_ = nullptr;

SegaOpmBoard::SegaOpmBoard()
    : ssBoardDriver(kZ80Clock),
      opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())) {
  board_ = this;
}

SegaOpmBoard::~SegaOpmBoard() {
  // Clears the pointer only if it is still this object's, so destroying an older board does not
  // cut off one built after it.
  if (board_ == this) board_ = nullptr;
}

void SegaOpmBoard::StartZ80() {
  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &SegaOpmBoard::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, memory_);
  MapMemory();
  cpumem_set_port_read(&SegaOpmBoard::PortRead);
  cpumem_set_port_write(&SegaOpmBoard::PortWrite);
  StartCpu();
}

void SegaOpmBoard::StartOpm(ssIfDriverConfig* config) { SegaOpmStart(opm_.get(), config, 128); }

void SegaOpmBoard::OnTimer(int id) {
  if (id == kBoardFmTimerA)
    opm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm_->OnTimerB();
  else if (id == kNmiTimerId)
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

void SegaOpmBoard::FilterOutput(int group, void** outputs, unsigned frames) { pcm_.Filter(group, outputs, frames); }

void SegaOpmBoard::WriteBoardPort(uint8_t, uint8_t) {}

uint8_t SegaOpmBoard::PortRead(uint16_t port) {
  if (!board_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  // Ports above 1 read back the last value written, or 0 before the first write.
  return p <= 0x01 ? board_->opm_->Read(p) : board_->ports_[p];
}

void SegaOpmBoard::PortWrite(uint16_t port, uint8_t value) {
  if (!board_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  // The value is stored before the port is examined, so GetPort also reports the last writes to
  // the YM2151.
  board_->ports_[p] = value;
  if (p <= 0x01)
    board_->opm_->Write(p, value);
  else
    board_->WriteBoardPort(p, value);
}

int SegaOpmBoard::AcknowledgeIrq(int line) {
  return board_ ? board_->cpu_.AcknowledgeHold(line, board_->vector_) : kVectorFF;
}
