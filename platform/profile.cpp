/*
 * Reads and edits ini files as lists of lines, so that an edit touches one entry or section and
 * the rest is written back. Single reads go to the disk each time: the file is split into lines,
 * the first section of the name is found, then the first matching key in it. A snapshot parses the
 * text once into lower-case maps and answers from memory by the same rules. Writes load the lines,
 * change them and replace the file through a temporary one. One process-wide lock is held over
 * each whole read or edit.
 */
#include "platform/profile.h"

#include "platform/files.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>
#include <filesystem>

namespace plat {
namespace {

// One lock for every profile file of the process: reads see whole writes.
std::mutex& profile_mutex() {
  // Made on first use, which C++ guarantees to happen once even with several threads, so callers
  // need no start-up order.
  static std::mutex m;
  return m;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative; hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  // For a string of blanks alone b has met e, and the result is an empty view. The result points
  // into the caller's text and lives no longer than it.
  return s.substr(b, e - b);
}

// A file taken apart so that it can be put together again. The defaults describe a file that does
// not exist yet: LF line ends, with one after the last line.
struct IniText {
  std::vector<std::string> lines;  // without line ends
  std::string eol = "\n";
  bool final_eol = true;
};

bool read_text(const std::string& path, std::string* text);

bool read_file(const std::string& path, IniText* out) {
  std::string text;
  if (!read_text(path, &text)) return false;
  // A single CRLF anywhere selects CRLF for each line end that write_file puts out.
  if (text.find("\r\n") != std::string::npos) out->eol = "\r\n";
  // Empty text counts as ended, so the first lines added to an empty file get a line end too.
  out->final_eol = text.empty() || text.back() == '\n';
  size_t pos = 0;
  // "a\r\nb" gives the lines "a" and "b" with final_eol false. "a\n" gives just "a": pos reaches
  // the size after the line end, so no empty last line is added.
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out->lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return true;
}

bool write_file(const std::string& path, const IniText& ini) {
  std::string text;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    text += ini.lines[i];
    // Lines before the last need the separator in any case; the last one gets it only if the file
    // had it, so an untouched ending stays as it was.
    if (i + 1 < ini.lines.size() || ini.final_eol) text += ini.eol;
  }
  // Write beside the file, then replace it, so that a failed write never
  // leaves the user's ini file cut short.
  std::error_code ec;
  std::string target = path;
  // Renaming onto a symbolic link would replace the link itself, so the file it leads to becomes
  // the target. If it cannot be resolved, as with a dangling link, the path is used as given.
  if (std::filesystem::is_symlink(path, ec)) {
    auto canon = std::filesystem::canonical(path, ec);
    if (!ec) target = canon.string();
  }
  // Whatever is there besides a regular file (a FIFO, a device, a folder)
  // is left alone: the write fails as it would in a folder that cannot be
  // written.
  if (std::filesystem::exists(target, ec) && !std::filesystem::is_regular_file(target, ec)) return false;
  ec.clear();
  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  std::string tmp = target + ".tmp~";
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered text may reach the disk only here, so an error such as a full disk shows in the
    // test below, while the old file is still whole.
    f.flush();
    if (!f) {
      f.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  // The replacement keeps the permissions of the file it replaces.
  auto status = std::filesystem::status(target, ec);
  // A first write has no old file and keeps the default permissions. Failing to copy them does not
  // stop the write, which is why ec is cleared afterwards.
  if (!ec && std::filesystem::exists(status))
    std::filesystem::permissions(tmp, status.permissions(), ec);
  ec.clear();
  // On POSIX the rename swaps the file in one step: another reader opens either the old text or
  // the new.
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// "[name]" lines: the section name, or false for other lines.
bool section_name(std::string_view line, std::string_view* name) {
  std::string_view t = trim(line);
  // Text after the first "]" is ignored: "[ Main ] x" names the section "Main". "[]" is a header
  // with an empty name, and "[Main" is no header at all.
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  *name = trim(t.substr(1, close - 1));
  return true;
}

// "key=value" lines: the key and value (comments are not entries).
bool key_line(std::string_view line, std::string_view* key, std::string_view* value) {
  std::string_view t = trim(line);
  // Headers are not filtered out here, so callers must pass lines that section_name has refused or
  // that lie within a range from find_section.
  if (t.empty() || t.front() == ';') return false;
  // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c". A line without one is a
  // key with an empty value, which has_key still finds.
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) {
    *key = t;
    *value = {};
    return true;
  }
  *key = trim(t.substr(0, eq));
  *value = trim(t.substr(eq + 1));
  return true;
}

// Line range [begin, end) of the body of the first matching section; begin is
// the header line. False when there is none.
bool find_section(const IniText& ini, std::string_view section, size_t* header, size_t* end) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    std::string_view name;
    if (section_name(ini.lines[i], &name) && iequals(name, section)) {
      size_t j = i + 1;
      std::string_view other;
      while (j < ini.lines.size() && !section_name(ini.lines[j], &other)) ++j;
      *header = i;
      *end = j;
      return true;
    }
  }
  return false;
}

// One pair of surrounding quotes (" or ') is dropped.
std::string_view unquote(std::string_view v) {
  // The length test keeps a lone quote from serving as both ends. Unequal marks stay, and of two
  // nested pairs only the outer goes.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only a regular file is read: a FIFO or a device in the ini file's place
// reads as a missing file (an open of a FIFO waits for a writer).
bool read_text(const std::string& path, std::string* text) {
  std::FILE* f = open_regular_file(path);
  if (!f) return false;
  text->clear();
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart, so a file read in
  // part is reported as a failure.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool find_value(const std::string& path, std::string_view section, std::string_view key,
                std::string* value) {
  IniText ini;
  if (!read_file(path, &ini)) return false;
  size_t header, end;
  if (!find_section(ini, section, &header, &end)) return false;
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (key_line(ini.lines[i], &k, &v) && iequals(k, key)) {
      // v points into ini, which is gone after the return, so the text is copied out here. *value
      // is left untouched when nothing matches.
      value->assign(unquote(v));
      return true;
    }
  }
  return false;
}


}  // namespace

uint32_t leading_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967296" gives 0.
  // "12ab" gives 12, and "-1" becomes 0 - 1, that is 4294967295.
  uint32_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10u + static_cast<uint32_t>(s[i++] - '0');
  return neg ? 0u - v : v;
}

ProfileSnapshot::ProfileSnapshot(std::string_view text) {
  // The same reading as Profile's: the first section of a name counts, and
  // in it the first key of a name.
  std::unordered_map<std::string, std::string>* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // The line may still end in "\r"; section_name and key_line trim it off.
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view name, key, value;
    if (section_name(line, &name)) {
      // A repeated section name is not added, and current becomes null so that its keys are
      // skipped up to the next header. Keys above the first header are skipped the same way. The
      // pointer stays good as sections are added, since unordered_map does not move its elements
      // when it grows.
      auto [it, added] = sections_.try_emplace(lower(name));
      current = added ? &it->second : nullptr;
    } else if (current && key_line(line, &key, &value)) {
      // try_emplace leaves an existing key alone, which makes the first one count.
      current->try_emplace(lower(key), unquote(value));
    }
  }
}

const std::string* ProfileSnapshot::find(std::string_view section, std::string_view key) const {
  // Names were stored through lower(), so lookups must use it too. The pointer returned belongs to
  // the snapshot and must not outlive it.
  auto s = sections_.find(lower(section));
  if (s == sections_.end()) return nullptr;
  auto k = s->second.find(lower(key));
  return k == s->second.end() ? nullptr : &k->second;
}

std::string ProfileSnapshot::get_string(std::string_view section, std::string_view key,
                                        std::string_view def) const {
  const std::string* v = find(section, key);
  return v ? *v : std::string(def);
}

int ProfileSnapshot::get_int(std::string_view section, std::string_view key, int def) const {
  // The default makes the round trip through uint32_t unchanged: -1 goes in as 4294967295 and
  // comes back as -1.
  return static_cast<int>(get_uint(section, key, static_cast<uint32_t>(def)));
}

uint32_t ProfileSnapshot::get_uint(std::string_view section, std::string_view key, uint32_t def) const {
  const std::string* v = find(section, key);
  return v ? leading_number(*v) : def;
}

bool ProfileSnapshot::has_key(std::string_view section, std::string_view key) const {
  return find(section, key) != nullptr;
}

ProfileSnapshot Profile::snapshot() const {
  std::lock_guard lock(profile_mutex());
  std::string text;
  // An unreadable file gives an empty snapshot, from which each lookup returns its default.
  if (!read_text(path_, &text)) return ProfileSnapshot();
  return ProfileSnapshot(text);
}

std::string Profile::get_string(std::string_view section, std::string_view key,
                                std::string_view def) const {
  std::lock_guard lock(profile_mutex());
  std::string v;
  if (find_value(path_, section, key, &v)) return v;
  return std::string(def);
}

int Profile::get_int(std::string_view section, std::string_view key, int def) const {
  // No lock is taken here because get_uint takes it, and std::mutex must not be locked twice by
  // one thread.
  return static_cast<int>(get_uint(section, key, static_cast<uint32_t>(def)));
}

uint32_t Profile::get_uint(std::string_view section, std::string_view key, uint32_t def) const {
  std::lock_guard lock(profile_mutex());
  std::string v;
  if (!find_value(path_, section, key, &v)) return def;
  return leading_number(v);
}

bool Profile::has_key(std::string_view section, std::string_view key) const {
  std::lock_guard lock(profile_mutex());
  std::string v;
  return find_value(path_, section, key, &v);
}

bool Profile::write_string(std::string_view section, std::string_view key,
                           std::optional<std::string_view> value) {
  // Held from the read to the rename, so two threads writing different keys cannot undo each
  // other's change. It does not hold back other processes.
  std::lock_guard lock(profile_mutex());
  if (path_.empty()) return false;
  IniText ini;
  bool exists = read_file(path_, &ini);
  // Removing a key from a file that is not there has nothing to do and counts as success, as do
  // the two later returns for a missing section or key.
  if (!exists && !value) return true;
  std::string entry;
  if (value) entry = std::string(key) + "=" + std::string(*value);
  size_t header, end;
  if (!find_section(ini, section, &header, &end)) {
    if (!value) return true;
    ini.lines.push_back("[" + std::string(section) + "]");
    ini.lines.push_back(entry);
    // If the old last line had no line end, it gets one from write_file now that lines follow it.
    ini.final_eol = true;
    return write_file(path_, ini);
  }
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (key_line(ini.lines[i], &k, &v) && iequals(k, key)) {
      // The whole line is replaced, including the key's old spelling and spacing.
      if (value)
        ini.lines[i] = entry;
      else
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(i));
      // Leaving at once matters after an erase: i, end and the views k and v no longer fit the
      // lines.
      return write_file(path_, ini);
    }
  }
  if (!value) return true;
  // After the section's last non-blank line, so blank separators stay below.
  size_t at = end;
  while (at > header + 1 && trim(ini.lines[at - 1]).empty()) --at;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  // The list has grown by one, so this is true just when the new entry is the file's last line.
  if (at == ini.lines.size() - 1) ini.final_eol = true;
  return write_file(path_, ini);
}

bool Profile::remove_section(std::string_view section) {
  std::lock_guard lock(profile_mutex());
  IniText ini;
  if (!read_file(path_, &ini)) return true;
  size_t header, end;
  if (!find_section(ini, section, &header, &end)) return true;
  // Comments and blank lines up to the next header go with the section.
  ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header),
                  ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
  return write_file(path_, ini);
}

Profile& app_profile() {
  static Profile profile;
  return profile;
}

// The path itself is not guarded by the profile lock, so set it before other threads use the
// profile.
void set_app_profile_path(std::string path) { app_profile().set_path(std::move(path)); }

std::string profile_get_string(std::string_view section, std::string_view key, std::string_view def) {
  return app_profile().get_string(section, key, def);
}

int profile_get_int(std::string_view section, std::string_view key, int def) {
  return app_profile().get_int(section, key, def);
}

bool profile_write_string(std::string_view section, std::string_view key,
                          std::optional<std::string_view> value) {
  return app_profile().write_string(section, key, value);
}

}  // namespace plat
