// A recording survives a process killed outright (SIGKILL, a crash, the
// power cord): the WAV file the player or the renderer leaves reads, with a
// standard WAV reader, as the audio it holds but for its last second or two,
// and the player's S98 log holds the register writes made before it.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/user_session.h"
#include "tests/tools/render/render_run.h"

namespace {

namespace fs = std::filesystem;
using mirl_test::UserSession;

constexpr uint64_t kRate = 44100;
constexpr uint64_t kSecond = kRate * 4;  // bytes of a second of 16-bit stereo

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// What a WAV reader makes of a file: its format and the frames it reads.
struct WavRead {
  bool ok = false;
  int channels = 0, width = 0, rate = 0;
  uint64_t frames = 0;      // the header's count
  uint64_t frames_read = 0;  // what reading them all gave
  std::string reader;
  std::string error;
};

// Python's wave module, the standard reader at hand; without Python, a
// strict reader of our own (the RIFF chunks in order, every size checked
// against the file).
WavRead read_wav(const fs::path& path) {
  WavRead r;
  const std::string command =
      "python3 -c 'import sys, wave\n"
      "w = wave.open(sys.argv[1], \"rb\")\n"
      "n = w.getnframes()\n"
      "d = w.readframes(n)\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n, len(d) // (w.getnchannels() * w.getsampwidth()))' '" +
      path.string() + "' 2>&1";
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    const int status = ::pclose(p);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 127) {
      r.reader = "python3 wave";
      std::istringstream in(out);
      r.ok = WEXITSTATUS(status) == 0 && (in >> r.channels >> r.width >> r.rate >> r.frames >> r.frames_read);
      if (!r.ok) r.error = out;
      return r;
    }
  }
  r.reader = "strict RIFF reader";
  const std::vector<uint8_t> b = read_file(path);
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || le32(b, 16) != 16 ||
      std::string(b.begin() + 36, b.begin() + 40) != "data" || le32(b, 4) != le32(b, 40) + 36 ||
      le32(b, 40) > b.size() - 44 || le32(b, 40) % 4 != 0) {
    r.error = "not a consistent RIFF WAVE file";
    return r;
  }
  r.ok = true;
  r.channels = b[22] | b[23] << 8;
  r.width = (b[34] | b[35] << 8) / 8;
  r.rate = static_cast<int>(le32(b, 24));
  r.frames = r.frames_read = le32(b, 40) / 4;
  return r;
}

// The killed process's file reads as 16-bit stereo at 44.1 kHz, every frame
// the header counts is there, and at most `behind` bytes of the audio on
// disk are left out of it.
void expect_reads_all_but_the_end(const fs::path& path, uint64_t behind) {
  const uint64_t on_disk = fs::file_size(path) - 44;
  const WavRead r = read_wav(path);
  ASSERT_TRUE(r.ok) << r.reader << ": " << r.error;
  EXPECT_EQ(r.channels, 2);
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.rate, static_cast<int>(kRate));
  EXPECT_EQ(r.frames_read, r.frames) << r.reader;
  EXPECT_GT(r.frames, 0u);
  EXPECT_LE(r.frames * 4, on_disk);
  EXPECT_GE(r.frames * 4 + behind, on_disk) << r.reader << ": " << r.frames << " frames of " << on_disk / 4;
}

// The first file in dir with the extension once it holds more than `bytes`;
// empty after timeout_ms.
fs::path wait_for_file(const fs::path& dir, const std::string& extension, uint64_t bytes, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == extension && e.file_size(ec) > bytes) return e.path();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return {};
}

// Into the maker, its type and the game (its driver opens the S98 log),
// then the second code played with the WAV output switched on.
constexpr const char* kRecordSecondCode = "Down Return Down Return Return Ctrl+W Down Return";

TEST(Killed, APlayersRecordingAndS98LogReadAsAllButTheirLastSecond) {
  UserSession session;
  const fs::path out = session.setup.file("out");
  fs::create_directories(out);
  session.setup.Config("wave_dir", out.string()).Config("s98enable", "1");
  ASSERT_TRUE(session.Start(kRecordSecondCode));
  // Three seconds of audio and more on disk.
  const fs::path wav = wait_for_file(out, ".wav", 44 + 3 * kSecond, 30000);
  ASSERT_FALSE(wav.empty()) << session.player.Stderr();
  ::kill(session.player.pid(), SIGKILL);
  EXPECT_EQ(session.player.Wait(15000), 128 + SIGKILL);
  // A second of audio, and the slice or two written since.
  expect_reads_all_but_the_end(wav, kSecond + kSecond / 4);

  // The log holds the tone's register writes, whole commands after its
  // header (the end mark was never written).
  const fs::path s98 = wait_for_file(out, ".s98", 0, 0);
  ASSERT_FALSE(s98.empty());
  const std::vector<uint8_t> log = read_file(s98);
  ASSERT_GT(log.size(), 32u);
  const uint32_t dump = le32(log, 20);
  EXPECT_GT(log.size(), dump + 3u) << "only the header reached the file";
  EXPECT_TRUE(log[dump] <= 0x7F || log[dump] >= 0xFE) << int(log[dump]);
}

// The renderer writes far faster than the clock: the header follows every
// second of audio, so a render killed half-way reads as all but its last
// second (and block).
TEST(Killed, ARendersWavReadsAsAllButItsLastSecond) {
  const fs::path out = fs::temp_directory_path() / ("mirl_killed_" + std::to_string(::getpid()) + ".wav");
  fs::remove(out);
  rendertest::RenderProcess run({.args = {"--dir", std::string(MIRL_FIXTURES_DIR) + "/cps1", "--archive", "cps1demo",
                                          "--family", "capcom", "--type", "cps1", "--rom", "code:0:sound.bin", "--rom",
                                          "pcm:0:phrases.bin", "--code", "0x10", "--seconds", "360", "--out",
                                          out.string()}});
  ASSERT_GT(run.pid(), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto size = [&out] {
    std::error_code ec;
    const uintmax_t n = fs::file_size(out, ec);
    return ec ? 0 : n;
  };
  while (std::chrono::steady_clock::now() < end && size() < 44 + 5 * kSecond)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(run.pid(), SIGKILL);
  const int status = run.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_GE(fs::file_size(out), 44 + 5 * kSecond);
  expect_reads_all_but_the_end(out, kSecond + 1024 * 4);
  fs::remove(out);
}

}  // namespace
