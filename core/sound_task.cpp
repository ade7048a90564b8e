// Sound task life cycle: the singleton, the sound thread, driver changes and
// shutdown. Initialisation with the window (the output device, the real
// hardware, the threads and the command server) is in sound_task_init.cpp.
#include "core/sound_task.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "archive/unzip.h"
#include "core/audio_output.h"
#include "core/fft.h"
#include "core/message_log.h"
#include "core/wave_file.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/mix_levels.h"
#include "drivers/base/sound_driver.h"
#include "platform/message_box.h"
#include "titles/option_filter.h"
#include "titles/rom_index/rom_index.h"

namespace {
ssSoundTask* g_instance = nullptr;
bool g_exit_registered = false;

void destroy_at_exit() { ssSoundTask::DestroyInstance(); }

// Timers made with an id only join the task's list, the task made on first
// use; one destroyed after the task has nothing to leave.
void add_timer_to_task(ssTimer* timer) { ssSoundTask::GetInstance().AddTimer(timer); }
void remove_timer_from_task(ssTimer* timer) {
    if (g_instance) g_instance->RemoveTimer(timer);
}
const ssTimerHome g_previous_timer_home = ssSetTimerHome({&add_timer_to_task, &remove_timer_from_task});

// The archive search directories of the data_dir list. An empty piece of the
// list (";;" or a trailing ";") names no directory: it is skipped rather than
// searched as the root directory.
std::vector<std::string> search_dirs_of(const std::vector<std::string>& data_dir) {
    std::vector<std::string> dirs;
    for (const std::string& dir : data_dir)
        if (dir != "/") dirs.push_back(dir);
    return dirs;
}

// The notes of the mixing levels a driver's Open clamped, to the message log
// (the screen's while a screen is up).
void log_mix_level_notes(ssSoundTask&) {
    for (const std::string& text : ssTakeMixLevelNotes()) ssLogMessage(text);
}
}  // namespace

ssSoundTask& ssSoundTask::GetInstance() {
    if (!g_instance) {
        g_instance = new ssSoundTask();
        if (!g_exit_registered) {
            g_exit_registered = true;
            std::atexit(destroy_at_exit);
        }
    }
    return *g_instance;
}

ssSoundTask* ssSoundTask::InstanceIfCreated() { return g_instance; }

void ssSoundTask::DestroyInstance() {
    ssSoundTask* task = g_instance;
    if (!task) return;
    delete task;
    g_instance = nullptr;
}

ssSoundTask::ssSoundTask() : wave_(std::make_unique<ssWaveRecorder>()) {
    settings_.Load();
    // The panel lives as long as the task; the screen is made by the user
    // interface once there is a window.
    driver_info_ = std::make_unique<ssDriverInfo>();
    ssUnZip::SetSearchDirs(search_dirs_of(settings_.data_dir));
    ApplySettings();
    fft_ = std::make_unique<ssFft>(settings_.fft_size, 16, 11025.0, rate_, settings_.fft_winfnc);
    wave_->Configure(settings_.wave_dir, rate_);
    WireDefaultHooks();
    // Title entries hand their mixing levels to drivers within the ranges
    // the driver-type records give.
    ssSetOptionFilter(&ssMixLevelOptionFilter);
}

void ssSoundTask::WireDefaultHooks() {
    ssFft* fft = fft_.get();
    ssWaveRecorder* wave = wave_.get();
    hooks_.wav_write = [wave](const int16_t* first, size_t first_frames, const int16_t* second,
                              size_t second_frames) { wave->Write(first, first_frames, second, second_frames); };
    hooks_.wav_close = [wave] { wave->OnDriverChange(); };
    wave->SetStopReport([this](const std::string& text) {
        if (hooks_.recording_stopped) hooks_.recording_stopped(text);
    });
    hooks_.spectrum_feed = [fft](const int32_t* samples, unsigned frames) {
        fft->Feed(samples, static_cast<int>(frames));
    };
    hooks_.spectrum_compute = [fft] { fft->Compute(); };
}

ssSoundTask::~ssSoundTask() {
    ssSetOptionFilter(nullptr);
    Shutdown();
    // A reload still running ends before the catalogue it fills goes.
    if (wait_catalogue_reload_) wait_catalogue_reload_();
    {
        // A driver made current without Init (tests) goes here too.
        std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
        ClearDriverLocked();
    }
    ssNameCache::DestroyInstance();
}

void ssSoundTask::ApplySettings() {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    if (driver_) ClearDriverLocked();
    rate_ = settings_.effective_sampling_rate();
    ring_frames_ = static_cast<unsigned>(settings_.effective_ring_frames());
    slice_seconds_ = settings_.effective_slice_seconds();
    lead_seconds_ = settings_.effective_lead_seconds();
    buffer_frames_ = 0;
    mix_.clear();
    block_.clear();
    lowpass_.Design(settings_.lpf_cutoff, settings_.lpf_order, rate_);
    lowpass_on_ = settings_.lpf != 0;
}

void ssSoundTask::SetAudioOutput(std::unique_ptr<ssAudioOutput> output) {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    if (output_) output_->Close();
    output_ = std::move(output);
    output_ready_ = false;
}

void ssSoundTask::Shutdown() {
    // What Init started stops first (the tick timer, the sound thread, the
    // command server); then the driver goes, then the devices close.
    if (stop_started_) (this->*stop_started_)();
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    ClearDriverLocked();
    if (close_devices_) (this->*close_devices_)();
    if (output_ready_) {
        output_->Stop();
        output_->Close();
        output_ready_ = false;
    }
    initialised_ = false;
    window_ = nullptr;
}

bool ssSoundTask::IsQuitRequested() const { return quit_requested_.load(); }

void ssSoundTask::SoundThreadMain() {
    plat::register_audio_thread();
    plat::Event* events[] = {&quit_event_, &tick_event_, &start_event_};
    for (;;) {
        const int which = plat::Event::wait_any(events);
        if (which == 0) break;
        if (which == 1) {
            RenderTick();
        } else if (which == 2) {
            FinishDeferredStart();
        }
        std::this_thread::yield();
    }
}

void ssSoundTask::RenderTick() {
    uint64_t serial = 0;
    for (bool begun = false;; begun = true) {
        {
            std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
            // A quit, a driver change or a stop between pieces ends the slice;
            // a new driver's start has rendered its own.
            if (!playing_.load() || IsQuitRequested() || (begun && serial != slice_serial_)) return;
            if (!begun) {
                if (!BeginSlice()) return;
                serial = slice_serial_;
            }
            if (!RenderPiece()) {
                EndSlice();
                if (hooks_.screen_rendered) hooks_.screen_rendered();
                return;
            }
        }
        // A thread waiting for the lock (a driver change, the quit) takes it
        // now rather than after the whole slice.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// The part of a start that runs on the sound thread. It holds the mixing lock
// and the driver's lock, so no driver change, Play or Stop overlaps it; long
// uploads stay abortable through IsQuitRequested.
bool ssSoundTask::FinishDeferredStart() {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    if (!driver_ || driver_ != deferred_driver_) return false;
    deferred_driver_ = nullptr;
    {
        auto driver_guard = driver_->LockGuard();
        driver_->FinishStart();
    }
    log_mix_level_notes(*this);
    if (IsQuitRequested()) return false;
    if (hooks_.screen_mode) hooks_.screen_mode(0);
    StartOutputLocked();
    return true;
}

bool ssSoundTask::OpenGivenOutput() {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    if (output_ready_) return true;
    if (!output_ || !output_->Open(settings_.output_device, rate_)) return false;
    // Without its ring the device cannot play: that fails like the device.
    if (!output_->CreateBuffer(ring_frames_ * 4)) {
        plat::debug_output("CreateSecondarySoundBuffer failed.\n");
        output_->Close();
        return false;
    }
    output_->Clear();
    write_end_ = 0;
    output_ready_ = true;
    return true;
}

void ssSoundTask::StartOutputLocked() {
    RenderSlice();
    if (output_ready_) output_->Play();
    playing_ = true;
}

void ssSoundTask::ClearMixerLocked() {
    mixer_.clear();
    {
        std::lock_guard<std::mutex> guard(channel_mutex_);
        channels_.clear();
    }
    filters_.clear();
    if (driver_info_) driver_info_->Reset();
}

void ssSoundTask::ClearDriverLocked() {
    if (output_ready_) {
        output_->Stop();
        output_->Rewind();
        output_->Clear();
    }
    write_end_ = 0;
    ClearMixerLocked();
    playing_ = false;
    deferred_driver_ = nullptr;
    driver_ready_ = false;
    if (driver_) {
        ssSoundDriver* old = driver_;
        driver_ = nullptr;
        delete old;  // deletes its chips and timers
        if (hooks_.stream_reset) hooks_.stream_reset();
        if (hooks_.wav_close) hooks_.wav_close();
        rounding_ = 0.5;
    }
    pending_ = nullptr;
}

bool ssSoundTask::ChangeDriver(ssSoundDriver* driver, ssIfDriverConfig* config, int total_mix) {
    return ChangeDriver([driver] { return driver; }, config, total_mix);
}

bool ssSoundTask::ChangeDriver(const std::function<ssSoundDriver*()>& make, ssIfDriverConfig* config,
                               int total_mix) {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    ClearDriverLocked();
    // The levels the new driver's Open found outside their ranges go to the
    // message log, once each, when it returns.
    ssBeginMixLevelNotes();
    struct LogNotes {
        ssSoundTask* task;
        ~LogNotes() { log_mix_level_notes(*task); }
    } log_notes{this};
    ssSoundDriver* driver = make ? make() : nullptr;
    if (!driver) return false;
    driver_ = driver;
    underrun_said_ = false;
    carried_ = 0.0;
    fast_rest_ = 0;
    now_ = 0.0;
    owed_ = 0;
    pending_ = nullptr;
    timers_.ResetAll();
    total_mix_ = total_mix;

    if (driver->IsDeferredStart(config)) {
        if (hooks_.screen_mode) hooks_.screen_mode(3);
        if (driver->Open(config)) {
            driver_ready_ = true;
            deferred_driver_ = driver;
            start_event_.set();
            return true;
        }
        if (hooks_.screen_mode) hooks_.screen_mode(0);
        return false;
    }
    if (!driver->Open(config)) return false;
    driver_ready_ = true;
    StartOutputLocked();
    return true;
}

std::string ssSoundTask::GetDriverErrorText() {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    return driver_ ? driver_->GetErrorText() : std::string("- Invalid driver -");
}

void ssSoundTask::ResetPlayTime() { elapsed_ = 0.0; }
std::vector<std::string> ssSoundTask::GetDriverWarnings() {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    return driver_ ? driver_->GetWarnings() : std::vector<std::string>();
}

double ssSoundTask::GetPlayTime() { return elapsed_.load(); }

void ssSoundTask::SetHooks(ssSoundTaskHooks hooks) {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    hooks_ = std::move(hooks);
}

ssChipSettings ssSoundTask::GetChipSettings() const { return settings_; }

void ssSoundTask::BeginProgress(const std::string& text, int total) {
    progress_text_ = text;
    progress_total_ = total;
    if (hooks_.screen_progress) hooks_.screen_progress(progress_text_, 0, progress_total_);
}

void ssSoundTask::SetProgress(int done) {
    if (hooks_.screen_progress) hooks_.screen_progress(progress_text_, done, progress_total_);
}
