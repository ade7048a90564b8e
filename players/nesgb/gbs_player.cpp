// The Game Boy player is not built yet: every GBS or GBR image is refused as
// a bad format, and the engine stays empty.
#include "players/nesgb/gbs_player.h"

#include "players/nesgb/nsf_engine.h"

int gbs_load(const uint8_t*, uint32_t) { return NSF_LOAD_BAD_FORMAT; }
