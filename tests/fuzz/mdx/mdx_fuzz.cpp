// Fuzz target for the MDX song header: the title line, the PDX name, where
// the body starts and the size a packed body unpacks to, read from bytes of
// any length. Every answer must come from inside the input, and the body
// start must lie inside it. The PDX file the player looks up is a bare file
// name (no folder part: the lookup stays in the search folders), the tail
// of the stored name with at most ".pdx" added; an empty one (a name ending
// in a separator) means the song plays without samples.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drivers/sharp/mdx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string title = MdxTitle(data, size);
  const std::string pdx = MdxPdxName(data, size);
  const size_t body = MdxBodyStart(data, size);
  if (body > size) std::abort();
  if (pdx.size() > size || title.size() > 2 * size) std::abort();
  const uint64_t unpacked = MdxUnpackedSize(data, size);
  if (MdxAreaSize(unpacked) < unpacked) std::abort();
  const std::string name = MdxPdxFileName(pdx);
  const std::string tail = X68kFileName(pdx);
  if (tail.size() > pdx.size() || pdx.compare(pdx.size() - tail.size(), tail.size(), tail) != 0) std::abort();
  if (name != tail && name != tail + ".pdx") std::abort();
  if (name.find_first_of("/\\:") != std::string::npos) std::abort();
  return 0;
}
