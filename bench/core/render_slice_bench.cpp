// Frames mixed per second by one rendered slice with 16 chips of mixed
// output formats (the chips only fill their buffers with a fixed pattern,
// so the figure is the mixer's own cost).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/audio_output.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/sound_driver.h"

namespace {

class NullRing final : public ssAudioOutput {
public:
    std::vector<uint8_t> ring;
    uint32_t play = 0;
    bool Open(int, int) override { return true; }
    bool CreateBuffer(uint32_t bytes) override {
        ring.assign(bytes, 0);
        return true;
    }
    void Close() override {}
    uint32_t BufferBytes() const override { return static_cast<uint32_t>(ring.size()); }
    bool Play() override { return true; }
    void Stop() override {}
    void Rewind() override { play = 0; }
    bool GetPosition(uint32_t* p, uint32_t* w) const override {
        *p = *w = play;
        return true;
    }
    // Copies in two parts when the data runs past the end: with a 1000-byte ring, offset 900 and
    // 300 bytes, 100 go to the end and 200 to the start. It relies on offset and bytes both being
    // no larger than the ring.
    bool Write(uint32_t offset, const void* data, uint32_t bytes) override {
        const uint32_t size = BufferBytes();
        const uint32_t first = std::min(bytes, size - offset);
        std::memcpy(ring.data() + offset, data, first);
        std::memcpy(ring.data(), static_cast<const uint8_t*>(data) + first, bytes - first);
        return true;
    }
    void Clear() override {}
};

class PatternChip : public ssSoundChip {
public:
    explicit PatternChip(uint16_t format) : format_(format) {}
    int GetOutputCount() override { return 1; }
    ssOutputFormat GetOutputFormat(int) override { return static_cast<ssOutputFormat>(format_); }
    void Render(void** outputs, unsigned frames, unsigned) override {
        const unsigned units = ssOutputUnitsPerFrame(format_);
        int16_t* out = static_cast<int16_t*>(outputs[0]);
        // Every format is filled as 16-bit units. The mask keeps values in 0 to 16383, so they
        // stay positive: i = 443 gives 16391, which wraps to 7.
        for (unsigned i = 0; i < frames * units; ++i) out[i] = static_cast<int16_t>((i * 37) & 0x3FFF);
    }

private:
    uint16_t format_;
};

class BenchDriver : public ssSoundDriver {
public:
    std::vector<std::unique_ptr<PatternChip>> chips;
    std::unique_ptr<ssTimer> timer;
    BenchDriver() {
        const uint16_t formats[] = {SS_OUTPUT_STEREO16, SS_OUTPUT_MONO16, SS_OUTPUT_STEREO32, SS_OUTPUT_MONO16_SPLIT};
        for (int i = 0; i < 16; ++i) chips.push_back(std::make_unique<PatternChip>(formats[i % 4]));
        timer = std::make_unique<ssTimer>(1);
        timer->period = timer->due = 1.0 / 60;  // a vertical-blank interrupt
    }
    // The timer goes first, while the driver and its chips are still whole.
    ~BenchDriver() override { timer.reset(); }
    bool Open(ssIfDriverConfig*) override {
        // The task gets raw pointers while the driver keeps ownership, so the chips must not be
        // used after the driver is destroyed.
        for (auto& c : chips) ssSoundTask::GetInstance().AddChip(c.get());
        return true;
    }
    void Update(double, double) override {}
    void OnTimer(int) override {}
    bool Play(int) override { return true; }
    bool Stop() override { return true; }
};

void RenderSlice16Chips(benchmark::State& state) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    task.GetSettings().lpf = static_cast<int>(state.range(0));
    task.ApplySettings();
    auto ring = std::make_unique<NullRing>();
    // Ownership of the ring moves to the task below; this pointer stays behind so that the loop
    // can move the play position.
    NullRing* out = ring.get();
    task.SetAudioOutput(std::move(ring));
    task.OpenOutput();
    task.ChangeDriver(new BenchDriver, nullptr);
    const uint32_t slice_bytes = 1411 * 4;  // 32 ms at 44100 Hz
    int64_t frames = 0;
    for (auto _ : state) {
        // Playback is advanced by one slice before each render, as if the device had consumed it.
        // The modulo needs a ring that CreateBuffer has already sized.
        out->play = (out->play + slice_bytes) % out->BufferBytes();
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        task.RenderSlice();
        frames += 1411;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    task.ChangeDriver(nullptr, nullptr);
}
BENCHMARK(RenderSlice16Chips)->Arg(0)->Arg(1)->ArgName("lpf")->Unit(benchmark::kMicrosecond);

}  // namespace
