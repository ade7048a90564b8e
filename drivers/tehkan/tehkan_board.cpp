/*
 * Passes Tehkan option reads straight to the shared board helper.
 */
#include "drivers/tehkan/tehkan_board.h"

#include "titles/driver_config.h"

int ssTehkanOption(ssIfDriverConfig* config, const char* name, int fallback) {
  return ssBoardOptionOr(config, name, fallback);
}
