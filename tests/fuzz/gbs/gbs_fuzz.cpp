// Fuzz target for the GBS and GBR loaders: the input is opened as a ".gbs"
// file through the "gb" family's binding as a drop opens it, then two songs
// with a short render each and the panels' views.
#include <cstdint>

#include "drivers/nintendo/nintendo_family.h"
#include "tests/fuzz/support/fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzplay::SetUp(&ssRegisterFamily_nintendo);
  const std::string path = fuzzplay::WriteFile("fuzz.gbs", data, size);
  if (fuzzplay::OpenFile(path, "gb", "gbs")) fuzzplay::PlayCodes({0, 3}, 2);
  ssSoundTask::GetInstance().OpenDriver(nullptr);
  return 0;
}
