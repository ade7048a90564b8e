// The server's entry points: InitializeServer, and the two functions of the
// server table (TerminateServer, WaitClient).
#include <chrono>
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

int32_t TerminateServer() {
  HubProcess& hub = hub_process();
  CommandBlock* block = hub.block;
  if (!block || !hub.server_semaphore.is_open()) {
    hub_message(kTerminateFailed);
    return 0;
  }
  // A client that ends, even by a crash, lets go of its mark: the wait ends
  // then too.
  if (hub_client_attached(hub)) {
    hub_message(kClientWorking);
    while (hub_client_attached(hub)) poll_pause();
  }
  word_store(block->server_table, 0);
  command_store(*block, hub::kTerminate);
  {
    plat::NamedSemaphore wake;
    if (!wake.open(hub.names.server_semaphore) || !wake.release()) return 0;
  }
  while (command_load(*block) != 0) poll_pause();
  hub.server_semaphore.close();
  plat::NamedSemaphore::remove(hub.names.server_semaphore);
  word_store(block->server_word, 0);
  // No client is attached now: the block's name goes too, and the next
  // server starts on a fresh one, as a library's data section is fresh once
  // no process has it loaded.
  plat::SharedMemory::remove(hub.names.block);
  hub.server_mark.release();
  return 1;
}

int32_t WaitClient() {
  HubProcess& hub = hub_process();
  if (!hub.server_semaphore.is_open()) {
    hub_message(kWaitFailed);
    return 0;
  }
  return hub.server_semaphore.wait() ? 1 : 0;
}

}  // namespace

void hub_fill_server_table(ServerTable& table) { table = {&TerminateServer, &WaitClient}; }

extern "C" int32_t InitializeServer(void** out) {
  HubProcess& hub = hub_process();
  const bool serving = hub.server_semaphore.is_open();
  // One live server per block: the mark stays with the first. A new server
  // maps the block by its name afresh.
  if (!out || !hub.server_mark.try_acquire(hub.names.server_mark) || (!serving && !hub_map_block(hub)) ||
      (!serving && !hub.server_semaphore.create(hub.names.server_semaphore, 1))) {
    if (!serving) hub.server_mark.release();
    hub_message(kInitializeFailed);
    return 0;
  }
  CommandBlock* block = hub.block;
  command_store(*block, hub::kIdle);
  // A semaphore left behind by a server that ended may stand at 0: the first
  // wait returns at once all the same.
  hub.server_semaphore.release();
  word_store(block->server_word, 1);
  word_store(block->server_table, reinterpret_cast<uintptr_t>(&hub.server_table));
  *out = &block->command;
  return 1;
}
