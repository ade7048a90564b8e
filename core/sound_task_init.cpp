// The sound task's initialisation with the window: the output device, the
// real hardware, the tick timer, the sound thread and the command server, and
// their half of the shutdown. Shutdown reaches that half only through the
// pointers Init sets, so a program that never calls Init (the renderer) links
// none of the devices, threads and servers it starts.
#include "core/audio_output.h"
#include "core/sound_task.h"
#include "platform/message_box.h"

namespace {

// The box of a sound device that would not open: the cause, and what the
// user can do about it.
void say_no_sound_device(const ssAudioOutput* output) {
    const std::string cause = output ? output->Error() : std::string();
    std::string text = "device initialization failed.";
    if (!cause.empty()) text += "\n" + cause;
    text += "\nSet SDL_AUDIODRIVER to an audio driver that works here (pipewire, pulseaudio, alsa), "
            "or close the program that holds the sound device.";
    plat::message_box(text, "mirl");
}

}  // namespace

bool ssSoundTask::OpenOutput() {
    {
        std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
        if (!output_ready_ && !output_) output_ = ssMakeDeviceAudioOutput();
    }
    return OpenGivenOutput();
}

bool ssSoundTask::Init(plat::Window* window) {
    if (initialised_) return true;
    stop_started_ = &ssSoundTask::StopStarted;
    close_devices_ = &ssSoundTask::CloseDevices;
    window_ = window;
    ApplySettings();
    quit_requested_ = false;
    if (!OpenOutput()) {
        say_no_sound_device(output_.get());
        return false;
    }
    plat::timer_begin_period(1);
    OpenRealHardware();

    // The tick timer only signals the tick event; the sound thread renders.
    const uint32_t period_ms = static_cast<uint32_t>(slice_seconds_ * 1000.0);
    if (!tick_timer_.start(period_ms, tick_event_) ||
        !sound_thread_.start([this] { SoundThreadMain(); }, plat::ThreadPriority::AboveNormal,
                             "mirl sound")) {
        plat::debug_output("sound thread start failed.\n");
        tick_timer_.stop();
        CloseRealHardware();
        plat::timer_end_period(1);
        std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
        output_->Close();
        output_ready_ = false;
        plat::message_box("device initialization failed.\nthe sound thread or its tick timer cannot start", "mirl");
        return false;
    }
    if (!plat::set_process_priority_high()) plat::debug_output("SetPriorityClass failed.\n");
    StartCommandServer();  // only the first running player serves
    SetLowPass(settings_.lpf != 0);
    initialised_ = true;
    return true;
}

void ssSoundTask::StopStarted() {
    tick_timer_.stop();
    if (sound_thread_.started()) {
        quit_requested_ = true;
        quit_event_.set();
        sound_thread_.join();
    }
    StopCommandServer();  // waits for an attached client to leave
}

// Under the mixing lock, after the driver has gone.
void ssSoundTask::CloseDevices() {
    if (!initialised_) return;
    CloseRealHardware();
    plat::timer_end_period(1);
}
