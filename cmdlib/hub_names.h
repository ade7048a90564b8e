// The names under which the player, the command library and the client meet.
//
// The command block, its two semaphores and the player's start-up mutex are
// named objects of the system. The block's name comes from the environment
// variable MIRL_HUB_NAME ("mirlhub" when unset or empty), and the other
// names follow it, so a test can run a player on a block of its own beside a
// running one. With the default the names are those the player has always
// used ("MirlServerSemaphore", "MirlClientSemaphore", "mirl Multiplex
// Starting"); another block name N puts "N." before each.
//
// Named objects outlive a process that crashes, so nothing in the block, nor
// a semaphore's count, says whether a server or a client is alive. That comes
// from the two marks: lock files that the server and the attached client hold
// (plat::NamedMutex), which the system releases when their process ends.
#pragma once

#include <string>

struct ssHubNames {
  std::string block;             // the shared command block
  std::string server_semaphore;  // wakes the server for each command
  std::string client_semaphore;  // admits one client at a time
  std::string server_mark;       // held while a server is initialised
  std::string client_mark;       // held while a client is attached
  std::string starting_mutex;    // held by the first running player
};

inline constexpr const char* kHubNameVariable = "MIRL_HUB_NAME";
inline constexpr const char* kHubDefaultName = "mirlhub";
// The library's name, and the variable that names another one (tests).
inline constexpr const char* kHubLibraryVariable = "MIRL_HUB_LIBRARY";
inline constexpr const char* kHubLibraryName = "mirlhub.dll";

ssHubNames hub_names(const std::string& block_name);
// The names for the block the environment names.
ssHubNames hub_names();
// The library to load by name (MIRL_HUB_LIBRARY, else "mirlhub.dll").
std::string hub_library_name();
// Removes every named object of a block (tests clean up after themselves).
void hub_remove_objects(const ssHubNames& names);
