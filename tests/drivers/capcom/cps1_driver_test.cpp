/*
 * Drives the CPS-1 board with a small made-up Z80 program and phrase ROM, and checks both the
 * rendered sound and the state of the latches, bank window, chips and memory regions. SetUp writes
 * the ini and the archive and registers the driver family; Start then has the sound task build the
 * driver through the registry. Play and Stop just leave a code in the latches: the Z80 program
 * picks it up on its timer interrupt, so a test must render some output before it looks for the
 * effect. The static read, write and port handlers take no driver argument and reach the running
 * board, so they need a successful start first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/cps1_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/user_setup.h"
#include "titles/driver_config.h"
#include "titles/titlelist_reader.h"

namespace {

namespace fs = std::filesystem;
using cps1test::Member;

// The fixture's routines end well below 0x8000 and the rest of its 64 KB is zero, so the two marks
// overwrite no code. A bank is 16 KB: bank 1 begins at 0x8000 + 0x4000 = 0xC000.
std::vector<uint8_t> Program() {
  std::vector<uint8_t> p = cps1test::SoundProgram();
  p[0x8000] = 0xA0;  // marks bank 0 and bank 1 of the banked half
  p[0xC000] = 0xB1;
  return p;
}

// The archives sit in a user's ROM folder that the ini names as data_dir:
// the sound task finds them through its own start-up.
struct Cps1Test : ::testing::Test {
  mirl_test::UserSetup user;
  fs::path dir;
  ssDriverConfig entry;

  // The order matters. The old task goes first, and the profile is in place before anything asks
  // for a new one, because the task learns data_dir at its own start-up. The registry is shared by
  // the whole process, so it is cleared before the family is registered again.
  void SetUp() override {
    ssSoundTask::DestroyInstance();
    dir = user.root();
    user.Config("data_dir", user.root()).UseAsProfile();
    MakeArchive("cps1fix", {{"sound.bin", Program()}, {"phrases.bin", cps1test::PhraseRom()}});
    cps1test::FillEntry(entry, "cps1fix");
    ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
    registry.Clear();
    ssRegisterFamily_capcom(registry);
  }
  // Runs before the fixture's members are destroyed, so the driver goes away while the entry and
  // the user folder still exist.
  void TearDown() override { ssSoundTask::DestroyInstance(); }

  // A failed ASSERT here returns from this helper alone; the calling test is marked as failed but
  // carries on.
  void MakeArchive(const std::string& name, const std::vector<Member>& members) {
    ASSERT_TRUE(cps1test::WriteZip((dir / (name + ".zip")).string(), members));
  }
  // Looked up on each call instead of being kept as a reference, since some tests destroy the task
  // halfway and a kept reference would dangle.
  ssSoundTask& task() { return ssSoundTask::GetInstance(); }
  // Selects the entry the way the player does: through the registry.
  bool Start() {
    return task().ChangeDriver([this] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
  }
  // Null when the current driver is of another class or there is none, which is why tests assert
  // on it before the first use.
  Cps1Driver* driver() { return dynamic_cast<Cps1Driver*>(task().GetDriver()); }
  int Rate() { return task().GetSettings().effective_sampling_rate(); }
  // Left channel of the mix for `seconds` of output.
  std::vector<double> Render(double seconds) { return boardtest::RenderLeft(task(), seconds); }
};

// The code travels from Play through the latch at 0xF008 to the program's routine at 0x0200, which
// sets up channel 0 and keys it. Silence before the code has to be exact, so the program's
// start-up may not make a sound.
TEST_F(Cps1Test, CodeTenPlaysTheKeyedNoteAndStopSilences) {
  ASSERT_TRUE(Start());
  ASSERT_NE(driver(), nullptr);
  const std::vector<double> before = Render(0.15);
  EXPECT_EQ(sigtest::PeakToPeak(before), 0.0);

  ASSERT_TRUE(driver()->Play(0x10));
  // Timer A fires about every 9.15 ms, so 0.05 s leaves room for some five interrupts.
  Render(0.05);  // the next timer-A interrupt takes the code
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::Frequency(tone, Rate()), cps1test::kToneHz, cps1test::kToneHz * 0.01);
  EXPECT_EQ(driver()->GetOpm()->GetRegister(0x28), 0x4A);

  ASSERT_TRUE(driver()->Stop());
  Render(0.3);  // key off with release rate 15
  const std::vector<double> after = Render(0.1);
  // A thousandth of the tone's level is 60 dB down. The test compares levels and does not ask for
  // exact zero, because a keyed-off note decays instead of being cut.
  EXPECT_LT(sigtest::AcRms(after), sigtest::AcRms(tone) * 0.001);
}

TEST_F(Cps1Test, CodeElevenPlaysThePhrase) {
  ASSERT_TRUE(Start());
  Render(0.15);  // past the program's start-up and its first interrupt
  ASSERT_TRUE(driver()->Play(0x11));
  Render(0.05);
  EXPECT_EQ(driver()->GetOki()->ReadStatus() & 0x01, 0x01);  // voice 0 busy
  // The phrase is long enough for this: 0x400 to 0x3FFF is 15360 bytes, or 30720 samples at two
  // per byte, about 4 s at 7575 Hz. The expected pitch is 473.4 Hz, and the 5% band starts near
  // 449.8 Hz, so the 440 Hz tone of code 0x10 could not pass for it.
  const std::vector<double> phrase = Render(0.5);
  EXPECT_GT(sigtest::AcRms(phrase), 50.0);
  // The ROM's triangle: 16 samples at 7575 Hz.
  EXPECT_NEAR(sigtest::Frequency(phrase, Rate()), 7575.0 / 16, 7575.0 / 16 * 0.05);
  EXPECT_EQ(driver()->GetOpm()->GetRegister(0x08), 0x00);  // no note keyed

  ASSERT_TRUE(driver()->Stop());
  Render(0.05);
  // The four low status bits are the busy flags of voices 0-3, which the program's silence routine
  // stops together with 0x78.
  EXPECT_EQ(driver()->GetOki()->ReadStatus() & 0x0F, 0x00);
  EXPECT_EQ(sigtest::PeakToPeak(Render(0.05)), 0.0);
}

TEST_F(Cps1Test, TitleFromATitleListPlaysThroughTheRegistry) {
  const std::string list = R"(<?xml version="1.0" encoding="UTF-8"?>
<gamelist>
<game>
  <name>CPS-1 fixture</name>
  <driver type="cps1">capcom</driver>
  <romlist archive="cps1fix">
    <rom type="code">sound.bin</rom>
    <rom type="pcm">phrases.bin</rom>
  </romlist>
  <titlelist><title code="0x10">Tone</title><title code="0x11">Phrase</title></titlelist>
</game>
</gamelist>
)";
  ssConfigList entries;
  ssTitleListContext context;
  // The parser is told that any archive exists, so the parse does not hang on the disk. The real
  // cps1fix.zip from SetUp is needed once ChangeDriver loads the title.
  context.archive_exists = [](const std::string&) { return true; };
  context.show_warning = [](const std::string&) {};
  titlelist_parse_memory(list, "cps1.xml", entries, context);
  ASSERT_EQ(entries.size(), 1u);
  auto* title = dynamic_cast<ssDriverConfig*>(entries[0].get());
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(task().ChangeDriver([title] { return ssDriverRegistry::GetInstance().CreateDriver(title); }, title));
  ASSERT_NE(driver(), nullptr);
  Render(0.15);
  // Takes the code from the parsed list, so the 440 Hz below also shows that "0x10" was read as
  // hexadecimal and that the first title stayed first.
  ASSERT_TRUE(driver()->Play(title->titles[0].code));
  Render(0.05);
  EXPECT_NEAR(sigtest::Frequency(Render(0.25), Rate()), cps1test::kToneHz, cps1test::kToneHz * 0.01);
  // Drops the driver while the local list that owns its title entry is still alive; TearDown would
  // come too late for that.
  task().ChangeDriver(nullptr, nullptr);
}

TEST_F(Cps1Test, LatchesReadOnceThenFF) {
  ASSERT_TRUE(Start());
  const ssDriverInfo& info = *task().GetDriverInfo();
  EXPECT_EQ(info.GetTitle(), "CAPCOM CPS-1");
  EXPECT_EQ(info.GetCpuCode(0), driver_cpu::kZ80);
  EXPECT_EQ(info.GetChipName(0), "YM2151");
  EXPECT_EQ(info.GetChipName(1), "MSM6295");
  // The second latch, at 0xF00A, repeats the code for 0xF5 and for the 0xF0 of Stop, and stays 0
  // for 0x10 and 0x23. In the Stop row the code serves as a trace label and is not played.
  struct Case {
    int code;
    bool stop;
    uint8_t code_latch, high_latch;
  } cases[] = {
      {0x10, false, 0x10, 0x00},
      {0xF5, false, 0xF5, 0xF5},
      {0x123, false, 0x23, 0x00},  // low 8 bits only
      {0, true, 0xF0, 0xF0},       // Stop latches 0xF0 in both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Nothing is rendered between the command and the reads. If the Z80 ran, its interrupt routine
    // would read 0xF008 first and the test would find 0xFF there.
    ASSERT_TRUE(c.stop ? driver()->Stop() : driver()->Play(c.code));
    EXPECT_EQ(Cps1Driver::ReadHandler(0xF008), c.code_latch);
    EXPECT_EQ(Cps1Driver::ReadHandler(0xF008), 0xFF);
    EXPECT_EQ(Cps1Driver::ReadHandler(0xF00A), c.high_latch);
    EXPECT_EQ(Cps1Driver::ReadHandler(0xF00A), 0xFF);
  }
}

TEST_F(Cps1Test, BankAndSampleRateRegisters) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(cpumem_read8(0x8000), 0xA0);
  struct Case {
    uint8_t value, seen;
  } banks[] = {{1, 0xB1}, {0, 0xA0}, {3, 0xB1}, {2, 0xA0}, {0xFF, 0xB1}};
  // Bit 0 alone picks the bank: 3 & 1 = 1 shows 0xB1 and 2 & 1 = 0 shows 0xA0. The register itself
  // reads back the whole byte, 0xFF included.
  for (const Case& c : banks) {
    Cps1Driver::WriteHandler(0xF004, c.value);
    EXPECT_EQ(cpumem_read8(0x8000), c.seen) << int(c.value);
    EXPECT_EQ(Cps1Driver::ReadHandler(0xF004), c.value);
  }
  // The fixture program never writes 0xF006, so the phrase test, whose pitch is worked out for
  // 7575 Hz, relies on the board starting at the rate that value 1 selects.
  Cps1Driver::WriteHandler(0xF006, 1);
  EXPECT_EQ(driver()->GetOki()->GetSampleRate(), 7575u);
  EXPECT_EQ(Cps1Driver::ReadHandler(0xF006), 1u);
  Cps1Driver::WriteHandler(0xF006, 0);
  EXPECT_EQ(driver()->GetOki()->GetSampleRate(), 6060u);
  EXPECT_EQ(Cps1Driver::ReadHandler(0xF006), 0u);
  // Ports behave as 256 bytes of memory, decoded by the low byte.
  Cps1Driver::PortWrite(0x1234, 0x5A);
  EXPECT_EQ(Cps1Driver::PortRead(0x0034), 0x5A);
}

// Family and subtype are compared exactly: a change of case or a trailing space is enough for a
// null result.
TEST_F(Cps1Test, FactoryTakesOnlyItsFamilyAndSubtype) {
  struct Case {
    const char* family;
    const char* type;
    bool made;
  } cases[] = {{"capcom", "cps1", true}, {"capcom", "CPS1", false}, {"Capcom", "cps1", false},
               {"capcom", "cps2", false}, {"capcom", "cps1 ", false}};
  for (const Case& c : cases) {
    ssDriverConfig config;
    config.driver = c.family;
    config.driverType = c.type;
    ssSoundDriver* d = Cps1Driver::Create(&config);
    EXPECT_EQ(d != nullptr, c.made) << c.family << "/" << c.type;
    // Create was called directly, so no task owns the driver and the test has to free it. Deleting
    // the null of a refused entry does nothing.
    delete d;
  }
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("capcom", "cps1");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->titles[0], "CAPCOM CPS-1");
  EXPECT_STREQ(record->files[0].name, "code");
  EXPECT_STREQ(record->files[1].name, "pcm");
  // Files and options are checked by position, so reordering them in the record fails here even if
  // names and values stay the same.
  EXPECT_EQ(record->options[0].value, 208);
  EXPECT_EQ(record->options[1].value, 112);
}

TEST_F(Cps1Test, MissingFilesLeaveTheDriverCurrentWithItsError) {
  struct Case {
    const char* archive;
    const char* member;
    int kind;
    const char* text;
  } cases[] = {
      {"nosuch,other", "sound.bin", 3, "Archive open error: nosuch,other"},
      {"cps1fix", "missing.bin", 4, "Archive not found: missing.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The second case puts the good archive back and spoils the member name instead, so each case
    // has one cause of failure. The task is not rebuilt in between: the second failed driver takes
    // the place of the first and brings its own error.
    entry.archive = c.archive;
    entry.roms[0].file = c.member;
    EXPECT_FALSE(Start());
    ASSERT_NE(driver(), nullptr);
    EXPECT_EQ(driver()->GetErrorKind(), c.kind);
    EXPECT_EQ(driver()->GetErrorText(), c.text);
    EXPECT_EQ(task().GetDriverErrorText(), c.text);
    EXPECT_EQ(task().GetMixerEntryCount(), 0u);  // nothing past the file phase
    EXPECT_EQ(driver()->GetS98(), nullptr);
  }
}

// Groups are numbered over the filters that were made, not over the chips. With 0/2000 the PCM
// filter moves up to group 0; group 1 exists when both are set, and group 2 passes its block
// unchanged.
TEST_F(Cps1Test, FilterGroupsFollowTheFiltersThatExist) {
  struct Case {
    int opm_lpf, pcm_lpf;
    bool group0, group1;
  } cases[] = {{0, 0, false, false}, {0, 2000, true, false}, {2000, 0, true, false}, {2000, 3000, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opm_lpf) + "/" + std::to_string(c.pcm_lpf));
    ssSoundTask::DestroyInstance();
    ssDriverConfig config;
    cps1test::FillEntry(config, "cps1fix");
    // A zero in the table means that the option is left out of the entry, not that it is set to 0.
    if (c.opm_lpf) config.SetOption("opm_lpf_freq", c.opm_lpf);
    if (c.pcm_lpf) config.SetOption("pcm_lpf_freq", c.pcm_lpf);
    ASSERT_TRUE(task().ChangeDriver([&config] { return Cps1Driver::Create(&config); }, &config));
    for (int group = 0; group < 3; ++group) {
      // An impulse in a 32-bit stereo block: a filter spreads it.
      std::vector<int32_t> block(2 * 64, 0);
      // Samples are interleaved, so block[0] and block[1] are left and right of the first frame
      // and block[2] is left of the second. A filter shows either as a changed first sample or as
      // a remainder in the next frame.
      block[0] = block[1] = 1 << 20;
      void* outputs[1] = {block.data()};
      driver()->FilterOutput(group, outputs, 64);
      const bool filtered = block[0] != (1 << 20) || block[2] != 0;
      EXPECT_EQ(filtered, group == 0 ? c.group0 : group == 1 ? c.group1 : false) << "group " << group;
    }
    task().ChangeDriver(nullptr, nullptr);
  }
}

// Setting bit 0 makes every byte odd, so pattern data can be told from both the zero fill and the
// 0x80 fill. For example, byte 15 with seed 11 is (105 + 11) | 1 = 117.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + seed) | 1);
  return v;
}

TEST_F(Cps1Test, FileItemsStayInsideTheirRegions) {
  const std::vector<uint8_t> big_code = Pattern(0x14000, 3);  // 80 KB
  const std::vector<uint8_t> big_pcm = Pattern(0x4B000, 5);   // 300 KB
  const std::vector<uint8_t> tail = Pattern(32, 9);
  MakeArchive("bounds", {{"code.bin", big_code}, {"pcm.bin", big_pcm}, {"tail.bin", tail},
                         {"short.bin", Pattern(16, 11)}});
  entry.archive = "bounds";
  entry.roms = {
      {"code", 0x1234, 0, "code.bin"},    // code items go to the start whatever their offset
      {"pcm", 0, 0, "pcm.bin"},           // larger than the 256 KB region
      {"pcm", 0x3FFF0, 0, "tail.bin"},    // crosses the end: its first 16 bytes land
      {"pcm", 0x40000, 0, "tail.bin"},    // at the end: reads nothing
      {"pcm", -16, 0, "tail.bin"},        // before the start: reads nothing
      {"other", 0, 0, "missing.bin"},     // not a region of the board: skipped
  };
  ASSERT_TRUE(Start());
  Cps1Driver* d = driver();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(std::equal(d->GetCode(), d->GetCode() + Cps1Driver::kCodeSize, big_code.begin()));
  // Items load in list order: pcm.bin fills the region first, then tail.bin replaces the last 16
  // bytes from 0x3FFF0 on.
  EXPECT_TRUE(std::equal(d->GetPcm(), d->GetPcm() + 0x3FFF0, big_pcm.begin()));
  EXPECT_TRUE(std::equal(d->GetPcm() + 0x3FFF0, d->GetPcm() + Cps1Driver::kPcmSize, tail.begin()));
  // The image beside the code region saw nothing of the oversized program.
  for (int a = 0; a < Cps1Driver::kImageSize; ++a) {
    // The code latch lives inside this image and may hold a value of its own, so its byte is left
    // out.
    if (a != Cps1Driver::kLatchCode) {
      ASSERT_EQ(d->GetImage()[a], 0) << a;
    }
  }

  // A short program fills only its own bytes; the rest keeps the zero fill.
  ssSoundTask::DestroyInstance();
  entry.roms = {{"code", 0, 0, "short.bin"}};
  ASSERT_TRUE(Start());
  // The earlier pointer died with the destroyed task and has to be fetched again.
  d = driver();
  EXPECT_EQ(d->GetCode()[15], Pattern(16, 11)[15]);
  for (int a = 16; a < Cps1Driver::kCodeSize; ++a) ASSERT_EQ(d->GetCode()[a], 0) << a;
  EXPECT_EQ(d->GetPcm()[0], 0x80);  // silent fill where no sample item went
}

}  // namespace
