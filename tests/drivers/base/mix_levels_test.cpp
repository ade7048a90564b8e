// The bounds of the mixing levels a driver-type record lists, as title
// entries hand them to drivers.
#include "drivers/base/mix_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/base/driver_registry.h"
#include "titles/driver_config.h"
#include "titles/option_filter.h"

namespace {

const ssDriverTypeRecord kRows[] = {
    {"mixtest",
     "board",
     {"MIX TEST"},
     {},
     {{"opm_mix", 256, "YM2151 mixing level"},
      {"pcm_mix2", 0, "second PCM mixing level"},
      {"fm_mix", 0, "YM2203(FM) mixing level"},
      {"ssg_mix", -10, "YM2203(SSG) mixing level"},
      {"ssg2_mix", 192, "second SSG mixing level"},
      {"baseclock", 4000000, "clock"},
      {"mixer", 3, "not a level"}}},
    {},
};

struct MixLevels : ::testing::Test {
  ssOptionFilter kept = nullptr;
  void SetUp() override {
    ssDriverRegistry::GetInstance().Clear();
    ssDriverRegistry::GetInstance().Register("mixtest", nullptr, kRows);
    kept = ssSetOptionFilter(&ssMixLevelOptionFilter);
    ssBeginMixLevelNotes();
  }
  void TearDown() override {
    ssSetOptionFilter(kept);
    ssDriverRegistry::GetInstance().Clear();
  }
  static ssDriverConfig Entry() {
    ssDriverConfig entry;
    entry.driver = "mixtest";
    entry.driverType = "board";
    return entry;
  }
};

TEST_F(MixLevels, NamesOfLevels) {
  for (const char* name : {"opm_mix", "pcm_mix2", "psg1_mix", "a_mix10"}) EXPECT_TRUE(ssIsMixLevelName(name)) << name;
  for (const char* name : {"mixer", "_mix", "mix", "opm_mixx", "pcm_lpf_freq", ""}) EXPECT_FALSE(ssIsMixLevelName(name)) << name;
}

TEST_F(MixLevels, StoredValuesComeBackWithinTheRangeOfTheirKind) {
  struct Case {
    const char* option;
    int32_t stored, read;
    bool noted;
  } cases[] = {
      // A chip's level, 256 = unity: 0..32767.
      {"opm_mix", -1, 0, true},
      {"opm_mix", 0, 0, false},
      {"opm_mix", 384, 384, false},
      {"opm_mix", 32767, 32767, false},
      {"opm_mix", 32768, 32767, true},
      {"opm_mix", 65536, 32767, true},
      {"opm_mix", 2147483647, 32767, true},
      {"opm_mix", -2147483647 - 1, 0, true},
      {"pcm_mix2", 100000, 32767, true},
      // An SSG level with a default of a chip level is a chip level.
      {"ssg2_mix", -100, 0, true},
      // OPN part volumes in half decibels: -192 (silence)..20.
      {"fm_mix", -1, -1, false},
      {"fm_mix", 20, 20, false},
      {"fm_mix", 21, 20, true},
      {"ssg_mix", -192, -192, false},
      {"ssg_mix", -193, -192, true},
      {"ssg_mix", 2147483647, 20, true},
      // Not levels: as stored.
      {"baseclock", -1, -1, false},
      {"mixer", 2147483647, 2147483647, false},
      // A level the row does not list: as stored.
      {"psg_mix", 99999, 99999, false},
  };
  for (const Case& c : cases) {
    ssBeginMixLevelNotes();
    ssDriverConfig entry = Entry();
    entry.SetOption(c.option, c.stored);
    EXPECT_EQ(entry.GetOption(c.option, 7), c.read) << c.option << " = " << c.stored;
    const std::vector<std::string> notes = ssTakeMixLevelNotes();
    ASSERT_EQ(notes.size(), c.noted ? 1u : 0u) << c.option << " = " << c.stored;
    if (c.noted) {
      EXPECT_EQ(notes[0].rfind("Option " + std::string(c.option) + "=" + std::to_string(c.stored) + " ", 0), 0u)
          << notes[0];
    }
  }
}

TEST_F(MixLevels, AClampIsNotedOncePerOpening) {
  ssDriverConfig entry = Entry();
  entry.SetOption("opm_mix", 70000);
  EXPECT_EQ(entry.GetOption("opm_mix", 256), 32767);
  EXPECT_EQ(entry.GetOption("opm_mix", 256), 32767);  // a driver reading its level twice
  std::vector<std::string> notes = ssTakeMixLevelNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "Option opm_mix=70000 is outside 0..32767; 32767 is used");
  EXPECT_TRUE(ssTakeMixLevelNotes().empty());
  ssBeginMixLevelNotes();  // the next opening of the title
  EXPECT_EQ(entry.GetOption("opm_mix", 256), 32767);
  EXPECT_EQ(ssTakeMixLevelNotes().size(), 1u);
}

TEST_F(MixLevels, DefaultsAndOtherRowsPassUnchanged) {
  // A driver's own default is its business, even one past the range.
  ssDriverConfig entry = Entry();
  EXPECT_EQ(entry.GetOption("opm_mix", 40000), 40000);
  // A title of a family without a row of its own.
  ssDriverConfig other;
  other.driver = "mixtest";
  other.driverType = "norow";
  other.SetOption("opm_mix", 70000);
  EXPECT_EQ(other.GetOption("opm_mix", 256), 70000);
  // A file bound to the row's driver takes the binding's levels, bounded.
  ssBindConfig binding;
  binding.SetDriver("mixtest");
  binding.SetDriverType("board");
  binding.SetOption("opm_mix", -5);
  ssDriverConfig file(true);
  file.BindTo(&binding);
  EXPECT_EQ(file.GetOption("opm_mix", 256), 0);
  EXPECT_TRUE(ssTakeMixLevelNotes().size() == 1u);
}

}  // namespace
