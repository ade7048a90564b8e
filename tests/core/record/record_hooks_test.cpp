/*
 * Checks how recording and the DSP plug-in are tied to the sound task. The first test fires a
 * scheduler tick's callback by hand and reads the writer's count. The second installs the S98
 * hooks, so that logs opened with a name alone take their folder, timer and stop report from the
 * task, then attaches the DSP host with no plug-in set. The hooks are static in S98Writer and
 * outlive a test, so they are cleared before the task is destroyed.
 */
#include "core/record_hooks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dsp_host.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "platform/profile.h"
#include "tests/core/record/file_size_limit.h"

namespace {

TEST(S98SchedulerTick, CountsTicksWithoutReachingTheDriver) {
    ssTimerList list;
    S98Writer writer(9, 10, 1000);
    {
        // The tick puts its timer on the list when made and takes it off when destroyed, so it
        // needs a scope of its own that ends before the list does. Its period is the writer's
        // 10/1000, or 0.01 seconds.
        auto tick = ssMakeS98SchedulerTick(9, 0.01, &writer, &list);
        ASSERT_EQ(list.Count(), 1u);
        ssTimer* t = list.Next();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, 9);
        EXPECT_DOUBLE_EQ(t->period, 0.01);
        EXPECT_DOUBLE_EQ(t->due, t->current + 0.01);
        ASSERT_NE(t->fire_callback, nullptr);

        // Before Start the tick counts nothing; after it, one per expiry.
        EXPECT_FALSE(t->fire_callback(t->fire_context));
        EXPECT_EQ(writer.PendingTicks(), 0);
        writer.Start();
        EXPECT_FALSE(t->fire_callback(t->fire_context));
        EXPECT_FALSE(t->fire_callback(t->fire_context));
        EXPECT_EQ(writer.PendingTicks(), 2);
    }
    EXPECT_EQ(list.Count(), 0u);  // the timer leaves the list with the tick
}

TEST(RecordHooks, LogsAndPluginFollowTheTaskSettings) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("mirl_hooks_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path ini = dir / "mirl.ini";
    std::ofstream(ini) << "[config]\nwave_dir=" << dir.string()
                       << "\ns98enable=1\n";
    plat::set_app_profile_path(ini.string());
    ssSoundTask& task = ssSoundTask::GetInstance();

    {
        // S98 logs go to the WAV folder and tick through the task's timers.
        ssInstallS98Hooks();
        S98Writer log(4, 10, 1000);
        ASSERT_TRUE(log.Open("roms/song.zip"));
        EXPECT_EQ(log.FileName(), (dir / "song_0000.s98").string());
        EXPECT_EQ(task.GetTimerList().Count(), 1u);
        log.Close();

        // A log the disk cannot hold is said through the task's hook, with
        // its file and the cause.
        std::vector<std::string> said;
        task.GetHooks().recording_stopped = [&said](const std::string& text) { said.push_back(text); };
        S98Writer cut(4, 10, 1000);
        ASSERT_TRUE(cut.Open("roms/song.zip"));
        {
            FileSizeLimit limit(100);
            // 2000 three-byte commands make 6000 bytes, far past the limit of 100, so a write must
            // fail; the loop ends once the writer has closed itself.
            for (int i = 0; i < 2000 && cut.IsOpen(); ++i) {
                cut.Write(0, 0, 1);
                cut.Write(0, 1, 2);
            }
        }
        EXPECT_FALSE(cut.IsOpen());
        EXPECT_EQ(said, std::vector<std::string>{"S98 log " + (dir / "song_0001.s98").string() +
                                                 " stopped: " + std::strerror(EFBIG)});
        // The hook holds a reference to said, so it has to go before that vector does.
        task.GetHooks().recording_stopped = nullptr;
        S98Writer::SetOptionsSource(nullptr);
        S98Writer::SetTickFactory(nullptr);
        S98Writer::SetStopReport(nullptr);
    }
    EXPECT_EQ(task.GetTimerList().Count(), 0u);

    // Without a plug-in the DSP hook stays empty.
    ssAttachDspHost(task);
    EXPECT_FALSE(task.GetHooks().dsp_process);
    ssDetachDspHost(task);

    ssSoundTask::DestroyInstance();
    plat::set_app_profile_path("");
    fs::remove_all(dir);
}

}  // namespace
