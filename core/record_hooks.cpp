/*
 * Ties the S98 writer and the DSP host to the sound task. The writer gets plain functions that
 * look the task up at each call, so they can be installed before it exists. The DSP host is
 * reached through the task's dsp_process hook, which changes only under the mixing lock.
 */
#include "core/record_hooks.h"

#include <mutex>

#include "core/dsp_host.h"
#include "core/sound_task.h"
#include "core/timer.h"

namespace {

class SchedulerTick final : public S98TickTimer {
public:
    SchedulerTick(int id, double period, S98Writer* writer, ssTimerList* list)
        : timer_(list ? std::make_unique<ssTimer>(id, list) : std::make_unique<ssTimer>(id)) {
        timer_->period = period;
        // Counts from the timer's own current time, so the first tick comes one period after
        // creation: current 2.0 and period 0.5 give 2.5.
        timer_->due = timer_->current + period;
        timer_->fire_callback = &S98Writer::OnTickCallback;
        // A bare pointer: the writer must outlive this tick.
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
    // Without a task the options keep their defaults.
    return options;
}

std::unique_ptr<S98TickTimer> task_s98_tick(int id, double period, S98Writer* writer) {
    return ssMakeS98SchedulerTick(id, period, writer, nullptr);
}

void task_s98_stopped(const std::string& text) {
    if (ssSoundTask* task = ssSoundTask::InstanceIfCreated())
        if (task->GetHooks().recording_stopped) task->GetHooks().recording_stopped(text);
}

}  // namespace

std::unique_ptr<S98TickTimer> ssMakeS98SchedulerTick(int timer_id, double period_seconds,
                                                     S98Writer* writer, ssTimerList* list) {
    return std::make_unique<SchedulerTick>(timer_id, period_seconds, writer, list);
}

void ssInstallS98Hooks() {
    S98Writer::SetOptionsSource(&task_s98_options);
    S98Writer::SetTickFactory(&task_s98_tick);
    S98Writer::SetStopReport(&task_s98_stopped);
}

void ssAttachDspHost(ssSoundTask& task) {
    ssDspHost* dsp = ssDspHost::GetInstance();
    dsp->Init(2, 16, task.GetSettings().effective_sampling_rate(), task.GetWindow());
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    if (dsp->IsEnabled()) {
        task.GetHooks().dsp_process = [dsp](int16_t* samples, unsigned frames) {
            dsp->Process(samples, static_cast<int>(frames));
        };
    } else {
        // Clears a hook left by an earlier attach.
        task.GetHooks().dsp_process = nullptr;
    }
}

void ssDetachDspHost(ssSoundTask& task) {
    {
        // The hook holds a bare pointer to the host, so it goes first, under the lock, before the
        // host is shut down and deleted.
        std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
        task.GetHooks().dsp_process = nullptr;
    }
    ssDspHost::GetInstance()->Quit();
    delete ssDspHost::Unload();
}
