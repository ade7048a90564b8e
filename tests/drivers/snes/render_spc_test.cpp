// The command-line renderer plays an SPC title from a 7z archive through the
// program's own start-up: the stand-in SNES sound library reached on the
// library path, as a user's installed library would be, and no library at
// all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"
#include "tests/support/audio_capture.h"
#include "tests/support/sevenzip_writer.h"

namespace {

namespace fs = std::filesystem;

using Wav = mirl_test::WavFile;

// Renders code 2 of a title whose "data" items 1 and 2 name two snapshots.
Wav RenderCodeTwo(const TempDir& dir, const std::string& library_path) {
  const std::string out = dir.file("out.wav");
  // From the archive's folder: the library is looked for in the current
  // directory too, and the test's own folder holds the stand-in.
  std::string command = "cd " + dir.dir() + " && ";
  if (!library_path.empty()) command += "LD_LIBRARY_PATH=" + library_path + " ";
  command += std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + dir.dir() +
             " --archive spcset --family snes --type spc --rom data:1:one.spc --rom data:2:two.spc" +
             " --code 2 --seconds 0.5 --out " + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return mirl_test::read_wav(out);
}

TEST(RenderSpc, CodeTwoPlaysTheSecondSnapshotAndNoLibraryIsSilent) {
  TempDir dir;
  ASSERT_TRUE(mirl_test::write_7z(dir.file("spcset.7z"),
                                  {{"one.spc", snesfake::Snapshot(0x0080)}, {"two.spc", snesfake::Snapshot(0x0100)}}));

  const Wav played = RenderCodeTwo(dir, fs::path(SNESAPU_FAKE_PATH).parent_path().string());
  ASSERT_GT(played.rate, 0u);
  ASSERT_GT(played.left.size(), 8192u);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(played.left, played.rate, 8192), snesfake::ToneHz(0x0100)), 0.0,
              5.0);

  const Wav silent = RenderCodeTwo(dir, "");
  ASSERT_EQ(silent.left.size(), played.left.size());
  EXPECT_EQ(sigtest::PeakToPeak(silent.left), 0.0);
}

}  // namespace
