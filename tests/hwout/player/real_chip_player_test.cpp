// The CPS-1 demo title played through the sound task's own start-up, with a
// fake GIMIC library that holds one YM2151 module: the module receives the
// YM2151's writes in order and only once their audio is due, a title change
// resets it, and the exit closes the stream and ends its sender.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/capcom/capcom_family.h"
#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "platform/library.h"
#include "tests/hwout/fakes/fake_control.h"
#include "titles/driver_config.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t now_ms() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

struct Module {
  plat::Library lib{FAKE_C86CTL_PATH};
  std::vector<FakeGimicCall> Calls() {
    std::vector<FakeGimicCall> out;
    auto at = lib.function<FakeGimicCallFn>("FakeGimic_Call");
    FakeGimicCall c;
    for (size_t i = 0; at && at(i, &c); ++i) out.push_back(c);
    return out;
  }
  // The module's register writes stamped at or after `from`, timers left out.
  std::vector<std::pair<uint32_t, uint32_t>> WritesFrom(uint64_t from) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& c : Calls())
      if (c.op == 'w' && c.ms >= from && !(c.a >= 0x10 && c.a <= 0x14)) out.emplace_back(c.a, c.b);
    return out;
  }
};

template <class F>
bool WaitUntil(int ms, F done) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST(RealChipPlayer, CpsOneTitleSoundsOnAGimicYm2151InStepWithTheAudio) {
  constexpr int kDelayMs = 300;
  ssSoundTask::DestroyInstance();
  Module module;
  ASSERT_TRUE(module.lib.loaded());
  const char* names[] = {"GMC-OPM"};
  const uint32_t plls[] = {4000000};
  module.lib.function<FakeGimicSetupFn>("FakeGimic_Setup")(names, plls, 1, (1 << 16) | 3, (1 << 16) | 23);

  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  registry.Clear();
  ssRegisterFamily_capcom(registry);

  ssSoundTask& task = ssSoundTask::GetInstance();
  // The task sets the search from data_dir when it is made: the fixture folder comes after.
  ssUnZip::SetSearchDirs({std::string(MIRL_FIXTURES_DIR) + "/cps1/"});
  ssSettings& settings = task.GetSettings();
  settings.pcidebug_dll = "/nonexistent/pcidebug.dll";  // no ROMEO card: GIMIC is next
  settings.c86ctl_dll = FAKE_C86CTL_PATH;
  settings.scci_dll = "/nonexistent/scci.dll";
  settings.romeo_delay = kDelayMs;
  ASSERT_TRUE(task.Init(nullptr));
  ssRomeoStream* stream = ssRomeoStream::GetInstance();
  ASSERT_TRUE(stream->IsOpen());
  EXPECT_TRUE(stream->IsGimic());
  EXPECT_TRUE(stream->IsSenderRunning());
  EXPECT_NE(ssGetDirectDeviceManager(), nullptr) << "the direct-device front is installed, without devices";
  EXPECT_FALSE(ssHasDirectDevice(SS_DEV_YM2151, 3579545));

  ssDriverConfig entry;
  entry.name = "CPS-1 demo";
  entry.driver = "capcom";
  entry.driverType = "cps1";
  entry.archive = "cps1demo";
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "phrases.bin"}};
  entry.AddTitle(0x10, "Tone");
  ASSERT_TRUE(task.OpenDriver(&entry));
  // The YM2151 took the module and set its clock.
  bool pll_set = false;
  for (const auto& c : module.Calls()) pll_set |= c.op == 'p' && c.a == 3579545;
  EXPECT_TRUE(pll_set);
  std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs + 700));  // start-up writes are out

  const uint64_t played = now_ms();
  {
    ssSoundDriver* driver = task.GetDriver();
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->Play(0x10));
  }
  // Role changes re-send the total levels before the connection, then the
  // tone's registers in the program's order, the key-on last.
  const std::vector<std::pair<uint32_t, uint32_t>> tone = {
      {0x60, 0x00}, {0x68, 0x00}, {0x70, 0x00}, {0x20, 0xC7}, {0x60, 0x7F}, {0x68, 0x7F}, {0x70, 0x7F},
      {0x58, 0x01}, {0x78, 0x00}, {0x98, 0x1F}, {0xF8, 0x0F}, {0x28, 0x4A}, {0x30, 0x00}, {0x08, 0x78}};
  ASSERT_TRUE(WaitUntil(5000, [&] { return module.WritesFrom(played).size() >= tone.size(); }));
  EXPECT_EQ(module.WritesFrom(played), tone);
  // Nothing came before the audio it belongs to: at least the extra delay
  // after the code was given (the 1 ms allows for whole-millisecond stamps).
  EXPECT_EQ(module.WritesFrom(played + kDelayMs - 1), tone);

  // A title change resets the stream: every kind's silencing reaches the
  // module, which is restarted.
  const size_t before_change = module.Calls().size();
  ASSERT_TRUE(task.OpenDriver(&entry));
  const auto calls = module.Calls();
  bool released = false, restarted = false;
  for (size_t i = before_change; i < calls.size(); ++i) {
    released |= calls[i].op == 'w' && calls[i].a == 0xF8 && calls[i].b == 0xFF;
    restarted |= calls[i].op == 'x';
  }
  EXPECT_TRUE(released) << "release rates at maximum";
  EXPECT_TRUE(restarted);

  // Exit closes the stream, ends the sender and gives the library's objects back.
  ssSoundTask::DestroyInstance();
  EXPECT_FALSE(stream->IsOpen());
  EXPECT_FALSE(stream->IsSenderRunning());
  EXPECT_EQ(ssGetDirectDeviceManager(), nullptr);
  EXPECT_EQ(module.lib.function<FakeGimicReferencesFn>("FakeGimic_References")(), 0);
  EXPECT_EQ(module.Calls().back().op, 'd') << "the root de-initialised last";
  ssUnZip::SetSearchDirs({});
}

}  // namespace
