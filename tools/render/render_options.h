// The renderer's command line: the title (archive list, family, subtype,
// items and options, as a title list gives them), the code, the length, the
// output, and where the settings and the archives come from.
#pragma once

#include <string>

#include "titles/driver_config.h"

struct RenderOptions {
  std::string ini;   // --ini: the player's ini file ([config] keys); empty: defaults
  std::string dir;   // --dir: replaces the search directories; empty: see below
  ssDriverConfig entry;
  int code = -1;
  double seconds = 10.0;
  std::string out;
};

// Fills `options` from the arguments. False, after the usage or the faulty
// argument on standard error, when the command line is wrong.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options);
