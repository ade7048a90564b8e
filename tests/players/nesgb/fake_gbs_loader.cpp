/*
 * Replaces gbs_load, recording call count and size, returning fake_gbs::result.
 */
#include "players/nesgb/gbs_player.h"
#include "tests/players/nesgb/fake_gbs_loader.h"

int gbs_load(const uint8_t*, uint32_t size) {
  ++fake_gbs::calls;
  fake_gbs::size = size;
  return fake_gbs::result;
}
