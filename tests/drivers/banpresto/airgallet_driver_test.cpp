// The Banpresto and Marble Z80 boards opened through the sound task as the
// player opens a title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "drivers/banpresto/airgallet_driver.h"
#include "drivers/banpresto/banpresto_family.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// RAM every board maps (0xE000-0xFFFF).
constexpr uint16_t kCounter = 0xE000;  // stepped by the main loop
constexpr uint16_t kLogPointer = 0xE010;
constexpr uint16_t kLog = 0xE100;  // per NMI: port 0x40, port 0x30, counter

// The main loop steps a 16-bit counter; the NMI handler logs ports 0x40 and
// 0x30 (0x30 only when `read40` is false) and the counter, and writes
// YM2203 register 7 = 0x3E through ports 0x50/0x51 when `opn` is set.
std::vector<uint8_t> Program(bool read40, bool opn = false) {
  Image p(0x10000);
  // DI / LD SP,0FFF0h / LD HL,0E100h / LD (0E010h),HL
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x21, 0x00, 0xE1, 0x22, 0x10, 0xE0});
  // loop: LD HL,(0E000h) / INC HL / LD (0E000h),HL / JR loop
  p.emit({0x2A, 0x00, 0xE0, 0x23, 0x22, 0x00, 0xE0, 0x18, 0xF7});
  p.at(0x0066).emit({0xF5, 0xC5, 0xE5, 0x2A, 0x10, 0xE0});  // PUSH AF, BC, HL / LD HL,(0E010h)
  if (read40) p.emit({0xDB, 0x40});                        // IN A,(40h)
  else p.emit({0x3E, 0xEE});                               // LD A,0EEh
  p.emit({0x77, 0x23, 0xDB, 0x30, 0x77, 0x23});            // LD (HL),A / INC HL / IN A,(30h) / ...
  p.emit({0xED, 0x4B, 0x00, 0xE0, 0x71, 0x23, 0x70, 0x23});  // LD BC,(0E000h) / LD (HL),C / LD (HL),B
  p.emit({0x22, 0x10, 0xE0});                              // LD (0E010h),HL
  if (opn) p.emit({0x3E, 0x07, 0xD3, 0x50, 0x3E, 0x3E, 0xD3, 0x51});
  p.emit({0xE1, 0xC1, 0xF1, 0xED, 0x45});
  return p.bytes;
}

struct Sent {
  uint8_t port40, port30;
  uint16_t counter;
};

struct AirGalletTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_banpresto); }
  AirGalletDriver* Open(const char* family, const char* type, bool read40 = true, bool opn = false) {
    ssSoundTask::DestroyInstance();
    MakeArchive("agfix", {{"prog.bin", Program(read40, opn)}});
    Entry(family, type, "agfix", {{"code", "prog.bin"}});
    EXPECT_TRUE(Start());
    return driver<AirGalletDriver>();
  }
  std::vector<Sent> Log(AirGalletDriver* d) {
    const uint8_t* ram = d->GetRam();
    const size_t end = size_t(ram[kLogPointer] | ram[kLogPointer + 1] << 8);
    std::vector<Sent> out;
    for (size_t a = kLog; a + 4 <= end; a += 4)
      out.push_back({ram[a], ram[a + 1], uint16_t(ram[a + 2] | ram[a + 3] << 8)});
    return out;
  }
};

TEST_F(AirGalletTest, CodeBytesGoToPorts0x30And0x40ByBoard) {
  AirGalletDriver* d = Open("marble", "hotdogst");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "HOTDOG STORM");
  ASSERT_TRUE(d->Play(0x1234));
  EXPECT_EQ(AirGalletDriver::PortRead(0x30), 0x12);
  EXPECT_EQ(AirGalletDriver::PortRead(0x40), 0x34);
  d = Open("banpresto", "agallet");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x1234));
  EXPECT_EQ(d->GetPorts()[0x40], 0x12);
  EXPECT_EQ(d->GetPorts()[0x30], 0x34);
  // Each tag answers its own subtypes only.
  for (auto [family, type] : {std::pair{"marble", "agallet"}, {"banpresto", "hotdogst"}, {"banpresto", "AGALLET"}}) {
    ssDriverConfig c;
    c.driver = family;
    c.driverType = type;
    EXPECT_EQ(AirGalletDriver::Create(&c), nullptr) << family << "/" << type;
  }
}

TEST_F(AirGalletTest, MetamoqesterSendsThePreSongPairsFirst) {
  AirGalletDriver* d = Open("banpresto", "metmqstr");
  ASSERT_NE(d, nullptr);
  // The boot's three sends.
  std::vector<Sent> log = Log(d);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].port40, 4);
  EXPECT_EQ(log[2].port30, 0xF8);

  struct Case {
    int code;
    std::vector<std::pair<uint8_t, uint8_t>> sends;
  } cases[] = {
      {0x101, {{1, 0}, {3, 0xE0}, {1, 1}}},
      {0x10D, {{1, 0}, {3, 0xB0}, {1, 0x0D}}},
      {0x100, {{1, 0}}},
      {0x10E, {{1, 0x0E}}},
      {0x0042, {{0, 0x42}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const size_t before = Log(d).size();
    ASSERT_TRUE(d->Play(c.code));
    Render(0.3);
    log = Log(d);
    ASSERT_EQ(log.size(), before + c.sends.size());
    for (size_t i = 0; i < c.sends.size(); ++i) {
      EXPECT_EQ(log[before + i].port40, c.sends[i].first) << i;
      EXPECT_EQ(log[before + i].port30, c.sends[i].second) << i;
    }
    // 2,000 cycles between the sends: about 40 loops of 50 cycles.
    for (size_t i = before + 1; i < log.size(); ++i) {
      const int loops = uint16_t(log[i].counter - log[i - 1].counter);
      EXPECT_GT(loops, 30);
      EXPECT_LT(loops, 42);
    }
  }
}

TEST_F(AirGalletTest, AirGalletHoldsTheFrameCommandWhileACodeWaits) {
  AirGalletDriver* d = Open("banpresto", "agallet", false);
  ASSERT_NE(d, nullptr);
  Render(0.1);
  const size_t idle = Log(d).size();
  EXPECT_GT(idle, 3u);  // empty frame commands
  EXPECT_EQ(Log(d).back().port30, 0);
  ASSERT_TRUE(d->Play(0x0155));
  Render(0.2);  // about a dozen frames, none sent
  std::vector<Sent> log = Log(d);
  ASSERT_EQ(log.size(), idle + 1);
  EXPECT_EQ(log.back().port30, 0x55);
  EXPECT_TRUE(d->IsCommandPending());
  EXPECT_EQ(AirGalletDriver::PortRead(0x40), 0x01);  // the program's read
  EXPECT_FALSE(d->IsCommandPending());
  Render(0.1);
  log = Log(d);
  EXPECT_GT(log.size(), idle + 3);
  EXPECT_EQ(log.back().port30, 0);
}

TEST_F(AirGalletTest, OnlyTheFlagResetClearsTheFmInterrupt) {
  AirGalletDriver* d = Open("banpresto", "agallet");
  ASSERT_NE(d, nullptr);
  ssBoardCpu& cpu = d->GetCpu();
  EXPECT_EQ(cpu.GetLine(0), 0);
  for (int id : {AirGalletDriver::kFmTimerA, AirGalletDriver::kFrameTimerId, AirGalletDriver::kFmTimerB, 5, 99}) {
    d->OnTimer(id);
    EXPECT_EQ(cpu.GetLine(0), 1) << id;
  }
  d->OnTimer(AirGalletDriver::kFmIrqRelease);
  EXPECT_EQ(cpu.GetLine(0), 0);
}

TEST_F(AirGalletTest, PortsWithoutADeviceReadTheirLastValue) {
  struct Case {
    const char* family;
    const char* type;
    uint8_t port;
  } cases[] = {
      {"banpresto", "agallet", 0x99}, {"banpresto", "metmqstr", 0x41},
      {"banpresto", "mazinger", 0x60}, {"marble", "hotdogst", 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_NE(Open(c.family, c.type), nullptr);
    EXPECT_EQ(AirGalletDriver::PortRead(c.port), 0xFF);
    AirGalletDriver::PortWrite(c.port, 0x42);
    EXPECT_EQ(AirGalletDriver::PortRead(c.port), 0x42);
  }
  // agallet's port 0x20 always reads 0.
  Open("banpresto", "agallet");
  EXPECT_EQ(AirGalletDriver::PortRead(0x20), 0);
}

TEST_F(AirGalletTest, SampleBankCopiesTwoPagesIntoTheWindow) {
  ssSoundTask::DestroyInstance();
  std::vector<uint8_t> pcm(0x200000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i / 0x20000);
  ASSERT_TRUE(StartTitle("banpresto", "mazinger", "agpcm", {{"prog.bin", Program(true)}, {"pcm.bin", pcm}},
                         {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}));
  AirGalletDriver* d = driver<AirGalletDriver>();
  AirGalletDriver::PortWrite(0x74, 0xF3);
  EXPECT_EQ(d->GetSampleArea(0)[0x00000], 3);
  EXPECT_EQ(d->GetSampleArea(0)[0x1FFFF], 3);
  EXPECT_EQ(d->GetSampleArea(0)[0x20000], 15);
  EXPECT_EQ(d->GetSampleArea(0)[0x3FFFF], 15);
}

TEST_F(AirGalletTest, MazingerLogsItsYm2203WritesUntilStop) {
  RecordS98();
  AirGalletDriver* d = Open("banpresto", "mazinger", true, true);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetS98(), nullptr);
  EXPECT_TRUE(d->GetS98()->IsOpen());
  ASSERT_TRUE(d->Play(0x05));
  Render(0.2);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetS98()->IsOpen());
  const std::vector<uint8_t> log = S98Log();
  ASSERT_FALSE(log.empty());
  const std::vector<uint8_t> write = {0x00, 0x07, 0x3E};
  EXPECT_NE(std::search(log.begin(), log.end(), write.begin(), write.end()), log.end());
}

}  // namespace

