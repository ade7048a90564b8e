// The real command library for the tests: loaded by its path, on the test
// program's own block (MIRL_HUB_NAME, set by the tests' main), with a
// stand-in for the player's command loop in this process or in a forked one.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cmdlib/command_block.h"
#include "cmdlib/hub_names.h"
#include "platform/library.h"
#include "platform/shared_memory.h"

namespace hub_test {

// The library's entry points.
struct Hub {
  plat::Library lib{MIRL_HUB_PATH};
  HubVersionFn version = lib.function<HubVersionFn>("Version");
  HubVersionFn mirl_version = lib.function<HubVersionFn>("MirlVersion");
  HubInitializeServerFn initialize_server = lib.function<HubInitializeServerFn>("InitializeServer");
  HubInitializeClientFn initialize_client = lib.function<HubInitializeClientFn>("InitializeClient");

  // InitializeServer: the block, or null when it answered 0.
  CommandBlock* Serve() {
    void* word = nullptr;
    return initialize_server(&word) ? command_block_of(word) : nullptr;
  }
  static const ServerTable& Table(CommandBlock* block) {
    return *reinterpret_cast<const ServerTable*>(word_load(block->server_table));
  }
  // InitializeClient: the table (null when another client holds the block).
  const ClientTable* Attach(int32_t* answer = nullptr) {
    void* table = reinterpret_cast<void*>(1);
    const int32_t a = initialize_client(&table);
    if (answer) *answer = a;
    return a ? static_cast<const ClientTable*>(table) : nullptr;
  }
};

// A second mapping of the block by its name, as another process sees it.
struct BlockView {
  plat::SharedMemory memory;
  BlockView() { memory.open(hub_names().block, sizeof(CommandBlock)); }
  CommandBlock& block() { return *static_cast<CommandBlock*>(memory.data()); }
  const uint8_t* bytes() { return static_cast<const uint8_t*>(memory.data()); }
};

// The player's command loop in a thread of this process: records every
// command it takes and answers `answer` for it.
class ServerLoop {
 public:
  explicit ServerLoop(CommandBlock* block) : block_(block), table_(Hub::Table(block)) {
    thread_ = std::thread([this] {
      while (table_.WaitClient()) {
        const int32_t command = command_load(*block_);
        if (command == 0) continue;
        {
          std::lock_guard<std::mutex> guard(mutex_);
          seen_.push_back(*block_);
        }
        if (command != hub::kTerminate) block_->result = answer;
        command_clear(*block_, command);
        if (command == hub::kTerminate) break;
      }
      ended = true;
    });
  }
  ~ServerLoop() {
    if (thread_.joinable()) thread_.join();
  }
  std::vector<CommandBlock> Seen() {
    std::lock_guard<std::mutex> guard(mutex_);
    return seen_;
  }
  void Join() { thread_.join(); }

  std::atomic<int32_t> answer{1};
  std::atomic<bool> ended{false};

 private:
  CommandBlock* block_;
  const ServerTable& table_;
  std::mutex mutex_;
  std::vector<CommandBlock> seen_;
  std::thread thread_;
};

// A process forked from this one that runs `body`, tells this one whether
// it answered true (Ready), then runs `then` and waits until it is killed.
// What the body opens must outlive it (the library stays loaded: `new Hub`).
class Child {
 public:
  explicit Child(const std::function<bool()>& body, const std::function<void()>& then = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const char ok = body() ? 1 : 0;
      if (write(fds[1], &ok, 1) != 1) _exit(2);
      close(fds[1]);
      if (ok && then) then();
      for (;;) pause();
    }
    close(fds[1]);
    char ok = 0;
    ready_ = read(fds[0], &ok, 1) == 1 && ok == 1;
    close(fds[0]);
  }
  ~Child() { Kill(); }
  bool Ready() const { return ready_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A player stand-in in a forked process: it serves the block and sends a copy
// of the block for every command it takes down a pipe, answering `result`.
// Fork it before this process loads the library.
class ForkedServer {
 public:
  explicit ForkedServer(int32_t result = 1) {
    int commands[2];
    if (pipe(commands) != 0) return;
    CommandBlock* block = nullptr;  // set in the child
    child_ = std::make_unique<Child>([&] { return (block = (new Hub)->Serve()) != nullptr; },
                                     [&] {
                                       close(commands[0]);
                                       const ServerTable& table = Hub::Table(block);
                                       while (table.WaitClient()) {
                                         const int32_t command = command_load(*block);
                                         if (command == 0) continue;
                                         if (write(commands[1], block, sizeof *block) != sizeof *block) _exit(3);
                                         block->result = result;
                                         command_clear(*block, command);
                                       }
                                       _exit(0);
                                     });
    close(commands[1]);
    commands_ = commands[0];
  }
  ~ForkedServer() {
    child_.reset();
    if (commands_ >= 0) close(commands_);
  }
  bool Ready() const { return child_ && child_->Ready(); }
  // The block as the server found it with the next command; none when no
  // command came within timeout_ms.
  std::optional<CommandBlock> Next(int timeout_ms = 0) {
    pollfd p{commands_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1 || !(p.revents & POLLIN)) return std::nullopt;
    CommandBlock block{};
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&block);
    while (got < sizeof block) {
      const ssize_t n = read(commands_, bytes + got, sizeof block - got);
      if (n <= 0) return std::nullopt;
      got += static_cast<size_t>(n);
    }
    return block;
  }

 private:
  std::unique_ptr<Child> child_;
  int commands_ = -1;
};

// Standard error of this process, gathered into a file while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    char pattern[] = "/tmp/mirl-stderr-XXXXXX";
    fd_ = mkstemp(pattern);
    path_ = pattern;
    dup2(fd_, 2);
  }
  ~StderrCapture() {
    Stop();
    unlink(path_.c_str());
  }
  std::string Text() {
    std::fflush(stderr);
    std::string text;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd_, buf, sizeof buf, at)) > 0) {
      text.append(buf, static_cast<size_t>(n));
      at += n;
    }
    return text;
  }
  void Stop() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }

 private:
  int saved_ = -1;
  int fd_ = -1;
  std::string path_;
};

// Waits for pred, up to half a minute: a bound for a test that fails, long
// enough for a player to start on a loaded machine.
template <typename Pred>
bool eventually(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

// Removes the block's named objects after each test.
class HubTest : public ::testing::Test {
 protected:
  void SetUp() override { hub_remove_objects(hub_names()); }
  void TearDown() override { hub_remove_objects(hub_names()); }
};

}  // namespace hub_test
