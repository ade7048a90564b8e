// A test that starts with no sound task and leaves none behind: the first
// GetInstance in the test makes a fresh one from the settings of the moment.
#pragma once

#include <gtest/gtest.h>

#include "core/sound_task.h"

namespace mirl_test {

class FreshSoundTask : public ::testing::Test {
 protected:
  void SetUp() override { ssSoundTask::DestroyInstance(); }
  void TearDown() override { ssSoundTask::DestroyInstance(); }
};

}  // namespace mirl_test
