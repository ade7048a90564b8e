#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sound/chips/signal.h"

namespace {

namespace fs = std::filesystem;

// Runs the command-line renderer on the demo archive of the fixtures and
// reads the WAV back: 16-bit stereo at the header's rate.
TEST(RenderTool, WritesTheToneOfCodeTenIntoAWav) {
  const fs::path out = fs::temp_directory_path() / ("mirl_render_" + std::to_string(::getpid()) + ".wav");
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " +
                              MIRL_FIXTURES_DIR + "/cps1 --archive cps1demo --family capcom --type cps1" +
                              " --rom code:0:sound.bin --rom pcm:0:phrases.bin --code 0x10 --seconds 1 --out " +
                              out.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream in(out, std::ios::binary);
  const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  uint32_t rate = 0;
  std::memcpy(&rate, wav.data() + 24, 4);
  ASSERT_GT(rate, 0u);
  EXPECT_EQ(wav.size(), 44u + 4u * rate);  // one second of stereo frames

  std::vector<double> left;
  for (size_t i = 44 + 4 * (rate / 2); i + 4 <= wav.size(); i += 4) {  // the second half
    int16_t s;
    std::memcpy(&s, wav.data() + i, 2);
    left.push_back(s);
  }
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_NEAR(sigtest::Frequency(left, rate), 440.0, 4.4);
  fs::remove(out);
}

TEST(RenderTool, ReportsAMissingArchive) {
  const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " +
                              MIRL_FIXTURES_DIR + "/cps1 --archive nosuch --family capcom --type cps1" +
                              " --rom code:0:sound.bin --code 0x10 --seconds 1 --out /dev/null 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
