// The PC-9801 player through the registry and the sound task: a program
// assembled from programs/opn_player.s at 0x600, song slots 1 and 5 under a
// "pc98vx"/"opn" entry; the factory's families and type words; and Open's items
// and options. The title chosen in the catalogue is a row of the family tone
// table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pcmachines_family.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

using pcplayertest::kFnum;
using pcplayertest::OpnHz;
using pcplayertest::OpnSong;

std::vector<uint8_t> Program() { return pcplayertest::ProgramFile("opn_player"); }

// Addresses in the program's own memory, read back after rendering: the first two are 16-bit
// counts of timer interrupts and of selects, the third a byte the pitch test expects to be 0.
constexpr uint32_t kTicks = 0x1000, kSelects = 0x1002, kResult = 0x1004;

// SetUp registers the machine family and writes the archive before a test adds its entry. A
// program that was not built comes back as an empty vector, so the assertion stops the test there
// instead of letting it fail later as silence.
struct PC98VXTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_pcmachines);
    ASSERT_FALSE(Program().empty()) << "the assembled player program is missing";
    MakeArchive("pc98opn", pcplayertest::PlayerMembers("opn_player"));
  }
  std::vector<Rom> Items() { return pcplayertest::PlayerItems(); }
  // Null means that Start failed, and the task's error text then tells why. Options left out keep
  // the driver's defaults.
  PC98VX* Open(const std::string& family, const std::string& type, std::vector<Rom> roms,
               const std::vector<std::pair<std::string, int>>& options = {}) {
    Entry(family, type, "pc98opn", roms, options);
    if (!Start()) return nullptr;
    return driver<PC98VX>();
  }
  uint16_t Word(PC98VX* d, uint32_t a) { return d->Read16(a); }
};

TEST_F(PC98VXTest, PlaysTheSlotsPitchAndStops) {
  PC98VX* d = Open("pc98vx", "opn", Items());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  EXPECT_EQ(d->Model(), PC98VX::kModelVX);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "PC-9801VX");
  ASSERT_TRUE(d->Play(5));
  const std::vector<double> heard = Render(1.0);
  EXPECT_EQ(Word(d, kSelects), 1);
  EXPECT_EQ(d->Read8(kResult), 0x00);
  // The first quarter of a second is dropped so that the machine's start and the key-on do not
  // disturb the level and the pitch.
  const std::vector<double> tone(heard.begin() + Rate() / 4, heard.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  // F-number 1040 in block 5 gives about 880.2 Hz. Slot 1, in block 4, would give half of that,
  // far outside the 3 Hz allowed.
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50, 4000), OpnHz(kFnum, 5), 3.0);
  // Timer A at 1024 - 469 steps of 72 clocks: about 99.9 interrupts a second.
  const double rate = 3993600.0 / (72.0 * (1024 - 469));
  EXPECT_NEAR(Word(d, kTicks), rate, 2.0);

  ASSERT_TRUE(d->Stop());
  // Half a second is rendered and thrown away so that the note's release has died down before the
  // silence is measured.
  Render(0.5);
  const std::vector<double> tail = Render(0.2);
  EXPECT_LT(sigtest::AcRms(tail), 5.0);
}

TEST_F(PC98VXTest, RequestsReachingTheProgram) {
  PC98VX* d = Open("pc98vx", "opn", Items());
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  // Both load addresses 0: only the select reaches the program; a second
  // Play right away drops the first one's requests.
  {
    // One guard covers both calls, so nothing that takes the driver's lock can deliver the first
    // select before the second replaces it. Otherwise the count could be 2.
    std::lock_guard<plat::CriticalSection> guard(d->GetLock());
    d->Ports().QueuePlay(*d, 1);
    d->Ports().QueuePlay(*d, 5);
  }
  Render(0.3);
  EXPECT_EQ(Word(d, kSelects), 1);
  // The second byte tells the slots apart: 5 << 3 | 4 is 0x2C for slot 5 and 0x24 for slot 1. The
  // first byte, 0x10, is the same in both.
  EXPECT_EQ(d->Read8(0x1801), OpnSong(kFnum, 5)[1]);
  EXPECT_EQ(d->Mailbox().status & PCH::kStatusBusy, 0) << "the start with no load address raised nothing";
}

TEST_F(PC98VXTest, StartCopiesTheSlotOnlyWhenLoaded) {
  PC98VX* d = Open("pc98vx", "opn", Items(), {{"dataaddr", 0x3000}});
  ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
  d->Play(7);  // no slot 7: the start raises nothing, the stub clears busy
  Render(0.2);
  EXPECT_EQ(d->Read8(0x3000), 0x00);
  EXPECT_EQ(d->Mailbox().status & PCH::kStatusBusy, 0);
  d->Play(5);
  Render(0.2);
  // The low byte of 1040 (0x410) is 0x10, so a copied slot cannot be mistaken for the zero seen
  // after Play(7).
  EXPECT_EQ(d->Read8(0x3000), OpnSong(kFnum, 5)[0]);
  // Both Plays count, as the select reaches the program even when its slot is empty.
  EXPECT_EQ(Word(d, kSelects), 2);
}

TEST_F(PC98VXTest, FamiliesAndTypeWords) {
  struct Case {
    const char* family;
    const char* type;
    int model, board;  // board -1: no driver
  };
  // Two words may share a board, as "amd" and "amd98" do, while the family alone sets the model.
  // An unknown type or family must leave no driver at all.
  for (const Case c : {Case{"pc98", "opna", PC98VX::kModelPlain, 2}, Case{"pc98vx", "opna", PC98VX::kModelVX, 2},
                       Case{"pc98vx", "amd", PC98VX::kModelVX, 4}, Case{"pc98vx", "amd98", PC98VX::kModelVX, 4},
                       Case{"pc98", "86", PC98VX::kModelPlain, 12}, Case{"pc98", "rashin", 0, -1},
                       Case{"pc98x", "opn", 0, -1}}) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    // The previous case's task goes first, so each case is judged on a driver it opened itself.
    ssSoundTask::DestroyInstance();
    PC98VX* d = Open(c.family, c.type, Items());
    if (c.board < 0) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr) << task().GetDriverErrorText();
    EXPECT_EQ(d->Model(), c.model);
    EXPECT_EQ(d->Board(), c.board);
  }
}

TEST_F(PC98VXTest, ItemsAndOptionsOfOpen) {
  MakeArchive("pc98items", {{"player.bin", Program()}, {"long.bin", std::vector<uint8_t>(64, 0x5A)},
                            {"pcm.bin", std::vector<uint8_t>(0x400, 0x77)}});
  Entry("pc98vx", "soundorchestrav", "pc98items",
        {{"code", "player.bin", 0x600},
         {"bgm", "long.bin", 3},
         {"bgm", "missing.bin", 4},
         {"adpcm", "pcm.bin", 0x1F00},
         {"binary", "A55A01", 0x2000},
         {"string", "hi", 0x2010}},
        {{"filesize", 16}, {"addressing", 1}, {"dataaddr", 0x12340005}, {"debug_mem", int(0xF000F800)}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  PC98VX* d = driver<PC98VX>();
  ASSERT_NE(d, nullptr);
  // With addressing 1 the option holds segment and offset: 0x1234 * 16 + 5 = 0x12345.
  EXPECT_EQ(d->Ports().GetBank(0).load_address, 0x12345u);
  const HostPortProtocol::Bank& b = d->Ports().GetBank(0);
  // Slots lie back to back, 16 bytes each here. Slot 3 ends at byte 63, and byte 64, the first of
  // slot 4, would hold 0x5A if the 64-byte file had spilled over.
  EXPECT_EQ(b.data[3 * 16 + 15], 0x5A);
  EXPECT_EQ(b.data[4 * 16 - 0], 0x00) << "the long file is cut at filesize";
  EXPECT_EQ(b.loaded[4], 1) << "a missing file still marks its slot";
  const uint8_t* y8950 = d->Y8950AdpcmMemory();
  ASSERT_NE(y8950, nullptr);
  EXPECT_EQ(y8950[0x1F00], 0x77);
  EXPECT_EQ(y8950[0x1FFF], 0x77);
  // A "binary" item is hex text, two digits to a byte, so "A55A01" fills 0x2000 to 0x2002.
  EXPECT_EQ(d->Read8(0x2000), 0xA5);
  EXPECT_EQ(d->Read8(0x2002), 0x01);
  EXPECT_EQ(d->Read8(0x2011), 'i');
  EXPECT_EQ(d->Read8(0x2012), 0x00);
  ASSERT_TRUE(d->MemoryViewShown(0));
  // 0xF000 * 16 + 0xF800 = 0xFF800, which leaves 0x800 bytes below 0x100000.
  EXPECT_EQ(d->MemoryView(0)->GetViewSize(), 0x800u);

  // From here on d, b and y8950 point into a destroyed driver and must not be used.
  ssSoundTask::DestroyInstance();
  SetUpBoard(&ssRegisterFamily_pcmachines);
  MakeArchive("pc98items", {{"pcm.bin", std::vector<uint8_t>(0x400, 0x77)}});
  PC98VX* opn = nullptr;
  // 0xFFFF * 16 + 0x10 = 0x100000, just past the first megabyte, so no view is shown. The "opn"
  // board has no ADPCM memory for the item, yet Open still succeeds.
  Entry("pc98vx", "opn", "pc98items", {{"adpcm", "pcm.bin", 0}}, {{"addressing", 1}, {"debug_mem", int(0xFFFF0010)}});
  ASSERT_TRUE(Start());
  opn = driver<PC98VX>();
  EXPECT_EQ(opn->MainAdpcmMemory(), nullptr);
  EXPECT_FALSE(opn->MemoryViewShown(0));
}

TEST_F(PC98VXTest, EmptyArchiveListFails) {
  Entry("pc98vx", "opn", "", Items());
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: ");
}

TEST_F(PC98VXTest, SizesThatWouldWrapFailOpen) {
  // 0x10000 * 0x10000 is 2 to the 32nd, which would wrap to 0 in 32 bits and ask for an empty
  // buffer.
  PC98VX* d = Open("pc98vx", "opn", Items(), {{"filesize", 0x10000}, {"datamax", 0x10000}});
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(task().GetDriverErrorText().find("too large"), std::string::npos) << task().GetDriverErrorText();
}

}  // namespace
