// The Video System YM2610 boards opened as the player opens a title: the
// factories and stop codes, the bank windows, the latch and acknowledge
// ports, the chip ports, the loaded images and the first cycles after the
// deferred start, and the sound program's acknowledge.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_link.h"
#include "cpu/env/cpumem.h"
#include "drivers/videosystem/aerofgt_driver.h"
#include "drivers/videosystem/f1gp_driver.h"
#include "drivers/videosystem/fromanc2_driver.h"
#include "drivers/videosystem/pipedrm_driver.h"
#include "drivers/videosystem/taotaido_driver.h"
#include "drivers/videosystem/videosystem_family.h"
#include "drivers/videosystem/welltris_driver.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/videosystem/videosystem_fixture.h"

namespace {

using boardtest::Image;
using boardtest::Rom;

// Opens Video System boards on synthetic ROM images and checks how each one wires its ports, bank
// windows, latch and sample memory around the YM2610. Most tests plant marker bytes in an image,
// write a port and see which marker the processor's view then shows. VsBoard's port functions are
// static and act on the open board, so a test that opens several destroys the sound task and sets
// up again between them. Where the program itself must act, Update, Render or FinishStart gives it
// time.
struct VideoSystemTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_videosystem); }

  // Opens family/type on an archive holding `code` (and an "adpcma" item
  // when one is given), with `options`.
  VsBoard* OpenBoard(const std::string& family, const std::string& type, const std::vector<uint8_t>& code,
                     const std::vector<std::pair<std::string, int>>& options = {},
                     const std::vector<uint8_t>& adpcm_a = {}) {
    // The program is always the first item. The sample item is added only when bytes are given,
    // because an empty vector stands for a board opened without samples.
    std::vector<boardtest::Member> members = {{"snd.bin", code}};
    std::vector<Rom> roms = {{"code", "snd.bin"}};
    if (!adpcm_a.empty()) {
      members.push_back({"pcm.bin", adpcm_a});
      roms.push_back({"adpcma", "pcm.bin"});
    }
    return OpenTitle<VsBoard>(family, type, "vsfix", members, roms, options);
  }
  VsBoard* OpenBoard(const std::string& family, const std::string& type) {
    return OpenBoard(family, type, Image(0x40000).bytes);
  }
};

// Creation looks only at the family and subtype names; the archive "none" is never made, as no
// title is started. A subtype known to one family is refused under the other: "vgoalsoc" belongs
// to "tecmo" alone.
TEST_F(VideoSystemTest, FactoriesTakeTheirFamilyAndSubtypeOnly) {
  struct Case {
    const char* family;
    const char* type;
    bool made;
  } cases[] = {
      {"videosystem", "aerofgt", true}, {"videosystem", "turbofrc", true}, {"tecmo", "vgoalsoc", true},
      {"tecmo", "aerofgt", false},      {"videosystem", "vgoalsoc", false}, {"videosystem", "f1gp", true},
      {"videosystem", "pipedrm", true}, {"videosystem", "fromanc2", true}, {"videosystem", "fromanc4", true},
      {"videosystem", "inufuku", true}, {"videosystem", "taotaido", true}, {"videosystem", "welltris", true},
      {"tecmo", "f1gp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    Entry(c.family, c.type, "none", {{"code", "snd.bin"}});
    // The caller owns the result. A refused pair gives null, which `delete` accepts.
    ssSoundDriver* d = ssDriverRegistry::GetInstance().CreateDriver(entry);
    EXPECT_EQ(d != nullptr, c.made);
    delete d;
  }
}

// The default is 255 for "vgoalsoc" and 1 for the other boards tried. The "stop" option replaces
// it on the first three boards, while "f1gp" ignores the 9 it is given and keeps 1.
TEST_F(VideoSystemTest, StopCodesAndTheStopOption) {
  struct Case {
    const char* family;
    const char* type;
    std::vector<std::pair<std::string, int>> options;
    int stop;
    int latch;
  } cases[] = {
      {"tecmo", "vgoalsoc", {}, 255, 0x0C},
      {"videosystem", "aerofgt", {}, 1, 0x0C},
      {"videosystem", "aerofgt", {{"stop", 0x42}}, 0x42, 0x0C},
      {"tecmo", "vgoalsoc", {{"stop", 7}}, 7, 0x0C},
      {"videosystem", "turbofrc", {{"stop", 9}}, 9, 0x14},
      {"videosystem", "f1gp", {{"stop", 9}}, 1, 0x14},
      {"videosystem", "welltris", {}, 1, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    SetUpBoard(&ssRegisterFamily_videosystem);
    VsBoard* d = OpenBoard(c.family, c.type, Image(0x40000).bytes, c.options);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStopCode(), c.stop);
    ASSERT_TRUE(d->Stop());
    // Stop sends its code through the same latch port as a song, and that port differs by board:
    // 0Ch, 14h or 10h.
    EXPECT_EQ(d->GetPorts()[c.latch], uint8_t(c.stop));
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(VideoSystemTest, AeroFightersBanksAndVGoalSoccersEightBanks) {
  Image code(0x40000);
  // Marks offset 10h of every 32 KB bank with A0h plus its number, so a read at 8010h names the
  // bank in the window: A3h means bank 3.
  for (int bank = 0; bank < 8; ++bank) code.bytes[bank * 0x8000 + 0x10] = uint8_t(0xA0 + bank);
  VsBoard* d = OpenBoard("videosystem", "aerofgt", code.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x8010), 0xA1);  // bank 1 at start
  VsBoard::PortWrite(0x04, 0);
  EXPECT_EQ(cpumem_read8(0x8010), 0xA0);
  // Opcode fetches must follow the window as data reads do, since banked code is run from it.
  EXPECT_EQ(cpumem_fetch_opcode8(0x8010), 0xA0);
  VsBoard::PortWrite(0x04, 7);  // four banks: 7 AND 3
  EXPECT_EQ(cpumem_read8(0x8010), 0xA3);
  ssSoundTask::DestroyInstance();

  SetUpBoard(&ssRegisterFamily_videosystem);
  d = OpenBoard("tecmo", "vgoalsoc", code.bytes);
  ASSERT_NE(d, nullptr);
  // Goes one past the last bank: 8 AND 7 is 0, so the ninth value shows A0h again at window offset
  // 0. Value 7 gives 7 x 8000h = 38000h.
  for (int v = 0; v < 9; ++v) {
    VsBoard::PortWrite(0x04, uint8_t(v));
    EXPECT_EQ(cpumem_read8(0x8010), 0xA0 + (v & 7)) << v;
    EXPECT_EQ(d->GetWindow(), uint32_t(v & 7) * 0x8000);
  }
}

TEST_F(VideoSystemTest, TurboForcePortZeroIsStatusAndBankAndTheAcknowledgeClearsTheLatch) {
  Image code(0x40000);
  // Offset 10h of the 32 KB bank that starts at 18000h, the one port value 1 selects below.
  code.bytes[0x18010] = 0x5B;
  VsBoard* d = OpenBoard("videosystem", "turbofrc", code.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetWindow(), 0x10000u);
  VsBoard::PortWrite(0x00, 1);
  EXPECT_EQ(d->GetWindow(), 0x18000u);
  EXPECT_EQ(cpumem_read8(0x8010), 0x5B);
  // One port number serves two purposes: a write selects the bank and a read returns the chip's
  // status.
  EXPECT_EQ(VsBoard::PortRead(0x00), d->GetChip()->Read(0));  // the status, not the stored 1
  ASSERT_TRUE(d->Play(0x21));
  EXPECT_EQ(VsBoard::PortRead(0x14), 0x21);
  // The value written does not matter; 99h clears the latch just as any acknowledge would, and is
  // not stored.
  VsBoard::PortWrite(0x14, 0x99);
  EXPECT_EQ(VsBoard::PortRead(0x14), 0x00);
}

TEST_F(VideoSystemTest, F1GPPortsNineteenAndTwentySevenReadBackTheirByte) {
  VsBoard* d = OpenBoard("videosystem", "f1gp");
  ASSERT_NE(d, nullptr);
  // Ports 18h and 19h are a select and data pair. The byte must reach the chip's register 7 and
  // also stay readable at 19h.
  VsBoard::PortWrite(0x18, 0x07);  // SSG register 7 selected
  VsBoard::PortWrite(0x19, 0x3C);
  VsBoard::PortWrite(0x1B, 0x5D);
  EXPECT_EQ(VsBoard::PortRead(0x19), 0x3C);
  EXPECT_EQ(VsBoard::PortRead(0x1B), 0x5D);
  EXPECT_EQ(d->GetChip()->GetRegister(0x07), 0x3C);
  VsBoard::PortWrite(0x0C, 1);  // the second bank port
  EXPECT_EQ(d->GetWindow(), 0x10000u);
  EXPECT_NE(d->GetMemoryView(), nullptr);
  EXPECT_TRUE(InMixer(d->GetMemoryView()));
}

TEST_F(VideoSystemTest, PipeDreamFetchesNothingFromRamOrTheWindow) {
  Image code(0x20000);
  // Lies in the window as it stands at start, so 8010h reads AAh without a bank write.
  code.bytes[0x10010] = 0xAA;
  code.emit({0xF3, 0x3E, 0xC9, 0x32, 0x00, 0x78, 0x18, 0xFE});  // LD (7800h),C9h
  VsBoard* d = OpenBoard("videosystem", "pipedrm", code.bytes);
  ASSERT_NE(d, nullptr);
  // This board's start is not deferred, so Update can run the program at once, with no FinishStart
  // first.
  EXPECT_FALSE(d->IsDeferredStart(entry));
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetRam()[0], 0xC9);
  // Data reads and opcode fetches take separate paths here. RAM and the window hold data only, so
  // each address is read both ways and the fetch must not return the stored byte.
  EXPECT_EQ(cpumem_read8(0x7800), 0xC9);
  EXPECT_NE(cpumem_fetch_opcode8(0x7800), 0xC9);
  EXPECT_EQ(cpumem_read8(0x8010), 0xAA);
  EXPECT_NE(cpumem_fetch_opcode8(0x8010), 0xAA);
  // 0x1A answers both status bytes together; the acknowledge port keeps 0.
  EXPECT_EQ(VsBoard::PortRead(0x1A), uint8_t(d->GetChip()->Read(0) | d->GetChip()->Read(2)));
  // The latch holds one code and does not queue: 31h replaces 30h even though the program never
  // took the first.
  ASSERT_TRUE(d->Play(0x30));
  ASSERT_TRUE(d->Play(0x31));  // no acknowledge between: the second code stays
  EXPECT_EQ(VsBoard::PortRead(0x16), 0x31);
  // An acknowledge leaves 0 in its port whatever byte is written, here 31h.
  VsBoard::PortWrite(0x17, 0x31);
  EXPECT_EQ(d->GetPorts()[0x17], 0x00);
}

TEST_F(VideoSystemTest, FinalRomanceImagesAndRam) {
  // An odd length, so that the byte swap below also meets a pair that is half file and half
  // filler.
  std::vector<uint8_t> pcm = {1, 2, 3, 4, 5};
  // The image runs up to EFFFh and so covers the RAM at E000h, which is how a file byte can end up
  // there.
  Image code(0xF000);
  code.emit({0xF3, 0x3E, 0x77, 0x32, 0x00, 0xE0, 0x18, 0xFE});  // LD (E000h),77h
  code.bytes[0xE001] = 0x66;  // RAM the program does not clear keeps the file's byte
  struct Case {
    const char* type;
    // The area beyond the file holds 80h. "fromanc2" keeps the file's order, while "fromanc4"
    // swaps each pair, so 5 and the filler after it come out as 80h, 5.
    std::vector<uint8_t> a_head;
  } cases[] = {{"fromanc2", {1, 2, 3, 4, 5, 0x80}}, {"fromanc4", {2, 1, 4, 3, 0x80, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_videosystem);
    VsBoard* d = OpenBoard("videosystem", c.type, code.bytes, {}, pcm);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(d->GetAdpcmA(), d->GetAdpcmA() + 6), c.a_head);
    // No file was given for this area, so it is filler from its first byte.
    EXPECT_EQ(d->GetAdpcmB()[0], 0x80);
    d->Update(0.001, Rate());
    EXPECT_EQ(d->GetCode()[0xE000], 0x77);
    EXPECT_EQ(d->GetCode()[0xE001], 0x66);
    ASSERT_TRUE(d->Play(0x44));
    // The code can be read at two ports, 00h and 04h, and both must agree.
    EXPECT_EQ(VsBoard::PortRead(0x00), 0x44);
    EXPECT_EQ(VsBoard::PortRead(0x04), 0x44);
    ssSoundTask::DestroyInstance();
  }
}

// These boards defer their start: opening loads the title, and FinishStart then runs a first
// stretch of cycles, a hundred times longer for "welltris" than for the others.
TEST_F(VideoSystemTest, FirstCyclesAfterTheUpload) {
  struct Case {
    const char* type;
    int cycles;
  } cases[] = {{"welltris", 100000}, {"taotaido", 1000}, {"fromanc2", 1000}, {"aerofgt", 1000}, {"f1gp", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUpBoard(&ssRegisterFamily_videosystem);
    VsBoard* d = OpenBoard("videosystem", c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsDeferredStart(entry));
    // Held across both counter readings and FinishStart, so the difference between them is the
    // start's own cycles.
    auto guard = d->LockGuard();
    const uint64_t before = d->GetCpu().ElapsedCycles();
    EXPECT_TRUE(d->FinishStart());
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles() - before), double(c.cycles), 30.0);
    // Must be released before the task is destroyed. The guard lives to the end of the loop body
    // and would otherwise unlock a driver that is already gone.
    guard.unlock();
    ssSoundTask::DestroyInstance();
  }
}

// Aero Fighters' sound program takes the code from its latch and
// acknowledges it; the FM tone it keys is the tone table's row.
TEST_F(VideoSystemTest, AeroFightersProgramAcknowledgesTheCode) {
  // The program is built for this board's ports: it reads its code from latch 0Ch and acknowledges
  // at 08h.
  VsBoard* d = OpenBoard("videosystem", "aerofgt", vstest::Ym2610Program(0x0C, 0x00, 0x08));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(vstest::kToneCode));
  EXPECT_EQ(d->GetPorts()[0x0C], vstest::kToneCode);
  // Play only fills the latch. The program needs this time to see the code, acknowledge it and
  // write the tone to the chip.
  Render(0.05);
  EXPECT_EQ(d->GetPorts()[0x08], 0);
  // Register A1h takes the low eight bits of the F-number, hence the cast.
  EXPECT_EQ(d->GetChip()->GetRegister(0xA1), uint8_t(neogeotest::kFnum));  // the tone's F-number
  ASSERT_TRUE(d->Stop());
}

TEST(VideoSystemList, DriversXmlListsEveryBoard) {
  const std::string path = ::testing::TempDir() + "videosystem_drivers.xml";
  ASSERT_TRUE(app::link_write_driver_list(path));
  std::ifstream in(path);
  // The empty braces make the end-of-stream iterator, so the whole file is read.
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  const std::pair<const char*, const char*> rows[] = {
      {"videosystem", "aerofgt"}, {"videosystem", "turbofrc"}, {"tecmo", "vgoalsoc"},  {"videosystem", "f1gp"},
      {"videosystem", "pipedrm"}, {"videosystem", "fromanc2"}, {"videosystem", "fromanc4"},
      {"videosystem", "inufuku"}, {"videosystem", "taotaido"}, {"videosystem", "welltris"},
  };
  for (const auto& [family, type] : rows) {
    // Finds the family's block first, because a subtype counts only inside its own driver:
    // "vgoalsoc" has to stand under "tecmo".
    const size_t driver = xml.find(std::string("<driver><name>") + family + "</name>");
    ASSERT_NE(driver, std::string::npos) << family;
    const size_t at = xml.find(std::string("<subtype><name>") + type + "</name>", driver);
    // A subtype that is not found gives npos, the largest size_t, so this one comparison rejects
    // both a missing subtype and one listed after the block's end.
    EXPECT_LT(at, xml.find("</driver>", driver)) << type;
  }
}

}  // namespace
