// The texts mirlctl passes between the user's shell and the player: names
// typed in the locale's encoding go to the player in code page 932, the text
// of the title list; the player's answers come back for display in UTF-8.
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

#include "cmdclient/client.h"
#include "platform/text_codec.h"
#include "titles/title_text.h"

namespace mirlctl {
namespace {

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool is_cp932(const std::string& codeset) {
  for (const char* name : {"CP932", "SHIFT_JIS", "SHIFT-JIS", "SJIS", "WINDOWS-31J", "MS_KANJI"})
    if (same_name(codeset, name)) return true;
  return false;
}

}  // namespace

std::string locale_codeset() {
  static const std::string codeset = [] {
    std::setlocale(LC_CTYPE, "");
    std::string name = nl_langinfo(CODESET);
    // The C locale names plain ASCII, yet a shell started in it passes on
    // whatever the terminal sends, which on this system is UTF-8.
    if (name.empty() || same_name(name, "ANSI_X3.4-1968") || same_name(name, "ASCII") ||
        same_name(name, "US-ASCII"))
      name = "UTF-8";
    return name;
  }();
  return codeset;
}

std::string to_title_list_text(const std::string& text, const std::string& codeset) {
  if (is_cp932(codeset)) return text;
  std::string utf8 = text;
  if (!same_name(codeset, "UTF-8") && !same_name(codeset, "UTF8") &&
      !plat::convert_text("UTF-8", codeset.c_str(), text, &utf8))
    return text;
  // Bytes that are not text of the locale are taken as the title list's own
  // (a script that converted the name itself).
  if (!plat::is_utf8(utf8)) return text;
  // A character the code page lacks becomes "?", as the title list reader
  // stores it.
  return ssCp932Converter().Convert(utf8);
}

std::string to_display_text(const std::string& answer) {
  if (plat::is_utf8(answer)) return answer;
  std::string utf8;
  return plat::convert_text("UTF-8", "CP932", answer, &utf8, plat::InvalidText::kSkip) ? utf8 : answer;
}

}  // namespace mirlctl
