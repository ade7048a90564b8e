// The command-line renderer plays an SPC title from a 7z archive through the
// program's own start-up: the stand-in SNES sound library reached on the
// library path, as a user's installed library would be; without it, or with
// a code it cannot start, it fails with the reason.
#include <gtest/gtest.h>
#include <sys/wait.h>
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

struct RenderRun {
  int status;          // the exit status (-1: the renderer did not exit)
  std::string errors;  // its standard error
  bool wrote;          // a WAV was left behind
  Wav wav;
};

// Renders `code` of a title whose "data" items 1 and 2 name one.spc and
// two.spc, with the library found on `library_path` (empty: none).
RenderRun Render(const TempDir& dir, const std::string& library_path, int code) {
  const std::string out = dir.file("out.wav");
  fs::remove(out);
  // From the archive's folder: the library is looked for in the current
  // directory too, and the test's own folder holds the stand-in.
  std::string command = "cd " + dir.dir() + " && ";
  if (!library_path.empty()) command += "LD_LIBRARY_PATH=" + library_path + " ";
  command += std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render --dir " + dir.dir() +
             " --archive spcset --family snes --type spc --rom data:1:one.spc --rom data:2:two.spc" +
             " --code " + std::to_string(code) + " --seconds 0.5 --out " + out + " 2>" + dir.file("err.txt");
  const int status = std::system(command.c_str());
  RenderRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("err.txt"), fs::exists(out), {}};
  if (run.wrote) run.wav = mirl_test::read_wav(out);
  return run;
}

std::string StandIn() { return fs::path(SNESAPU_FAKE_PATH).parent_path().string(); }

TEST(RenderSpc, CodeTwoPlaysTheSecondSnapshot) {
  TempDir dir;
  ASSERT_TRUE(mirl_test::write_7z(dir.file("spcset.7z"),
                                  {{"one.spc", snesfake::Snapshot(0x0080)}, {"two.spc", snesfake::Snapshot(0x0100)}}));
  const RenderRun played = Render(dir, StandIn(), 2);
  EXPECT_EQ(played.status, 0) << played.errors;
  ASSERT_GT(played.wav.rate, 0u);
  ASSERT_GT(played.wav.left.size(), 8192u);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(played.wav.left, played.wav.rate, 8192), snesfake::ToneHz(0x0100)),
              0.0, 5.0);
}

// What would be silence is an error: status 1, the reason on standard error
// and no WAV.
TEST(RenderSpc, NoLibraryABadSnapshotOrACodeWithoutDataIsAnError) {
  TempDir dir;
  std::string noise(snesfake::kSpcFileSize, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 131 + (i >> 7));
  ASSERT_TRUE(mirl_test::write_7z(dir.file("spcset.7z"), {{"one.spc", snesfake::Snapshot(0x0080)}, {"two.spc", noise}}));
  const struct {
    const char* name;
    bool library;
    int code;
    std::vector<std::string> reason;  // each must appear
  } cases[] = {
      {"no library", false, 1, {"Dll load error: SNESAPU.DLL", "snesapu_dll"}},
      {"not a snapshot", true, 2, {"Invalid file format: two.spc"}},
      {"no data item", true, 3, {"No SPC data for code 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderRun run = Render(dir, c.library ? StandIn() : std::string(), c.code);
    EXPECT_EQ(run.status, 1);
    for (const std::string& part : c.reason) EXPECT_NE(run.errors.find(part), std::string::npos) << run.errors;
    EXPECT_FALSE(run.wrote);
  }
}

}  // namespace
