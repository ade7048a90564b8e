// The player's command line and the choice of its ini file.
#pragma once

#include <optional>
#include <string>

namespace app {

struct CommandLine {
  bool list = false;               // "-list": write the driver list first
  std::optional<std::string> ini;  // "-ini <name>"
};

// Scans the arguments from the second on. "-list" sets list; "-ini" takes the
// next argument as the ini name ("-ini" as the last argument is ignored).
// Matching is exact and case-sensitive; other arguments are ignored.
CommandLine parse_command_line(int argc, const char* const* argv);

// The ini file to use. An "-ini" name with a directory part is used as it is.
// Otherwise the names ini (when given), "mirl_user.ini", program_name +
// ".ini", "mirldev.ini" and "mirl.ini" are each looked for in cur_dir, then
// in exe_dir (letter case ignored); the first that exists is taken, and
// exe_dir + "mirl.ini" when none does. Both directories end in "/".
std::string choose_ini_file(const std::optional<std::string>& ini, const std::string& cur_dir,
                            const std::string& exe_dir, const std::string& program_name);

// What start-up says (once, on standard error) when the "-ini" file is not
// what it reads: a name with a directory part that is missing (or a FIFO, a
// folder ...), or a bare name found in neither directory, with the file
// used instead. Empty when there is nothing to say (no "-ini", or found).
std::string missing_ini_note(const std::optional<std::string>& ini, const std::string& chosen,
                             const std::string& cur_dir, const std::string& exe_dir);

}  // namespace app
