// mirl-systems: writes the list of systems that play (docs/systems.md) from
// the program's driver registry.
//
//   mirl-systems FILE     writes the page into FILE ("-": standard output)
//
// Status 0 when the page is written, 1 when it cannot be made or written,
// 2 for a wrong command line. No ini file is read: the sound task the probed
// drivers reach holds the default settings.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/sound_task.h"
#include "drivers/families/driver_families.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "tools/systems/systems_list.h"

int main(int argc, char** argv) {
  plat::keep_freed_memory();
  if (argc != 2) {
    std::fprintf(stderr, "usage: mirl-systems FILE   (writes the list of systems; - for standard output)\n");
    return 2;
  }
  const std::string path = argv[1];
  // A profile no one writes: every setting its default, whatever ini files
  // the current folder holds.
  plat::set_app_profile_path("/dev/null");
  ssRegisterProgramDrivers();
  std::string page, error;
  const bool made = systems_list_markdown(&page, &error);
  ssSoundTask::DestroyInstance();
  if (!made) {
    std::fprintf(stderr, "mirl-systems: %s\n", error.c_str());
    return 1;
  }
  if (path == "-") {
    std::fwrite(page.data(), 1, page.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      std::fprintf(stderr, "mirl-systems: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "mirl-systems: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
