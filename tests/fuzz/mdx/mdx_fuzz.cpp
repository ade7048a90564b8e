// Fuzz target for the MDX song header: the title line, the PDX name, where
// the body starts and the size a packed body unpacks to, read from bytes of
// any length. Every answer must come from inside the input, and the body
// start must lie inside it.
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
  const std::string name = MdxPdxFileName(X68kFileName(pdx));
  if (!pdx.empty() && name.empty()) std::abort();
  return 0;
}
