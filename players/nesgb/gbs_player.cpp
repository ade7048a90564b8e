#include "players/nesgb/gbs_player.h"

int gbs_load(const uint8_t*, uint32_t) { return NSF_LOAD_BAD_FORMAT; }
void gbs_set_clock(int, int32_t) {}
void gbs_get_registers(void*) {}
void gbs_set_mute_mask(uint32_t) {}
void gbs_set_write_hook(NsfWriteHook, void*) {}
GbsContext* gbs_context() { return nullptr; }
uint8_t gbs_bus_read(uint32_t) { return 0xFF; }
void gbs_bus_write(uint32_t, uint8_t) {}
uint32_t gbs_run_cycles(uint32_t) { return 0; }
