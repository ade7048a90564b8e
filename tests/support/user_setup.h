// The folder a new user sets the player up in: a fresh temporary folder with
// the ini file, a title list and the ROM folder. The CPS-1 demo (the archive
// of tests/fixtures/cps1 and a title list naming it) is the title a test
// plays; the settings go into the ini as a user would write them, so the
// program reads them through its own start-up.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "tests/platform/temp_dir.h"

namespace mirl_test {

// The demo title as the title list names it, with its codes in list order.
inline constexpr const char* kDemoName = "CPS-1 demo";
inline constexpr const char* kDemoArchive = "cps1demo";
struct DemoCode {
  int code;
  const char* name;
};
// 0x11 plays an MSM6295 phrase, 0x10 a YM2151 tone at 440 Hz.
inline constexpr DemoCode kDemoCodes[] = {{0x11, "Phrase"}, {0x10, "Tone"}};
inline constexpr double kDemoToneHz = 440.0;

class UserSetup {
 public:
  // The folder, with a trailing "/".
  std::string dir() const { return temp.dir(); }
  // The folder without the trailing "/", as a user writes it in the ini.
  std::string root() const {
    std::string d = temp.dir();
    d.pop_back();
    return d;
  }
  std::string file(const std::string& name) const { return temp.file(name); }

  // A [config] line of the ini; a key set again replaces its value.
  UserSetup& Config(const std::string& key, const std::string& value) {
    for (auto& kv : config_) {
      if (kv.first == key) {
        kv.second = value;
        return *this;
      }
    }
    config_.emplace_back(key, value);
    return *this;
  }
  // The [skin] folder.
  UserSetup& Skin(const std::string& folder) {
    skin_ = folder;
    return *this;
  }

  // Writes the ini; its path.
  std::string WriteIni(const std::string& name = "mirl.ini") const {
    std::string text = "[config]\n";
    for (const auto& [key, value] : config_) text += key + "=" + value + "\n";
    if (!skin_.empty()) text += "\n[skin]\ndir=" + skin_ + "\n";
    temp.write(name, text);
    return file(name);
  }
  // Writes the ini and makes it the application's profile, as start-up does
  // before it creates the sound task (which then loads these settings).
  std::string UseAsProfile(const std::string& name = "mirl.ini") const {
    const std::string path = WriteIni(name);
    plat::set_app_profile_path(path);
    return path;
  }

  // The demo archive copied into rom_dir (relative to the folder).
  void AddDemoArchive(const std::string& rom_dir = "roms") const {
    temp.mkdir(rom_dir);
    std::filesystem::copy_file(std::string(MIRL_FIXTURES_DIR) + "/cps1/" + kDemoArchive + ".zip",
                               file(rom_dir + "/" + kDemoArchive + ".zip"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // A title list holding the demo title, under the game name given (UTF-8).
  void WriteDemoTitleList(const std::string& name = "mirl.xml", const std::string& game = kDemoName) const {
    std::string titles;
    for (const DemoCode& c : kDemoCodes)
      titles += "    <title code=\"0x" + hex(c.code) + "\">" + c.name + "</title>\n";
    temp.write(name, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n") +
                         "  <name>" + game + "</name>\n  <driver type=\"cps1\">capcom</driver>\n" +
                         "  <romlist archive=\"" + kDemoArchive + "\">\n" +
                         "    <rom type=\"code\">sound.bin</rom>\n    <rom type=\"pcm\">phrases.bin</rom>\n" +
                         "  </romlist>\n  <titlelist>\n" + titles + "  </titlelist>\n</game>\n</gamelist>\n");
  }
  // The whole demo set-up: the archive under "roms", the title list, and
  // the ini naming both by absolute paths (the player may start elsewhere).
  UserSetup& AddDemoTitle() {
    AddDemoArchive("roms");
    WriteDemoTitleList("mirl.xml");
    Config("title_file", file("mirl.xml"));
    Config("data_dir", file("roms"));
    return *this;
  }

  TempDir temp;

 private:
  static std::string hex(int v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    do {
      s.insert(s.begin(), kDigits[v & 15]);
      v >>= 4;
    } while (v);
    return s;
  }

  std::vector<std::pair<std::string, std::string>> config_;
  std::string skin_;
};

}  // namespace mirl_test
