// Start-up as a user waits for it. As processes of their own: mirl-render
// from its start to a WAV of 10 ms of the CPS-1 demo, and the player from its
// start until it has drawn its window, loaded the demo's title list and
// closed again (its script's "quit"). In this process: the sound task's part
// of mirl-render's start (the task made, the demo's driver opened and
// started, 10 ms rendered, the task gone again), after the driver families
// were registered once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "tests/support/user_setup.h"
#include "titles/driver_config.h"

extern char** environ;

namespace {

// Runs the program with the arguments and extra environment entries and
// waits for it; false when it could not start or did not end with status 0.
bool run_process(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_words(env);
  for (char** e = environ; *e; ++e) env_words.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_words) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ssDriverConfig demo_entry() {
  ssDriverConfig entry;
  entry.driver = "capcom";
  entry.driverType = "cps1";
  entry.archive = "cps1demo";
  entry.name = entry.archive;
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "phrases.bin"}};
  return entry;
}

void BM_RenderToolStartUp(benchmark::State& state) {
  const mirl_test::UserSetup folder;
  const std::string out = folder.file("out.wav");
  const std::vector<std::string> args = {
      "--dir",   std::string(MIRL_FIXTURES_DIR) + "/cps1", "--archive", "cps1demo", "--family", "capcom",
      "--type",  "cps1", "--rom", "code:0:sound.bin", "--rom", "pcm:0:phrases.bin", "--code", "0x10",
      "--seconds", "0.01", "--out", out};
  for (auto _ : state)
    if (!run_process(MIRL_RENDER, args, {})) state.SkipWithError("mirl-render failed");
}
BENCHMARK(BM_RenderToolStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlayerStartUpToQuit(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.AddDemoTitle().Config("display_method", "1").Skin(MIRL_SKIN_DIR);
  const std::string ini = user.WriteIni();
  // Headless drivers unless the caller chose others (a display of its own).
  const std::vector<std::string> env = {"MIRL_SCRIPT=quit", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  for (auto _ : state)
    if (!run_process(MIRL_PLAYER, {"-ini", ini}, env)) state.SkipWithError("the player failed");
}
BENCHMARK(BM_PlayerStartUpToQuit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RenderStartInProcess(benchmark::State& state) {
  ssRegisterProgramDrivers();
  ssDriverConfig entry = demo_entry();
  for (auto _ : state) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    ssUnZip::SetSearchDirs({std::string(MIRL_FIXTURES_DIR) + "/cps1/"});
    const bool started =
        task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
    if (!started || !task.GetDriver() || !task.GetDriver()->Play(0x10)) {
      state.SkipWithError("the demo did not start");
      break;
    }
    const unsigned frames = static_cast<unsigned>(task.GetSettings().effective_sampling_rate() / 100);
    {
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(frames);
    }
    task.ChangeDriver(nullptr, nullptr);
    ssSoundTask::DestroyInstance();
  }
}
BENCHMARK(BM_RenderStartInProcess)->Unit(benchmark::kMillisecond);

}  // namespace
