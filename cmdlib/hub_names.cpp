/*
 * Builds the names under which the processes of one user find the shared objects of a hub.
 * Processes that agree on the user id and the hub name get the same strings without exchanging
 * anything, because each name is the common base plus a fixed suffix.
 */
#include "cmdlib/hub_names.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/named_mutex.h"
#include "platform/named_semaphore.h"
#include "platform/shared_memory.h"

ssHubNames hub_names(const std::string& hub_name) {
  ssHubNames names;
  names.hub = hub_name.empty() ? std::string(kHubDefaultName) : hub_name;
  // User id 1000 and an empty hub name give "mirl.1000.mirlhub", and so "mirl.1000.mirlhub.server"
  // for the server's mark.
  const std::string base = "mirl." + std::to_string(geteuid()) + "." + names.hub;
  names.block = base;
  names.server_semaphore = base + ".MirlServerSemaphore";
  names.client_semaphore = base + ".MirlClientSemaphore";
  names.server_mark = base + ".server";
  names.client_mark = base + ".client";
  names.starting_mutex = base + ".mirl Multiplex Starting";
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
  // These three are lock files, so they go by path; unlink's result is ignored, as a file may not
  // exist.
  for (const std::string* mark : {&names.server_mark, &names.client_mark, &names.starting_mutex})
    unlink(plat::NamedMutex::path_for(*mark).c_str());
}
