// Parsing of mirlctl's command line.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmdclient/client.h"
#include "cmdlib/command_block.h"
#include "platform/files.h"
#include "titles/title_text.h"

namespace mirlctl {
namespace {

// Longest text a block field can hold, 1023 bytes, since the last of its 1024 is the closing NUL.
constexpr size_t kTextMax = hub::kTextSize - 1;

// std::string::compare throws when at lies beyond the end, so callers must keep at within
// text.size(); at equal to the size is allowed and simply does not match.
bool starts_with(const std::string& text, const char* prefix, size_t at = 0) {
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Hexadecimal from p as a 32-bit unsigned conversion reads it (a value too
// large stands at 0xFFFFFFFF).
int32_t read_hex(const char* p) {
  // Read in 64 bits so the clamp can see an overflow: FFFFFFFF and 1FFFFFFFF both end as the bit
  // pattern 0xFFFFFFFF, which is -1 in the signed result.
  const unsigned long long v = std::strtoull(p, nullptr, 16);
  return static_cast<int32_t>(static_cast<uint32_t>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v));
}

}  // namespace

int match_command(const std::string& word) {
  struct Word {
    const char* name;
    size_t prefix;  // characters compared; 0: the whole word
    int command;
  };
  static constexpr Word kWords[] = {
      {"code", 4, hub::kCode},          {"load", 4, hub::kLoad},        {"stop", 0, hub::kStop},
      {"reset", 0, hub::kReset},        {"list", 4, hub::kList},        {"override", 0, hub::kOverride},
      {"release", 0, hub::kRelease},    {"file", 0, hub::kFile},        {"volume", 6, hub::kVolume},
      {"title", 5, hub::kTitle},
  };
  for (const Word& w : kWords) {
    // compare clips its count to the word's length, so "lo" does not match "load", while "loader"
    // does. "stopper" matches nothing, because a prefix of 0 asks for equality.
    if (w.prefix ? word.compare(0, w.prefix, w.name) == 0 : word == w.name) return w.command;
  }
  return 0;
}

bool parse_number(const std::string& text, int32_t* value) {
  const char* p = text.c_str();
  int base = 10;
  if (starts_with(text, "0x") || starts_with(text, "&h")) {
    p += 2;
    base = 16;
  } else if (starts_with(text, "$")) {
    p += 1;
    base = 16;
  }
  // strtoll sets errno only on failure, so an ERANGE left by an earlier call would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, base);
  // No digits read nothing: a word posted as 0 would stop or silence the
  // player for a typing error.
  if (end == p) return false;
  // A 32-bit conversion saturates and reports a range error beyond these.
  if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

std::string raw_command_line(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    const std::string word = argv[i] ? argv[i] : "";
    const size_t eq = word.find('=');
    const std::string key = eq == std::string::npos ? std::string() : word.substr(0, eq);
    // A bare title=My Song becomes title="My Song", giving parse_title a closing quote to stop at.
    // An empty value also gets its quotes; a word that still has its opening quote is left alone.
    if ((key == "title" || key == "major" || key == "sub") && word.compare(eq + 1, 1, "\"") != 0)
      line += key + "=\"" + word.substr(eq + 1) + "\"";
    else
      line += word;
  }
  return line;
}

// For "load 7 0x10,$20,30,abc" the id is 7, the values are 16, 32 and 48, and the text is "abc".
int parse_load(const std::string& raw, Request& request) {
  const size_t start = 5;  // after "load" and one character
  if (raw.size() < start) return kInvalidParameter;
  const size_t space = raw.find(' ', start);
  if (space == std::string::npos) return kInvalidParameter;
  request.load_id = static_cast<int32_t>(std::strtol(raw.substr(start, space - start).c_str(), nullptr, 10));
  size_t p = space + 1;
  for (int32_t& value : request.load_value) {
    size_t digits = p;
    if (starts_with(raw, "0x", p) || starts_with(raw, "&h", p))
      digits += 2;
    else if (starts_with(raw, "$", p))
      digits += 1;
    value = read_hex(raw.c_str() + std::min(digits, raw.size()));
    // The search starts at the value itself, and p moves just past the comma, so p never exceeds
    // raw.size(), as starts_with and substr require.
    const size_t comma = raw.find(',', p);
    if (comma == std::string::npos) return kInvalidParameter;
    p = comma + 1;
  }
  // Commas after the third belong to the text, and a line that ends at the third comma gives an
  // empty text.
  request.text = raw.substr(p, kTextMax);
  return kSuccess;
}

int parse_title(const std::string& raw, Request& request, const std::string& codeset) {
  struct Key {
    const char* name;
    std::string* value;
    int missing;
  };
  const Key keys[] = {{"title=", &request.title, kInvalidParameter},
                      {"major=", &request.major, kInvalidMajor},
                      {"sub=", &request.sub, kInvalidSub}};
  for (const Key& key : keys) {
    // The "=" in the key keeps the command word "title" from matching. In title title="A" the key
    // is found at 6, so the value begins at 13 and ends at the quote at 14.
    const size_t at = raw.find(key.name);
    if (at == std::string::npos) return key.missing;
    // The character after the key (the opening quote) is skipped whatever
    // it is; the value ends at the next double quote.
    const size_t begin = std::min(at + std::strlen(key.name) + 1, raw.size());
    size_t end = raw.find('"', begin);
    // Without a closing quote the value runs to the end of the line.
    if (end == std::string::npos) end = raw.size();
    // Converted whole, then cut: a cut first could split a character.
    *key.value = cp932_cut(to_title_list_text(raw.substr(begin, end - begin), codeset), kTextMax);
  }
  return kSuccess;
}

// Fills only the fields its command uses; the caller may post the request only when this returns
// kSuccess.
int parse_request(int argc, const char* const* argv, Request& request) {
  if (argc < 2 || !argv[1]) return kIllegalCommand;
  request.command = match_command(argv[1]);
  const char* param = argc > 2 ? argv[2] : nullptr;
  switch (request.command) {
  case hub::kCode:
    return param && parse_number(param, &request.code) ? kSuccess : kInvalidParameter;
  case hub::kVolume:
    return param && parse_number(param, &request.volume) ? kSuccess : kInvalidParameter;
  case hub::kList:
    if (!param) return kInvalidParameter;
    request.text = std::string(param).substr(0, kTextMax);
    return kSuccess;
  case hub::kFile:
    if (!param) return kInvalidParameter;
    request.text = plat::full_path(param).substr(0, hub::kTextSize);
    return kSuccess;
  case hub::kLoad:
    // Load and title are parsed from the rejoined line because their values may contain spaces,
    // which the shell can have split into several arguments.
    return parse_load(raw_command_line(argc, argv), request);
  case hub::kTitle:
    return parse_title(raw_command_line(argc, argv), request, locale_codeset());
  case hub::kStop:
  case hub::kReset:
  case hub::kOverride:
  case hub::kRelease:
    return kSuccess;
  default:
    return kIllegalCommand;
  }
}

}  // namespace mirlctl
