// The real mirlctl against a player stand-in in a forked process: what each
// command line posts into the block, and the box it reports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cmdclient/client.h"
#include "tests/cmdclient/process.h"
#include "tests/cmdlib/hub_fixture.h"
#include "tests/platform/temp_dir.h"

namespace {

struct Outcome {
  int exit_code;
  std::string box;  // standard error: "MirlClient: <text>\n"
};

class Mirlctl : public hub_test::HubTest {
 protected:
  // Blocks until the client ends, so standard error is complete when it is read. If the client
  // outlasts the default wait of 20 seconds, the code is -1 and the destructor of `p` kills it.
  // Runs share one stderr.txt, which is truncated at each start, so a box holds the text of its
  // own run alone.
  Outcome Client(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
             const std::string& program = MIRL_CLIENT) {
    proc_test::Process p(program, args, env, dir.dir(), dir.file("stderr.txt"));
    const int code = p.Wait();
    return {code, p.Stderr()};
  }
  static std::string Box(const std::string& text) { return "MirlClient: " + text + "\n"; }
  TempDir dir;
};

TEST_F(Mirlctl, CommandLinesPostTheirCommandAndParameters) {
  hub_test::ForkedServer server;
  ASSERT_TRUE(server.Ready());
  // The client runs in this folder, so the relative "music/../song.nsf" must be posted as an
  // absolute path with the ".." folded away. The expected text appends the name directly, which
  // relies on `dir()` ending in a separator.
  const std::string here = dir.dir();
  using Check = std::function<void(const CommandBlock&)>;
  // The code rows fix how numbers are read: "0x", "$" and "&h" mean hexadecimal, so all three
  // spellings of 10 give 16. Reading stops at the first character that does not fit, so "12abc"
  // gives 12, and "0X10" gives 0 because the capital X is no prefix. Extra letters after "code"
  // and "volume" are accepted.
  const struct {
    std::vector<std::string> args;
    int32_t command;
    // Left null for commands without parameters, where the command number is all there is to
    // compare.
    Check check;
  } cases[] = {
      {{"code", "0x10"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, 16); }},
      {{"code", "$10"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, 16); }},
      {{"code", "&h10"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, 16); }},
      {{"code", "0X10"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, 0); }},
      {{"code", "12abc"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, 12); }},
      {{"code", "-3"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, -3); }},
      {{"code", "2147483647"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, 2147483647); }},
      {{"codes", "5"}, 10, [](const CommandBlock& b) { EXPECT_EQ(b.code, 5); }},
      {{"volume", "0x80"}, 15, [](const CommandBlock& b) { EXPECT_EQ(b.volume, 128); }},
      {{"volumes", "7"}, 15, [](const CommandBlock& b) { EXPECT_EQ(b.volume, 7); }},
      {{"list", "/tmp/titles.txt"}, 5, [](const CommandBlock& b) { EXPECT_STREQ(b.file_name, "/tmp/titles.txt"); }},
      {{"file", "music/../song.nsf"}, 14,
       [&](const CommandBlock& b) { EXPECT_EQ(std::string(b.file_name), here + "song.nsf"); }},
      {{"stop"}, 11, nullptr},
      {{"override"}, 3, nullptr},
      {{"release"}, 4, nullptr},
      {{"reset"}, 13,
       [](const CommandBlock& b) {
         // The block is reused from post to post, so a reset has to carry a null pointer and size
         // zero of its own.
         EXPECT_EQ(b.data_pointer, 0u);
         EXPECT_EQ(b.data_size, 0);
       }},
      // As a shell hands over title="Foo Bar" major="Grp" sub="Sub" ...
      {{"title", "title=Foo Bar", "major=Grp", "sub=Sub"}, 2,
       [](const CommandBlock& b) {
         EXPECT_STREQ(b.title, "Foo Bar");
         EXPECT_STREQ(b.major, "Grp");
         EXPECT_STREQ(b.sub, "Sub");
       }},
      // ... and with the quotes kept, in any order.
      {{"title", "sub=\"S\" title=\"T\" major=\"M\""}, 2,
       [](const CommandBlock& b) {
         // All three names arrive here in a single argument, so the client has to split it itself
         // and strip the quotes.
         EXPECT_STREQ(b.title, "T");
         EXPECT_STREQ(b.major, "M");
         EXPECT_STREQ(b.sub, "S");
       }},
      {{"load", "3", "0x10,20,$30,hello"}, 12,
       [](const CommandBlock& b) {
         // The list values are hexadecimal even without a prefix: the bare 20 gives 32, whereas
         // "12abc" after `code` is read as decimal.
         EXPECT_EQ(b.load.id, 3);
         EXPECT_EQ(b.load.value[0], 16);
         EXPECT_EQ(b.load.value[1], 32);
         EXPECT_EQ(b.load.value[2], 48);
         EXPECT_STREQ(b.load.text, "hello");
         EXPECT_NE(b.data_pointer, 0u);
         EXPECT_EQ(b.data_size, 1040);
       }},
      {{"load", "7", "&hff,0,0,two", "words"}, 12,
       [](const CommandBlock& b) {
         // Words after the list belong to its text and are joined with a space, so "two" and
         // "words" become "two words".
         EXPECT_EQ(b.load.id, 7);
         EXPECT_EQ(b.load.value[0], 255);
         EXPECT_STREQ(b.load.text, "two words");
       }},
  };
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    const Outcome run = Client(c.args);
    EXPECT_EQ(run.exit_code, 0) << line;
    EXPECT_EQ(run.box, Box("Success.")) << line;
    std::optional<CommandBlock> posted = server.Next(1000);
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(posted) << line;
    EXPECT_EQ(posted->command, c.command) << line;
    // Calling an empty `std::function` throws, so rows with a null check are skipped.
    if (c.check) c.check(*posted);
  }
}

// A server is running here, so an absent post is due to the command line and not to a missing
// player.
TEST_F(Mirlctl, BadCommandLinesPostNothing) {
  hub_test::ForkedServer server;
  ASSERT_TRUE(server.Ready());
  // Trailing letters are refused on "stopx" although "codes" passes, and the case of a command
  // matters. Numbers beyond a signed 32-bit value are refused, not wrapped: 0xFFFFFFFF is
  // 4294967295, above 2147483647, and must not turn into -1. A missing major or sub has its own
  // report, while a missing title gets the general one.
  const struct {
    std::vector<std::string> args;
    const char* report;
  } cases[] = {
      {{"stopx"}, "Illegal command."},
      {{"cod", "5"}, "Illegal command."},
      {{"Code", "5"}, "Illegal command."},
      {{"code"}, "Invalid parameter(s)."},
      {{"code", "99999999999"}, "Invalid parameter(s)."},
      {{"code", "0xFFFFFFFF"}, "Invalid parameter(s)."},
      // No digits at all: posting 0 would play code 0 or silence the player.
      {{"code", "zz"}, "Invalid parameter(s)."},
      {{"code", ""}, "Invalid parameter(s)."},
      {{"code", "0x"}, "Invalid parameter(s)."},
      {{"code", "&hg"}, "Invalid parameter(s)."},
      {{"code", "-"}, "Invalid parameter(s)."},
      {{"volume", "abc"}, "Invalid parameter(s)."},
      {{"volume", "$"}, "Invalid parameter(s)."},
      {{"volume"}, "Invalid parameter(s)."},
      {{"list"}, "Invalid parameter(s)."},
      {{"file"}, "Invalid parameter(s)."},
      {{"title", "title=a", "sub=c"}, "Invalid major parameter(s)."},
      {{"title", "major=b", "sub=c"}, "Invalid parameter(s)."},
      {{"title", "title=a", "major=b"}, "Invalid sub parameter(s)."},
      {{"load", "3"}, "Invalid parameter(s)."},
      {{"load", "3", "1,2"}, "Invalid parameter(s)."},
  };
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    const Outcome run = Client(c.args);
    EXPECT_EQ(run.exit_code, mirlctl::kExitBadCommand) << line;
    EXPECT_EQ(run.box, Box(c.report)) << line;
    // The client has already ended, so any post it made would have happened before this look.
    EXPECT_FALSE(server.Next()) << line;
  }
}

// The title list holds its names in code page 932: a name typed in the
// shell's UTF-8 is posted converted, in the C locale too (its shell passes
// the terminal's UTF-8 on); a character the code page lacks is "?", as the
// list reader stores it; bytes that are no UTF-8 are taken as the list's own.
TEST_F(Mirlctl, TitleNamesArePostedInTheTitleListsEncoding) {
  hub_test::ForkedServer server;
  ASSERT_TRUE(server.Ready());
  const std::string demo_cp932 =
      "\x83\x58\x83\x67\x83\x8a\x81\x5b\x83\x67\x83\x74\x83\x40\x83\x43\x83\x5e\x81\x5b\x20\x83\x66\x83\x82";
  // In the snowman row three UTF-8 bytes form one character, so a single "?" is expected, not
  // three.
  const struct {
    const char* what;
    std::vector<std::string> env;
    std::string title, major, sub;  // as typed
    std::string posted_title, posted_major, posted_sub;
  } cases[] = {
      {"UTF-8 locale", {"LC_ALL=C.UTF-8"}, "ストリートファイター デモ", "カプコン", "cps1", demo_cp932,
       "\x83\x4a\x83\x76\x83\x52\x83\x93", "cps1"},
      {"C locale", {"LC_ALL=C"}, "ストリートファイター デモ", "capcom", "cps1", demo_cp932, "capcom", "cps1"},
      {"a character code page 932 lacks", {"LC_ALL=C.UTF-8"}, "Snow \xE2\x98\x83 man", "a", "b", "Snow ? man", "a",
       "b"},
      {"code page 932 bytes typed as they are", {"LC_ALL=C.UTF-8"}, demo_cp932, "capcom", "cps1", demo_cp932,
       "capcom", "cps1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Arguments go straight to the program with no shell between, so the space in a title needs no
    // quotes.
    const Outcome run = Client({"title", "title=" + c.title, "major=" + c.major, "sub=" + c.sub}, c.env);
    EXPECT_EQ(run.box, Box("Success."));
    std::optional<CommandBlock> posted = server.Next(1000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(std::string(posted->title), c.posted_title);
    EXPECT_EQ(std::string(posted->major), c.posted_major);
    EXPECT_EQ(std::string(posted->sub), c.posted_sub);
  }
}

// Other locales than UTF-8 are converted too, and the player's answers,
// which quote the title list in its code page, come back as UTF-8.
TEST(MirlctlText, LocaleTextToTheTitleListAndAnswersBack) {
  const std::string demo_cp932 = "\x83\x66\x83\x82", demo_utf8 = "デモ";
  const struct {
    const char* codeset;
    std::string typed, posted;
  } to_list[] = {
      {"EUC-JP", "\xA5\xC7\xA5\xE2", demo_cp932},
      {"UTF-8", demo_utf8, demo_cp932},
      {"CP932", demo_cp932, demo_cp932},
      {"EUC-JP", "plain", "plain"},
  };
  // The codeset is passed in, so the result does not depend on the locale the tests run in.
  for (const auto& c : to_list) EXPECT_EQ(mirlctl::to_title_list_text(c.typed, c.codeset), c.posted) << c.codeset;
  EXPECT_EQ(mirlctl::to_display_text("File read error: " + demo_cp932 + ".bin"), "File read error: " + demo_utf8 + ".bin");
  // Text that is already UTF-8 must come back unchanged, not be converted a second time.
  EXPECT_EQ(mirlctl::to_display_text("Unsupported file type: " + demo_utf8 + ".xyz"),
            "Unsupported file type: " + demo_utf8 + ".xyz");
}

TEST_F(Mirlctl, APlayerThatAnswersZeroDidNotCarryTheCommandOut) {
  hub_test::ForkedServer server(0);
  ASSERT_TRUE(server.Ready());
  // The first list spells out its type because a nested brace list has none from which the loop
  // could deduce its element type.
  for (std::vector<std::string> args : {std::vector<std::string>{"code", "1"}, {"title", "title=a", "major=b", "sub=c"}}) {
    const Outcome run = Client(args);
    EXPECT_EQ(run.exit_code, mirlctl::kExitNotCarriedOut);
    EXPECT_EQ(run.box, Box("Command was not carried out."));
    // The command did reach the player, which sets this result apart from a post that nobody took.
    EXPECT_TRUE(server.Next(1000));
  }
}

TEST_F(Mirlctl, APostNoPlayerTakesReportsTheCommandsIndex) {
  const struct {
    std::vector<std::string> args;
    // The number shown after "Error :", which is not the command number in the block: `code` posts
    // command 10 but reports 16.
    int index;
  } cases[] = {
      {{"title", "title=a", "major=b", "sub=c"}, 9},
      {{"override"}, 10},
      {{"release"}, 11},
      {{"list", "x"}, 12},
      {{"code", "1"}, 16},
      {{"stop"}, 17},
      {{"load", "1", "1,2,3,x"}, 18},
      {{"reset"}, 19},
      {{"file", "x"}, 20},
      {{"volume", "1"}, 21},
  };
  for (const auto& c : cases) {
    const Outcome run = Client(c.args);
    EXPECT_EQ(run.exit_code, mirlctl::kExitNoPlayer);
    EXPECT_EQ(run.box, Box("Command was failed.\n\nError : " + std::to_string(c.index) +
                           "\n\nNo player is running on hub " + hub_names().hub +
                           ": start mirl, or set MIRL_HUB_NAME to the hub of the running one."))
        << ::testing::PrintToString(c.args);
  }
}

TEST_F(Mirlctl, BannerUsageAndLibraryProblems) {
  Outcome run = Client({});
  // An exit status keeps the low eight bits, so -1 is seen as 255 and -2 as 254. `Wait()`
  // returning a plain -1 would mean a timeout instead.
  EXPECT_EQ(run.exit_code, 255);  // -1
  EXPECT_EQ(run.box, Box("External Command Client for mirl ver0.03"));
  for (const char* help : {"?", "help"}) {
    run = Client({help});
    EXPECT_EQ(run.exit_code, 254);  // -2
    EXPECT_EQ(run.box, Box("Usage : mirlctl [cmd] param...\n\ncmd:\n\toverride\n\trelease\n\tlist [fname]\n\ttitle\n"
                           "\tcode [n]\n\tstop\n\tfile [fname]\n\tvolume [n]\n"
                           "\nvolume: 16 to 1024, 256 = unity (a title's level when its list sets none);\n"
                           "\tthe player clamps a value outside\n"));
  }

  // A mirlctl alone in a folder finds no library, whatever it is asked.
  const std::string alone = dir.file("mirlctl");
  std::filesystem::copy_file(MIRL_CLIENT, alone);
  // "stopx" would be an illegal command if the library were present, so this shows that loading
  // comes before the command is looked at.
  for (std::vector<std::string> args : {std::vector<std::string>{"code", "1"}, {"stopx"}}) {
    run = Client(args, {}, alone);
    EXPECT_EQ(run.exit_code, mirlctl::kExitNoLibrary);
    EXPECT_EQ(run.box, Box("Load failed!! (mirlhub.dll)"));
  }
  // This library does load but does not match. The exit status is the same as for a missing one,
  // and the text tells them apart.
  run = Client({"code", "1"}, {std::string(kHubLibraryVariable) + "=" + MIRL_WRONG_HUB_PATH});
  EXPECT_EQ(run.exit_code, mirlctl::kExitNoLibrary);
  EXPECT_EQ(run.box, Box("Version Mismatch."));

  // --help adds the exit statuses a script can test.
  run = Client({"--help"});
  EXPECT_EQ(run.exit_code, 254);
  EXPECT_NE(run.box.find("exit status:"), std::string::npos) << run.box;
  EXPECT_NE(run.box.find("\t2 no player took the command"), std::string::npos) << run.box;
}

TEST_F(Mirlctl, ASecondClientIsTurnedAway) {
  hub_test::ForkedServer server;
  ASSERT_TRUE(server.Ready());
  // The test process itself takes the client's place on the hub and holds it until
  // `CloseClient()`.
  hub_test::Hub hub;
  const ClientTable* holder = hub.Attach();
  ASSERT_NE(holder, nullptr);
  // The player is there but busy with the other client: say so, and let a
  // script tell it from a library that does not load.
  const Outcome run = Client({"code", "1"});
  // The status is shared with the case of no player at all; the wording of the box is what
  // differs.
  EXPECT_EQ(run.exit_code, mirlctl::kExitNoPlayer);
  EXPECT_EQ(run.box, Box("Execute failed!! (IntializeClient)\n\nAnother mirlctl is attached to the player on hub " +
                         hub_names().hub + ": try again when it has ended."));
  EXPECT_FALSE(server.Next());
  holder->CloseClient();
  // Once the holder has closed, the same command line goes through, so the refusal leaves nothing
  // behind.
  EXPECT_EQ(Client({"code", "1"}).box, Box("Success."));
}

}  // namespace
