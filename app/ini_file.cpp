/*
 * At start-up, this code turns the arguments into options, settles on one ini path and words a
 * warning when the requested file is not the one in use. The chosen path is an input of the
 * warning, so the choice comes first, and both steps need the same two directories. Bare names go
 * through one shared lookup in both steps. No state is kept between calls; the disk is looked at
 * afresh each time.
 */
#include "app/ini_file.h"

#include <string_view>
#include <vector>

#include "platform/files.h"

namespace app {

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine cl;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "-list") {
      cl.list = true;
    } else if (arg == "-ini") {
      // ++i consumes the name, so "-ini -list" takes "-list" as the file name and leaves list
      // false. With two "-ini" options the later name wins.
      if (i + 1 < argc && argv[i + 1]) cl.ini = argv[++i];
    }
  }
  return cl;
}

namespace {

// The candidate name in dir, letter case ignored, when it is a regular file:
// a FIFO or a folder of that name is passed over as if it were not there.
std::optional<std::string> find_ini(const std::string& dir, const std::string& name) {
  std::optional<std::string> found = plat::find_in_dir_nocase(dir, name);
  if (found && !plat::is_regular_file(*found)) return std::nullopt;
  return found;
}

}  // namespace

std::string choose_ini_file(const std::optional<std::string>& ini, const std::string& cur_dir,
                            const std::string& exe_dir, const std::string& program_name) {
  if (ini) {
    std::string name = plat::to_native_separators(*ini);
    // Returned without looking at the disk; missing_ini_note reports it when it is not there.
    if (name.find('/') != std::string::npos) return name;
  }
  std::vector<std::string> names;
  if (ini) names.push_back(*ini);
  names.push_back("mirl_user.ini");
  names.push_back(program_name + ".ini");
  names.push_back("mirldev.ini");
  names.push_back("mirl.ini");
  // Names are the outer loop, so mirl_user.ini in exe_dir wins over mirl.ini in cur_dir.
  for (const std::string& name : names) {
    for (const std::string* dir : {&cur_dir, &exe_dir}) {
      if (auto found = find_ini(*dir, name)) return *found;
    }
  }
  return exe_dir + "mirl.ini";
}

std::string missing_ini_note(const std::optional<std::string>& ini, const std::string& chosen,
                             const std::string& cur_dir, const std::string& exe_dir) {
  if (!ini) return {};
  const std::string name = plat::to_native_separators(*ini);
  const bool chosen_there = plat::is_regular_file(chosen);
  if (name.find('/') != std::string::npos) {
    if (chosen_there) return {};
    return "the ini file " + name +
           " cannot be read (it is missing or not a regular file); every setting takes its default";
  }
  if (find_ini(cur_dir, name) || find_ini(exe_dir, name)) return {};
  std::string note = "the ini file " + name + " is in neither " + cur_dir + " nor " + exe_dir +
                     " (or is not a regular file there); " + chosen + " is used";
  if (!chosen_there) note += ", which is not there either: every setting takes its default";
  return note;
}

}  // namespace app
