// The RIVER HILL player through the registry and the sound task, on a
// made-up game (programs/riverhill_game.s) that logs the AX of every call,
// programs YM2608 timer A and keys its note from the timer interrupt: the
// factory's words, the calls of Open, Play and Stop with the song copy, the
// timer interrupt taken from the idle loop, the bus and the options that
// would wrap. The tone chosen in the catalogue is a row of the family tone
// table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "drivers/pcmachines/riverh98_driver.h"
#include "machines/cpu286/i286.h"
#include "sound/fm/ym2608.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"

namespace {

using boardtest::Rom;

// The game with its play and stop calls set for the variant.
std::vector<uint8_t> Game(int variant) { return pcplayertest::RiverHillGame(variant); }
std::vector<uint8_t> Song(uint16_t fnum, int block, uint8_t salt) { return pcplayertest::RiverHillSong(fnum, block, salt); }
double OpnaHz(uint16_t fnum, int block) { return pcplayertest::OpnHz(fnum, block); }

constexpr uint16_t kFnum = 1040;
constexpr int kBlock = 5;
constexpr uint32_t kLogCount = 0xE000, kLog = 0xE002, kTicks = 0xE100, kTickIp = 0xE102, kTickCs = 0xE104;
constexpr uint32_t kSongStart = 0x6600, kSongEnd = 0x7600;

struct LogEntry {
  uint16_t ax, first, last;  // AX, the words at 0x6600 and 0x75FE at the call
  bool operator==(const LogEntry&) const = default;
};

struct RiverHillTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_pcmachines); }
  std::vector<Rom> Items() {
    return {{"code", "game.bin", 0}, {"bgm", "song0.bin", 0}, {"bgm", "song5.bin", 5}};
  }
  RiverH98* Open(const std::string& type, int variant, const std::vector<std::pair<std::string, int>>& options = {},
                 std::vector<Rom> roms = {}) {
    ssSoundTask::DestroyInstance();
    return OpenTitle<RiverH98>("pc98", type, "riverhill",
                               {{"game.bin", Game(variant)},
                                {"song0.bin", Song(kFnum, 4, 0x11)},
                                {"song5.bin", Song(kFnum, kBlock, 0x55)},
                                {"long.bin", boardtest::Pattern(64, 0x77)}},
                               roms.empty() ? Items() : roms, options);
  }
  static uint16_t Word(const RiverH98* d, uint32_t a) {
    return static_cast<uint16_t>(d->Memory()[a] | d->Memory()[a + 1] << 8);
  }
  static std::vector<LogEntry> Log(const RiverH98* d) {
    std::vector<LogEntry> log;
    for (uint32_t n = 0; n < Word(d, kLogCount); ++n) {
      const uint32_t a = kLog + 6 * n;
      log.push_back({Word(d, a), Word(d, a + 2), Word(d, a + 4)});
    }
    return log;
  }
  static std::vector<uint16_t> Calls(const RiverH98* d) {
    std::vector<uint16_t> ax;
    for (const LogEntry& e : Log(d)) ax.push_back(e.ax);
    return ax;
  }
  static bool InIdleLoop(uint16_t cs, uint16_t ip) {
    return cs == 0 && ip >= RiverH98::kIdleLoop && ip < RiverH98::kIdleLoop + 8;
  }
};

TEST_F(RiverHillTest, FactoryTakesOnlyTheTwoGamesOfThePc98Tag) {
  struct Case {
    const char* family;
    const char* type;
    int variant;  // -1: not this driver
  };
  for (const Case c : {Case{"pc98", "rashin", RiverH98::kRashin}, Case{"pc98", "burai", RiverH98::kBurai},
                       Case{"pc98", "opna", -1}, Case{"pc98vx", "burai", -1}, Case{"pc98", "Burai", -1}}) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    ssSoundTask::DestroyInstance();
    MakeArchive("riverhill", {{"game.bin", Game(RiverH98::kBurai)}});
    Entry(c.family, c.type, "riverhill", {{"code", "game.bin", 0}});
    const bool opened = Start();
    RiverH98* d = driver<RiverH98>();
    if (c.variant < 0) {
      EXPECT_EQ(d, nullptr);
      EXPECT_EQ(opened, std::string(c.type) == "opna");
      if (std::string(c.type) == "opna") {
        EXPECT_NE(driver<PC98VX>(), nullptr);
      }
      continue;
    }
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    EXPECT_EQ(d->Variant(), c.variant);
  }
}

TEST_F(RiverHillTest, OpenInitialisesTheGameAndHaltsInTheIdleLoop) {
  RiverH98* d = Open("rashin", RiverH98::kRashin);
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  ssDriverInfo* info = task().GetDriverInfo();
  EXPECT_EQ(info->GetTitle(), "RIVER HILL (PC-98)");
  EXPECT_EQ(info->GetChipName(0), "YM2608");
  EXPECT_TRUE(InMixer(d->Chip()));
  EXPECT_EQ(Calls(d), std::vector<uint16_t>{0x0101});
  EXPECT_EQ(d->Chip()->GetRegister(0x24), 117) << "the game's code programmed the timer";
  // Vector 0x40 at 0100:0000; the stack back at 0000:1000.
  EXPECT_EQ(Word(d, 0x100), 0x0000);
  EXPECT_EQ(Word(d, 0x102), 0x0100);
  EXPECT_TRUE(InIdleLoop(i286_state.cs, i286_state.ip)) << i286_state.cs << ":" << i286_state.ip;
  EXPECT_EQ(i286_state.ss, 0);
  EXPECT_EQ(i286_state.sp, 0x1000);
  EXPECT_NE(i286_state.flags & I286_IF, 0);
  EXPECT_EQ(d->LoadAddress(), 0x5600u);
  EXPECT_EQ(d->SlotSize(), 4096u);
  EXPECT_EQ(d->SlotCount(), 64u);
}

// The calls each code makes, with the song words the game saw at each.
TEST_F(RiverHillTest, PlayAndStopRunTheGamesEntries) {
  const std::vector<uint8_t> song5 = Song(kFnum, kBlock, 0x55);
  const uint16_t first = static_cast<uint16_t>(song5[0] | song5[1] << 8);
  const uint16_t last = static_cast<uint16_t>(song5[4094] | song5[4095] << 8);
  struct Case {
    const char* type;
    int variant;
    int code;
    std::vector<LogEntry> calls;  // after Open's initialise call
    bool copied;
  };
  const Case cases[] = {
      // Code 0 is the stop sequence whatever slot 0 holds: nothing copied.
      {"burai", RiverH98::kBurai, 0, {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}}, false},
      {"rashin", RiverH98::kRashin, 0, {{0x0101, 0, 0}, {3, 0, 0}}, false},
      // The song is in place before the play call, not before the stop.
      {"burai", RiverH98::kBurai, 5, {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, first, last}}, true},
      {"rashin", RiverH98::kRashin, 5, {{0x0101, 0, 0}, {3, 0, 0}, {2, first, last}}, true},
      // No slot 7, slot 64 past "datamax", a negative code: nothing at all.
      {"burai", RiverH98::kBurai, 7, {{0, 0, 0}}, false},
      {"burai", RiverH98::kBurai, 64, {{0, 0, 0}}, false},
      {"rashin", RiverH98::kRashin, -1, {{0x0101, 0, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " code " + std::to_string(c.code));
    RiverH98* d = Open(c.type, c.variant);
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    EXPECT_TRUE(d->Play(c.code));
    EXPECT_EQ(Log(d), c.calls);
    const std::vector<uint8_t> placed(d->Memory() + kSongStart, d->Memory() + kSongEnd);
    EXPECT_EQ(placed == song5, c.copied);
    if (!c.copied) {
      EXPECT_EQ(placed, std::vector<uint8_t>(4096, 0));
    }
    EXPECT_EQ(d->Memory()[kSongEnd], 0x00) << "the copy is one slot long";
    EXPECT_TRUE(InIdleLoop(i286_state.cs, i286_state.ip));
  }
  RiverH98* d = Open("burai", RiverH98::kBurai);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->Stop());
  EXPECT_EQ(Calls(d), (std::vector<uint16_t>{0, 2, 0}));
}

TEST_F(RiverHillTest, TimerExpiryInTheIdleLoopRunsAtTheNextUpdate) {
  RiverH98* d = Open("burai", RiverH98::kBurai);
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  ASSERT_TRUE(d->Play(5));
  std::lock_guard<plat::CriticalSection> guard(d->GetLock());
  const uint16_t ticks = Word(d, kTicks);
  const uint16_t sp = i286_state.sp;
  d->OnTimer(3);  // not one of the chip's timers
  EXPECT_EQ(i286_state.sp, sp);
  d->OnTimer(RiverH98::kTimerA);
  // The frame holds the idle loop; the vector is entered but not yet run.
  ASSERT_EQ(i286_state.sp, sp - 6);
  EXPECT_TRUE(InIdleLoop(Word(d, i286_state.sp + 2), Word(d, i286_state.sp)));
  EXPECT_EQ(i286_state.cs, Word(d, 0x14 * 4 + 2));
  EXPECT_EQ(i286_state.ip, Word(d, 0x14 * 4));
  EXPECT_EQ(Word(d, kTicks), ticks);
  d->Update(0.001, Rate());
  EXPECT_EQ(Word(d, kTicks), ticks + 1);
  EXPECT_TRUE(InIdleLoop(Word(d, kTickCs), Word(d, kTickIp)));
  EXPECT_TRUE(InIdleLoop(i286_state.cs, i286_state.ip));
  EXPECT_EQ(i286_state.sp, sp);
  // The handler keyed the song's note.
  EXPECT_EQ(d->Chip()->GetRegister(0xA0), static_cast<uint8_t>(kFnum));
  EXPECT_EQ(d->Chip()->GetRegister(0xA4), static_cast<uint8_t>(kBlock << 3 | kFnum >> 8));
}

TEST_F(RiverHillTest, BusOfTheBareMachine) {
  RiverH98* d = Open("burai", RiverH98::kBurai);
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  std::lock_guard<plat::CriticalSection> guard(d->GetLock());
  // The second register bank is not wired.
  EXPECT_EQ(RiverH98::In8(0x18C), 0xFF);
  EXPECT_EQ(RiverH98::In8(0x18E), 0xFF);
  RiverH98::Out8(0x18C, 0xA0);
  RiverH98::Out8(0x18E, 0x55);
  EXPECT_EQ(d->Chip()->GetRegister(0x1A0), 0x00);
  RiverH98::Out8(0x188, 0xA1);
  RiverH98::Out8(0x18A, 0x42);
  EXPECT_EQ(d->Chip()->GetRegister(0xA1), 0x42);
  EXPECT_EQ(RiverH98::In16(0x188), 0xFFFF);
  RiverH98::Out16(0x18A, 0x1234);
  EXPECT_EQ(d->Chip()->GetRegister(0xA1), 0x42);
  // Memory ends at 0xFFFF: above it reads 0xFF and writes vanish; a word at
  // 0xFFFF keeps only its low byte.
  RiverH98::Write16(0xFFFF, 0xA55A);
  EXPECT_EQ(d->Memory()[0xFFFF], 0x5A);
  EXPECT_EQ(RiverH98::Read16(0xFFFF), 0xFF5A);
  EXPECT_EQ(d->Memory()[0x0000], 0x00);
  RiverH98::Write8(0x10000, 0x12);
  EXPECT_EQ(RiverH98::Read8(0x10000), 0xFF);
  EXPECT_EQ(d->Memory()[0x0000], 0x00);
}

TEST_F(RiverHillTest, ItemsOfOpen) {
  RiverH98* d = Open("burai", RiverH98::kBurai, {{"datamax", 8}},
                     {{"code", "game.bin", 0},
                      {"code", "long.bin", 0xEFF0},    // cut at the end of the memory
                      {"code", "long.bin", 0xF000},    // past it: skipped
                      {"code", "long.bin", -0x1000},   // would wrap: skipped
                      {"bgm", "missing.bin", 3},       // marked all the same
                      {"bgm", "song5.bin", 8}});       // not below "datamax"
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  const std::vector<uint8_t> pattern = boardtest::Pattern(64, 0x77);
  EXPECT_EQ(std::vector<uint8_t>(d->Memory() + 0xFFF0, d->Memory() + 0x10000),
            std::vector<uint8_t>(pattern.begin(), pattern.begin() + 16));
  EXPECT_EQ(d->Memory()[0x0000], 0x00);
  EXPECT_TRUE(d->SlotLoaded(3));
  EXPECT_FALSE(d->SlotLoaded(8));
  EXPECT_TRUE(d->Play(3));
  EXPECT_EQ(Calls(d), (std::vector<uint16_t>{0, 2, 0, 1}));
  EXPECT_EQ(Word(d, kSongStart), 0x0000) << "a missing file leaves its slot zero";
}

// A load address near the top keeps the copy inside the 64 KB: what would
// land past 0xFFFF is dropped, nothing wraps to the vectors, the idle loop
// or the game.
TEST_F(RiverHillTest, SongCopyStopsAtTheEndOfTheMemory) {
  const std::vector<uint8_t> song5 = Song(kFnum, kBlock, 0x55);
  struct Case {
    int dataaddr;
    uint32_t copied;  // bytes at 0x1000 + dataaddr
  };
  for (const Case c : {Case{0xEFF0, 16}, Case{0xF000, 0}, Case{0x7FFFFFFF, 0}, Case{-0x1000, 0}}) {
    SCOPED_TRACE(c.dataaddr);
    RiverH98* d = Open("burai", RiverH98::kBurai, {{"dataaddr", c.dataaddr}});
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    const std::vector<uint8_t> low(d->Memory(), d->Memory() + 0x0F00);
    const std::vector<uint8_t> game(d->Memory() + 0x1000, d->Memory() + 0x1000 + Game(RiverH98::kBurai).size());
    ASSERT_TRUE(d->Play(5));
    EXPECT_EQ(Calls(d), (std::vector<uint16_t>{0, 2, 0, 1}));
    EXPECT_EQ(std::vector<uint8_t>(d->Memory(), d->Memory() + 0x0F00), low);
    EXPECT_EQ(std::vector<uint8_t>(d->Memory() + 0x1000, d->Memory() + 0x1000 + game.size()), game);
    if (c.copied) {
      EXPECT_EQ(std::vector<uint8_t>(d->Memory() + 0x10000 - c.copied, d->Memory() + 0x10000),
                std::vector<uint8_t>(song5.begin(), song5.begin() + c.copied));
    }
  }
}

// "filesize" and "datamax" are signed in a title; their product sizes the
// song store.
TEST_F(RiverHillTest, SizesThatWouldWrapFailOpen) {
  struct Case {
    int filesize, datamax;
    const char* message;  // null: opens
  };
  for (const Case c : {Case{-1, 64, "negative"}, Case{4096, -2, "negative"}, Case{0x10000, 0x10000, "too large"},
                       Case{0x40000, 0x4000, "too large"}, Case{0, 0, nullptr}}) {
    SCOPED_TRACE(std::to_string(c.filesize) + " x " + std::to_string(c.datamax));
    RiverH98* d = Open("burai", RiverH98::kBurai, {{"filesize", c.filesize}, {"datamax", c.datamax}});
    if (!c.message) {
      ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
      EXPECT_TRUE(d->Play(5));
      EXPECT_EQ(Calls(d), std::vector<uint16_t>{0});
      continue;
    }
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(task().GetDriverErrorText().find(c.message), std::string::npos) << task().GetDriverErrorText();
  }
}

TEST_F(RiverHillTest, PlaysTheSongsPitchOnTheTimerAndStops) {
  RiverH98* d = Open("burai", RiverH98::kBurai);
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  const uint16_t ticks = Word(d, kTicks);
  ASSERT_TRUE(d->Play(5));
  const std::vector<double> heard = Render(1.0);
  const std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OpnaHz(kFnum, kBlock), 3.0);
  // Timer A at 1024 - 469 steps of 144 clocks of 7,987,200 Hz.
  const double rate = 7987200.0 / (144.0 * (1024 - 469));
  EXPECT_NEAR(Word(d, kTicks) - ticks, rate, 2.0);

  ASSERT_TRUE(d->Stop());
  Render(0.5);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 5.0);
}

// "drivers.xml" as "-list" writes it: the PC-9801VX boards under "pc98vx",
// the two RIVER HILL games under "pc98".
TEST(RiverHillPlayer, DriverListNamesThePc98Rows) {
  mirl_test::UserSetup user;
  user.Skin(MIRL_SKIN_DIR);
  mirl_test::PlayerProcess::Options options;
  options.args = {"-list", "-ini", user.WriteIni()};
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  options.cwd = user.dir();
  ASSERT_EQ(mirl_test::run_player(options), 0);
  std::ifstream in(user.file("drivers.xml"));
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto section = [&xml](const std::string& family) {
    const size_t at = xml.find("<driver><name>" + family + "</name>");
    if (at == std::string::npos) return std::string();
    return xml.substr(at, xml.find("</driver>", at) - at);
  };
  const std::string vx = section("pc98vx"), pc98 = section("pc98");
  for (const char* subtype : {"beep", "opn", "opna", "opn3l", "asb", "86", "86chibioto", "amd", "soundorchestra",
                              "soundorchestrav", "otomichan", "otomix2", "86+otomix2", "soundblaster16"})
    EXPECT_NE(vx.find(std::string("<subtype><name>") + subtype + "</name>"), std::string::npos) << subtype;
  EXPECT_NE(pc98.find("<subtype><name>rashin</name><descriptions><description>Riverhill / Ougon no rashinban / "
                      "PC-9801</description>"),
            std::string::npos)
      << pc98;
  EXPECT_NE(pc98.find("<subtype><name>burai</name><descriptions><description>Riverhill / BURAI / "
                      "PC-9801</description>"),
            std::string::npos)
      << pc98;
  EXPECT_NE(pc98.find("<option><name>dataaddr</name><value>0x5600(22016)</value>"), std::string::npos);
}

}  // namespace
