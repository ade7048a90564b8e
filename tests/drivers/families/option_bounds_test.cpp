// Every option the driver rows list, at the values a slip of the keyboard
// gives (-1, 0, the largest and the smallest 32-bit value), opened with a
// fixture archive and played a little: the driver refuses the value with a
// text naming the option, clamps it with a warning naming the option, or
// takes it as a value it can play. It never falls over, never fails without
// a reason, and never allocates what the board could not address.
//
// Mixing levels are left to the mixer's own bounds, and the options that
// set how much work a step does (clocks and their multipliers) to the
// scheduler's.
#include <gtest/gtest.h>

#include <malloc.h>

#include <climits>
#include <map>
#include <mutex>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

#include "core/message_log.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "drivers/sega/sega_s16a_driver.h"
#include "drivers/sega/sega_s16b_driver.h"
#include "drivers/sega/sega_system18_driver.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kArchive = "optionprobe";
std::string MemberOf(const std::string& region) { return "region_" + region + ".bin"; }

// Options whose bounds belong elsewhere: mixing levels, and what multiplies
// the work of a step (a clock at its largest would make every render of the
// table long: the clocks are tried at the values that stop or wrap them in
// ValuesThatWouldSilenceABoardAreRefusedOrSaid).
bool BoundedElsewhere(const std::string& name) {
  auto ends_with = [&](const char* tail) {
    const std::string t = tail;
    return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
  };
  if (ends_with("_mix") || name.find("_mix") != std::string::npos) return true;
  for (const char* word : {"clock", "clk", "mul", "slice"})
    if (name.find(word) != std::string::npos) return true;
  return name == "msm6295freq" || name == "6295freq";
}

// Options left out of the table, each with the reason.
struct Skipped {
  const char* family;
  const char* option;  // "*": every option of the family
  const char* why;
};
constexpr Skipped kSkipped[] = {
    {"pc80sr", "use_n88rom", "any value but 0 asks for the user's N88.ROM, and the refusal names that file"},
    {"pc88", "use_n88rom", "any value but 0 asks for the user's N88.ROM, and the refusal names that file"},
    {"msx", "use_opl4", "any value but 0 asks for the user's MOONSOUND.ROM, and the refusal names that file"},
};
bool OptionSkipped(const std::string& family, const std::string& option) {
  for (const Skipped& s : kSkipped)
    if (family == s.family && (std::string(s.option) == "*" || option == s.option)) return true;
  return false;
}

// Bytes the allocator holds now.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
// More than any board's memory: a driver that takes this much for one value
// allocates what the option says, not what the board addresses.
constexpr size_t kMostABoardHolds = size_t{256} << 20;

struct OptionBounds : ::testing::Test {
  mirl_test::UserSetup user;
  std::set<std::string> regions;

  void SetUp() override {
    ssSoundTask::DestroyInstance();
    user.Config("data_dir", user.root()).UseAsProfile();
    ssRegisterProgramDrivers();
    for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords())
      for (const auto& [subtype, row] : rows)
        for (const ssDriverRegionSlot& slot : row->files)
          if (slot.name) regions.insert(slot.name);
    std::vector<ZipMember> members;
    for (const std::string& region : regions) members.push_back({MemberOf(region), std::string(0x4000, '\0')});
    ASSERT_TRUE(write_zip(user.file(std::string(kArchive) + ".zip"), members));
  }
  void TearDown() override { ssSoundTask::DestroyInstance(); }

  // The fixture title of a row, every region's member listed.
  ssDriverConfig Entry(const std::string& family, const std::string& subtype) const {
    ssDriverConfig entry;
    entry.driver = family;
    entry.driverType = subtype;
    entry.archive = kArchive;
    entry.name = subtype;
    for (const std::string& region : regions) entry.roms.push_back({region, 0, 0, MemberOf(region)});
    return entry;
  }

  // Opens the entry, plays code 0 for a moment and closes it again. True
  // when it opened; the error text or the warnings and the heap it took.
  struct Outcome {
    bool opened = false;
    std::string error;
    std::vector<std::string> warnings;  // the driver's, then the message log's
    size_t heap = 0;
    std::string driver_class;  // of the driver that opened
  };
  Outcome Open(ssDriverConfig& entry) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    Outcome out;
    std::vector<std::string> logged;
    std::mutex log_mutex;
    ssSetMessageLog([&](const std::string& line) {
      std::lock_guard<std::mutex> guard(log_mutex);
      logged.push_back(line);
    });
    const size_t before = HeapInUse();
    task.OpenDriver(&entry);
    const size_t held = HeapInUse();
    out.heap = held > before ? held - before : 0;
    if (ssSoundDriver* driver = task.GetReadyDriver()) {
      out.opened = true;
      out.driver_class = typeid(*driver).name();
      out.warnings = task.GetDriverWarnings();
      driver->Play(0);
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(512);
    } else {
      out.error = task.GetDriverErrorText();
    }
    task.OpenDriver(nullptr);
    ssSetMessageLog(nullptr);
    out.warnings.insert(out.warnings.end(), logged.begin(), logged.end());
    return out;
  }
};

struct FamilyOptions : OptionBounds, ::testing::WithParamInterface<std::string> {};

std::vector<std::string> Families() {
  ssRegisterProgramDrivers();
  std::vector<std::string> families;
  for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords()) families.push_back(family);
  return families;
}

TEST_P(FamilyOptions, EveryListedOptionIsRefusedClampedOrPlayable) {
  constexpr int32_t kValues[] = {-1, 0, INT32_MAX, INT32_MIN};
  const std::string family = GetParam();
  const auto rows = ssDriverRegistry::GetInstance().GetRecords().find(family);
  ASSERT_NE(rows, ssDriverRegistry::GetInstance().GetRecords().end());
  int checked = 0;
  // The Mega Drive's rows are per title, and its drivers boot the program
  // for seconds of emulated time in every Open: a row that repeats an
  // earlier row's record (the same driver class and the same options at the
  // same defaults) runs the same option code, and the first such row stands
  // for them all.
  const bool per_title_rows = family == "megadrive";
  std::set<std::string> shapes;
  {
    for (const auto& [subtype, row] : rows->second) {
      ssDriverConfig plain = Entry(family, subtype);
      // A row the fixture does not open at its defaults says nothing about
      // its options.
      const Outcome at_defaults = Open(plain);
      if (!at_defaults.opened) continue;
      std::string shape = at_defaults.driver_class;
      for (const ssDriverOptionSlot& slot : row->options)
        if (slot.name) shape += std::string("|") + slot.name + '=' + std::to_string(slot.value);
      if (per_title_rows && !shapes.insert(shape).second) continue;
      for (const ssDriverOptionSlot& slot : row->options) {
        if (!slot.name) break;
        const std::string option = slot.name;
        if (BoundedElsewhere(option) || OptionSkipped(family, option)) continue;
        for (int32_t value : kValues) {
          SCOPED_TRACE(family + "/" + subtype + " " + option + "=" + std::to_string(value));
          ssDriverConfig entry = Entry(family, subtype);
          entry.SetOption(option, value);
          const Outcome out = Open(entry);
          ++checked;
          EXPECT_LE(out.heap, kMostABoardHolds) << "held " << (out.heap >> 20) << " MB";
          if (out.opened) continue;  // taken, or clamped with a warning
          EXPECT_NE(out.error.find(option), std::string::npos) << "refused without naming the option: " << out.error;
        }
      }
    }
  }
  RecordProperty("checked", checked);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyOptions, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A warning of a clamp names the option, the value given and the one used.
bool WarnsOf(const std::vector<std::string>& warnings, const std::string& text) {
  for (const std::string& w : warnings)
    if (w.find(text) != std::string::npos) return true;
  return false;
}

// The sample areas follow what each board's bank logic reaches, whatever
// the title asks for.
TEST_F(OptionBounds, SampleAreasStopWhereTheBoardStopsAddressing) {
  struct Case {
    const char* family;
    const char* subtype;
    int32_t value;
    int32_t used;
  } cases[] = {
      {"sega", "system16a", INT32_MAX, SegaS16ADriver::kMaxPcmSize},
      {"sega", "system16a", -1, 0},
      {"sega", "system16b", INT32_MAX, SegaS16BDriver::kMaxPcmSize},
      {"sega", "system18", INT32_MAX, System18Driver::kMaxPcmSize},
      {"sega", "system18", INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subtype) + " " + std::to_string(c.value));
    ssDriverConfig entry = Entry(c.family, c.subtype);
    entry.SetOption("pcm_size", c.value);
    const Outcome out = Open(entry);
    ASSERT_TRUE(out.opened) << out.error;
    EXPECT_TRUE(WarnsOf(out.warnings, "Option pcm_size=" + std::to_string(c.value) + " is outside"));
    EXPECT_TRUE(WarnsOf(out.warnings, "; " + std::to_string(c.used) + " is used"));
    EXPECT_LT(out.heap, size_t{8} << 20);
  }
}

// Values that leave a board without a clock, with a wrapped one or with a
// variant it does not have: each is refused naming the option, or taken with
// a warning that names it and the value given.
TEST_F(OptionBounds, ValuesThatWouldSilenceABoardAreRefusedOrSaid) {
  struct Case {
    const char* family;
    const char* subtype;
    const char* option;
    int32_t value;
  } cases[] = {
      {"taito", "f2system", "z80_clock", -1},
      {"taito", "f2system", "z80_clock", 0},
      {"taito", "f2system", "z80_clock", INT32_MAX},
      {"pc88", "opn", "baseclock", 0},
      {"pc88", "opn", "baseclock", -1},
      {"pc88", "opn", "baseclock", 32},
      {"pc88", "opn", "baseclock", INT32_MIN},
      {"pc80sr", "opn", "baseclock", 0},
      {"msx", "generic", "clock_mul", 0},
      {"msx", "generic", "clock_mul", INT32_MAX},
      {"msx", "scc", "sub_type", -1},
      {"msx", "scc", "sub_type", 99},
      {"namco", "na1", "subtype", -1},
      {"namco", "na1", "subtype", 99},
      {"megadrive", "bk1", "sub_divs", 0},
      {"megadrive", "bk1", "sub_divs", INT32_MIN},
      {"megadrive", "bk1", "sub_divs", INT32_MAX},
      {"alpha", "equites", "msm5232_clk", 0},
      {"pc98vx", "opn", "clockmul", 0},
      {"pc98vx", "opn", "clockmul", -1},
  };
  for (const Case& c : cases) {
    const std::string said = std::string(c.option) + "=" + std::to_string(c.value);
    SCOPED_TRACE(std::string(c.family) + "/" + c.subtype + " " + said);
    ssDriverConfig entry = Entry(c.family, c.subtype);
    entry.SetOption(c.option, c.value);
    const Outcome out = Open(entry);
    if (out.opened)
      EXPECT_TRUE(WarnsOf(out.warnings, "Option " + said + " is outside")) << "taken without a word";
    else
      EXPECT_NE(out.error.find("Option " + said), std::string::npos) << out.error;
  }
}

// An item whose offset puts it before or past its area (a negative song
// number, a program past the memory) reads nothing, and the warnings name it.
TEST_F(OptionBounds, ItemsOutsideTheirAreaAreNamed) {
  struct Case {
    const char* family;
    const char* subtype;
    const char* region;
    int32_t offset;
  } cases[] = {
      {"pc88", "opn", "bgm", -1},
      {"pc88", "opn", "bgm", 64},
      {"pc88", "opn", "code", 0x10000},
      {"pc88", "opn", "code", -1},
      {"msx", "generic", "bgm", -1},
      {"msx", "generic", "code", 0x40000},
      {"fm7", "generic", "bgm", -1},
      {"fm7", "generic", "code", 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.subtype + " " + c.region + " at " + std::to_string(c.offset));
    ssDriverConfig entry = Entry(c.family, c.subtype);
    entry.roms.push_back({c.region, c.offset, 0, MemberOf(c.region)});
    const Outcome out = Open(entry);
    ASSERT_TRUE(out.opened) << out.error;
    EXPECT_TRUE(WarnsOf(out.warnings, MemberOf(c.region) + ": offset " + std::to_string(c.offset) +
                                          " lies outside region \"" + c.region + "\""));
  }
}

}  // namespace
