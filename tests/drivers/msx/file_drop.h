// A music file dropped on the player: written into the user's folder and
// opened by the sound task's OpenFile through a binding of its extension,
// as the KSS and MSX music-driver tests open their files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "titles/driver_config.h"

namespace msxtest {

struct FileDrop {
  std::unique_ptr<ssDriverConfig> entry;  // the entry made for the file
  std::shared_ptr<ssBindConfig> binding;

  static std::string Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Opens `path` with "msx"/`type` bound to the extension `ext`.
  bool Open(ssSoundTask& task, const std::string& type, const std::string& ext, const std::string& path) {
    binding = std::make_shared<ssBindConfig>();
    binding->SetDriver("msx");
    binding->SetDriverType(type);
    binding->AddExtension(ext);
    task.SetBindingLookup([b = binding, ext](const std::string& e) -> std::shared_ptr<ssIfDriverConfig> {
      return e == ext ? b : nullptr;
    });
    entry = std::make_unique<ssDriverConfig>(true);
    entry->archive = path;
    return task.OpenFile(entry.get());
  }
};

}  // namespace msxtest
