// A command library whose loop does not end when told to: TerminateServer
// answers at once, and WaitClient, after its first answer, waits until the
// test calls MirlTestRelease, then fails (which ends the loop).
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "cmdlib/command_block.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

CommandBlock g_block;
std::mutex g_mutex;
std::condition_variable g_released;
bool g_release = false;
int g_waits = 0;

int32_t TerminateServer() { return 1; }

int32_t WaitClient() {
  std::unique_lock<std::mutex> lock(g_mutex);
  if (g_waits++ == 0) return 1;
  g_released.wait(lock, [] { return g_release; });
  return 0;
}

ServerTable g_table = {&TerminateServer, &WaitClient};

}  // namespace

EXPORT int32_t Version() { return hub::kVersion; }
EXPORT int32_t MirlVersion() { return hub::kMirlVersion; }
EXPORT int32_t InitializeServer(void** out) {
  g_block.server_table = reinterpret_cast<uintptr_t>(&g_table);
  *out = &g_block.command;
  return 1;
}
EXPORT int32_t InitializeClient(void**) { return 0; }
EXPORT void MirlTestRelease() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_release = true;
  g_released.notify_all();
}
