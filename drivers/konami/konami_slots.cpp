#include "drivers/konami/konami_slots.h"

#include "cpu/kit/i8039/i8039.h"

namespace {

int AcknowledgeZero(int) { return 0; }

}  // namespace

void ssKonamiSetLineKeepSlot(ssBoardCpu& cpu, int line, int state) {
  const int slot = cpumem_current_cpu();
  cpu.SetLine(line, state);
  cpumem_select_cpu(slot);
}

void ssKonamiStartI8039(ssBoardCpu& sub, const uint8_t* program, cpumem_port_read_handler read,
                        cpumem_port_write_handler write) {
  sub.Select();
  cpumem_set_bus16_be();
  sub.InitWithAck(&i8039_info, &AcknowledgeZero);
  cpumem_map_fetch(0x0000, 0x0FFF, program);
  cpumem_map_read(0x0000, 0x0FFF, program);
  cpumem_finish_map();
  cpumem_set_port_read(read);
  cpumem_set_port_write(write);
  sub.Reset();
  sub.SetLine(I8039_INT_LINE, CPU_LINE_CLEAR);
}

void ssKonamiRunZ80AndI8039(ssBoardCpu& z80, double z80_clock, ssBoardCpu& sub, double sub_clock, double seconds) {
  z80.RunFor(seconds, z80_clock);
  sub.RunFor(seconds, sub_clock);
  cpumem_select_cpu(kKonamiZ80Slot);
}
