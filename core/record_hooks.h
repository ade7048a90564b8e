// Connects the recorders (WAV, S98, spectrum, DSP plug-in) to the sound task:
// the S98 logger's settings and scheduler tick, and the task's render hooks.
#pragma once

#include <memory>

#include "core/fft.h"
#include "core/s98_writer.h"
#include "core/wave_file.h"

class ssSoundTask;
class ssTimerList;

// The S98 tick as a scheduler timer: period 0.01 s, first due 0.01 s after
// the timer's current time, its fire callback counting the writer's ticks
// (and declining, so the driver's OnTimer never sees it). With a null list
// the timer registers with the sound task.
std::unique_ptr<S98TickTimer> ssMakeS98SchedulerTick(int timer_id, double period_seconds,
                                                     S98Writer* writer, ssTimerList* list);

// Makes S98 logs read `s98enable` and `wave_dir` from the sound task's
// settings and tick through the sound task's scheduler.
void ssInstallS98Hooks();

// The recorders owned for the sound task: the WAV recorder and the spectrum
// analyser made from the settings (the task itself counts `fft_skip`).
struct ssRecorders {
    ssWaveRecorder wave;
    std::unique_ptr<ssFft> fft;
};

// Configures the recorders from the task's settings and fills the task's
// hooks: the DSP plug-in (ssDspHost's single instance, initialised for 16-bit
// stereo at the output rate with the task's window), the WAV write and close,
// and the spectrum feed and compute. The recorders must outlive the hooks.
void ssAttachRecorders(ssSoundTask& task, ssRecorders& recorders);
