/*
 * A Z80 and an 8039 are set up and run in one memory environment, where cpumem calls act on the
 * selected slot. Setup goes from BeginZ80 through the board's map to StartZ80 and StartSub, and
 * Update then runs both. StartSub and Update finish with the Z80's slot selected.
 */
#include "drivers/konami/konami_slots.h"

#include <iterator>

#include "cpu/kit/i8039/i8039.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/konami/konami_board.h"

namespace {

int AcknowledgeZero(int) { return 0; }

}  // namespace

void ssKonamiSetLineKeepSlot(ssBoardCpu& cpu, int line, int state) {
  const int slot = cpumem_current_cpu();
  cpu.SetLine(line, state);
  // SetLine can change the active slot; without this the caller's next cpumem call could act on
  // the wrong processor.
  cpumem_select_cpu(slot);
}

void ssKonamiStartI8039(ssBoardCpu& sub, const uint8_t* program, cpumem_port_read_handler read,
                        cpumem_port_write_handler write) {
  sub.Select();
  cpumem_set_bus16_be();
  sub.InitWithAck(&i8039_info, &AcknowledgeZero);
  cpumem_map_rom(0x0000, 0x0FFF, program);
  cpumem_finish_map();
  cpumem_set_port_read(read);
  cpumem_set_port_write(write);
  sub.Reset();
  sub.SetLine(I8039_INT_LINE, CPU_LINE_CLEAR);
}

void ssKonamiRunZ80AndI8039(ssBoardCpu& z80, double z80_clock, ssBoardCpu& sub, double sub_clock, double seconds) {
  // The 8039 sees what the Z80 wrote in this step, but its replies wait for the Z80's next step.
  z80.RunFor(seconds, z80_clock);
  sub.RunFor(seconds, sub_clock);
  cpumem_select_cpu(kKonamiZ80Slot);
}

ssKonamiSlotBoard::ssKonamiSlotBoard(double z80_clock, double sub_clock)
    : ssBoardDriver(z80_clock), z80_clock_(z80_clock), sub_clock_(sub_clock) {
  cpu_.SetSlot(kZ80Slot);
  sub_.SetSlot(kSubSlot);
}

ssKonamiSlotBoard::~ssKonamiSlotBoard() {
  // StartSub sets opened_ last, so an Open that failed earlier does not exit an 8039 that was not
  // started.
  if (opened_) sub_.Exit();
}

void ssKonamiSlotBoard::Update(double step_seconds, double) {
  ssKonamiRunZ80AndI8039(cpu_, z80_clock_, sub_, sub_clock_, step_seconds);
}

bool ssKonamiSlotBoard::LoadCodeAndSub(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"sub", sub_code_, sizeof(sub_code_), true},
  };
  return ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
}

void ssKonamiSlotBoard::BeginZ80(cpu_irq_callback ack) {
  cpu_.Select();
  cpumem_set_bus16_be();
  cpu_.Init(&z80_info, ack);
}

void ssKonamiSlotBoard::StartZ80(cpumem_port_read_handler read, cpumem_port_write_handler write) {
  cpumem_finish_map();
  cpumem_set_port_read(read);
  cpumem_set_port_write(write);
  cpu_.Reset();
  ssKonamiClearLines(cpu_);
}

void ssKonamiSlotBoard::StartSub(cpumem_port_read_handler read, cpumem_port_write_handler write) {
  ssKonamiStartI8039(sub_, sub_code_, read, write);
  cpumem_select_cpu(kZ80Slot);
  opened_ = true;
}
