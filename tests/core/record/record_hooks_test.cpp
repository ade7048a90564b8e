#include "core/record_hooks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/dsp_host.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "platform/profile.h"

namespace {

TEST(S98SchedulerTick, CountsTicksWithoutReachingTheDriver) {
    ssTimerList list;
    S98Writer writer(9, 10, 1000);
    {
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

TEST(RecordHooks, RecordersFollowTheTaskSettings) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("mirl_hooks_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path ini = dir / "mirl.ini";
    std::ofstream(ini) << "[config]\nwave_dir=" << dir.string()
                       << "\ns98enable=1\nsampling_rate=48000\nfft_size=3000\n";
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
        S98Writer::SetOptionsSource(nullptr);
        S98Writer::SetTickFactory(nullptr);
    }
    EXPECT_EQ(task.GetTimerList().Count(), 0u);

    ssRecorders rec;
    ssAttachRecorders(task, rec);
    ASSERT_NE(rec.fft, nullptr);
    EXPECT_EQ(rec.fft->Size(), 2048);
    ssSoundTaskHooks& hooks = task.GetHooks();
    ASSERT_TRUE(hooks.dsp_process && hooks.wav_write && hooks.wav_close && hooks.spectrum_feed &&
                hooks.spectrum_compute);

    // Without a plug-in the DSP hook leaves the block alone.
    int16_t block[4] = {1, 2, 3, 4};
    hooks.dsp_process(block, 2);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[3], 4);

    // A recording made through the hooks, ended by a driver change.
    rec.wave.SetBaseName("song");
    rec.wave.ToggleWaveOutput();
    rec.wave.SetWaveOutput(true, 2);
    hooks.wav_write(block, 1, block + 2, 1);
    hooks.wav_close();
    EXPECT_FALSE(rec.wave.IsRecording());
    EXPECT_EQ(fs::file_size(dir / "song_00000002.wav"), 44u + 8u);

    // The spectrum hooks drive the analyser.
    std::vector<int32_t> sum(2 * 2048, 0);
    hooks.spectrum_feed(sum.data(), 2048);
    hooks.spectrum_compute();
    EXPECT_EQ(rec.fft->GetBands(0)[0], 0);

    task.SetHooks({});
    ssSoundTask::DestroyInstance();
    delete ssDspHost::Unload();
    plat::set_app_profile_path("");
    fs::remove_all(dir);
}

}  // namespace
