/*
 * Turns the command line into a RenderOptions with the title entry inside it, and records which
 * options a driver later asks that entry for. ParseRenderOptions walks the arguments as pairs of
 * flag and value, hands numbers and items to the small parsers above it, and stops at the first
 * error with a message on standard error. Required flags are checked only after the whole line is
 * read, so their order is free. Once the title is in use, RenderEntry::GetOption notes each name
 * under a mutex and AskedOptions hands the set out.
 */
#include "tools/render/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Kept apart from kFlags because an error prints only this short form, while --help prints both.
constexpr const char* kUsage =
    "usage: mirl-render [--ini FILE] [--dir DIR] [--archive NAME] --family F --type T\n"
    "                   [--rom REGION:OFFSET:FILE ...] [--option NAME=VALUE ...]\n"
    "                   --code N [--seconds S] --out FILE.wav\n";

constexpr const char* kFlags =
    "\n"
    "  --ini FILE               the player's ini file: its [config] keys (engines, mix levels,\n"
    "                           clocks, sampling_rate, data_dir); without it the defaults\n"
    "  --dir DIR                the folder searched for archives (else the ini's data_dir,\n"
    "                           else the current folder)\n"
    "  --archive NAME           the title's archive list, names without extension (a,b);\n"
    "                           needed when an item is an archive member\n"
    "  --family F               the driver family, as the title list's <driver> gives it\n"
    "  --type T                 the driver type, as <driver type=\"T\"> gives it\n"
    "  --rom REGION:OFFSET:FILE one item of the title: an archive member, or the text itself\n"
    "                           for binary, string, strlist, conin, device and shell; repeat\n"
    "  --option NAME=VALUE      a title option the driver reads (opm_mix=160), VALUE from\n"
    "                           -2147483648 to 2147483647; repeat\n"
    "  --code N                 the sound code, 0 to 0x7FFFFFFF (C notation: 16 or 0x10)\n"
    "  --seconds S              the length, above 0 and at most 3600 (default 10)\n"
    "  --out FILE.wav           the WAV file to write (a pipe such as /dev/stdout streams)\n"
    "  --help                   this text\n"
    "\n"
    "Numbers take C notation. The families and types: `mirl -list` writes them to\n"
    "drivers.xml; docs/systems.md lists the systems.\n"
    "Exit status: 0 written, 1 the title cannot play or the write failed, 2 a wrong\n"
    "command line or an ini file that cannot be read.\n";

// What is wrong, then the usage, on standard error.
void Bad(const std::string& what) {
  std::fprintf(stderr, "mirl-render: %s\n%s(mirl-render --help lists the flags)\n", what.c_str(), kUsage);
}

// REGION:OFFSET:FILE; FILE is the rest of the text, so that a text item
// ("shell", "conin" ...) may hold colons of its own.
bool ParseItem(const std::string& text, ssRomEntry* item) {
  // Only the first two colons split the text: "shell:0x10:a:b" gives type "shell", offset 16 and
  // file "a:b". With no first colon, b stays npos too, so one test refuses both cases.
  const size_t a = text.find(':');
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos) return false;
  item->type = text.substr(0, a);
  const std::string offset = text.substr(a + 1, b - a - 1);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(offset.c_str(), &end, 0);
  // The range is checked in 64 bits before the cast, so 0xFFFFFFFF is refused instead of turning
  // into -1. Negative offsets down to INT32_MIN are accepted.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  item->offset = static_cast<int32_t>(value);
  item->file = text.substr(b + 1);
  // An empty offset has to be tested by itself, because strtoll reads it as 0 and leaves end on
  // the terminator. The file part may be empty. On failure the item can be partly filled, so the
  // caller must drop it.
  return !item->type.empty() && !offset.empty() && *end == '\0';
}

// A whole number in C notation within [low, high].
bool ParseNumber(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(text, &end, 0);
  // Comparing end with text refuses an empty value, and the terminator test refuses trailing
  // characters such as "16x". The number is stored even when the result is false.
  return end != text && *end == '\0' && errno != ERANGE && *value >= low && *value <= high;
}

bool ParseSeconds(const char* text, double* seconds) {
  char* end = nullptr;
  *seconds = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan", which the finite test turns away. The help text and the
  // --seconds error spell the limit out, so a change to kMaxSeconds must reach them too.
  return end != text && *end == '\0' && std::isfinite(*seconds) && *seconds > 0 && *seconds <= kMaxSeconds;
}

}  // namespace

// Notes the name even when the title does not set it, then answers as the base class does. The
// lock covers only the insert and is released before the lookup.
int32_t RenderEntry::GetOption(const std::string& name, int32_t def) const {
  {
    std::lock_guard<std::mutex> guard(asked_mutex_);
    asked_.insert(name);
  }
  return ssDriverConfig::GetOption(name, def);
}

// Returns a copy made under the lock, so the caller can go through it while a driver may still be
// asking.
std::set<std::string> RenderEntry::AskedOptions() const {
  std::lock_guard<std::mutex> guard(asked_mutex_);
  return asked_;
}

ParseResult ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options) {
  ssDriverConfig& entry = options->entry;
  // Each step takes two arguments, so a value is never looked at as a flag: "--dir --help" sets
  // the directory to "--help".
  for (int i = 1; i < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s%s", kUsage, kFlags);
      return ParseResult::kHelp;
    }
    // Checked before the value is fetched, so a misspelt last flag is reported as unknown, not as
    // lacking a value. A new flag needs an entry here and a branch below; with the entry alone it
    // would be accepted and its value ignored.
    static const char* const kFlagNames[] = {"--ini",    "--dir",  "--archive", "--family", "--type",
                                             "--rom",    "--option", "--code",  "--seconds", "--out"};
    bool known = false;
    for (const char* name : kFlagNames) known |= arg == name;
    if (!known) {
      Bad("unknown flag " + arg);
      return ParseResult::kBad;
    }
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) {
      Bad(arg + " needs a value");
      return ParseResult::kBad;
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
        Bad(std::string("bad --rom ") + value + ": give REGION:OFFSET:FILE, OFFSET a number");
        return ParseResult::kBad;
      }
      entry.roms.push_back(item);
    } else if (arg == "--option") {
      const std::string text = value;
      const size_t eq = text.find('=');
      // The npos test comes first because the pointer arithmetic needs a real position.
      // "opm_mix=160" splits at 7 into the name "opm_mix" and 160, while "=5", "opm_mix=" and
      // "a=b=3" are refused.
      if (eq == std::string::npos || eq == 0 || !ParseNumber(text.c_str() + eq + 1, INT32_MIN, INT32_MAX, &number)) {
        Bad("bad --option " + text + ": give NAME=VALUE, VALUE from -2147483648 to 2147483647");
        return ParseResult::kBad;
      }
      entry.SetOption(text.substr(0, eq), static_cast<int32_t>(number));
    } else if (arg == "--code") {
      if (!ParseNumber(value, 0, 0x7FFFFFFF, &number)) {
        Bad(std::string("bad --code ") + value + ": give a number from 0 to 0x7FFFFFFF");
        return ParseResult::kBad;
      }
      options->code = static_cast<int>(number);
    } else if (arg == "--seconds") {
      if (!ParseSeconds(value, &options->seconds)) {
        Bad(std::string("bad --seconds ") + value + ": give a length above 0 and at most 3600");
        return ParseResult::kBad;
      }
    } else if (arg == "--out") {
      options->out = value;
    }
  }
  // Names the first missing flag only. An empty family, type or output counts as missing, and a
  // negative code means none was given, since --code accepts 0 and up. The archive is not
  // required, because a title can consist of text items.
  const char* missing = entry.driver.empty()       ? "--family F"
                        : entry.driverType.empty() ? "--type T"
                        : options->code < 0        ? "--code N"
                        : options->out.empty()     ? "--out FILE.wav"
                                                   : nullptr;
  if (missing) {
    Bad(std::string("missing ") + missing);
    return ParseResult::kBad;
  }
  entry.name = entry.archive;
  return ParseResult::kRender;
}
