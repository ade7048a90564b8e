#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "drivers/capcom/capcom1942_driver.h"
#include "drivers/capcom/capcom_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kResetMarker = 0x4000;  // counts the program's starts
constexpr uint16_t kPollCount = 0x4002;    // polls that found the latch empty
constexpr int kPollCycles = 58;            // one turn of the polling loop
constexpr int kTonePeriod = 213;

// A sound program that polls the latch like the board's own:
//   0000  DI / LD SP,7000h / INC (4000h)        reset marker
//   0008  AY 1: register 8 = 0, register 7 = 3Fh  (start-up silences it)
//   001C  LD HL,0 / LD (4002h),HL
//   0022  poll: LD A,(6000h) / OR A / JR NZ,seen / INC HL / LD (4002h),HL / JR poll
//   002E  seen: CP 12h / JR NZ,poll
//   0032  AY 1: tone A period 213, tone A on, level 15; LD (6000h),77h; JR $
std::vector<uint8_t> Program() {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x70, 0x21, 0x00, 0x40, 0x34});
  auto ay = [&](uint8_t reg, uint8_t value) {
    p.emit({0x3E, reg, 0x32, 0x00, 0x80, 0x3E, value, 0x32, 0x01, 0x80});
  };
  p.at(0x0008);
  ay(8, 0x00);
  ay(7, 0x3F);
  p.at(0x001C).emit({0x21, 0x00, 0x00, 0x22, 0x02, 0x40});
  p.at(0x0022).emit({0x3A, 0x00, 0x60, 0xB7, 0x20, 0x06, 0x23, 0x22, 0x02, 0x40, 0x18, 0xF4});
  p.at(0x002E).emit({0xFE, 0x12, 0x20, 0xF0});
  ay(0, kTonePeriod & 0xFF);
  ay(1, kTonePeriod >> 8);
  ay(7, 0x3E);
  ay(8, 0x0F);
  p.emit({0x3E, 0x77, 0x32, 0x00, 0x60, 0x18, 0xFE});
  return p.bytes;
}

struct Capcom1942Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    MakeArchive("1942fix", {{"sound.bin", Program()}});
    Entry("capcom", "1942", "1942fix", {{"code", "sound.bin"}});
  }
  Capcom1942Driver* d() { return driver<Capcom1942Driver>(); }
  uint16_t Word(uint16_t a) { return d()->GetImage()[a] | (d()->GetImage()[a + 1] << 8); }
};

TEST_F(Capcom1942Test, CodeRestartsTheProgramAndComesAfterOneSecond) {
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(d()->GetImage()[kResetMarker], 1);  // the boot run started it once
  EXPECT_EQ(sigtest::PeakToPeak(Render(0.1)), 0.0);

  ASSERT_TRUE(d()->Play(0x12));
  // Restarted, then three million cycles of polling an empty latch.
  EXPECT_EQ(d()->GetImage()[kResetMarker], 2);
  EXPECT_NEAR(Word(kPollCount), 3000000.0 / kPollCycles, 3.0);
  EXPECT_EQ(d()->GetImage()[Capcom1942Driver::kLatch], 0x12);

  Render(0.02);
  const std::vector<double> tone = Render(1.0);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  const double hz = 1500000.0 / (16 * kTonePeriod);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50.0), hz, hz * 0.005);
  // The program's own write to 0x6000 replaced the code.
  EXPECT_EQ(d()->GetImage()[Capcom1942Driver::kLatch], 0x77);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetImage()[Capcom1942Driver::kLatch], 0x00);
  Render(0.02);  // the restarted program silences the AY
  EXPECT_EQ(d()->GetImage()[kResetMarker], 3);
  EXPECT_EQ(d()->GetPsg(0)->GetRegister(8), 0x00);
  EXPECT_LT(sigtest::AcRms(Render(0.1)), 1.0);
}

TEST_F(Capcom1942Test, RecordAndBus) {
  ASSERT_TRUE(Start());
  const ssDriverTypeRecord* record = ssDriverRegistry::GetInstance().FindRecord("capcom", "1942");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->titles[0], "1942");
  EXPECT_STREQ(record->options[0].name, "psg_mix");
  EXPECT_EQ(record->options[0].value, 112);
  // The second AY sits at 0xC000/0xC001; every write also lands in the image.
  Capcom1942Driver::WriteHandler(0xC000, 0x05);
  Capcom1942Driver::WriteHandler(0xC001, 0x0A);
  EXPECT_EQ(d()->GetPsg(1)->GetRegister(5), 0x0A);
  EXPECT_EQ(Capcom1942Driver::ReadHandler(0xC001), 0x0A);
  Capcom1942Driver::PortWrite(0x1234, 0x5A);
  EXPECT_EQ(Capcom1942Driver::PortRead(0x0034), 0x5A);
}

// The command-line renderer, through the program's own driver table.
TEST(Capcom1942Render, RendersTheToneOfCode0x12) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("mirl_1942_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(mirl_test::WriteZip((dir / "1942fix.zip").string(), {{"sound.bin", Program()}}));
  const fs::path out = dir / "out.wav";
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + dir.string() +
                              " --archive 1942fix --family capcom --type 1942 --rom code:0:sound.bin" +
                              " --code 0x12 --seconds 1 --out " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const mirl_test::WavFile wav = mirl_test::read_wav(out.string());
  ASSERT_GT(wav.bytes, 44u);
  const uint32_t rate = wav.rate;
  ASSERT_GT(rate, 0u);
  const std::vector<double> left = wav.LeftFrom(rate / 4);
  const double hz = 1500000.0 / (16 * kTonePeriod);
  EXPECT_NEAR(sigtest::PeakFrequency(left, rate, 16384, 50.0), hz, hz * 0.01);
  fs::remove_all(dir);
}

}  // namespace
