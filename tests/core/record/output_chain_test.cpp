// The recorders in the sound task's render path: a slice rendered with a DSP
// plug-in and a recording on reaches the ring and the WAV file processed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/audio_output.h"
#include "core/dsp_host.h"
#include "core/record_hooks.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/sound_driver.h"
#include "platform/profile.h"
#include "tests/support/ring_output.h"

namespace {

namespace fs = std::filesystem;

using mirl_test::RingOutput;

// 16-bit stereo: left 1000, right -2000, every frame.
class ConstantChip final : public ssSoundChip {
public:
    int GetOutputCount() override { return 1; }
    ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_STEREO16; }
    // Fills one interleaved buffer, outputs[0], with left at even and right at odd indexes. The
    // two levels differ in size and sign, so swapped channels, silence or a missed inversion would
    // each show up in the values the test expects.
    void Render(void** outputs, unsigned frames, unsigned) override {
        auto* out = static_cast<int16_t*>(outputs[0]);
        for (unsigned j = 0; j < frames; ++j) {
            out[2 * j] = 1000;
            out[2 * j + 1] = -2000;
        }
    }
};

class ConstantDriver final : public ssSoundDriver {
public:
    ConstantChip chip;
    // The chip joins the task's mix only here, and a refused chip makes Open fail too. The driver
    // holds the chip by value, so the task's pointer is good only as long as the driver lives.
    bool Open(ssIfDriverConfig*) override { return ssSoundTask::GetInstance().AddChip(&chip); }
    void Update(double, double) override {}
    void OnTimer(int) override {}
    bool Play(int) override { return true; }
    bool Stop() override { return true; }
};

// Skips the 44-byte header and copies the rest as 16-bit samples; a missing or shorter file gives
// an empty vector, which then fails the size check. A file of 44 + 5644 bytes gives 2822 samples.
std::vector<int16_t> ReadData(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < 44) return {};
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(OutputChain, PluginOutputReachesTheRingAndTheRecording) {
    const fs::path dir = fs::temp_directory_path() / ("mirl_chain_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "mirl.ini") << "[config]\ndsp=" << FAKE_DSP_INVERT << "\nwave_dir=" << dir.string()
                                    << "\n";
    plat::set_app_profile_path((dir / "mirl.ini").string());
    // Both singletons go after the profile path is set, so that the ones made below cannot carry
    // over state from an earlier test.
    ssSoundTask::DestroyInstance();
    delete ssDspHost::Unload();

    {
        ssSoundTask& task = ssSoundTask::GetInstance();
        auto output = std::make_unique<RingOutput>();
        RingOutput* ring = output.get();
        task.SetAudioOutput(std::move(output));
        ASSERT_TRUE(task.OpenOutput());
        ssAttachDspHost(task);
        ASSERT_TRUE(ssDspHost::GetInstance()->IsEnabled());
        ssWaveRecorder& wave = task.GetWaveRecorder();

        task.ChangeDriver(new ConstantDriver, nullptr);
        wave.SetBaseName("chain");
        wave.ToggleWaveOutput();
        // The switch alone records nothing; a started code opens the file, and code 1 becomes the
        // 00000001 in its name.
        wave.SetWaveOutput(true, 1);
        ASSERT_TRUE(wave.IsRecording());

        // The device took one slice of 1411 frames: the next block follows.
        const uint32_t played = 1411 * 4;
        ring->play = ring->write = played;
        {
            std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
            task.RenderSlice();
        }
        wave.SetWaveOutput(false, 0);

        // The plug-in inverted what the chip made, in the ring and the file.
        const uint32_t last_frame = (ring->play / 4 + 22579) % (ring->BufferBytes() / 4) - 1;
        EXPECT_EQ(ring->Sample(2 * last_frame), -1000);
        EXPECT_EQ(ring->Sample(2 * last_frame + 1), 2000);
        std::vector<int16_t> data = ReadData(dir / "chain_00000001.wav");
        ASSERT_EQ(data.size(), 2u * 1411);
        for (size_t i = 0; i < data.size(); i += 2) {
            ASSERT_EQ(data[i], -1000) << i;
            ASSERT_EQ(data[i + 1], 2000) << i;
        }

        task.ChangeDriver(nullptr, nullptr);
        ssDetachDspHost(task);
        EXPECT_FALSE(task.GetHooks().dsp_process);
    }
    ssSoundTask::DestroyInstance();
    plat::set_app_profile_path("");
    fs::remove_all(dir);
}

}  // namespace
