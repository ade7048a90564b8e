// No YM2413 core in this build: no state can be made, and every other entry
// point has nothing to act on.
#include "classic/sound/ym2413.h"

ym2413_state* ym2413_init(uint32_t, uint32_t, int) { return nullptr; }
void ym2413_reset(ym2413_state*) {}
void ym2413_update(ym2413_state*, int32_t*, int) {}
void ym2413_write(ym2413_state*, int, int) {}
void ym2413_set_mute_mask(ym2413_state*, uint32_t) {}
void ym2413_shutdown(ym2413_state*) {}
