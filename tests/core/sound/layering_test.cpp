// The sound task sits above the chips, the classic cores and the timers: it
// passes the output rate to a chip's Init, hands the chips' factories its
// chip settings, takes real-chip uploads' progress through ssUploadProgress
// and installs the timers' home list, so none of their files includes its
// header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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
  for (const std::string& file : files)
    EXPECT_FALSE(IncludesTheSoundTask(root / file))
        << file << " includes core/sound_task.h: take the rate, the chip settings or the progress as an argument";
}
