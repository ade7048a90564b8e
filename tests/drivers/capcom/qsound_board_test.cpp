// The CPS-1 QSound, CPS-2 and ZN boards opened through the sound task as the
// player opens a title, and the CPS-1 board played from the catalogue.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "app/player_link.h"
#include "cpu/env/cpumem.h"
#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/cps1qsound_driver.h"
#include "drivers/capcom/cps2_driver.h"
#include "drivers/capcom/cps_qsound.h"
#include "sound/chips/memory_dump.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/qsound_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/qsound_rom.h"

namespace {

using boardtest::Member;
using boardtest::Rom;

// A program image with a marker byte 0xA0 + n at the start of every bank n
// that fits in `size` bytes.
std::vector<uint8_t> MarkedProgram(size_t size) {
  std::vector<uint8_t> p = qsboard::PollingProgram();
  p.resize(size, 0);
  for (size_t n = 0; 0x8000 + 0x4000 * n < size; ++n) p[0x8000 + 0x4000 * n] = uint8_t(0xA0 + n);
  return p;
}

struct QSoundBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_capcom); }

  void WithDsp() { MakeArchive("qsound", {qsoundtest::DspMember()}); }
  // A board of `type` with the polling program and the sine ROM.
  void OpenBoard(const std::string& type, size_t code_size = 0x30000) {
    WithDsp();
    std::vector<uint8_t> pcm = qsboard::SineRom();
    if (type != "cps1qs") pcm = qsboard::Swapped(pcm);
    MakeArchive("qsfix", {{"prog.bin", MarkedProgram(code_size)}, {"pcm.bin", pcm}});
    Entry("capcom", type, "qsfix", {{"code", "prog.bin"}, {"pcm", "pcm.bin"}});
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  }
  uint16_t Ram16(const uint8_t* image, uint16_t address) {
    return uint16_t(image[address] | image[address + 1] << 8);
  }
};

TEST_F(QSoundBoardTest, PlayWritesTheCommandBlockAndKeepsItsFreeBytes) {
  OpenBoard("cps1qs");
  auto* d = driver<Cps1QSoundDriver>();
  ASSERT_NE(d, nullptr);
  const uint8_t* image = d->GetImage();
  for (uint16_t a : {0xC005, 0xC00D, 0xC00E}) cpumem_write8(a, uint8_t(a));
  ASSERT_TRUE(d->Play(0x0123));
  const uint8_t expected[16] = {0x01, 0x23, 0, 0, 0, 0x05, 0, 0x10, 0, 0, 0, 0, 0, 0x0D, 0x0E, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(image[0xC000 + i], expected[i]) << i;
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(image[0xC000], 0xFF);
  EXPECT_EQ(image[0xC001], 0x00);
}

// What the two boards share on their bus, one table.
TEST_F(QSoundBoardTest, SharedRamAnswerBankWindowAndStatus) {
  struct Case {
    const char* type;
    size_t code_size;
    uint8_t bank;
    uint8_t marker;  // what 0x8000 reads
  } cases[] = {
      {"cps1qs", 0x30000, 0x13, 0xA3},  // bank 3: code 0x14000
      {"cps1qs", 0x30000, 0x09, 0xA9},  // the last bank inside the 192 KB
      {"cps1qs", 0x30000, 0x0A, 0xFF},  // past the region: a page of 0xFF
      {"cps1qs", 0x30000, 0x0F, 0xFF},
      {"cps2", 0x50000, 0x0F, 0xAF},  // code 0x44000
      {"cps2", 0x50000, 0x13, 0xA3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " bank " + std::to_string(c.bank));
    ssSoundTask::DestroyInstance();
    OpenBoard(c.type, c.code_size);
    const uint8_t* image = task().GetDriver() == Cps1QSoundDriver::Instance() ? Cps1QSoundDriver::Instance()->GetImage()
                                                                             : Cps2Driver::Instance()->GetImage();
    // Open's answer bytes, then any write to 0xCFFF answers 88 FF FF.
    EXPECT_EQ(image[0xCFFD], 0x88);
    EXPECT_EQ(image[0xCFFF], 0xFF);
    EXPECT_EQ(image[0xC00F], 0xFF);
    cpumem_write8(0xCFFE, 0x12);
    EXPECT_EQ(cpumem_read8(0xCFFE), 0x12);
    cpumem_write8(0xCFFF, 0x34);
    EXPECT_EQ(cpumem_read8(0xCFFD), 0x88);
    EXPECT_EQ(cpumem_read8(0xCFFE), 0xFF);
    EXPECT_EQ(cpumem_read8(0xCFFF), 0xFF);
    cpumem_write8(0xC005, 0x5A);
    EXPECT_EQ(cpumem_read8(0xC005), 0x5A);
    // The DSP has not reached its sample loop.
    EXPECT_EQ(cpumem_read8(0xD007), 0);
    cpumem_write8(0xD003, c.bank);
    EXPECT_EQ(cpumem_read8(0x8000), c.marker);
    EXPECT_EQ(cpumem_read8(0xBFFF), c.marker == 0xFF ? 0xFF : 0x00);
  }
}

TEST_F(QSoundBoardTest, ChipRunsTheZ80ForOneSampleShareFromAZeroCarry) {
  user.Config("sampling_rate", "48000").UseAsProfile();
  ssSoundTask::DestroyInstance();
  OpenBoard("cps1qs");
  ssCps1QSound* chip = driver<Cps1QSoundDriver>()->GetChip();
  EXPECT_EQ(chip->GetCyclesPerSample(), 166);
  EXPECT_EQ(chip->GetCarry(), 0);
  // One frame rendered by the chip alone: about 166 cycles, with the carry
  // set from that sample's budget.
  ssBoardCpu& cpu = driver<Cps1QSoundDriver>()->GetCpu();
  const uint64_t before = cpu.ElapsedCycles();
  int32_t frame[2];
  void* out = frame;
  chip->Render(&out, 1, 1);
  const int64_t ran = int64_t(cpu.ElapsedCycles() - before);
  EXPECT_GE(ran, 166);
  EXPECT_LT(ran, 166 + 24);
  EXPECT_EQ(chip->GetCarry(), 166 - ran);
}

// The program steps a RAM counter in its polling loop: the chip's Render,
// with Update never called, moves it, and starts the tone.
TEST_F(QSoundBoardTest, Z80AdvancesInsideRenderAlone) {
  OpenBoard("cps1qs");
  auto* d = driver<Cps1QSoundDriver>();
  const uint8_t* image = d->GetImage();
  EXPECT_EQ(Ram16(image, qsboard::kLoopCounter), 0);
  d->Play(qsboard::kToneCode);
  std::vector<int32_t> frames(2 * 4096);
  void* out = frames.data();
  d->GetChip()->Render(&out, 4096, 1);
  EXPECT_GT(Ram16(image, qsboard::kLoopCounter), 1000);
  EXPECT_EQ(image[qsboard::kPlaying], 1);
  EXPECT_EQ(d->GetChip()->GetPcm(0).volume, 0x1000);
}

TEST_F(QSoundBoardTest, ToneSoundsAndStopSilencesIt) {
  OpenBoard("cps1qs");
  auto* d = driver<Cps1QSoundDriver>();
  d->Play(qsboard::kToneCode);
  Render(0.2);
  const std::vector<double> tone = Render(1.0);
  EXPECT_EQ(d->GetImage()[qsboard::kPlaying], 1);
  EXPECT_EQ(d->GetChip()->GetPcm(0).volume, 0x1000);
  EXPECT_TRUE(InMixer(d->GetChip()));
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50, 0), qsboard::kToneHz, 3.0);
  // The 250 Hz timer reached the program.
  EXPECT_NE(d->GetImage()[qsboard::kTimerCount], 0);
  d->Stop();
  Render(0.2);
  EXPECT_LT(sigtest::AcRms(Render(0.5)), 1.0);
}

// Play from another thread with ever-changing codes while the sound task
// renders: no deadlock, and every block the program read holds the two bytes
// of one Play.
TEST_F(QSoundBoardTest, PlayUnderLoadNeverTearsTheBlock) {
  OpenBoard("cps1qs");
  auto* d = driver<Cps1QSoundDriver>();
  std::atomic<bool> done{false};
  std::atomic<int> plays{0};
  std::thread player([&] {
    int n = 0x20;
    while (!done.load()) {
      d->PlayLocked(n << 8 | n);
      plays.fetch_add(1);
      n = n == 0x7F ? 0x20 : n + 1;
    }
  });
  // At least 0.6 s of audio, and on until the program has looped enough and
  // the other thread has played enough, however slow the machine.
  for (int step = 0; step < 12 || (step < 400 && (plays.load() <= 100 || Ram16(d->GetImage(), qsboard::kLoopCounter) <= 1000));
       ++step)
    Render(0.05);
  done = true;
  player.join();
  EXPECT_GT(plays.load(), 100);
  EXPECT_EQ(d->GetImage()[qsboard::kTornCount], 0);
  EXPECT_GT(Ram16(d->GetImage(), qsboard::kLoopCounter), 1000);
}

TEST_F(QSoundBoardTest, Cps2SampleRomLoading) {
  WithDsp();
  MakeArchive("simmfix", {{"prog.bin", qsboard::PollingProgram()},
                          {"a.bin", {0x11, 0x22}},
                          {"b.bin", {0x33, 0x44}},
                          {"pcm.bin", {0x01, 0x02, 0x03, 0x04}}});
  Entry("capcom", "cps2simm", "simmfix", {{"code", "prog.bin"}, {"simm1", "a.bin", 0x100}, {"simm2", "b.bin"}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  const uint8_t* pcm = driver<Cps2Driver>()->GetPcm();
  EXPECT_EQ(pcm[0], 0x11);
  EXPECT_EQ(pcm[1], 0x33);
  EXPECT_EQ(pcm[2], 0x22);
  EXPECT_EQ(pcm[3], 0x44);
  // The register view shows RAM 0xF000-0xF1FF.
  EXPECT_EQ(driver<Cps2Driver>()->GetView()->GetViewSize(), 512u);
  EXPECT_EQ(driver<Cps2Driver>()->GetView()->GetView(), driver<Cps2Driver>()->GetImage() + 0xF000);
  EXPECT_TRUE(InMixer(driver<Cps2Driver>()->GetView()));

  for (const char* type : {"cps2", "zn"}) {
    ssSoundTask::DestroyInstance();
    Entry("capcom", type, "simmfix", {{"code", "prog.bin"}, {"pcm", "pcm.bin", 0x10}});
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    const uint8_t* swapped = driver<Cps2Driver>()->GetPcm();
    EXPECT_EQ(swapped[0x10], 0x02) << type;
    EXPECT_EQ(swapped[0x11], 0x01) << type;
    EXPECT_EQ(swapped[0x12], 0x04) << type;
  }
}

TEST_F(QSoundBoardTest, ZnHandsTheCodeOverOnPortZeroWithTwoNmis) {
  WithDsp();
  MakeArchive("znfix", {{"prog.bin", qsboard::ZnProgram()}});
  Entry("capcom", "zn", "znfix", {{"code", "prog.bin"}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  auto* d = driver<Cps2Driver>();
  Render(0.01);  // the program sets its log pointer
  ASSERT_TRUE(d->Play(0x1234));
  const uint8_t* image = d->GetImage();
  EXPECT_EQ(image[qsboard::kNmiLog], 0x12);
  EXPECT_EQ(image[qsboard::kNmiLog + 1], 0x34);
  EXPECT_EQ(d->GetPorts()[0], 0x34);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(image[qsboard::kNmiLog + 2], 0xFF);
  EXPECT_EQ(image[qsboard::kNmiLog + 3], 0x00);
  EXPECT_EQ(d->GetPorts()[0], 0x00);
}

TEST_F(QSoundBoardTest, MissingFilesAndDspProgramFailTheOpen) {
  struct Case {
    const char* type;
    bool dsp;
    const char* member;  // the code item's file; null: the title lists none
    const char* error;
  } cases[] = {
      {"cps1qs", false, "prog.bin", "File open error: qsound.zip"},
      {"cps2", false, "prog.bin", "File open error: qsound.zip"},
      {"cps1qs", true, "gone.bin", "File open error: gone.bin"},
      {"cps2", true, "gone.bin", "Archive not found: gone.bin"},
      {"zn", true, "gone.bin", "Archive not found: gone.bin"},
      {"cps1qs", true, nullptr, "No \"code\" file in the title's ROM list"},
      {"cps2", true, nullptr, "No \"code\" file in the title's ROM list"},
  };
  for (const Case& c : cases) {
    ssSoundTask::DestroyInstance();
    std::filesystem::remove(std::filesystem::path(user.root()) / "qsound.zip");
    if (c.dsp) WithDsp();
    MakeArchive("errfix", {{"prog.bin", qsboard::PollingProgram()}});
    std::vector<boardtest::Rom> roms;
    if (c.member) roms.push_back({"code", c.member});
    Entry("capcom", c.type, "errfix", roms);
    EXPECT_FALSE(Start()) << c.type;
    EXPECT_EQ(task().GetDriverErrorText(), c.error) << c.type;
  }
  ssSoundTask::DestroyInstance();
  Entry("capcom", "cps1qs", "nosuch", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
}

// An item longer than the room from its offset to its region's end stops
// there: nothing reaches the memory after the region.
TEST_F(QSoundBoardTest, ItemsStopAtTheirRegionsEnd) {
  WithDsp();
  MakeArchive("bigfix", {{"big.bin", std::vector<uint8_t>(0x200, 0xAB)}});
  Entry("capcom", "cps1qs", "bigfix", {{"code", "big.bin", 0x2FF00}, {"pcm", "big.bin", 0x3FFF00}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  auto* d = driver<Cps1QSoundDriver>();
  EXPECT_EQ(d->GetCode()[Cps1QSoundDriver::kCodeSize - 1], 0xAB);
  EXPECT_EQ(d->GetPcm()[Cps1QSoundDriver::kPcmSize - 1], 0xAB);
  EXPECT_EQ(d->GetImage()[0x0000], 0x00);
  EXPECT_EQ(d->GetImage()[0x00FF], 0x00);

  ssSoundTask::DestroyInstance();
  Entry("capcom", "cps2simm", "bigfix", {{"code", "big.bin", 0x4FF00}, {"simm1", "big.bin"}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  EXPECT_EQ(driver<Cps2Driver>()->GetCode()[Cps2Driver::kCodeSize - 1], 0xAB);
  EXPECT_EQ(driver<Cps2Driver>()->GetImage()[0], 0x00);
}

}  // namespace

namespace {

// The list the player writes for "-list": every board of this work under its
// family, with its regions and option defaults.
TEST(BoardList, DriversXmlListsTheNewBoardsWithTheirOptions) {
  const std::string path = ::testing::TempDir() + "boards_drivers.xml";
  ASSERT_TRUE(app::link_write_driver_list(path));
  std::ifstream in(path);
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  // The text of one subtype inside its family's <driver>.
  auto subtype = [&xml](const std::string& family, const std::string& type) {
    const size_t driver = xml.find("<driver><name>" + family + "</name>");
    if (driver == std::string::npos) return std::string();
    const size_t end_driver = xml.find("</driver>", driver);
    const size_t at = xml.find("<subtype><name>" + type + "</name>", driver);
    if (at == std::string::npos || at > end_driver) return std::string();
    return xml.substr(at, xml.find("</subtype>", at) - at);
  };
  auto option = [](const std::string& name, int value) {
    char v[40];
    std::snprintf(v, sizeof v, "0x%x(%d)", static_cast<unsigned>(value), value);
    return "<option><name>" + name + "</name><value>" + v + "</value>";
  };
  struct Row {
    const char* family;
    const char* type;
    std::vector<std::string> expected;
  } rows[] = {
      {"atlus", "pwrinst1", {option("opn_mix", 256), option("fm_mix", 0), option("ssg_mix", -5), "POWER INSTINCT"}},
      {"atlus", "pwrinst2", {option("pcm1_mix", 128), option("pcm2_mix", 128), "<name>pcm2</name>"}},
      {"banpresto", "macross2", {option("opn_mix", 1472), option("ssg_mix", -3), "CHOU-JIKUU YOUSAI MACROSS II"}},
      {"banpresto", "agallet", {option("opm_mix", 128), option("pcm1_mix", 304), "SAILOR MOON"}},
      {"banpresto", "metmqstr", {option("opm_mix", 104), option("pcm2_mix", 84), "METAMOQESTER"}},
      {"banpresto", "mazinger", {option("opn_mix", 192), option("ssg_mix", 130), option("pcm_mix", 512)}},
      {"marble", "hotdogst", {option("pcm_mix", 272), "HOTDOG STORM"}},
      {"capcom", "cps1qs", {option("pcm_mix", 384), "CAPCOM CPS-1 with Q Sound", "<name>pcm</name>"}},
      {"capcom", "cps2", {option("pcm_mix", 384), "CAPCOM CPS-2"}},
      {"capcom", "cps2simm", {option("pcm_mix", 384), "PCM data (SIMM A)", "PCM data (SIMM B)"}},
      {"capcom", "zn", {option("pcm_mix", 384), "CAPCOM ZN SYSTEM"}},
  };
  for (const Row& r : rows) {
    const std::string text = subtype(r.family, r.type);
    ASSERT_FALSE(text.empty()) << r.family << "/" << r.type;
    for (const std::string& e : r.expected) EXPECT_NE(text.find(e), std::string::npos) << r.type << ": " << e;
  }
  std::remove(path.c_str());
}

}  // namespace
