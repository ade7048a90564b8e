#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "tests/support/sanitizer_build.h"
#include "tests/tools/render/render_run.h"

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

  const mirl_test::WavFile wav = mirl_test::read_wav(out.string());
  ASSERT_GT(wav.bytes, 44u);
  EXPECT_EQ(wav.riff, "RIFF");
  const uint32_t rate = wav.rate;
  ASSERT_GT(rate, 0u);
  EXPECT_EQ(wav.bytes, 44u + 4u * rate);  // one second of stereo frames

  const std::vector<double> left = wav.LeftFrom(rate / 2);  // the second half
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_NEAR(sigtest::Frequency(left, rate), 440.0, 4.4);
  fs::remove(out);
}

// The renderer as a child process: the demo title's tone for `seconds`
// into out, optionally under a file size limit or into a descriptor.
class RenderRun : public rendertest::RenderProcess {
 public:
  RenderRun(const std::string& out, double seconds, rlim_t file_limit = RLIM_INFINITY, int stdout_fd = -1)
      : rendertest::RenderProcess({.args = {"--dir", std::string(MIRL_FIXTURES_DIR) + "/cps1", "--archive",
                                            "cps1demo", "--family", "capcom", "--type", "cps1", "--rom",
                                            "code:0:sound.bin", "--rom", "pcm:0:phrases.bin", "--code", "0x10",
                                            "--seconds", std::to_string(seconds), "--out", out},
                                   .stdout_fd = stdout_fd,
                                   .file_limit = file_limit}) {}
};

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Both size fields agree with the bytes after the header, the format fields
// are those of 16-bit stereo at the output rate.
void ExpectCompleteWav(const std::vector<uint8_t>& wav) {
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Le32(wav, 40) % 4, 0u);
  EXPECT_EQ(Le32(wav, 16), 16u);
  EXPECT_EQ(Le32(wav, 20), 0x00020001u);  // PCM, 2 channels
  EXPECT_GT(Le32(wav, 24), 0u);
  EXPECT_EQ(Le32(wav, 28), 4 * Le32(wav, 24));
  EXPECT_EQ(Le32(wav, 32), 0x00100004u);  // block alignment 4, 16 bits
}

fs::path TempWav(const char* name) {
  return fs::temp_directory_path() / ("mirl_render_" + std::string(name) + "_" + std::to_string(::getpid()) + ".wav");
}

TEST(RenderTool, StopSignalHalfWayLeavesACompleteWav) {
  for (int signo : {SIGINT, SIGTERM}) {
    const fs::path out = TempWav("signal");
    RenderRun run(out.string(), 600);
    ASSERT_GT(run.pid(), 0);
    // Wait until some audio is on disk, then stop the render.
    auto size = [&out] {
      std::error_code ec;
      const uintmax_t n = fs::file_size(out, ec);
      return ec ? 0 : n;
    };
    for (int i = 0; i < 3000 && size() < 44 + 16384; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(run.pid(), signo);
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo) << "signal " << signo << ", status " << status;
    const std::vector<uint8_t> wav = ReadAll(out);
    ExpectCompleteWav(wav);
    EXPECT_GE(wav.size(), 44u + 16384u);
    EXPECT_LT(wav.size(), 44u + 600u * 4 * 44100);
    // It says so, with the length the file holds.
    char held[64];
    std::snprintf(held, sizeof held, "%.3f s", (wav.size() - 44) / (4.0 * 44100));
    const std::string said = std::string("mirl-render: stopped by ") + (signo == SIGINT ? "SIGINT" : "SIGTERM") +
                             "; " + out.string() + " holds the first " + held;
    EXPECT_NE(run.Errors().find(said), std::string::npos) << run.Errors();
    fs::remove(out);
  }
}

// A render that cannot reach its next block (here: a write into a pipe that
// nobody reads any more) still ends by the signal, soon, and says so.
TEST(RenderTool, StopSignalEndsARenderStuckInAWrite) {
  if (mirl_test::kThreadSanitizer)
    GTEST_SKIP() << "ThreadSanitizer holds the signal back while the renderer is blocked in its write";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  RenderRun run("/dev/stdout", 600, RLIM_INFINITY, fds[1]);
  ::close(fds[1]);
  // Some audio arrives; then the pipe is left to fill up (to less than one
  // block of room), which blocks the renderer's next write.
  std::vector<uint8_t> chunk(4096);
  ASSERT_GT(::read(fds[0], chunk.data(), chunk.size()), 0);
  const int capacity = ::fcntl(fds[0], F_GETPIPE_SZ);
  int queued = 0;
  const int full = capacity - 4096;
  for (int i = 0; i < 6000 && queued < full; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::ioctl(fds[0], FIONREAD, &queued), 0);
  }
  ASSERT_GE(queued, full) << "the renderer did not fill the pipe";
  ::kill(run.pid(), SIGTERM);
  const bool ended = run.WaitUpTo(60000);
  ::close(fds[0]);
  ASSERT_TRUE(ended) << "the renderer did not end after SIGTERM";
  const int status = run.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_NE(run.Errors().find("mirl-render: stopped by SIGTERM"), std::string::npos) << run.Errors();
}

// What a full disk leaves: an error message, status 1 and a WAV whose header
// matches the part that reached the disk.
void ExpectReportedFullDisk(RenderRun& run, const fs::path& out, size_t room, const char* reason) {
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string errors = run.Errors();
  EXPECT_NE(errors.find("writing " + out.string() + " failed"), std::string::npos) << errors;
  EXPECT_NE(errors.find(reason), std::string::npos) << errors;
  const std::vector<uint8_t> wav = ReadAll(out);
  ExpectCompleteWav(wav);
  EXPECT_GT(wav.size(), room / 2);
  EXPECT_LE(wav.size(), room);
}

TEST(RenderTool, FileSizeLimitIsReportedAsAWriteError) {
  const fs::path out = TempWav("limit");
  constexpr size_t kRoom = 100000;  // about half a second
  RenderRun run(out.string(), 5, kRoom);
  ExpectReportedFullDisk(run, out, kRoom, "File too large");
  fs::remove(out);
}

TEST(RenderTool, FullDiskIsReportedAndTheWavMatchesWhatWasWritten) {
  const fs::path dir = fs::temp_directory_path() / ("mirl_render_tmpfs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  constexpr size_t kRoom = 256 * 1024;
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
    fs::remove(dir);
    GTEST_SKIP() << "no small file system could be mounted here (" << std::strerror(errno) << ")";
  }
  const fs::path out = dir / "full.wav";
  {
    RenderRun run(out.string(), 5);
    ExpectReportedFullDisk(run, out, kRoom, "No space left on device");
  }
  ::umount2(dir.c_str(), MNT_DETACH);
  fs::remove_all(dir);
}

TEST(RenderTool, PipeOutputGetsAStreamingHeader) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  RenderRun run("/dev/stdout", 0.5, RLIM_INFINITY, fds[1]);
  ::close(fds[1]);
  std::vector<uint8_t> wav;
  uint8_t chunk[65536];
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) wav.insert(wav.end(), chunk, chunk + n);
  ::close(fds[0]);
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Errors();
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(Le32(wav, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(wav, 40), 0xFFFFFFFFu);
  const uint32_t rate = Le32(wav, 24);
  EXPECT_EQ(Le32(wav, 28), 4 * rate);
  EXPECT_EQ(wav.size(), 44u + 4u * (rate / 2));
}

}  // namespace
