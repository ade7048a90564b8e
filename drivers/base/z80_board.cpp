#include "drivers/base/z80_board.h"

#include "cpu/kit/z80/z80.h"

void MapZ80(const Z80MapRow* rows, size_t count, cpumem_port_read_handler port_read,
            cpumem_port_write_handler port_write) {
  cpumem_set_bus16_be();
  for (size_t i = 0; i < count; ++i) {
    const Z80MapRow& row = rows[i];
    // The page maps take the memory of the start's page: a row that starts
    // inside a page hands over the address its first byte would have there.
    uint8_t* page = row.memory ? row.memory - (row.start & 0xFF) : nullptr;
    if (row.access & Z80MapRow::kFetch) cpumem_map_fetch(row.start, row.end, page);
    if (row.access & Z80MapRow::kRead) cpumem_map_read(row.start, row.end, page);
    if (row.access & Z80MapRow::kWrite) cpumem_map_write(row.start, row.end, page);
    if (row.read) cpumem_install_read(row.start, row.end, row.read);
    if (row.write) cpumem_install_write(row.start, row.end, row.write);
  }
  if (port_read) cpumem_set_port_read(port_read);
  if (port_write) cpumem_set_port_write(port_write);
  cpumem_finish_map();
}

void InitZ80(ssBoardCpu& cpu, cpu_irq_callback ack) { cpu.Init(&z80_info, ack); }
