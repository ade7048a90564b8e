#include "tools/render/render_options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: mirl-render [--ini FILE] [--dir DIR] --archive NAME --family F --type T\n"
               "                   [--rom REGION:OFFSET:FILE ...] [--option NAME=VALUE ...]\n"
               "                   --code N [--seconds S] --out FILE.wav\n");
}

// REGION:OFFSET:FILE; FILE is the rest of the text, so that a text item
// ("shell", "conin" ...) may hold colons of its own.
bool ParseItem(const std::string& text, ssRomEntry* item) {
  const size_t a = text.find(':');
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos) return false;
  item->type = text.substr(0, a);
  const std::string offset = text.substr(a + 1, b - a - 1);
  char* end = nullptr;
  item->offset = static_cast<int32_t>(std::strtoll(offset.c_str(), &end, 0));
  item->file = text.substr(b + 1);
  return !item->type.empty() && !offset.empty() && *end == '\0';
}

bool ParseNumber(const char* text, long long* value) {
  char* end = nullptr;
  *value = std::strtoll(text, &end, 0);
  return end != text && *end == '\0';
}

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options) {
  ssDriverConfig& entry = options->entry;
  for (int i = 1; i < argc; i += 2) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) {
      Usage();
      return false;
    }
    long long number = 0;
    if (arg == "--ini") {
      options->ini = value;
    } else if (arg == "--dir") {
      options->dir = value;
    } else if (arg == "--archive") {
      entry.archive = value;
    } else if (arg == "--family") {
      entry.driver = value;
    } else if (arg == "--type") {
      entry.driverType = value;
    } else if (arg == "--rom") {
      ssRomEntry item;
      if (!ParseItem(value, &item)) {
        std::fprintf(stderr, "bad --rom: %s\n", value);
        return false;
      }
      entry.roms.push_back(item);
    } else if (arg == "--option") {
      const std::string text = value;
      const size_t eq = text.find('=');
      if (eq == std::string::npos || eq == 0 || !ParseNumber(text.c_str() + eq + 1, &number)) {
        std::fprintf(stderr, "bad --option: %s\n", value);
        return false;
      }
      entry.SetOption(text.substr(0, eq), static_cast<int32_t>(number));
    } else if (arg == "--code") {
      if (!ParseNumber(value, &number) || number < 0 || number > 0x7FFFFFFF) {
        std::fprintf(stderr, "bad --code: %s\n", value);
        return false;
      }
      options->code = static_cast<int>(number);
    } else if (arg == "--seconds") {
      options->seconds = std::strtod(value, nullptr);
    } else if (arg == "--out") {
      options->out = value;
    } else {
      Usage();
      return false;
    }
  }
  if (options->out.empty() || options->code < 0 || !(options->seconds > 0) || options->seconds > 3600) {
    Usage();
    return false;
  }
  entry.name = entry.archive;
  return true;
}
