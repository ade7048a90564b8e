// The renderer's command line: the title (archive list, family, subtype,
// items and options, as a title list gives them), the code, the length, the
// output, and where the settings and the archives come from.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "titles/driver_config.h"

// The title entry of a render. It notes every option the driver asks for,
// so that an option given on the command line that nothing reads can be
// named instead of ignored.
class RenderEntry : public ssDriverConfig {
 public:
  int32_t GetOption(const std::string& name, int32_t def) const override;
  // The names asked for so far.
  std::set<std::string> AskedOptions() const;

 private:
  mutable std::mutex asked_mutex_;
  mutable std::set<std::string> asked_;
};

struct RenderOptions {
  std::string ini;   // --ini: the player's ini file ([config] keys); empty: defaults
  std::string dir;   // --dir: replaces the search directories; empty: see below
  RenderEntry entry;
  int code = -1;
  double seconds = 10.0;
  std::string out;
};

// The longest render.
inline constexpr double kMaxSeconds = 3600.0;

enum class ParseResult {
  kRender,  // the options are complete
  kHelp,    // --help: the usage and a line per flag are on standard output
  kBad,     // what is wrong, and the usage, are on standard error
};

// Fills `options` from the arguments.
ParseResult ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options);

// Where the families and types a title may name are listed (for the
// "no driver for F/T" error).
inline constexpr const char* kDriverListHint =
    "the families and types are listed by `mirl -list` (in drivers.xml) and in docs/systems.md";
