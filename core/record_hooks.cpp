#include "core/record_hooks.h"

#include "core/dsp_host.h"
#include "core/sound_task.h"
#include "core/timer.h"

namespace {

class SchedulerTick final : public S98TickTimer {
public:
    SchedulerTick(int id, double period, S98Writer* writer, ssTimerList* list)
        : timer_(list ? std::make_unique<ssTimer>(id, list) : std::make_unique<ssTimer>(id)) {
        timer_->period = period;
        timer_->due = timer_->current + period;
        timer_->fire_callback = &S98Writer::OnTickCallback;
        timer_->fire_context = writer;
    }

private:
    std::unique_ptr<ssTimer> timer_;
};

S98LogOptions task_s98_options() {
    S98LogOptions options;
    if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) {
        const ssSettings& s = task->GetSettings();
        options.enabled = s.s98enable != 0;
        options.dir = s.wave_dir;
    }
    return options;
}

std::unique_ptr<S98TickTimer> task_s98_tick(int id, double period, S98Writer* writer) {
    return ssMakeS98SchedulerTick(id, period, writer, nullptr);
}

// The analyser's top band ends at 11025 Hz; the screen shows 16 bands.
constexpr int kSpectrumBands = 16;
constexpr double kSpectrumTop = 11025.0;

}  // namespace

std::unique_ptr<S98TickTimer> ssMakeS98SchedulerTick(int timer_id, double period_seconds,
                                                     S98Writer* writer, ssTimerList* list) {
    return std::make_unique<SchedulerTick>(timer_id, period_seconds, writer, list);
}

void ssInstallS98Hooks() {
    S98Writer::SetOptionsSource(&task_s98_options);
    S98Writer::SetTickFactory(&task_s98_tick);
}

void ssAttachRecorders(ssSoundTask& task, ssRecorders& recorders) {
    const ssSettings& s = task.GetSettings();
    const int rate = s.effective_sampling_rate();
    recorders.wave.Configure(s.wave_dir, rate);
    recorders.fft = std::make_unique<ssFft>(s.effective_fft_size(), kSpectrumBands, kSpectrumTop,
                                            rate, s.fft_winfnc);

    ssDspHost* dsp = ssDspHost::GetInstance();
    dsp->Init(2, 16, rate, task.GetWindow());

    ssSoundTaskHooks& hooks = task.GetHooks();
    hooks.dsp_process = [dsp](int16_t* samples, unsigned frames) {
        dsp->Process(samples, static_cast<int>(frames));
    };
    ssWaveRecorder* wave = &recorders.wave;
    hooks.wav_write = [wave](const int16_t* first, size_t first_frames, const int16_t* second,
                             size_t second_frames) {
        wave->Write(first, first_frames, second, second_frames);
    };
    hooks.wav_close = [wave] { wave->OnDriverChange(); };
    ssFft* fft = recorders.fft.get();
    hooks.spectrum_feed = [fft](const int32_t* samples, unsigned frames) {
        fft->Feed(samples, static_cast<int>(frames));
    };
    hooks.spectrum_compute = [fft] { fft->Compute(); };
}
