// Entry point of every test program: tests run headless, on SDL's offscreen
// video and dummy audio drivers unless the caller chose others. Each test
// program talks to a command block of its own (and so do the players it
// starts), so neither a running player nor another test ever answers it.
// They keep freed memory as the programs do. The hub's named objects, which
// outlive the processes that made them, are removed when the program ends,
// so that runs of the suite leave nothing behind in the shared-memory folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cmdlib/hub_names.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
  plat::keep_freed_memory();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Every test program serves and calls its own hub, never the user's.
  setenv("MIRL_HUB_NAME", ("mirltest-" + std::to_string(getpid())).c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  hub_remove_objects(hub_names());
  return status;
}
