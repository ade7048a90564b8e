/*
 * Sets up what the FM-7 boards share: the 6809's memory map, its interrupt entry and the end of
 * the S98 log.
 */
#include "drivers/fm7/fm7_board.h"

#include "core/s98_writer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"

void MapFm7Memory(uint8_t* ram, uint16_t io_start, cpumem_read_handler read, cpumem_write_handler write) {
  cpumem_set_bus16_be();
  // Fetches use `ram` everywhere, so code above `io_start` runs without calling the handlers.
  cpumem_map_fetch(0x0000, 0xFFFF, ram);
  cpumem_map_ram(0x0000, io_start - 1, ram);
  cpumem_install_read(io_start, 0xFFFF, read);
  cpumem_install_write(io_start, 0xFFFF, write);
}

void InitFm7Cpu(ssBoardCpu& cpu, cpu_irq_callback ack) { cpu.InitWithAck(&m6809_info, ack); }

void CloseFm7Log(S98Writer* log) {
  if (log) log->Close();
  delete log;
}
