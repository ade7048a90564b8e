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
      if (i + 1 < argc && argv[i + 1]) cl.ini = argv[++i];
    }
  }
  return cl;
}

std::string choose_ini_file(const std::optional<std::string>& ini, const std::string& cur_dir,
                            const std::string& exe_dir, const std::string& program_name) {
  if (ini) {
    std::string name = plat::to_native_separators(*ini);
    if (name.find('/') != std::string::npos) return name;
  }
  std::vector<std::string> names;
  if (ini) names.push_back(*ini);
  names.push_back("mirl_user.ini");
  names.push_back(program_name + ".ini");
  names.push_back("mirldev.ini");
  names.push_back("mirl.ini");
  for (const std::string& name : names) {
    for (const std::string* dir : {&cur_dir, &exe_dir}) {
      if (auto found = plat::find_in_dir_nocase(*dir, name)) return *found;
    }
  }
  return exe_dir + "mirl.ini";
}

}  // namespace app
