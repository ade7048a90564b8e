// The names under which the player, the command library and the client meet.
//
// The command block, its two semaphores, the player's start-up mutex and the
// two marks below are named objects of the system, found under one rule:
// each name is "mirl.UID.HUB" (the user's id, the hub's name) alone (the
// block) or followed by "." and what it is ("MirlServerSemaphore",
// "MirlClientSemaphore", "mirl Multiplex Starting", "server", "client").
// The hub's name comes from the environment variable MIRL_HUB_NAME
// ("mirlhub" when unset or empty; a "/" in it counts as "_"), so a test can
// run a player on a hub of its own beside a running one, and two users, or
// one user's two sessions, never meet on one machine. The objects all lie in
// the system's folder of shared-memory objects (plat::ipc_folder), whatever
// the process's temporary or runtime folder: two processes of one user on
// one hub name find the same objects, and so see each other as the server,
// or never meet.
//
// Named objects outlive a process that crashes, so nothing in the block, nor
// a semaphore's count, says whether a server or a client is alive. That comes
// from the two marks: lock files that the server and the attached client hold
// (plat::NamedMutex), which the system releases when their process ends.
#pragma once

#include <string>

struct ssHubNames {
  std::string hub;               // the hub's name (MIRL_HUB_NAME or the default)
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

// The names for a hub name (empty: the default) of this user.
ssHubNames hub_names(const std::string& hub_name);
// The names for the hub the environment names.
ssHubNames hub_names();
// The library to load by name (MIRL_HUB_LIBRARY, else "mirlhub.dll").
std::string hub_library_name();
// Removes every named object of a block (tests clean up after themselves).
void hub_remove_objects(const ssHubNames& names);
