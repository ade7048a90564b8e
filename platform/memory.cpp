#include "platform/memory.h"

#include <malloc.h>

namespace plat {

void keep_freed_memory() {
  // Fixed values also stop the C library from moving its thresholds as
  // blocks come and go.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

}  // namespace plat
