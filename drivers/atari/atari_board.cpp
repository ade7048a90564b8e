/*
 * Maps a 6502 board's memory; the image is passed whole, so bus address 0x4000 reads
 * image[0x4000], not image[0].
 */
#include "drivers/atari/atari_board.h"

#include "cpu/env/cpumem.h"

void AtariMapProgramBus(uint8_t* ram, uint8_t* image, uint16_t first, uint16_t last, uint32_t (*read)(uint32_t),
                        void (*write)(uint32_t, uint32_t)) {
  cpumem_map_ram(0x0000, 0x0FFF, ram);
  cpumem_install_read(first, last, read);
  cpumem_install_write(first, last, write);
  cpumem_map_rom(0x4000, 0xFFFF, image + 0x4000);
}
