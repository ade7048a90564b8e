#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "core/fft.h"
#include "core/message_log.h"
#include "core/wave_file.h"
#include "test_support.h"

using namespace mirl_test;

namespace {

struct MixerTest : ::testing::Test {
    TaskScope scope;
    ssSoundTask& task = scope.task();

    // Renders and mixes `frames` frames at frame position p.
    void RenderMix(unsigned p, unsigned frames) {
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        if (task.RenderChips(p, frames)) task.MixChips(p, frames);
    }
};

struct FormatCase {
    const char* what;
    uint16_t format;
    double left, right;  // the chip's samples (right only for stereo formats)
    int16_t gains[4];    // levels by gain index
    int total_mix;
    int32_t sum_left, sum_right;
};

TEST_F(MixerTest, EachFormatLandsOnItsSidesWithItsGains) {
    const FormatCase cases[] = {
        {"16-bit stereo", SS_OUTPUT_STEREO16, 1000, -500, {256, 256, 256, 256}, 256, 256000, -128000},
        {"16-bit mono", SS_OUTPUT_MONO16, 1000, 0, {256, 9, 9, 9}, 256, 256000, 256000},
        {"16-bit mono left", SS_OUTPUT_MONO16_LEFT, 1000, 0, {256, 9, 9, 9}, 256, 256000, 0},
        {"16-bit mono right", SS_OUTPUT_MONO16_RIGHT, 1000, 0, {256, 9, 9, 9}, 256, 0, 256000},
        {"16-bit mono split", SS_OUTPUT_MONO16_SPLIT, 1000, 0, {256, 128, 9, 9}, 256, 256000, 128000},
        {"16-bit matrix", SS_OUTPUT_STEREO16_MATRIX, 1000, -500, {256, 128, 64, 32}, 256, 224000, 112000},
        {"32-bit stereo", SS_OUTPUT_STEREO32, 100000, -50000, {256, 9, 9, 9}, 256, 25600000, -12800000},
        {"32-bit matrix", SS_OUTPUT_STEREO32_MATRIX, 100000, -50000, {256, 128, 64, 32}, 256, 22400000,
         11200000},
        {"32-bit mono", SS_OUTPUT_MONO32, 100000, 0, {256, 9, 9, 9}, 256, 25600000, 25600000},
        {"32-bit mono left", SS_OUTPUT_MONO32_LEFT, 100000, 0, {256, 9, 9, 9}, 256, 25600000, 0},
        {"32-bit mono right", SS_OUTPUT_MONO32_RIGHT, 100000, 0, {256, 9, 9, 9}, 256, 0, 25600000},
        {"title gain 128 halves", SS_OUTPUT_MONO16, 1000, 0, {256, 9, 9, 9}, 128, 128000, 128000},
        {"negative level inverts", SS_OUTPUT_MONO16, 1000, 0, {-256, 9, 9, 9}, 256, -256000, -256000},
        {"gain truncates toward zero", SS_OUTPUT_MONO16, 1000, 0, {-3, 9, 9, 9}, 100, -1000, -1000},
        // The product of a title gain above unity and a loud level is not cut
        // to 16 bits (512 x 32767 / 256 = 65534 would wrap to -2).
        {"loud level at twice the title gain", SS_OUTPUT_MONO16, 100, 0, {32767, 9, 9, 9}, 512, 6553400, 6553400},
        {"loud inverted level at twice the title gain", SS_OUTPUT_MONO16, 100, 0, {-32768, 9, 9, 9}, 512, -6553600,
         -6553600},
        {"code 0 is not mixed", SS_OUTPUT_NONE, 1000, 0, {256, 9, 9, 9}, 256, 0, 0},
        {"unknown code is not mixed", 0x003, 1000, 1000, {256, 9, 9, 9}, 256, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* driver = new RecordingDriver;
        auto* chip = driver->AddChip<ToneChip>(c.format, ToneChip::kConstant, c.left);
        chip->right_scale = c.left != 0 ? c.right / c.left : 0;
        chip->separate_gains = true;
        std::copy(std::begin(c.gains), std::end(c.gains), chip->gains);
        task.ChangeDriver(driver, nullptr, c.total_mix);
        RenderMix(3, 4);
        EXPECT_EQ(chip->frames_rendered, 4u);  // every output is rendered
        const int32_t* mix = task.GetMixBuffer();
        EXPECT_EQ(mix[2 * 3], c.sum_left);
        EXPECT_EQ(mix[2 * 3 + 1], c.sum_right);
        EXPECT_EQ(mix[2 * 6], c.sum_left);
    }
}

TEST_F(MixerTest, FullScaleReachesTheEdgesAndTwoChipsClip) {
    struct Case {
        int chips;
        double sample;
        int16_t expected;
    } cases[] = {{1, 32767, 32767}, {1, -32768, -32768}, {2, 32767, 32767}, {2, -32768, -32768}};
    for (const auto& c : cases) {
        auto* driver = new RecordingDriver;
        for (int i = 0; i < c.chips; ++i) driver->AddChip<ToneChip>(SS_OUTPUT_STEREO16, ToneChip::kConstant, c.sample);
        task.ChangeDriver(driver, nullptr);
        RenderMix(0, 2);
        int16_t out[4];
        task.ConvertToOutput(task.GetMixBuffer(), out, 2);
        EXPECT_EQ(out[0], c.expected) << c.chips << " chips of " << c.sample;
        EXPECT_EQ(out[3], c.expected);
    }
}

TEST_F(MixerTest, SumBeyond32BitsSaturates) {
    // Two loud 32-bit chips at a high title gain: the products and the sum
    // stay in range instead of wrapping around.
    auto* driver = new RecordingDriver;
    driver->AddChip<ToneChip>(SS_OUTPUT_STEREO32, ToneChip::kConstant, 1.0e9);
    driver->AddChip<ToneChip>(SS_OUTPUT_MONO32, ToneChip::kConstant, -1.0e9);
    driver->AddChip<ToneChip>(SS_OUTPUT_MONO32, ToneChip::kConstant, -1.0e9);
    task.ChangeDriver(driver, nullptr, 1024);
    RenderMix(0, 1);
    EXPECT_EQ(task.GetMixBuffer()[0], std::numeric_limits<int32_t>::min());
    int16_t out[2];
    task.ConvertToOutput(task.GetMixBuffer(), out, 1);
    EXPECT_EQ(out[0], -32768);
}

TEST_F(MixerTest, BuffersGrowWithTheRequestsAndKeepEveryFrame) {
    // A renderer asks for small blocks: the buffers hold those, not a whole
    // ring. A larger request (a slice after a stall) grows them, and every
    // frame of it is rendered and mixed; a request past the ring stops at
    // the ring, as a buffer made whole at the start did.
    auto* driver = new RecordingDriver;
    auto* mono = driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kRamp, 0.0);
    auto* wide = driver->AddChip<ToneChip>(SS_OUTPUT_STEREO32, ToneChip::kRamp, 0.0);
    task.ChangeDriver(driver, nullptr);
    const unsigned ring = static_cast<unsigned>(task.GetSettings().effective_ring_frames());
    struct Step {
        unsigned request;
        unsigned rendered;  // frames each chip renders for it
    } steps[] = {{1024, 1024}, {30000, 30000}, {ring + 500, ring}};
    uint64_t before = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        {
            std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
            task.Generate(step.request);
        }
        EXPECT_GE(task.GetBufferFrames(), step.rendered);
        EXPECT_LE(task.GetBufferFrames(), ring);
        EXPECT_EQ(mono->frames_rendered, before + step.rendered);
        EXPECT_EQ(wide->frames_rendered, before + step.rendered);
        // Both chips give the ramp's value (frames rendered so far, mod
        // 30000) on both sides at gain 256: the mix is twice that, at the
        // first and last frame of the request.
        const int32_t* mix = task.GetMixBuffer();
        for (unsigned f : {0u, step.rendered - 1}) {
            const int32_t ramp = static_cast<int32_t>((before + f) % 30000);
            EXPECT_EQ(mix[2 * f], 2 * 256 * ramp) << "frame " << f;
            EXPECT_EQ(mix[2 * f + 1], 2 * 256 * ramp) << "frame " << f;
        }
        before += step.rendered;
    }
    EXPECT_LT(steps[0].request, ring);
}

TEST_F(MixerTest, ChannelListFollowsTheChipsAndMutesByBit) {
    auto* driver = new RecordingDriver;
    auto* a = driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 0.0);
    auto* b = driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 0.0);
    a->channel_count = 3;
    b->channel_count = 71;
    task.ChangeDriver(driver, nullptr);
    EXPECT_EQ(task.GetChannelCount(), 74);
    EXPECT_EQ(task.GetChannelInfo(0), a->GetChannelInfo(0));
    EXPECT_EQ(task.GetChannelInfo(3), b->GetChannelInfo(0));
    EXPECT_STREQ(task.GetChannelInfo(4)->name, "TONE Ch2");
    EXPECT_EQ(task.GetChip(1), b);

    task.SetChannelMute(3 + 70, true);  // channel 70 of b: bit 6
    EXPECT_EQ(b->GetMuteMask(), uint64_t{1} << 6);
    EXPECT_TRUE(task.IsChannelMuted(73));
    task.SetChannelMute(1, true);
    EXPECT_EQ(a->GetMuteMask(), 2u);
    task.SetChannelMute(73, false);
    EXPECT_EQ(b->GetMuteMask(), 0u);
    EXPECT_FALSE(task.IsChannelMuted(73));

    // Past the end: nothing, muted, ignored.
    EXPECT_EQ(task.GetChannelInfo(74), nullptr);
    EXPECT_EQ(task.GetChannelInfo(-1), nullptr);
    EXPECT_TRUE(task.IsChannelMuted(74));
    task.SetChannelMute(74, true);
    EXPECT_EQ(task.GetChip(2), nullptr);

    // A driver change empties the lists.
    task.ChangeDriver(nullptr, nullptr);
    EXPECT_EQ(task.GetChannelCount(), 0);
    EXPECT_EQ(task.GetChip(0), nullptr);
}

struct FilterDriver : RecordingDriver {
    struct Call {
        int group;
        std::vector<void*> outputs;
        unsigned frames;
    };
    std::vector<Call> calls;
    size_t group_sizes[2] = {1, 2};
    void FilterOutput(int group, void** outputs, unsigned frames) override {
        const size_t n = group < 2 ? group_sizes[group] : 0;
        calls.push_back({group, std::vector<void*>(outputs, outputs + n), frames});
        // Group 0 is turned upside down in place.
        if (group == 0) {
            int16_t* s = static_cast<int16_t*>(outputs[0]);
            for (unsigned i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(-s[i]);
        }
    }
};

TEST_F(MixerTest, FilterGroupsSeeTheirOutputsBeforeMixing) {
    auto* driver = new FilterDriver;
    auto* a = driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 100.0);
    auto* b = driver->AddChip<ToneChip>(SS_OUTPUT_STEREO16, ToneChip::kConstant, 10.0);
    auto* c = driver->AddChip<ToneChip>(SS_OUTPUT_STEREO32, ToneChip::kConstant, 1.0);
    task.ChangeDriver(driver, nullptr);
    task.AddFilterChip(a);
    task.AddFilterChips({{b, 0}, {c, 0}});
    RenderMix(10, 5);

    ASSERT_EQ(driver->calls.size(), 2u);
    EXPECT_EQ(driver->calls[0].group, 0);
    EXPECT_EQ(driver->calls[0].frames, 5u);
    EXPECT_EQ(driver->calls[0].outputs[0], task.GetMixerEntry(0)->buffer[0].data() + 10);
    EXPECT_EQ(driver->calls[1].group, 1);
    EXPECT_EQ(driver->calls[1].outputs[0], task.GetMixerEntry(1)->buffer[0].data() + 20);
    EXPECT_EQ(driver->calls[1].outputs[1], task.GetMixerEntry(2)->buffer[0].data() + 40);
    // The filtered chip is mixed as the filter left it.
    EXPECT_EQ(task.GetMixBuffer()[20], 256 * (-100 + 10 + 1));
}

struct SliceTest : MixerTest {
    FakeOutput* ring = nullptr;
    RecordingDriver* driver = new RecordingDriver;
    static constexpr unsigned kLead = 22579;  // trunc(44100 x 16 x 0.032)
    static constexpr unsigned kRingFrames = 44100 * 8;

    void SetUp() override {
        auto out = std::make_unique<FakeOutput>();
        ring = out.get();
        task.SetAudioOutput(std::move(out));
        ASSERT_TRUE(task.OpenOutput());
    }
    void Slice() {
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        task.RenderSlice();
    }
    void MovePlay(uint32_t frame) { ring->play_pos = ring->write_pos = frame * 4 % (kRingFrames * 4); }
};

TEST_F(SliceTest, SquareWaveReachesTheRingAheadOfThePlayCursor) {
    driver->AddChip<ToneChip>(SS_OUTPUT_MONO16_LEFT, ToneChip::kSquare, 8000.0, 441.0);
    ASSERT_TRUE(task.ChangeDriver(driver, nullptr));  // renders the first slice
    EXPECT_TRUE(ring->playing);
    for (uint32_t f = 0; f < kLead; ++f) {
        ASSERT_EQ(ring->Left(f), f % 100 < 50 ? 8000 : -8000) << "frame " << f;
        ASSERT_EQ(ring->Right(f), 0) << "frame " << f;
    }
    EXPECT_EQ(ring->Left(kLead), 0);  // nothing beyond the lead

    MovePlay(1411);
    Slice();
    for (uint32_t f = kLead; f < kLead + 1411; ++f) ASSERT_EQ(ring->Left(f), f % 100 < 50 ? 8000 : -8000);
    EXPECT_EQ(ring->Left(kLead + 1411), 0);
}

TEST_F(SliceTest, AfterAStallTheLostTimeIsSkippedCountedAndSaidOncePerTitle) {
    std::vector<std::string> log;
    ssSetMessageLog([&log](const std::string& text) { log.push_back(text); });
    struct Unset {
        ~Unset() { ssSetMessageLog(nullptr); }
    } unset;
    auto* chip = driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kRamp, 0.0);
    task.ChangeDriver(driver, nullptr);
    EXPECT_EQ(task.GetUnderrunCount(), 0u);
    // The device played past the last write end by 100 frames: the block
    // starts at the write position and goes on where the sound stopped
    // (chip frames kLead .. 2 kLead - 1); the 100 frames are not rendered.
    MovePlay(kLead + 100);
    Slice();
    EXPECT_EQ(ring->Left(kLead + 100), kLead);
    EXPECT_EQ(ring->Left(2 * kLead + 99), (2 * kLead - 1) % 30000);
    EXPECT_EQ(chip->frames_rendered, 2u * kLead);
    EXPECT_EQ(task.GetUnderrunCount(), 1u);
    const std::vector<std::string> said = {
        "Sound underrun: this title renders slower than real time here, and the lost time is skipped"};
    EXPECT_EQ(log, said);

    // Another stall is counted, not said again; the next title says it anew.
    MovePlay(3 * kLead);
    Slice();
    EXPECT_EQ(task.GetUnderrunCount(), 2u);
    EXPECT_EQ(log, said);
    auto* next = new RecordingDriver;
    next->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kRamp, 0.0);
    task.ChangeDriver(next, nullptr);
    MovePlay(kLead + 500);
    Slice();
    EXPECT_EQ(task.GetUnderrunCount(), 3u);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SliceTest, ASliceGoesInPiecesAndOneWrappingTheRingThroughDspAndWavInTwoParts) {
    std::vector<unsigned> dsp_parts;
    struct WavCall {
        size_t first, second;
        int16_t second_sample;
    };
    std::vector<WavCall> wav;
    ssSoundTaskHooks hooks;
    hooks.dsp_process = [&](int16_t* s, unsigned frames) {
        dsp_parts.push_back(frames);
        for (unsigned i = 0; i < 2 * frames; ++i) s[i] = static_cast<int16_t>(s[i] / 2);
    };
    hooks.wav_write = [&](const int16_t*, size_t a, const int16_t* second, size_t b) {
        wav.push_back({a, b, second ? second[0] : int16_t{-1}});
    };
    task.SetHooks(hooks);
    driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 1000.0);
    task.ChangeDriver(driver, nullptr);
    // Pieces of 10 ms (441 frames) fill the lead.
    EXPECT_EQ(dsp_parts.size(), (kLead + 440) / 441);
    EXPECT_EQ(dsp_parts[0], 441u);
    EXPECT_EQ(std::accumulate(dsp_parts.begin(), dsp_parts.end(), 0u), kLead);
    dsp_parts.clear();
    wav.clear();
    MovePlay(kRingFrames - 100);
    Slice();
    // The piece that reaches the ring's end goes in two parts.
    ASSERT_GE(dsp_parts.size(), 3u);
    EXPECT_EQ(dsp_parts[0], 100u);
    EXPECT_EQ(dsp_parts[1], 341u);
    EXPECT_EQ(dsp_parts[2], 441u);
    EXPECT_EQ(std::accumulate(dsp_parts.begin(), dsp_parts.end(), 0u), kLead);
    ASSERT_FALSE(wav.empty());
    EXPECT_EQ(wav[0].first, 100u);
    EXPECT_EQ(wav[0].second, 341u);
    EXPECT_EQ(wav[0].second_sample, 500);
    EXPECT_EQ(wav[1].second, 0u);
    EXPECT_EQ(ring->Left(kRingFrames - 1), 500);
    EXPECT_EQ(ring->Left(0), 500);
    EXPECT_EQ(ring->Left(kLead - 101), 500);
}

TEST_F(SliceTest, TimeLimitAndSilentModeWriteSilence) {
    task.GetSettings().time_limit = 0.05;  // the second 32 ms slice passes it
    std::vector<int16_t> wav;
    ssSoundTaskHooks hooks;
    hooks.wav_write = [&](const int16_t* a, size_t n, const int16_t*, size_t) { wav.assign(a, a + 2 * n); };
    task.SetHooks(hooks);
    driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 1000.0);
    task.ChangeDriver(driver, nullptr);
    EXPECT_EQ(ring->Left(0), 1000);
    MovePlay(1411);
    Slice();
    EXPECT_EQ(ring->Left(kLead), 0);
    ASSERT_FALSE(wav.empty());
    EXPECT_EQ(wav[0], 0);

    // A driver exempt from the limit keeps playing.
    auto* exempt = new RecordingDriver;
    exempt->no_limit = true;
    exempt->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 1000.0);
    task.ChangeDriver(exempt, nullptr);
    MovePlay(1411);
    Slice();
    EXPECT_EQ(ring->Left(kLead), 1000);
    EXPECT_EQ(wav[0], 1000);

    // Silent speed mode runs the board but writes zeros.
    task.SetSpeedMode(ssSoundTask::kSpeedSilent);
    MovePlay(2 * 1411);
    Slice();
    EXPECT_EQ(ring->Left(kLead + 1411), 0);
    EXPECT_EQ(wav[0], 0);
    EXPECT_GT(exempt->updates.size(), 0u);
}

TEST_F(SliceTest, LowPassOnSmoothsTheRingOutput) {
    task.SetLowPass(true);
    driver->AddChip<ToneChip>(SS_OUTPUT_MONO16, ToneChip::kConstant, 10000.0);
    task.ChangeDriver(driver, nullptr);
    // A step: the filtered output rises over several frames and settles near
    // the unfiltered level.
    EXPECT_LT(ring->Left(0), 10000 / 2);
    EXPECT_NEAR(ring->Left(2000), 10000, 150);
}

class MemorySink : public ssWaveSink {
public:
    explicit MemorySink(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
    size_t Append(const void* data, size_t n) override {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes_->insert(bytes_->end(), p, p + n);
        return n;
    }
    bool WriteHeader(const void*, size_t) override { return true; }
    bool Truncate(uint64_t) override { return true; }
    bool Close() override { return true; }

private:
    std::vector<uint8_t>* bytes_;
};

TEST_F(SliceTest, RecordingAndSpectrumReceiveEachBlock) {
    std::vector<uint8_t> wav;
    ASSERT_TRUE(task.GetWaveRecorder().File().Open(std::make_unique<MemorySink>(&wav), 44100));
    const size_t header = wav.size();
    driver->AddChip<ToneChip>(SS_OUTPUT_STEREO16, ToneChip::kSine, 20000.0, 1000.0);
    task.ChangeDriver(driver, nullptr);  // the driver change closes nothing yet: no old driver
    EXPECT_EQ(task.GetWaveRecorder().File().DataBytes(), 4u * kLead);
    EXPECT_EQ(wav.size() - header, 4u * kLead);
    int16_t first_right;
    std::memcpy(&first_right, &wav[header + 4 * 10 + 2], 2);
    EXPECT_EQ(first_right, ring->Right(10));
    // The spectrum is computed every fft_skip + 1 = 2 slices and sees the tone.
    MovePlay(1411);
    Slice();
    const uint8_t* bands = task.GetFft()->GetBands(0);
    ASSERT_NE(bands, nullptr);
    int loudest = 0;
    for (int i = 0; i < task.GetFft()->GetBandCount(); ++i) loudest = std::max<int>(loudest, bands[i]);
    EXPECT_GT(loudest, 0);
}

}  // namespace
