// The DOS players' numeric options and empty members: a value no DOS can run
// with is refused naming the option, one above what the DOS holds is brought
// down with a warning, and one that stands for another value is said; an
// empty data member is named in the warnings, and an empty program refuses
// the title (mirl-render's status 1). Through the sound task on the three
// DOS machines, and as a user plays the titles from the catalogue, where no
// value of the table leaves a title silent without a line that says why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/pcmachines/dos_items.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"

namespace {

using boardtest::Member;
using boardtest::Rom;

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The tone of code 2 is there, a quarter second in.
bool TonePlays(const std::vector<double>& heard, uint32_t rate) {
  if (heard.size() <= rate / 4) return false;
  return sigtest::AcRms(std::vector<double>(heard.begin() + rate / 4, heard.end())) > 100.0;
}

struct DosOptionsTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(dostone::Program(PCMACHINES_PROGRAMS_DIR).empty()) << "the assembled DOS program is missing";
    MakeArchive("pc98dos", pcplayertest::DosOpnMembers());
  }
  // Opens the PC-9801 title with `options` and plays code 2 for 0.8 s.
  bool OpenAndPlay(const std::vector<std::pair<std::string, int>>& options, std::vector<double>* heard) {
    Entry("pc98dos", "opn", "pc98dos", pcplayertest::DosOpnItems(), options);
    if (!Start()) return false;
    Render(0.2);
    task().GetDriver()->Play(2);
    *heard = Render(0.8);
    return true;
  }
};

TEST_F(DosOptionsTest, ValuesOutsideWhatTheDosHoldsAreRefusedOrSaid) {
  enum Outcome { kRefused, kClamped, kSaidAndSilent, kPlays };
  struct Case {
    const char* option;
    int32_t value;
    Outcome outcome;
    const char* text;  // the error, or the warning
  } cases[] = {
      {"dosmemory", -1, kRefused, "Option dosmemory=-1 is outside 1382..49152"},
      {"dosmemory", 0, kRefused, "Option dosmemory=0 is outside 1382..49152"},
      {"dosmemory", INT32_MAX, kClamped, "Option dosmemory=2147483647 is outside 1382..49152; 49152 is used"},
      {"dosmemory", 49152, kPlays, ""},
      {"files", -1, kRefused, "Option files=-1 is outside 5..65535"},
      {"files", 4, kRefused, "Option files=4 is outside 5..65535"},
      {"files", INT32_MAX, kClamped, "Option files=2147483647 is outside 5..65535; 65535 is used"},
      {"files", 6, kPlays, ""},  // the data file is handle 5
      {"funcvect", 0, kRefused, "Option funcvect=0 is outside 48..255"},
      {"funcvect", 0x121, kRefused, "Option funcvect=289 is outside 48..255"},  // INT 21h
      {"funcvect", -1, kSaidAndSilent, "Option funcvect=-1 is outside 48..255; 255 is used"},
      {"funcvect", INT32_MAX, kSaidAndSilent, "Option funcvect=2147483647 is outside 48..255; 255 is used"},
      {"funcvect", 0x17F, kClamped, "Option funcvect=383 is outside 48..255; 127 is used"},
      {"initseg", -1, kRefused, "Option initseg=-1 is outside 0..65535"},
      {"initseg", INT32_MAX, kRefused, "Option initseg=2147483647 is outside 0..65535"},
      {"initoff", -1, kRefused, "Option initoff=-1 is outside 0..65535"},
      {"initoff", 0x10000, kRefused, "Option initoff=65536 is outside 0..65535"},
      {"addressing", -1, kClamped, "Option addressing=-1 is outside 0..1; 1 is used"},
      {"addressing", INT32_MAX, kClamped, "Option addressing=2147483647 is outside 0..1; 1 is used"},
      {"addressing", 1, kPlays, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + std::to_string(c.value));
    ssSoundTask::DestroyInstance();
    std::vector<double> heard;
    const bool opened = OpenAndPlay({{c.option, c.value}}, &heard);
    if (c.outcome == kRefused) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(task().GetDriverErrorText(), c.text);
      continue;
    }
    ASSERT_TRUE(opened) << task().GetDriverErrorText();
    const std::vector<std::string> warnings = task().GetDriverWarnings();
    if (c.outcome == kPlays) EXPECT_TRUE(warnings.empty()) << warnings.front();
    else EXPECT_TRUE(Holds(warnings, c.text));
    // The program hooks INT 7Fh: a request on another vector goes unheard.
    EXPECT_EQ(TonePlays(heard, Rate()), c.outcome != kSaidAndSilent);
  }
}

// An empty data member is an empty file, named; an empty program (the shell
// line's .COM, a device line's driver) refuses the title, on each DOS machine.
TEST_F(DosOptionsTest, EmptyMembersAreNamedAndAnEmptyProgramRefusesTheTitle) {
  const std::vector<Rom> opn_items = pcplayertest::DosOpnItems();
  std::vector<Rom> with_device = opn_items;
  with_device.push_back({"file", "EMPTY.SYS", 0x1001});
  with_device.push_back({"device", "EMPTY.SYS", 0});
  std::vector<Member> opn_empty_program = pcplayertest::DosOpnMembers();
  opn_empty_program[0].data.clear();
  std::vector<Member> opn_empty_data = pcplayertest::DosOpnMembers();
  opn_empty_data[1].data.clear();
  std::vector<Member> opn_empty_device = pcplayertest::DosOpnMembers();
  opn_empty_device.push_back({"EMPTY.SYS", {}});
  std::vector<Member> adlib_empty_program = pcplayertest::DosAdLibMembers();
  adlib_empty_program[0].data.clear();
  std::vector<Member> va_empty_program = pcplayertest::DosOpnMembers(0x44, 0x45);
  va_empty_program[0].data.clear();
  struct Case {
    const char* family;
    const char* type;
    std::vector<Member> members;
    std::vector<Rom> items;
    bool opens;
    const char* text;  // the error, or the warning
  } cases[] = {
      {"pc98dos", "opn", opn_empty_program, opn_items, false, "File read error: TONE.COM (0 bytes)"},
      {"pc98dos", "opn", opn_empty_data, opn_items, true, "File read error: OPN.DAT (0 bytes)"},
      {"pc98dos", "opn", opn_empty_device, with_device, false, "File read error: EMPTY.SYS (0 bytes)"},
      {"pcatdos", "adlib", adlib_empty_program, pcplayertest::DosAdLibItems(), false,
       "File read error: TONE.COM (0 bytes)"},
      {"pc88vados", "opn", va_empty_program, opn_items, false, "File read error: TONE.COM (0 bytes)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.text);
    ssSoundTask::DestroyInstance();
    const std::string archive = "empty" + std::to_string(n++);
    MakeArchive(archive, c.members);
    Entry(c.family, c.type, archive, c.items);
    ASSERT_EQ(Start(), c.opens) << task().GetDriverErrorText();
    if (c.opens) EXPECT_TRUE(Holds(task().GetDriverWarnings(), c.text));
    else EXPECT_EQ(task().GetDriverErrorText(), c.text);
  }
}

// The renderer's status for a title whose program is empty: 1, as for any
// title that does not open.
TEST(DosEmptyProgram, RendererSaysTheTitleDidNotOpen) {
  mirl_test::UserSetup user;
  std::vector<Member> members = pcplayertest::DosOpnMembers();
  members[0].data.clear();
  ASSERT_TRUE(mirl_test::WriteZip(user.file("dosempty.zip"), members));
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + user.root() +
                              " --archive dosempty --family pc98dos --type opn --rom file:1000:TONE.COM"
                              " --rom file:5:OPN.DAT --rom shell:0:tone --code 1 --seconds 0.1 --out " +
                              user.file("dosempty.wav") + " 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 1) << command;
}

// Every numeric option of a DOS row, at -1, 0 and 2^31-1, as a user
// plays the title from the catalogue: it plays its tone, or it does not and
// a line of the screen's message log names the option.
TEST(DosOptionsCatalogue, NoValueLeavesATitleSilentUnsaid) {
  // The machine's, the board's (its mixing levels aside: a level of 0 is
  // the silence asked for), the MIDI ones and the DOS's.
  const char* options[] = {"cpuclock", "clockmul", "extramsize", "dummysndrom", "showfm3ex", "midiout",
                           "midiout_type", "funcvect", "addressing", "initseg", "initoff", "dosmemory",
                           "files", "debug_mem", "debug_mem2", "wstimer"};
  const int32_t values[] = {-1, 0, INT32_MAX};
  std::vector<boardtest::CatalogueTitle> titles;
  std::vector<std::string> names;
  for (const char* option : options)
    for (int32_t value : values) {
      boardtest::CatalogueTitle t;
      t.family = "pc98dos";
      t.type = "opn";
      t.archive = "dos" + std::to_string(titles.size());
      t.members = pcplayertest::DosOpnMembers();
      t.roms = pcplayertest::DosOpnItems();
      t.options = {{option, value}};
      t.code = 2;
      t.play_ms = 700;
      t.may_stay_silent = true;
      titles.push_back(t);
      names.push_back(std::string(option) + "=" + std::to_string(value));
    }
  const std::vector<boardtest::CataloguePlay> plays = boardtest::PlayThroughCatalogue(titles);
  for (size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const boardtest::CataloguePlay& p = plays[i];
    const std::string said = "Option " + names[i] + " is outside";
    if (!p.opened) {
      EXPECT_EQ(p.error.rfind(said, 0), 0u) << p.error;
      continue;
    }
    for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
    if (!TonePlays(p.From(0.0), p.rate)) EXPECT_TRUE(Holds(p.messages, said)) << "silent, and nothing says why";
  }
}

}  // namespace
