// The client's entry point InitializeClient and the seventeen functions of
// the client table.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "cmdlib/hub_process.h"

namespace {

// Posts one command: the busy test, the parameters, the command word, the
// server's wake-up, then the wait until the server has cleared the word.
// 0 when another command is pending (nothing is written then), when no live
// server holds the block (the command word keeps the number until a server
// initialises), or when the server ends while the command waits.
template <class Fill>
int32_t post(int32_t command, Fill fill) {
  HubProcess& hub = hub_process();
  CommandBlock* block = hub.block;
  if (!block || command_load(*block) != 0) return 0;
  fill(*block);
  command_store(*block, command);
  if (!hub_server_alive(hub)) return 0;
  {
    plat::NamedSemaphore wake;
    if (!wake.open(hub.names.server_semaphore) || !wake.release()) return 0;
  }
  while (command_load(*block) != 0) {
    if (!hub_server_alive(hub)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 1;
}

int32_t post(int32_t command) {
  return post(command, [](CommandBlock&) {});
}

int32_t RequestTitle(const char* title, const char* major, const char* sub) {
  return post(hub::kTitle, [&](CommandBlock& b) {
    hub_copy_text(b.title, title);
    hub_copy_text(b.major, major);
    hub_copy_text(b.sub, sub);
  });
}

int32_t RequestOverride() { return post(hub::kOverride); }
int32_t RequestRelease() { return post(hub::kRelease); }

int32_t RequestList(const char* file_name) {
  return post(hub::kList, [&](CommandBlock& b) { hub_copy_text(b.file_name, file_name); });
}

int32_t RequestValue(int32_t* out) {
  const int32_t taken = post(hub::kValue);
  if (taken && out) *out = hub_process().block->value_out;
  return taken;
}

int32_t RequestText(int32_t index, char* out) {
  const int32_t taken = post(hub::kText, [&](CommandBlock& b) { b.text_index = index; });
  if (taken && out) {
    std::memcpy(out, hub_process().block->text_out, hub::kTextSize);
    out[hub::kTextSize - 1] = '\0';
  }
  return taken;
}

int32_t RequestChipRegisters(int32_t index, uint8_t* out) {
  const int32_t taken = post(hub::kChipRegisters, [&](CommandBlock& b) { b.chip_index = index; });
  if (taken && out) std::memcpy(out, hub_process().block->register_data, hub::kRegisterDataSize);
  return taken;
}

int32_t RequestChipRegisterSize(int32_t index, int32_t* out) {
  const int32_t taken = post(hub::kChipRegisterSize, [&](CommandBlock& b) { b.chip_index = index; });
  if (taken && out) *out = hub_process().block->register_size;
  return taken;
}

int32_t RequestCode(int32_t code) {
  return post(hub::kCode, [&](CommandBlock& b) { b.code = code; });
}

int32_t RequestStop() { return post(hub::kStop); }

int32_t RequestLoad(int32_t id, int32_t value1, int32_t value2, int32_t value3, const char* text) {
  return post(hub::kLoad, [&](CommandBlock& b) {
    b.load.id = id;
    b.load.value[0] = value1;
    b.load.value[1] = value2;
    b.load.value[2] = value3;
    hub_copy_text(b.load.text, text);
    // The record's address in this process's mapping; the server reads its
    // own mapping of the record instead.
    b.data_pointer = reinterpret_cast<uintptr_t>(&b.load);
    b.data_size = static_cast<int32_t>(sizeof(LoadRecord));
  });
}

int32_t RequestReset() {
  return post(hub::kReset, [](CommandBlock& b) {
    b.data_pointer = 0;
    b.data_size = 0;
  });
}

int32_t RequestCommand(int32_t command, int32_t size) {
  return post(command, [&](CommandBlock& b) {
    b.data_pointer = 0;
    b.data_size = size;
  });
}

int32_t CloseClient() {
  HubProcess& hub = hub_process();
  {
    plat::NamedSemaphore admit;
    if (admit.open(hub.names.client_semaphore)) admit.release();
  }
  hub.client_semaphore.close();
  if (hub.block) word_store(hub.block->client_word, 0);
  hub.client_mark.release();
  return 1;
}

int32_t GetResult() {
  CommandBlock* block = hub_process().block;
  return block ? std::atomic_ref<int32_t>(block->result).load(std::memory_order_acquire) : 0;
}

int32_t RequestFile(const char* path) {
  return post(hub::kFile, [&](CommandBlock& b) { hub_copy_text(b.file_name, path); });
}

int32_t RequestVolume(int32_t volume) {
  return post(hub::kVolume, [&](CommandBlock& b) { b.volume = volume; });
}

}  // namespace

void hub_fill_client_table(ClientTable& table) {
  table = {&RequestTitle, &RequestOverride,      &RequestRelease,          &RequestList, &RequestValue,
           &RequestText,  &RequestChipRegisters, &RequestChipRegisterSize, &RequestCode, &RequestStop,
           &RequestLoad,  &RequestReset,         &RequestCommand,          &CloseClient, &GetResult,
           &RequestFile,  &RequestVolume};
}

extern "C" int32_t GetResultText(char* out, int32_t size) {
  CommandBlock* block = hub_process().block;
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  if (!block) return 0;
  const size_t length = strnlen(block->text_out, std::min<size_t>(hub::kTextSize, static_cast<size_t>(size) - 1));
  std::memcpy(out, block->text_out, length);
  out[length] = '\0';
  return 1;
}

extern "C" int32_t InitializeClient(void** out) {
  HubProcess& hub = hub_process();
  if (!out) return 0;
  // A client that comes after a server has ended maps the block by its name
  // afresh, to meet the next server (unless this process serves it).
  if (!hub.client_mark.owned() && !hub.server_semaphore.is_open()) hub_map_block(hub);
  if (!hub.block) return 0;
  if (!hub.client_semaphore.is_open() && !hub.client_semaphore.create(hub.names.client_semaphore, 1)) return 0;
  *out = nullptr;
  // The mark decides who holds the block: a client that ended without
  // CloseClient (a crash) leaves the semaphore at 0 but lets go of its mark.
  if (!hub.client_mark.owned() && hub.client_mark.try_acquire(hub.names.client_mark)) {
    hub.client_semaphore.try_wait();
    *out = &hub.client_table;
  }
  word_store(hub.block->client_word, 1);
  return 1;
}
