#include "tools/systems/systems_list.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/mix_levels.h"
#include "drivers/base/sound_driver.h"
#include "platform/text_codec.h"
#include "titles/driver_config.h"

namespace {

// The families registered with an empty record table: "drivers.xml" leaves
// them out, so this page learns what they take from their drivers. A family
// that gains records, or loses its factories, is an error to mend here.
constexpr const char* kFamiliesWithoutRecords[] = {"zxspectrum"};

// ---- text -------------------------------------------------------------------

// The records' texts are in code page 932.
std::string Utf8(const char* text) {
  if (!text) return {};
  std::string out;
  plat::convert_text("UTF-8", "CP932", text, &out, plat::InvalidText::kSkip);
  return out;
}

// A text as one table cell: no line breaks, no column separators.
std::string Cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n' || c == '\r') out += ' ';
    else out += c;
  }
  return out;
}

std::string Code(const std::string& name) { return "`" + name + "`"; }

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// A description and its notes as one text.
std::string Described(const char* description, const char* const notes[7]) {
  std::vector<std::string> texts;
  if (description) {
    texts.push_back(Utf8(description));
    for (int i = 0; i < 7 && notes[i]; ++i) texts.push_back(Utf8(notes[i]));
  }
  return Join(texts, "; ");
}

// Texts kept once each, in the order they first came.
struct Distinct {
  std::vector<std::string> texts;
  void Add(const std::string& text) {
    if (text.empty()) return;
    for (const std::string& t : texts)
      if (t == text) return;
    texts.push_back(text);
  }
};

// ---- families with records ----------------------------------------------------

void WriteFamily(std::string& page, const std::string& family, const ssDriverRegistry::SubtypeMap& subtypes) {
  page += "## " + family + "\n\n";
  page += "| Subtype | Titles | Regions | Options (default) |\n|---|---|---|---|\n";
  std::map<std::string, Distinct> region_texts;
  std::vector<std::string> region_order;
  std::map<std::string, Distinct> option_texts;
  std::map<std::string, Distinct> option_ranges;
  std::vector<std::string> option_order;
  for (const auto& [subtype, record] : subtypes) {
    std::vector<std::string> titles, regions, options;
    for (int i = 0; i < ssDriverTypeRecord::kMaxTitles && record->titles[i]; ++i) titles.push_back(Utf8(record->titles[i]));
    for (int i = 0; i < ssDriverTypeRecord::kMaxRegions && record->files[i].name; ++i) {
      const ssDriverRegionSlot& region = record->files[i];
      regions.push_back(Code(region.name));
      if (!region_texts.count(region.name)) region_order.push_back(region.name);
      region_texts[region.name].Add(Described(region.description, region.notes));
    }
    for (int i = 0; i < ssDriverTypeRecord::kMaxOptions && record->options[i].name; ++i) {
      const ssDriverOptionSlot& option = record->options[i];
      options.push_back(Code(option.name) + " " + std::to_string(static_cast<int32_t>(option.value)));
      if (!option_texts.count(option.name)) option_order.push_back(option.name);
      option_texts[option.name].Add(Described(option.description, option.notes));
      ssMixLevelRange range;
      if (ssMixLevelRangeOf(option, &range))
        option_ranges[option.name].Add(std::to_string(range.min) + ".." + std::to_string(range.max));
    }
    page += "| " + Code(subtype) + " | " + Cell(Join(titles, ", ")) + " | " + Join(regions, ", ") + " | " +
            Cell(Join(options, ", ")) + " |\n";
  }
  page += "\n";
  if (!region_order.empty()) {
    page += "Regions:\n";
    for (const std::string& name : region_order) {
      const std::string text = Join(region_texts[name].texts, " / ");
      page += "- " + Code(name) + (text.empty() ? "" : ": " + text) + "\n";
    }
    page += "\n";
  }
  if (!option_order.empty()) {
    page += "Options:\n";
    for (const std::string& name : option_order) {
      std::string line = "- " + Code(name);
      const std::string text = Join(option_texts[name].texts, " / ");
      if (!text.empty()) line += ": " + text;
      const auto range = option_ranges.find(name);
      if (range != option_ranges.end()) line += " (range " + Join(range->second.texts, " or ") + ")";
      page += line + "\n";
    }
    page += "\n";
  }
}

// ---- what the factories answer ----------------------------------------------

std::map<std::string, std::set<std::string>> g_answered;
void NoteSubtypes(const char* tag, const char* const* subtypes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (subtypes[i]) g_answered[tag].insert(subtypes[i]);
}

// The subtypes each factory of the tags compares titles with (the board
// factories say so through the subtype probe).
std::map<std::string, std::set<std::string>> AnsweredSubtypes(const std::vector<std::string>& tags) {
  const ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  g_answered.clear();
  ssBoardSetSubtypeProbe(&NoteSubtypes);
  for (const std::string& tag : tags) {
    for (ssDriverFactory factory : registry.GetFactories(tag)) {
      ssDriverConfig probe;
      probe.driver = tag;
      probe.driverType = "\x01no such subtype";
      delete factory(&probe);
    }
  }
  ssBoardSetSubtypeProbe(nullptr);
  return g_answered;
}

// ---- what a driver without a record reads -------------------------------------

// A title entry that notes the options a driver asks for, with its defaults.
class AskingEntry : public ssDriverConfig {
 public:
  int32_t GetOption(const std::string& name, int32_t def) const override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!asked_.count(name)) order_.push_back(name);
    asked_[name].insert(def);
    return ssDriverConfig::GetOption(name, def);
  }
  std::vector<std::pair<std::string, std::set<int32_t>>> Asked() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::pair<std::string, std::set<int32_t>>> out;
    for (const std::string& name : order_) out.push_back({name, asked_.at(name)});
    return out;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::set<int32_t>> asked_;
  mutable std::vector<std::string> order_;
};

std::mutex g_members_mutex;
std::vector<std::string> g_members;
void NoteMember(const ssUnZip&, const std::string& name) {
  std::lock_guard<std::mutex> guard(g_members_mutex);
  g_members.push_back(name);
}

const std::string kMemberPrefix = "region_";
const std::string kMemberSuffix = ".bin";

// A folder with an empty zip archive "probe.zip", removed when done.
class ProbeFolder {
 public:
  ProbeFolder() {
    char name[] = "/tmp/mirl_systems_XXXXXX";
    if (!::mkdtemp(name)) return;
    dir_ = name;
    // An archive of one empty stored member "x": local header, central
    // directory, end record.
    static constexpr unsigned char kZip[] = {
        0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x78, 0x50, 0x4b, 0x01,
        0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x78, 0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x01, 0x00, 0x2f, 0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::ofstream(zip_path(), std::ios::binary).write(reinterpret_cast<const char*>(kZip), sizeof kZip);
  }
  ~ProbeFolder() {
    if (dir_.empty()) return;
    std::remove(zip_path().c_str());
    ::rmdir(dir_.c_str());
  }
  ProbeFolder(const ProbeFolder&) = delete;
  ProbeFolder& operator=(const ProbeFolder&) = delete;
  bool ok() const { return !dir_.empty(); }
  std::string dir() const { return dir_ + "/"; }

 private:
  std::string zip_path() const { return dir_ + "/probe.zip"; }
  std::string dir_;
};

struct Probed {
  std::vector<std::string> regions;
  std::vector<std::pair<std::string, std::set<int32_t>>> options;
};

// Opens the subtype with an entry that offers one member of every region
// name the records know in an archive that holds none: the driver asks for
// its options and for the member of the first region it reads before the
// archive fails it.
Probed ProbeDriver(const std::string& tag, const std::string& subtype, const std::set<std::string>& region_names) {
  Probed probed;
  // The drivers reach the sound task, whose construction sets the archive
  // search from the settings: made first, so the probe's folder holds.
  ssSoundTask::GetInstance();
  ProbeFolder folder;
  if (!folder.ok()) return probed;
  const std::vector<std::string> search = ssUnZip::GetSearchDirectoryList();
  ssUnZip::SetSearchDirs({folder.dir()});
  AskingEntry entry;
  entry.driver = tag;
  entry.driverType = subtype;
  entry.archive = "probe";
  entry.name = subtype;
  for (const std::string& region : region_names) entry.roms.push_back({region, 0, 0, kMemberPrefix + region + kMemberSuffix});
  {
    std::lock_guard<std::mutex> guard(g_members_mutex);
    g_members.clear();
  }
  ssUnZip::SetMemberProbe(&NoteMember);
  ssSoundDriver* driver = ssDriverRegistry::GetInstance().CreateDriver(&entry);
  if (driver) driver->Open(&entry);
  delete driver;
  ssUnZip::SetMemberProbe(nullptr);
  ssUnZip::SetSearchDirs(search);
  std::lock_guard<std::mutex> guard(g_members_mutex);
  for (const std::string& member : g_members) {
    if (member.size() <= kMemberPrefix.size() + kMemberSuffix.size()) continue;
    const std::string region =
        member.substr(kMemberPrefix.size(), member.size() - kMemberPrefix.size() - kMemberSuffix.size());
    bool known = false;
    for (const std::string& r : probed.regions) known |= r == region;
    if (!known) probed.regions.push_back(region);
  }
  probed.options = entry.Asked();
  return probed;
}

std::string Defaults(const std::set<int32_t>& defaults) {
  std::vector<std::string> texts;
  for (int32_t d : defaults) texts.push_back(std::to_string(d));
  return Join(texts, " or ");
}

bool WriteFamiliesWithoutRecords(std::string& page, std::string* error) {
  const ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  std::set<std::string> region_names;
  for (const auto& [family, subtypes] : registry.GetRecords())
    for (const auto& [subtype, record] : subtypes)
      for (int i = 0; i < ssDriverTypeRecord::kMaxRegions && record->files[i].name; ++i)
        region_names.insert(record->files[i].name);

  page += "## Families without a record\n\n";
  page += "These families are registered with no type record, so `mirl -list` leaves them out of \"drivers.xml\". "
          "What they take is what their drivers ask for.\n\n";
  page += "| Family | Subtype | Regions | Options (default) |\n|---|---|---|---|\n";
  std::vector<std::string> tags(std::begin(kFamiliesWithoutRecords), std::end(kFamiliesWithoutRecords));
  const auto answered = AnsweredSubtypes(tags);
  for (const std::string& tag : tags) {
    if (registry.GetFactories(tag).empty()) {
      *error = "the family \"" + tag + "\" has no factory any more: take it out of the families without records";
      return false;
    }
    if (registry.GetRecords().count(tag)) {
      *error = "the family \"" + tag + "\" has records now: take it out of the families without records";
      return false;
    }
    const auto subtypes = answered.find(tag);
    if (subtypes == answered.end() || subtypes->second.empty()) {
      *error = "no factory of the family \"" + tag + "\" names its subtypes";
      return false;
    }
    for (const std::string& subtype : subtypes->second) {
      const Probed probed = ProbeDriver(tag, subtype, region_names);
      std::vector<std::string> regions, options;
      for (const std::string& region : probed.regions) regions.push_back(Code(region));
      for (const auto& [name, defaults] : probed.options) {
        std::string text = Code(name) + " " + Defaults(defaults);
        if (ssIsMixLevelName(name))
          text += " (range " + std::to_string(kChipMixRange.min) + ".." + std::to_string(kChipMixRange.max) + ")";
        options.push_back(text);
      }
      page += "| " + Code(tag) + " | " + Code(subtype) + " | " + Join(regions, ", ") + " | " + Join(options, ", ") + " |\n";
    }
  }
  page += "\n";
  return true;
}

// Subtypes a factory of a family with records answers although no record
// lists them: a title can name them, the driver list does not.
void WriteSubtypesWithoutRows(std::string& page) {
  const ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  std::vector<std::string> tags;
  for (const auto& [family, subtypes] : registry.GetRecords()) tags.push_back(family);
  std::vector<std::string> rows;
  for (const auto& [tag, subtypes] : AnsweredSubtypes(tags))
    for (const std::string& subtype : subtypes)
      if (!registry.FindRecord(tag, subtype)) rows.push_back("| " + Code(tag) + " | " + Code(subtype) + " |\n");
  if (rows.empty()) return;
  page += "## Subtypes without a row\n\n";
  page += "A factory of these families also answers these subtypes, which no record lists; a title can name them. "
          "Their drivers read their options with defaults of their own.\n\n";
  page += "| Family | Subtype |\n|---|---|\n";
  for (const std::string& row : rows) page += row;
  page += "\n";
}

}  // namespace

bool systems_list_markdown(std::string* page, std::string* error) {
  const ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  const ssDriverRegistry::RecordTable& records = registry.GetRecords();
  size_t rows = 0;
  for (const auto& [family, subtypes] : records) rows += subtypes.size();

  std::string out;
  out += "# Systems that play\n\n";
  out += "<!-- Written by mirl-systems from the driver registry; do not edit. After a change of the driver records "
         "run: build/tools/systems/mirl-systems docs/systems.md -->\n\n";
  out += "Every family and subtype a title can name, from the same records as the \"drivers.xml\" that `mirl -list` "
         "writes: " + std::to_string(records.size()) + " families with " + std::to_string(rows) +
         " subtypes, then the families registered without a record and the subtypes a driver answers without one.\n\n";
  out += "A title names the family in `<driver>` and the subtype in its `type` attribute; the regions are the `type` "
         "of its `<rom>` items, the options `<option name=\"…\" value=\"…\"/>` (see [the guide](guide.md)). An "
         "option a title does not set takes the default shown; a mixing level (a name ending in `_mix`) outside its "
         "range is brought into it, and the message log says so.\n\n";
  std::vector<std::string> links;
  for (const auto& [family, subtypes] : records) links.push_back("[" + family + "](#" + family + ")");
  out += "Families: " + Join(links, " · ") + " · [without a record](#families-without-a-record)\n\n";
  for (const auto& [family, subtypes] : records) WriteFamily(out, family, subtypes);
  if (!WriteFamiliesWithoutRecords(out, error)) return false;
  WriteSubtypesWithoutRows(out);
  while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  *page = std::move(out);
  return true;
}
