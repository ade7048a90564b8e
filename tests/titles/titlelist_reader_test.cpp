/*
 * Runs small XML title lists through the title list reader and checks the entries, messages and
 * warnings that come out. A test writes its lists to disk, Parse reads one of them as the
 * outermost list, and the results are appended to entries_, messages_ and warnings_. Games and
 * binds share one index in entries_, in document order, so Game(0) can be followed by Bind(1).
 * known_ holds the archive names that count as present and has to be set before Parse. context_
 * keeps its error count from one Parse to the next until Reset, so a test that calls Parse
 * repeatedly sees earlier errors again.
 */
#include <gtest/gtest.h>

#include "title_fixture.h"

namespace {

using Reader = TitleListTest;

TEST_F(Reader, GameEntryWithEveryKindOfContent) {
    // The romlist below names "gone,main". One known name out of the list is enough to keep the
    // game, and the archive field still holds the whole text.
    known_ = {"main", "sub"};
    const std::string path = Write("list.xml", Doc(R"(
<game>
  <name>Star</name><name> Force</name>
  <driver type="sys16">sega</driver>
  <options><option name="psg_mix" value="0x20"/><option name="fm_mix" value="010"/></options>
  <romlist archive="gone,main">
    <rom type="code" offset="0x100" crc32="0xDEADBEEF">prog.bin</rom>
    <rom offset="8">more.bin</rom>
    <rom type="pcm">voice.bin</rom>
  </romlist>
  <titlelist>
    <title code="0x21">Opening</title>
    <title>No code</title>
    <range min="3" max="4">BGM %d</range>
  </titlelist>
</game>
<bind><exts><ext>nsf</ext><ext>nsfe</ext></exts><driver type="nsf">nes</driver>
  <options><option name="volume" value="-1"/></options></bind>
)"));
    Parse(path);
    ASSERT_EQ(entries_.size(), 2u);
    ssDriverConfig* g = Game(0);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->IsFile());
    EXPECT_EQ(g->name, "Star Force");
    EXPECT_EQ(g->GetDriver(), "sega");
    EXPECT_EQ(g->GetDriverType(), "sys16");
    // With no driveralias element, the alias pair repeats the driver pair.
    EXPECT_EQ(g->GetAliasDriver(), "sega");
    EXPECT_EQ(g->GetAliasDriverType(), "sys16");
    // Option values follow C number prefixes: "0x20" gives 32, and the leading zero of "010" makes
    // it octal, 8.
    EXPECT_EQ(g->GetOption("psg_mix", 0), 32);
    EXPECT_EQ(g->GetOption("fm_mix", 0), 8);
    EXPECT_EQ(g->archive, "gone,main");
    EXPECT_EQ(g->xmlFile, path);
    ASSERT_EQ(g->roms.size(), 3u);
    EXPECT_EQ(g->roms[0].type, "code");
    EXPECT_EQ(g->roms[0].offset, 0x100);
    EXPECT_EQ(g->roms[0].crc32, 0xDEADBEEFu);
    EXPECT_EQ(g->roms[0].file, "prog.bin");
    // A rom without type takes the previous one's; offset and CRC start at 0.
    EXPECT_EQ(g->roms[1].type, "code");
    EXPECT_EQ(g->roms[1].offset, 8);
    EXPECT_EQ(g->roms[2].type, "pcm");
    EXPECT_EQ(g->roms[2].crc32, 0u);
    // Two title elements plus a range of two codes, 3 and 4, make four titles in document order.
    ASSERT_EQ(g->titles.size(), 4u);
    EXPECT_EQ(g->titles[0].code, 0x21);
    EXPECT_EQ(g->titles[0].name, "Opening");
    EXPECT_EQ(g->titles[1].code, 0);
    // The number put for %d counts from 1 within the range and is not the code: index 2 has code 3
    // but reads "BGM 1".
    EXPECT_EQ(g->titles[2].name, "BGM 1");
    EXPECT_EQ(g->titles[3].code, 4);

    ssBindConfig* b = Bind(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetDriver(), "nes");
    EXPECT_EQ(b->GetDriverType(), "nsf");
    ASSERT_EQ(b->GetExtensionCount(), 2);
    EXPECT_EQ(b->GetExtension(0), "nsf");
    EXPECT_EQ(b->GetExtension(1), "nsfe");
    // The fallback is 0, so -1 can only come from the value in the list.
    EXPECT_EQ(b->GetOption("volume", 0), -1);
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(messages_, std::vector<std::string>{"loading " + path});
}

// The driver element sets the alias pair too, so the order of the two elements decides. In game a
// the alias comes second and replaces d1 with d2; in game b the driver comes second and overwrites
// d2 with d1. The driver itself stays d1 whichever comes first.
TEST_F(Reader, AliasFollowsTheLaterOfDriverAndDriverAlias) {
    Parse(Write("l.xml", Doc(R"(
<game><name>a</name><driver type="t1">d1</driver><driveralias type="t2">d2</driveralias></game>
<game><name>b</name><driveralias type="t2">d2</driveralias><driver type="t1">d1</driver></game>)")));
    ASSERT_EQ(entries_.size(), 2u);
    EXPECT_EQ(Game(0)->GetAliasDriver(), "d2");
    EXPECT_EQ(Game(0)->GetAliasDriverType(), "t2");
    EXPECT_EQ(Game(0)->GetDriver(), "d1");
    EXPECT_EQ(Game(1)->GetAliasDriver(), "d1");
    EXPECT_EQ(Game(1)->GetAliasDriverType(), "t1");
}

TEST_F(Reader, GamesWithoutKnownArchivesAreDropped) {
    // "x,y" has no known name, so that game goes, titles and all. "a,b" passes on its second name.
    // A game that names no archive, with or without a romlist, has nothing to look up and stays.
    known_ = {"b"};
    Parse(Write("l.xml", Doc(R"(
<game><name>none known</name><romlist archive="x,y"><rom>f</rom></romlist><titlelist><title>t</title></titlelist></game>
<game><name>no romlist</name></game>
<game><name>second known</name><romlist archive="a,b"/></game>
<game><name>romlist without archive</name><romlist/></game>)")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"no romlist", "second known", "romlist without archive"}));
    // The dropped game leaves no empty slot: index 0 is already the second game of the list.
    EXPECT_EQ(Game(0)->archive, "");
}

// The games left out are said once per load, however many lists they come
// from: how many, the first archive name of the first five, and where the
// archives were looked for (a folder that is not there marked, and the
// subfolders when they were not searched), or the file-name cache the names
// came from. A parse error of the same load comes first in the same box.
TEST_F(Reader, GamesLeftOutAreSaidOnceWithWhereTheArchivesWereLookedFor) {
    // Only the roms folder is created. The other path is never made, which is what earns it the
    // "(not found)" mark in the first case.
    const std::string roms = (dir_ / "roms").string();
    std::filesystem::create_directories(roms);
    const std::string gone = (dir_ / "gone").string();
    // Makes one game for each string, so "g6,x" is a single game with two archives and would be
    // reported by its first name, g6.
    auto games = [](std::initializer_list<const char*> lists) {
        std::string body;
        for (const char* list : lists) body += std::string("<game><romlist archive=\"") + list + "\"/></game>";
        return body;
    };
    const std::string child = Write("child.xml", Doc(games({"g4", "g5", "g6,x"})));
    const std::string one = Write("one.xml", Doc(games({"sf2,sf2ua"}) + "<game><name>kept</name></game>"));
    // The child is read where it is named, so the games are dropped in the order g1 to g3, g4 to
    // g6 from the child, then g7. That is seven in all, with g1 to g5 named and the rest shown as
    // "...".
    const std::string many =
        Write("many.xml", Doc(games({"g1", "g2", "g3"}) + "<childlists><list>" + child + "</list></childlists>" +
                              games({"g7"})));
    // The stray "<oops" follows a complete document, so the game has already been read and dropped
    // when the parser fails. One load then has both a parse error and a game left out.
    const std::string broken = Write("broken.xml", Doc(games({"sf2"})) + "<oops");
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> dirs;
        bool recursive;
        std::string name_cache;
        std::string text;  // after the parse error's text, when there is one
    } cases[] = {
        {"one game, a folder not there", one, {gone + "/", roms + "/"}, false, "",
         "1 game was left out: none of its archives was found (sf2).\n"
         "data_dir folders searched: " + gone + "/ (not found), " + roms + "/\n"
         "Their subfolders were not searched (search_recursive=0)."},
        {"seven games over two lists, subfolders searched", many, {roms + "/"}, true, "",
         "7 games were left out: none of their archives was found (g1, g2, g3, g4, g5, ...).\n"
         "data_dir folders searched: " + roms + "/"},
        {"the names from the file-name cache", one, {roms + "/"}, false, "names.cache",
         "1 game was left out: none of its archives was found (sf2).\n"
         "Archive names came from the file-name cache names.cache; Reload Titles (Ctrl+R) scans the data_dir "
         "folders again."},
        {"with a parse error", broken, {}, false, "",
         "1 game was left out: none of its archives was found (sf2)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has to count as a load of its own. Without the reset and the cleared warnings,
        // text from the case before would upset the check for exactly one warning.
        context_.Reset();
        warnings_.clear();
        // The "kept" game of one.xml would otherwise still be here when Names() is checked after
        // the loop.
        entries_.clear();
        context_.search_dirs = c.dirs;
        context_.search_recursive = c.recursive;
        context_.name_cache_file = c.name_cache;
        Parse(c.list);
        ASSERT_EQ(warnings_.size(), 1u);
        if (c.list == broken) {
            // rfind with position 0 matches only at the start of the text. The parser's own
            // wording in the middle is left unchecked; only the header with the path and the
            // closing lines are compared.
            EXPECT_EQ(warnings_[0].rfind(ssTitleListContext::kErrorHeader + broken + ": [", 0), 0u) << warnings_[0];
            const std::string tail = "\n" + c.text;
            // Stops the test before the subtraction below, which is unsigned and would wrap around
            // if the warning were shorter than the tail.
            ASSERT_GT(warnings_[0].size(), tail.size());
            EXPECT_EQ(warnings_[0].substr(warnings_[0].size() - tail.size()), tail) << warnings_[0];
        } else {
            EXPECT_EQ(warnings_[0], c.text);
        }
    }
    EXPECT_EQ(Names(), std::vector<std::string>{});  // the broken list's game was dropped too
    // A load that drops nothing says nothing.
    context_.Reset();
    warnings_.clear();
    // The same list that lost a game above now has its first archive name known, so nothing is
    // dropped.
    known_ = {"sf2"};
    Parse(one);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(Reader, OptionValues) {
    Parse(Write("l.xml", Doc(R"(
<game><options>
  <option name="hex" value="0x10"/><option name="oct" value="010"/><option name="neg" value="-1"/>
  <option name="letters" value="abc"/><option name="novalue"/><option name="twice" value="1"/>
  <option name="twice" value="2"/><option namex="prefix" valuex="5"/><option name="Case" value="3"/>
</options></game>)")));
    ASSERT_EQ(entries_.size(), 1u);
    // The fallback 77 is none of the expected values, which tells an option stored as 0 ("letters"
    // is no number, "novalue" has no value) from one that is absent. Of two options with one name
    // the later counts. The namex and valuex attributes are taken as name and value, since those
    // words begin them.
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {{"hex", 16}, {"oct", 8}, {"neg", -1}, {"letters", 0}, {"novalue", 0}, {"twice", 2}, {"prefix", 5}, {"Case", 3}};
    for (const auto& c : cases) EXPECT_EQ(Game(0)->GetOption(c.name, 77), c.value) << c.name;
    // Option names are case sensitive: only "Case" was stored, so the fallback comes back.
    EXPECT_EQ(Game(0)->GetOption("case", 77), 77);
}

TEST_F(Reader, Ranges) {
    Parse(Write("l.xml", Doc(R"(
<game><titlelist>
  <range min="3" max="1">down %d</range>
  <range min="1" max="3" start="10">up %d</range>
  <range min="3" max="1" extcode="1">ext %d</range>
  <range min="0x10" max="0x10"/>
  <range min="0" max="0xFFFFFFFF">many</range>
</titlelist></game>)")));
    ASSERT_EQ(entries_.size(), 1u);
    const auto& t = Game(0)->titles;
    // The last range asks for 2^32 codes but is cut to 1024, so the sum is 3 + 3 + 3 + 1 + 1024 =
    // 1034 titles.
    ASSERT_EQ(t.size(), 3u + 3u + 3u + 1u + 1024u);
    // A range with min above max counts its codes down while the printed number still goes up:
    // code 3 is "down 1", code 1 is "down 3". start="10" moves the first number to 10, and
    // extcode="1" prints the code itself. A range without text gets "code %d" style names, so code
    // 0x10 becomes "code 1".
    const struct {
        int32_t code;
        const char* name;
    } expected[] = {{3, "down 1"}, {2, "down 2"}, {1, "down 3"}, {1, "up 10"}, {2, "up 11"},
                    {3, "up 12"},  {3, "ext 3"},  {2, "ext 2"},  {1, "ext 1"}, {16, "code 1"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(t[i].code, expected[i].code) << i;
        EXPECT_EQ(t[i].name, expected[i].name) << i;
    }
    // The cut range keeps its lowest codes, 0 to 1023.
    EXPECT_EQ(t.back().code, 1023);
}

TEST_F(Reader, RangesOfOneLoadMakeAtMostAMillionTitlesChildrenIncluded) {
    // 1025 ranges of 1024 titles pass the limit of 2^20 by one range; the
    // rest of the load's ranges make nothing, in this list and in the child
    // it reads afterwards, while plain titles still count.
    Write("child.xml", Doc(R"(<game><name>child</name><titlelist><range min="1" max="2"/></titlelist></game>)"));
    std::string many;
    // Each of these is cut to 1024 titles, so 1024 of them give exactly 1024 * 1024 = 1048576 and
    // the last one finds no room.
    for (int i = 0; i < 1025; ++i) many += R"(<range min="0" max="0xFFFFFFFF"/>)";
    const std::string path = Write("big.xml", Doc("<game><name>a</name><titlelist>" + many +
                                                  R"(</titlelist></game>
<game><name>b</name><titlelist><range min="1" max="3"/><title code="7">kept</title></titlelist></game>
<childlists><list>)" + (dir_ / "child.xml").string() + R"(</list></childlists>)"));
    Parse(path);
    ASSERT_EQ(Names(), (std::vector<std::string>{"a", "b", "child"}));
    EXPECT_EQ(Game(0)->titles.size(), size_t(1) << 20);
    // The range of game b would have made three titles; only the plain title is left.
    ASSERT_EQ(Game(1)->titles.size(), 1u);
    EXPECT_EQ(Game(1)->titles[0].name, "kept");
    EXPECT_EQ(Game(2)->titles.size(), 0u);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(path + ": more than 1048576 titles from ranges"), std::string::npos) << warnings_[0];
    // Ranges are refused in game a, in game b and in the child, yet the error is counted once for
    // the load.
    EXPECT_EQ(context_.error_count, 1);
}

TEST_F(Reader, AChildNamedManyTimesStaysWithinTheBoundOfTheWholeLoad) {
    // A child of 100 ranges of 1024 titles, named 40 times: four million
    // titles if each reading had a bound of its own; the load keeps 2^20,
    // and the warning names the child that reached it.
    std::string ranges;
    for (int i = 0; i < 100; ++i) ranges += R"(<range min="0" max="1023"/>)";
    const std::string child = Write("child.xml", Doc("<game><name>c</name><titlelist>" + ranges + "</titlelist></game>"));
    std::string lists;
    // Naming a file again after its reading has ended is no cycle, so the child is read anew each
    // time. One reading makes 102400 titles, so the bound is reached during the eleventh.
    for (int i = 0; i < 40; ++i) lists += "<list>" + child + "</list>";
    Parse(Write("parent.xml", Doc("<childlists>" + lists + "</childlists>")));
    size_t titles = 0;
    // Adds up over all the entries, because the bound belongs to the load and not to a single
    // game.
    for (size_t i = 0; i < entries_.size(); ++i) titles += Game(i)->titles.size();
    EXPECT_EQ(titles, size_t(1) << 20);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(child + ": more than 1048576 titles from ranges"), std::string::npos) << warnings_[0];
    EXPECT_EQ(context_.error_count, 1);
}

TEST_F(Reader, JapaneseTitlesFromUtf8AndShiftJisSources) {
    // "音楽" in UTF-8 and in Shift_JIS (= code page 932 bytes 89 B9 8A 79).
    const std::string cp932 = "\x89\xB9\x8A\x79";
    // The names are stored as code page 932 whatever the encoding of the source, so these UTF-8
    // bytes must come out equal to the Shift_JIS ones.
    const std::string utf8_path = Write("utf8.xml", Doc("<game><name>\xE9\x9F\xB3\xE6\xA5\xBD</name>"
                                                        "<titlelist><title code=\"1\">\xE9\x9F\xB3</title>"
                                                        "<range min=\"1\" max=\"1\">\xE6\xA5\xBD%d</range></titlelist></game>"));
    const std::string sjis_path = Write("sjis.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<gamelist><game><name>" +
                                                        cp932 + "</name></game></gamelist>\n");
    // Two outermost lists in a row append to the same entries_: Game(0) is from the UTF-8 file and
    // Game(1) from the Shift_JIS one.
    Parse(utf8_path);
    Parse(sjis_path);
    ASSERT_EQ(entries_.size(), 2u);
    EXPECT_EQ(Game(0)->name, cp932);
    EXPECT_EQ(Game(0)->titles.at(0).name, "\x89\xB9");
    // The literal is split because a hex escape takes every hex digit that follows; "\x791" would
    // be read as one oversized escape instead of byte 79 and the digit 1.
    EXPECT_EQ(Game(0)->titles.at(1).name, "\x8A\x79" "1");
    EXPECT_EQ(Game(1)->name, cp932);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(Reader, ChildListsLandInPlace) {
    const std::string child = Write("child.xml", Doc("<game><name>child</name></game>"));
    const std::string path = Write("main.xml", Doc("<game><name>before</name></game><childlists><list>" + child +
                                                  "</list></childlists><game><name>after</name></game>"));
    Parse(path);
    EXPECT_EQ(Names(), (std::vector<std::string>{"before", "child", "after"}));
    // An entry carries the path of the list it was written in, not of the outermost list that led
    // to it.
    EXPECT_EQ(Game(1)->xmlFile, child);
    EXPECT_EQ(messages_, (std::vector<std::string>{"loading " + path, "loading " + child}));
}

TEST_F(Reader, TextSplitByTheParserActsAsAWhole) {
    // Entity and character references and CDATA sections arrive in pieces.
    const std::string child = Write("a&b.xml", Doc("<game><name>child</name></game>"));
    // The same path as child, with the ampersand escaped as XML requires; the reader has to join
    // the pieces again to find the file.
    const std::string escaped = (dir_ / "a&amp;b.xml").string();
    Parse(Write("main.xml", Doc("<game><name>x&amp;y<![CDATA[<z>]]>&#x41;</name></game>"
                                "<bind><exts><ext>n&#x73;f</ext></exts><driver>n&amp;s</driver></bind>"
                                "<childlists><list>" + escaped + "</list></childlists>")));
    // A bind shows up in Names() with an empty name, hence the blank between the two games.
    ASSERT_EQ(Names(), (std::vector<std::string>{"x&y<z>A", "", "child"}));
    EXPECT_EQ(Bind(1)->GetExtension(0), "nsf");
    // "n&#x73;f" is one extension, nsf, and not one for each piece the parser delivers.
    EXPECT_EQ(Bind(1)->GetExtensionCount(), 1);
    EXPECT_EQ(Bind(1)->GetDriver(), "n&s");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    (void)child;
}

TEST_F(Reader, UnknownElementsAndAttributesAreSkippedWithTheirContent) {
    Parse(Write("l.xml", Doc(R"(
<unknown><game><name>inside unknown</name></game></unknown>
<game colour="red"><name>kept<b>bold</b>!</name><extra><name>no</name></extra>
  <titlelist><title code="1" lang="en">t</title><note/></titlelist></game>)")));
    // The text of the unknown b element is left out, while the name goes on after it: "kept" and
    // "!" join to "kept!". The name inside extra does not touch the name of the game.
    EXPECT_EQ(Names(), std::vector<std::string>{"kept!"});
    EXPECT_EQ(Game(0)->titles.size(), 1u);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(Reader, MalformedDocumentKeepsWhatWasReadAndWarnsOnce) {
    const std::string path = Write("bad.xml", "<gamelist><game><name>ok</name></game>\n<game><name>cut</name>\n<oops></gamelist>");
    Parse(path);
    EXPECT_EQ(Names(), std::vector<std::string>{"ok"});
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].rfind(ssTitleListContext::kErrorHeader + path + ": [3,", 0), 0u) << warnings_[0];
    EXPECT_EQ(context_.error_count, 1);
}

TEST_F(Reader, SelfAndCyclicChildListsAreNotReadAgain) {
    const std::string a = (dir_ / "a.xml").string();
    const std::string b = (dir_ / "b.xml").string();
    Write("a.xml", Doc("<game><name>a</name></game><childlists><list>" + a + "</list><list>" + b + "</list></childlists>"));
    // The second path spells a.xml with an extra "/./", so comparing path texts alone would miss
    // that this file is already being read.
    Write("b.xml", Doc("<game><name>b</name></game><childlists><list>" + a + "</list><list>" + dir_.string() +
                       "/./a.xml</list></childlists>"));
    Parse(a);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(warnings_.empty());
    // The lists that were skipped must leave the depth balanced, back at 0 once the outermost list
    // is done.
    EXPECT_EQ(context_.depth, 0);
}

TEST_F(Reader, MissingChildListIsReportedAndTheRestLoads) {
    const std::string missing = (dir_ / "missing.xml").string();
    Parse(Write("main.xml", Doc("<game><name>one</name></game><childlists><list>" + missing +
                                "</list></childlists><game><name>two</name></game>")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
    // The missing file costs one warning, and the game after the childlists element still loads.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(missing + ": "), std::string::npos);
}

TEST_F(Reader, EightLevelsAreReadTheNinthIsNot) {
    // level1.xml includes level2.xml ... each a game of its own.
    for (int i = 1; i <= 9; ++i) {
        const std::string next = (dir_ / ("level" + std::to_string(i + 1) + ".xml")).string();
        Write("level" + std::to_string(i) + ".xml",
              Doc("<game><name>" + std::to_string(i) + "</name></game><childlists><list>" + next + "</list></childlists>"));
    }
    Parse((dir_ / "level1.xml").string());
    // level9.xml was written like the others, so "9" is absent because of the depth limit and not
    // for want of a file.
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_TRUE(warnings_.empty());  // the ninth is not an error
}

TEST_F(Reader, ErrorsRunThreeToALine) {
    std::string lists;
    for (int i = 0; i < 4; ++i) lists += "<list>" + (dir_ / ("none" + std::to_string(i))).string() + "</list>";
    Parse(Write("main.xml", Doc("<childlists>" + lists + "</childlists>")));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(context_.error_count, 4);
    const std::string& text = warnings_[0];
    // With four errors there is exactly one line break: none0 to none2 stand before it and none3
    // after it. The search from crlf + 2 makes sure that no second break follows.
    const size_t crlf = text.find("\r\n");
    ASSERT_NE(crlf, std::string::npos);
    EXPECT_EQ(text.find("\r\n", crlf + 2), std::string::npos);
    EXPECT_NE(text.find("none2: "), std::string::npos);
    EXPECT_LT(text.find("none2: "), crlf);
    EXPECT_GT(text.find("none3: "), crlf);
}

TEST_F(Reader, MissingTopFileAndNonListDocuments) {
    Parse((dir_ / "nothing.xml").string());
    Parse(Write("empty.xml", ""));
    // A well-formed document with another root element gives no entries and is no error by itself.
    Parse(Write("other.xml", "<other><game><name>x</name></game></other>"));
    EXPECT_TRUE(entries_.empty());
    // Only the missing file and the empty one count. The third warning repeats them, as context_
    // is not reset between the three calls.
    EXPECT_EQ(context_.error_count, 2);
    EXPECT_EQ(warnings_.size(), 3u);  // once per outermost file with errors so far
}

}  // namespace
