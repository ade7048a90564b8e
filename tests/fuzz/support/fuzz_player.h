// What the music-file fuzz targets share: the sound task set up once per
// process at the lowest output rate with one family registered, the input
// written to a file and opened as a drop opens it (the extension's binding,
// ssSoundTask::OpenFile) or a title-list entry opened as the player opens a
// title (ssSoundTask::OpenDriver), a few codes played with a short bounded
// render each (a runaway shows as the fuzzer's timeout), and the register
// and channel views the panels read, over every chip in the mixer.
//
// The entry points built on it compile with clang as libFuzzer targets and
// with g++ into the replay program of tests/fuzz/replay_main.cpp, which the
// ordinary test suite runs over the kept inputs.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "platform/profile.h"
#include "titles/driver_config.h"

namespace fuzzplay {

// A few milliseconds a block at the 8000 Hz output: the targets are for the
// loaders, and an input that renders long teaches the fuzzer no faster.
inline constexpr unsigned kBlockFrames = 32;

// The folder of this process's files, with a trailing "/"; removed at exit
// (the name is never destroyed, so that the exit handler can still read it).
inline const std::string& Folder() {
  static const std::string* const dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("mirl_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return new std::string(d.string() + "/");
  }();
  return *dir;
}

// Once per process: the ini (8000 Hz keeps the chips' buffers small; `ini`
// adds [config] lines), the registry holding only `family`.
inline void SetUp(void (*family)(ssDriverRegistry&), const std::string& ini = "") {
  static const bool done = [&] {
    const std::string path = Folder() + "fuzz.ini";
    std::ofstream(path) << "[config]\nsampling_rate=8000\ndata_dir=" << Folder() << "\n" << ini;
    plat::set_app_profile_path(path);
    ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
    registry.Clear();
    family(registry);
    return true;
  }();
  (void)done;
}

inline std::string WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  return path;
}
inline std::string WriteFile(const std::string& name, const std::vector<uint8_t>& data) {
  return WriteFile(name, data.data(), data.size());
}

// With MIRL_FUZZ_VERBOSE set, says whether an open succeeded and why not.
inline bool Said(bool opened) {
  static const bool verbose = std::getenv("MIRL_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "  opened: %s %s\n", opened ? "yes" : "no",
                 opened ? "" : ssSoundTask::GetInstance().GetDriverErrorText().c_str());
  return opened;
}

// Opens `path` through the binding of its extension to family/type. The
// entry lives until the next open.
inline bool OpenFile(const std::string& path, const std::string& family, const std::string& type) {
  static std::unique_ptr<ssDriverConfig> entry;
  static std::shared_ptr<ssBindConfig> binding;
  ssSoundTask& task = ssSoundTask::GetInstance();
  task.OpenDriver(nullptr);
  const std::string ext = std::filesystem::path(path).extension().string().substr(1);
  binding = std::make_shared<ssBindConfig>();
  binding->SetDriver(family);
  binding->SetDriverType(type);
  binding->AddExtension(ext);
  task.SetBindingLookup([b = binding, ext](const std::string& e) -> std::shared_ptr<ssIfDriverConfig> {
    return e == ext ? b : nullptr;
  });
  entry = std::make_unique<ssDriverConfig>(true);
  entry->archive = path;
  return Said(task.OpenFile(entry.get()));
}

// Opens a title-list entry (which must outlive the title).
inline bool OpenEntry(ssDriverConfig* entry) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  task.OpenDriver(nullptr);
  return Said(task.OpenDriver(entry));
}

// Every view the panels read: the driver's texts and processor registers,
// each chip's register area at its start, its end and past it, and its
// channels.
inline size_t ReadViews() {
  ssSoundTask& task = ssSoundTask::GetInstance();
  size_t sum = 0;
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    sum += info->GetTitle().size() + info->GetCpuText().size();
    for (int c = 0; c < 3; ++c) sum += info->GetChipName(c).size();
    uint32_t values[DRIVER_INFO_MAX_REGISTERS] = {};
    info->GetRegisterValues(values);
    for (uint32_t v : values) sum += v;
  }
  static uint8_t dump[0x1000];
  for (int n = 0; n < 16; ++n) {
    ssSoundChip* chip = task.GetChip(n);
    if (!chip) break;
    const int area = chip->GetRegisterAreaSize();
    for (int start : {0, area > 64 ? area - 64 : 0, area, area + 1}) {
      const int got = chip->DumpRegisters(dump, 256, start);
      if (got > 256) __builtin_trap();
      for (int i = 0; i < got; ++i) sum += dump[i];
    }
    const int channels = chip->GetChannelCount();
    for (int c = 0; c < channels && c < 64; ++c)
      if (ssChannelInfo* ch = chip->GetChannelInfo(c)) sum += ch->flags;
    sum += chip->GetName().size();
  }
  return sum;
}

// Plays `code` and renders `blocks` blocks of output.
inline void PlayAndRender(int code, int blocks) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssSoundDriver* driver = task.GetDriver();
  if (!driver) return;
  driver->Play(code);
  static std::vector<int16_t> block(2 * kBlockFrames);
  for (int n = 0; n < blocks; ++n) {
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(kBlockFrames);
    task.ConvertToOutput(task.GetMixBuffer(), block.data(), kBlockFrames);
  }
}

// After a successful open: the first codes with a short render each, the
// views, Stop (unless `stop` is false) and the title closed.
inline void PlayCodes(const std::vector<int>& codes, int blocks, bool stop = true) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  for (int code : codes) {
    PlayAndRender(code, blocks);
    ReadViews();
  }
  if (ssSoundDriver* driver = task.GetDriver(); driver && stop) driver->Stop();
  task.OpenDriver(nullptr);
}

// The whole run of a file target: the input written as `name`, opened
// through the binding to family/type, played, closed.
inline int PlayFile(const uint8_t* data, size_t size, const std::string& name, const std::string& family,
                    const std::string& type, const std::vector<int>& codes, bool stop = true) {
  const std::string path = WriteFile(name, data, size);
  if (OpenFile(path, family, type)) PlayCodes(codes, 2, stop);
  ssSoundTask::GetInstance().OpenDriver(nullptr);
  return 0;
}

}  // namespace fuzzplay
