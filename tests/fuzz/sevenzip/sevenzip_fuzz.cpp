// Fuzz target for 7z archives as the SPC player reads them: the input is the
// archive "fuzz.7z" in the ROM folder. A title-list entry names two of its
// snapshots (codes 1 and 2), each played with its companion script looked up
// in the archive, with the stand-in SNES sound library; the archive set is
// also asked for sizes and members directly, by names it holds and does not.
// The ROM-file index names the archive's path, as a player with a built
// index finds it: each open reads that one file, without searching the
// folder for "fuzz.7z" and "fuzz.zip" (the search is the folder code's, not
// the archive parser's).
#include <dlfcn.h>

#include <cstdint>
#include <vector>

#include "archive/sevenzip.h"
#include "drivers/snes/snes_family.h"
#include "drivers/snes/spc_driver.h"
#include "tests/fuzz/support/fuzz_player.h"
#include "titles/rom_index/rom_index.h"

namespace {

// A member, one the archive does not hold and the empty name (the entry's
// two codes ask for b.spc and the scripts a.700, b.700 and 65816.700).
const char* const kNames[] = {"a.spc", "missing.spc", ""};
// The script search, whatever the name, walks the same eight endings and
// stops at the first member it finds: asked once, for the held member's
// name, it takes every turn the three names would (a missing base is a
// member not found, as "missing.700" is).
const char* const kScriptFor = "a.spc";

size_t ReadDirectly() {
  static std::vector<uint8_t> buffer(SPCDriver::kSnapshotSize);
  ssSevenZip set;
  if (!set.Open("fuzz")) return 0;
  size_t sum = 0;
  for (const char* name : kNames) {
    const int32_t size = set.GetFileSize(name, 0);
    sum += static_cast<size_t>(size + 1);
    if (set.ReadFile(name, buffer.data(), buffer.size(), 0, 0) == 0) sum += buffer[0];
    if (set.ReadFile(name, buffer.data(), 16, 1000, 0) == 0) sum += buffer[15];
  }
  SPCDriver::Script script;
  if (SPCDriver::spc_find_script(kScriptFor, &set, &script)) sum += script.name.size() + static_cast<size_t>(script.size);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The library stays loaded for the whole run: the fuzzer keeps counting
  // coverage in its code, which an unload would pull away.
  static void* const keep = dlopen(SNESAPU_FAKE_PATH, RTLD_NOW | RTLD_NODELETE);
  (void)keep;
  fuzzplay::SetUp(&ssRegisterFamily_snes, "snesapu_dll=" SNESAPU_FAKE_PATH "\n");
  ssUnZip::SetSearchDirs({fuzzplay::Folder()});
  static const bool indexed = [] {
    ssNameCache::GetInstance()->SetName("fuzz", fuzzplay::Folder() + "fuzz.7z");
    return true;
  }();
  (void)indexed;
  fuzzplay::WriteFile("fuzz.7z", data, size);
  ReadDirectly();
  static ssDriverConfig entry;
  static const bool made = [] {
    entry.name = "fuzz";
    entry.driver = "snes";
    entry.driverType = "spc";
    entry.archive = "fuzz";
    for (int code = 1; code <= 2; ++code) {
      ssRomEntry item;
      item.type = "data";
      item.file = code == 1 ? "a.spc" : "b.spc";
      item.offset = code;
      entry.roms.push_back(item);
    }
    return true;
  }();
  (void)made;
  if (fuzzplay::OpenEntry(&entry)) fuzzplay::PlayCodes({1, 2}, 1);
  ssSoundTask::GetInstance().OpenDriver(nullptr);
  return 0;
}
