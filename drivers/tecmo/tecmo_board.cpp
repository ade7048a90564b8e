/*
 * Carries out the steps the boards share: handing a sound code to the Z80, starting that CPU and
 * laying out its memory map.
 */
#include "drivers/tecmo/tecmo_board.h"

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "titles/driver_config.h"

bool TecmoBoard::Play(int code) {
  // The code must be in place before the NMI, whose handler reads it. Only the low byte survives:
  // 0x1FF arrives as 0xFF.
  StoreCode(static_cast<uint8_t>(code));
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

void TecmoBoard::StartZ80(cpu_irq_callback ack) {
  vector_ = kVector;
  cpu_.Init(&z80_info, ack);
  cpumem_set_bus16_be();
}

void TecmoBoard::MapCode(uint32_t start, uint32_t end, uint8_t* block) {
  cpumem_map_rom(start, end, block);
}

void TecmoBoard::MapRam(uint32_t start, uint32_t end, uint8_t* block) {
  MapCode(start, end, block);
  cpumem_map_write(start, end, block);
}

void TecmoBoard::MapData(uint32_t start, uint32_t end, uint8_t* block) {
  cpumem_map_ram(start, end, block);
}

int TecmoOption(ssIfDriverConfig* config, const char* name, int fallback) {
  return ssBoardOptionOr(config, name, fallback);
}
