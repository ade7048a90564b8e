// Small stand-ins for the sound task's tests: an output ring whose cursors the
// test sets, a tone chip and a driver that records what the scheduler does.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "core/audio_output.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/sound_driver.h"

namespace mirl_test {

// Supplies both ends of the sound task with parts whose results a test can work out.
// RecordingDriver owns the chips and hands them to the task singleton in Open; ToneChip fills the
// task's buffers from a formula over a running frame count; FakeOutput keeps what is written in a
// byte vector used as a ring. No cursor moves on its own, and the driver's run time grows by the
// steps passed to Update and StepVariable. TaskScope destroys the singleton at both ends of a
// test.
class FakeOutput final : public ssAudioOutput {
public:
    bool fail_open = false;
    bool fail_buffer = false;
    std::vector<uint8_t> ring;
    uint32_t play_pos = 0, write_pos = 0;
    bool playing = false;
    int opened_index = -99;

    // The index is recorded even when the call is set to fail, so a test can check a refused
    // attempt too.
    bool Open(int index, int) override {
        opened_index = index;
        return !fail_open;
    }
    // A refusal leaves the earlier ring as it was; success replaces it with zeros.
    bool CreateBuffer(uint32_t bytes) override {
        if (fail_buffer) return false;
        ring.assign(bytes, 0);
        return true;
    }
    void Close() override { ring.clear(); }
    uint32_t BufferBytes() const override { return static_cast<uint32_t>(ring.size()); }
    bool Play() override { return playing = true; }
    void Stop() override { playing = false; }
    void Rewind() override { play_pos = write_pos = 0; }
    // Both cursors are stored in either case, but the result is false while the ring is empty, as
    // it is before CreateBuffer and after Close.
    bool GetPosition(uint32_t* play, uint32_t* write) const override {
        *play = play_pos;
        *write = write_pos;
        return !ring.empty();
    }
    // Needs a non-empty ring, since positions are taken modulo its size. In a 16-byte ring, 4
    // bytes at offset 14 land at 14, 15, 0 and 1. The cursors stay put.
    bool Write(uint32_t offset, const void* data, uint32_t bytes) override {
        const uint8_t* src = static_cast<const uint8_t*>(data);
        for (uint32_t i = 0; i < bytes; ++i) ring[(offset + i) % ring.size()] = src[i];
        return true;
    }
    void Clear() override { std::fill(ring.begin(), ring.end(), 0); }

    // Stereo frame f of the ring.
    int16_t Left(uint32_t frame) const { return Sample(frame, 0); }
    int16_t Right(uint32_t frame) const { return Sample(frame, 1); }
    // A frame is two 16-bit samples, left first. Frame 5, side 1 is byte 22, or byte 6 of a
    // 16-byte ring. memcpy avoids reading an int16_t through a pointer into bytes.
    int16_t Sample(uint32_t frame, int side) const {
        int16_t v;
        std::memcpy(&v, &ring[(frame * 4 + side * 2) % ring.size()], 2);
        return v;
    }
};

// One output of a chosen format playing a constant, a square or a sine.
class ToneChip : public ssSoundChip {
public:
    enum Wave { kConstant, kSquare, kSine, kRamp };
    ToneChip(uint16_t format, Wave wave, double amplitude, double hz = 0, int rate = 44100)
        : format_(format), wave_(wave), amplitude_(amplitude), hz_(hz), rate_(rate) {
        name_ = "TONE";
        for (int i = 0; i < 4; ++i) {
            info_[i].SetName("TONE", i + 1);
        }
    }
    int GetOutputCount() override { return 1; }
    ssOutputFormat GetOutputFormat(int) override { return static_cast<ssOutputFormat>(format_); }
    int GetChannelCount() override { return channel_count; }
    ssChannelInfo* GetChannelInfo(int i) override { return i >= 0 && i < 4 ? &info_[i] : nullptr; }
    // Separate levels per gain index (the base keeps one for all).
    bool separate_gains = false;
    int16_t gains[4] = {256, 256, 256, 256};
    // Without separate_gains, or for an index outside 0 to 3, the base class answers.
    int16_t GetVolume(int output, int gain) override {
        return separate_gains && gain >= 0 && gain < 4 ? gains[gain] : ssSoundChip::GetVolume(output, gain);
    }

    // The second sample of a stereo frame is `right_scale` times the first.
    double right_scale = 1.0;
    int channel_count = 0;
    uint64_t frames_rendered = 0;
    std::vector<unsigned> render_calls;

    // Depends on n alone, so splitting a render into other block sizes gives the same wave. A
    // square of 441 Hz at rate 44100 is positive for frames 0 to 49 and negative for 50 to 99. The
    // ramp ignores amplitude and frequency and restarts at 30000, which keeps it within int16_t.
    double Value(uint64_t n) const {
        switch (wave_) {
        case kConstant: return amplitude_;
        case kSquare: return std::fmod(n * hz_ / rate_, 1.0) < 0.5 ? amplitude_ : -amplitude_;
        case kSine: return amplitude_ * std::sin(2 * std::numbers::pi * hz_ * n / rate_);
        case kRamp: return static_cast<double>(n % 30000);
        }
        return 0;
    }

    void Render(void** outputs, unsigned frames, unsigned) override {
        render_calls.push_back(frames);
        const unsigned units = ssOutputUnitsPerFrame(format_);
        const bool wide = format_ >= SS_OUTPUT_STEREO32;
        // A stereo frame counts as 4 units in the wide formats and 2 in the others; any other
        // count is written as one sample per frame.
        const bool stereo = units == (wide ? 4u : 2u);
        for (unsigned j = 0; j < frames; ++j) {
            const double v = Value(frames_rendered + j);
            const double r = v * right_scale;
            if (wide) {
                int32_t* out = static_cast<int32_t*>(outputs[0]);
                out[j * (stereo ? 2 : 1)] = static_cast<int32_t>(v);
                if (stereo) out[j * 2 + 1] = static_cast<int32_t>(r);
            } else {
                int16_t* out = static_cast<int16_t*>(outputs[0]);
                out[j * (stereo ? 2 : 1)] = static_cast<int16_t>(v);
                if (stereo) out[j * 2 + 1] = static_cast<int16_t>(r);
            }
        }
        // Advanced only after the loop, because the loop adds j to the old total; the next call
        // then continues the wave without a jump.
        frames_rendered += frames;
    }

private:
    uint16_t format_;
    Wave wave_;
    double amplitude_, hz_;
    int rate_;
    ssChannelInfo info_[4];
};

// A driver that owns chips and timers and records the scheduler's calls.
class RecordingDriver : public ssSoundDriver {
public:
    struct Fired {
        int id;
        double at;  // emulated seconds the driver had run when the timer fired
        // Two updates followed by a timer give 2 here, which fixes the order of the calls even
        // where run times are equal.
        size_t updates_before;
    };
    std::function<void(RecordingDriver&)> on_update;
    std::vector<std::unique_ptr<ssSoundChip>> chips;
    std::vector<std::unique_ptr<ssTimer>> timers;
    std::vector<double> updates;
    std::vector<Fired> fired;
    double run_time = 0;
    bool open_result = true;
    bool deferred = false;
    bool variable = false;
    bool no_limit = false;
    int finish_calls = 0;
    bool* deleted_flag = nullptr;

    // Timers go first, so they are already gone when the flag is set, while the chips still exist.
    // The flag's target must outlive the driver.
    ~RecordingDriver() override {
        timers.clear();
        if (deleted_flag) *deleted_flag = true;
    }

    // The first due time is one period, not zero. The driver keeps ownership; the returned pointer
    // survives growth of the vector because the timer itself is on the heap.
    ssTimer* AddTimer(int id, double period) {
        timers.push_back(std::make_unique<ssTimer>(id));
        timers.back()->period = period;
        timers.back()->due = period;
        return timers.back().get();
    }
    template <typename Chip, typename... A>
    Chip* AddChip(A&&... args) {
        auto chip = std::make_unique<Chip>(std::forward<A>(args)...);
        Chip* raw = chip.get();
        chips.push_back(std::move(chip));
        return raw;
    }

    bool IsDeferredStart(ssIfDriverConfig*) override { return deferred; }
    // Chips must be added before this call to be registered here. They are registered even if
    // open_result is false.
    bool Open(ssIfDriverConfig*) override {
        for (auto& c : chips) ssSoundTask::GetInstance().AddChip(c.get());
        return open_result;
    }
    bool FinishStart() override {
        ++finish_calls;
        return true;
    }
    // The step is counted before on_update runs, so the callback sees totals that include it. The
    // callback runs with the guard held.
    void Update(double step, double) override {
        auto guard = LockGuard();
        updates.push_back(step);
        run_time += step;
        if (on_update) on_update(*this);
    }
    void OnTimer(int id) override {
        auto guard = LockGuard();
        fired.push_back({id, run_time, updates.size()});
    }
    bool Play(int) override { return true; }
    bool Stop() override { return true; }
    bool NoPlayTimeLimit() override { return no_limit; }
    bool UsesVariableStep() override { return variable; }
    // Takes the longest step offered and fills only result[0]; on_update is not called.
    bool StepVariable(double longest, double result[4]) override {
        updates.push_back(longest);
        run_time += longest;
        result[0] = longest;
        return true;
    }
};

// Fresh task with default settings for every test, destroyed afterwards.
struct TaskScope {
    TaskScope() { ssSoundTask::DestroyInstance(); }
    ~TaskScope() { ssSoundTask::DestroyInstance(); }
    ssSoundTask& task() { return ssSoundTask::GetInstance(); }
};

}  // namespace mirl_test
