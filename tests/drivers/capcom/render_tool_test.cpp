/*
 * Runs the command-line renderer as a separate process and judges it by what a user would see:
 * exit status, standard error and the bytes of the WAV. The first two tests go through a shell.
 * The others start a RenderRun, which forks the renderer with an optional file size limit or a
 * replaced standard output and collects its wait status once. They then read the output back and
 * check its header against the bytes present. Wait has to come before the error text and the WAV
 * are read, since until then the child may still be writing both.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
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

#include "tests/platform/temp_dir.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "tests/support/zip_writer.h"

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

  // The tone's onset falls in the skipped half. The tolerance of 4.4 Hz is 1% of 440.
  const std::vector<double> left = wav.LeftFrom(rate / 2);  // the second half
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_NEAR(sigtest::Frequency(left, rate), 440.0, 4.4);
  fs::remove(out);
}

// Every title that cannot play ends the render with status 1, its reason on
// standard error and no WAV: the strict CPS-1 board, which fails its own
// Open, and the lenient Karate Champ board, which opens without its files
// and would play silence.
TEST(RenderTool, ATitleThatCannotPlayIsAnErrorAndLeavesNoWav) {
  TempDir dir;
  const std::string code(256, '\0');
  ASSERT_TRUE(write_zip(dir.file("kc.zip"), {{"code.bin", code}}));
  ZipMember bad{"code.bin", code, 0};
  bad.raw = true;
  // Flipping one bit makes the stored checksum differ from the real one whatever its value.
  bad.raw_crc = crc_of(code) ^ 1;  // the data do not match the directory
  bad.raw_size = code.size();
  ASSERT_TRUE(write_zip(dir.file("kcbad.zip"), {bad}));
  const std::string cps1 = " --dir " + std::string(MIRL_FIXTURES_DIR) + "/cps1 --family capcom";
  const std::string kchamp = " --dir " + dir.dir() + " --family dataeast --type kchamp";
  const struct {
    std::string args;
    const char* reason;
  } cases[] = {
      {cps1 + " --type cps1 --archive nosuch --rom code:0:sound.bin", "Archive open error: nosuch"},
      {cps1 + " --type cps1 --archive cps1demo --rom code:0:missing.bin", "Archive not found: missing.bin"},
      {cps1 + " --type nosuch --archive cps1demo --rom code:0:sound.bin", "no driver for capcom/nosuch"},
      {kchamp + " --archive nosuch --rom code:0:code.bin", "Archive open error: nosuch"},
      {kchamp + " --archive kc --rom code:0:missing.bin", "Archive not found: missing.bin"},
      {kchamp + " --archive kcbad --rom code:0:code.bin", "File read error: code.bin"},
  };
  const std::string out = dir.file("out.wav");
  const std::string err = dir.file("err.txt");
  // The cases share both output paths. The shell's 2> truncates the error file each time, and the
  // WAV is removed at the end of a round so that a leftover cannot fail the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string command = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render" + c.args +
                                " --code 0x10 --seconds 1 --out " + out + " 2>" + err;
    // std::system returns a wait status, not the exit code, so it has to be unpacked before the
    // comparison with 1.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(dir.read("err.txt").find(c.reason), std::string::npos) << dir.read("err.txt");
    EXPECT_FALSE(fs::exists(out));
    fs::remove(out);
  }
}

// The renderer as a child process: the demo title's tone for `seconds`
// into out, optionally under a file size limit; stderr goes to a file.
class RenderRun {
 public:
  // The parent returns right after the fork, with the render running alongside the test. The child
  // sets up its limit and descriptors, then becomes the renderer; if that fails it exits with 127,
  // which no test accepts.
  RenderRun(const std::string& out, double seconds, rlim_t file_limit = RLIM_INFINITY, int stdout_fd = -1)
      : err_(fs::temp_directory_path() / ("mirl_render_err_" + std::to_string(::getpid()) + ".txt")) {
    const std::string binary = std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render";
    std::vector<std::string> args = {binary, "--dir", std::string(MIRL_FIXTURES_DIR) + "/cps1", "--archive", "cps1demo",
                                     "--family", "capcom", "--type", "cps1", "--rom", "code:0:sound.bin",
                                     "--rom", "pcm:0:phrases.bin", "--code", "0x10",
                                     "--seconds", std::to_string(seconds), "--out", out};
    pid_ = ::fork();
    // Also taken when fork fails: pid_ is then -1, Wait skips waitpid and returns the initial
    // status of -1.
    if (pid_ != 0) return;
    // Set after the fork, so the limit binds the child and not the test process. Crossing it also
    // raises SIGXFSZ, which kills a process by default; an exit with status 1 therefore needs a
    // renderer that survives the signal.
    if (file_limit != RLIM_INFINITY) {
      rlimit limit{file_limit, file_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (stdout_fd >= 0) ::dup2(stdout_fd, 1);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, 2);
    // These pointers lead into the strings of args, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  // Blocks until the child has ended, so no zombie stays behind and the error file is no longer in
  // use when it is removed.
  ~RenderRun() {
    Wait();
    fs::remove(err_);
  }
  pid_t pid() const { return pid_; }
  // The wait status.
  int Wait() {
    // A child can be reaped only once; later calls, the destructor's among them, return the stored
    // status.
    if (pid_ > 0 && !waited_) {
      ::waitpid(pid_, &status_, 0);
      waited_ = true;
    }
    return status_;
  }
  std::string Errors() const {
    std::ifstream in(err_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Named by the test's pid alone, so two RenderRuns alive at once would share this file.
  fs::path err_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool waited_ = false;
};

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Copies in host byte order, which equals the WAV's on a little-endian machine. The caller makes
// sure that four bytes exist at the offset.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Both size fields agree with the bytes after the header, the format fields
// are those of 16-bit stereo at the output rate.
void ExpectCompleteWav(const std::vector<uint8_t>& wav) {
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // For a file of 1044 bytes the data size is 1000 and the RIFF size 1036.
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
      // With an error code, a file not yet created counts as 0 bytes instead of throwing.
      std::error_code ec;
      const uintmax_t n = fs::file_size(out, ec);
      return ec ? 0 : n;
    };
    // Gives up after about 30 seconds. 16384 bytes are 4096 stereo frames.
    for (int i = 0; i < 3000 && size() < 44 + 16384; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(run.pid(), signo);
    const int status = run.Wait();
    // The process must die of the signal itself, not exit normally, yet have its header completed
    // first.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo) << "signal " << signo << ", status " << status;
    const std::vector<uint8_t> wav = ReadAll(out);
    ExpectCompleteWav(wav);
    EXPECT_GE(wav.size(), 44u + 16384u);
    EXPECT_LT(wav.size(), 44u + 600u * 4 * 44100);
    fs::remove(out);
  }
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
  // More than half the room shows that the failure came in mid-render, not at the first write.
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
  // Mounting needs privileges, so the test is skipped without them. The 256k equals kRoom.
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
    fs::remove(dir);
    GTEST_SKIP() << "no small file system could be mounted here (" << std::strerror(errno) << ")";
  }
  const fs::path out = dir / "full.wav";
  {
    // The inner scope ends the child before the file system is detached.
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
  // Reading ends when no write end is open, hence the parent closes its own first. It also comes
  // before Wait: at 44100 Hz half a second is 88200 bytes, more than a pipe usually holds, and an
  // undrained child would block.
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) wav.insert(wav.end(), chunk, chunk + n);
  ::close(fds[0]);
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Errors();
  ASSERT_GT(wav.size(), 44u);
  // A pipe cannot be rewound to fill in the sizes, so both fields hold the largest value.
  EXPECT_EQ(Le32(wav, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(wav, 40), 0xFFFFFFFFu);
  const uint32_t rate = Le32(wav, 24);
  EXPECT_EQ(Le32(wav, 28), 4 * rate);
  EXPECT_EQ(wav.size(), 44u + 4u * (rate / 2));
}

}  // namespace
