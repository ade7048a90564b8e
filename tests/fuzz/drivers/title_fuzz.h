// What the board fuzz targets share around their own title-list entry: a
// folder of this process's files that the sound task reads its ini from and
// the archive search looks in, the input's archive placed there (or none),
// and two short blocks rendered from the started driver.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "platform/profile.h"
#include "tests/support/zip_writer.h"

namespace titlefuzz {

// The folders MakeFolder made, removed with everything in them when the
// process exits (the list is never destroyed, so that the exit handler can
// still read it).
inline std::vector<std::filesystem::path>& MadeFolders() {
  static std::vector<std::filesystem::path>* const made = [] {
    auto* list = new std::vector<std::filesystem::path>;
    std::atexit([] {
      std::error_code ec;
      for (const auto& dir : MadeFolders()) std::filesystem::remove_all(dir, ec);
    });
    return list;
  }();
  return *made;
}

// A new folder "mirl_fuzz_<tag>_<pid>" in the temporary directory, with a
// trailing "/"; removed at exit.
inline std::string MakeFolder(const std::string& tag) {
  const auto d = std::filesystem::temp_directory_path() / ("mirl_fuzz_" + tag + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  MadeFolders().push_back(d);
  return d.string() + "/";
}

// The ini in `dir` at the lowest output rate, which keeps the chips'
// eight-second buffers small (the sound task reads it when it is made), and
// `dir` as the only archive folder.
inline void UseFolder(const std::string& dir) {
  const std::string ini = dir + "fuzz.ini";
  std::ofstream(ini) << "[config]\nsampling_rate=8000\n";
  plat::set_app_profile_path(ini);
  ssUnZip::SetSearchDirs({dir});
}

// fuzz.zip in `dir` holding `members` stored (deflating hundreds of
// kilobytes an input would cost more than the open), or no archive at all
// when there are none; false when the archive could not be written.
inline bool PlaceArchive(const std::string& dir, const std::vector<mirl_test::Member>& members) {
  const std::string zip = dir + "fuzz.zip";
  std::error_code ec;
  if (members.empty()) {
    std::filesystem::remove(zip, ec);
    return true;
  }
  std::vector<ZipMember> stored;
  stored.reserve(members.size());
  for (const mirl_test::Member& m : members)
    stored.push_back(
        {.name = m.name, .data = std::string(reinterpret_cast<const char*>(m.data.data()), m.data.size()), .method = 0});
  return write_zip(zip, stored);
}

// Two blocks of 32 frames (4 ms each at 8000 Hz) generated and converted
// under the mixing lock.
inline void RenderTwoBlocks(ssSoundTask& task) {
  constexpr unsigned kFrames = 32;
  std::vector<int16_t> block(2 * kFrames);
  for (int n = 0; n < 2; ++n) {
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(kFrames);
    task.ConvertToOutput(task.GetMixBuffer(), block.data(), kFrames);
  }
}

}  // namespace titlefuzz
