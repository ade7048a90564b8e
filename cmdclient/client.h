// The command client mirlctl: one run submits one command to the running
// player through the command library's client table and reports the outcome
// in one message box captioned "MirlClient" (standard error when there is no
// display).
#pragma once

#include <cstdint>
#include <string>

namespace mirlctl {

// Report indexes: 0 success, 1 to 8 a start-up or parameter error, 9 and up
// the command whose post the library refused.
enum Report : int {
  kSuccess = 0,
  kLoadFailed = 1,
  kNoInitializeClient = 2,
  kInitializeFailed = 3,
  kInvalidParameter = 4,
  kInvalidMajor = 5,
  kInvalidSub = 6,
  kIllegalCommand = 7,
  kVersionMismatch = 8,
  kRefusedTitle = 9,
  kRefusedOverride = 10,
  kRefusedRelease = 11,
  kRefusedList = 12,
  kRefusedCode = 16,
  kRefusedStop = 17,
  kRefusedLoad = 18,
  kRefusedReset = 19,
  kRefusedFile = 20,
  kRefusedVolume = 21,
};

inline constexpr const char* kCaption = "MirlClient";
inline constexpr const char* kBanner = "External Command Client for mirl ver0.03";
inline constexpr const char* kUsage =
    "Usage : mirlctl [cmd] param...\n\ncmd:\n\toverride\n\trelease\n\tlist [fname]\n\ttitle\n\tcode [n]\n"
    "\tstop\n\tfile [fname]\n\tvolume [n]\n";
// What follows the usage: the volume's range (hub::kVolumeMin to
// hub::kVolumeMax) and unity.
std::string volume_help();
// What follows that for "--help": the exit statuses scripts test.
inline constexpr const char* kExitStatusHelp =
    "\nexit status:\n\t0 the player carried the command out\n"
    "\t1 the player did not carry it out (no such title, a driver error)\n"
    "\t2 no player took the command (none running, or busy)\n"
    "\t3 illegal command or invalid parameters\n"
    "\t4 the command library could not be loaded or attached\n";

// The exit status of a run that attempted a command, so that a script can
// tell success from failure (the report box alone cannot be read by one).
enum ExitStatus : int {
  kExitCarriedOut = 0,
  kExitNotCarriedOut = 1,
  kExitNoPlayer = 2,
  kExitBadCommand = 3,
  kExitNoLibrary = 4,
};
// The player took the command and answered 0: it did not carry it out.
inline constexpr const char* kNotCarriedOut = "Command was not carried out.";
// What follows "Command was failed. Error : N": why no player took it.
std::string no_player_text(const std::string& hub, bool server_alive);
// What follows "Execute failed!! (IntializeClient)" when the library answered
// but another client holds the block.
std::string another_client_text(const std::string& hub);

// One parsed command.
struct Request {
  int command = 0;  // the command number it posts
  int32_t code = 0;
  int32_t volume = 0;
  int32_t load_id = 0;
  int32_t load_value[3] = {};
  std::string text;  // list file name, file path or load text
  std::string title, major, sub;
};

// parse.cpp
// The command number a command word names ("code" and "load" and "list" by
// their first 4 characters, "volume" by 6, "title" by 5, the others whole);
// 0 when none. Words are tried in the order code, load, stop, reset, list,
// override, release, file, volume, title.
int match_command(const std::string& word);
// A number: "0x" (lower case), "$" or "&h" (lower case) before hexadecimal
// digits, else decimal; read from the start as a signed 32-bit integer with
// trailing characters ignored ("12abc" is 12). False when it is out of
// range or has no digits at all ("abc", "", "0x").
bool parse_number(const std::string& text, int32_t* value);
// The command line after the program name as the user typed it: the words
// joined by spaces, and a title=, major= or sub= word whose value the shell
// has taken out of its double quotes put back into them.
std::string raw_command_line(int argc, const char* const* argv);
// The parameters of the command argv[1] names; the report index (0 when the
// request is complete).
int parse_request(int argc, const char* const* argv, Request& request);
// The load line: "load", one character, a decimal id up to the next space,
// three hexadecimal values (each may begin with "0x", "&h" or "$") each
// followed by a comma, and the text to the end.
int parse_load(const std::string& raw, Request& request);
// The title line: title="..." major="..." sub="..." in any order; the
// values as typed, converted with to_title_list_text for `codeset`.
int parse_title(const std::string& raw, Request& request, const std::string& codeset = "UTF-8");

// locale_text.cpp
// The encoding of the user's locale (iconv's name); "UTF-8" for the C
// locale, whose shell passes the terminal's UTF-8 on.
std::string locale_codeset();
// Text typed in `codeset` as the title list holds it (code page 932); a
// character the code page lacks becomes "?", as in the list. Bytes that are
// not text of the codeset are passed on unchanged.
std::string to_title_list_text(const std::string& text, const std::string& codeset);
// The player's answer for display (UTF-8): texts of the title list come
// back in code page 932.
std::string to_display_text(const std::string& answer);

// client.cpp
// The text of a report; with index 0 it follows the player's result.
std::string report_text(int report, int32_t result);
// The exit status of a report and the player's result (ExitStatus).
int exit_status(int report, int32_t result);
// The whole program: its exit code (exit_status after a command was
// attempted, -1 without a command word, -2 after the usage box).
int run(int argc, const char* const* argv);

}  // namespace mirlctl
