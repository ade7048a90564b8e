#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/sega/sega_bingoc_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/chips/upd7759.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x10;
constexpr uint16_t kCodeCopy = 0xF900;
constexpr uint16_t kSpeechCopy = 0xF901;

// Idles; the NMI handler keeps the code and the speech port's reading in
// RAM: IN A,(C0h) / LD (F900h),A / IN A,(80h) / LD (F901h),A / RETN.
std::vector<uint8_t> RecordingProgram() {
  Image p(0x100);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x18, 0xFE});
  p.at(0x0066).emit({0xDB, 0xC0, 0x32, uint8_t(kCodeCopy), uint8_t(kCodeCopy >> 8), 0xDB, 0x80, 0x32,
                     uint8_t(kSpeechCopy), uint8_t(kSpeechCopy >> 8), 0xED, 0x45});
  return p.bytes;
}

struct BingoCTest : boardtest::BoardTest {
  std::vector<uint8_t> adpcm = boardtest::Pattern(BingoCDriver::kAdpcmSize, 7);

  void Open(const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_sega);
    ASSERT_TRUE(StartTitle("sega", "bingoc", "bingoc", {{"sound.bin", RecordingProgram()}, {"speech.bin", adpcm}},
                           {{"code", "sound.bin"}, {"adpcm", "speech.bin"}}, options));
    ASSERT_NE(d(), nullptr);
  }
  BingoCDriver* d() { return driver<BingoCDriver>(); }
  // The code the program's NMI handler last read.
  uint8_t Heard() {
    d()->Update(0.001, Rate());
    return d()->GetMemory()[kCodeCopy];
  }
};

// A code reaches the program through port 0xC0 and the NMI; Stop sends the
// title's stop code, 0xFF when the title gives none.
TEST_F(BingoCTest, CodesAndTheStopCodeReachTheProgram) {
  struct Case {
    std::vector<std::pair<std::string, int>> options;
    uint8_t stop;
  };
  for (const Case& c : {Case{{}, 0xFF}, Case{{{"stop", 0x42}}, 0x42}, Case{{{"stop", 0}}, 0x00}}) {
    SCOPED_TRACE(int(c.stop));
    Open(c.options);
    d()->Update(0.001, Rate());
    ASSERT_TRUE(d()->Play(0x1234));
    EXPECT_EQ(Heard(), 0x34);
    ASSERT_TRUE(d()->Stop());
    EXPECT_EQ(Heard(), c.stop);
    TearDown();
  }
}

// Before any speech the chip is idle: port 0x80 reads 0x80.
TEST_F(BingoCTest, SpeechPortReadsIdleBeforeAnySpeech) {
  Open();
  d()->Update(0.001, Rate());
  ASSERT_TRUE(d()->Play(kToneCode));
  d()->Update(0.001, Rate());
  EXPECT_EQ(d()->GetMemory()[kSpeechCopy], 0x80);
  EXPECT_EQ(BingoCDriver::PortRead(0x80), 0x80);
}

// Port 0x40 copies a bank over the first 128 KB for good: bit 1 the one at
// 0x40000, clear the one at 0x20000; bit 0 is the chip's reset line.
TEST_F(BingoCTest, BankPortCopiesABankOverTheStart) {
  Open();
  const uint8_t* area = d()->GetAdpcm();
  ASSERT_TRUE(std::equal(adpcm.begin(), adpcm.begin() + BingoCDriver::kBankSize, area));
  struct Case {
    uint8_t value;
    uint32_t from;
  };
  for (const Case& c : {Case{0x02, BingoCDriver::kHighBank}, Case{0x00, BingoCDriver::kLowBank},
                        Case{0x03, BingoCDriver::kHighBank}, Case{0x01, BingoCDriver::kLowBank}}) {
    SCOPED_TRACE(int(c.value));
    BingoCDriver::PortWrite(0x40, c.value);
    EXPECT_EQ(d()->GetPort(0x40), c.value);
    EXPECT_TRUE(std::equal(area, area + BingoCDriver::kBankSize, adpcm.begin() + c.from));
    EXPECT_TRUE(std::equal(area + BingoCDriver::kLowBank, area + BingoCDriver::kAdpcmSize,
                           adpcm.begin() + BingoCDriver::kLowBank));
  }
}

// Ports 0x00/0x01 are the YM2151; other ports read back what was written.
TEST_F(BingoCTest, PortsReachTheChipsAndKeepTheRest) {
  Open();
  BingoCDriver::PortWrite(0x00, 0x28);
  BingoCDriver::PortWrite(0x01, 0x4A);
  EXPECT_EQ(d()->GetPort(0x01), 0x4A);
  BingoCDriver::PortWrite(0x22, 0x5A);
  EXPECT_EQ(BingoCDriver::PortRead(0x22), 0x5A);
  EXPECT_EQ(BingoCDriver::PortRead(0x23), 0);
  EXPECT_TRUE(InMixer(d()->GetOpm()));
  EXPECT_TRUE(InMixer(d()->GetPcm()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BINGO CIRCUS");
}

}  // namespace
