// Ini-file profile functions with the semantics of the Windows private
// profile calls: sections and keys match without regard to letter case, a
// missing file, section or key gives the caller's default, and writing a
// value keeps every other line of the file (other sections, comments, blank
// lines) as it was. The file is created on the first write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

// The leading decimal number of a value as atoi and GetPrivateProfileInt
// read it: leading blanks, optional sign, digits; anything else stops it
// (none gives 0). Wraps like a 32-bit integer.
uint32_t leading_number(std::string_view s);

// One read of a profile file, parsed once: the same answers as Profile's
// reads, without going back to the disk for each key. A settings load reads
// some hundred keys through one snapshot.
class ProfileSnapshot {
 public:
  ProfileSnapshot() = default;
  // Parses the text of an ini file.
  explicit ProfileSnapshot(std::string_view text);

  std::string get_string(std::string_view section, std::string_view key,
                         std::string_view def = {}) const;
  int get_int(std::string_view section, std::string_view key, int def) const;
  uint32_t get_uint(std::string_view section, std::string_view key, uint32_t def) const;
  bool has_key(std::string_view section, std::string_view key) const;

 private:
  const std::string* find(std::string_view section, std::string_view key) const;

  // Keys of the first section of each name (lower case), first key of each
  // name; values already unquoted.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections_;
};

class Profile {
 public:
  Profile() = default;
  explicit Profile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  void set_path(std::string path) { path_ = std::move(path); }

  // GetPrivateProfileString: the value of the first matching key in the first
  // matching section, blanks around it removed and one pair of surrounding
  // quotes (" or ') dropped; def when the file, section or key is missing.
  std::string get_string(std::string_view section, std::string_view key,
                         std::string_view def = {}) const;

  // GetPrivateProfileInt: def when the key is missing; otherwise the leading
  // decimal number of the value (optional sign, leading blanks allowed),
  // 0 when it does not start with one. Wraps like a 32-bit integer.
  int get_int(std::string_view section, std::string_view key, int def) const;

  // The same read taken as an unsigned 32-bit value ("-1" reads 4294967295).
  uint32_t get_uint(std::string_view section, std::string_view key, uint32_t def) const;

  // True when the key exists in the section (an empty value counts).
  bool has_key(std::string_view section, std::string_view key) const;

  // Reads and parses the file once (empty when it is missing).
  ProfileSnapshot snapshot() const;

  // WritePrivateProfileString: sets section/key to value, replacing the first
  // matching key line, adding the key at the end of the section, or adding
  // the section at the end of the file. A missing value removes the key.
  // False when the file cannot be written.
  bool write_string(std::string_view section, std::string_view key,
                    std::optional<std::string_view> value);

  // WritePrivateProfileString with a null key: removes the whole section.
  bool remove_section(std::string_view section);

 private:
  std::string path_;
};

// The application's profile (the ini file chosen at start-up). Every setting
// of the player is read and written through it.
Profile& app_profile();
void set_app_profile_path(std::string path);

// Shorthands on the application's profile.
std::string profile_get_string(std::string_view section, std::string_view key,
                               std::string_view def = {});
int profile_get_int(std::string_view section, std::string_view key, int def);
bool profile_write_string(std::string_view section, std::string_view key,
                          std::optional<std::string_view> value);

}  // namespace plat
