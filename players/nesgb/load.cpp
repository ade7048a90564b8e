// nsf_load: empties the engine and hands the image to the loader its
// signature names.
#include <cstring>

#include "players/nesgb/gbs_player.h"
#include "players/nesgb/nsf_engine.h"
#include "players/nesgb/nsf_player.h"

namespace {

bool starts_with(const uint8_t* image, const char* text) {
  return std::memcmp(image, text, std::strlen(text)) == 0;
}

// A failed load leaves no handler behind: a render after it runs nothing.
int fail(int result) {
  nsf_terminate();
  nsf_clear_sound_handlers();
  return result;
}

}  // namespace

int nsf_load(const uint8_t* image, uint32_t size) {
  // The previous image's terminate handlers free its memory.
  nsf_terminate();
  nsf_clear_reset_handlers();
  nsf_clear_sound_handlers();
  if (!image || size < 8) return fail(NSF_LOAD_BAD_FORMAT);

  int result;
  if (starts_with(image, "NESM") && image[4] == 0x1A) {
    result = nsf_load_nsf(image, size);
  } else if (starts_with(image, "GBRF") || starts_with(image, "GBS")) {
    result = gbs_load(image, size);
  } else {
    return fail(NSF_LOAD_BAD_FORMAT);
  }
  // The terminate handlers free whatever the loader allocated.
  if (result != NSF_LOAD_OK) return fail(result);
  return NSF_LOAD_OK;
}
