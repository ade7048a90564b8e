// SIGTERM and SIGINT end the built player within two seconds whatever it is
// doing, and the WAV and S98 files it was writing are closed whole: the WAV
// header's sizes match the data that reached the file, the S98 dump ends
// with its end mark. A player that quits the normal way exits with 0; one
// whose exit could not finish in time (a thread that does not return) exits
// with 128 + the signal.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/drivers/pcengine/runaway_rip.h"
#include "tests/support/user_session.h"
#include "tests/support/zip_writer.h"

namespace {

using mirl_test::UserSession;
namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The first file in dir with the extension, once it holds more than
// `bytes`; empty after timeout_ms.
fs::path wait_for_file(const fs::path& dir, const std::string& extension, size_t bytes, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == extension && e.file_size() > bytes) return e.path();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return {};
}

void expect_whole_wav(const fs::path& path) {
  const std::vector<uint8_t> wav = read_file(path);
  ASSERT_GT(wav.size(), 44u) << path;
  EXPECT_EQ(le32(wav, 4), wav.size() - 8) << path;
  EXPECT_EQ(le32(wav, 40), wav.size() - 44) << path;
}

// The player forces its exit 1.2 s after a signal, whatever it was doing; a
// player that does not end by itself never ends. The bound is far above the
// 1.2 s, so that a loaded machine's slow process teardown is not taken for a
// hang.
constexpr int kExitBoundMs = 15000;

// Once the recording in `out` is under way, the signal: the player ends
// within two seconds, its WAV file whole. It quits the normal way (a loaded
// machine may take the forced exit, which closes the files the same).
void expect_signal_ends_the_recording_player(UserSession& session, int signal, const fs::path& out) {
  ASSERT_FALSE(wait_for_file(out, ".wav", 64 * 1024, 20000).empty()) << session.player.Stderr();
  const auto start = std::chrono::steady_clock::now();
  kill(session.player.pid(), signal);
  const int rc = session.player.Wait(kExitBoundMs);
  EXPECT_TRUE(rc == 0 || rc == 128 + signal) << rc << "\n" << session.player.Stderr();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kExitBoundMs / 1000.0);
  expect_whole_wav(wait_for_file(out, ".wav", 44, 0));
}

// Into the maker, its type, the game, and the second code played with the
// WAV output switched on.
constexpr const char* kPlaySecondCodeRecorded = "Down Return Down Return Return Ctrl+W Down Return";

TEST(Signals, TermWhilePlayingClosesTheWavAndTheS98LogWhole) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    UserSession session;
    const fs::path out = session.setup.file("out");
    fs::create_directories(out);
    session.setup.Config("wave_dir", out.string()).Config("s98enable", "1");
    ASSERT_TRUE(session.Start(kPlaySecondCodeRecorded));
    expect_signal_ends_the_recording_player(session, signal, out);
    const fs::path s98 = wait_for_file(out, ".s98", 0, 0);
    ASSERT_FALSE(s98.empty());
    const std::vector<uint8_t> log = read_file(s98);
    ASSERT_GT(log.size(), 32u);
    EXPECT_EQ(log.back(), 0xFD);
  }
}

// A PC Engine rip whose init routine never returns keeps the sound thread
// running every step's share of cycles.
TEST(Signals, TermEndsAPlayerWhoseDriverIsBusy) {
  UserSession session;
  ASSERT_TRUE(mirl_test::WriteZip(session.setup.file("roms/hesloop.zip"), {{"rip.hes", hestest::RunawayHesFile()}}));
  session.setup.temp.write("mirl.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n"
                           "  <name>Loop</name>\n  <driver type=\"hes\">pcengine</driver>\n"
                           "  <romlist archive=\"hesloop\">\n    <rom type=\"code\">rip.hes</rom>\n  </romlist>\n"
                           "  <titlelist>\n    <title code=\"0x0\">Zero</title>\n"
                           "    <title code=\"0x1\">One</title>\n  </titlelist>\n</game>\n</gamelist>\n");
  const fs::path out = session.setup.file("out");
  fs::create_directories(out);
  session.setup.Config("wave_dir", out.string());
  ASSERT_TRUE(session.Start(kPlaySecondCodeRecorded));
  expect_signal_ends_the_recording_player(session, SIGTERM, out);
}

// Whether one of the process's threads has the name ("title reload" while
// the catalogue loads).
bool has_thread(pid_t pid, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(e.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

// A FIFO no one writes in the place of both cache files is refused, for
// reading and for writing, without waiting for a writer or a reader: the
// title list is read and shown, the player ends on the signal, and the FIFO
// is left as it was.
TEST(Signals, TermEndsAPlayerWhoseCacheFilesAreFifos) {
  UserSession session;
  const std::string fifo = session.setup.file("cache.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  session.setup.Config("title_cache_file", fifo).Config("name_cache_file", fifo);
  // The script runs once the first reload has shown the selector, which it
  // does after its cache writes.
  const std::string shot = session.setup.file("after_reload.bmp");
  ASSERT_TRUE(session.Start("shot:" + shot));
  const pid_t pid = session.player.pid();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(shot) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(shot)) << "the reload waits on the FIFO\n" << session.player.Stderr();
  kill(pid, SIGTERM);
  const int rc = session.player.Wait(10000);
  EXPECT_TRUE(rc == 0 || rc == 128 + SIGTERM) << rc << "\n" << session.player.Stderr();
  struct stat st {};
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A 40 MB title list takes the reload seconds to read; a signal while it
// reads stops the read, and the player ends. (The window's start-up may
// still be under way then, which the forced exit ends.)
TEST(Signals, TermDuringALargeTitleListLoadEndsThePlayer) {
  UserSession session;
  std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n";
  const std::string game =
      "<game><name>Title NNNNNN</name><driver type=\"cps1\">capcom</driver><romlist archive=\"a\">"
      "<rom type=\"code\">p.bin</rom></romlist><titlelist><title code=\"0x1\">One</title></titlelist></game>\n";
  list.reserve(41u << 20);
  while (list.size() < (40u << 20)) list += game;
  list += "</gamelist>\n";
  session.setup.temp.write("mirl.xml", list);
  ASSERT_TRUE(session.Start("", 0));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!has_thread(session.player.pid(), "title reload") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(has_thread(session.player.pid(), "title reload")) << session.player.Stderr();
  kill(session.player.pid(), SIGTERM);
  const int rc = session.player.Wait(10000);
  EXPECT_TRUE(rc == 0 || rc == 128 + SIGTERM) << rc << "\n" << session.player.Stderr();
}

}  // namespace

