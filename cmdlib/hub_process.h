// What the command library keeps in each process that loads it: the mapping
// of the shared block, and the handles and marks this process opened itself
// (the server's or the client's). Nothing here is shared between processes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

#include "cmdlib/command_block.h"
#include "cmdlib/hub_names.h"
#include "platform/named_mutex.h"
#include "platform/named_semaphore.h"
#include "platform/shared_memory.h"

struct HubProcess {
  // A server whose command loop did not take command 1 in time may still
  // come back to the block and the semaphore: they stay open then, also
  // when the library is unloaded or the process ends.
  ~HubProcess() {
    if (!abandoned) return;
    server_semaphore.abandon();
    memory.abandon();
  }

  ssHubNames names;
  plat::SharedMemory memory;
  CommandBlock* block = nullptr;  // null when the block cannot be mapped

  // Server side.
  plat::NamedMutex server_mark;
  plat::NamedSemaphore server_semaphore;
  ServerTable server_table{};
  // From TerminateServer on, WaitClient waits no more (the loop takes the
  // pending command 1, or ends); `waiting` counts the loop's waits in
  // progress, so that the semaphore is closed only when none is.
  std::atomic<bool> terminating{false};
  std::atomic<bool> ended{false};  // and the semaphore is closed
  std::atomic<int> waiting{0};
  bool abandoned = false;  // set by TerminateServer, read when the library goes

  // Client side.
  plat::NamedMutex client_mark;
  plat::NamedSemaphore client_semaphore;
  ClientTable client_table{};
};

// How long TerminateServer waits for an attached client to leave, then for
// the command loop to take command 1; after either it says on standard error
// what it waited for and ends the server anyway.
inline constexpr int kClientLeaveMs = 5000;
inline constexpr int kTerminateTakenMs = 2000;

// The process's state, with the block mapped on first use.
HubProcess& hub_process();
// Maps the block by its name again (a server that ended removed the name,
// so the next one starts on a fresh block); false when it cannot be mapped.
bool hub_map_block(HubProcess& hub);

// Whether a live process serves the block, and whether a live client is
// attached: the marks say it, since the words can be left by a process that
// crashed.
bool hub_server_alive(const HubProcess& hub);
bool hub_client_attached(HubProcess& hub);

// Copies at most 1023 bytes of text and a NUL into a text field.
inline void hub_copy_text(char (&field)[hub::kTextSize], const char* text) {
  const size_t n = text ? strnlen(text, hub::kTextSize - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

// A message box captioned "mirlhub".
void hub_message(const char* text);

// The tables' functions.
void hub_fill_server_table(ServerTable& table);
void hub_fill_client_table(ClientTable& table);
