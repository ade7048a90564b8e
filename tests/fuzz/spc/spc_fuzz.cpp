// Fuzz target for the SPC snapshot loader with its ID666 tag and its
// Script700 companion: the input is the snapshot, and the bytes after the
// last "#700#" in it are the companion "fuzz.700" beside it (no mark: no
// companion). Opened as an ".spc" file through the "snes" family's binding
// as a drop opens it, with the stand-in SNES sound library, then the song
// with a short render and the panels' views.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "drivers/snes/snes_family.h"
#include "tests/fuzz/support/fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The library stays loaded for the whole run: the fuzzer keeps counting
  // coverage in its code, which an unload would pull away.
  static void* const keep = dlopen(SNESAPU_FAKE_PATH, RTLD_NOW | RTLD_NODELETE);
  (void)keep;
  fuzzplay::SetUp(&ssRegisterFamily_snes, "snesapu_dll=" SNESAPU_FAKE_PATH "\n");
  // (memrchr, not string_view::rfind: that compares at every position
  // through the fuzzer's memcmp hook, which cost a third of each input)
  size_t mark = std::string_view::npos;
  for (size_t end = size; end >= 5 && mark == std::string_view::npos;) {
    const void* hash = memrchr(data, '#', end - 4);
    if (!hash) break;
    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hash) - data);
    if (std::memcmp(data + at, "#700#", 5) == 0) mark = at;
    end = at + 4;
  }
  const size_t snapshot = mark == std::string_view::npos ? size : mark;
  const std::string script = fuzzplay::Folder() + "fuzz.700";
  if (mark == std::string_view::npos)
    std::remove(script.c_str());
  else
    fuzzplay::WriteFile("fuzz.700", data + mark + 5, size - mark - 5);
  return fuzzplay::PlayFile(data, snapshot, "fuzz.spc", "snes", "spc", {1});
}
