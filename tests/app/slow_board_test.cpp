// A board that renders slower than real time, played through the program's
// own start-up: the player skips the time it loses (an underrun, said once
// in the message log) instead of rendering ever longer slices, and it quits
// at once, since the sound thread gives the mixing lock up between pieces of
// about 10 ms of audio.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "tests/support/headless_player.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/user_setup.h"
#include "ui/screen.h"

namespace {

using mirl_test::HeadlessPlayer;
using mirl_test::UserSetup;
using Clock = std::chrono::steady_clock;

// Takes three times as long to render as its frames last.
class SlowChip final : public ssSoundChip {
public:
    explicit SlowChip(int rate) : rate_(rate) {}
    int GetOutputCount() override { return 1; }
    ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_MONO16; }
    void Render(void** outputs, unsigned frames, unsigned) override {
        std::fill_n(static_cast<int16_t*>(outputs[0]), frames, int16_t{1000});
        due_ = std::max(due_, Clock::now()) + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(3.0 * frames / rate_));
        std::this_thread::sleep_until(due_);
    }

private:
    int rate_;
    Clock::time_point due_{};
};

class SlowBoard final : public ssSoundDriver {
public:
    static ssSoundDriver* Create(ssIfDriverConfig*) { return new SlowBoard; }
    bool Open(ssIfDriverConfig*) override {
        ssSoundTask& task = ssSoundTask::GetInstance();
        chip_ = std::make_unique<SlowChip>(task.GetSettings().effective_sampling_rate());
        task.AddChip(chip_.get());
        return true;
    }
    void Update(double, double) override {}
    void OnTimer(int) override {}
    bool Play(int) override { return true; }
    bool Stop() override { return true; }

private:
    std::unique_ptr<SlowChip> chip_;
};

constexpr const char* kUnderrun =
    "Sound underrun: this title renders slower than real time here, and the lost time is skipped";

TEST(SlowBoard, BehindRealTimeTheLostTimeIsSkippedAndTheQuitIsAtOnce) {
    static std::once_flag registered;
    std::call_once(registered, [] { ssDriverRegistry::GetInstance().Register("slowfam", &SlowBoard::Create); });
    UserSetup user;
    user.AddDemoArchive("roms");
    user.temp.write("mirl.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n"
                                            "  <name>Slow</name>\n  <driver type=\"slow\">slowfam</driver>\n"
                                            "  <romlist archive=\"") +
                                    mirl_test::kDemoArchive +
                                    "\">\n    <rom type=\"code\">sound.bin</rom>\n  </romlist>\n"
                                    "  <titlelist>\n    <title code=\"0x1\">One</title>\n  </titlelist>\n"
                                    "</game>\n</gamelist>\n");
    user.Config("title_file", user.file("mirl.xml")).Config("data_dir", user.file("roms"));
    user.Skin(MIRL_SKIN_DIR);
    auto player = std::make_unique<HeadlessPlayer>(user.WriteIni());
    ASSERT_TRUE(player->started());
    ASSERT_TRUE(player->WaitForTitles()) << "the title list was not shown";
    // Into "- all -", then the title: its board opens and plays.
    player->Key(SDLK_RETURN);
    player->Key(SDLK_RETURN);
    ssSoundTask& task = player->task();
    ASSERT_NE(task.GetReadyDriver(), nullptr) << task.GetDriverErrorText();
    ASSERT_TRUE(player->RunUntil([&] { return task.GetUnderrunCount() >= 3; })) << "no underrun was counted";
    // Long enough behind real time that a slice owing the lost time would
    // be seconds of audio by now.
    player->Run(2000);
    int said = 0;
    for (int i = 0; i < ssScreen::kMessageLines; ++i) said += player->screen().MessageLine(i) == kUnderrun;
    EXPECT_EQ(said, 1);

    const auto quit = Clock::now();
    player.reset();
    const double seconds = std::chrono::duration<double>(Clock::now() - quit).count();
    EXPECT_LT(seconds, 1.0 * mirl_test::kSlowdown) << "the quit waited for the slow board";
}

}  // namespace
