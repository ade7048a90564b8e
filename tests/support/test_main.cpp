// Entry point of every test program: tests run headless, on SDL's offscreen
// video and dummy audio drivers unless the caller chose others. Each test
// program talks to a command block of its own (and so do the players it
// starts), so neither a running player nor another test ever answers it.
// They keep freed memory as the programs do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/memory.h"

int main(int argc, char** argv) {
  plat::keep_freed_memory();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Every test program serves and calls its own hub, never the user's.
  setenv("MIRL_HUB_NAME", ("mirltest-" + std::to_string(getpid())).c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
