#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A wrong command line names what is wrong and the range of a bad value,
// then gives the usage; it ends with status 2 and writes nothing. So does an
// option that the driver neither lists nor reads: misspelt, it would render
// at the driver's default without a word.
TEST(RenderTool, AWrongCommandLineNamesTheFaultAndTheRange) {
  const fs::path out = TempWav("wrong");
  const std::vector<std::string> title = {"--dir", std::string(MIRL_FIXTURES_DIR) + "/cps1", "--archive", "cps1demo",
                                          "--family", "capcom", "--type", "cps1", "--rom", "code:0:sound.bin"};
  const struct {
    std::vector<std::string> args;  // after the title
    const char* said;
  } cases[] = {
      {{"--code", "0x10", "--seconds", "abc"}, "bad --seconds abc: give a length above 0 and at most 3600"},
      {{"--code", "0x10", "--seconds", "0"}, "bad --seconds 0: give a length above 0 and at most 3600"},
      {{"--code", "0x10", "--seconds", "-3"}, "bad --seconds -3: give a length above 0 and at most 3600"},
      {{"--code", "0x10", "--seconds", "100000"}, "bad --seconds 100000: give a length above 0 and at most 3600"},
      {{"--code", "0x10", "--seconds", "inf"}, "bad --seconds inf"},
      {{"--code", "zz"}, "bad --code zz: give a number from 0 to 0x7FFFFFFF"},
      {{"--code", "0x80000000"}, "bad --code 0x80000000: give a number from 0 to 0x7FFFFFFF"},
      {{"--code", "1", "--option", "opm_mix=4294967296"},
       "bad --option opm_mix=4294967296: give NAME=VALUE, VALUE from -2147483648 to 2147483647"},
      {{"--code", "1", "--rom", "pcm:x:phrases.bin"}, "bad --rom pcm:x:phrases.bin: give REGION:OFFSET:FILE"},
      {{"--code", "1", "--nosuch", "1"}, "unknown flag --nosuch"},
      {{"--code"}, "--code needs a value"},
      {{"--seconds", "1"}, "missing --code N"},
      {{"--code", "1", "--option", "nosuch=1"},
       "unknown option nosuch for capcom/cps1, which reads opm_lpf_freq, opm_mix, pcm_lpf_freq, pcm_mix, "
       "romeo_ym2151_gain_fm, total_mix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> args = title;
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (std::find(args.begin(), args.end(), "--code") != args.end() && args.back() != "--code")
      args.insert(args.end(), {"--out", out.string()});
    rendertest::RenderProcess run({.args = args});
    EXPECT_EQ(run.ExitStatus(), 2);
    const std::string errors = run.Errors();
    EXPECT_NE(errors.find(std::string("mirl-render: ") + c.said), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(out));
  }
}

// --help gives the usage and a line for every flag on standard output, and
// ends with status 0.
TEST(RenderTool, HelpListsEveryFlag) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  rendertest::RenderProcess run({.args = {"--help"}, .stdout_fd = fds[1]});
  ::close(fds[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(run.ExitStatus(), 0);
  EXPECT_EQ(run.Errors(), "");
  EXPECT_EQ(text.rfind("usage: mirl-render", 0), 0u) << text;
  for (const char* flag : {"--ini FILE", "--dir DIR", "--archive NAME", "--family F", "--type T",
                           "--rom REGION:OFFSET:FILE", "--option NAME=VALUE", "--code N", "--seconds S",
                           "--out FILE.wav", "--help"})
    EXPECT_NE(text.find(std::string("\n  ") + flag), std::string::npos) << flag;
  EXPECT_NE(text.find("at most 3600"), std::string::npos);
  EXPECT_NE(text.find("mirl -list"), std::string::npos);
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
