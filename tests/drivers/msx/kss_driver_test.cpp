// The KSS player on hand-made files: opened directly through a "kss"
// binding and from a zipped title-list entry, its PSG, SCC and YM2413 tones,
// the NMI rate, the chips each device flag brings, the memory rules (load
// clipping, the BIOS bytes, the banks, the guarded idle loop), the ports,
// an init that never returns, and the load errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/msx/kss_driver.h"
#include "drivers/msx/msx_family.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/msx/file_drop.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/msx/kss_fixture.h"
#include "tests/sound/chips/signal.h"
#include "titles/driver_config.h"

namespace {

using ksstest::Header;

struct KssTest : boardtest::BoardTest {
  msxtest::FileDrop drop;

  void SetUp() override { SetUpBoard(&ssRegisterFamily_msx); }
  KssDriver* kss() { return driver<KssDriver>(); }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    return msxtest::FileDrop::Write(user.root(), name, bytes);
  }
  // Opens a file as a drop does: by its extension's binding.
  bool OpenFile(const std::string& path) { return drop.Open(task(), "kss", "kss", path); }
  bool OpenBytes(const std::vector<uint8_t>& file) { return OpenFile(WriteFile("test.kss", file)); }
  void ZipEntry(const std::vector<uint8_t>& file) {
    MakeArchive("kssgame", {{"song.kss", file}});
    Entry("msx", "kss", "kssgame", {{"code", "song.kss", 0}});
  }
  uint8_t Ram(uint16_t at) { return kss()->GetRam()[at]; }
  int Count() { return Ram(ksstest::kCountAt) | Ram(ksstest::kCountAt + 1) << 8; }
  std::vector<double> After(const std::vector<double>& out, double seconds) {
    return std::vector<double>(out.begin() + static_cast<std::ptrdiff_t>(seconds * Rate()), out.end());
  }
  std::vector<std::string> ChipNames() {
    std::vector<std::string> names;
    const ssDriverInfo* info = task().GetDriverInfo();
    for (int i = 0; info && !info->GetChipName(i).empty(); ++i) names.push_back(info->GetChipName(i));
    return names;
  }
  // Plays `song` and checks the pitch of what comes out, then Stop.
  void ExpectTone(int song, double hz) {
    ASSERT_TRUE(kss()->Play(song));
    const std::vector<double> tone = After(Render(1.0), 0.2);
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(tone, Rate(), 32768, 100, 4000), hz), 0.0, 5.0);
    ASSERT_TRUE(kss()->Stop());
    EXPECT_LT(sigtest::AcRms(After(Render(0.5), 0.2)), 1.0);
  }
};

// ---- End to end -------------------------------------------------------------------

TEST_F(KssTest, FileOpenedDirectlyIsNamedListsItsCodesAndPlays) {
  ASSERT_TRUE(OpenFile(WriteFile("Castle Theme.kss", ksstest::ToneFile()))) << task().GetDriverErrorText();
  ASSERT_NE(kss(), nullptr);
  EXPECT_EQ(drop.entry->name, "[KSS] Castle Theme");
  ASSERT_EQ(drop.entry->titles.size(), 256u);
  EXPECT_EQ(drop.entry->titles[0].code, 0);
  EXPECT_EQ(drop.entry->titles[0].name, "SOUND CODE 00");
  EXPECT_EQ(drop.entry->titles[255].name, "SOUND CODE ff");
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "KSS");
  EXPECT_TRUE(kss()->NoPlayTimeLimit());
  EXPECT_FALSE(kss()->IsStarted());  // Open starts no song

  ASSERT_TRUE(kss()->Play(0x100));  // A takes the code's low byte
  EXPECT_EQ(Ram(ksstest::kSongAt), 0x00);
  EXPECT_TRUE(kss()->IsIdle());
  Render(1.0);
  EXPECT_NEAR(Count(), 60, 2);  // the play routine from the NMI at 60 Hz
  kss()->Stop();

  ExpectTone(0, ksstest::kPsgHz);
  ExpectTone(1, ksstest::kSccHz);
  // After Stop neither Update nor the NMI runs the program.
  const int count = Count();
  Render(0.3);
  EXPECT_EQ(Count(), count);
}

TEST_F(KssTest, ExtraHeaderGivesTheSongRangeAndTheRate) {
  struct Case {
    const char* magic;
    uint8_t flags;
    uint8_t extra;
    size_t titles;
    int per_second;
  } cases[] = {
      {"KSCC", 0x40, 0, 256, 60},   // bit 6 means nothing to "KSCC"
      {"KSSX", 0x00, 0x10, 5, 60},  // songs 3 to 7
      {"KSSX", 0x40, 0x10, 5, 50},
      {"KSSX", 0x40, 0x00, 256, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + " flags " + std::to_string(c.flags) + " extra " + std::to_string(c.extra));
    Header h;
    h.magic = c.magic;
    h.flags = c.flags;
    h.extra = c.extra;
    h.first_song = 3;
    h.last_song = 7;
    ASSERT_TRUE(OpenBytes(ksstest::File(h, ksstest::ToneProgram()))) << task().GetDriverErrorText();
    ASSERT_EQ(drop.entry->titles.size(), c.titles);
    if (c.titles == 5) {
      EXPECT_EQ(drop.entry->titles.front().code, 3);
      EXPECT_EQ(drop.entry->titles.back().name, "SOUND CODE 07");
    }
    ASSERT_TRUE(kss()->Play(0));
    Render(2.0);
    EXPECT_NEAR(Count(), 2 * c.per_second, 2);
    EXPECT_NEAR(kss()->GetTickTimer()->period, 1.0 / c.per_second, 1e-9);
  }
}

TEST_F(KssTest, ZipEntryPlaysTheSameBytes) {
  ZipEntry(ksstest::ToneFile(KssHeader::kFlagFm));
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  ASSERT_NE(kss(), nullptr);
  EXPECT_EQ(entry->titles.size(), 1u);  // the list's own titles stay
  EXPECT_TRUE(InMixer(kss()->GetPsg()));
  EXPECT_TRUE(InMixer(kss()->GetScc()));
  EXPECT_TRUE(InMixer(kss()->GetOpll()));
  ExpectTone(0, ksstest::kPsgHz);
  ExpectTone(2, ksstest::kFmHz);
}

// ---- Chips by the device flags ------------------------------------------------------

TEST_F(KssTest, DeviceFlagsChooseTheChips) {
  struct Case {
    uint8_t flags;
    std::vector<std::string> names;
    int dcsg_variant;  // -1: no SN76489
  } cases[] = {
      {0x00, {"AY-3-8910", "SCC"}, -1},
      {0x01, {"AY-3-8910", "SCC", "FM-PAC"}, -1},
      {0x02, {"SN76489"}, ssSN76496::kSegaPsgMasterSystem},
      {0x06, {"SN76489"}, ssSN76496::kSegaPsgGameGear},
      {0x03, {"SN76489", "FM UNIT"}, ssSN76496::kSegaPsgMasterSystem},
      {0x08, {"AY-3-8910", "MSX AUDIO", "SCC"}, -1},
      {0x80, {"AY-3-8910"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_TRUE(OpenBytes(ksstest::ToneFile(c.flags))) << task().GetDriverErrorText();
    EXPECT_EQ(ChipNames(), c.names);
    KssDriver* d = kss();
    EXPECT_EQ(d->GetPsg() != nullptr, c.dcsg_variant < 0);
    ASSERT_EQ(d->GetDcsg() != nullptr, c.dcsg_variant >= 0);
    if (d->GetDcsg()) {
      EXPECT_EQ(d->GetDcsg()->GetVariant(), c.dcsg_variant);
    }
    EXPECT_EQ(d->GetScc() != nullptr, (c.flags & 0x86) == 0);
    EXPECT_EQ(d->GetOpll() != nullptr, (c.flags & 1) != 0);
    EXPECT_EQ(d->GetMsxAudio() != nullptr, c.flags == 0x08);
    for (const void* chip : {static_cast<const void*>(d->GetPsg()), static_cast<const void*>(d->GetDcsg()),
                             static_cast<const void*>(d->GetScc()), static_cast<const void*>(d->GetOpll()),
                             static_cast<const void*>(d->GetMsxAudio())})
      if (chip) {
        EXPECT_TRUE(InMixer(chip));
      }
  }
}

// ---- Memory ---------------------------------------------------------------------------

// An init routine placed in the load data: `code` then RET, at 0x4000.
std::vector<uint8_t> Routine(std::vector<uint8_t> code) {
  code.push_back(0xC9);
  return code;
}

TEST_F(KssTest, LoadDataIsClippedAndTheBiosBytesWin) {
  // 0x100 bytes at 0xFFF0: only 0x10 land, nothing wraps to 0x0000.
  Header h;
  h.load = 0xFFF0;
  h.init = KssDriver::kIdleLoop;
  ASSERT_TRUE(OpenBytes(ksstest::File(h, boardtest::Pattern(0x100, 7))));
  ASSERT_TRUE(kss()->Play(0));
  const std::vector<uint8_t> pattern = boardtest::Pattern(0x10, 7);
  for (int i = 0; i < 0x10; ++i) EXPECT_EQ(Ram(uint16_t(0xFFF0 + i)), pattern[size_t(i)]) << i;
  EXPECT_EQ(Ram(0x0000), 0xC9);
  EXPECT_EQ(Ram(0x0010), 0xC9);
  EXPECT_TRUE(kss()->IsIdle());

  // Load data over page 0 and over the idle loop.
  for (uint16_t load : {uint16_t(0x0000), uint16_t(0xF300)}) {
    h.load = load;
    ASSERT_TRUE(OpenBytes(ksstest::File(h, std::vector<uint8_t>(0x100, 0xAA))));
    ASSERT_TRUE(kss()->Play(0));
    EXPECT_TRUE(kss()->IsIdle()) << load;
    const uint8_t jumps[] = {0xC3, 0x01, 0x00, 0xC3, 0x09, 0x00};
    const uint8_t idle[] = {0x79, 0xF3, 0xDB, 0xF4, 0x18, 0xFC};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Ram(uint16_t(0x0093 + i)), jumps[i]);
      EXPECT_EQ(Ram(uint16_t(0xF377 + i)), idle[i]);
    }
    EXPECT_EQ(Ram(0x0001), load == 0 ? 0xAA : 0xD3);  // the PSG routine gave way
  }
  // Sega files have no WRTPSG jumps.
  h.load = 0x4000;
  h.flags = KssHeader::kFlagSega;
  ASSERT_TRUE(OpenBytes(ksstest::File(h, {0x00})));
  ASSERT_TRUE(kss()->Play(0));
  EXPECT_EQ(Ram(0x0093), 0xC9);
}

// The init routine selects banks and stores what 0x8000 and 0xA000 show.
TEST_F(KssTest, BankSelectsOutsideTheFileBanksShowRam) {
  auto banks = [](size_t size) {
    std::vector<uint8_t> b(2 * size, 0);
    b[0] = 0x11;
    b[size] = 0x22;
    return b;
  };
  // 16 KB banks 4 and 5 through port 0xFE: 3, 4, 5, 6.
  std::vector<uint8_t> code;
  const uint8_t values[] = {3, 4, 5, 6};
  for (int i = 0; i < 4; ++i)
    code.insert(code.end(), {0x3E, values[i], 0xD3, 0xFE, 0x3A, 0x00, 0x80, 0x32, uint8_t(i), 0xC0});
  Header h;
  h.first_bank = 4;
  h.banks = 2;
  ASSERT_TRUE(OpenBytes(ksstest::File(h, Routine(code), banks(0x4000))));
  ASSERT_TRUE(kss()->Play(0));
  EXPECT_EQ(Ram(0xC000), 0x00);
  EXPECT_EQ(Ram(0xC001), 0x11);
  EXPECT_EQ(Ram(0xC002), 0x22);
  EXPECT_EQ(Ram(0xC003), 0x00);

  // 8 KB banks through 0x9000 (window 0x8000) and 0xB000 (window 0xA000);
  // neither write reaches the RAM.
  code.clear();
  for (int i = 0; i < 4; ++i)
    code.insert(code.end(), {0x3E, values[i], 0x32, 0x00, 0x90, 0x3A, 0x00, 0x80, 0x32, uint8_t(i), 0xC0,
                             0x3E, values[i], 0x32, 0x00, 0xB0, 0x3A, 0x00, 0xA0, 0x32, uint8_t(0x10 + i), 0xC0});
  h.banks = 0x82;
  ASSERT_TRUE(OpenBytes(ksstest::File(h, Routine(code), banks(0x2000))));
  ASSERT_TRUE(kss()->Play(0));
  for (uint16_t base : {uint16_t(0xC000), uint16_t(0xC010)}) {
    EXPECT_EQ(Ram(base), 0x00);
    EXPECT_EQ(Ram(uint16_t(base + 1)), 0x11);
    EXPECT_EQ(Ram(uint16_t(base + 2)), 0x22);
    EXPECT_EQ(Ram(uint16_t(base + 3)), 0x00);
  }
  EXPECT_EQ(Ram(0x9000), 0x00);
  EXPECT_EQ(Ram(0xB000), 0x00);

  // A header asking for 127 banks of 16 KB in a short file: the banks the
  // file does not hold read as zero.
  h.banks = 0x7F;
  ASSERT_TRUE(OpenBytes(ksstest::File(h, Routine(code), banks(0x100))));
  ASSERT_TRUE(kss()->Play(0));
}

TEST_F(KssTest, IdleLoopIsGuardedAndUnlistedPortsReadOpenBus) {
  // LD (F379h),A / LD (F37Ch),A / LD (F37Dh),A; OUT (10h),55h; IN A,(10h) to
  // C000h; IN A,(F4h) is the idle port and reads 0xFF as well.
  const std::vector<uint8_t> code = {0x32, 0x79, 0xF3, 0x32, 0x7C, 0xF3, 0x32, 0x7D, 0xF3,
                                     0x3E, 0x55, 0xD3, 0x10, 0xDB, 0x10, 0x32, 0x00, 0xC0,
                                     0xDB, 0x07, 0x32, 0x01, 0xC0};
  Header h;
  ASSERT_TRUE(OpenBytes(ksstest::File(h, Routine(code))));
  ASSERT_TRUE(kss()->Play(0x42));
  EXPECT_TRUE(kss()->IsIdle());
  EXPECT_EQ(Ram(0xF379), 0xDB);
  EXPECT_EQ(Ram(0xF37C), 0xFC);
  EXPECT_EQ(Ram(0xF37D), 0x42);  // past the guard: stored
  EXPECT_EQ(Ram(0xC000), 0xFF);
  EXPECT_EQ(Ram(0xC001), 0xFF);
  EXPECT_EQ(kss()->GetPortLatch(0x10), 0x55);
}

TEST_F(KssTest, InitThatNeverReturnsLeavesTheNmiOff) {
  Header h;
  ASSERT_TRUE(OpenBytes(ksstest::File(h, {0x18, 0xFE})));  // JR $
  ASSERT_TRUE(kss()->Play(0));
  EXPECT_TRUE(kss()->IsStarted());
  EXPECT_FALSE(kss()->IsIdle());
  Render(0.3);
  EXPECT_FALSE(kss()->IsIdle());
  EXPECT_NE(Ram(0x0066), 0xC9);  // the NMI entry is written all the same
}

// ---- Errors ---------------------------------------------------------------------------

TEST_F(KssTest, BadFilesFailWithTheirError) {
  const std::string root = user.root();
  const std::string missing = (std::filesystem::path(root) / "none.kss").string();
  EXPECT_FALSE(OpenFile(missing));
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: " + missing);

  std::vector<uint8_t> huge = ksstest::ToneFile();
  huge.resize(KssDriver::kFileSize + 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"garbage.kss", std::vector<uint8_t>(64, 0x5A)},
      {"empty.kss", {}},
      {"short.kss", {'K', 'S', 'C', 'C', 0x00, 0x40}},
      {"huge.kss", huge},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile(c.name, c.bytes);
    EXPECT_FALSE(OpenFile(path)) << c.name;
    EXPECT_EQ(task().GetDriverErrorText(), "Invalid file format: " + path);
  }

  Entry("msx", "kss", "nosuch", {{"code", "song.kss", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
  MakeArchive("kssbad", {{"bad.kss", std::vector<uint8_t>(64, 0)}, {"big.kss", huge}});
  Entry("msx", "kss", "kssbad", {{"code", "gone.kss", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: gone.kss");
  for (const char* name : {"bad.kss", "big.kss"}) {
    Entry("msx", "kss", "kssbad", {{"code", name, 0}});
    EXPECT_FALSE(Start());
    EXPECT_EQ(task().GetDriverErrorText(), std::string("Invalid file format: ") + name);
  }
}

// Headers whose sizes and offsets point anywhere: every open and song start
// stays inside the buffers.
TEST_F(KssTest, HeadersPointingPastTheFileAreSafe) {
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    std::vector<uint8_t> bytes = boardtest::Pattern(0x20 + seed * 37, uint8_t(seed * 11));
    std::memcpy(bytes.data(), seed & 1 ? "KSSX" : "KSCC", 4);
    bytes[0x08] = 0x79;  // init: the idle loop
    bytes[0x09] = 0xF3;
    ASSERT_TRUE(OpenBytes(bytes)) << seed;
    ASSERT_TRUE(kss()->Play(int(seed)));
    Render(0.05);
  }
}

}  // namespace

