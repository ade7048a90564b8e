/*
 * Runs a small polling program on the 1942 board and checks how a sound code reaches it, what the
 * bus handlers decode and which tone comes out. The program counts its starts and its empty polls
 * in RAM, so the tests can tell from the memory image when the driver restarted it and how long it
 * ran before the code arrived. The last test plays the same program through the command-line
 * renderer and measures the WAV file it writes.
 */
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
#include "tests/drivers/capcom/capcom1942_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"

namespace {

using boardtest::Image;

using capcom1942test::Program;
using capcom1942test::kPollCount;
using capcom1942test::kPollCycles;
using capcom1942test::kResetMarker;
using capcom1942test::kTonePeriod;

struct Capcom1942Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    MakeArchive("1942fix", {{"sound.bin", Program()}});
    Entry("capcom", "1942", "1942fix", {{"code", "sound.bin"}});
  }
  Capcom1942Driver* d() { return driver<Capcom1942Driver>(); }
  // Reads a 16-bit value low byte first, as the Z80 stores it.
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
  // 3000000 / 58 is about 51724 polls, which fits the 16-bit counter without wrapping. The program
  // zeroes the counter at each start, so the boot run's polls are not included.
  EXPECT_NEAR(Word(kPollCount), 3000000.0 / kPollCycles, 3.0);
  EXPECT_EQ(d()->GetImage()[Capcom1942Driver::kLatch], 0x12);

  // Gives the program time to see the code and set up the AY before the measured second begins.
  Render(0.02);
  const std::vector<double> tone = Render(1.0);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  // The AY divides its clock by 16 times the period: 1500000 / (16 * 213) is about 440.1 Hz.
  const double hz = 1500000.0 / (16 * kTonePeriod);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50.0), hz, hz * 0.005);
  // The program's own write to 0x6000 replaced the code.
  EXPECT_EQ(d()->GetImage()[Capcom1942Driver::kLatch], 0x77);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetImage()[Capcom1942Driver::kLatch], 0x00);
  Render(0.02);  // the restarted program silences the AY
  // Stop restarts the program as Play does: one start at boot, one for Play and one here.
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
  // The port's low byte alone selects the location, so 0x1234 and 0x0034 are the same port.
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
  // A plain WAV header takes 44 bytes, so a larger file holds samples.
  ASSERT_GT(wav.bytes, 44u);
  const uint32_t rate = wav.rate;
  ASSERT_GT(rate, 0u);
  // Skips the first quarter second, leaving the start of the tone out of the measurement.
  const std::vector<double> left = wav.LeftFrom(rate / 4);
  const double hz = 1500000.0 / (16 * kTonePeriod);
  // Half the transform length used in the driver test makes the frequency bins twice as wide, and
  // the tolerance is doubled to match, to about 4.4 Hz.
  EXPECT_NEAR(sigtest::PeakFrequency(left, rate, 16384, 50.0), hz, hz * 0.01);
  fs::remove_all(dir);
}

}  // namespace
