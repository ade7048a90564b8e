// The user's documents against the programs they describe: docs/systems.md
// is what mirl-systems writes from the registry today, and the example title
// list of docs/examples loads in the built player, which says the games it
// leaves out, opens its arcade title and hands a file of every bound
// extension to a driver.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "tests/cmdclient/process.h"
#include "tests/cmdlib/hub_fixture.h"
#include "tests/support/user_session.h"

namespace {

std::string SourceFile(const std::string& path) { return std::string(MIRL_FIXTURES_DIR) + "/../../" + path; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SystemsList, TheCommittedPageIsTheOneTheRegistryGivesNow) {
  TempDir dir;
  const std::string page = dir.file("systems.md");
  proc_test::Process tool(MIRL_SYSTEMS_TOOL, {page}, {}, dir.dir(), dir.file("tool.err"));
  ASSERT_EQ(tool.Wait(), 0) << tool.Stderr();
  const std::string made = ReadFile(page);
  ASSERT_NE(made.find("## capcom"), std::string::npos);
  // The family registered without records is there with what its driver reads.
  EXPECT_NE(made.find("| `zxspectrum` | `zxayemul` | `code` | `psg_mix` 64"), std::string::npos);
  const std::string committed = ReadFile(SourceFile("docs/systems.md"));
  EXPECT_TRUE(made == committed)
      << "docs/systems.md differs from what the driver registry gives now: run "
         "build/tools/systems/mirl-systems docs/systems.md and commit the page";
}

TEST(SystemsList, AWrongCommandLineOrAnUnwritableFileFails) {
  TempDir dir;
  proc_test::Process none(MIRL_SYSTEMS_TOOL, {}, {}, dir.dir(), dir.file("none.err"));
  EXPECT_EQ(none.Wait(), 2);
  proc_test::Process unwritable(MIRL_SYSTEMS_TOOL, {dir.file("no/such/folder/systems.md")}, {}, dir.dir(),
                                dir.file("unwritable.err"));
  EXPECT_EQ(unwritable.Wait(), 1);
  EXPECT_NE(unwritable.Stderr().find("cannot write"), std::string::npos) << unwritable.Stderr();
}

// The extensions the example binds, each to a driver that is registered.
std::vector<std::string> BoundExtensions(const std::string& list) {
  std::vector<std::string> exts;
  for (size_t at = list.find("<ext>"); at != std::string::npos; at = list.find("<ext>", at + 1)) {
    const size_t end = list.find("</ext>", at);
    const std::string ext = list.substr(at + 5, end - at - 5);
    if (ext != "EXT") exts.push_back(ext);  // the commented-out one for the user to fill in
  }
  return exts;
}

class ExampleTitleList : public hub_test::HubTest {
 protected:
  proc_test::Process Client(const std::vector<std::string>& args, const std::string& err) {
    return proc_test::Process(MIRL_CLIENT, args, {}, session.setup.root(), session.setup.file(err));
  }
  mirl_test::UserSession session;
};

TEST_F(ExampleTitleList, LoadsInThePlayerWhichPlaysItsTitleAndEveryBoundFile) {
  const std::string example = SourceFile("docs/examples/mirl.xml");
  const std::vector<std::string> exts = BoundExtensions(ReadFile(example));
  ASSERT_GE(exts.size(), 10u);
  // Only the demo archive is there: the other games are left out.
  session.setup.Config("title_file", example);
  const std::string hub = std::string("MIRL_HUB_NAME=") + std::getenv("MIRL_HUB_NAME");
  ASSERT_TRUE(session.Start("wait:90000 quit", 120000, {hub}));
  ASSERT_TRUE(hub_test::eventually([] { return plat::NamedMutex::held(hub_names().server_mark); }))
      << session.player.Stderr();

  const std::string listed_file = session.setup.file("titles.txt");
  {
    proc_test::Process list = Client({"list", listed_file}, "list.err");
    ASSERT_EQ(list.Wait(), 0) << list.Stderr();
  }
  const std::string listed = ReadFile(listed_file);
  EXPECT_NE(listed.find("CPS-1 demo"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Mad Gear"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("DOS songs"), std::string::npos) << listed;
  {
    proc_test::Process title = Client({"title", "title=CPS-1 demo", "major=capcom", "sub=cps1"}, "title.err");
    EXPECT_EQ(title.Wait(), 0) << title.Stderr();
  }
  // A file of each bound kind reaches its driver, which refuses the junk it
  // holds with its own reason: no "Unsupported file type" (no binding) and
  // no "- Invalid driver -" (a binding naming no registered driver).
  for (const std::string& ext : exts) {
    SCOPED_TRACE(ext);
    const std::string junk = session.setup.file("junk." + ext);
    std::ofstream(junk) << "not a music file of any kind, but long enough to be read";
    proc_test::Process file = Client({"file", junk}, "file.err");
    EXPECT_EQ(file.Wait(), 1) << file.Stderr();
    EXPECT_EQ(file.Stderr().find("Unsupported file type"), std::string::npos) << file.Stderr();
    EXPECT_EQ(file.Stderr().find("- Invalid driver -"), std::string::npos) << file.Stderr();
  }
  kill(session.player.pid(), SIGTERM);
  const int rc = session.Wait();
  EXPECT_TRUE(rc == 0 || rc == 128 + SIGTERM) << rc << "\n" << session.player.Stderr();
  // The list itself is read without a fault: no parse error names it.
  const std::string err = session.player.Stderr();
  EXPECT_EQ(err.find("mirl.xml: ["), std::string::npos) << err;
  // The games whose archives are absent are said once, by their first
  // archive names, with the folder that was searched.
  const std::string warning =
      "mirl:WARNING: 2 games were left out: none of their archives was found (madgear, dossongs).\n"
      "data_dir folders searched: " +
      session.setup.file("roms") + "/\nTheir subfolders were not searched (search_recursive=0).";
  EXPECT_NE(err.find(warning), std::string::npos) << err;
  EXPECT_EQ(err.find("left out"), err.rfind("left out")) << err;
}

}  // namespace
