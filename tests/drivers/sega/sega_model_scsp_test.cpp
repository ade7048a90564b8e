// Sega Model 2A and Model 3 sound boards: the codes as MIDI bytes read back
// by the board's own program, the sound RAM's 256 KB mirror, the sample
// windows and their bank bit, the SCSP's register bus and interrupt line,
// Model 3's timers and its record-less registration, and the tone through
// the player.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "classic/sound/scsp.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_model2a_driver.h"
#include "drivers/sega/sega_model3_driver.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/scsp.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sega/model_scsp_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/driver_list.h"

namespace {

using scsptest_board::kLog;

// A word the program image places at 0x40000 of the sound RAM, high byte
// first once loaded (the file holds it exchanged like the rest).
constexpr uint32_t kMarkerAt = 0x40000;
const std::vector<uint8_t> kMarker = {0x12, 0x34, 0x56, 0x78};

struct ScspBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sega); }

  // The board with the fixture program; `pcm` items are 1-byte files
  // (value, offset) in the "pcm" region.
  void Open(const std::string& subtype, std::vector<std::pair<std::string, int>> options = {},
            const std::vector<std::pair<uint8_t, int32_t>>& pcm = {}, bool count_timers = false) {
    task().OpenDriver(nullptr);
    std::vector<boardtest::Member> members = {
        {"prog.bin", scsptest_board::Program(count_timers)},
        {"ram.bin", scsptest_board::SwapWords(kMarker)},
    };
    std::vector<boardtest::Rom> roms = {{"code", "prog.bin", scsptest_board::kRomOffset},
                                        {"code", "ram.bin", int32_t(kMarkerAt)}};
    for (const auto& [value, offset] : pcm) {
      const std::string name = "pcm" + std::to_string(offset) + ".bin";
      members.push_back({name, {value}});
      roms.push_back({"pcm", name, offset});
    }
    ASSERT_TRUE(StartTitle("sega", subtype, "scspfix", members, roms, options));
    board = dynamic_cast<SegaScspBoard*>(task().GetDriver());
    ASSERT_NE(board, nullptr);
  }
  // The sound RAM of SCSP #0 as the program left it.
  const uint8_t* Ram() {
    if (auto* m2 = dynamic_cast<Model2ADriver*>(board)) return m2->GetBoard().data();
    return dynamic_cast<Model3Driver*>(board)->GetRam().data();
  }
  std::vector<uint8_t> Logged(size_t n) { return std::vector<uint8_t>(Ram() + kLog, Ram() + kLog + n); }
  uint32_t RamWord(uint32_t at) { return uint32_t(Ram()[at]) << 8 | Ram()[at + 1]; }
  scsp_chip_state* Core(int n) { return static_cast<scsp_chip_state*>(board->GetScsp(n)->GetToken()); }

  SegaScspBoard* board = nullptr;
};

TEST_F(ScspBoardTest, CodesArriveAsMidiBytesThatTheProgramReadsBack) {
  struct Case {
    const char* subtype;
    std::vector<int> codes;  // -1: Stop
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"model2a", {5, 0x1234, -1}, {0xA0, 0x10, 0x05, 0xA0, 0x12, 0x34, 0xFF}},
      {"model3", {0x0123, 0x2005, -1}, {0xAE, 0x11, 0x23, 0xAE, 0x30, 0x05, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    Open(c.subtype);
    for (int code : c.codes) {
      ASSERT_TRUE(code < 0 ? board->Stop() : board->Play(code));
      Render(0.02);
    }
    EXPECT_EQ(Logged(c.bytes.size() + 1), [&] {
      auto v = c.bytes;
      v.push_back(0);
      return v;
    }());
  }
}

TEST_F(ScspBoardTest, OpenSetsUpTheBoardTheRecordDescribes) {
  Open("model2a", {{"pcm_mix", 100}});
  ssDriverInfo* info = task().GetDriverInfo();
  EXPECT_EQ(info->GetTitle(), "SEGA MODEL2");
  EXPECT_EQ(board->GetPcmSize(), 0x800000);
  EXPECT_EQ(board->GetPcm().size(), 0x800000u);
  EXPECT_EQ(board->GetScsp(0)->GetVolume(0, 0), 800);
  EXPECT_EQ(board->GetScsp(1), nullptr);
  // Both halves of the board area come exchanged: the vectors at the RAM's
  // start, the marker high byte first.
  EXPECT_EQ(RamWord(0), 0x0007u);
  EXPECT_EQ(RamWord(4), 0x0060u);
  EXPECT_EQ(RamWord(kMarkerAt), 0x1234u);
  // The SCSP's RAM is the 512 KB of sound RAM, its effect memory inside it.
  EXPECT_EQ(Core(0)->ram_bytes, 0x80000u);
  EXPECT_EQ(Core(0)->dsp.ram_words, 0x40000u);
  EXPECT_EQ(Core(0)->ram_big_endian, 1);
  // The register view shows the SCSP's common registers.
  auto* view = dynamic_cast<Model2ADriver*>(board)->GetView();
  EXPECT_EQ(view->GetView(), board->GetScsp(0)->GetRegisterPointer(0x400));
  EXPECT_EQ(view->GetViewSize(), 512u);
}

TEST_F(ScspBoardTest, Model3OpensWithItsDefaultsThoughNoRecordListsIt) {
  const auto& records = ssDriverRegistry::GetInstance().GetRecords();
  ASSERT_TRUE(records.count("sega"));
  EXPECT_TRUE(records.at("sega").count("model2a"));
  EXPECT_FALSE(records.at("sega").count("model3"));

  Open("model3");
  ASSERT_NE(dynamic_cast<Model3Driver*>(board), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA MODEL3");
  EXPECT_EQ(board->GetPcmSize(), 0x800000);
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(board->GetScsp(n), nullptr);
    EXPECT_EQ(board->GetScsp(n)->GetInstance(), n);
    EXPECT_EQ(board->GetScsp(n)->GetVolume(0, 0), 2048);
    EXPECT_EQ(Core(n)->ram_bytes, 0x80000u);
  }
  // Each SCSP has its own RAM: SCSP #1's at 0x200000 of the 68000's bus.
  cpumem_write8(0x200010, 0x77);
  EXPECT_EQ(dynamic_cast<Model3Driver*>(board)->GetRam()[0x80010], 0x77);
  EXPECT_EQ(static_cast<uint8_t*>(static_cast<void*>(Core(1)->ram))[0x10], 0x77);
}

TEST_F(ScspBoardTest, SoundRamDataMirrorsEvery256KBUntilTheMemorySizeBitButFetchesDoNot) {
  Open("model2a");
  ASSERT_EQ(board->GetScsp(0)->GetMemorySizeBit(), 0);
  EXPECT_EQ(cpumem_read16(kMarkerAt), RamWord(0)) << "data reads the first 256 KB";
  EXPECT_EQ(cpumem_read8(kMarkerAt + 1), Ram()[1]);
  EXPECT_EQ(cpumem_fetch_opcode16(kMarkerAt), 0x1234u) << "fetches do not mirror";
  cpumem_write16(kMarkerAt + 0x20, 0xABCD);
  EXPECT_EQ(RamWord(0x20), 0xABCDu);
  EXPECT_EQ(RamWord(kMarkerAt + 0x20), 0u);

  SegaScspBoard::WriteScspWord<0>(0x100400, 0x0200);  // 512 KB of sound RAM
  ASSERT_EQ(board->GetScsp(0)->GetMemorySizeBit(), 1);
  EXPECT_EQ(cpumem_read16(kMarkerAt), 0x1234u);
  EXPECT_EQ(cpumem_read8(kMarkerAt + 2), 0x56u);
  cpumem_write8(kMarkerAt + 0x21, 0xEE);
  EXPECT_EQ(Ram()[kMarkerAt + 0x21], 0xEE);
  // A word at the RAM's last byte wraps its low byte to the start.
  cpumem_write16(0x7FFFF, 0x1122);
  EXPECT_EQ(Ram()[0x7FFFF], 0x11);
  EXPECT_EQ(Ram()[0], 0x22);
}

TEST_F(ScspBoardTest, ScspRegistersOnTheBus) {
  Open("model2a");
  const uint32_t slot1 = 0x100000 + 0x20;
  cpumem_write8(slot1 + 0x04, 0x12);  // even byte: the high half
  cpumem_write8(slot1 + 0x05, 0x34);  // odd byte: the low half
  EXPECT_EQ(board->GetScsp(0)->Read0(slot1 + 0x04, 0), 0x1234);
  EXPECT_EQ(cpumem_read16(slot1 + 0x04), 0x1234u);
  EXPECT_EQ(cpumem_read8(slot1 + 0x04), 0x12u);
  EXPECT_EQ(cpumem_read8(slot1 + 0x05), 0x34u);
  cpumem_write16(slot1 + 0x06, 0xBEEF);
  EXPECT_EQ(board->GetScsp(0)->GetRegisterPointer(0x26)[0], 0xBE) << "the mirror follows";
  // Dwords: a write fills the word and the next, a read gives 16 bits.
  Model2ADriver::WriteScspDword(slot1 + 0x08, 0x11112222);
  EXPECT_EQ(board->GetScsp(0)->Read0(slot1 + 0x08, 0), 0x1111);
  EXPECT_EQ(board->GetScsp(0)->Read0(slot1 + 0x0A, 0), 0x2222);
  EXPECT_EQ(Model2ADriver::ReadScspDword(slot1 + 0x08), 0x1111u);
}

TEST_F(ScspBoardTest, BankBitMovesTheWindowsOnlyAbove8MB) {
  // One marker byte at each place a window can show.
  const std::vector<std::pair<uint8_t, int32_t>> pcm = {
      {1, 0x000000}, {2, 0x200000}, {3, 0x600000}, {4, 0x800000}, {5, 0xA00000}};
  struct Case {
    const char* subtype;
    int pcm_size;
    uint32_t bank;
    uint8_t at_a00000, at_e00000, at_800000;
  };
  const Case cases[] = {
      {"model2a", 0x800000, 0x00, 2, 3, 1},  // 8 MB: the latch does nothing
      {"model2a", 0xC00000, 0x00, 4, 5, 1},  // bit 5 clear: from 8 and 10 MB
      {"model2a", 0xC00000, 0x20, 2, 3, 1},
      {"model3", 0x800000, 0x10, 0, 0, 1},
      {"model3", 0x1000000, 0x10, 0, 0, 4},  // bit 4 set: the window from 8 MB
      {"model3", 0x1000000, 0x00, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subtype) + " " + std::to_string(c.pcm_size) + " " + std::to_string(c.bank));
    Open(c.subtype, {{"pcm_size", c.pcm_size}}, pcm);
    const bool model3 = std::string(c.subtype) == "model3";
    cpumem_write8(0x400002, uint8_t(c.bank ^ 0x30));  // not the latch
    cpumem_write16(0x400000, c.bank);
    EXPECT_EQ(cpumem_read8(0x800000), c.at_800000);
    if (!model3) {
      EXPECT_EQ(cpumem_read8(0xA00000), c.at_a00000);
      EXPECT_EQ(cpumem_read8(0xE00000), c.at_e00000);
    }
    // The byte latch at 0x400001 acts the same way.
    cpumem_write8(0x400001, uint8_t(c.bank ^ 0x30));
    cpumem_write8(0x400001, uint8_t(c.bank));
    EXPECT_EQ(cpumem_read8(0x800000), c.at_800000);
  }
}

TEST_F(ScspBoardTest, WindowsPastASmallPcmAreaReadZero) {
  for (const char* subtype : {"model2a", "model3"}) {
    SCOPED_TRACE(subtype);
    Open(subtype, {{"pcm_size", 0x18000}}, {{9, 0x000000}, {8, 0x017FFF}, {7, 0x018000}});
    EXPECT_EQ(board->GetPcm().size(), 0x20000u);
    EXPECT_EQ(cpumem_read8(0x800000), 9);
    EXPECT_EQ(cpumem_read8(0x817FFF), 8);
    EXPECT_EQ(cpumem_read8(0x818000), 0) << "an item past pcm_size is not read";
    EXPECT_EQ(cpumem_read8(0x820000), 0);
    EXPECT_EQ(cpumem_read8(0xA00000), 0);
    EXPECT_EQ(cpumem_read8(0xFFFFFF), 0);
  }
}

TEST_F(ScspBoardTest, InterruptLevelsRaiseAndClearTheLine) {
  for (const char* subtype : {"model2a", "model3"}) {
    SCOPED_TRACE(subtype);
    Open(subtype);
    SegaScspBoard::OnScspInterrupt(4);
    EXPECT_EQ(board->GetInterruptLevel(), 4);
    EXPECT_EQ(board->GetCpu().GetLine(4), CPU_LINE_ASSERT);
    SegaScspBoard::OnScspInterrupt(0);
    EXPECT_EQ(board->GetCpu().GetLine(4), CPU_LINE_CLEAR);
    SegaScspBoard::OnScspInterrupt(4);
    SegaScspBoard::OnScspInterrupt(-1);  // Model 3 clears, Model 2A ignores
    EXPECT_EQ(board->GetCpu().GetLine(4), std::string(subtype) == "model3" ? CPU_LINE_CLEAR : CPU_LINE_ASSERT);
  }
}

TEST_F(ScspBoardTest, Model3TimersPulseLinesOneAndTwo) {
  Open("model3", {}, {}, true);
  auto* m3 = dynamic_cast<Model3Driver*>(board);
  EXPECT_DOUBLE_EQ(m3->GetTimer(Model3Driver::kSlowTimerId).period, 1.0 / 96.0);
  EXPECT_DOUBLE_EQ(m3->GetTimer(Model3Driver::kFastTimerId).period, 1.0 / 840.0);
  // Each expiry is one pulse: the handler runs once and the line is clear.
  struct Case {
    int id;
    uint32_t counter;
  };
  for (const Case& c : {Case{1, scsptest_board::kLevel1Count}, Case{2, scsptest_board::kLevel2Count}}) {
    SCOPED_TRACE(c.id);
    const uint32_t before = RamWord(c.counter);
    board->OnTimer(c.id);
    board->GetCpu().Execute(200);
    EXPECT_EQ(RamWord(c.counter), before + 1);
    EXPECT_EQ(board->GetCpu().GetLine(c.id), CPU_LINE_CLEAR);
  }
  board->OnTimer(3);
  board->GetCpu().Execute(200);

  // Through the scheduler for a second. The output's frames are whole, so
  // an 840 Hz period is a little short of 1/840 s of audio; a 96 Hz pulse
  // that meets the level-2 handler is lost, as a pulse is.
  const uint32_t before1 = RamWord(scsptest_board::kLevel1Count);
  const uint32_t before2 = RamWord(scsptest_board::kLevel2Count);
  Render(1.0);
  EXPECT_NEAR(double(RamWord(scsptest_board::kLevel2Count) - before2), 840.0, 12.0);
  const uint32_t level1 = RamWord(scsptest_board::kLevel1Count) - before1;
  EXPECT_GE(level1, 70u);
  EXPECT_LE(level1, 98u);

  // Model 2A's step timer interrupts nothing.
  Open("model2a", {}, {}, true);
  Render(0.5);
  EXPECT_EQ(RamWord(scsptest_board::kLevel1Count) + RamWord(scsptest_board::kLevel2Count), 0u);
}

TEST_F(ScspBoardTest, TheKeyedSampleSoundsAtTheScspPitchUntilStop) {
  for (const char* subtype : {"model2a", "model3"}) {
    SCOPED_TRACE(subtype);
    Open(subtype);
    EXPECT_LT(boardtest::TailPeak(Render(0.1)), 1.0) << "silent before a code";
    board->Play(5);
    const std::vector<double> tone = Render(0.5);
    const std::vector<double> tail(tone.begin() + tone.size() / 2, tone.end());
    EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 8192, 100, 0), scsptest_board::ToneHz(), 4.0);
    // The mix sum: the square wave at +-0x4000 heard as written, at 1/32 of
    // its level from the chip and eight times the title's 256 on the board
    // (0x4000 / 32 x 2048 = 1,048,576); with its bytes exchanged it would be
    // 256 times weaker.
    EXPECT_NEAR(sigtest::AcRms(tail), 1048576.0, 0.05 * 1048576.0) << "the sample heard high byte first";
    board->Stop();
    Render(0.1);
    EXPECT_LT(boardtest::TailPeak(Render(0.1)), 1.0) << "silent after Stop";
  }
}

// The player's own path for the record-less "model3": the title list names
// it, the catalogue opens it, the sound task plays it (the family tone table
// plays "model2a", which has a record).
TEST(ScspBoardPlayer, Model3ToneThroughTheCatalogue) {
  boardtest::CatalogueTitle t;
  t.family = "sega";
  t.type = "model3";
  t.archive = "scspmodel3";
  t.members = {{"prog.bin", scsptest_board::Program()}};
  t.roms = {{"code", "prog.bin", scsptest_board::kRomOffset}};
  t.code = 0x1234;
  boardtest::ToneCheck check;
  check.hz = scsptest_board::ToneHz();
  check.min_rms = 1000.0;
  check.lo_hz = 100.0;
  boardtest::ExpectCatalogueTone(t, check);
}

// Slot 0 at full level on a full-scale square: the SCSP gives it 1/32 of
// full scale (the headroom of its 32 slots), the boards eight times their
// title level of 256 on top. It used to clip on nearly every sample.
TEST(ScspBoardPlayer, OneSlotAtFullLevelStaysBelowFullScale) {
  for (const char* subtype : {"model2a", "model3"}) {
    SCOPED_TRACE(subtype);
    boardtest::CatalogueTitle t;
    t.family = "sega";
    t.type = subtype;
    t.archive = std::string("scspfull") + subtype;
    t.members = {{"prog.bin", scsptest_board::Program(false, 0x7FFF)}};
    t.roms = {{"code", "prog.bin", scsptest_board::kRomOffset}};
    t.code = 0x1234;
    boardtest::ExpectOneFullVoiceBelowFullScale(t, 32767.0 / 32 * 8);
  }
}

// The built program's driver list: the Model 2A row, and none for Model 3.
TEST(ScspBoardList, DriverListHasTheModel2ARowOnly) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"sega", "model2a", "SEGA Model2", {"code", "pcm"},
                                    {{"pcm_size", "0x800000(8388608)", "PCM size"},
                                     {"pcm_mix", "0x100(256)", "SCSP mixing level"}}});
  EXPECT_EQ(list.find("<subtype><name>model3</name>"), std::string::npos);
}

}  // namespace
