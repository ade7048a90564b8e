#include "cmdlib/hub_names.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/named_mutex.h"
#include "platform/named_semaphore.h"
#include "platform/shared_memory.h"

ssHubNames hub_names(const std::string& block_name) {
  const std::string block = block_name.empty() ? std::string(kHubDefaultName) : block_name;
  const std::string prefix = block == kHubDefaultName ? std::string() : block + ".";
  ssHubNames names;
  names.block = block;
  names.server_semaphore = prefix + "MirlServerSemaphore";
  names.client_semaphore = prefix + "MirlClientSemaphore";
  names.server_mark = block + ".server";
  names.client_mark = block + ".client";
  names.starting_mutex = prefix + "mirl Multiplex Starting";
  return names;
}

ssHubNames hub_names() {
  const char* name = std::getenv(kHubNameVariable);
  return hub_names(name ? std::string(name) : std::string());
}

std::string hub_library_name() {
  const char* name = std::getenv(kHubLibraryVariable);
  return name && *name ? std::string(name) : std::string(kHubLibraryName);
}

void hub_remove_objects(const ssHubNames& names) {
  plat::SharedMemory::remove(names.block);
  plat::NamedSemaphore::remove(names.server_semaphore);
  plat::NamedSemaphore::remove(names.client_semaphore);
  for (const std::string* mark : {&names.server_mark, &names.client_mark, &names.starting_mutex})
    unlink(plat::NamedMutex::path_for(*mark).c_str());
}
