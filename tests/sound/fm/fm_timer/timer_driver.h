// A driver for the FM timer tests: it owns one chip and records each
// OnTimer call with the scheduler's time; and the sound task's generation
// under its mixing lock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "platform/profile.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/fresh_sound_task.h"

namespace fmtimertest {

template <class Chip>
class RecordingDriver : public ssSoundDriver {
 public:
  struct Call {
    int id;
    double at;
  };
  std::vector<Call> calls;
  std::unique_ptr<Chip> chip;
  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {}
  void OnTimer(int id) override { calls.push_back({id, ssSoundTask::GetInstance().GetNow()}); }
  bool Play(int) override { return true; }
  bool Stop() override { return true; }
  int Count(int id) const {
    int n = 0;
    for (const Call& c : calls) n += c.id == id;
    return n;
  }
  std::vector<double> Times(int id) const {
    std::vector<double> t;
    for (const Call& c : calls)
      if (c.id == id) t.push_back(c.at);
    return t;
  }
};

// Renders `frames` frames through the sound task, as the sound thread does.
inline void Generate(unsigned frames) {
  auto& task = ssSoundTask::GetInstance();
  std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
  for (unsigned done = 0; done < frames; done += 1024) task.Generate(std::min(1024u, frames - done));
}

// The sound task of a board test: fresh for each test, the settings from an
// ini text as the player loads them.
struct BoardTest : mirl_test::FreshSoundTask {
  void LoadIni(const std::string& text) {
    tmp.write("mirl.ini", "[config]\n" + text);
    ssSoundTask::GetInstance().GetSettings().Load(plat::Profile(tmp.file("mirl.ini")));
  }
  TempDir tmp;
};

// Makes a recording driver current through the sound task, as a title's
// start does: make () gives its chip (started), which gets the driver as
// its interrupt target and joins the mixer.
template <class Chip, class Make>
RecordingDriver<Chip>* StartDriver(Make&& make, int release_id) {
  RecordingDriver<Chip>* d = nullptr;
  ssSoundTask::GetInstance().ChangeDriver(
      [&]() -> ssSoundDriver* {
        d = new RecordingDriver<Chip>;
        d->chip.reset(make());
        d->chip->SetIrqTarget(d, release_id);
        ssSoundTask::GetInstance().AddChip(d->chip.get());
        return d;
      },
      nullptr);
  return d;
}

}  // namespace fmtimertest
