// The server's entry points: InitializeServer, and the two functions of the
// server table (TerminateServer, WaitClient).
#include <chrono>
#include <cstdio>
#include <thread>

#include "cmdlib/hub_process.h"

namespace {

constexpr const char* kInitializeFailed =
    "Fatal Error!! @ InitializeServer\nInitializeServer処理中に致命的なエラーが発生しました。";
constexpr const char* kTerminateFailed =
    "Fatal Error!! @ TerminateServer\nTerminateServer処理中に致命的なエラーが発生しました。";
constexpr const char* kWaitFailed = "Fatal Error!! @ WaitClient\nWaitClinet処理中に致命的なエラーが発生しました。";
constexpr const char* kClientWorking =
    "A kind of a client is working. Please terminate it previously and then push [OK].\n"
    "クライアントが動作中です。先にそちらを終了させてから[OK]を押してください。";

void poll_pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Polls every 1 ms until done answers true; false after ms milliseconds.
template <typename Done>
bool poll_until(Done done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    poll_pause();
  }
  return true;
}

int32_t TerminateServer() {
  HubProcess& hub = hub_process();
  CommandBlock* block = hub.block;
  if (!block || !hub.server_semaphore.is_open() || hub.abandoned) {
    hub_message(kTerminateFailed);
    return 0;
  }
  // A client that ends, even by a crash, lets go of its mark: the wait ends
  // then too. One that stays attached is not waited for past the bound.
  if (hub_client_attached(hub)) {
    hub_message(kClientWorking);
    if (!poll_until([&] { return !hub_client_attached(hub); }, kClientLeaveMs))
      std::fprintf(stderr, "mirl: the command client stayed attached for %d s; the command server ends without it\n",
                   kClientLeaveMs / 1000);
  }
  word_store(block->server_table, 0);
  hub.terminating = true;
  command_store(*block, hub::kTerminate);
  // This server's own handle: the semaphore its command loop waits on, even
  // if the name has been removed or made anew since. Taken: the word is 0
  // and the loop waits no more.
  const bool woken = hub.server_semaphore.release();
  const bool taken =
      woken && poll_until([&] { return command_load(*block) == 0 && hub.waiting.load() == 0; }, kTerminateTakenMs);
  if (woken && !taken)
    std::fprintf(stderr, "mirl: the command thread did not take the terminate command within %d s; the command "
                 "server ends without it\n", kTerminateTakenMs / 1000);
  // The names go only while they name what this server opened. No client is
  // attached now: the block's name goes too, and the next server starts on a
  // fresh one, as a library's data section is fresh once no process has it
  // loaded.
  hub.server_semaphore.remove_opened();
  hub.memory.remove_mapped();
  word_store(block->server_word, 0);
  if (taken) {
    hub.server_semaphore.close();
    hub.ended = true;
  } else {
    // The loop may still come back to the block and wait on the semaphore.
    hub.abandoned = true;
  }
  hub.server_mark.release();
  return taken ? 1 : 0;
}

int32_t WaitClient() {
  HubProcess& hub = hub_process();
  // Counted before TerminateServer is looked for, so that it never closes
  // the semaphore under a wait that has begun.
  hub.waiting.fetch_add(1);
  int32_t woken = 0;
  if (hub.terminating.load()) {
    // The loop takes a pending command 1 without a wait, and then ends.
    woken = hub.block && command_load(*hub.block) == hub::kTerminate ? 1 : 0;
    if (!woken && hub.ended.load()) hub_message(kWaitFailed);
  } else if (!hub.server_semaphore.is_open()) {
    hub_message(kWaitFailed);
  } else {
    woken = hub.server_semaphore.wait() ? 1 : 0;
  }
  hub.waiting.fetch_sub(1);
  return woken;
}

}  // namespace

void hub_fill_server_table(ServerTable& table) { table = {&TerminateServer, &WaitClient}; }

extern "C" int32_t InitializeServer(void** out) {
  HubProcess& hub = hub_process();
  const bool serving = hub.server_semaphore.is_open();
  // One live server per block: the mark stays with the first. A new server
  // maps the block by its name afresh; a process whose last server was left
  // behind by its command loop serves no more.
  if (!out || hub.abandoned || !hub.server_mark.try_acquire(hub.names.server_mark) ||
      (!serving && !hub_map_block(hub)) || (!serving && !hub.server_semaphore.create(hub.names.server_semaphore, 1))) {
    if (!serving) hub.server_mark.release();
    hub_message(kInitializeFailed);
    return 0;
  }
  CommandBlock* block = hub.block;
  hub.terminating = false;
  hub.ended = false;
  command_store(*block, hub::kIdle);
  // A semaphore left behind by a server that ended may stand at 0: the first
  // wait returns at once all the same.
  hub.server_semaphore.release();
  word_store(block->server_word, 1);
  word_store(block->server_table, reinterpret_cast<uintptr_t>(&hub.server_table));
  *out = &block->command;
  return 1;
}
