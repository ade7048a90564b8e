/*
 * The table is built at the first call, whatever the order of static initialisation.
 */
#include "drivers/base/register_sources.h"

ssRegisterSources& register_sources() {
  static ssRegisterSources sources;
  return sources;
}
