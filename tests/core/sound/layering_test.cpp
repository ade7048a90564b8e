// The sound task sits above the chips, the classic cores and the timers: it
// passes the output rate to a chip's Init and installs the timers' home list,
// so none of their files includes its header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Files that still read settings other than the rate from the task (the FM
// engines' and the AY-3-8910's engine choice, volumes and interpolation, the
// SNES APU's library and DSP settings, the real-chip ADPCM upload's progress).
// The list only shrinks.
const std::set<std::string> kStillReachingForTheTask = {
    "sound/chips/ay8910.cpp",      "sound/chips/snesapu.cpp",
    "sound/fm/stereo2203.cpp",     "sound/fm/stereo2610.cpp",       "sound/fm/y8950.cpp",
    "sound/fm/ym2151_engines.cpp", "sound/fm/ym2151_fmx.cpp",       "sound/fm/ym2151_x68opm.cpp",
    "sound/fm/ym2203_engines.cpp", "sound/fm/ym2203_fmx.cpp",       "sound/fm/ym2413_engines.cpp",
    "sound/fm/ym2608.cpp",         "sound/fm/ym2608_engines.cpp",   "sound/fm/ym2608_fmx.cpp",
    "sound/fm/ym2610.cpp",         "sound/fm/ym2610_engines.cpp",   "sound/fm/ym2610_fmx.cpp",
    "sound/fm/ym2612.cpp",         "sound/fm/ym2612_engines.cpp",   "sound/fm/ym2612_fmx.cpp",
};

bool IncludesTheSoundTask(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }), line.end());
    if (line == "#include\"core/sound_task.h\"") return true;
  }
  return false;
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".inc";
}

}  // namespace

TEST(Layering, NoChipClassicCoreOrTimerFileIncludesTheSoundTask) {
  const fs::path root = fs::path(MIRL_FIXTURES_DIR).parent_path().parent_path();
  ASSERT_TRUE(fs::is_directory(root / "sound")) << root;
  std::vector<std::string> files = {"core/timer.cpp", "core/timer.h"};
  for (const char* dir : {"sound", "classic/sound"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      if (entry.is_regular_file() && IsSource(entry.path()))
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  ASSERT_GT(files.size(), 100u);
  for (const std::string& file : files) {
    const bool listed = kStillReachingForTheTask.count(file) != 0;
    if (IncludesTheSoundTask(root / file))
      EXPECT_TRUE(listed) << file << " includes core/sound_task.h: take the rate (or what else it needs) as an argument";
    else
      EXPECT_FALSE(listed) << file << " no longer includes core/sound_task.h: take it off the list";
  }
}
