/*
 * Sets up the one HubProcess that the client and server functions of this process share, and
 * answers from the marks whether the other side is alive.
 */
#include "cmdlib/hub_process.h"

#include <mutex>

#include "platform/message_box.h"

HubProcess& hub_process() {
  // Destroyed when the library is unloaded: the handles and marks this
  // process still holds are closed with it.
  static HubProcess process;
  static std::once_flag once;
  std::call_once(once, [] {
    // The names must come first, since hub_map_block opens the block by them. If the mapping
    // fails, the tables are still filled and block stays null, which callers test.
    process.names = hub_names();
    hub_map_block(process);
    hub_fill_server_table(process.server_table);
    hub_fill_client_table(process.client_table);
  });
  return process;
}

bool hub_map_block(HubProcess& hub) {
  hub.block = hub.memory.open(hub.names.block, sizeof(CommandBlock)) ? static_cast<CommandBlock*>(hub.memory.data())
                                                                      : nullptr;
  return hub.block != nullptr;
}

bool hub_server_alive(const HubProcess& hub) { return plat::NamedMutex::held(hub.names.server_mark); }

bool hub_client_attached(HubProcess& hub) {
  // A word of 0 settles the answer without a look at the mark.
  if (!hub.block || word_load(hub.block->client_word) == 0) return false;
  return plat::NamedMutex::held(hub.names.client_mark);
}

void hub_message(const char* text) { plat::message_box(text, "mirlhub", plat::MessageKind::Error); }

extern "C" int32_t Version() { return hub::kVersion; }
extern "C" int32_t MirlVersion() { return hub::kMirlVersion; }
