/*
 * Unlike the base set's Open, this one neither asks the ROM index nor stops at a first hit:
 * archives join in directory order, .zip before .nez, and reads ask them in that order.
 */
#include "archive/unzip_nez.h"

#include "platform/files.h"
#include "titles/rom_index/rom_index.h"

bool ssUnzipNEZ::Open(const std::string& archive_list) {
  static const char* const kExtensions[] = {".zip", ".nez"};
  bool opened = false;
  for (const std::string& name : split_archive_list(archive_list)) {
    for (const std::string& dir : GetSearchDirs()) {
      for (const char* ext : kExtensions) {
        auto found = plat::resolve_path_nocase(dir + name + ext);
        if (found && !plat::is_directory(*found)) opened |= OpenArchiveFile(*found);
      }
    }
  }
  return opened;
}
